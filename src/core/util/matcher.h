#pragma once
// The shared matcher of mStrMod (SharedRegEx) and the replace / find /
// locate routines. SharedRegEx is our own small class over PCRE2:
// UTF | MULTILINE, newline LF, case-sensitive, greedy, no DOTALL, match data
// sized from the pattern; replace-all and the template expander are our own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarsivel {

class SharedRegEx {
public:
    SharedRegEx();
    ~SharedRegEx();
    // True when the pattern compiles; a failed compile leaves no pattern.
    bool compile(std::string_view pattern);
    // Runs the compiled pattern over text from byte offset start; >= 1 for a
    // match, < 1 for no match, an error or no compiled pattern.
    int execute(std::string_view text, std::size_t start);
    // Characters before the start of the whole match (0 without a match).
    std::size_t offsetCharacters0() const;
    // The whole match ("" without one).
    std::string substring0() const;
    // The executed text with its whole match replaced by the expanded template
    // ("" after an execution without a match).
    std::string replace(std::string_view tmpl) const;
    // Every match replaced by the expanded template, left to right.
    std::string replaceAll(std::string_view text, std::string_view tmpl);
    // Every match, left to right, replaced by what replacement makes of its
    // text; one pass over the text, however many matches it holds.
    std::string replaceAllBy(std::string_view text,
                             const std::function<std::string(std::string_view)>& replacement);
private:
    // Every match, left to right, replaced by what put(out, start, end,
    // ovector, pairs) appends for it; one pass over the text.
    template <typename Put>
    std::string replaceEach(std::string_view text, Put put);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

void mStrMod_OpenThisModule();
// The one shared matcher (created by mStrMod_OpenThisModule, or on first use).
SharedRegEx& sharedRegEx();

std::string mStrMod_ZeroFormat(int32_t n);
std::string mStrMod_RegexReplaceAll(std::string_view text, std::string_view pattern,
                                    std::string_view replacement);
int32_t mStrMod_RegexFind(int32_t start, std::string_view text, std::string_view pattern);
std::string mStrMod_RegexLastMatch();
std::string mStrMod_Capitalize(std::string_view text);
std::string mStrMod_RegexChangeCase(std::string_view text, std::string_view pattern,
                                    std::string_view prefix, std::string_view suffix,
                                    int32_t caseMode);
void mStrMod_FindAllPositions(std::string_view text, std::string_view term, bool byteWise,
                              std::vector<int32_t>& starts, std::vector<int32_t>& ends);
void mStrMod_FindAllRegexPositions(std::string_view text, std::string_view pattern,
                                   bool caseSensitive, std::vector<int32_t>& starts,
                                   std::vector<int32_t>& ends);
bool mStrMod_IsLowerOrNumeric(std::string_view text);

} // namespace tarsivel
