#include "core/util/regex.h"
#include "core/util/utf8.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarsivel;

namespace {
std::string firstMatch(const Regex& re, std::string_view text, std::size_t start = 0) {
    RegexMatch m;
    if (!re.search(text, start, m)) return "<none>";
    return std::string(text.substr(m.start, m.end - m.start));
}
} // namespace

TEST(Regex, OptionsCaselessUcpMultilineGreedy) {
    struct Case { const char* pattern; bool sensitive; const char* text; const char* match; };
    const Case cases[] = {
        {"été", false, "ÉTÉ", "ÉTÉ"},          // caseless by default, beyond ASCII
        {"été", true, "ÉTÉ", "<none>"},
        {"\\w+", false, "«Énéas»", "Énéas"},   // UCP: \w knows accented letters
        {"\\bσ\\w*", false, "τὸν σῖτον", "σῖτον"},
        {"^b", false, "a\nb", "b"},            // multiline: ^ after LF
        {"a$", false, "a\nb", "a"},
        {"^b", false, "a\rb", "<none>"},        // LF is the only newline
        {"a.b", false, "a\nb", "<none>"},       // no DOTALL
        {"a.+", false, "abab", "abab"},         // greedy
        {".", false, "𝄞x", "𝄞"},                // a character is a code point
    };
    for (const auto& c : cases) {
        Regex re(c.pattern, c.sensitive);
        EXPECT_EQ(firstMatch(re, c.text), c.match) << c.pattern << " on " << c.text;
    }
}

TEST(Regex, SearchFromByteOffsetReportsByteOffsets) {
    Regex re("a");
    RegexMatch m;
    ASSERT_TRUE(re.search("éaxa", 0, m));
    EXPECT_EQ(m.start, 2u);
    EXPECT_EQ(m.end, 3u);
    ASSERT_TRUE(re.search("éaxa", 3, m));
    EXPECT_EQ(m.start, 4u);
    EXPECT_FALSE(re.search("éaxa", 5, m));
    EXPECT_FALSE(re.search("éaxa", 99, m));
    // Look-behind sees the text before the start offset.
    Regex lb("(?<=x)a");
    ASSERT_TRUE(lb.search("xaxa", 2, m));
    EXPECT_EQ(m.start, 3u);
}

TEST(Regex, BadPatternRaisesPcreMessage) {
    try {
        Regex re("(ab");
        FAIL() << "no error";
    } catch (const RegexError& e) {
        EXPECT_NE(std::string(e.what()).find("parenthesis"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(Regex::compileError("[a-").empty());
    EXPECT_EQ(Regex::compileError("a+"), "");
    EXPECT_THROW(Regex("\xFF"), RegexError);  // a pattern that is not UTF-8
    EXPECT_THROW(Regex("a\\C"), RegexError);  // one byte: could end inside a character
}

TEST(Regex, InvalidUtf8TextNeverMatches) {
    Regex re("a");
    RegexMatch m;
    EXPECT_FALSE(re.search("a\xFF", 0, m));
    EXPECT_FALSE(re.search("\xC3", 0, m));
    EXPECT_TRUE(re.searchValidated("xa", 0, m));
    EXPECT_EQ(m.start, 1u);
}

TEST(Regex, ResourceLimitIsAnErrorNotNoMatch) {
    // Catastrophic backtracking runs into PCRE2's match limit.
    Regex re("(a+)+$", true);
    std::string text(40, 'a');
    text += "b";
    RegexMatch m;
    EXPECT_THROW(re.search(text, 0, m), RegexError);
}

TEST(Regex, MovedObjectStillWorks) {
    Regex a("b+");
    Regex b = std::move(a);
    EXPECT_EQ(firstMatch(b, "abbc"), "bb");
}
