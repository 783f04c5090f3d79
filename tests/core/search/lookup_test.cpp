/*
 * Drives dictionary lookups through the fixture's lookup helper and checks the ind row numbers
 * each search type finds: 0 exact key, 1 starting with, 2 containing, 3 ending with (through the
 * BW file), 4 regular expression, 6 the last key not after the term. A dictionary is an FW file
 * opening with a block header, a BW file in reversed-key order, and an ind file whose lines hold
 * key, display text and reference; FW and BW lines point into ind by row number. Other tests pin
 * the messages recorded in rec, the handling of damaged or changed files, and agreement with a
 * slow line-by-line scanner on random keys.
 */
#include "search_fixture.h"

#include "core/search/search.h"

#include <random>

using namespace tarsivel;
using namespace tarsivel::testing;

namespace {

class Lookup : public SearchTest {};

// Each case gives a search type, a term and the ind rows expected from the fixture dictionary T,
// searched alone in mode 0.
TEST_F(Lookup, TableOfLookupsInOneDictionary) {
    makeT(folders.dictionaryFolder);
    struct Case {
        int type;
        const char* term;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {0, "chevalier", {4, 5}},
        {0, "Chévalier", {4, 5}},       // folded and upper-cased like the keys
        {0, "ｃｈｅｖａｌ", {3}},        // full-width letters
        {0, "c", {}},                  // one character, exact: no key "C"
        {0, "zebra", {}},              // no block for "Z"
        {1, "che", {3, 4, 5, 6}},
        {1, "c", {2, 3, 4, 5, 6, 7}},  // one character: the whole block
        {1, "chevaliers", {6}},
        {1, "chevaliersx", {}},
        {3, "or", {1, 7}},             // rows in "ind" order, not "BW" order
        {3, "r", {1, 4, 5, 7}},        // one character: the whole "BW" block
        {3, "ier", {4, 5}},
        {2, "o", {1, 7, 8}},
        {2, "VAL", {3, 4, 5, 6}},
        {2, "vAl", {3, 4, 5, 6}},
        {4, "^CHEV", {3, 4, 5, 6}},
        {4, "eva", {3, 4, 5, 6}},      // anywhere in the key, ignoring case
        {4, "^c.*r$", {4, 5, 7}},
        {4, "^(ca|roi)$", {2, 8}},
        {4, "\\bcor\\b", {7}},         // escapes keep their meaning
        {4, "¥bcor¥b", {7}},           // "¥" stands for a backslash
        {6, "chevalet", {3}},
        {6, "chevalier", {5}},         // the last of equal keys
        {6, "cz", {7}},
        {6, "c", {}},                  // "CA" already sorts after "C"
        {6, "roz", {8}},               // the last block of the file
        {5, "cheval", {}},             // an unknown search type finds nothing
    };
    for (const auto& c : cases) {
        // Messages are cleared per case, so any message found is tied to the term that caused it.
        rec.messages.clear();
        WordListRows rows = lookup("T", 0, c.type, c.term);
        EXPECT_EQ(numbersOf(rows), c.rows) << "type " << c.type << " term " << c.term;
        EXPECT_TRUE(rec.messages.empty()) << c.term << ": " << (rec.messages.empty() ? "" : rec.messages[0]);
    }
}

// The row copies the three fields of ind row 7, key, display text and reference; scrolls is 1 with
// one dictionary and 3 when three are searched below.
TEST_F(Lookup, RowsCarryTheThreeFieldsOfInd) {
    makeT(folders.dictionaryFolder);
    WordListRows rows = lookup("T", 0, 0, "cor");
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0], (WordListRows::Row{"cor", " cor (T)", "T__SDLM__7"}));
    EXPECT_EQ(rows.scrolls, 1);
}

// A list already holding one row is passed straight to the entry point; a term with no hits must
// still leave it empty, so the list is cleared before the search and not only when rows are added.
TEST_F(Lookup, WordListIsEmptiedFirst) {
    makeT(folders.dictionaryFolder);
    WordListRows rows;
    rows.appendRow("old", "old", "old");
    mSrcMod_GetIndex_0Manager(state, folders, "T", "zebra", rows, 0, 0);
    EXPECT_TRUE(rows.rows.empty());
}

