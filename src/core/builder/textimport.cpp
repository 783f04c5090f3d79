/*
 * Normalises dictionary text for import: strips punctuation and brackets, folds accents and letter
 * case, applies a replacement table, removes edition-mode markup, reorders edition columns and
 * builds line-array elements and "qtxS" search lines. The two character lists are built once
 * behind lists(), while isPunctuation, isOuterBracket and kAsciiKind test the same characters code
 * point by code point, so the single-pass routines need not walk the lists. makeQtxSLine chains
 * stripping, TAB to blank, blank collapsing and mDDMod_NormalizeHeadword; appendQtxSLine gives the
 * plain-mode result in one fused pass.
 */
#include "core/builder/textimport.h"

#include "core/util/casefold.h"
#include "core/util/folding.h"
#include "core/util/utf8.h"

#include <cstring>
#include <mutex>

namespace tarsivel {

namespace {

struct Lists {
    std::vector<std::string> brackets;
    std::vector<std::string> punctuation;
};

// std::call_once fills the function-local lists exactly once, even when the first calls come from
// several threads; later calls only return the reference.
Lists& lists() {
    static Lists l;
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* s : {"(", ")", "[", "]", "}", "{", "\xC2\xAB" /* « */, "\xC2\xBB" /* » */,
                              ">", "<", "\xE2\x80\xB9" /* ‹ */, "\xE2\x80\xBA" /* › */})
            l.brackets.emplace_back(s);
        // The four empty items come first, so the list has 4 + 29 = 33 items; an empty item
        // matches nothing.
        for (int k = 0; k < 4; ++k) l.punctuation.emplace_back();
        for (const char* s :
             {"_", "\xE2\x80\x94" /* — */, "!", "\"", ",", ".", ":", ";", "?", "`",
              "\xE2\x80\xA2" /* • */, "\xC2\xB4" /* ´ */, "\xC2\xBF" /* ¿ */, "\xC2\xA1" /* ¡ */,
              "\xC2\xAC" /* ¬ */, "\xE2\x88\x9A" /* √ */, "\xC2\xAB" /* « */, "\xC2\xBB" /* » */,
              "\xE2\x80\xA6" /* … */, "\xE2\x80\x9C" /* “ */, "\xE2\x80\x9D" /* ” */,
              "\xE2\x80\x98" /* ‘ */, "\xE2\x80\x99" /* ’ */, "\xE2\x97\x8A" /* ◊ */,
              "\xC2\xB7" /* · */, "\xE2\x80\x9A" /* ‚ */, "\xE2\x80\x9E" /* „ */, "-", "'"})
            l.punctuation.emplace_back(s);
    });
    return l;
}

// The 29 non-empty punctuation items as code points. « and » are brackets too, but the callers
// here test this first, so they become a blank rather than vanish.
bool isPunctuation(char32_t c) {
    switch (c) {
    case U'_': case U'!': case U'"': case U',': case U'.': case U':': case U';': case U'?':
    case U'`': case U'-': case U'\'':
    case 0x2014: case 0x2022: case 0x00B4: case 0x00BF: case 0x00A1: case 0x00AC: case 0x221A:
    case 0x00AB: case 0x00BB: case 0x2026: case 0x201C: case 0x201D: case 0x2018: case 0x2019:
    case 0x25CA: case 0x00B7: case 0x201A: case 0x201E:
        return true;
    default:
        return false;
    }
}

// Brackets that edition mode removes (items 5 to 12 of the bracket list).
bool isOuterBracket(char32_t c) {
    switch (c) {
    case U'}': case U'{': case 0x00AB: case 0x00BB: case U'>': case U'<': case 0x2039: case 0x203A:
        return true;
    default:
        return false;
    }
}


} // namespace

// Kind of each ASCII byte in plain mode: 0 stays in a word, 1 separates words (punctuation, blank,
// TAB, LF), 2 is a bracket that is dropped; plain mode drops "(", ")", "[" and "]" as well as the
// outer brackets.
const unsigned char kAsciiKind[128] = {
    // 0x00-0x1F: TAB (0x09) and LF (0x0A) separate words
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // ' ' ! " # $ % & ' ( ) * + , - . /
    1, 1, 1, 0, 0, 0, 0, 1, 2, 2, 0, 0, 1, 1, 1, 0,
    // 0-9 : ; < = > ?
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 0, 2, 1,
    // @ A-O
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // P-Z [ \ ] ^ _
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 1,
    // ` a-o
    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // p-z { | } ~ DEL
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 0,
};

