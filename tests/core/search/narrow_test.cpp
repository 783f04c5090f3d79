/*
 * Checks mSrcMod_NarrowDown, which keeps from a list of line numbers those whose line in the
 * dictionary's qtxS file matches a pattern built from the term and search type, and the helpers
 * that build and test that pattern. Every test starts from dictionary D, whose six numbered qtxS
 * lines are written in SetUp.
 */
#include "search_fixture.h"

#include "core/search/search.h"

using namespace tarsivel;
using namespace tarsivel::testing;

namespace {

class Narrow : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        makeT(folders.dictionaryFolder, "D");
        writeFile(folders.dictionaryFolder / "D" / "qtxS",
                  lines({"1 LE ROI VINT ", "2 LI ROIS ", "3 DESROI ", "4 ETE A VENU ", "5 AXB ", "6 RIEN "}));
    }
    // The numbers left, or {-1} when the call returned false.
    std::vector<int32_t> narrow(std::vector<int32_t> numbers, const std::string& term, int type) {
        bool left = mSrcMod_NarrowDown(state, folders, "D", numbers, term, type);
        if (!left) {
            // A false result must come either with an emptied list or with a recorded message.
            EXPECT_TRUE(numbers.empty() || !rec.messages.empty());
            return {-1};
        }
        return numbers;
    }
};

TEST_F(Narrow, PatternsBySearchType) {
    struct Case {
        int type;
        const char* term;
        std::vector<int32_t> left;
    };
    const std::vector<int32_t> all = {1, 2, 3, 4, 5, 6};
    const Case cases[] = {
        {0, "roi", {1}},
        {1, "roi", {1, 2}},
        {3, "roi", {1, 3}},
        {2, "roi", {1, 2, 3}},
        {4, "a.b", {5}},
        {2, "été", {4}},      // accents folded, case ignored
        {0, "ÉTÉ", {4}},
        {0, "zzz", {-1}},
        // The boundaries bind every alternative of the term.
        {0, "roi|rei", {1}},
        {3, "roi|rei", {1, 3}},
        {1, "oi|roi", {1, 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(narrow(all, c.term, c.type), c.left) << c.type << " " << c.term;
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(Narrow, OrderAndRepeatsStayAndOutsideNumbersDoNotMatch) {
    // Numbers 0, -5, 7 and 99 are not lines of the six-line file and are dropped; the rest keep
    // their order and repeats.
    EXPECT_EQ(narrow({2, 1, 2, 0, -5, 7, 99, 1}, "roi", 1), (std::vector<int32_t>{2, 1, 2, 1}));
    EXPECT_EQ(narrow({0}, "", 4), (std::vector<int32_t>{-1}));  // line 0 is not a line of the file
}

TEST_F(Narrow, WrongPatternReportsAndKeepsTheList) {
    std::vector<int32_t> numbers = {1, 2};
    EXPECT_FALSE(mSrcMod_NarrowDown(state, folders, "D", numbers, "roi(", 2));
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(rec.messages,
              std::vector<std::string>{"mSrcMod_NarrowDown: The regular expression search pattern is wrong !"});
    // The helpers let a term be tested alone: compile check, error text and built pattern, where
    // type 7 returns the term unchanged.
    EXPECT_FALSE(mSrcMod_NarrowDownPatternCompiles("roi(", 0));
    EXPECT_FALSE(mSrcMod_NarrowDownPatternError("[", 4).empty());
    EXPECT_TRUE(mSrcMod_NarrowDownPatternCompiles("roi", 0));
    EXPECT_EQ(mSrcMod_NarrowDownPattern("été", 0), "\\b(?:ete)\\b");
    EXPECT_EQ(mSrcMod_NarrowDownPattern("x", 1), "\\b(?:x)");
    EXPECT_EQ(mSrcMod_NarrowDownPattern("x", 3), "(?:x)\\b");
    EXPECT_EQ(mSrcMod_NarrowDownPattern("x", 7), "x");
    // A term that does not compile on its own is refused even where the
    // group would make it compile.
    EXPECT_FALSE(mSrcMod_NarrowDownPatternCompiles("roi)(rei", 0));
    EXPECT_FALSE(mSrcMod_NarrowDownPatternCompiles("roi)|(?:rei", 3));
}

TEST_F(Narrow, MissingOrChangedSearchCopy) {
    EXPECT_EQ(narrow({1, 6}, "rien", 0), (std::vector<int32_t>{6}));
    // Rebuilt under the same name: the new text is used.
    writeFile(folders.dictionaryFolder / "D" / "qtxS", lines({"1 RIEN DU TOUT ", "2 X "}));
    EXPECT_EQ(narrow({1, 6}, "rien", 0), (std::vector<int32_t>{1}));
    // Missing: reported, false, list unchanged.
    fs::remove(folders.dictionaryFolder / "D" / "qtxS");
    std::vector<int32_t> numbers = {1, 2};
    EXPECT_FALSE(mSrcMod_NarrowDown(state, folders, "D", numbers, "rien", 0));
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].rfind("mSrcMod_NarrowDown: cannot read", 0), 0u);
    // Back again: read again.
    writeFile(folders.dictionaryFolder / "D" / "qtxS", lines({"1 X ", "2 RIEN "}));
    EXPECT_EQ(narrow({1, 2}, "rien", 0), (std::vector<int32_t>{2}));
}

}  // namespace
