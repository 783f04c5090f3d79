/*
 * Tests the regex and search helpers: zero masks, replace-all with backslash-group templates, find
 * with a stored last match, case change of matches, plain and regex hit positions, and a
 * SharedRegEx object that keeps compiled patterns. Positions and offsets count characters unless
 * byte-wise counting is asked for, and text that is not valid UTF-8 never matches. Errors are
 * reported through the services object, so each test that expects or forbids a message installs
 * RecordingServices for its own scope. mStrMod_RegexFind stores the match that
 * mStrMod_RegexLastMatch later returns, so the two are called in that order.
 */
#include "core/util/matcher.h"
#include "core/util/services.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace tarsivel;

namespace {
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Pairs each start with its end. If the sizes differ the test records a failure and pairs only the
// common length.
Pairs toPairs(const std::vector<int32_t>& s, const std::vector<int32_t>& e) {
    EXPECT_EQ(s.size(), e.size());
    Pairs out;
    for (std::size_t i = 0; i < s.size() && i < e.size(); ++i) out.emplace_back(s[i], e[i]);
    return out;
}

// Both wrappers start from empty lists, so the pairs hold only this call's hits.
Pairs positions(std::string_view text, std::string_view term, bool byteWise) {
    std::vector<int32_t> s, e;
    mStrMod_FindAllPositions(text, term, byteWise, s, e);
    return toPairs(s, e);
}

Pairs regexPositions(std::string_view text, std::string_view pattern, bool caseSensitive = false) {
    std::vector<int32_t> s, e;
    mStrMod_FindAllRegexPositions(text, pattern, caseSensitive, s, e);
    return toPairs(s, e);
}
} // namespace

TEST(Matcher, ZeroFormat) {
    // The mask has one 0 for each character of the decimal form, minus sign included: -5 gives 00,
    // and INT32_MIN, ten digits plus the sign, gives eleven zeros.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0"}, {7, "0"}, {9, "0"}, {10, "00"}, {42, "00"}, {1234, "0000"}, {-5, "00"},
        {INT32_MIN, "00000000000"},
    };
    for (const auto& [n, mask] : cases) EXPECT_EQ(mStrMod_ZeroFormat(n), mask) << n;
}

TEST(Matcher, ReplaceAllTable) {
    struct Case { std::string text, pattern, tmpl, out; };
    const Case cases[] = {
        {"a  b   c", "  +", " ", "a b c"},
        {"\\e1| x", "\\d\\|", "|", "\\e| x"},
        {"one two", "o", "", "ne tw"},                         // empty template deletes
        {"ab", "x*", "-", "-a-b-"},                            // the empty-match loop
        {"ax", "x*", "-", "-a-"},                              // not pcre2_substitute's "-a--"
        {"éa", "x*", "-", "-é-a-"},                            // steps over a whole character
        {"", "x*", "-", ""},                                   // empty text: nothing at all
        {"", "(", "-", ""},                                    // ... even with a bad pattern
        {"a roi b", "(roi)", "<targetstring>\\1</targetstring>", "a <targetstring>roi</targetstring> b"},
        {"ab", "(a)(b)", "\\2\\1\\0", "baab"},
        {"ab", "a", "\\\\", "\\b"},                            // doubled backslash gives one
        {"ab", "a", "\\t\\n\\r\\q\\é", "\t\n\rqéb"},
        {"ab", "(x)?a", "[\\1\\5]", "[]b"},                    // unset / missing group: nothing
        {"abcdefghijklmnopq", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)(m)(n)(o)(p)(q)", "\\17\\10\\1",
         "qja"},                                               // beyond 16 groups; two digits
        {"abcdefghijk", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "\\115", "k5"},  // at most two digits
        {"ab", "a", "x\\", "x\\b"},                            // a final lone backslash stays
        {"AB ab", "ab", "-", "AB -"},                          // case-sensitive
        {"a\nb\nc", "^", ">", ">a\n>b\n>c"},                   // multiline
        {"a\nb", "a.b", "-", "a\nb"},                          // no DOTALL
        {"a\r\nb\rc", "zzz", "-", "a\nb\nc"},                  // line ends become LF
        {"a\r\nb", "(", "-", "a\r\nb"},                        // bad pattern: text as given
        {"aaa", "a+", "<\\0>", "<aaa>"},                       // greedy
        {"x\xFFx", "x", "-", "x\xFFx"},                        // not UTF-8: never matches
    };
    // The whole text comes back, with every match replaced and any CR LF or lone CR turned into
    // LF.
    for (const auto& c : cases)
        EXPECT_EQ(mStrMod_RegexReplaceAll(c.text, c.pattern, c.tmpl), c.out)
            << "pattern " << c.pattern << " on " << c.text;
}