// Past ASCII, punctuation is tested before brackets, so « gives 1 while ‹ gives 2 and an accented
// letter 0.
int plainCharKind(char32_t c) {
    if (c < 0x80) return kAsciiKind[c];
    if (isPunctuation(c)) return 1;
    if (isOuterBracket(c)) return 2;
    return 0;
}

void mDDMod_OpenThisModule() { lists(); }

const std::vector<std::string>& mDDMod_BracketList() { return lists().brackets; }
const std::vector<std::string>& mDDMod_PunctuationList() { return lists().punctuation; }

std::string removeAll(std::string_view text, std::string_view what) {
    // An empty what, or a text holding no match, gives a plain copy without calling replaceAll.
    if (what.empty() || text.find(what) == std::string_view::npos) return std::string(text);
    return casefold::replaceAll(text, what, "");
}

namespace {
// In place, and without copying when there is nothing to change.
void removeIn(std::string& s, std::string_view what) {
    if (s.find(what) != std::string::npos) s = casefold::replaceAll(s, what, "");
}
void replaceIn(std::string& s, std::string_view what, std::string_view by) {
    if (s.find(what) != std::string::npos) s = casefold::replaceAll(s, what, by);
}
} // namespace

std::string mDDMod_StripPunctuation(std::string_view text, int editionMode) {
    // Every item is one character without letter case, and no replacement
    // brings back a character of the lists, so one pass over the characters
    // gives the item-by-item replacements (the empty items change nothing).
    std::string s;
    s.reserve(text.size());
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        // ASCII bytes are handled without decoding. Example: "a, (b)" in plain mode gives "a  b",
        // the two blanks left for later collapsing.
        if (b < 0x80) {
            ++i;
            switch (b) {
            case '_': case '!': case '"': case ',': case '.': case ':': case ';': case '?':
            case '`': case '-': case '\'':
                s.push_back(' ');
                break;
            case '}': case '{': case '>': case '<':
                break;
            case '(': case ')': case '[': case ']':
                if (editionMode != 0) s.push_back(static_cast<char>(b));
                break;
            default:
                s.push_back(static_cast<char>(b));
            }
            continue;
        }
        std::size_t start = i;
        // decode moves i past the whole sequence; a character kept is copied as its original
        // bytes.
        char32_t c = utf8::decode(text, i);
        if (isPunctuation(c)) s.push_back(' ');
        else if (!isOuterBracket(c)) s.append(text.data() + start, i - start);
    }
    // Doubled brackets vanish whole before adjoining pairs get a blank between them. Example:
    // "((a)) [b][c]" gives "a [b] [c]".
    if (editionMode != 0) {
        removeIn(s, "((");
        removeIn(s, "))");
        removeIn(s, "[[");
        removeIn(s, "]]");
        replaceIn(s, "][", "] [");
        replaceIn(s, ")(", ") (");
        removeIn(s, "==");
    }
    return s;
}

std::string removeParenthesisedGroups(std::string_view text) {
    // "\(.+?\)": an opening parenthesis, at least one character other than
    // LF, and the nearest closing parenthesis after it, without an LF between.
    std::string out;
    std::size_t pos = 0;  // copied up to here
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        if (text[i] != '(') {
            ++i;
            continue;
        }
        std::size_t first = i + 1;
        // The ".+" needs at least one character right after "(", and it may not be LF.
        if (first >= n || text[first] == '\n') {
            ++i;
            continue;
        }
        // That first character is passed over as a whole UTF-8 sequence and may itself be ")", as
        // the pattern allows, so "())" is removed whole; the clamp holds a cut-off sequence at the
        // end inside the text.
        std::size_t afterFirst = first + utf8::sequenceLength(static_cast<unsigned char>(text[first]));
        if (afterFirst > n) afterFirst = n;
        std::size_t close = std::string_view::npos;
        for (std::size_t k = afterFirst; k < n; ++k) {
            if (text[k] == '\n') break;
            if (text[k] == ')') {
                close = k;
                break;
            }
        }
        // No ")" before the next LF or the end: this "(" starts no match, and the scan goes on
        // from the next byte.
        if (close == std::string_view::npos) {
            ++i;
            continue;
        }
        // Example: "ab(c)d(e" gives "abd(e", the group with both parentheses dropped.
        out.append(text.substr(pos, i - pos));
        pos = i = close + 1;
    }
    // Any match moves pos past its ")", so pos is still 0 only when nothing matched.
    if (pos == 0) return std::string(text);
    out.append(text.substr(pos));
    return out;
}

