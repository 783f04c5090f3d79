#pragma once
// Character helpers of the page model's reader and style sheet: ASCII
// classes and letter case, trimming, hex digits.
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

} // namespace tarsivel::pagemodel