// In mode 1 the name "All" followed by two spaces searches every dictionary; the rows come back
// dictionary by dictionary, ordered A, b, C, so case is ignored in the name order.
TEST_F(Lookup, AllCoversEveryCompleteDictionaryInNameOrder) {
    makeT(folders.dictionaryFolder, "b");
    makeT(folders.dictionaryFolder, "A");
    makeT(folders.dictionaryFolder, "C");
    fs::create_directories(folders.dictionaryFolder / "D");             // not complete
    // A complete dictionary whose name starts with a dot is left out.
    makeT(folders.dictionaryFolder, ".hidden");
    WordListRows rows = lookup("All  ", 1, 0, "cor");
    std::vector<std::string> refs;
    for (auto& r : rows.rows) refs.push_back(r.reference);
    EXPECT_EQ(refs, (std::vector<std::string>{"A__SDLM__7", "b__SDLM__7", "C__SDLM__7"}));
    EXPECT_EQ(rows.scrolls, 3);
    EXPECT_EQ(lookup("all  ", 1, 0, "cor").rows.size(), 3u);  // ignoring case
    EXPECT_TRUE(rec.messages.empty());
}

// Each name must give no rows and the single message: an empty folder, a missing name, "All"
// without the two spaces, an unknown group, and names holding "..", even those that would reach T.
TEST_F(Lookup, NoDictionaryMessages) {
    makeT(folders.dictionaryFolder);
    fs::create_directories(folders.dictionaryFolder / "B");
    struct Case {
        const char* name;
        int mode;
    };
    for (const Case& c : {Case{"B", 0}, Case{"X", 0}, Case{"All", 1}, Case{"NoGroup", 1},
                          Case{"../DictionaryFolder/T", 0}, Case{"..", 1}, Case{"T/../T", 0}}) {
        rec.messages.clear();
        EXPECT_TRUE(lookup(c.name, c.mode, 0, "cor").rows.empty()) << c.name;
        EXPECT_EQ(rec.messages, std::vector<std::string>{"No dictionary is avaiblable."}) << c.name;
    }
}

// Neither an empty term nor one that folds to nothing finds rows, for any search type.
TEST_F(Lookup, EmptyTermGivesNothingAndNoMessage) {
    makeT(folders.dictionaryFolder);
    for (int type : {0, 1, 2, 3, 4, 6}) {
        for (const char* term : {"", "\xCC\x81" /* a lone combining accent folds away */}) {
            WordListRows rows = lookup("T", 0, type, term);
            EXPECT_TRUE(rows.rows.empty()) << type;
        }
    }
    // Not even the missing dictionary is reported.
    lookup("Nothing", 0, 0, "");
    // Since the missing dictionary "Nothing" is not reported either, the empty term is dealt with
    // before the dictionary is looked for.
    EXPECT_TRUE(rec.messages.empty());
}

// The pattern does not compile; two dictionaries are searched, yet the message is recorded once.
TEST_F(Lookup, WrongRegularExpressionIsReportedOnce) {
    makeT(folders.dictionaryFolder, "A");
    makeT(folders.dictionaryFolder, "B");
    WordListRows rows = lookup("All  ", 1, 4, "(CHEV");
    EXPECT_TRUE(rows.rows.empty());
    EXPECT_EQ(rec.messages, std::vector<std::string>{"This is a wrong regular expression."});
}

// A is left with a folder in place of its BW file, so only A's suffix scan fails: B still gives
// rows 1 and 7, and one message starting with the reading error is recorded.
TEST_F(Lookup, MissingScanFileReportsAndGoesOn) {
    makeT(folders.dictionaryFolder, "A");
    makeT(folders.dictionaryFolder, "B");
    // Still complete (the item exists), but "BW" is a folder that cannot be read.
    fs::remove(folders.dictionaryFolder / "A" / "BW");
    fs::create_directories(folders.dictionaryFolder / "A" / "BW");
    WordListRows rows = lookup("All  ", 1, 3, "or");
    EXPECT_EQ(numbersOf(rows), (std::vector<int>{1, 7}));
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].rfind("mSrcMod_GetIndex_LoopExitable: cannot read", 0), 0u) << rec.messages[0];

    // A keyword list that does not exist: the two messages of a missing file.
    rec.messages.clear();
    // The fifth argument 3 asks for keyword list 3, which B lacks; the second message names the
    // step that failed.
    EXPECT_TRUE(lookup("B", 0, 1, "c", 3).rows.empty());
    EXPECT_EQ(rec.messages, (std::vector<std::string>{"mSrcMod_sub_GetFWBWFi: no FW/BW file exists.",
                                                      "mSrcMod_GetIndex_OneLetter"}));
    rec.messages.clear();
    // Types 6 and 2 fail the same way, each adding the missing-file message and then one of its
    // own.
    lookup("B", 0, 6, "c", 3);
    lookup("B", 0, 2, "c", 3);
    EXPECT_EQ(rec.messages, (std::vector<std::string>{"mSrcMod_sub_GetFWBWFi: no FW/BW file exists.",
                                                      "mSrcMod_GetIndex_Sporadic: nil object exception",
                                                      "mSrcMod_sub_GetFWBWFi: no FW/BW file exists.",
                                                      "mSrcMod_GetIndex_Contain"}));
}

