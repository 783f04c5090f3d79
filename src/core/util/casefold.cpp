/*
 * Maps code points to Unicode's simple case fold, upper case and lower case through ICU, and
 * builds case-insensitive comparison, search and replacement for UTF-8 strings on top of foldChar.
 * Each per-character mapping handles ASCII inline, then uses a table built on first use for the
 * rest of the Basic Multilingual Plane, and asks ICU only for what the table cannot hold. The
 * string functions decode one code point at a time with utf8::decode, so a folded match or result
 * can differ in byte length from its input. The tables are function-local statics that all callers
 * share.
 */
#include "core/util/casefold.h"

#include "core/util/utf8.h"

#include <unicode/uchar.h>

#include <vector>

namespace tarsivel::casefold {

// ICU gives Unicode's simple mappings for every code point. (QChar leaves a
// character unchanged where Unicode also has a one-to-many mapping, e.g. the
// Greek letters with iota subscript and U+0130.) The Basic Multilingual Plane
// is looked up in a table filled from ICU on first use (a third of the time
// of a call); ASCII never leaves the inline test. Values that are not code
// points are returned unchanged.
namespace {

using Mapping = UChar32 (*)(UChar32);

UChar32 icuFold(UChar32 c) { return u_foldCase(c, U_FOLD_CASE_DEFAULT); }

struct BmpTable {
    // Entries start at 0x80 because every caller below handles ASCII inline; the vector holds
    // 0x10000 char16_t entries.
    explicit BmpTable(Mapping f) : map(f), to(0x10000) {
        for (char32_t k = 0x80; k < 0x10000; ++k) {
            const UChar32 m = f(static_cast<UChar32>(k));
            // A mapping that leaves the BMP stores 0, which sends that character to ICU on every
            // call; 0 is free as a marker because no ASCII entry is ever filled.
            to[k] = m >= 0 && m < 0x10000 ? static_cast<char16_t>(m) : char16_t(0);  // 0: ask ICU
        }
    }
    char32_t operator()(char32_t c) const {
        // A non-zero table entry answers directly, while 0 entries and code points above the BMP
        // fall through.
        if (c < 0x10000 && to[c] != 0) return to[c];
        // Values beyond U+10FFFF are not code points, so they come back unchanged without calling
        // ICU.
        if (c > 0x10FFFF) return c;
        return static_cast<char32_t>(map(static_cast<UChar32>(c)));
    }
    Mapping map;
    std::vector<char16_t> to;
};

const BmpTable& foldTable() {
    // A function-local static is initialized once, and thread-safely, on the first call, which
    // pays for the ICU lookups of the whole table.
    static const BmpTable t(icuFold);
    return t;
}
const BmpTable& upperTable() {
    static const BmpTable t(u_toupper);
    return t;
}
const BmpTable& lowerTable() {
    static const BmpTable t(u_tolower);
    return t;
}

} // namespace

char32_t foldChar(char32_t c) {
    if (c < 0x80) return asciiLower(c);
    return foldTable()(c);
}

char32_t upperChar(char32_t c) {
    if (c < 0x80) return asciiUpper(c);
    return upperTable()(c);
}

char32_t lowerChar(char32_t c) {
    if (c < 0x80) return asciiLower(c);
    return lowerTable()(c);
}

template <typename F>
static std::string mapChars(std::string_view s, F f) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        // An ASCII byte is mapped without decoding; any other byte starts a code point that is
        // decoded, with decode advancing i, and then re-encoded, so the output length can differ
        // from the input's.
        if (b < 0x80) {
            out.push_back(char(f(char32_t(b))));
            ++i;
            continue;
        }
        char32_t c = utf8::decode(s, i);
        utf8::append(out, f(c));
    }
    return out;
}

std::string upper(std::string_view s) { return mapChars(s, upperChar); }
std::string lower(std::string_view s) { return mapChars(s, lowerChar); }
std::string fold(std::string_view s) { return mapChars(s, foldChar); }

int ciCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[j]);
        char32_t ca, cb;
        // When both bytes are ASCII, each side advances by one byte; otherwise both sides are
        // decoded, which also covers an ASCII byte facing a multi-byte character.
        if (x < 0x80 && y < 0x80) {
            ca = foldChar(x);
            cb = foldChar(y);
            ++i;
            ++j;
        } else {
            ca = foldChar(utf8::decode(a, i));
            cb = foldChar(utf8::decode(b, j));
        }
        // The order follows the folded code point values, not the bytes or a locale.
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // When the two strings are equal up to the shorter one's end, the longer one sorts after; for
    // example, "ab" comes after "A".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool ciEquals(std::string_view a, std::string_view b) { return ciCompare(a, b) == 0; }

int orderCompare(std::string_view a, std::string_view b) {
    // Strings that are equal without regard to case are then ordered by their bytes, so "A" sorts
    // before "a" and only identical strings compare equal.
    int c = ciCompare(a, b);
    if (c != 0) return c;
    int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Tries to match the folded needle at byte i of hay; returns the matched byte
// length or npos.
static std::size_t matchAt(std::string_view hay, std::size_t i, const std::u32string& needle) {
    std::size_t p = i;
    for (char32_t n : needle) {
        // The hay ended before the needle did, so there is no match.
        if (p >= hay.size()) return std::string_view::npos;
        char32_t h = foldChar(utf8::decode(hay, p));
        if (h != n) return std::string_view::npos;
    }
    // The length is counted in hay bytes, which can differ from the needle's: U+212A KELVIN SIGN,
    // three bytes long, folds to "k" and matches a one-byte needle "k".
    return p - i;
}

std::size_t ciFind(std::string_view hay, std::string_view needle, std::size_t from,
                   std::size_t& matchLen) {
    matchLen = 0;
    // A start past the end finds nothing, and an empty needle matches at from with length 0.
    if (from > hay.size()) return std::string_view::npos;
    if (needle.empty()) return from;
    std::u32string n;
    {
        std::size_t k = 0;
        while (k < needle.size()) n.push_back(foldChar(utf8::decode(needle, k)));
    }
    std::size_t i = from;
    while (i < hay.size()) {
        std::size_t len = matchAt(hay, i, n);
        if (len != std::string_view::npos) {
            matchLen = len;
            return i;
        }
        // Candidates are tried only at character starts; the step comes from the lead byte and is
        // capped at the end, so a truncated sequence cannot step past it.
        i += utf8::sequenceLength(static_cast<unsigned char>(hay[i]));
        if (i > hay.size()) i = hay.size();
    }
    return std::string_view::npos;
}

std::size_t ciFind(std::string_view hay, std::string_view needle, std::size_t from) {
    std::size_t len;
    return ciFind(hay, needle, from, len);
}

bool ciStartsWith(std::string_view s, std::string_view prefix) {
    std::size_t i = 0, j = 0;
    while (j < prefix.size()) {
        // s ran out before the prefix did.
        if (i >= s.size()) return false;
        if (foldChar(utf8::decode(s, i)) != foldChar(utf8::decode(prefix, j))) return false;
    }
    return true;
}

bool ciEndsWith(std::string_view s, std::string_view suffix) {
    // Converting both strings to code points lets the suffix be aligned from the end by characters
    // rather than by bytes.
    std::u32string a = utf8::toU32(s), b = utf8::toU32(suffix);
    if (b.size() > a.size()) return false;
    std::size_t off = a.size() - b.size();
    for (std::size_t k = 0; k < b.size(); ++k)
        if (foldChar(a[off + k]) != foldChar(b[k])) return false;
    return true;
}

std::string ciReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty pattern would match everywhere, so the text is returned unchanged.
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0, len = 0;
    while (true) {
        std::size_t hit = ciFind(text, from, pos, len);
        // A hit of length 0 ends the loop, so the same position can never be replaced forever.
        if (hit == std::string_view::npos || len == 0) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // The scan resumes after the matched hay bytes, whose count may differ from from.size();
        // hits are replaced left to right and never overlap.
        pos = hit + len;
    }
    out.append(text.substr(pos));
    return out;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // Matching here is byte-exact, unlike ciReplaceAll, and runs left to right without
        // overlap: replacing "aa" in "aaa" by "b" gives "ba".
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

} // namespace tarsivel::casefold
