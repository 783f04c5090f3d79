/*
 * Tests the quotation HTML that mSrcMod_GetQtxHtml builds from a dictionary's qtx line file, and
 * the markup steps it applies to each quoted line: escaping, proper names in capitals, the
 * searched term, abbreviations and line numbers. Each hit becomes its own paragraph of context
 * lines, closed by a tab span and the dictionary name as title. Other tests cover rereading a
 * changed file, repairing bad UTF-8 in a large file, marking a very long line in reasonable time,
 * and the page head filled by mSrcMod_GetHtmlHead.
 */
#include "search_fixture.h"

#include "core/search/search.h"
#include "core/util/lines.h"
#include "support/corpora.h"

#include <chrono>

using namespace tarsivel;
using namespace tarsivel::testing;

namespace {

class Quote : public SearchTest {
protected:
    // Writes a complete dictionary named Demo and replaces its qtx with the given lines.
    void makeDemo(const std::vector<std::string>& qtx) {
        makeT(folders.dictionaryFolder, "Demo");
        writeFile(folders.dictionaryFolder / "Demo" / "qtx", lines(qtx));
    }
    std::string quote(const std::string& term, const std::vector<int32_t>& hits, int context,
                      const std::string& name = "Demo") {
        return mSrcMod_GetQtxHtml(state, folders, name, term, hits, context, false);
    }
    static std::vector<std::string> demoLines() {
        std::vector<std::string> l;
        for (int i = 1; i <= 13; ++i) l.push_back(std::string(i < 10 ? "0000" : "000") + std::to_string(i) + "\tline");
        l[10] = "00011\tthe king rides out";
        l[11] = "00012\t\\CHARLES| and the king speak";
        l[12] = "00013\tto all his men";
        return l;
    }
};

TEST_F(Quote, WorkedExample) {
    makeDemo(demoLines());
    EXPECT_EQ(quote("king", {12}, 1),
              "<p class=\"p1\"><linenum>00011</linenum>\tthe <targetstring>king</targetstring> rides out<br>\n"
              "<linenum>00012</linenum>\t<propername><abb>Charles</abb></propername> and the "
              "<targetstring>king</targetstring> speak<br>\n"
              "<linenum>00013</linenum>\tto all his men<br>\n"
              "<span class=\"Apple-tab-span\">\t</span> <poemtitle>(Demo</poemtitle>)</p>\n");
    // The EdEl flag changes nothing.
    EXPECT_EQ(mSrcMod_GetQtxHtml(state, folders, "Demo", "king", {12}, 1, true), quote("king", {12}, 1));
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(Quote, RangesOfLines) {
    makeDemo({"l1", "l2", "l3", "l4", "l5", "l6", "l7"});
    const std::string close = "<span class=\"Apple-tab-span\">\t</span> <poemtitle>(Demo</poemtitle>)</p>\n";
    EXPECT_EQ(quote("x", {1}, 2), "<p class=\"p1\">l1<br>\nl2<br>\nl3<br>\n" + close);
    EXPECT_EQ(quote("x", {7}, 1), "<p class=\"p1\">l6<br>\nl7<br>\n" + close);
    // A hit past the end still gives its paragraph, holding only the closing.
    EXPECT_EQ(quote("x", {20}, 2), "<p class=\"p1\">" + close);
    EXPECT_EQ(quote("x", {5, 6}, 1), "<p class=\"p1\">l4<br>\nl5<br>\nl6<br>\n" + close +
                                         "<p class=\"p1\">l5<br>\nl6<br>\nl7<br>\n" + close);
    EXPECT_EQ(quote("x", {}, 1), "");
}

TEST_F(Quote, TextOfTheDictionaryNeverBecomesMarkup) {
    // The name and the text both hold &, < and >, which come out escaped, and the target is marked
    // inside the escaped text.
    makeT(folders.dictionaryFolder, "A&<B>");
    writeFile(folders.dictionaryFolder / "A&<B>" / "qtx", lines({"Li <rois> vint & dist <b>ROLAND</b> ", "x"}));
    EXPECT_EQ(quote("rois", {1}, 0, "A&<B>"),
              "<p class=\"p1\">Li &lt;<targetstring>rois</targetstring>&gt; vint &amp; dist &lt;b&gt;ROLAND&lt;/b&gt; <br>\n"
              "<span class=\"Apple-tab-span\">\t</span> <poemtitle>(A&amp;&lt;B&gt;</poemtitle>)</p>\n");
    // A term holding "<" matches the text's "<".
    EXPECT_NE(quote("<rois>", {1}, 0, "A&<B>").find("<targetstring>&lt;rois&gt;</targetstring>"), std::string::npos);
}

// A large line file is split into lines and checked for UTF-8 in stretches;
// one bad byte anywhere (here in the last stretch, and once cut off at its
// end) must still send its line through the repair.
TEST_F(Quote, InvalidBytesInALargeLineFileAreRepaired) {
    constexpr std::size_t kSize = 20 << 20;  // several stretches
    for (const char* bad : {"b\xFF" "d", "cut \xC3"}) {
        std::string text(kSize, 'a');
        for (std::size_t i = 99; i < text.size(); i += 100) text[i] = '\n';
        text += std::string(bad) + "\nlast\n";
        makeT(folders.dictionaryFolder, "Big");
        writeFile(folders.dictionaryFolder / "Big" / "qtx", text);
        const int32_t line = static_cast<int32_t>(kSize / 100 + 1);
        const std::string html = quote("x", {line}, 0, "Big");
        EXPECT_NE(html.find("\xEF\xBF\xBD"), std::string::npos) << bad;
        EXPECT_EQ(quote("x", {1}, 0, "Big").find("\xEF\xBF\xBD"), std::string::npos);
        // The lines are split in stretches too: the first, one at a
        // stretch's end, and the last come out whole.
        EXPECT_NE(quote("x", {1}, 0, "Big").find(std::string(99, 'a') + "<br>"), std::string::npos);
        // Lines around one third and two thirds of the file are quoted, and each must come out as
        // 99 whole a's.
        for (int32_t n = line / 3 - 2; n <= line / 3 + 2; ++n)
            for (int32_t at : {n, n + line / 3})
                EXPECT_NE(quote("x", {at}, 0, "Big").find(">" + std::string(99, 'a') + "<br>"), std::string::npos)
                    << at;
        EXPECT_NE(quote("x", {line + 1}, 0, "Big").find(">last<br>"), std::string::npos);
        EXPECT_EQ(quote("x", {line + 2}, 0, "Big").find("<br>"), std::string::npos);
        // Cached lines are dropped before the second text replaces the file.
        state.dropCaches();
    }
}

TEST_F(Quote, ChangedOrRebuiltLineFileIsReadAgain) {
    makeDemo({"old one"});
    EXPECT_NE(quote("x", {1}, 0).find("old one"), std::string::npos);
    writeFile(folders.dictionaryFolder / "Demo" / "qtx", lines({"new, longer line"}));
    // A longer text under the same name must be read again, not taken from the lines read before.
    EXPECT_NE(quote("x", {1}, 0).find("new, longer line"), std::string::npos);
    // A failed read reports, gives nothing, and keeps the old lines.
    fs::remove(folders.dictionaryFolder / "Demo" / "qtx");
    EXPECT_EQ(quote("x", {1}, 0), "");
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].rfind("mSrcMod_GetQtxHtml: cannot read", 0), 0u);
    rec.messages.clear();
    // A dictionary that does not exist also gives nothing, with one message.
    EXPECT_EQ(quote("x", {1}, 0, "Nowhere"), "");
    EXPECT_EQ(rec.messages.size(), 1u);
}

