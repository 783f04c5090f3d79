// The gathering with its paragraphs marked on worker threads against the
// one-at-a-time gathering, on real texts of the corpora: the same page,
// messages, polls and calls to the windows, also when cancelled.
#include "core/results/corpus_fixture.h"

#include "core/results/results.h"

using namespace tarsivel;
using namespace tarsivel::testing;

namespace {

struct Recorder : QuotationTarget {
    std::vector<std::string> calls;
    std::string body, summary;
    void showWait() override { calls.push_back("show"); }
    void hideWait() override { calls.push_back("hide"); }
    bool edElStyle() override {
        calls.push_back("edel");
        return false;
    }
    void deliver(const std::string& b, const std::string& s) override {
        calls.push_back("deliver");
        body = b;
        summary = s;
    }
};

struct Gathered {
    GatherOutcome outcome;
    Recorder target;
    std::vector<std::string> messages;
    long polls = 0;
};

class ParallelGather : public CorpusTest {
protected:
    void SetUp() override {
        CorpusTest::SetUp();
        TARSIVEL_SKIP_WITHOUT_CORPORA();
        buildDictionaries({{"Aimeri", "old-french/ed_AimeriD.txt"}, {"Theog", "greek/hesiod-theogony.txt"}});
    }

    // The result area of every word that a pattern finds in both texts.
    std::string area(const std::string& pattern) {
        WordListRows rows;
        mSrcMod_GetIndex_0Manager(state, folders, kAllDictionaries, pattern, rows, kDicModeGroup, kSearchRegEx);
        std::vector<std::string> refs;
        for (const auto& r : rows.rows) refs.push_back(r.reference);
        return mSrcMod_GetText(state, folders, refs);
    }

    Gathered gather(const std::string& text, int context, std::size_t workers, long cancelAfterPolls = -1) {
        state.dropCaches();
        rec.messages.clear();
        rec.polls = 0;
        rec.cancelAfterPolls = cancelAfterPolls;
        Gathered run;
        run.outcome = gatherQuotations(state, folders, text, context, "term", "All  ", run.target, workers);
        run.messages = rec.messages;
        run.polls = rec.polls;
        return run;
    }

    static void expectSame(const Gathered& a, const Gathered& b, const std::string& what) {
        EXPECT_EQ(a.target.body, b.target.body) << what;
        EXPECT_EQ(a.target.summary, b.target.summary) << what;
        EXPECT_EQ(a.target.calls, b.target.calls) << what;
        EXPECT_EQ(a.messages, b.messages) << what;
        EXPECT_EQ(a.polls, b.polls) << what;
        EXPECT_EQ(a.outcome.cancelled, b.outcome.cancelled) << what;
        EXPECT_EQ(a.outcome.articles, b.outcome.articles) << what;
        EXPECT_EQ(a.outcome.cases, b.outcome.cases) << what;
    }
};

TEST_F(ParallelGather, SamePageMessagesAndPollsAsOneBlockAtATime) {
    // Words of both texts, then pieces that switch between the texts, name
    // a missing dictionary, hold a number that is none, or are no block.
    std::string text = area("^(A|C|E|Θ|Κ)");
    const std::string aimeri = text.substr(0, text.find("\n\n") + 2);
    text += "not a block\n\n" + aimeri + "θεῶν\t(Theog)\t[2]\t\t5, 900000\n\n" + aimeri +
            "x\t(Missing)\t[1]\t\t3\n\n" + "y\t(Aimeri)\t[3]\t\t1, zz, 7\n\n" + aimeri + "\n\n";
    const Gathered one = gather(text, 2, 1);
    ASSERT_GT(one.outcome.articles, 300u);
    ASSERT_GT(one.target.body.size(), 500000u);
    EXPECT_EQ(one.messages, (std::vector<std::string>{"mSrcMod_GetQtxHtml: no dictionary named \"Missing\" was found.",
                                                      "mDataMod_IntArrayFromStrArray: Something wrong"}));
    for (std::size_t workers : {2, 8}) {
        for (int context : {0, 2, 10}) {
            const Gathered base = context == 2 ? one : gather(text, context, 1);
            expectSame(gather(text, context, workers), base,
                       "workers " + std::to_string(workers) + ", context " + std::to_string(context));
        }
    }
    // A cancel at the first poll, in the middle, at the last block and
    // after the last piece drops everything at the same point.
    for (long k : {0L, one.polls / 2, one.polls - 2, one.polls - 1}) {
        const Gathered a = gather(text, 1, 1, k), b = gather(text, 1, 4, k);
        EXPECT_TRUE(a.outcome.cancelled) << k;
        expectSame(b, a, "cancel after poll " + std::to_string(k));
    }
}

}  // namespace

namespace {

// Narrowing an area compiles its pattern once and reads a dictionary's
// "qtxS" once for the blocks of one name in a row; block for block it must
// keep what mSrcMod_NarrowDown keeps, with the same messages.
TEST_F(ParallelGather, NarrowingAgreesWithNarrowingEachBlock) {
    std::string text = area("^(A|C|E|Θ|Κ)");
    const std::string aimeri = text.substr(0, text.find("\n\n") + 2);
    text += "θεῶν\t(Theog)\t[2]\t\t5, 900000\n\n" + aimeri + "x\t(Missing)\t[1]\t\t3\n\n" +
            "y\t(Aimeri)\t[3]\t\t1, zz, 7, 0\n\n" + aimeri;
    for (const auto& [term, type] : {std::pair<std::string, int>{"et|que", 0}, {"θε", 1}, {"ent", 3}, {"o.s", 2}}) {
        // Block by block, as the one-block routine narrows them.
        state.dropCaches();
        rec.messages.clear();
        std::string expected;
        for (std::string_view piece : splitResultPieces(text)) {
            const std::optional<ResultBlock> b = readResultBlock(piece);
            if (!b) continue;
            std::vector<int32_t> lines = blockLineNumbers(b->linesField);
            if (lines.empty() || !mSrcMod_NarrowDown(state, folders, b->dicName, lines, term, type)) continue;
            std::string joined;
            for (int32_t n : lines) joined += (joined.empty() ? "" : ", ") + std::to_string(n);
            expected += std::string(b->wordField) + "\t" + std::string(b->dicField) + "\t[" +
                        std::to_string(lines.size()) + "]\t\t" + joined + "\n\n";
        }
        const std::vector<std::string> messages = rec.messages;
        state.dropCaches();
        rec.messages.clear();
        const NarrowResult got = narrowResultArea(state, folders, text, term, type);
        EXPECT_EQ(got.outcome, NarrowOutcome::Narrowed) << term;
        EXPECT_EQ(got.text, expected) << term;
        EXPECT_FALSE(got.text.empty()) << term;
        EXPECT_EQ(rec.messages, messages) << term;
    }
}

}  // namespace
