#pragma once
// Character helpers of the page model's reader and style sheet: ASCII
// classes and letter case, trimming, hex digits, and the code points of
// UTF-16 text.
#include "core/util/casefold.h"

#include <QtGlobal>

#include <cstddef>
#include <string>
#include <string_view>

namespace tarsivel::pagemodel {

constexpr bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
constexpr bool isAlpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr char lowerAscii(char c) { return char(casefold::asciiLower(static_cast<unsigned char>(c))); }

inline bool ciEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

inline std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && isSpace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

inline std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

// The value of a hex digit, -1 for any other character.
int hexValue(char c);

// The code point at s[i] (a lone surrogate stands for itself); i is advanced.
inline char32_t codePointAt(const char16_t* s, qsizetype n, qsizetype& i) {
    const char16_t u = s[i++];
    if (u >= 0xD800 && u <= 0xDBFF && i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
        return 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(s[i++]) - 0xDC00);
    return u;
}

} // namespace tarsivel::pagemodel