// Lists KW/FW/3 and KW/BW/3 each hold only COR at row 7, so prefix "c", which finds rows 2 to 7 in
// the main list, now finds row 7 alone.
TEST_F(Lookup, KeywordListsAreReadWhenAsked) {
    fs::path d = makeT(folders.dictionaryFolder);
    writeFile(d / "KW" / "FW" / "3", lines({"1/C__DLM__2", "COR__DLM__7"}));
    writeFile(d / "KW" / "BW" / "3", lines({"1/R__DLM__2", "COR__DLM__7"}));
    EXPECT_EQ(numbersOf(lookup("T", 0, 1, "c", 3)), (std::vector<int>{7}));
    EXPECT_EQ(numbersOf(lookup("T", 0, 3, "or", 3)), (std::vector<int>{7}));
    EXPECT_EQ(numbersOf(lookup("T", 0, 2, "o", 3)), (std::vector<int>{7}));
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(Lookup, DamagedLinesNeverHideTheOtherRows) {
    // Hit numbers below 1, a line without a delimiter, a number past the end
    // of "ind", a header that claims more lines than the file has.
    makeDictionary(folders.dictionaryFolder, "D",
                   lines({"1/C__DLM__7", "CA__DLM__0", "CAB", "COR__DLM__-3", "COR__DLM__2", "CZ__DLM__99"}),
                   lines({"1"}), lines({"ca__DLM__ ca (D)__DLM__D__SDLM__1", "cor__DLM__ cor (D)__DLM__D__SDLM__2"}));
    // Of the five keys in block C only "COR__DLM__2" names a row from 1 to 2, the lines of ind;
    // row 0, the line without a delimiter, row -3 and row 99 are skipped, so every search gives
    // row 2.
    EXPECT_EQ(numbersOf(lookup("D", 0, 1, "c")), (std::vector<int>{2}));
    EXPECT_EQ(numbersOf(lookup("D", 0, 0, "cor")), (std::vector<int>{2}));
    EXPECT_EQ(numbersOf(lookup("D", 0, 2, "c")), (std::vector<int>{2}));
    EXPECT_EQ(numbersOf(lookup("D", 0, 4, "^c")), (std::vector<int>{2}));
    EXPECT_TRUE(rec.messages.empty());
}

// None of these headers gives a usable block: empty, no number, no delimiter, a start of 0, a
// letter where the number goes, a start past the end, a negative start.
TEST_F(Lookup, MalformedHeadersMeanNoBlock) {
    const char* headers[] = {"", "garbage", "1/C", "0/C__DLM__3", "C/1__DLM__3", "5/C__DLM__2",
                             "-4/C__DLM__9"};
    for (const char* h : headers) {
        // D is removed first so each header gets a freshly written dictionary.
        fs::remove_all(folders.dictionaryFolder / "D");
        makeDictionary(folders.dictionaryFolder, "D", lines({h, "CA__DLM__1", "COR__DLM__2"}), lines({h}),
                       lines({"ca__DLM__x__DLM__D__SDLM__1", "cor__DLM__x__DLM__D__SDLM__2"}));
        // Types 0, 1, 3 and 6 all depend on the block, so each finds nothing, and no message is
        // expected.
        for (int type : {0, 1, 3, 6}) EXPECT_TRUE(lookup("D", 0, type, "cor").rows.empty()) << h;
    }
    EXPECT_TRUE(rec.messages.empty());
    // A header whose block runs past the end of the file stops at the end.
    fs::remove_all(folders.dictionaryFolder / "D");
    makeDictionary(folders.dictionaryFolder, "D", lines({"1/C__DLM__500", "CA__DLM__1", "COR__DLM__2"}),
                   lines({"1"}), lines({"ca__DLM__x__DLM__D__SDLM__1", "cor__DLM__x__DLM__D__SDLM__2"}));
    EXPECT_EQ(numbersOf(lookup("D", 0, 1, "c")), (std::vector<int>{1, 2}));
    EXPECT_EQ(numbersOf(lookup("D", 0, 2, "o")), (std::vector<int>{2}));
}

// The FW lines end in CRLF, CR and CRLF, the ind lines in CRLF, and the first display text begins
// with the byte \xFF; both rows are read, and that byte comes back as the three bytes checked
// below.
TEST_F(Lookup, CrAndCrLfLineEndsAndInvalidBytesAreRead) {
    makeDictionary(folders.dictionaryFolder, "D", "1/C__DLM__3\r\nCA__DLM__1\rCOR__DLM__2\r\n", "1\n",
                   "ca__DLM__\xFF ca__DLM__D__SDLM__1\r\ncor__DLM__ cor__DLM__D__SDLM__2\r\n");
    WordListRows rows = lookup("D", 0, 1, "c");
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0].display, "\xEF\xBF\xBD ca");
    EXPECT_EQ(rows.rows[1].reference, "D__SDLM__2");
}

