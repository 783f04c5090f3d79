#pragma once
// The regular-expression test window's two columns as plain data: a pattern
// as typed and a sample text in, the first match out. The left column runs
// the shared matcher (mStrMod_RegexFind / mStrMod_RegexLastMatch), the right
// column the framework's class (Regex) with no option set.
#include <cstdint>
#include <string>
#include <string_view>

namespace tarsivel {

// What a column's button shows: the label's text and the selection in the
// sample (start and length in characters of the text as searched, where a
// line end counts one). changed is false when the column leaves its label and
// selection as they were.
struct RegexTestResult {
    bool changed = false;
    std::string match;
    int32_t start = 0;
    int32_t length = 0;
    bool operator==(const RegexTestResult&) const = default;
};

// The pattern as typed, with every "¥" (U+00A5) turned into a backslash.
std::string regexTestPattern(std::string_view typed);

// Left column: the first match of the shared matcher (case-sensitive) in
// text. No match gives an empty label and the caret at 0; a pattern that does
// not compile shows "failed to compile: Bad regular expression" and gives the
// same.
RegexTestResult regexTestSharedMatcher(std::string_view text, std::string_view typedPattern);

// Right column: the first match of the framework's class (letter case
// ignored, its default). No match changes nothing; a pattern that the class
// rejects shows the engine's message and changes nothing.
RegexTestResult regexTestFramework(std::string_view text, std::string_view typedPattern);

// The sample both text areas start with: fourteen numbered lines of Old
// French verse, each ended by CR, with abbreviation spans, editorial
// additions, proper names in capitals and the refrain "AOI".
const std::string& regexTestSampleText();

} // namespace tarsivel
