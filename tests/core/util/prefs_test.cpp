// Preference files of integer lines, and result pages as plain strings.
#include "core/util/prefs.h"
#include "core/util/resultpage.h"
#include "core/util/services.h"
#include "support/childprocess.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace tarsivel;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes, in binary mode so that any CR stays.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a fresh temporary folder and a recorder scope. scope is declared after rec, so it
// is built after rec and destroyed before it.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    fs::path file(const std::string& name) { return fs::path(dir.path().toStdString()) / name; }
    QTemporaryDir dir;
    RecordingServices rec;
    ScopedServices scope{rec};
};

} // namespace

TEST_F(PrefsTest, WritesOneDecimalLinePerValueAndReadsThemBack) {
    const fs::path f = file("QtxWindowPref");
    std::string error;
    const std::vector<int32_t> values{700, 22, 560, 711, 0, 3, 8, 1, -1};
    // One decimal line per value, each ending in LF, with negatives written with a minus sign.
    ASSERT_TRUE(prefs::writeIntLines(f, values, error)) << error;
    EXPECT_EQ(readFile(f), "700\n22\n560\n711\n0\n3\n8\n1\n-1\n");
    std::vector<int32_t> back;
    // The 9 limits how many lines are read, and Read reports that the file was there and was read.
    ASSERT_EQ(prefs::readIntLines(f, 9, back, error), prefs::ReadResult::Read);
    EXPECT_EQ(back, values);
    EXPECT_GE(rec.backgroundCalls, 18);  // the hook runs per line, both ways
}

TEST_F(PrefsTest, ReadsShortLongAndGarbageFilesByTheLeadingNumberRule) {
    struct Case {
        const char* content;
        std::vector<int32_t> expected;
    } cases[] = {
        {"", {}},
        {"5\n-7", {5, -7}},                                  // short: nothing appended
        {"1\r\n2\r3\n", {1, 2, 3}},                          // any line end
        {"12px\n\nabc\n 4\n+8\n99999999999\n", {12, 0, 0, 0, 8, 0}},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n", {1, 2, 3, 4, 5, 6, 7, 8, 9}},  // only the first nine
        {"\xFF\xFE" "3\n4\n", {0, 4}},
    };
    for (const Case& c : cases) {
        const fs::path f = file("pref");
        std::ofstream(f, std::ios::binary) << c.content;
        // values starts with 42 to show that it is cleared first, so a short file leaves a short
        // list rather than old values.
        std::vector<int32_t> values{42};
        std::string error;
        EXPECT_EQ(prefs::readIntLines(f, 9, values, error), prefs::ReadResult::Read) << c.content;
        EXPECT_EQ(values, c.expected) << c.content;
    }
}

TEST_F(PrefsTest, AbsentAndUnreadableFilesAndAFailedWriteKeepWhatIsThere) {
    std::vector<int32_t> values;
    std::string error;
    // A missing file and a folder both report Absent rather than an error.
    EXPECT_EQ(prefs::readIntLines(file("none"), 9, values, error), prefs::ReadResult::Absent);
    fs::create_directory(file("folder"));
    EXPECT_EQ(prefs::readIntLines(file("folder"), 9, values, error), prefs::ReadResult::Absent);

    // A write that cannot happen reports the file and leaves it as it was.
    fs::create_directory(file("folder") / "QtxWindowPref");
    std::ofstream(file("folder") / "QtxWindowPref" / "inside") << "kept";
    // Writing to a path that is a folder fails, the error names that path, and the folder's
    // contents stay as they were.
    EXPECT_FALSE(prefs::writeIntLines(file("folder") / "QtxWindowPref", {1, 2}, error));
    EXPECT_NE(error.find((file("folder") / "QtxWindowPref").string()), std::string::npos);
    EXPECT_EQ(readFile(file("folder") / "QtxWindowPref" / "inside"), "kept");

    // A full disk (no byte may be written): the file keeps its old values,
    // and no temporary file is left.
    const fs::path pref = file("TextWindowPref");
    std::ofstream(pref, std::ios::binary) << "700\n22\n560\n711\n";
    // The write runs through test::inChildProcess, and its outcome comes back as a string: the
    // full message and the reason alone, joined by " | ".
    const std::string result = test::inChildProcess(
        [&] {
            std::string why, reason;
            // why gets the full message, which includes the path; the optional reason gets only
            // the system's reason.
            return prefs::writeIntLines(pref, {640, 30, 500, 600}, why, &reason) ? std::string("written")
                                                                                 : why + " | " + reason;
        },
        0);
    EXPECT_NE(result.find(pref.string()), std::string::npos) << result;
    EXPECT_NE(result.find("File too large"), std::string::npos) << result;
    // The reason alone, for a caller that names the file itself.
    EXPECT_EQ(result.substr(result.find(" | ") + 3), "File too large") << result;
    EXPECT_EQ(readFile(pref), "700\n22\n560\n711\n");
    // Only folder and TextWindowPref remain in the temporary folder, so the failed write left no
    // other file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(file("")), fs::directory_iterator()), 2);
    EXPECT_TRUE(rec.messages.empty());  // the caller decides what to show
}