TEST_F(Quote, ProperNames) {
    struct Case {
        const char* line;
        const char* marked;
    };
    // A capital word of two or more letters is title-cased and marked only with something before
    // and after it; a single capital or a line without letters stays as it is, ==AOI== loses its
    // equal signs without a mark, and the backslash-bar form keeps its signs inside the mark.
    const Case cases[] = {
        {"and ROLAND, his nephew", "and <propername>Roland</propername>, his nephew"},
        {"ROLAND rides", "ROLAND rides"},                   // nothing before it
        {"rides ROLAND", "rides ROLAND"},                   // nothing after it
        {"a B c", "a B c"},                                 // one capital is no name
        {"le \\ROLLANZ| vint", "le <propername>\\Rollanz|</propername> vint"},
        {"dist «OLIVIERS» a", "dist «<propername>Oliviers</propername>» a"},
        {"x ==AOI== y", "x AOI y"},
        {"12 34 ,;", "12 34 ,;"},                          // no letter
        {"\tÉNÉAS\t", "\t<propername>Énéas</propername>\t"},
        {"vint ROLAND OLIVIER et", "vint <propername>Roland</propername> <propername>Olivier</propername> et"},
    };
    for (const auto& c : cases) EXPECT_EQ(mSrcMod_MarkProperName(c.line), c.marked) << c.line;
}

