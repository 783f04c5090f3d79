// Runs the built tarsivel-harness on the verbs of the shared utilities.
#include "support/harness_run.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Result = tarsivel::testing::HarnessResult;

// An empty fixture: run, err and the result type all come from HarnessRun.
class HarnessUtil : public tarsivel::testing::HarnessRun {};

} // namespace

TEST_F(HarnessUtil, Fold) {
    struct Case { const char* routine; const char* in; const char* out; };
    // Each case passes the routine name after the fold verb and feeds the input on standard input.
    const Case cases[] = {
        {"KatakanaToHiragana", "カセー", "かセー"},
        {"ToFullWidthLetters", "Ab1", "Ａｂ1"},
        {"ToHalfWidthLetters", "Ａｂ", "Ab"},
        {"ToHalfWidthSymbols", "“a”", "“a\""},
        {"ToHalfWidthDigits", "１，２．", "1,2."},
        {"ToHalfWidthSpace", "a\u3000b", "a b"},
        {"RemoveAccents", "Straße\n", "Strasse\n"},  // nothing added, nothing lost
        {"ReverseString", "éa", "aé"},
        {"Capitalize", "«ÉNÉAS»", "«Énéas»"},
        {"Upper", "straße", "STRAßE"},
        {"Lower", "ÉTÉ", "été"},
        {"Upper", "λόγῳ ᾅδης", "ΛΌΓῼ ᾍΔΗΣ"},  // iota subscript: the simple mapping
        {"Lower", "ΛΌΓῼ İ", "λόγῳ i"},
    };
    // Each case must give status 0 and exactly the expected bytes, so a trailing newline in the
    // input must come back with no newline added or lost.
    for (const auto& c : cases) {
        Result r = run({"fold", c.routine}, c.in);
        EXPECT_EQ(r.status, 0) << c.routine;
        EXPECT_EQ(r.out, c.out) << c.routine;
    }
    // An unknown routine name, or no routine at all, gives status 2.
    EXPECT_EQ(run({"fold", "Nothing"}).status, 2);
    EXPECT_EQ(run({"fold"}).status, 2);
}

TEST_F(HarnessUtil, ReplaceAllPositionsCompare) {
    // x* matches the empty string before a and matches x itself, which gives -a-, with no further
    // empty match added at the end.
    Result r = run({"replace-all", "x*", "-"}, "ax");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "-a-");
    // The CR LF of the input comes back as a single LF.
    EXPECT_EQ(run({"replace-all", "(roi)", "<\\1>"}, "le roi\r\n").out, "le <roi>\n");

    // Each hit prints its start and end in characters, and the search ignores case by default, so
    // Ab is found in xaBy at 1..3.
    EXPECT_EQ(run({"positions", "Ab"}, "xaBy").out, "1 3\n");
    // --bytewise counts bytes, so é, which is two bytes, spans 1..3.
    EXPECT_EQ(run({"positions", "--bytewise", "é"}, "aé").out, "1 3\n");
    // ^a matches once in each remainder of the text, which gives three hits.
    EXPECT_EQ(run({"positions", "--regex", "^a"}, "aaa").out, "0 1\n1 2\n2 3\n");
    EXPECT_EQ(run({"positions", "--regex", "--case-sensitive", "A"}, "aA").out, "1 2\n");
    // A pattern that fails to compile gives status 1 and no standard output. The message goes to
    // the error stream, starting with "message: ".
    r = run({"positions", "--regex", "(a"}, "aaa");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(err().rfind("message: ", 0), 0u) << err();
    // --regex and --bytewise together are refused with status 2, as is positions with no term.
    EXPECT_EQ(run({"positions", "--regex", "--bytewise", "a"}).status, 2);
    EXPECT_EQ(run({"positions"}).status, 2);

    // compare prints -1, 0 or 1 and ignores case, so abc against ABD gives -1 because c comes
    // before D.
    EXPECT_EQ(run({"compare", "abc", "ABD"}).out, "-1\n");
    // Final and medial sigma compare equal, as do ῳ and ῼ.
    EXPECT_EQ(run({"compare", "Σ", "ς"}).out, "0\n");
    EXPECT_EQ(run({"compare", "ῳ", "ῼ"}).out, "0\n");
    EXPECT_EQ(run({"compare", "é", "f"}).out, "1\n");
    // -- ends the options, so -x and - are compared as texts.
    EXPECT_EQ(run({"compare", "--", "-x", "-"}).out, "1\n");
    EXPECT_EQ(run({"compare", "a"}).status, 2);
}