// The first lookup reads T; T is then removed and written again under the same name with a single
// row, and the same lookup must show the new display text rather than rows from the index read
// before.
TEST_F(Lookup, RebuiltDictionaryIsNotReadFromItsOldIndex) {
    makeT(folders.dictionaryFolder);
    EXPECT_EQ(numbersOf(lookup("T", 0, 0, "cor")), (std::vector<int>{7}));
    // Same name, new contents (as a rebuild leaves it).
    fs::remove_all(folders.dictionaryFolder / "T");
    makeDictionary(folders.dictionaryFolder, "T", lines({"1/C__DLM__2", "COR__DLM__1"}), lines({"1/R__DLM__2", "COR__DLM__1"}),
                   lines({"cor__DLM__ new (T)__DLM__T__SDLM__1"}));
    WordListRows rows = lookup("T", 0, 0, "cor");
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0].display, " new (T)");
}

TEST_F(Lookup, BlockOutOfOrderIsScannedLineByLine) {
    // Keys out of order inside block "C": the run rules apply as written.
    makeDictionary(folders.dictionaryFolder, "D",
                   lines({"1/C__DLM__6", "COR__DLM__1", "CA__DLM__2", "CA__DLM__3", "CB__DLM__4", "CA__DLM__5"}),
                   lines({"1"}),
                   lines({"a__DLM__a__DLM__D__SDLM__1", "b__DLM__b__DLM__D__SDLM__2", "c__DLM__c__DLM__D__SDLM__3",
                          "d__DLM__d__DLM__D__SDLM__4", "e__DLM__e__DLM__D__SDLM__5"}));
    EXPECT_EQ(numbersOf(lookup("D", 0, 0, "ca")), (std::vector<int>{2, 3}));   // run ends at "CB"
    EXPECT_EQ(numbersOf(lookup("D", 0, 6, "cb")), (std::vector<int>{}));       // "COR" sorts after "CB"
    EXPECT_EQ(numbersOf(lookup("D", 0, 6, "cz")), (std::vector<int>{5}));
}

