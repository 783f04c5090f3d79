#pragma once
// Code points of UTF-16 text (the pages' text, Qt's strings): the one place
// where a surrogate pair is put together or taken apart. A lone surrogate
// stands for itself, as Qt's own strings keep it.
#include <cstddef>

namespace tarsivel::utf16 {

constexpr bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
constexpr bool isSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// The units the code point at s[i] takes, of a text of n units: 2 for a
// surrogate pair, else 1.
template <typename Index>
constexpr Index unitsAt(const char16_t* s, Index n, Index i) {
    return isHighSurrogate(s[i]) && i + 1 < n && isLowSurrogate(s[i + 1]) ? 2 : 1;
}

// The code point at s[i], of a text of n units.
template <typename Index>
constexpr char32_t codePointAt(const char16_t* s, Index n, Index i) {
    if (unitsAt(s, n, i) == 2) return 0x10000 + ((char32_t(s[i]) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
    return s[i];
}

// The code point at s[i], and i advanced past it.
template <typename Index>
constexpr char32_t next(const char16_t* s, Index n, Index& i) {
    const char32_t c = codePointAt(s, n, i);
    i += c >= 0x10000 ? 2 : 1;
    return c;
}

// Whether offset i lies between the two halves of a surrogate pair.
template <typename Index>
constexpr bool splitsPair(const char16_t* s, Index n, Index i) {
    return i > 0 && i < n && isLowSurrogate(s[i]) && isHighSurrogate(s[i - 1]);
}

// Where the code point that ends at offset i (> 0) begins.
template <typename Index>
constexpr Index startBefore(const char16_t* s, Index i) {
    return i >= 2 && isLowSurrogate(s[i - 1]) && isHighSurrogate(s[i - 2]) ? i - 2 : i - 1;
}

// The units of c (1 or 2), written to out; a code point past U+10FFFF is
// not one and is not written (0).
constexpr std::size_t encode(char32_t c, char16_t* out) {
    if (c < 0x10000) {
        out[0] = char16_t(c);
        return 1;
    }
    if (c > 0x10FFFF) return 0;
    out[0] = char16_t(0xD800 + ((c - 0x10000) >> 10));
    out[1] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    return 2;
}

} // namespace tarsivel::utf16
