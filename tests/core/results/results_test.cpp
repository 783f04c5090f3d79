// Result-area text in and out: pieces and fields of result blocks, the
// quotation page gathered from them, and narrowing, on a dictionary built
// with the builder.
#include "core/search/search_fixture.h"

#include "core/builder/builder.h"
#include "core/results/results.h"
#include "core/util/lists.h"

#include <algorithm>

using namespace tarsivel;
using namespace tarsivel::testing;

namespace {

// The text of the fixture dictionary "D", one line per "qtx" line.
const std::vector<std::string> kText = {
    "Li rois est venuz a Paris.",   // 1
    "Amor, amor, amor!",            // 2
    "Le roi vint.",                 // 3
    "Et li chevaliers.",            // 4
    "Li rois et li rei parlent.",   // 5
    "Desroi grant.",                // 6
    "Sept.",                        // 7
    "Le roi et la reine.",          // 8
    "Neuf.",                        // 9
    "Dix.",                         // 10
    "Onze.",                        // 11
    "Douze roi.",                   // 12
};

std::size_t count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string_view::npos; p = text.find(what, p + what.size())) ++n;
    return n;
}

// Records what the gathering hands to the windows.
struct Recorder : QuotationTarget {
    std::vector<std::string> calls;  // "show", "hide", "edel", "deliver"
    std::string body, summary;
    int deliveries = 0;
    void showWait() override { calls.push_back("show"); }
    void hideWait() override { calls.push_back("hide"); }
    bool edElStyle() override {
        calls.push_back("edel");
        return true;
    }
    void deliver(const std::string& b, const std::string& s) override {
        calls.push_back("deliver");
        body = b;
        summary = s;
        ++deliveries;
    }
};

struct Progress : NarrowProgress {
    std::vector<int> maxima, values;
    void setMaximum(int m) override { maxima.push_back(m); }
    void setValue(int v) override { values.push_back(v); }
};

class Results : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        mDDMod_OpenThisModule();
        makeDic("D");
    }

    void makeDic(const std::string& name, const std::vector<std::string>& content = kText,
                 const fs::path& into = {}) {
        const fs::path text = root / (name + "-source.txt");
        writeFile(text, lines(content));
        const fs::path folder = into.empty() ? folders.dictionaryFolder : into;
        fs::create_directories(folder);
        NullBuildObserver log;
        ASSERT_EQ(mDDMod_MakeDicFromText(text, folder, name, log, {}, 0, false, false), BuildOutcome::Built);
        ASSERT_TRUE(rec.messages.empty());
    }

    GatherOutcome gather(std::string_view area, Recorder& target, int context = 1,
                         std::string_view term = "roi", std::string_view dicName = "D") {
        return gatherQuotations(state, folders, area, context, term, dicName, target);
    }
    NarrowResult narrow(std::string_view area, const std::string& term, int type, Progress* p = nullptr) {
        return narrowResultArea(state, folders, area, term, type, p);
    }
};

// ---------------------------------------------------------------------------
// Pieces and fields