// Each side is clamped on its own. The available size caps a side only when it is above zero, and
// the minimum wins over the available size: on 800 x 600, 5000 x 5000 gives 800 x 622.
TEST(PrefsWindowSize, StoredSizesFitTheAvailableAreaAndKeepTheMinimum) {
    using S = prefs::WindowSize;
    const S minimum{560, 622};
    const S available{1600, 1170};  // a screen of 1600 x 1200 with a 30-pixel panel
    struct Case {
        const char* name;
        S stored, minimum, available, expected;
    } cases[] = {
        {"fits: unchanged", {700, 800}, minimum, available, {700, 800}},
        {"exactly the available area", {1600, 1170}, minimum, available, {1600, 1170}},
        {"too big", {100000, 100000}, minimum, available, {1600, 1170}},
        {"too wide only", {20000, 700}, minimum, available, {1600, 700}},
        {"the full screen height is more than the available one", {800, 1200}, minimum, available,
         {800, 1170}},
        {"below the minimum", {300, 0}, minimum, available, {560, 622}},
        {"negative", {-5, -2147483647 - 1}, minimum, available, {560, 622}},
        {"largest number", {2147483647, 2147483647}, minimum, available, {1600, 1170}},
        {"screen smaller than the minimum", {5000, 5000}, minimum, {800, 600}, {800, 622}},
        {"no screen known: no upper limit", {5000, 300}, minimum, {0, -1}, {5000, 622}},
    };
    // The stored size, the minimum and the available area are passed in, and each case states the
    // expected fitted size.
    for (const Case& c : cases)
        EXPECT_EQ(prefs::fittedWindowSize(c.stored, c.minimum, c.available), c.expected) << c.name;
}

TEST(ResultPage, TargetStyleAndPageComposition) {
    // Italic comes before bold, and each declaration ends with a space; neither flag gives an
    // empty string.
    EXPECT_EQ(resultpage::targetStyle(true, true), "font-style: Italic; font-weight: bold; ");
    EXPECT_EQ(resultpage::targetStyle(true, false), "font-style: Italic; ");
    EXPECT_EQ(resultpage::targetStyle(false, true), "font-weight: bold; ");
    EXPECT_EQ(resultpage::targetStyle(false, false), "");
    // The body follows the head unchanged, then the closing body and html tags, each ending in a
    // CR.
    EXPECT_EQ(resultpage::quotationPage("<h><body>", "<p>x</p>"), "<h><body><p>x</p></body>\r</html>\r");
    EXPECT_EQ(resultpage::quotationPage("<h><body>", ""), "<h><body></body>\r</html>\r");
    // The text window page wraps the body in a paragraph of class p1, closed with </P>.
    EXPECT_EQ(resultpage::textWindowPage("<h><body>", "a<br>b"),
              "<h><body><p class=\"p1\">a<br>b</P></body>\r</html>\r");
}