std::string removeDigitBars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // A digit and its bar go together; other bars stay. Example: "12|x|" gives "1x|".
        if (text[i] >= '0' && text[i] <= '9' && i + 1 < text.size() && text[i + 1] == '|') {
            i += 2;
            continue;
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

std::string collapseBlankRuns(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Only blanks are merged, not TAB or LF. Example: "a   b" gives "a b".
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(c);
    }
    return out;
}

void appendLineElement(std::string& out, std::string_view line) {
    // line + " ", then "  " -> " " left to right without overlap: a run of k
    // blanks becomes ceil(k/2) blanks.
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end) {
        const char* blank = static_cast<const char*>(std::memchr(p, ' ', static_cast<std::size_t>(end - p)));
        if (!blank) {
            out.append(p, static_cast<std::size_t>(end - p));
            break;
        }
        out.append(p, static_cast<std::size_t>(blank - p));
        const char* q = blank;
        while (q < end && *q == ' ') ++q;
        // Example: "a   b" has a run of 3, which becomes 2 blanks, and then gets "b" and the final
        // blank: "a  b ".
        std::size_t run = static_cast<std::size_t>(q - blank);
        // Example: "a  " ends in a run of 2 that with the appended blank makes 3, giving "a  " and
        // no further blank.
        if (q == end) ++run;  // the appended blank joins a final run
        out.append((run + 1) / 2, ' ');
        p = q;
        if (q == end) return;
    }
    // Reached when the line does not end in blanks; an empty line gives one blank.
    out.push_back(' ');
}

std::string mDDMod_NormalizeHeadword(std::string_view word, const ReplacementTable& table,
                                     int editionMode) {
    std::string s = mStrMod_RemoveAccents(word);
    // The exact replacements of ι, μ and ς by Ι, Μ and Σ are what the simple
    // upper-case mapping gives for them, so the upper-casing does them.
    s = casefold::upper(s);
    // The table runs after upper-casing and ignores case, each pair on the output of the pair
    // before; an empty key is skipped.
    for (const auto& [from, to] : table)
        if (!from.empty()) s = casefold::ciReplaceAll(s, from, to);
    if (editionMode == 1) {
        // Removing "[(" and ")]" first keeps their parentheses from starting a group. Example:
        // "A[(B)]C" gives "ABC", while "A(B)C" gives "AC".
        removeIn(s, "[(");
        removeIn(s, ")]");
        removeIn(s, "[");
        removeIn(s, "]");
        if (s.find('(') != std::string::npos) s = removeParenthesisedGroups(s);
        // Digit bars go before the lone "|" does, so a digit in front of a bar is removed with it.
        if (s.find('|') != std::string::npos) s = removeDigitBars(s);
        removeIn(s, "\\");
        removeIn(s, "\xC2\xA5");  // ¥
        removeIn(s, "|");
    }
    return s;
}

std::string mDDMod_SpaceEditionPunctuation(std::string_view line) {
    // 1-2: a blank before ":", ";", "!" and "?"; "·" to "."; "•" to "·".
    std::string s;
    s.reserve(line.size() + 8);
    const std::size_t n = line.size();
    for (std::size_t i = 0; i < n;) {
        unsigned char b = static_cast<unsigned char>(line[i]);
        // The blank goes in even when one is there already; the collapsing below merges them, so
        // "a ;" comes out as "a ;".
        if (b == ':' || b == ';' || b == '!' || b == '?') {
            s.push_back(' ');
            s.push_back(static_cast<char>(b));
            ++i;
        } else if (b == 0xC2 && i + 1 < n && static_cast<unsigned char>(line[i + 1]) == 0xB7) {
            s.push_back('.');
            i += 2;
        } else if (b == 0xE2 && i + 2 < n && static_cast<unsigned char>(line[i + 1]) == 0x80 &&
                   static_cast<unsigned char>(line[i + 2]) == 0xA2) {
            s.append("\xC2\xB7");
            i += 3;
        } else {
            s.push_back(static_cast<char>(b));
            ++i;
        }
    }
    // 3-4: "==" removed left to right, then every blank run made one blank;
    // both in one pass, the collapsing looking at what has been kept.
    std::string t;
    t.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Pairs go left to right, so "===" keeps one "="; comparing with t lets blanks around a
        // removed pair merge, so "a == b" gives "a b".
        if (s[i] == '=' && i + 1 < s.size() && s[i + 1] == '=') {
            ++i;
            continue;
        }
        if (s[i] == ' ' && !t.empty() && t.back() == ' ') continue;
        t.push_back(s[i]);
    }
    // 5: a line end inside the text becomes a blank and LF.
    if (t.find_first_of("\r\n") != std::string::npos) {
        std::string u;
        u.reserve(t.size() + 8);
        for (std::size_t k = 0; k < t.size(); ++k) {
            if (t[k] == '\r' || t[k] == '\n') {
                // CR LF is one line end; a lone CR or LF also becomes blank and LF.
                if (t[k] == '\r' && k + 1 < t.size() && t[k + 1] == '\n') ++k;
                u.append(" \n");
            } else {
                u.push_back(t[k]);
            }
        }
        t = std::move(u);
    }
    return t;
}

