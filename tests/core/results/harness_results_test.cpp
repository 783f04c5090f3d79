// The harness verbs over a result area: gather and narrow-area.
#include "support/harness_run.h"

#include "core/builder/builder.h"
#include "core/util/services.h"

namespace fs = std::filesystem;
using namespace tarsivel;
using namespace tarsivel::testing;

namespace {

// Each test gets a dictionary folder holding one dictionary, D, built from a three-line text, and
// runs the harness verbs against it.
class HarnessResults : public HarnessRun {
protected:
    std::string dics;
    void SetUp() override {
        HarnessRun::SetUp();
        if (IsSkipped()) return;
        const fs::path root = dir.path().toStdString();
        dics = (root / "DictionaryFolder").string();
        fs::create_directories(dics);
        std::ofstream(root / "D.txt") << "Li rois vint.\nAmor.\nLe roi & li rei.\n";
        RecordingServices rec;
        ScopedServices scoped(rec);
        mDDMod_OpenThisModule();
        NullBuildObserver log;
        ASSERT_EQ(mDDMod_MakeDicFromText(root / "D.txt", dics, "D", log, {}, 0, false, false), BuildOutcome::Built);
    }
};

TEST_F(HarnessResults, Gather) {
    const std::string area = "roi\t(D)\t[2]\t\t3, 3\n\nnot a block\n\n";
    HarnessResult r = run({"gather", "--dictionary-folder", dics, "--context", "0", "--term", "ro",
                           "--dictionary-label", "All  "},
                          area);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "<p><articletitle>\u00ABroi\u00BB in D</articletitle></p>1 cases.\n"
              "<p class=\"p1\">Le <targetstring>roi</targetstring> &amp; li rei. <br>\n"
              "<span class=\"Apple-tab-span\">\t</span> <poemtitle>(D</poemtitle>)</p>\n");
    // The summary goes to standard error and keeps the label's trailing spaces as given.
    EXPECT_EQ(err(), "summary: ro in All  : 1 articles, 1 cases.\n");
    // The default context is 1; a message makes the exit status 1.
    r = run({"gather", "--dictionary-folder", dics}, "roi\t(D)\t[1]\t\t2, x");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Li rois vint. <br>\nAmor. <br>\nLe <targetstring>roi"), std::string::npos) << r.out;
    EXPECT_EQ(err(), "message: mDataMod_IntArrayFromStrArray: Something wrong\nsummary:  in : 1 articles, 1 cases.\n");
    // An area of only blank pieces gives an empty page.
    EXPECT_EQ(run({"gather", "--dictionary-folder", dics}, "\n\n").out, "");
    // A negative context or a missing dictionary folder is a usage error, status 2.
    EXPECT_EQ(run({"gather", "--dictionary-folder", dics, "--context", "-1"}).status, 2);
    EXPECT_EQ(run({"gather"}).status, 2);
}

TEST_F(HarnessResults, NarrowArea) {
    const std::string area = "li\t(D)\t[3]\t\t1, 3, 3\n\nnote\n\n";
    HarnessResult r = run({"narrow-area", "--dictionary-folder", dics, "--type", "0", "rei|rois"}, area);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "li\t(D)\t[3]\t\t1, 3, 3\n\nnote\n\n");
    r = run({"narrow-area", "--dictionary-folder", dics, "--type", "0", "rei"}, area);
    EXPECT_EQ(r.out, "li\t(D)\t[2]\t\t3, 3\n\nnote\n\n");
    // A refused pattern: exit 1, the area unchanged, the message once.
    r = run({"narrow-area", "--dictionary-folder", dics, "--type", "2", "(rei"}, area + area);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, area + area);
    EXPECT_EQ(err(), "message: mSrcMod_NarrowDown: The regular expression search pattern is wrong !\n");
    // Without --type the verb refuses to run.
    EXPECT_EQ(run({"narrow-area", "--dictionary-folder", dics, "rei"}).status, 2);
}

// Blocks of a dictionary that is gone: its message once, the other blocks
// gathered and narrowed.
TEST_F(HarnessResults, AMissingDictionaryIsReportedOnce) {
    std::string area;
    // Ten blocks alternating between the missing dictionary Gone and D.
    for (int i = 0; i < 5; ++i) area += "roi\t(Gone)\t[1]\t\t3\n\nroi\t(D)\t[1]\t\t3\n\n";
    HarnessResult r = run({"gather", "--dictionary-folder", dics, "--context", "0"}, area);
    EXPECT_EQ(r.status, 1);
    // The summary counts all ten articles, the Gone blocks included.
    EXPECT_EQ(err(), "message: mSrcMod_GetQtxHtml: no dictionary named \"Gone\" was found.\n"
                     "summary:  in : 10 articles, 10 cases.\n");
    std::string page;
    for (int i = 0; i < 5; ++i)
        page += "<p><articletitle>\u00ABroi\u00BB in Gone</articletitle></p>1 cases.\n"
                "<p><articletitle>\u00ABroi\u00BB in D</articletitle></p>1 cases.\n"
                "<p class=\"p1\">Le <targetstring>roi</targetstring> &amp; li rei. <br>\n"
                "<span class=\"Apple-tab-span\">\t</span> <poemtitle>(D</poemtitle>)</p>\n";
    EXPECT_EQ(r.out, page);
    r = run({"narrow-area", "--dictionary-folder", dics, "--type", "0", "roi"}, area);
    EXPECT_EQ(r.status, 1);
    // Narrowing drops the Gone blocks entirely and keeps the five D blocks.
    EXPECT_EQ(r.out, "roi\t(D)\t[1]\t\t3\n\nroi\t(D)\t[1]\t\t3\n\nroi\t(D)\t[1]\t\t3\n\n"
                     "roi\t(D)\t[1]\t\t3\n\nroi\t(D)\t[1]\t\t3\n\n");
    EXPECT_EQ(err(), "message: mSrcMod_NarrowDown: no dictionary named \"Gone\" was found.\n");
}

}  // namespace
