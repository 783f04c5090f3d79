#pragma once
// The two ways the system reads a number from text. They are kept apart.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarsivel::numbers {

// The leading-decimal rule: the decimal number at the start of the text
// (an optional sign, then digits); 0 when the text does not begin with one.
// A value outside the 32-bit range gives 0.
int32_t leadingInt(std::string_view s);

// The whole-item rule of list conversion: the whole item must read as a
// decimal number (optional surrounding blanks, optional sign, digits,
// optionally a fractional part); an empty item, or one holding a line end,
// is not numeric. Values outside the 32-bit range are not numeric. A
// fractional value is truncated toward zero.
std::optional<int32_t> wholeItemInt(std::string_view s);

std::string toText(long long n);

} // namespace tarsivel::numbers