TEST(ResultBlocks, PiecesAtEveryEmptyLine) {
    using V = std::vector<std::string_view>;
    struct Case {
        std::string_view text;
        V pieces;
    };
    const Case cases[] = {
        {"", {}},
        {"a\tb", {"a\tb"}},
        {"a\n\nb\n\n", {"a", "b", ""}},
        {"\n\n", {"", ""}},
        {"a\n\n\nb\n", {"a", "\nb\n"}},
        {"a\n\n\n\nb", {"a", "", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitResultPieces(c.text), c.pieces) << c.text;
}

TEST(ResultBlocks, FieldsOfWellFormedAndMalformedBlocks) {
    struct Case {
        std::string_view piece;
        bool wellFormed;
        std::string_view word, dicField, lines;
        std::string dicName;
    };
    const Case cases[] = {
        {"roi\t(D)\t[2]\t\t3, 8", true, "roi", "(D)", "3, 8", "D"},
        {" roi \t(Chanson)\t[1]\tx\t5\tmore", true, " roi ", "(Chanson)", "5", "Chanson"},
        {"é\t(été)\t[1]\t\t1\n", true, "é", "(été)", "1\n", "été"},   // characters, not bytes
        {"w\t()\t[0]\t\t", true, "w", "()", "", ""},
        {"w\t(\xC3\t[0]\t\t1", true, "w", "(\xC3", "1", ""},           // a cut sequence counts as one character
        {"roi\t(D)\t[2]\t3, 8", false, {}, {}, {}, {}},                // four fields
        {"roi", false, {}, {}, {}, {}},
        {"roi\t(\t[1]\t\t3", false, {}, {}, {}, {}},                    // field 1 of one character
        {"roi\té\t[1]\t\t3", false, {}, {}, {}, {}},
        {"roi\t\t[1]\t\t3", false, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        const std::optional<ResultBlock> b = readResultBlock(c.piece);
        ASSERT_EQ(b.has_value(), c.wellFormed) << c.piece;
        if (!b) continue;
        EXPECT_EQ(b->wordField, c.word);
        EXPECT_EQ(b->dicField, c.dicField);
        EXPECT_EQ(b->linesField, c.lines);
        EXPECT_EQ(b->dicName, c.dicName);
    }
}

TEST(ResultBlocks, WordsAndLineNumbers) {
    EXPECT_EQ(trimmedWord(" \t roi \n"), "roi");
    EXPECT_EQ(trimmedWord("\u3000\u00A0li rois\u3000"), "li rois");
    EXPECT_EQ(trimmedWord("  "), "");

    RecordingServices rec;
    ScopedServices scoped(rec);
    EXPECT_EQ(blockLineNumbers("3, 3, 8"), (std::vector<int32_t>{3, 3, 8}));
    EXPECT_EQ(blockLineNumbers("12\n"), (std::vector<int32_t>{12}));  // a line end left by the area
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_EQ(blockLineNumbers("12, x, 15,16"), (std::vector<int32_t>{12}));
    EXPECT_EQ(blockLineNumbers(""), (std::vector<int32_t>{}));
    EXPECT_EQ(rec.messages, std::vector<std::string>(3, "mDataMod_IntArrayFromStrArray: Something wrong"));
}

// Items of plain digits are read directly; every item must still read as
// the general conversion reads it, with the same messages in the same order.
TEST(ResultBlocks, LineNumbersAsTheConversionReadsThem) {
    const std::vector<std::string> items = {"0",  "007",       "123456789",  "1234567890", "2147483647",
                                            "2147483648", "99999999999", " 12", "12 ",  "+3",
                                            "-4", "1.5",       "1.",         ".5",         "",
                                            "\r12", "x",       "12a",        "\t8",        "٣"};
    std::string field;
    for (const std::string& item : items) field += (field.empty() ? "" : ", ") + item;
    RecordingServices fast, general;
    std::vector<int32_t> got, expected;
    {
        ScopedServices scoped(fast);
        got = blockLineNumbers(field);
    }
    {
        ScopedServices scoped(general);
        std::vector<std::string> copy = items;
        mDataMod_IntArrayFromStrArray(expected, copy);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(fast.messages, general.messages);
    EXPECT_FALSE(general.messages.empty());
}

// ---------------------------------------------------------------------------
// Quotation gathering

TEST_F(Results, GathersTheBlocksOfARealSearch) {
    // The area as a search for "roi" and "rois" leaves it.
    std::vector<std::string> refs;
    for (const auto& term : {"roi", "rois"})
        for (const auto& row : lookup("D", 0, 0, term).rows) refs.push_back(row.reference);
    ASSERT_EQ(refs.size(), 2u);
    const std::string area = mSrcMod_GetText(state, folders, refs);
    ASSERT_EQ(splitResultPieces(area).size(), 3u) << area;

    Recorder target;
    const GatherOutcome out = gather(area, target, 0, "roi", "All  ");
    EXPECT_FALSE(out.cancelled);
    EXPECT_EQ(out.articles, 2u);
    EXPECT_EQ(out.cases, 5);  // roi: 3, 8, 12; rois: 1, 5
    EXPECT_EQ(target.calls, (std::vector<std::string>{"edel", "edel", "deliver"}));
    EXPECT_EQ(target.summary, "roi in All  : 2 articles, 5 cases.");
    // Entries in the order of the area, each title, count and one paragraph per line.
    const std::size_t roi = target.body.find("<p><articletitle>\u00ABroi\u00BB in D</articletitle></p>3 cases.\n");
    const std::size_t rois = target.body.find("<p><articletitle>\u00ABrois\u00BB in D</articletitle></p>2 cases.\n");
    ASSERT_NE(roi, std::string::npos) << target.body;
    ASSERT_NE(rois, std::string::npos) << target.body;
    EXPECT_EQ(count(target.body, "<p class=\"p1\">"), 5u);
    EXPECT_EQ(count(target.body, "<targetstring>"), 5u);
    EXPECT_TRUE(rec.messages.empty());
}

// Two dictionaries whose names differ only in letter case, made from
// different texts and put side by side by hand: a search over all of them,
// the entries of all rows at once, their quotations and narrowing each read
// every row from its own folder, through one search state.
TEST_F(Results, DictionariesWhoseNamesDifferOnlyInCaseKeepTheirOwnTexts) {
    const std::string upper = "Roman de Th\u00E8bes", lower = "roman de th\u00E8bes";
    makeDic(upper, {"Li chevalier vint arm\u00E9.", "Armee grant et fiere.", "Uns chevalier parla."});
    makeDic(lower, {"La dame plore.", "Li chevalier s'en va.", "Chanson de la dame.", "Del chevalier corteis."},
            root / "elsewhere");
    fs::rename(root / "elsewhere" / lower, folders.dictionaryFolder / lower);

    const WordListRows rows = lookup("All  ", 1, kSearchIntegral, "chevalier");
    std::vector<std::string> refs;
    for (const auto& r : rows.rows) refs.push_back(r.reference);
    ASSERT_EQ(refs.size(), 2u);
    // "List" and "L/T": all rows at once give what each row gives alone.
    const std::string area = mSrcMod_GetText(state, folders, refs);
    const std::string upperAlone = mSrcMod_GetText(state, folders, {refs[0]});
    const std::string lowerAlone = mSrcMod_GetText(state, folders, {refs[1]});
    EXPECT_EQ(area, upperAlone + lowerAlone);
    EXPECT_EQ(upperAlone.rfind("chevalier\t(" + upper + ")\t[2]\t", 0), 0u) << upperAlone;
    EXPECT_EQ(lowerAlone.rfind("chevalier\t(" + lower + ")\t[2]\t", 0), 0u) << lowerAlone;

    Recorder target;
    const GatherOutcome out = gather(area + upperAlone, target, 0, "chevalier", "All  ");
    EXPECT_EQ(target.summary, "chevalier in All  : 3 articles, 6 cases.");
    EXPECT_EQ(out.cases, 6);
    // Each entry quotes its own text, also when the other was read in between.
    const std::size_t second = target.body.find(lower);
    ASSERT_NE(second, std::string::npos);
    const std::string first = target.body.substr(0, second), rest = target.body.substr(second);
    EXPECT_NE(first.find("vint"), std::string::npos) << first;
    EXPECT_NE(first.find("parla"), std::string::npos) << first;
    EXPECT_NE(rest.find("s'en va"), std::string::npos) << rest;
    EXPECT_NE(rest.find("corteis"), std::string::npos) << rest;
    EXPECT_EQ(count(target.body, "vint"), 2u);
    EXPECT_EQ(count(target.body, "corteis"), 1u);

    const NarrowResult kept = narrow(area, "corteis", 0);
    EXPECT_EQ(count(kept.text, "(" + lower + ")\t[1]"), 1u) << kept.text;
    EXPECT_EQ(count(kept.text, "(" + upper + ")"), 0u) << kept.text;
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(Results, CountsDistinctLinesAndQuotesTheirContext) {
    struct Case {
        std::string lines;
        int context;
        std::size_t n;
        std::vector<std::size_t> linesPerParagraph;
    };
    const Case cases[] = {
        {"12, 12, 3", 0, 2, {1, 1}},      // adjacent repeats quoted once
        {"3, 12, 3", 1, 3, {3, 2, 3}},    // not adjacent: kept
        {"1, 12", 10, 2, {11, 11}},       // cut at the first and last line
        {"6", 10, 1, {12}},
        {"13", 1, 1, {1}},                // past the end: line 12 only ...
        {"40", 1, 1, {0}},                // ... or no line at all
    };
    for (const auto& c : cases) {
        Recorder target;
        gather("roi\t(D)\t[0]\t\t" + c.lines + "\n\n", target, c.context);
        ASSERT_EQ(target.deliveries, 1) << c.lines;
        EXPECT_NE(target.body.find("</p>" + std::to_string(c.n) + " cases.\n"), std::string::npos) << c.lines;
        EXPECT_EQ(target.summary, "roi in D: 1 articles, " + std::to_string(c.n) + " cases.");
        std::vector<std::size_t> perParagraph;
        for (std::size_t p = target.body.find("<p class=\"p1\">"); p != std::string::npos;
             p = target.body.find("<p class=\"p1\">", p + 1))
            perParagraph.push_back(count(target.body.substr(p, target.body.find("</p>", p) - p), "<br>"));
        EXPECT_EQ(perParagraph, c.linesPerParagraph) << c.lines << " context " << c.context;
    }
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(Results, TitleIsEscapedAndTheWordTrimmed) {
    makeDic("R&D <1>");
    Recorder target;
    gather("  <i>roi \t(R&D <1>)\t[1]\t\t3\n\n  roi \t(D)\t[1]\t\t3\n\n", target, 0);
    EXPECT_NE(target.body.find("<p><articletitle>\u00AB&lt;i&gt;roi\u00BB in R&amp;D &lt;1&gt;</articletitle></p>"),
              std::string::npos)
        << target.body;
    // Blanks around the word are not part of the word: it is marked in the line.
    EXPECT_NE(target.body.find("<articletitle>\u00ABroi\u00BB in D</articletitle>"), std::string::npos);
    EXPECT_NE(target.body.find("Le <targetstring>roi</targetstring> vint."), std::string::npos);
    EXPECT_EQ(count(target.body, "<i>"), 0u);
}

TEST_F(Results, MalformedPiecesAreSkipped) {
    Recorder target;
    const std::string area =
        "roi\t(D)\t[1]\t3\n\n"        // four fields
        "roi\t(\t[1]\t\t3\n\n"          // field 1 too short
        "just a note\n\n"
        "roi\t(D)\t[1]\t\t3\n\n";
    const GatherOutcome out = gather(area, target);
    EXPECT_EQ(out.articles, 1u);
    EXPECT_EQ(target.summary, "roi in D: 1 articles, 1 cases.");
    EXPECT_EQ(count(target.body, "<articletitle>"), 1u);
    EXPECT_TRUE(rec.messages.empty());

    // Nothing but malformed pieces: nothing is delivered.
    Recorder none;
    gather("just a note\n\nanother\n\n", none);
    EXPECT_TRUE(none.calls.empty());
}

TEST_F(Results, EmptyAreasAndBlocksWithoutNumbers) {
    Recorder target;
    EXPECT_EQ(gather("", target).pieces, 0u);
    gather("\n\n", target);  // what a search without text lines leaves
    EXPECT_TRUE(target.calls.empty());
    EXPECT_TRUE(rec.messages.empty());

    gather("roi\t(D)\t[1]\t\tx\n\n", target);
    EXPECT_EQ(target.body, "<p><articletitle>\u00ABroi\u00BB in D</articletitle></p>0 cases.\n");
    EXPECT_EQ(target.summary, "roi in D: 1 articles, 0 cases.");
    EXPECT_EQ(rec.messages, std::vector<std::string>{"mDataMod_IntArrayFromStrArray: Something wrong"});
}

TEST_F(Results, WaitNoticeFromTwelvePieces) {
    for (int blocks : {10, 11}) {
        std::string area;
        for (int i = 0; i < blocks; ++i) area += "roi\t(D)\t[1]\t\t3\n\n";
        Recorder target;
        gather(area, target);
        const bool shown = std::count(target.calls.begin(), target.calls.end(), "show") == 1;
        EXPECT_EQ(shown, blocks == 11) << blocks;
        if (shown) {
            // Hidden before the page is handed over.
            EXPECT_EQ(target.calls.front(), "show");
            EXPECT_EQ(target.calls[target.calls.size() - 2], "hide");
        }
        EXPECT_EQ(target.calls.back(), "deliver");
    }
}

TEST_F(Results, CancelDropsTheWholeQuotation) {
    std::string area;
    for (int i = 0; i < 11; ++i) area += "roi\t(D)\t[1]\t\t3\n\n";
    Recorder target;
    rec.cancelAfterPolls = 10;  // the poll after the last block (the empty last piece is not reached)
    const GatherOutcome out = gather(area, target);
    EXPECT_TRUE(out.cancelled);
    EXPECT_EQ(out.articles, 11u);
    EXPECT_EQ(target.deliveries, 0);
    EXPECT_EQ(target.calls.back(), "hide");
    EXPECT_EQ(rec.messages, std::vector<std::string>{"The process is canceled."});
    EXPECT_EQ(rec.polls, 11);
}

// ---------------------------------------------------------------------------
// Dictionaries that are gone

// An area whose blocks name two good dictionaries, one that is gone and one
// whose line files cannot be read, in turns: 162 blocks.
class MissingDictionaries : public Results {
protected:
    std::string area;
    std::vector<std::string> blocks;
    void SetUp() override {
        Results::SetUp();
        makeDic("E");
        makeDic("Cut");
        // Folders in place of the line files: found, but not readable.
        for (const char* file : {"qtx", "qtxS"}) {
            fs::remove(folders.dictionaryFolder / "Cut" / file);
            fs::create_directories(folders.dictionaryFolder / "Cut" / file);
        }
        const char* names[] = {"D", "Gone", "E", "Cut", "Gone", "D"};
        for (int i = 0; i < 162; ++i) {
            const std::string name = names[i % 6];
            blocks.push_back("roi\t(" + name + ")\t[2]\t\t" + std::to_string(1 + i % 12) + ", 12\n\n");
            area += blocks.back();
        }
        area += "note\n\n";
    }
    // The messages of a block's dictionary when it is met first.
    std::vector<std::string> firstMessages(const std::vector<std::string>& perBlock) const {
        std::vector<std::string> once;
        for (const std::string& m : perBlock)
            if (std::find(once.begin(), once.end(), m) == once.end()) once.push_back(m);
        return once;
    }
};

TEST_F(MissingDictionaries, GatheringReportsEachOnceAndQuotesTheOthersAsBefore) {
    // Block by block, each in a gathering of its own.
    std::string expected;
    std::vector<std::string> messages;
    long long cases = 0;
    for (const std::string& b : blocks) {
        Recorder one;
        rec.messages.clear();
        cases += static_cast<long long>(gatherQuotations(state, folders, b, 1, "roi", "All  ", one, 1).cases);
        expected += one.body;
        messages.insert(messages.end(), rec.messages.begin(), rec.messages.end());
    }
    ASSERT_EQ(messages.size(), 162u / 6 * 3);  // Gone twice and Cut once in every six blocks
    for (std::size_t workers : {1, 4}) {
        rec.messages.clear();
        Recorder all;
        const GatherOutcome out = gatherQuotations(state, folders, area, 1, "roi", "All  ", all, workers);
        EXPECT_EQ(rec.messages,
                  (std::vector<std::string>{"mSrcMod_GetQtxHtml: no dictionary named \"Gone\" was found.",
                                            firstMessages(messages)[1]}))
            << workers;
        EXPECT_NE(rec.messages[1].find("mSrcMod_GetQtxHtml: cannot read"), std::string::npos);
        // The good blocks quoted, the missing ones left with their title and count.
        EXPECT_EQ(all.body, expected) << workers;
        EXPECT_EQ(out.articles, 162u);
        EXPECT_EQ(out.cases, cases);
        EXPECT_GT(count(all.body, "<poemtitle>(D</poemtitle>"), 54u);
        EXPECT_EQ(count(all.body, "<poemtitle>(Gone</poemtitle>"), 0u);
    }
}

TEST_F(MissingDictionaries, NarrowingReportsEachOnceAndDropsItsBlocks) {
    std::string expected;
    std::vector<std::string> messages;
    for (const std::string& b : blocks) {
        rec.messages.clear();
        expected += narrow(b, "roi", 0).text;
        messages.insert(messages.end(), rec.messages.begin(), rec.messages.end());
    }
    expected += "note\n\n";
    rec.messages.clear();
    const NarrowResult r = narrow(area, "roi", 0);
    EXPECT_EQ(r.outcome, NarrowOutcome::Narrowed);
    EXPECT_EQ(r.text, expected);
    EXPECT_EQ(count(r.text, "(D)"), 54u);
    EXPECT_EQ(count(r.text, "(Gone)"), 0u);
    EXPECT_EQ(count(r.text, "(Cut)"), 0u);
    EXPECT_EQ(rec.messages, firstMessages(messages));
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_EQ(rec.messages[0], "mSrcMod_NarrowDown: no dictionary named \"Gone\" was found.");
    EXPECT_NE(rec.messages[1].find("mSrcMod_NarrowDown: cannot read"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Narrowing

TEST_F(Results, NarrowingKeepsRebuildsAndDropsBlocks) {
    struct Case {
        std::string area;
        std::string term;
        int type;
        std::string narrowed;
    };
    const Case cases[] = {
        // Line 5 holds "rois" once and "rei": a number listed twice stays twice.
        {"li\t(D)\t[4]\t\t1, 4, 5, 5\n\n", "rois", 0, "li\t(D)\t[3]\t\t1, 5, 5\n\n"},
        // Blanks around the word stay, the old count and field 3 go, fields after 4 are dropped.
        {" li \t(D)\t[9]\told\t5, 4\textra\n\n", "chevaliers", 0, " li \t(D)\t[1]\t\t4\n\n"},
        // A block that keeps nothing is dropped; the others keep their order.
        {"a\t(D)\t[1]\t\t2\n\nb\t(D)\t[2]\t\t3, 6\n\nc\t(D)\t[1]\t\t12\n\n", "roi", 0,
         "b\t(D)\t[1]\t\t3\n\nc\t(D)\t[1]\t\t12\n\n"},
        {"b\t(D)\t[2]\t\t3, 6\n\n", "roi", 3, "b\t(D)\t[2]\t\t3, 6\n\n"},
        {"b\t(D)\t[2]\t\t3, 6\n\n", "des", 1, "b\t(D)\t[1]\t\t6\n\n"},
        {"b\t(D)\t[3]\t\t2, 3, 8\n\n", "r.i", 4, "b\t(D)\t[2]\t\t3, 8\n\n"},
        // The boundaries bind the whole term.
        {"b\t(D)\t[4]\t\t1, 3, 5, 6\n\n", "roi|rei", 0, "b\t(D)\t[2]\t\t3, 5\n\n"},
        // Nothing kept: the area ends empty; only two LFs: empty too.
        {"a\t(D)\t[1]\t\t2\n\n", "roi", 0, ""},
        {"\n\n", "roi", 0, ""},
        // The last block's numbers may carry a line end; malformed pieces stay where they were.
        {"note\n\na\t(D)\t[1]\t\t3, 7\n", "vint", 2, "note\n\na\t(D)\t[1]\t\t3\n\n"},
        {"a\t(D)\t3\n\nb\t(\t[1]\t\t3\n\n", "zzz", 2, "a\t(D)\t3\n\nb\t(\t[1]\t\t3\n\n"},
    };
    for (const auto& c : cases) {
        const NarrowResult r = narrow(c.area, c.term, c.type);
        EXPECT_EQ(r.outcome, NarrowOutcome::Narrowed) << c.area;
        EXPECT_EQ(r.text, c.narrowed) << c.area << " / " << c.term;
    }
    EXPECT_TRUE(rec.messages.empty()) << rec.messages.front();

    // Twice with two terms: the lines that hold both.
    const NarrowResult once = narrow("li\t(D)\t[4]\t\t1, 4, 5, 5\n\n", "li", 0);
    EXPECT_EQ(narrow(once.text, "parlent", 0).text, "li\t(D)\t[2]\t\t5, 5\n\n");
}

TEST_F(Results, NarrowingProgressWrongPatternsAndCancel) {
    Progress one, ten;
    narrow("a\t(D)\t[1]\t\t3", "roi", 0, &one);
    EXPECT_EQ(one.maxima, std::vector<int>{0});
    EXPECT_EQ(one.values, std::vector<int>{0});
    std::string area;
    for (int i = 0; i < 9; ++i) area += "a\t(D)\t[1]\t\t3\n\n";
    narrow(area, "roi", 0, &ten);
    EXPECT_EQ(ten.maxima, std::vector<int>{9});
    EXPECT_EQ(ten.values, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    EXPECT_EQ(narrow("", "roi", 0).outcome, NarrowOutcome::NoPieces);
    EXPECT_TRUE(rec.messages.empty());

    // A wrong pattern is reported once, before any block is looked at.
    for (const char* term : {"roi(", "a)(b"}) {
        rec.messages.clear();
        Progress p;
        EXPECT_EQ(narrow(area, term, 0, &p).outcome, NarrowOutcome::Refused);
        EXPECT_EQ(rec.messages, std::vector<std::string>{kNarrowWrongPatternMessage});
        EXPECT_TRUE(p.values.empty());
    }

    // A cancel during the run changes nothing.
    rec.messages.clear();
    rec.polls = 0;
    rec.cancelAfterPolls = 3;
    const NarrowResult cancelled = narrow(area, "roi", 0);
    EXPECT_EQ(cancelled.outcome, NarrowOutcome::Cancelled);
    EXPECT_TRUE(cancelled.text.empty());
    EXPECT_EQ(rec.messages, std::vector<std::string>{"The proces is cancelled."});
    EXPECT_EQ(rec.polls, 4);
}

TEST_F(Results, NarrowingBlocksWithoutNumbersOrDictionary) {
    // No number left after the conversion: dropped without a narrowing message.
    NarrowResult r = narrow("a\t(D)\t[1]\t\tx\n\nb\t(D)\t[1]\t\t3\n\n", "roi", 0);
    EXPECT_EQ(r.text, "b\t(D)\t[1]\t\t3\n\n");
    EXPECT_EQ(rec.messages, std::vector<std::string>{"mDataMod_IntArrayFromStrArray: Something wrong"});
    // A dictionary that does not exist is reported and its block dropped.
    rec.messages.clear();
    r = narrow("a\t(Nowhere)\t[1]\t\t3\n\n", "roi", 0);
    EXPECT_EQ(r.outcome, NarrowOutcome::Narrowed);
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(rec.messages.size(), 1u);
}

}  // namespace
