#pragma once
// Where a text divides into user-perceived characters (grapheme clusters)
// and words, by ICU's break iterators, as a browser divides it: the view
// moves its selection by characters and selects a word on a double-click.
// Plain UTF-16 in, UTF-16 offsets out.
#include <cstddef>
#include <string_view>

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

} // namespace tarsivel::textbreak
