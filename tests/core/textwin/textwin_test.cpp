// The text window's loaded text: loading, line requests, search lines and
// their cache, the full-text search and its pages.
#include "core/textwin/textwin.h"

#include "core/builder/builder.h"
#include "core/search/search_fixture.h"
#include "core/util/files.h"
#include "core/util/regex.h"
#include "support/corpora.h"
#include "support/decomposed.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <set>

#include <unistd.h>

namespace tarsivel::testing {
namespace {

using namespace textwin;

class TextWinTest : public SearchTest {
protected:
    LoadedText text;

    // A dictionary folder holding only a line file (the text window needs no more).
    fs::path makeText(const std::string& name, const std::string& qtx, const fs::path& parent = {}) {
        fs::path d = (parent.empty() ? folders.dictionaryFolder : parent) / name;
        writeFile(d / "qtx", qtx);
        return d;
    }
    bool load(const std::string& name) { return loadText(text, folders, name); }
    SearchOutcome search(std::array<std::string, 3> terms, SearchOptions o = {}) {
        o.terms = std::move(terms);
        return runSearch(text, o);
    }
    std::vector<int64_t> hits(std::array<std::string, 3> terms, SearchOptions o = {}) {
        SearchOutcome r = search(std::move(terms), o);
        EXPECT_TRUE(r.ok);
        std::vector<int64_t> v;
        for (int64_t i : r.hitLines) v.push_back(i + 1);
        return v;
    }
};

// The marked line of hit line i (1-based) in a body, as the page shows it.
std::string hitParagraph(const std::string&, const std::string& markedLine) {
    return "<p class=\"v1\"><targetstring>==></targetstring><span class=\"Apple-tab-span\">\t</span>" +
           markedLine + "</p>";
}

// ---------------------------------------------------------------------------
// Loading

TEST_F(TextWinTest, LoadReadsLinesAndSetsTheWholeRange) {
    // CR, CR LF and LF line ends, a byte-order mark and a bad byte.
    makeText("Ab", "\xEF\xBB\xBFone\r\ntwo\rthr\xFF" "ee\n\nfive");
    makeText("Ed", "x\n");
    writeFile(folders.dictionaryFolder / "Ed" / "edel", "");
    fs::path grouped = folders.dictionaryGroupFolder / "G";
    fs::create_directories(grouped);
    makeText("InGroup", "g1\ng2\n", grouped);

    ASSERT_TRUE(load("Ab"));
    EXPECT_EQ(text.pCurrentTextTitle, "Ab");
    ASSERT_EQ(text.pTextArray.size(), 5u);
    EXPECT_EQ(text.pTextArray[0], "one");
    EXPECT_EQ(text.pTextArray[2], "thr\xEF\xBF\xBD" "ee");
    EXPECT_EQ(text.pTextArray[3], "");
    EXPECT_EQ(text.pTextArray[4], "five");
    EXPECT_EQ(text.pRange, (std::array<int64_t, 2>{0, 4}));
    EXPECT_FALSE(text.pEdEl);

    ASSERT_TRUE(load("Ed"));
    EXPECT_TRUE(text.pEdEl);  // the marker found ignoring case
    ASSERT_TRUE(load("InGroup"));
    EXPECT_EQ(text.pRange, (std::array<int64_t, 2>{0, 1}));
    EXPECT_TRUE(rec.messages.empty());

    makeText("Empty", "");
    ASSERT_TRUE(load("Empty"));
    EXPECT_EQ(text.pRange, (std::array<int64_t, 2>{0, -1}));
}

TEST_F(TextWinTest, FailedLoadKeepsThePreviousText) {
    makeText("Good", "a\nb\nc\n");
    fs::create_directories(folders.dictionaryFolder / "NoQtx");
    fs::create_directories(folders.dictionaryFolder / "QtxIsFolder" / "qtx");
    ASSERT_TRUE(load("Good"));
    ASSERT_TRUE(mMakeTextArraySearch(text, folders));
    text.pRange = {1, 1};
    for (const char* name : {"Missing", "NoQtx", "QtxIsFolder", "../Good", ""}) {
        rec.messages.clear();
        EXPECT_FALSE(load(name)) << name;
        EXPECT_EQ(rec.messages, std::vector<std::string>{"Something wrong. QtxFi is not found."}) << name;
        EXPECT_EQ(text.pCurrentTextTitle, "Good");
        EXPECT_EQ(text.pTextArray.size(), 3u);
        EXPECT_EQ(text.pTextArray_Search.size(), 3u);
        EXPECT_EQ(text.pRange, (std::array<int64_t, 2>{1, 1}));
    }
    // Choosing the loaded dictionary again reloads it: whole range, not prepared.
    ASSERT_TRUE(load("Good"));
    EXPECT_EQ(text.pRange, (std::array<int64_t, 2>{0, 2}));
    EXPECT_TRUE(text.pTextArray_Search.empty());
}

// A name is loaded from the folder every reader of it takes (the exact name
// in a group before a name equal only ignoring case in the dictionary
// folder), and a name that has become unclear is said once.
TEST_F(TextWinTest, LoadTakesTheFolderEveryReaderTakesAndSaysAnUnclearNameOnce) {
    makeText("abc", "home\n");
    makeText("Abc", "group\n", folders.dictionaryGroupFolder / "G");
    ASSERT_TRUE(load("Abc"));
    EXPECT_EQ(text.pTextArray[0], "group");
    makeText("Roman", "r\n");
    ASSERT_TRUE(load("roman"));
    EXPECT_TRUE(rec.messages.empty());
    makeText("ROMAN", "R\n");
    const std::string unclear = "\"roman\" is not clear: \"" + folders.dictionaryFolder.string() +
                                "\" holds \"ROMAN\" and \"Roman\", whose names differ only in letter case. "
                                "Rename them so that no two of them differ only in letter case.";
    EXPECT_TRUE(mMakeTextArraySearch(text, folders));  // a plain text: made from its lines in memory
    EXPECT_EQ(rec.messages, std::vector<std::string>{unclear});
    rec.messages.clear();
    EXPECT_FALSE(load("roman"));
    EXPECT_EQ(rec.messages, std::vector<std::string>{unclear});
    EXPECT_EQ(text.pTextArray[0], "r");
}

// ---------------------------------------------------------------------------
// Line requests

TEST(LineRequest, Ranges) {
    struct Case {
        const char* request;
        int context;
        int64_t lines;
        int64_t first, last;
    };
    const Case cases[] = {
        {"", 0, 10, 0, 9},           {"0", 3, 10, 0, 9},        {"roi", 0, 10, 0, 9},
        {"3", 2, 10, 0, 4},          {"1", 2, 10, 0, 2},         {"10", 2, 10, 7, 9},
        {"25", 2, 10, 7, 9},         {"5", 0, 10, 4, 4},         {"1-15", 0, 10, 0, 9},
        {"3-7", 5, 10, 2, 6},        {"7-3", 0, 10, 6, 2},       {"12-14", 0, 10, 11, 9},
        {"-5", 0, 10, 0, 4},         {"0-5", 0, 10, 0, 4},       {"5-", 0, 10, 4, -1},
        {"2-4-9", 0, 10, 1, 3},      {" 4", 0, 10, 3, 3},        {"4abc", 0, 10, 3, 3},
        // Nothing loaded.
        {"", 0, 0, 0, -1},           {"3", 2, 0, 0, -1},         {"3-7", 0, 0, 2, -1},
        // Huge numbers saturate instead of wrapping.
        {"3000000000-5", 0, 10, 2147483646, 4},
        {"3000000000", 1, 10, 8, 9},
        {"99999999999999999999999-99999999999999999999", 0, 10, 2147483646, 9},
    };
    for (const Case& c : cases) {
        auto r = lineRequestRange(c.request, c.context, c.lines);
        EXPECT_EQ(r, (std::array<int64_t, 2>{c.first, c.last})) << '"' << c.request << "\" c=" << c.context;
        EXPECT_GE(r[0], 0);
        EXPECT_LE(r[1], c.lines - 1);
    }
    EXPECT_TRUE(contextChangeRequotes("12"));
    EXPECT_TRUE(contextChangeRequotes("3-7"));
    EXPECT_FALSE(contextChangeRequotes(""));
    EXPECT_FALSE(contextChangeRequotes("0"));
    EXPECT_FALSE(contextChangeRequotes("-5"));
}

TEST_F(TextWinTest, QuotationMarksUpAndEscapesLines) {
    makeText("Q", lines({"0001\tLi \\rois <b>ot</b> & 3|x", "0002\tdeux", "0003\ttrois"}));
    ASSERT_TRUE(load("Q"));
    std::string body = mGetTextLIne(text, "1-2", 0);
    EXPECT_EQ(body,
              "<linenum>0001</linenum>\tLi <abb>rois &lt;b&gt;ot&lt;/b&gt; &amp; </abb>x<br>\n"
              "<linenum>0002</linenum>\tdeux<br>\n");
    EXPECT_EQ(text.pRange, (std::array<int64_t, 2>{0, 1}));
    EXPECT_EQ(mGetTextLIne(text, "7-3", 0), "");
    EXPECT_EQ(text.pRange, (std::array<int64_t, 2>{6, 2}));

    LoadedText none;
    EXPECT_EQ(mGetTextLIne(none, "", 0), "");
    EXPECT_EQ(none.pRange, (std::array<int64_t, 2>{0, -1}));
}

// ---------------------------------------------------------------------------
// Search lines and their cache

class RecordingProgress : public PrepareProgress {
public:
    std::vector<int64_t> events;  // start: -max-1000000, values, finish: -1
    void start(int64_t maximum) override { events.push_back(-1000000 - maximum); }
    void value(int64_t v) override { events.push_back(v); }
    void finish() override { events.push_back(-1); }
};

TEST_F(TextWinTest, SearchLinesAreBuiltCachedAndRebuiltWhenStale) {
    std::vector<std::string> ls(1200, "x");
    ls[0] = "C\xC5\x93ur d'\xC3\xA9t\xC3\xA9";  // Cœur d'été
    fs::path d = makeText("C", lines(ls));
    ASSERT_TRUE(load("C"));

    RecordingProgress progress;
    ASSERT_TRUE(mMakeTextArraySearch(text, folders, &progress));
    EXPECT_EQ(progress.events, (std::vector<int64_t>{-1000000 - 1199, 0, 500, 1000, -1}));
    EXPECT_EQ(text.pTextArray_Search[0], "COEUR D'ETE");
    ls[0] = "COEUR D'ETE";
    for (std::size_t i = 1; i < ls.size(); ++i) ls[i] = "X";
    EXPECT_EQ(readFile(d / "FindQtxS"), lines(ls));

    // Prepared once per load: entering the page again does nothing.
    fs::remove(d / "FindQtxS");
    ASSERT_TRUE(mMakeTextArraySearch(text, folders, &progress));
    EXPECT_FALSE(fs::exists(d / "FindQtxS"));

    // A later load reads the cache (here one edited by hand) and writes nothing.
    ls[1] = "CACHED";
    writeFile(d / "FindQtxS", lines(ls));
    ASSERT_TRUE(load("C"));
    progress.events.clear();
    ASSERT_TRUE(mMakeTextArraySearch(text, folders, &progress));
    EXPECT_TRUE(progress.events.empty());
    EXPECT_EQ(text.pTextArray_Search[1], "CACHED");

    // A cache with another number of lines is rebuilt and rewritten.
    writeFile(d / "FindQtxS", "ONLY ONE\n");
    ASSERT_TRUE(load("C"));
    ASSERT_TRUE(mMakeTextArraySearch(text, folders));
    EXPECT_EQ(text.pTextArray_Search.size(), 1200u);
    EXPECT_EQ(text.pTextArray_Search[1], "X");
    EXPECT_EQ(readFile(d / "FindQtxS").size(), lines(ls).size() - 5);  // "CACHED" -> "X"
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(TextWinTest, UnwritableCacheDoesNotStopTheSearch) {
    // A folder in the cache's place can be neither read nor replaced.
    fs::path d = makeText("RO", lines({"le roi", "la dame"}));
    fs::create_directories(d / "FindQtxS" / "x");
    ASSERT_TRUE(load("RO"));
    ASSERT_TRUE(mMakeTextArraySearch(text, folders));
    EXPECT_FALSE(text.cacheWriteError.empty());
    EXPECT_TRUE(fs::is_directory(d / "FindQtxS" / "x"));
    EXPECT_EQ(hits({"ROI", "", ""}), std::vector<int64_t>{1});
    EXPECT_TRUE(rec.messages.empty());
}

// However the dictionary folder goes wrong after the load, a search never
// looks like one that found nothing: a plain text is searched in its lines
// in memory and gives the page its intact folder gives; an edition text,
// whose shown lines lie only in its folder, is refused with a message.
TEST_F(TextWinTest, SearchLinesLostAfterTheLoadGiveTheRightPageOrARefusal) {
    writeFile(root / "Plain.txt", "Le roi est d'\xC3\xA9t\xC3\xA9\nla dame\nle ROI et la dame\n");
    writeFile(root / "Ed.txt", "12/b\tStra\xC3\x9F" "e roi\tAb\tx\n"
                               "\tro(i)s [(li)]\t7|\t(glose) Roi\n"
                               "3/a\tla dame\tPrin\ty\n");
    mDDMod_OpenThisModule();
    NullBuildObserver log;
    rec.answerOk = true;
    ASSERT_EQ(mDDMod_MakeDicFromText(root / "Plain.txt", folders.dictionaryFolder, "Plain", log, {}, 0, false, false),
              BuildOutcome::Built);
    ASSERT_EQ(mDDMod_MakeDicFromText(root / "Ed.txt", folders.dictionaryFolder, "Ed", log, {}, 1, true, true),
              BuildOutcome::Built);
    const SearchOptions options{.terms = {"roi", "dame", ""}, .orMode = true};

    const std::string qtxfi = "mMakeTextArraySearch: qtxfi is not found.";
    const std::string unreadable = "mMakeTextArraySearch: FindQtx cannot be read.";
    auto refused = [](const std::string& name) {
        return "The search did not run: the search lines of " + name +
               " could not be prepared, since its dictionary folder cannot be read.";
    };
    struct Way {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        std::vector<std::string> plainMessages;  // the plain text is searched all the same
        std::vector<std::string> editionMessages;  // empty: the edition text is searched too
        bool needsPermissions = false;
    };
    const Way ways[] = {
        {"folder removed", [](const fs::path& d) { fs::remove_all(d); }, {qtxfi}, {qtxfi, refused("Ed")}},
        {"folder replaced by a file", [](const fs::path& d) { fs::remove_all(d); writeFile(d, "x"); }, {},
         {unreadable, refused("Ed")}},
        {"cache removed", [](const fs::path& d) { fs::remove(findChildIgnoringCase(d, "FindQtxS")); }, {}, {}},
        {"folder unreadable", [](const fs::path& d) { fs::permissions(d, fs::perms::none); }, {},
         {unreadable, refused("Ed")}, true},
    };
    for (const char* name : {"Plain", "Ed"}) {
        const fs::path d = folders.dictionaryFolder / name;
        const fs::path kept = root / (std::string(name) + ".kept");
        // The page of the intact folder (which also leaves a cache there).
        ASSERT_TRUE(load(name));
        ASSERT_TRUE(mMakeTextArraySearch(text, folders));
        const SearchOutcome intact = runSearch(text, options);
        ASSERT_TRUE(intact.ok);
        ASSERT_EQ(intact.hitLines.size(), 3u) << intact.body;
        ASSERT_TRUE(fs::exists(findChildIgnoringCase(d, "FindQtxS")));
        fs::copy(d, kept, fs::copy_options::recursive);
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(name) + ", " + way.what);
            if (way.needsPermissions && geteuid() == 0) {
                std::printf("[  SKIP    ] %s, %s: permissions do not bind root\n", name, way.what);
                continue;
            }
            ASSERT_TRUE(load(name));
            way.spoil(d);
            rec.messages.clear();
            const bool edition = std::string(name) == "Ed";
            const std::vector<std::string>& expected = edition ? way.editionMessages : way.plainMessages;
            const bool searched = !edition || way.editionMessages.empty();
            EXPECT_EQ(mMakeTextArraySearch(text, folders), searched);
            const SearchOutcome r = runSearch(text, options);
            EXPECT_EQ(rec.messages, expected);
            EXPECT_EQ(r.ok, searched);
            if (searched) EXPECT_EQ(r.body, intact.body);
            else EXPECT_TRUE(r.body.empty());
            std::error_code ec;
            fs::permissions(d, fs::perms::owner_all, ec);
            fs::remove_all(d);
            fs::copy(kept, d, fs::copy_options::recursive);
        }
    }
}

// An edition dictionary made by the builder: its "FindqtxS" is read as
// "FindQtxS"; without it the window makes the same bytes from "Findqtx".
TEST_F(TextWinTest, EditionTextSearchLinesAgreeWithTheBuilder) {
    const fs::path src = root / "Ed.txt";
    // Source fields 2 and 3 become the "qtx" fields 3 and 2; field 3 is folded.
    writeFile(src, "12/b\tStra\xC3\x9F" "e \xC3\xA6sa roi\tAb\tx\n"
                   "\tro(i)s [(li)]\t7|\t(glose) Roi\n"
                   "3/a\tC\xC5\x93ur d'\xC3\xA9t\xC3\xA9 roi\tPrin\ty\n");
    mDDMod_OpenThisModule();
    RecordingBuildObserver log;
    rec.answerOk = true;
    ASSERT_EQ(mDDMod_MakeDicFromText(src, folders.dictionaryFolder, "Ed", log, {}, 1, true, true),
              BuildOutcome::Built);
    const fs::path d = folders.dictionaryFolder / "Ed";
    const std::string builders = readFile(d / "FindqtxS");
    ASSERT_FALSE(builders.empty());

    ASSERT_TRUE(load("Ed"));
    ASSERT_TRUE(text.pEdEl);
    ASSERT_TRUE(mMakeTextArraySearch(text, folders));
    EXPECT_EQ(text.pTextArray_Search.buffer(), builders);
    EXPECT_EQ(text.pTextArray_EdEl.buffer(), readFile(d / "Findqtx"));

    fs::remove(d / "FindqtxS");
    ASSERT_TRUE(load("Ed"));
    ASSERT_TRUE(mMakeTextArraySearch(text, folders));
    EXPECT_EQ(text.pTextArray_Search.buffer(), builders);
    EXPECT_EQ(readFile(d / "FindQtxS"), builders);

    // Searches and Revert show the "FindQtx" lines; marks land on them.
    SearchOutcome r = search({"strasse", "ETE", ""}, {.orMode = true, .hitLinesOnly = true});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.hitLines, (std::vector<int64_t>{0, 2}));
    EXPECT_NE(r.body.find("<targetstring>Stra\xC3\x9F" "e</targetstring>"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("d'<targetstring>\xC3\xA9t\xC3\xA9</targetstring>"), std::string::npos) << r.body;
    // Case-sensitive on the edition lines: "Roi" only where it is written so.
    EXPECT_EQ(hits({"Roi", "", ""}, {.caseSensitive = true}), std::vector<int64_t>{2});
    EXPECT_EQ(hits({"r.i", "", ""}, {.regex = true, .caseSensitive = true}), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(revertBody(text).substr(0, 15), "<p class=\"v1\">1");
    EXPECT_EQ(revertBody(text).find("[(li)]"), std::string::npos);
}

// A dictionary made from a text stored decomposed: terms typed composed or
// decomposed find its lines, whatever the options.
TEST_F(TextWinTest, DecomposedTextAndTermsMeetComposed) {
    writeFile(root / "g.txt", test::decomposed("ὁ παῖς ἀρετῆς\nθεὸς καὶ παῖς\nἄνδρα μοι\n"));
    mDDMod_OpenThisModule();
    NullBuildObserver log;
    ASSERT_EQ(mDDMod_MakeDicFromText(root / "g.txt", folders.dictionaryFolder, "G", log, {}, 0, false, false),
              BuildOutcome::Built);
    ASSERT_TRUE(load("G"));
    ASSERT_TRUE(mMakeTextArraySearch(text, folders));
    const SearchOptions options[] = {{}, {.caseSensitive = true}, {.regex = true}, {.word = true}};
    for (const std::string& term : {std::string("παῖ"), test::decomposed("παῖ")}) {
        for (const SearchOptions& o : options) {
            SCOPED_TRACE(term + (o.caseSensitive ? " cs" : "") + (o.regex ? " regex" : "") + (o.word ? " word" : ""));
            // Not a whole word: found unless searched as one.
            const std::vector<int64_t> part = o.word ? std::vector<int64_t>() : std::vector<int64_t>{1, 2};
            EXPECT_EQ(hits({term, "", ""}, o), part);
            EXPECT_EQ(hits({term + "ς", "ἀρετῆς", ""}, o), std::vector<int64_t>{1});
        }
    }
    EXPECT_TRUE(rec.messages.empty());
}

// ---------------------------------------------------------------------------
// The search

class SearchPages : public TextWinTest {
protected:
    void SetUp() override {
        TextWinTest::SetUp();
        makeText("S", lines({
                          "le roi et la dame",                          // 1
                          "la dame seule",                              // 2
                          "le roi seul",                                // 3
                          "Cœur est d'été, Été passé",                  // 4
                          "la Straße, ÆSA et ete",                      // 5
                          "roine et reine <b>roi</b> & <script>",       // 6
                          "roi rei roi",                                // 7
                          "Ζεὺς ἄναξ, ζεὺς",                            // 8
                          "いろはにほへと いろは",                        // 9
                          "1234 x",                                     // 10
                      }));
        ASSERT_TRUE(load("S"));
        ASSERT_TRUE(mMakeTextArraySearch(text, folders));
    }
};

TEST_F(SearchPages, HitLinesByOptions) {
    struct Case {
        std::array<std::string, 3> terms;
        SearchOptions o;
        std::vector<int64_t> hits;
    };
    const Case cases[] = {
        // AND / OR over three fields, an empty one skipped.
        {{"roi", "", "dame"}, {}, {1}},
        {{"roi", "", "dame"}, {.orMode = true}, {1, 2, 3, 6, 7}},
        {{"ROI", "SEUL", "LE"}, {}, {3}},
        {{"", "", ""}, {}, {}},
        {{"", "", ""}, {.orMode = true}, {}},
        // Accents and case ignored, ligatures and ß lengthen.
        {{"ete", "", ""}, {}, {4, 5}},
        {{"coeur", "", ""}, {}, {4}},
        {{"strasse", "aesa", ""}, {}, {5}},
        {{"ζεὺς", "", ""}, {}, {8}},
        {{"ろは", "", ""}, {}, {9}},
        // Case-sensitive: bytes as typed.
        {{"été", "", ""}, {.caseSensitive = true}, {4}},
        {{"Été", "", ""}, {.caseSensitive = true}, {4}},
        {{"ete", "", ""}, {.caseSensitive = true}, {5}},
        {{"Roi", "", ""}, {.caseSensitive = true}, {}},
        // Patterns ("¥" stands for a backslash in patterns only).
        {{"r.i", "", ""}, {.regex = true}, {1, 3, 6, 7}},
        {{"\xC2\xA5" "d", "", ""}, {.regex = true}, {10}},
        {{"\xC2\xA5" "d", "", ""}, {}, {}},
        {{"^la", "seule$", ""}, {.regex = true}, {2}},
        // Word search, also in Greek.
        {{"roi", "", ""}, {.word = true}, {1, 3, 6, 7}},
        {{"roin", "", ""}, {.word = true}, {}},
        {{"ζευς", "", ""}, {.word = true}, {}},
        {{"ζεὺς", "ἄναξ", ""}, {.word = true}, {8}},
        {{"seul", "", ""}, {.word = true, .caseSensitive = true}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terms[0] + "|" + c.terms[1] + "|" + c.terms[2]);
        EXPECT_EQ(hits(c.terms, c.o), c.hits);
    }
}

TEST_F(SearchPages, PageBodyTitleAndMarks) {
    text.pRange = {0, 2};
    SearchOutcome r = search({"roi", "", "dame"});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.body,
              "<p><Articletitle>\xC2\xABROI, DAME\xC2\xBB in S: 1-3</Articletitle></p>\n" +
                  hitParagraph(r.body, "le <targetstring>roi</targetstring> et la <targetstring>dame</targetstring>") +
                  "<p class=\"v1\"><span class=\"Apple-tab-span\">\t</span>la dame seule</p>\n"
                  "<p class=\"v1\"><span class=\"Apple-tab-span\">\t</span>le roi seul</p>\n");
    // Only the hit lines; a pattern title.
    r = search({"r.i", "", ""}, {.regex = true, .hitLinesOnly = true});
    EXPECT_EQ(r.body, "<p><head2>\xC2\xABr.i\xC2\xBB in S: 1-3</head2></p>\n" +
                          hitParagraph(r.body, "le <targetstring>roi</targetstring> et la dame") +
                          hitParagraph(r.body, "le <targetstring>roi</targetstring> seul"));
    r = search({"", "", ""}, {.hitLinesOnly = true});
    EXPECT_EQ(r.body, "<p><Articletitle>\xC2\xAB\xC2\xBB in S: 1-3</Articletitle></p>\n");
    // Revert: bare paragraphs.
    EXPECT_EQ(revertBody(text),
              "<p class=\"v1\">le roi et la dame</p><p class=\"v1\">la dame seule</p><p class=\"v1\">le roi seul</p>");
}

TEST_F(SearchPages, MarksLandOnTheDisplayCharacters) {
    struct Case {
        std::array<std::string, 3> terms;
        SearchOptions o;
        std::string marked;  // the marked line 4, 5, 7 or 8
    };
    const Case cases[] = {
        {{"est", "", ""}, {}, "Cœur <targetstring>est</targetstring> d'été, Été passé"},
        {{"ete", "", ""}, {}, "Cœur est d'<targetstring>été</targetstring>, <targetstring>Été</targetstring> passé"},
        {{"coeur", "", ""}, {}, "<targetstring>Cœur</targetstring> est d'été, Été passé"},
        {{"oe", "", ""}, {}, "C<targetstring>œ</targetstring>ur est d'été, Été passé"},
        {{"e", "", ""}, {}, "C<targetstring>œ</targetstring>ur <targetstring>e</targetstring>st d'<targetstring>é</targetstring>t<targetstring>é</targetstring>, <targetstring>É</targetstring>t<targetstring>é</targetstring> pass<targetstring>é</targetstring>"},
        {{"strasse", "", ""}, {}, "la <targetstring>Straße</targetstring>, ÆSA et ete"},
        {{"s", "", ""}, {.orMode = true}, "la <targetstring>S</targetstring>tra<targetstring>ß</targetstring>e, Æ<targetstring>S</targetstring>A et ete"},
        {{"A", "", ""}, {}, "l<targetstring>a</targetstring> Str<targetstring>a</targetstring>ße, <targetstring>Æ</targetstring>S<targetstring>A</targetstring> et ete"},
        {{"aß", "", ""}, {.regex = true}, "la Str<targetstring>aß</targetstring>e, ÆSA et ete"},
        {{"ra", "ss", "A"}, {.orMode = true}, "l<targetstring>a</targetstring> St<targetstring>ra</targetstring><targetstring>ß</targetstring>e, <targetstring>Æ</targetstring>S<targetstring>A</targetstring> et ete"},
        // Search lines outside ASCII: offsets on the folded line are carried by characters.
        {{"ζεὺς", "", ""}, {}, "<targetstring>Ζεὺς</targetstring> ἄναξ, <targetstring>ζεὺς</targetstring>"},
        {{"ろは", "", ""}, {}, "い<targetstring>ろは</targetstring>にほへと い<targetstring>ろは</targetstring>"},
        // Case-sensitive pattern: every exact copy of the first match's text.
        {{"r.i", "", ""}, {.regex = true, .caseSensitive = true}, "<targetstring>roi</targetstring> rei <targetstring>roi</targetstring>"},
        // Overlapping ranges of two terms become one mark.
        {{"roi r", "i rei", ""}, {}, "<targetstring>roi rei</targetstring> roi"},
        {{"roi", "oi r", ""}, {.caseSensitive = true}, "<targetstring>roi r</targetstring>ei <targetstring>roi</targetstring>"},
        // An empty match marks nothing; the line is still a hit.
        {{"x*", "", ""}, {.regex = true}, "roi rei roi"},
        {{"\\b", "", ""}, {.regex = true, .caseSensitive = true}, "roi rei roi"},
        // Each further match is searched in the rest of the line as a text of its own.
        {{"^ ?r.i", "", ""}, {.regex = true}, "<targetstring>roi</targetstring><targetstring> rei</targetstring><targetstring> roi</targetstring>"},
        {{"ζεὺς", "", ""}, {.word = true}, "<targetstring>Ζεὺς</targetstring> ἄναξ, <targetstring>ζεὺς</targetstring>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terms[0] + "|" + c.terms[1]);
        SearchOptions o = c.o;
        o.hitLinesOnly = true;
        SearchOutcome r = search(c.terms, o);
        ASSERT_TRUE(r.ok);
        EXPECT_NE(r.body.find(hitParagraph(r.body, c.marked)), std::string::npos) << r.body;
    }
}

// A text without line ends is one long line: a word it holds thousands of
// times must not make every hit go through the whole line again (a Greek
// word makes its search line one outside ASCII).
TEST_F(TextWinTest, ALongLineWithManyHitsIsSearchedInTimeThatGrowsWithIt) {
    std::string line, marked;
    for (int i = 0; i < 20000; ++i) {
        line += "C\xC5\x93ur est d'\xC3\xA9t\xC3\xA9, \xCE\xB6\xCE\xB5\xE1\xBD\xBA\xCF\x82, ";
        marked += "C\xC5\x93ur est d'<targetstring>\xC3\xA9t\xC3\xA9</targetstring>, \xCE\xB6\xCE\xB5\xE1\xBD\xBA\xCF\x82, ";
    }
    makeText("L", line + "\n");
    ASSERT_TRUE(load("L"));
    ASSERT_TRUE(mMakeTextArraySearch(text, folders));
    const auto started = std::chrono::steady_clock::now();
    const SearchOutcome r = search({"ete", "", ""});
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.hitLines, std::vector<int64_t>{0});
    EXPECT_NE(r.body.find(hitParagraph(r.body, marked)), std::string::npos);
    EXPECT_LT(ms, 2000) << "a search with 20,000 hits in one line took " << ms << " ms";
}

TEST_F(SearchPages, CorpusTextNeverBecomesMarkup) {
    SearchOutcome r = search({"roi", "", ""}, {.hitLinesOnly = true});
    EXPECT_NE(r.body.find("<targetstring>roi</targetstring>ne et reine &lt;b&gt;<targetstring>roi</targetstring>&lt;/b&gt; &amp; &lt;script&gt;"),
              std::string::npos)
        << r.body;
    // A term with markup in it matches the text and is escaped in the title.
    r = search({"<b>", "", ""}, {.caseSensitive = true, .hitLinesOnly = true});
    EXPECT_NE(r.body.find("\xC2\xAB&lt;b&gt;\xC2\xBB"), std::string::npos);
    EXPECT_NE(r.body.find("reine <targetstring>&lt;b&gt;</targetstring>roi"), std::string::npos) << r.body;
    text.pRange = {5, 5};
    EXPECT_EQ(revertBody(text), "<p class=\"v1\">roine et reine &lt;b&gt;roi&lt;/b&gt; &amp; &lt;script&gt;</p>");
    EXPECT_EQ(quotationBody(text, 5, 5).find("<b>"), std::string::npos);
}

TEST_F(SearchPages, PatternErrorsStopTheSearch) {
    // "\\C" would match half a character and split it with a mark.
    for (const char* p : {"(", "[a", "\u00E9\\C"}) {
        rec.messages.clear();
        SearchOutcome r = search({"roi", p, ""}, {.regex = true});
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.body.empty());
        EXPECT_EQ(rec.messages, std::vector<std::string>{"There is some error in your regular expression!"});
    }
    // A pattern that runs into the match limit on one line stops the search too.
    makeText("Long", lines({"b", std::string(40, 'a') + "b", "aab"}));
    ASSERT_TRUE(load("Long"));
    ASSERT_TRUE(mMakeTextArraySearch(text, folders));
    rec.messages.clear();
    SearchOutcome r = search({"(a+)+$", "", ""}, {.regex = true, .caseSensitive = true});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(rec.messages, std::vector<std::string>{"There is some error in your regular expression!"});
}