TEST(Matcher, ReplaceAllKeepsLookBehindContext) {
    // Each search runs over the whole text from an offset, so look-behind sees
    // what went before (unlike the position routine's remainders).
    EXPECT_EQ(mStrMod_RegexReplaceAll("aaa", "(?<=a)a", "b"), "abb");
    // ^ anchors to the real start of the text, not to each search offset, so only the first a is
    // replaced.
    EXPECT_EQ(mStrMod_RegexReplaceAll("aaa", "^a", "b"), "baa");
}

// Installs a recorder so that the first block can require no messages and the last can require
// exactly one.
TEST(Matcher, FindAndLastMatch) {
    RecordingServices rec;
    ScopedServices scope(rec);
    struct Case { std::string text, pattern; int32_t offset; std::string match; };
    const Case cases[] = {
        {"xaby", "ab", 1, "ab"},
        {"éab", "ab", 1, "ab"},            // characters, not the byte offset 2
        {"abc", "zz", 0, ""},
        {"abc", "ab", 0, "ab"},
        {"AB", "ab", 0, ""},               // case-sensitive
        {"a\r\nb\r\nc", "c", 4, "c"},      // CR LF counts as one character
        {"a\nb", "^b", 2, "b"},
    };
    for (const auto& c : cases) {
        // A miss returns 0, and so does a match at the very start, so the last match is what tells
        // them apart: zz in abc leaves it empty, while ab leaves ab.
        EXPECT_EQ(mStrMod_RegexFind(0, c.text, c.pattern), c.offset) << c.pattern << " on " << c.text;
        EXPECT_EQ(mStrMod_RegexLastMatch(), c.match) << c.pattern << " on " << c.text;
    }
    // The first argument is where the search starts: from 2, the second ab in abab is found at 2.
    EXPECT_EQ(mStrMod_RegexFind(2, "abab", "ab"), 2);
    EXPECT_TRUE(rec.messages.empty());

    EXPECT_EQ(mStrMod_RegexFind(0, "xab", "ab"), 1);
    // A pattern that fails to compile returns 0, clears the last match and sends one message.
    EXPECT_EQ(mStrMod_RegexFind(0, "xab", "(a"), 0);
    EXPECT_EQ(mStrMod_RegexLastMatch(), "");
    EXPECT_EQ(rec.messages, std::vector<std::string>{"failed to compile: Bad regular expression"});
}

TEST(Matcher, SharedRegExReplaceAndOffsets) {
    SharedRegEx re;
    // Before any successful compile, execute returns less than 1 and there is no substring.
    EXPECT_LT(re.execute("abc", 0), 1);  // nothing compiled
    EXPECT_EQ(re.substring0(), "");
    ASSERT_TRUE(re.compile("(b)(c)?"));
    // execute returns at least 1 on a match. offsetCharacters0 counts characters, so b after é and
    // a is at 2, not at byte 3.
    EXPECT_GE(re.execute("éabd", 0), 1);
    EXPECT_EQ(re.offsetCharacters0(), 2u);
    EXPECT_EQ(re.substring0(), "b");
    // replace rebuilds the whole last subject with the match swapped in, and the unset group 2
    // adds nothing.
    EXPECT_EQ(re.replace("[\\1\\2]"), "éa[b]d");
    EXPECT_LT(re.execute("xyz", 0), 1);
    EXPECT_EQ(re.offsetCharacters0(), 0u);
    // After a failed execute the offset is 0 and replace gives an empty string.
    EXPECT_EQ(re.replace("-"), "");
    EXPECT_FALSE(re.compile("(b"));
    EXPECT_LT(re.execute("abc", 0), 1);  // a failed compile leaves no pattern
    // A compiled pattern stays usable after others were compiled.
    ASSERT_TRUE(re.compile("b"));
    ASSERT_TRUE(re.compile("c"));
    ASSERT_TRUE(re.compile("b"));
    EXPECT_EQ(re.replaceAll("abcb", "-"), "a-c-");
}

