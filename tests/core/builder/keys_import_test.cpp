// Search keys, headword display and the text-import routines.
#include "core/builder/searchkey.h"
#include "core/builder/textimport.h"
#include "core/util/matcher.h"
#include "core/util/regex.h"

#include <gtest/gtest.h>

#include <random>

using namespace tarsivel;

// Each headword is checked as a search key and as shown. The key keeps only what precedes the
// first __NUM__ mark (a__NUM__2b gives A) and upper-cases. It folds Latin accents and ligatures
// (Straße gives STRASSE) and maps full-width forms to ASCII and katakana to hiragana. Greek keeps
// its accents, and ς, ϛ and Ϛ become Σ. The shown form turns a mark followed by 1 to 9 into a
// superscript; a mark followed by 0 stays as written.
TEST(SearchKey, KeysAndSuperscripts) {
    struct Case { const char* headword; const char* key; const char* shown; };
    const Case cases[] = {
        {"", "", ""},
        {"chevalier__NUM__2", "CHEVALIER", "chevalier²"},
        {"a__NUM__2b", "A", "a²b"},
        {"x__NUM__1y__NUM__2", "X", "x¹y²"},
        {"x__NUM__0", "X", "x__NUM__0"},
        {"__NUM__1", "", "¹"},
        {"__NUM__9", "", "⁹"},
        {"mot__num__3", "MOT", "mot³"},  // marks match ignoring case
        {"Ａｂｃ１", "ABC1", "Ａｂｃ１"},
        {"Straße", "STRASSE", "Straße"},
        {"Æneas", "AENEAS", "Æneas"},
        {"Éte", "ETE", "Éte"},
        {"ẞ", "SS", "ẞ"},  // lower-cased to ß before the accent folding
        {"カタ", "かた", "カタ"},
        {"λόγος", "ΛΌΓΟΣ", "λόγος"},
        {"λόγῳ ᾅδης", "ΛΌΓῼ ᾍΔΗΣ", "λόγῳ ᾅδης"},
        {"ϛ", "Σ", "ϛ"},
        {"Ϛ", "Σ", "Ϛ"},
        {"ιμς", "ΙΜΣ", "ιμς"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mDDMod_MakeSearchKey(c.headword), c.key) << c.headword;
        EXPECT_EQ(mDDMod_NumToSuperscript(c.headword), c.shown) << c.headword;
    }
}

// Both routines find the delimiter ignoring case. Adjacent delimiters give an empty part and a
// final one gives a trailing empty part, so the first string splits into four. An empty string
// still gives one empty part.
TEST(SearchKey, DelimitersMatchIgnoringCase) {
    auto parts = splitAtDelimiter("a__dlm2__b__DLM2____DLM2__", "__DLM2__");
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0], "a");
    EXPECT_EQ(parts[1], "b");
    EXPECT_EQ(parts[2], "");
    EXPECT_EQ(parts[3], "");
    EXPECT_EQ(splitAtDelimiter("", "__BR__").size(), 1u);
    EXPECT_EQ(replaceDelimiter("x__br__y", "__BR__", "__DLM2__"), "x__DLM2__y");
}

// The module is opened before its lists are read. The indices checked fix the order of both lists;
// the first four punctuation entries are empty strings.
TEST(TextImport, Lists) {
    mDDMod_OpenThisModule();
    ASSERT_EQ(mDDMod_BracketList().size(), 12u);
    ASSERT_EQ(mDDMod_PunctuationList().size(), 33u);
    EXPECT_EQ(mDDMod_BracketList()[10], "‹");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mDDMod_PunctuationList()[i], "");
    EXPECT_EQ(mDDMod_PunctuationList()[4], "_");
    EXPECT_EQ(mDDMod_PunctuationList()[32], "'");
}