// A reference scanner that follows the lookup rules line by line over the
// file itself; the fast lookups must give the same rows on any sorted
// dictionary.
std::vector<int> referenceLookup(const std::vector<std::string>& fwKeys, const std::vector<std::string>& bwKeys,
                                 const std::vector<int>& bwInd, int type, const std::string& term) {
    // Only ASCII letters are upper-cased, which covers the keys made of A to D and the terms made
    // of a to d in the random test.
    auto fold = [](std::string s) {
        for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string t = fold(term);
    std::vector<int> hits;
    // A suffix search walks the BW keys, whose block letter is the last character and whose ind
    // row comes from bwInd; the others walk FW, where key i, counting from 0, is ind row i + 1.
    const bool bw = type == 3;
    const auto& keys = bw ? bwKeys : fwKeys;
    auto indOf = [&](std::size_t i) { return bw ? bwInd[i] : static_cast<int>(i + 1); };
    auto blockChar = [&](const std::string& k) { return bw ? k.back() : k.front(); };
    // The term must not be empty, since front and back are read here; the random test replaces an
    // empty term for this reason.
    const char c = bw ? t.back() : t.front();
    // The block is the first run of keys sharing the term's block letter; on sorted keys each
    // letter's keys lie together, so this run holds them all.
    std::size_t first = 0;
    while (first < keys.size() && blockChar(keys[first]) != c) ++first;
    std::size_t last = first;
    while (last < keys.size() && blockChar(keys[last]) == c) ++last;
    // A containing search ignores the block and tests every key.
    if (type == 2) {
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i].find(t) != std::string::npos) hits.push_back(indOf(i));
    } else if (type == 6) {
        // Rows start at 1, so 0 means no key of the block is at or before the term. For block CA,
        // CB, COR and term CC, CA and CB are kept in turn and COR stops the loop, leaving CB's
        // row.
        int cand = 0;
        for (std::size_t i = first; i < last; ++i) {
            if (keys[i] > t) break;
            cand = indOf(i);
        }
        if (cand) hits.push_back(cand);
    } else {
        auto match = [&](const std::string& k) {
            if (type == 0) return k == t;
            // A one-character term is the block letter itself, so every key of the block matches,
            // as with "c" for type 1 in the table test.
            if (t.size() == 1) return true;
            if (type == 1) return k.compare(0, t.size(), t) == 0;
            return k.size() >= t.size() && k.compare(k.size() - t.size(), t.size(), t) == 0;
        };
        // Once a match has been seen, the first key that fails ends the run even if later keys
        // would match, the rule BlockOutOfOrderIsScannedLineByLine checks.
        bool seen = false;
        for (std::size_t i = first; i < last; ++i) {
            if (match(keys[i])) {
                hits.push_back(indOf(i));
                seen = true;
            } else if (seen) {
                break;
            }
        }
    }
    // Sorting and removing repeats means the fast lookup is expected to give its rows in ascending
    // order with no row twice.
    std::sort(hits.begin(), hits.end());
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    return hits;
}

// Builds an FW or BW header: start line and block letter at each change of first letter (last
// letter for BW), then one past the last line. Keys AB, AC, BA give "1/A__DLM__3/B__DLM__4".
std::string header(const std::vector<std::string>& keys, bool bw) {
    std::string h;
    // No key letter is the zero character, so the first key always opens a block.
    char cur = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        char c = bw ? keys[i].back() : keys[i].front();
        if (c != cur) {
            h += std::to_string(i + 1) + "/" + c + "__DLM__";
            cur = c;
        }
    }
    return h + std::to_string(keys.size() + 1);
}