TEST(Matcher, Capitalize) {
    // The first letter is raised and every later letter lowered, and non-letters before it are
    // skipped: 123ABC gives 123Abc.
    const std::pair<const char*, const char*> cases[] = {
        {"hello WORLD", "Hello world"}, {"«ÉNÉAS»", "«Énéas»"}, {"ÉTÉ", "Été"},
        {"123ABC", "123Abc"},           {"", ""},               {"--", "--"},
        {"ǆemal", "Ǆemal"},  // the upper-case form, not the title case ǅ
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(mStrMod_Capitalize(in), out) << in;
}

TEST(Matcher, ChangeCase) {
    RecordingServices rec;
    ScopedServices scope(rec);
    const std::string pat = "(?<=[ \\t'«_])[A-Z][A-Z]+";
    // The mode chooses the case: 0 capitalizes each match, 1 upper-cases it and -1 lower-cases it.
    // Each match is then wrapped between the two given strings.
    EXPECT_EQ(mStrMod_RegexChangeCase("le roi ARTUR et GAWAIN", pat, "<propername>", "</propername>", 0),
              "le roi <propername>Artur</propername> et <propername>Gawain</propername>");
    EXPECT_EQ(mStrMod_RegexChangeCase("x Ab", "(?<= )[A-Z]b", "[", "]", 1), "x [AB]");
    EXPECT_EQ(mStrMod_RegexChangeCase("x ABC", "(?<= )[A-Z]+", "[", "]", -1), "x [abc]");
    // A backslash inside a match stays single.
    EXPECT_EQ(mStrMod_RegexChangeCase("a a\\b c", "(?<= )a\\\\b", "<", ">", 1), "a <A\\B> c");
    // Line ends are kept as they are.
    EXPECT_EQ(mStrMod_RegexChangeCase("x AB\r\n", "(?<= )[A-Z]{2}", "[", "]", -1), "x [ab]\r\n");
    // Empty text returns at once, even with a bad pattern, and sends no message.
    EXPECT_EQ(mStrMod_RegexChangeCase("", "(", "<", ">", 0), "");
    EXPECT_TRUE(rec.messages.empty());
    // Non-empty text with a bad pattern comes back unchanged, with one message.
    EXPECT_EQ(mStrMod_RegexChangeCase("abc", "(", "<", ">", 0), "abc");
    EXPECT_EQ(rec.messages, std::vector<std::string>{"Error of the regular expression"});
}

// Traced for ab with [A-Za-z]+ and mode 1: the length is 2, so there are three passes, each
// wrapping the whole text again: <AB>, <<AB>>, <<<AB>>>.
TEST(Matcher, ChangeCaseEndsOnPatternsThatWouldLoop) {
    // An empty match ends the loop at once.
    EXPECT_EQ(mStrMod_RegexChangeCase("abc", "x*", "<", ">", 1), "abc");
    // A pattern that matches its own wrapped result: at most length + 1 passes.
    EXPECT_EQ(mStrMod_RegexChangeCase("ab", "[A-Za-z]+", "<", ">", 1), "<<<AB>>>");
}

TEST(Matcher, FindAllPositions) {
    // The plain search ignores case unless it is byte-wise, and byte-wise matching is exact, so Ab
    // is not found in xaBy.
    EXPECT_EQ(positions("xaBy", "Ab", false), (Pairs{{1, 3}}));
    EXPECT_EQ(positions("xaBy", "Ab", true), Pairs{});
    EXPECT_EQ(positions("aé", "é", true), (Pairs{{1, 3}}));     // bytes
    EXPECT_EQ(positions("éaÉa", "éA", false), (Pairs{{0, 2}, {2, 4}}));  // characters
    // Hits do not overlap: after a hit the search resumes at its end, which gives two hits of aa
    // in aaaa.
    EXPECT_EQ(positions("aaaa", "aa", false), (Pairs{{0, 2}, {2, 4}}));
    EXPECT_EQ(positions("aaaa", "aa", true), (Pairs{{0, 2}, {2, 4}}));
    // An empty term gives no hits.
    EXPECT_EQ(positions("abc", "", false), Pairs{});
    // 𝄞 counts as one character although it is four bytes, and σ matches both σ and Σ.
    EXPECT_EQ(positions("𝄞σΣ", "σ", false), (Pairs{{1, 2}, {2, 3}}));
    // Appends to what the lists already hold.
    std::vector<int32_t> s{7}, e{8};
    // New hits are appended after the entries the lists already hold.
    mStrMod_FindAllPositions("ab", "b", false, s, e);
    EXPECT_EQ(s, (std::vector<int32_t>{7, 1}));
    EXPECT_EQ(e, (std::vector<int32_t>{8, 2}));
}

TEST(Matcher, FindAllRegexPositions) {
    RecordingServices rec;
    ScopedServices scope(rec);
    EXPECT_EQ(regexPositions("éa", "a"), (Pairs{{1, 2}}));
    // Each search treats the rest of the text as a new subject, so ^a matches at every position.
    EXPECT_EQ(regexPositions("aaa", "^a"), (Pairs{{0, 1}, {1, 2}, {2, 3}}));  // remainders
    EXPECT_EQ(regexPositions("AbaB", "ab"), (Pairs{{0, 2}, {2, 4}}));       // caseless
    EXPECT_EQ(regexPositions("AbaB", "ab", true), Pairs{});
    // In é𝄞éé, the first é matches alone at 0..1, 𝄞 at 1 is skipped, and éé matches at 2..4.
    EXPECT_EQ(regexPositions("é𝄞éé", "é+"), (Pairs{{0, 1}, {2, 4}}));
    // Empty matches: no hit, one character on, and the loop ends.
    EXPECT_EQ(regexPositions("abc", "x*"), Pairs{});
    // The empty match before é gives no hit, xx is found at 1..3, and no empty hit is added at a
    // or at the end.
    EXPECT_EQ(regexPositions("éxxa", "x*"), (Pairs{{1, 3}}));
    EXPECT_EQ(regexPositions("", "x*"), Pairs{});
    // The invalid byte makes the whole text unmatchable, so even the valid a's give no hits.
    EXPECT_EQ(regexPositions("a\xFF" "a", "a"), Pairs{});  // not UTF-8
    std::vector<int32_t> s{5}, e{6};
    mStrMod_FindAllRegexPositions("xa", "a", false, s, e);
    EXPECT_EQ(s, (std::vector<int32_t>{5, 1}));
    EXPECT_EQ(e, (std::vector<int32_t>{6, 2}));
    EXPECT_TRUE(rec.messages.empty());
    // A pattern that fails to compile gives no hits and exactly one message, which names the
    // parenthesis problem.
    EXPECT_EQ(regexPositions("abc", "(a"), Pairs{});
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_NE(rec.messages[0].find("parenthesis"), std::string::npos) << rec.messages[0];
}

TEST(Matcher, IsLowerOrNumeric) {
    // Lower-case letters and digits give true. Upper case, punctuation, the empty string, mixed
    // text such as 0.0 and kana, which have no case, give false.
    const std::pair<const char*, bool> cases[] = {
        {"a", true}, {"é", true}, {"A", false}, {"0", true}, {"7", true},
        {"-", false}, {"", false}, {"0.0", false}, {"σ", true}, {"か", false},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(mStrMod_IsLowerOrNumeric(in), want) << in;
}

TEST(Matcher, LoopsCallTheBackgroundHook) {
    RecordingServices rec;
    ScopedServices scope(rec);
    std::vector<int32_t> s, e;
    mStrMod_FindAllPositions("ababab", "b", true, s, e);
    // Three b's in ababab give three hook calls.
    EXPECT_EQ(rec.backgroundCalls, 3);
    mStrMod_FindAllRegexPositions("ababab", "b", false, s, e);
    // The hook count keeps growing across calls: the regex search adds three more.
    EXPECT_EQ(rec.backgroundCalls, 6);
}