// A text without line ends is one long line, and an edition holds a name in
// capitals every few words: marking names and the searched word must not
// go through the line again after each one.
TEST_F(Quote, ALongLineWithManyNamesAndHitsIsMarkedInTimeThatGrowsWithIt) {
    // marked is the expected markup of the line alone, quoted that of the full quotation, where
    // each "vint" is also a target.
    std::string line = "00001\t", marked = "<linenum>00001</linenum>\t", quoted = marked;
    for (int i = 0; i < 8000; ++i) {
        line += "vint ROLAND a \\PER|E ,";
        marked += "vint <propername>Roland</propername> a <propername><abb>Per</abb>e</propername> ,";
        quoted += "<targetstring>vint</targetstring> <propername>Roland</propername> a "
                  "<propername><abb>Per</abb>e</propername> ,";
    }
    makeDemo({line});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(markupTextLine(line), marked);
    EXPECT_EQ(quote("vint", {1}, 0),
              "<p class=\"p1\">" + quoted +
                  "<br>\n<span class=\"Apple-tab-span\">\t</span> <poemtitle>(Demo</poemtitle>)</p>\n");
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    // Each of the 8,000 repeats adds two names and one hit, 24,000 marks in all; going through the
    // line again after each one would take time growing with the square of its length, and the
    // test allows two seconds.
    EXPECT_LT(ms, 2000) << "marking a line of 16,000 names and 8,000 hits took " << ms << " ms";
}

TEST_F(Quote, TargetMarking) {
    struct Case {
        const char* term;
        const char* line;
        const char* marked;
    };
    // "a(b" is matched as plain text, "a.c" acts as a pattern, "*x" marks nothing, and with term
    // "q" the line's "-@-" still becomes a backslash.
    const Case cases[] = {
        {"king", "the king, the kings, King", "the <targetstring>king</targetstring>, the kings, King"},
        {"ROLAND", "and Roland", "and <targetstring>Roland</targetstring>"},
        {"a(b", "x a(b y", "x <targetstring>a(b</targetstring> y"},
        {"a.c", "abc a-c", "<targetstring>abc</targetstring> <targetstring>a-c</targetstring>"},
        {"*x", "a *x b", "a *x b"},                                   // not a pattern: nothing marked
        {"x*", "a x b xx", "a <targetstring>x</targetstring> b <targetstring>xx</targetstring>"},
        {"\\ab", "a \\ab b", "a <targetstring>\\ab</targetstring> b"},
        {"q", "a-@-b", "a\\b"},
    };
    for (const auto& c : cases) EXPECT_EQ(mSrcMod_MarkTargetString(c.term, c.line), c.marked) << c.term;
    // A term that matches empty leaves the markup of other steps alone.
    EXPECT_EQ(mSrcMod_MarkTargetString("z*", "<propername>Roland</propername>"),
              "<propername>Roland</propername>");
}

TEST_F(Quote, TitleCaseAbbreviationsLineNumbers) {
    // Only words wholly in capitals and longer than one letter are title-cased.
    EXPECT_EQ(mSrcMod_TitleCaseAllCaps("ROLAND"), "Roland");
    EXPECT_EQ(mSrcMod_TitleCaseAllCaps("King"), "King");
    EXPECT_EQ(mSrcMod_TitleCaseAllCaps("A"), "A");
    EXPECT_EQ(mSrcMod_TitleCaseAllCaps(""), "");

    // In both forms the digit just before the bar is dropped; a bar without a backslash still
    // closes the mark.
    EXPECT_EQ(mSrcMod_MarkAbb("\\abbr3| x"), "<abb>abbr</abb> x");
    EXPECT_EQ(mSrcMod_MarkAbb("12|"), "1</abb>");

    // A line number of all zeros is left unmarked; other number-led fields after a tab are marked,
    // 34b included.
    EXPECT_EQ(mSrcMod_MarkLineNum("00000\ttext"), "00000\ttext");
    EXPECT_EQ(mSrcMod_MarkLineNum("00012\ttext\t34b"), "<linenum>00012</linenum>\ttext\t<linenum>34b</linenum>");
    EXPECT_EQ(mSrcMod_MarkLineNum(""), "");

    // markupTextLine combines escaping, proper names, abbreviations and line numbers in one call.
    EXPECT_EQ(markupTextLine("007\t\\CHARLES| <x> & y "),
              "<linenum>007</linenum>\t<propername><abb>Charles</abb></propername> &lt;x&gt; &amp; y ");
}