TEST_F(Lookup, FastLookupsAgreeWithTheLineByLineRules) {
    // The fixed seed makes the 400 keys of one to five letters A to D, repeats included, and the
    // 300 terms the same on every run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> len(1, 5), letter(0, 3);
    std::vector<std::string> keys;
    for (int i = 0; i < 400; ++i) {
        std::string k;
        for (int j = len(rng); j > 0; --j) k.push_back(static_cast<char>('A' + letter(rng)));
        keys.push_back(k);
    }
    std::sort(keys.begin(), keys.end());
    // The header takes the first line of FW, so key i, counting from 1, is FW line i and ind row
    // i.
    std::vector<std::string> fw = {header(keys, false)}, ind;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        fw.push_back(keys[i] + "__DLM__" + std::to_string(i + 1));
        ind.push_back(keys[i] + "__DLM__x__DLM__R__SDLM__" + std::to_string(i + 1));
    }
    std::vector<std::size_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // BW order is the keys' reversed spelling, with equal keys kept in ind order; bwInd records
    // each key's ind row.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        std::string ra(keys[a].rbegin(), keys[a].rend()), rb(keys[b].rbegin(), keys[b].rend());
        return ra != rb ? ra < rb : a < b;
    });
    std::vector<std::string> bwKeys;
    std::vector<int> bwInd;
    for (std::size_t i : order) {
        bwKeys.push_back(keys[i]);
        bwInd.push_back(static_cast<int>(i + 1));
    }
    std::vector<std::string> bw = {header(bwKeys, true)};
    for (std::size_t i = 0; i < bwKeys.size(); ++i) bw.push_back(bwKeys[i] + "__DLM__" + std::to_string(bwInd[i]));
    makeDictionary(folders.dictionaryFolder, "R", lines(fw), lines(bw), lines(ind));

    for (int q = 0; q < 300; ++q) {
        std::string term;
        // On odd rounds the length can fall to 0, and such a term becomes "b"; terms are lower
        // case to exercise case folding.
        for (int j = len(rng) - (q % 2); j > 0; --j) term.push_back(static_cast<char>('a' + letter(rng)));
        if (term.empty()) term = "b";
        for (int type : {0, 1, 2, 3, 6}) {
            EXPECT_EQ(numbersOf(lookup("R", 0, type, term)), referenceLookup(keys, bwKeys, bwInd, type, term))
                << "type " << type << " term " << term;
        }
        // A pattern search agrees with a substring search for a plain word,
        // also for patterns that must be checked key by key.
        std::vector<int> partial = numbersOf(lookup("R", 0, 2, term));
        EXPECT_EQ(numbersOf(lookup("R", 0, 4, term)), partial) << term;
        // The lookahead matches where the term does, so its rows must equal those of the plain
        // substring search.
        EXPECT_EQ(numbersOf(lookup("R", 0, 4, "(?=" + term + ")")), partial) << term;
        // "\z" and "$" must both anchor at the end of each key, giving the same rows.
        EXPECT_EQ(numbersOf(lookup("R", 0, 4, term + "\\z")), numbersOf(lookup("R", 0, 4, term + "$"))) << term;
    }
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(Lookup, PartialAndPatternSearchesOfLargeFilesKeepTheirOrder) {
    // Enough keys for the scan to be split into several stretches; the
    // dictionary is named twice in a group, so its rows come twice.
    const int n = 60000;
    // One block K holds all 60000 keys, K000001X to K060000X, and ind row i holds key i.
    std::vector<std::string> fw = {"1/K__DLM__" + std::to_string(n + 1)}, ind;
    std::vector<int> expected;
    for (int i = 1; i <= n; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "K%06dX", i);
        fw.push_back(std::string(key) + "__DLM__" + std::to_string(i));
        ind.push_back(std::string(key) + "__DLM__x__DLM__L__SDLM__" + std::to_string(i));
        // A key contains "5X" when its number ends in 5, so rows 5, 15, 25 and so on are expected.
        if (i % 10 == 5) expected.push_back(i);
    }
    makeDictionary(folders.dictionaryFolder, "L", lines(fw), lines({"1"}), lines(ind));
    // Group G names L twice, so the expected rows are the list followed by the same list again.
    writeFile(folders.dictionaryGroupFolder / "G" / "index.txt", "L\nL\n");
    std::vector<int> twice = expected;
    twice.insert(twice.end(), expected.begin(), expected.end());
    EXPECT_EQ(numbersOf(lookup("G", 1, 2, "5x")), twice);
    EXPECT_EQ(numbersOf(lookup("G", 1, 4, "5X$")), twice);
    EXPECT_EQ(numbersOf(lookup("G", 1, 4, "5(?=X)")), twice);  // checked key by key
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(Lookup, PatternsThatCrossKeysAreCheckedKeyByKey) {
    makeT(folders.dictionaryFolder);
    // "\s" and "[^X]" can run over the end of a key when all keys are
    // searched at once; a key alone decides.
    EXPECT_EQ(numbersOf(lookup("T", 0, 4, "R\\sC")), (std::vector<int>{}));
    EXPECT_EQ(numbersOf(lookup("T", 0, 4, "OR[^X]")), (std::vector<int>{}));
    EXPECT_EQ(numbersOf(lookup("T", 0, 4, "A[^X]*$")), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(numbersOf(lookup("T", 0, 4, "(?>A[^Z]*)$")), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // "\z" matches only at a key's own end, and row 8 alone ends in I.
    EXPECT_EQ(numbersOf(lookup("T", 0, 4, "I\\z")), (std::vector<int>{8}));
    // No key is empty, so "^$" finds nothing.
    EXPECT_EQ(numbersOf(lookup("T", 0, 4, "^$")), (std::vector<int>{}));
}

}  // namespace
