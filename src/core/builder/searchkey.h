#pragma once
// Search keys and headword display, and the delimiter texts of the
// dictionary files.
#include <string>
#include <string_view>
#include <vector>

namespace tarsivel {

namespace delim {
inline constexpr std::string_view kDLM = "__DLM__";
inline constexpr std::string_view kDLM1 = "__DLM1__";
inline constexpr std::string_view kDLM2 = "__DLM2__";
inline constexpr std::string_view kSDLM = "__SDLM__";
inline constexpr std::string_view kBR = "__BR__";
inline constexpr std::string_view kNUM = "__NUM__";
} // namespace delim

// The search key of a headword or variant form: cut at the first "__NUM__",
// width/kana folding, lower case, accent folding, "ϛ" to "Σ", upper case.
std::string mDDMod_MakeSearchKey(std::string_view headword);

// Every homograph mark "__NUM__1" .. "__NUM__9" (matched ignoring letter case)
// shown as its superscript digit.
std::string mDDMod_NumToSuperscript(std::string_view text);

// Delimiter search as the system's ordinary string functions do it: ignoring
// letter case. Every delimiter begins with "__", so a text without "_" is
// skipped at once.
std::size_t findDelimiter(std::string_view text, std::string_view delimiter,
                          std::size_t from = 0);
// Splits at every occurrence of the delimiter (ignoring case); n occurrences
// give n + 1 pieces.
std::vector<std::string_view> splitAtDelimiter(std::string_view text, std::string_view delimiter);
// Replace-all of a delimiter text, ignoring case.
std::string replaceDelimiter(std::string_view text, std::string_view delimiter,
                             std::string_view replacement);

} // namespace tarsivel