// The quotation paragraphs mark each line with matchers of their own and the
// target pattern made once per term; line for line they must give what the
// public steps give, on tricky lines and on every line of a real text.
TEST_F(Quote, ParagraphsAgreeWithTheMarkupSteps) {
    // The lines include markup characters, -@- and backslashes, accented and Greek letters, an
    // empty line and one of tabs only.
    std::vector<std::string> text = {
        "00001\tand ROLAND, his nephew", "00002\tle \\ROLLANZ| vint", "00003\tx ==AOI== y ==aoi==",
        "00004\t\\abbr3| et \\ab|", "00005\t<b> & </b> -@- \\ROI| a\\b", "00006\tdist «OLIVIERS» a \\(AB)|.",
        "00000\tROI roi Roi rois, roi. (roi) [roi]", "12|34|\t\\x\tAB CD_EF,", "", "\t\t", "a-@-b q\\q",
        "\xC3\x89N\xC3\x89" "AS \xC3\x89N\xC3\x89" "AS, \xCE\xB8\xCE\xB5\xE1\xBE\xB3 x",
    };
    // The corpus text is added only where the test corpora are present.
    if (test::haveCorpora()) {
        std::vector<std::string> corpus;
        ASSERT_TRUE(readAllLines(test::corporaDir() / "old-french" / "ed_AimeriD.txt", corpus));
        text.insert(text.end(), corpus.begin(), corpus.end());
    }
    makeDemo(text);
    const std::string closing = "<span class=\"Apple-tab-span\">\t</span> <poemtitle>(Demo</poemtitle>)</p>\n";
    for (const char* term : {"roi", "ROI", "ROLAND", "a(b", "a.", "*x", "x*", "\\ab", "q", "<b>", "li", "Aymeri"}) {
        std::vector<int32_t> hits;
        std::string expected;
        for (std::size_t n = 1; n <= text.size(); ++n) {
            hits.push_back(static_cast<int32_t>(n));
            // Expected output composes the public steps in this order, with the term escaped the
            // same way as the text.
            std::string s = mSrcMod_MarkProperName(markupProtect(text[n - 1]));
            s = mSrcMod_MarkTargetString(markupProtect(term), s);
            s = mSrcMod_MarkLineNum(mSrcMod_MarkAbb(s));
            expected += "<p class=\"p1\">" + markupFinish(s) + "<br>\n" + closing;
        }
        EXPECT_EQ(quote(term, hits, 0), expected) << term;
    }
}

TEST(PageHead, FilledTemplate) {
    // The head's lines are joined with CR alone, so splitting on CR must give 19 pieces and no LF
    // may appear.
    std::string head = mSrcMod_GetHtmlHead("Helvetica", "14", "red", "font-style: Italic; font-weight: bold; ", true);
    std::vector<std::string> l;
    std::size_t pos = 0;
    while (true) {
        std::size_t cr = head.find('\r', pos);
        l.push_back(head.substr(pos, cr == std::string::npos ? std::string::npos : cr - pos));
        if (cr == std::string::npos) break;
        pos = cr + 1;
    }
    ASSERT_EQ(l.size(), 19u);
    EXPECT_EQ(head.find('\n'), std::string::npos);
    EXPECT_EQ(l[0], "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">");
    EXPECT_EQ(l[3], "\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
    // Size 14 sets both paragraph fonts; poem titles and line numbers get 2 less, 12.
    EXPECT_EQ(l[7], "\t\tp.p1 {margin: 0.0px 0.0px 10.0px 0.0px; font-size: 14px; font-family: Helvetica;}");
    EXPECT_EQ(l[8], "\t\tp.v1 {margin: 0.0px 0.0px 2.0px 0.0px; font-size: 14px; font-family: Helvetica;}");
    EXPECT_EQ(l[9], "\t\tspan.Apple-tab-span {white-space:pre}");
    EXPECT_EQ(l[10], "\t\tabb{text-decoration: underline}");
    EXPECT_EQ(l[11], "\t\ttargetstring{font-style: Italic; font-weight: bold; ; color: red;}");
    EXPECT_EQ(l[12], "\t\tpoemtitle{font-size: 12px; color: gray;}");
    EXPECT_EQ(l[13], "\t\tarticletitle{font-weight: bold;text-align: center; font-size: x-large; color: blue;}");
    EXPECT_EQ(l[14], "\t\tpropername{font-variant: small-caps;}");
    EXPECT_EQ(l[15], "\t\tlinenum{font-size: 12px; color: gray;}");
    EXPECT_EQ(l[16], "\t</style>");
    EXPECT_EQ(l[18], "<body>");

    // With the flag false, abbreviations lose their underline and proper names their small
    // capitals; size 9 gives 7 for titles.
    std::string plain = mSrcMod_GetHtmlHead("Noto Serif", "9", "blue", "", false);
    EXPECT_NE(plain.find("\t\tabb{text-decoration: none}\r"), std::string::npos);
    EXPECT_NE(plain.find("\t\tpropername{font-variant: normal;}\r"), std::string::npos);
    EXPECT_NE(plain.find("\t\ttargetstring{; color: blue;}\r"), std::string::npos);
    EXPECT_NE(plain.find("poemtitle{font-size: 7px;"), std::string::npos);
    EXPECT_NE(plain.find("font-family: Noto Serif;}"), std::string::npos);
    // A size that is not a number gives -2, as if it were 0.
    EXPECT_NE(mSrcMod_GetHtmlHead("F", "big", "red", "", false).find("linenum{font-size: -2px;"), std::string::npos);
}

}  // namespace
