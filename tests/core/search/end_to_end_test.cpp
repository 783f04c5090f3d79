// A real text of the corpora, built with the builder, then searched.
#include "search_fixture.h"
#include "support/corpora.h"
#include "support/decomposed.h"

#include "core/builder/builder.h"
#include "core/search/search.h"
#include "core/util/casefold.h"
#include "core/util/lines.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

using namespace tarsivel;
using namespace tarsivel::testing;

namespace {

// Fixture that builds the dictionary "AimeriD" from a corpus text before each test and offers
// set-based lookups; tests are skipped when the corpora are absent.
class EndToEnd : public SearchTest {
protected:
    const std::string name = "AimeriD";

    void SetUp() override {
        SearchTest::SetUp();
        // Skipping must come before the build, or the missing corpus text would fail the build
        // assertion instead of skipping the test.
        TARSIVEL_SKIP_WITHOUT_CORPORA();
        mDDMod_OpenThisModule();
        NullBuildObserver log;
        const fs::path text = test::corporaDir() / "old-french" / "ed_AimeriD.txt";
        // Every test relies on this build having succeeded with no messages recorded.
        ASSERT_EQ(mDDMod_MakeDicFromText(text, folders.dictionaryFolder, name, log, {}, 0, true, false),
                  BuildOutcome::Built);
        ASSERT_TRUE(rec.messages.empty());
    }

