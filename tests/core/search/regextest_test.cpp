// The two columns of the regular-expression test window.
#include "core/search/regextest.h"

#include "core/util/services.h"
#include "core/util/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarsivel;

namespace {

// The sample as a text area gives it back: line ends as LF.
std::string sampleAsSearched() {
    std::string t = regexTestSampleText();
    for (char& c : t)
        if (c == '\r') c = '\n';
    return t;
}

TEST(RegexTestWindow, SampleTextHoldsFourteenNumberedVerses) {
    const std::string& t = regexTestSampleText();
    EXPECT_EQ(t.rfind("0001\tCARLES li reis, nostre em\\per|[er]e magnes,\r", 0), 0u);
    EXPECT_EQ(std::count(t.begin(), t.end(), '\r'), 14);
    EXPECT_EQ(t.find('\n'), std::string::npos);
    EXPECT_NE(t.find("0014\t"), std::string::npos);
    EXPECT_TRUE(utf8::isValid(t));
}

TEST(RegexTestWindow, BothColumnsFindTheFirstMatchInCharacters) {
    RecordingServices rec;
    ScopedServices scoped(rec);
    const std::string text = sampleAsSearched();
    // "MARSILIE" first stands in line 0007, after accented letters: the start
    // counts characters, not bytes.
    const std::size_t byte = text.find("MARSILIE");
    ASSERT_LT(byte, text.find("0008"));
    ASSERT_GT(byte, text.find("0007"));
    const int32_t chars = int32_t(utf8::charOffset(text, byte));
    ASSERT_LT(std::size_t(chars), byte);  // accented letters stand before it

    // The first occurrence of a literal text as a column shows it.
    auto hit = [&text](const std::string& match) {
        const std::size_t at = text.find(match);
        return RegexTestResult{true, match, int32_t(utf8::charOffset(text, at)), int32_t(utf8::length(match))};
    };
    struct Case {
        const char* name;
        const char* pattern;
        RegexTestResult left, right;
    };
    const RegexTestResult unchanged{};
    const RegexTestResult empty{true, "", 0, 0};
    const Case cases[] = {
        {"proper name", "MARSILIE", {true, "MARSILIE", chars, 8}, {true, "MARSILIE", chars, 8}},
        {"yen sign as backslash", "\xC2\xA5w+", hit("0001"), hit("0001")},
        {"left is case-sensitive, right is not", "marsilie", empty, hit("MARSILIE")},
        {"no match", "zzzz", empty, unchanged},
        {"accented match", "cit\xC3\xA9t", hit("cit\xC3\xA9t"), hit("cit\xC3\xA9t")},
        {"line anchors at LF", "^0003\\t\\w+", hit("0003\tTresqu"), hit("0003\tTresqu")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(regexTestSharedMatcher(text, c.pattern), c.left);
        EXPECT_EQ(regexTestFramework(text, c.pattern), c.right);
    }
    EXPECT_TRUE(rec.messages.empty());
}

TEST(RegexTestWindow, BadPatternsAreReported) {
    RecordingServices rec;
    ScopedServices scoped(rec);
    const std::string text = sampleAsSearched();
    // A good search first: the bad one must not show its match again.
    ASSERT_EQ(regexTestSharedMatcher(text, "AOI").match, "AOI");
    EXPECT_EQ(regexTestSharedMatcher(text, "(AOI"), (RegexTestResult{true, "", 0, 0}));
    EXPECT_EQ(rec.messages, (std::vector<std::string>{"failed to compile: Bad regular expression"}));
    rec.messages.clear();
    EXPECT_EQ(regexTestFramework(text, "[AOI"), RegexTestResult{});
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_FALSE(rec.messages[0].empty());
}

TEST(RegexTestWindow, YenSignsBecomeBackslashes) {
    EXPECT_EQ(regexTestPattern("\xC2\xA5" "d+\xC2\xA5|"), "\\d+\\|");
    EXPECT_EQ(regexTestPattern("plain"), "plain");
    EXPECT_EQ(regexTestPattern(""), "");
}

} // namespace