TEST_F(SearchPages, SearchCoversTheCurrentRange) {
    mGetTextLIne(text, "3-7", 0);
    SearchOutcome r = search({"roi", "", ""}, {.orMode = true});
    EXPECT_EQ(r.hitLines, (std::vector<int64_t>{2, 5, 6}));
    EXPECT_EQ(r.body.substr(0, r.body.find('\n')), "<p><Articletitle>\xC2\xABROI\xC2\xBB in S: 3-7</Articletitle></p>");
    // An empty range shows only the title.
    mGetTextLIne(text, "7-3", 0);
    r = search({"roi", "", ""});
    EXPECT_TRUE(r.hitLines.empty());
    EXPECT_EQ(r.body, "<p><Articletitle>\xC2\xABROI\xC2\xBB in S: 7-3</Articletitle></p>\n");
    EXPECT_EQ(revertBody(text), "");
}

TEST(TextWinUnits, CalculateBooleanAndMergeRanges) {
    EXPECT_FALSE(mCalculateBoolean({}, false));
    EXPECT_FALSE(mCalculateBoolean({}, true));
    EXPECT_TRUE(mCalculateBoolean({true, true}, false));
    EXPECT_FALSE(mCalculateBoolean({true, false}, false));
    EXPECT_TRUE(mCalculateBoolean({false, true}, true));
    std::vector<Range> r{{5, 9}, {0, 2}, {3, 3}, {2, 4}, {8, 12}, {1, 2}};
    mergeRanges(r);
    EXPECT_EQ(r, (std::vector<Range>{{0, 2}, {2, 4}, {5, 12}}));
}