// Edition 0 turns apostrophes, quotes and dashes into spaces and removes parentheses. Edition 1
// keeps single parentheses but removes doubled ones, = and braces, and puts a space between a
// closing and an opening bracket. The last case lists characters edition 0 leaves alone.
TEST(TextImport, StripAndNormalize) {
    struct Case { const char* text; int edition; const char* stripped; };
    const Case strip[] = {
        {"d'ire", 0, "d ire"},
        {"“a” ‘b’ - c", 0, " a   b    c"},
        {"(Paris)", 0, "Paris"},
        {"(Paris)", 1, "(Paris)"},
        {"«a» ‹b›", 0, " a  b"},
        {"((x))", 1, "x"},
        {"a][b", 1, "a] [b"},
        {"a)(b", 1, "a) (b"},
        {"a==b{c}", 1, "abc"},
        {"1/2 & 3*4+5=6|7\\8¥9–x‐y", 0, "1/2 & 3*4+5=6|7\\8¥9–x‐y"},
    };
    for (const auto& c : strip)
        EXPECT_EQ(mDDMod_StripPunctuation(c.text, c.edition), c.stripped) << c.text;

    // Normalizing upper-cases the stripped word. Edition 1 also removes parenthesised groups
    // (ro(i)s gives ROS), a digit followed by a bar, backslashes, bars and ¥; edition 0 keeps ¥.
    struct NCase { const char* word; int edition; const char* normal; };
    const NCase normal[] = {
        {"ς ι μ", 0, "Σ Ι Μ"},
        {"été", 0, "ETE"},
        {"(Paris)", 1, ""},
        {"ro(i)s", 1, "ROS"},
        {"\\ab|", 1, "AB"},
        {"3|", 1, ""},
        {"[(li)]rois", 1, "LIROIS"},
        {"a¥b", 1, "AB"},
        {"a¥b", 0, "A¥B"},
    };
    for (const auto& c : normal)
        EXPECT_EQ(mDDMod_NormalizeHeadword(c.word, {}, c.edition), c.normal) << c.word;
    // The table comes after the upper-casing and matches ignoring case.
    EXPECT_EQ(mDDMod_NormalizeHeadword("Amor", {{"mor", "x"}}, 0), "Ax");
}

// Fields split at tabs. The third, second and fourth come first, then the first in square brackets
// with its slashes removed. Fields past the fourth are dropped, missing ones are empty, and an
// empty first field gives no brackets.
TEST(TextImport, EditionRoutines) {
    EXPECT_EQ(mDDMod_ReorderEditionColumns("12/b\tLi rois: venuz\t345\tx"),
              "345\tLi rois: venuz\tx\t[12b]");
    EXPECT_EQ(mDDMod_ReorderEditionColumns("abc"), "\t\t\t[abc]");
    EXPECT_EQ(mDDMod_ReorderEditionColumns("12/b/\ta\tb\tc\td\te"), "b\ta\tc\t[12b]");
    EXPECT_EQ(mDDMod_ReorderEditionColumns("\ta\tb\tc"), "b\ta\tc\t");
    // Spacing puts a space before : ; ! and ?. It maps • to · and · to a full stop, collapses runs
    // of = and of blanks, and drops CR, leaving a space before each line break.
    EXPECT_EQ(mDDMod_SpaceEditionPunctuation("a : b"), "a : b");
    EXPECT_EQ(mDDMod_SpaceEditionPunctuation("a•b·c"), "a·b.c");
    EXPECT_EQ(mDDMod_SpaceEditionPunctuation("x:y;z!w?"), "x :y ;z !w ?");
    EXPECT_EQ(mDDMod_SpaceEditionPunctuation("a===b   c"), "a=b c");
    EXPECT_EQ(mDDMod_SpaceEditionPunctuation("a\r\nb\nc"), "a \nb \nc");
}

// The cases fit one rule: a space is appended, then each run of n blanks becomes (n + 1) / 2. For
// "a   " the appended space makes four blanks, which become two.
TEST(TextImport, LineElementsHalveBlankRuns) {
    struct Case { const char* line; const char* element; };
    const Case cases[] = {
        {"", " "},           {"a", "a "},       {"a ", "a "},
        {"a  ", "a  "},      {"a   ", "a  "},   {"a   b", "a  b "},
        {"  a", " a "},      {"a    b", "a  b "}, {"   ", "  "},
    };
    for (const auto& c : cases) {
        std::string out;
        appendLineElement(out, c.line);
        EXPECT_EQ(out, c.element) << "[" << c.line << "]";
    }
}

