/*
 * Decodes, validates and encodes UTF-8 by hand, taking each ill-formed byte as one U+FFFD so that
 * a walk always advances and never reads past the end. validAt is the one strict check (no
 * overlongs, surrogates or values past U+10FFFF). decode, firstInvalid and sanitize all rest on
 * it, and the length and offset helpers count code points by repeated decode calls, so their
 * counts agree with the length of toU32's result.
 */
#include "core/util/utf8.h"

#include <cstdint>
#include <cstring>

namespace tarsivel::utf8 {

// Reads only the lead byte: continuation bytes, the overlong leads 0xC0 and 0xC1, and 0xF5 to 0xFF
// all give 1, a one-byte step past them; 0xE2, for example, gives 3.
std::size_t sequenceLength(unsigned char b) {
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 1;
}

// Returns the length of the valid sequence at s[i], or 0 when it is invalid.
static std::size_t validAt(std::string_view s, std::size_t i, char32_t& cp) {
    // Bytes are read as unsigned so the range tests below compare 0x80 to 0xFF rather than
    // negative chars; i must be below s.size(), as every caller's loop ensures.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    unsigned char b0 = p[i];
    if (b0 < 0x80) { cp = b0; return 1; }
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80) return 0;
        cp = (char32_t(b0 & 0x1F) << 6) | (p[i + 1] & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        // Each branch checks that its bytes are present before reading them, so a sequence cut
        // short at the end, such as "\xE2\x82", gives 0.
        if (i + 2 >= n) return 0;
        unsigned char b1 = p[i + 1], b2 = p[i + 2];
        if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
        if (b0 == 0xE0 && b1 < 0xA0) return 0;   // overlong
        if (b0 == 0xED && b1 >= 0xA0) return 0;  // surrogate
        // E.g. E2 82 AC: 0x2000 | 0x80 | 0x2C = U+20AC.
        cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | (b2 & 0x3F);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (i + 3 >= n) return 0;
        unsigned char b1 = p[i + 1], b2 = p[i + 2], b3 = p[i + 3];
        if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80 || (b3 & 0xC0) != 0x80) return 0;
        if (b0 == 0xF0 && b1 < 0x90) return 0;   // overlong
        if (b0 == 0xF4 && b1 >= 0x90) return 0;  // past U+10FFFF
        cp = (char32_t(b0 & 0x07) << 18) | (char32_t(b1 & 0x3F) << 12) |
             (char32_t(b2 & 0x3F) << 6) | (b3 & 0x3F);
        return 4;
    }
    return 0;
}

char32_t decode(std::string_view s, std::size_t& i) {
    char32_t cp = 0;
    std::size_t len = validAt(s, i, cp);
    // Only one byte is skipped, so valid bytes after a broken lead are decoded again: "\xE2A"
    // gives U+FFFD, then 'A'.
    if (len == 0) { ++i; return kReplacement; }
    i += len;
    return cp;
}

std::size_t encodeTo(char32_t c, char* out) {
    // Replaced before a length is chosen, so the bytes written always decode back; U+D800 is
    // written as EF BF BD.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    // Only U+10000 to U+10FFFF reach here, so c >> 18 is at most 4 and the lead byte stays within
    // F0 to F4.
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

void append(std::string& out, char32_t c) {
    char b[4];
    out.append(b, encodeTo(c, b));
}

std::string encode(char32_t c) {
    std::string s;
    append(s, c);
    return s;
}

std::size_t firstInvalid(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        // Runs of ASCII are skipped eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            // memcpy reads the eight bytes whatever their alignment; any high bit set ends the
            // fast scan at that word.
            std::memcpy(&word, s.data() + i, 8);
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= n) break;
        // A tail under eight bytes, or the ASCII bytes of a word that stopped the scan, is stepped
        // one byte at a time.
        if (static_cast<unsigned char>(s[i]) < 0x80) { ++i; continue; }
        char32_t cp;
        std::size_t len = validAt(s, i, cp);
        if (len == 0) return i;
        i += len;
    }
    return std::string_view::npos;
}

bool isValid(std::string_view s) { return firstInvalid(s) == std::string_view::npos; }

std::string sanitize(std::string_view s) {
    // A valid text is copied whole, without rebuilding it sequence by sequence.
    if (isValid(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp;
        std::size_t len = validAt(s, i, cp);
        // Each bad byte becomes its own three-byte U+FFFD, the same one-byte step decode takes;
        // the eight reserved spare bytes cover the first few of these.
        if (len == 0) { append(out, kReplacement); ++i; }
        else { out.append(s.substr(i, len)); i += len; }
    }
    return out;
}

std::size_t length(std::string_view s) {
    std::size_t count = 0, i = 0;
    while (i < s.size()) { decode(s, i); ++count; }
    return count;
}

std::size_t byteOffset(std::string_view s, std::size_t charIndex) {
    std::size_t i = 0;
    // Stops at the end of s, so an index past the last character gives s.size().
    while (charIndex > 0 && i < s.size()) { decode(s, i); --charIndex; }
    return i;
}

std::size_t charOffset(std::string_view s, std::size_t byteOff) {
    // An offset inside a sequence counts that whole sequence, since decode steps over it: in the
    // two-byte "é", byteOff 1 gives 1.
    if (byteOff > s.size()) byteOff = s.size();
    std::size_t count = 0, i = 0;
    while (i < byteOff) { decode(s, i); ++count; }
    return count;
}

std::string_view firstChar(std::string_view s) {
    if (s.empty()) return {};
    std::size_t i = 0;
    decode(s, i);
    return s.substr(0, i);
}

std::string_view lastChar(std::string_view s) {
    if (s.empty()) return {};
    std::size_t start = s.size() - 1;
    // Step back over at most three continuation bytes.
    std::size_t back = 0;
    // At most three steps back, since a sequence of four bytes has three continuation bytes.
    while (start > 0 && back < 3 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
        --start;
        ++back;
    }
    std::size_t i = start;
    decode(s, i);
    // E.g. "A\x80": start steps back to 'A', decode ends at 1, not 2, so only the final byte is
    // returned.
    if (i != s.size()) return s.substr(s.size() - 1);  // invalid tail: last byte alone
    return s.substr(start);
}

std::u32string toU32(std::string_view s) {
    std::u32string out;
    // A code point takes at least one byte, so s.size() is an upper bound on the count.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) out.push_back(decode(s, i));
    return out;
}

std::string fromU32(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) append(out, c);
    return out;
}

std::string_view stripBom(std::string_view s) {
    // Only the first three bytes are compared, so a second mark after the first stays in place.
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") return s.substr(3);
    return s;
}

} // namespace tarsivel::utf8
