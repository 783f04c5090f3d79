#pragma once
// Where a text divides into user-perceived characters (grapheme clusters),
// words and rows, by ICU's break iterators, as a browser divides it: the
// view moves its selection by characters, selects a word on a double-click
// and wraps a line only where a browser may. Plain UTF-16 in, UTF-16
// offsets out.
#include <cstddef>
#include <string_view>
#include <vector>

namespace tarsivel::textbreak {

struct Span {
    std::size_t start = 0, end = 0;
    bool operator==(const Span&) const = default;
};

// The piece of text that holds the character at offset at, as ICU's word
// break iterator (root locale) cuts it: a word (Chinese and Japanese by ICU's
// dictionary: "先生" in "私は先生と"), a number ("12.5"), a word with an
// inner apostrophe ("l'enfant"), a run of spaces, or one other character (a
// punctuation mark, a TAB). An offset at or past the end takes the last
// character; an empty text gives {0, 0}.
Span wordAt(std::u16string_view text, std::size_t at);

// The grapheme cluster boundary after (before) offset at: a letter with its
// combining marks, a surrogate pair, CR LF move as one. text.size() (0) at the
// ends.
std::size_t nextCharacter(std::u16string_view text, std::size_t at);
std::size_t previousCharacter(std::u16string_view text, std::size_t at);
// Whether offset at is a grapheme cluster boundary (0 and text.size() are;
// an offset past the end is not).
bool isCharacterBoundary(std::u16string_view text, std::size_t at);

// The places where a row of wrapped text may end (text of white-space:
// normal), as Chromium finds them: the offsets i, 0 < i < text.size(),
// before which a row may begin, ascending, appended to breaks (cleared
// first). Chromium's own rules come first: a row may begin after every run
// of spaces, whatever follows (" ." in spaced-off punctuation, " («"), and
// never at a space; between two ASCII characters its own table decides
// (after "-" before a letter or a digit that follows a letter or digit, after
// "?" before most, after closing marks before "(", "[", "{", "<"; never
// after "/", "!", "_", "+" or "=", so an address stays whole); a TAB (in
// the pages, pre-formatted) is bound to both its neighbours. Every other
// pair is ICU's line break iterator with CSS's line-break: normal (a small
// kana may begin a row: "び|ゃく"), with a quotation mark between two East
// Asian letters breakable on its outer side, as in Unicode 15.1. A place
// inside a grapheme cluster is never one, but for the one after a space
// that carries a mark (" ̓Α" in the Greek texts), where the browser breaks.
void lineBreaks(std::u16string_view text, std::vector<std::size_t>& breaks);

} // namespace tarsivel::textbreak