TEST(TextWinUnits, RangesOnASearchLineThatIsNotTheDisplayLinesFoldKeepTheirCharacters) {
    // "xxÉÉ" is not the fold of "abcdé": bytes 2 and 4 are characters 2 and 3.
    EXPECT_EQ(carryRanges({{2, 4}, {0, 6}, {4, 9}}, "xx\xC3\x89\xC3\x89", "abcd\xC3\xA9", FoldKind::WholeLine),
              (std::vector<Range>{{2, 3}, {0, 4}, {3, 4}}));
}

// ---------------------------------------------------------------------------
// A real text against an independent count: the hit lines of a plain
// case-insensitive search are the lines of the folded "Qtx" (the harness's
// fold verbs) that hold every folded term (grep -F).

std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

TEST_F(TextWinTest, PlainHitLinesOnACorpusTextMatchGrep) {
    TARSIVEL_SKIP_WITHOUT_CORPORA();
    const fs::path corpus = test::corporaDir() / "old-french" / "ed_AimeriD.txt";
    ASSERT_TRUE(fs::exists(corpus)) << corpus;
    ASSERT_TRUE(fs::exists(TARSIVEL_HARNESS));
    const std::string h = TARSIVEL_HARNESS;
    const std::string dics = folders.dictionaryFolder.string();
    ASSERT_EQ(std::system(("'" + h + "' make-dictionary --dictionary-folder '" + dics + "' '" + corpus.string() +
                           "' 2>/dev/null")
                              .c_str()),
              0);
    const std::string qtx = (folders.dictionaryFolder / "ed_AimeriD" / "qtx").string();
    const std::string folded = (root / "folded.txt").string();
    ASSERT_EQ(std::system(("'" + h + "' fold RemoveAccents < '" + qtx + "' | '" + h + "' fold Upper > '" + folded + "'")
                              .c_str()),
              0);
    ASSERT_TRUE(load("ed_AimeriD"));
    ASSERT_TRUE(mMakeTextArraySearch(text, folders));
    struct Case {
        std::array<std::string, 3> terms;
        bool orMode;
    };
    const Case cases[] = {
        {{"roi", "", ""}, false},         {{"Aymeri", "", ""}, false}, {{"É", "", ""}, false},
        {{"li", "roi", "a"}, false},      {{"ço", "nus", ""}, true},  {{"Charl", "", ""}, false},
    };
    for (const Case& c : cases) {
        std::string cmd = "grep -n";
        // AND: a chain of greps; OR: one grep with several -e.
        std::vector<std::string> ts;
        for (const auto& t : c.terms)
            if (!t.empty()) ts.push_back(mMakeFindWord(t));
        if (c.orMode) {
            cmd = "grep -n -F";
            for (const auto& t : ts) cmd += " -e '" + t + "'";
            cmd += " '" + folded + "'";
        } else {
            cmd = "grep -n -F -e '" + ts[0] + "' '" + folded + "'";
            for (std::size_t k = 1; k < ts.size(); ++k) cmd += " | grep -F -e '" + ts[k] + "'";
        }
        cmd += " | cut -d: -f1";
        const std::string expected = run(cmd);
        std::string got;
        SearchOutcome r = search(c.terms, {.orMode = c.orMode, .hitLinesOnly = true});
        for (int64_t i : r.hitLines) got += std::to_string(i + 1) + "\n";
        EXPECT_FALSE(expected.empty()) << c.terms[0];
        EXPECT_EQ(got, expected) << c.terms[0];
    }
}

} // namespace
} // namespace tarsivel::testing