// The worked lines of the import: "qtx" line and "qtxS" line per mode.
TEST(TextImport, WorkedLines) {
    std::string e;
    appendLineElement(e, "Li rois  est venuz.");
    EXPECT_EQ(e, "Li rois est venuz. ");
    EXPECT_EQ(makeQtxSLine(e, 0), "LI ROIS EST VENUZ ");
    EXPECT_EQ(makeQtxSLine("007\tLi rois est venuz. ", 0), "007 LI ROIS EST VENUZ ");
    EXPECT_EQ(makeQtxSLine("3\t ", 0), "3 ");

    e.clear();
    appendLineElement(e, mDDMod_ReorderEditionColumns("12/b\tLi rois: venuz\t345\tx"));
    std::string qtx = "1\t" + mDDMod_SpaceEditionPunctuation(e);
    EXPECT_EQ(qtx, "1\t345\tLi rois : venuz\tx\t[12b] ");
    // In mode 1 the colon goes together with the space put before it. The brackets around the
    // moved first field also go, leaving 12B as the last word.
    EXPECT_EQ(makeQtxSLine(qtx, 1), "1 345 LI ROIS VENUZ X 12B ");

    e.clear();
    appendLineElement(e, mDDMod_ReorderEditionColumns("a\tb\tc\td\te\tf"));
    qtx = "4\t" + mDDMod_SpaceEditionPunctuation(e);
    EXPECT_EQ(qtx, "4\tc\tb\td\t[a] ");
    EXPECT_EQ(makeQtxSLine(qtx, 1), "4 C B D A ");
}

// The fused plain-mode pass and the word scanner agree with the step-by-step
// routines on every line of a mixed sample.
TEST(TextImport, FastPathsAgreeWithRoutines) {
    const char* samples[] = {
        "",          " ",          "Li rois  est venuz. ",     "d'ire — «Paris» (x)[y]{z}<w>",
        "\t1\tÉté…“a”", "μῆνιν ἄειδε θεὰ Πηληϊάδεω Ἀχιλῆος·", "吾輩は猫である。名前はまだ無い。",
        "a‹b›c ‹ d", "ŒUVRE  ﬁn  ß", "x__y--z''", "Ａｂｃ ａｂ",
    };
    for (const char* s : samples) {
        std::string fast;
        appendQtxSLine(fast, s, 0);
        EXPECT_EQ(fast, makeQtxSLine(s, 0)) << s;

        // The expected words are the stripped text with tabs and line breaks as spaces, split at
        // spaces with empty words skipped. The space appended to the text flushes the last word.
        std::string reference = mDDMod_StripPunctuation(s, 0);
        for (char& c : reference)
            if (c == '\t' || c == '\n') c = ' ';
        std::vector<std::string> expected, got;
        std::string cur;
        for (char c : reference + " ") {
            if (c == ' ') {
                if (!cur.empty()) expected.push_back(cur);
                cur.clear();
            } else {
                cur.push_back(c);
            }
        }
        std::string scratch;
        forEachWord(s, 0, scratch, [&](std::string_view w) { got.emplace_back(w); });
        EXPECT_EQ(got, expected) << s;
    }
}

// The hand-written scanners for "\(.+?\)" and "\d\|" give what PCRE2 gives.
TEST(TextImport, PatternScannersMatchPcre) {
    const std::string alphabet[] = {"(", ")", "a", "1", "|", "é", "\n", "٣", "9"};
    // A fixed seed gives the same 3000 strings on every run. They are 0 to 11 symbols long and mix
    // parentheses, bars, ASCII and Arabic-Indic digits, a two-byte letter and a line break.
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        std::string s;
        int len = static_cast<int>(rng() % 12);
        for (int i = 0; i < len; ++i) s += alphabet[rng() % 9];
        EXPECT_EQ(removeParenthesisedGroups(s), mStrMod_RegexReplaceAll(s, "\\(.+?\\)", "")) << s;
        EXPECT_EQ(removeDigitBars(s), mStrMod_RegexReplaceAll(s, "\\d\\|", "")) << s;
    }
    EXPECT_EQ(removeDigitBars("٣|"), "٣|");  // \d is an ASCII digit
    // The lazy group needs at least one character inside. So in "())x" the first ")" fills it and
    // "())" is removed, while "()" alone has no match.
    EXPECT_EQ(removeParenthesisedGroups("())x"), "x");
    EXPECT_EQ(removeParenthesisedGroups("()"), "()");
    EXPECT_EQ(collapseBlankRuns("a  b   c d"), mStrMod_RegexReplaceAll("a  b   c d", "  +", " "));
}
