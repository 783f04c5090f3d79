/*
 * Reads a 32-bit integer from text by two separate rules. leadingInt takes the sign and digits at
 * the start and gives 0 when there are none or the value is out of range. wholeItemInt accepts
 * only a whole item trimmed of blanks and tabs, and truncates any fraction. toText writes a number
 * in decimal.
 */
#include "core/util/numbers.h"

#include <cmath>
#include <limits>

namespace tarsivel::numbers {

int32_t leadingInt(std::string_view s) {
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        neg = s[i] == '-';
        ++i;
    }
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return 0;
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        // Stopping just past 2147483648 keeps the long long from overflowing. That one value
        // survives only when negative: "-2147483648" gives the minimum, while "2147483648" fails
        // the range check below and gives 0.
        if (v > 2147483648LL) return 0;
    }
    if (neg) v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return 0;
    return static_cast<int32_t>(v);
}

std::optional<int32_t> wholeItemInt(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    if (b == e) return std::nullopt;
    std::string_view t = s.substr(b, e - b);
    std::size_t i = 0;
    bool neg = false;
    if (t[i] == '-' || t[i] == '+') {
        neg = t[i] == '-';
        ++i;
    }
    std::size_t digitsStart = i;
    long double v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = v * 10 + (t[i] - '0');
    bool anyDigits = i > digitsStart;
    // Digits on either side of the point are enough, so "5." and ".5" are numeric but "." alone is
    // not. For example, "-3.7" truncates toward zero to -3.
    if (i < t.size() && t[i] == '.') {
        ++i;
        std::size_t fracStart = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        anyDigits = anyDigits || i > fracStart;
    }
    if (!anyDigits || i != t.size()) return std::nullopt;
    if (neg) v = -v;
    long double truncated = std::trunc(v);
    if (truncated > std::numeric_limits<int32_t>::max() ||
        truncated < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    return static_cast<int32_t>(truncated);
}

std::string toText(long long n) { return std::to_string(n); }

} // namespace tarsivel::numbers