    // Row references go into a set, so comparisons between search types ignore order and
    // duplicates.
    std::set<std::string> refs(int type, const std::string& term) {
        std::set<std::string> out;
        for (const auto& r : lookup(name, 0, type, term).rows) out.insert(r.reference);
        return out;
    }
    // std::includes needs both ranges sorted, which std::set guarantees.
    static bool includes(const std::set<std::string>& big, const std::set<std::string>& small) {
        return std::includes(big.begin(), big.end(), small.begin(), small.end());
    }
};

// Fields of a result block.
std::vector<std::string> fields(const std::string& block) {
    // Splitting on tabs keeps an empty field between two tabs, so "roi\t(D)\t[2]\t\t3, 8" gives
    // five fields, the fourth empty.
    std::vector<std::string> f;
    std::stringstream ss(block);
    std::string item;
    while (std::getline(ss, item, '\t')) f.push_back(item);
    return f;
}

TEST_F(EndToEnd, WordsAreFoundAndTheirLinesQuotedAndNarrowed) {
    for (const std::string word : {"roi", "chevaliers", "Aymeri", "Nerbone"}) {
        WordListRows rows = lookup(name, 0, 0, word);
        ASSERT_FALSE(rows.rows.empty()) << word;
        for (const auto& row : rows.rows) {
            EXPECT_TRUE(casefold::ciEquals(row.headword, word)) << row.headword;
            std::string text = mSrcMod_GetText(state, folders, {row.reference});
            ASSERT_GE(text.size(), 2u);
            // The two trailing characters are dropped so the last field holds only the line
            // numbers, not the block's ending line feeds.
            std::vector<std::string> f = fields(text.substr(0, text.size() - 2));
            ASSERT_EQ(f.size(), 5u) << text;
            // Field 1 is the dictionary name in parentheses.
            EXPECT_EQ(f[1], std::string("(").append(name).append(")"));
            // "[count]" and one line number per occurrence.
            std::vector<int32_t> numbers;
            std::stringstream ns(f[4]);
            // std::stoi skips leading blanks, so the " 8" in "3, 8" reads as 8.
            for (std::string n; std::getline(ns, n, ',');) numbers.push_back(std::stoi(n));
            // The bracketed count must equal the number of listed lines, repeats included.
            EXPECT_EQ(f[2], std::string("[").append(std::to_string(numbers.size())).append("]"));
            // Every line holds the word: narrowing by the word keeps them all.
            std::vector<int32_t> kept = numbers;
            // Narrowing by the block's own word with type 0 must keep every number, repeats too.
            EXPECT_TRUE(mSrcMod_NarrowDown(state, folders, name, kept, f[0], 0));
            EXPECT_EQ(kept, numbers) << word;
            // The quotation marks the word in every paragraph.
            std::vector<int32_t> unique = numbers;
            // std::unique removes only adjacent repeats, so a line listed twice in a row is quoted
            // once, giving one paragraph per listed line.
            unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
            std::string html = mSrcMod_GetQtxHtml(state, folders, name, f[0], unique, 1, false);
            std::size_t paragraphs = 0, marked = 0;
            // Each "p1" paragraph is counted, and counted as marked only if a targetstring falls
            // before its closing tag.
            for (std::size_t p = html.find("<p class=\"p1\">"); p != std::string::npos;
                 p = html.find("<p class=\"p1\">", p + 1)) {
                ++paragraphs;
                std::size_t end = html.find("</p>", p);
                if (html.substr(p, end - p).find("<targetstring>") != std::string::npos) ++marked;
            }
            EXPECT_EQ(paragraphs, unique.size());
            EXPECT_EQ(marked, unique.size()) << word;
        }
    }
    EXPECT_TRUE(rec.messages.empty()) << rec.messages.front();
}

// The term choices show the types: 1 matches word starts ("cheval"), 3 word ends ("valier"), 2 any
// inner part ("evali"), and 4 a pattern, which with anchors must agree with types 0, 1 and 3.
TEST_F(EndToEnd, SearchTypesAgreeOnARealDictionary) {
    const auto exact = refs(0, "chevalier");
    ASSERT_FALSE(exact.empty());
    EXPECT_TRUE(includes(refs(1, "cheval"), exact));
    EXPECT_TRUE(includes(refs(3, "valier"), exact));
    EXPECT_TRUE(includes(refs(2, "evali"), exact));
    EXPECT_EQ(refs(4, "^chevalier$"), exact);
    EXPECT_EQ(refs(4, "^chev"), refs(1, "chev"));
    EXPECT_EQ(refs(4, "ier$"), refs(3, "ier"));
    EXPECT_EQ(refs(2, "ier"), refs(4, "ier"));
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(EndToEnd, EveryKeyFindsItsOwnEntries) {
    // Each key of "FW" (a sample), looked up exactly, gives the rows of
    // exactly the data lines with that key; its nearest entry is its last one.
    std::vector<std::string> fw;
    ASSERT_TRUE(readAllLines(folders.dictionaryFolder / name / "FW", fw));
    std::map<std::string, std::vector<int>> byKey;
    for (std::size_t k = 1; k < fw.size(); ++k) {
        auto d = fw[k].find("__DLM__");
        byKey[fw[k].substr(0, d)].push_back(std::stoi(fw[k].substr(d + 7)));
    }
    std::size_t i = 0;
    for (const auto& [key, lines] : byKey) {
        // Only every 25th key in sorted order is checked: i = 0, 25, 50 and so on.
        if (i++ % 25) continue;
        WordListRows rows = lookup(name, 0, 0, key);
        EXPECT_EQ(rows.rows.size(), lines.size()) << key;
        for (const auto& r : rows.rows)
            EXPECT_TRUE(casefold::ciEquals(mSrcMod_NormalizeSearchStr(r.headword), key)) << key;
        // Type 6 must return exactly one row, whose normalized headword equals the key.
        WordListRows nearest = lookup(name, 0, 6, key);
        ASSERT_EQ(nearest.rows.size(), 1u) << key;
        EXPECT_TRUE(casefold::ciEquals(mSrcMod_NormalizeSearchStr(nearest.rows[0].headword), key)) << key;
    }
    EXPECT_TRUE(rec.messages.empty());
}

// Built keys and typed terms are upper-cased alike: the letters with iota
// subscript are found in either case by every search type.
TEST_F(SearchTest, GreekIotaSubscriptFoundInEitherCase) {
    // Two text lines, each holding words with a small iota subscript.
    writeFile(root / "g.txt", "λόγῳ ᾅδης\nβουλῃ θεᾳ\n");
    NullBuildObserver log;
    ASSERT_EQ(mDDMod_MakeDicFromText(root / "g.txt", folders.dictionaryFolder, "G", log, {}, 0, false, false),
              BuildOutcome::Built);
    struct Case { int type; const char* term; const char* headword; };
    // Terms in lower or upper case must find the same upper-cased headword, where the iota
    // subscript appears in its capital form.
    const Case cases[] = {
        {0, "λόγῳ", "ΛΌΓῼ"}, {0, "ΛΌΓῼ", "ΛΌΓῼ"}, {1, "ᾅδ", "ᾍΔΗΣ"}, {3, "ῃ", "ΒΟΥΛῌ"},
        {3, "Εᾳ", "ΘΕᾼ"},    {2, "όγῳ", "ΛΌΓῼ"}, {4, "γῳ$", "ΛΌΓῼ"},
    };
    for (const auto& c : cases) {
        WordListRows rows = lookup("G", 0, c.type, c.term);
        ASSERT_EQ(rows.rows.size(), 1u) << c.type << " " << c.term;
        EXPECT_EQ(rows.rows[0].headword, c.headword);
    }
    std::vector<int32_t> kept = {1, 2};
    EXPECT_TRUE(mSrcMod_NarrowDown(state, folders, "G", kept, "θεᾳ", 0));
    EXPECT_EQ(kept, std::vector<int32_t>{2});
    EXPECT_TRUE(rec.messages.empty());
}

// A text stored decomposed and terms typed either way meet in composed
// form: every search type and narrowing find the words.
TEST_F(SearchTest, DecomposedTextAndTermsMeetComposed) {
    // The text is written in decomposed form, so the build itself must compose it.
    writeFile(root / "g.txt", test::decomposed("ἀρετὴν θεός\nκαὶ παῖς ἀρετῆς\n"));
    NullBuildObserver log;
    ASSERT_EQ(mDDMod_MakeDicFromText(root / "g.txt", folders.dictionaryFolder, "G", log, {}, 0, false, false),
              BuildOutcome::Built);
    struct Case { int type; const char* term; std::vector<std::string> headwords; };
    const Case cases[] = {
        {0, "θεός", {"ΘΕΌΣ"}},  {1, "ἀρετ", {"ἈΡΕΤῊΝ", "ἈΡΕΤῆΣ"}}, {2, "ρετὴ", {"ἈΡΕΤῊΝ"}},
        {3, "αῖς", {"ΠΑῖΣ"}},   {4, "^ἀρετ.ν$", {"ἈΡΕΤῊΝ"}},        {6, "καὶ", {"ΚΑῚ"}},
    };
    for (const auto& c : cases) {
        // Each term is tried composed and decomposed, and both forms must give the same headwords.
        for (const std::string& term : {std::string(c.term), test::decomposed(c.term)}) {
            SCOPED_TRACE(std::to_string(c.type) + " " + term);
            std::vector<std::string> found;
            for (const auto& row : lookup(kAllDictionaries, 1, c.type, term).rows) found.push_back(row.headword);
            EXPECT_EQ(found, c.headwords);
        }
    }
    for (const std::string& term : {std::string("παῖς"), test::decomposed("παῖς")}) {
        std::vector<int32_t> kept = {1, 2};
        EXPECT_TRUE(mSrcMod_NarrowDown(state, folders, "G", kept, term, 0));
        EXPECT_EQ(kept, std::vector<int32_t>{2});
        // The decomposed form must also compile as a pattern for type 1.
        EXPECT_TRUE(mSrcMod_NarrowDownPatternCompiles(term, 1));
    }
    EXPECT_TRUE(rec.messages.empty());
}

}  // namespace