std::string mDDMod_ReorderEditionColumns(std::string_view line) {
    std::vector<std::string_view> cols;
    std::size_t pos = 0;
    while (true) {
        std::size_t tab = line.find('\t', pos);
        if (tab == std::string_view::npos) {
            cols.push_back(line.substr(pos));
            break;
        }
        cols.push_back(line.substr(pos, tab - pos));
        pos = tab + 1;
    }
    while (cols.size() < 5) cols.emplace_back();
    std::string c0;
    // An empty first column gives nothing after the last TAB. Example: "x/y", "B", "C", "D" give
    // "C", "B", "D", "[xy]" joined by TABs.
    if (!cols[0].empty()) {
        c0 = "[";
        for (char c : cols[0])
            if (c != '/') c0.push_back(c);
        c0 += "]";
    }
    std::string out;
    out.reserve(line.size() + 8);
    out.append(cols[2]).append("\t").append(cols[1]).append("\t").append(cols[3]).append("\t");
    out.append(c0);
    return out;
}

std::string makeQtxSLine(std::string_view qtxLine, int editionMode) {
    std::string s = mDDMod_StripPunctuation(qtxLine, editionMode);
    // Stripping keeps TABs, so they become blanks here, before the collapsing.
    for (char& c : s)
        if (c == '\t') c = ' ';
    s = collapseBlankRuns(s);
    return mDDMod_NormalizeHeadword(s, {}, editionMode);
}

void appendQtxSLine(std::string& out, std::string_view qtxLine, int editionMode) {
    if (editionMode != 0) {
        out += makeQtxSLine(qtxLine, editionMode);
        return;
    }
    // The accent folding only turns letters into letters, none of which the
    // stripper or the blank collapsing touch, so it may come first; the rest
    // is one pass: punctuation to blank, brackets dropped, TAB to blank, no
    // blank after a blank, upper case.
    std::string folded = mStrMod_RemoveAccents(qtxLine);
    std::string_view t = folded;
    // Collapsing looks only at what this call wrote, from base on, so a blank already ending out
    // is not merged, just as with a separate string.
    const std::size_t base = out.size();
    std::size_t i = 0;
    while (i < t.size()) {
        unsigned char b = static_cast<unsigned char>(t[i]);
        if (b < 0x80) {
            ++i;
            int kind = kAsciiKind[b];
            // Kind 2 is any of the eight ASCII brackets, dropped as the plain-mode stripper drops
            // them.
            if (kind == 2) continue;
            // LF is a separator in the table but stays LF, as the stripper keeps it; any other
            // kind-1 byte becomes a blank.
            if (kind == 1 && b != '\n') b = ' ';  // punctuation, blank, TAB
            if (b == ' ') {
                if (out.size() > base && out.back() == ' ') continue;
                out.push_back(' ');
                continue;
            }
            b = static_cast<unsigned char>(casefold::asciiUpper(b));
            out.push_back(static_cast<char>(b));
            continue;
        }
        char32_t c = utf8::decode(t, i);
        int kind = plainCharKind(c);
        if (kind == 2) continue;
        if (kind == 1) {
            if (out.size() > base && out.back() == ' ') continue;
            out.push_back(' ');
            continue;
        }
        // Other code points are upper-cased one at a time and written back as UTF-8.
        utf8::append(out, casefold::upperChar(c));
    }
}

} // namespace tarsivel
