#include "core/util/files.h"
#include "core/util/lines.h"
#include "core/util/services.h"
#include "support/corpora.h"
#include "support/lockedfolder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace tarsivel;
namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        base = dir.path().toStdString();
    }
    fs::path write(const std::string& name, const std::string& content) {
        fs::path p = base / name;
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    // A file of n lines "line1" .. "lineN".
    fs::path numbered(const std::string& name, int n) {
        std::string s;
        for (int i = 1; i <= n; ++i) s += "line" + std::to_string(i) + "\n";
        return write(name, s);
    }
    QTemporaryDir dir;
    fs::path base;
    RecordingServices rec;
    ScopedServices scope{rec};
};

std::vector<std::string> wanted(const fs::path& f, const std::vector<int32_t>& nums) {
    std::vector<std::string> lines;
    mFiMod_GetTextFiLinesByLineNums_StringArray(f, nums, lines);
    return lines;
}

} // namespace

TEST(FileNames, ExtensionAndBaseName) {
    struct Case { const char* name; const char* ext; const char* stem; };
    const Case cases[] = {
        {"a.b.txt", "txt", "a.b"}, {"noext", "", "noext"}, {"end.", "", "end"},
        {".profile", "profile", ""}, {"", "", ""},       {"Chanson.TXT", "TXT", "Chanson"},
        {"été.txt", "txt", "été"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mFiMod_GetExtension(c.name), c.ext) << c.name;
        EXPECT_EQ(mFiMod_GetNameWithoutExtension(c.name), c.stem) << c.name;
    }
}

TEST_F(FilesTest, ReadsWantedLinesOnly) {
    fs::path f = numbered("ten", 10);
    EXPECT_EQ(wanted(f, {2, 5}), (std::vector<std::string>{"line2", "line5"}));
    EXPECT_EQ(rec.backgroundCalls, 5);  // one per line read: the file is read up to line 5
    EXPECT_EQ(wanted(f, {10, 11}), std::vector<std::string>{"line10"});  // beyond the end: nothing
    EXPECT_EQ(wanted(f, {3, 3, 5}), std::vector<std::string>{"line3"});
    EXPECT_EQ(wanted(f, {2, 9, 4}), std::vector<std::string>{"line2"});
    EXPECT_EQ(wanted(f, {0, 3}), std::vector<std::string>{});
    EXPECT_EQ(wanted(f, {-1}), std::vector<std::string>{});
    EXPECT_TRUE(rec.messages.empty());
    // Appends; the same list twice gives the lines twice.
    std::vector<std::string> lines{"kept"};
    mFiMod_GetTextFiLinesByLineNums_StringArray(f, {1}, lines);
    mFiMod_GetTextFiLinesByLineNums_StringArray(f, {1}, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"kept", "line1", "line1"}));
}

TEST_F(FilesTest, LineEndsAndEmptyFiles) {
    EXPECT_EQ(wanted(write("mixed", "a\r\nb\rc\n\nd"), {1, 2, 3, 4, 5}),
              (std::vector<std::string>{"a", "b", "c", "", "d"}));
    // The end of the file is tested before a line is read: an empty file, or
    // a wanted line just past the final line end, yields nothing.
    EXPECT_TRUE(wanted(write("empty", ""), {1}).empty());
    EXPECT_TRUE(wanted(write("one", "x\n"), {2}).empty());
    // Files read back show bad bytes as U+FFFD.
    EXPECT_EQ(wanted(write("bad", "a\xFFz\n"), {1}), std::vector<std::string>{"a\xEF\xBF\xBDz"});
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(FilesTest, ReaderMessages) {
    fs::path f = numbered("f", 3);
    std::vector<std::string> lines;
    RowTable table(3);
    mFiMod_GetTextFiLinesByLineNums_StringArray(fs::path(), {1}, lines);
    mFiMod_GetTextFiLinesByLineNums_StringArray(base / "missing", {1}, lines);
    mFiMod_GetTextFiLinesByLineNums_StringArray(f, {}, lines);
    mFiMod_GetTextFiLinesByLineNums_ListBox(fs::path(), {1}, &table, "__DLM__");
    mFiMod_GetTextFiLinesByLineNums_ListBox(base / "missing", {1}, &table, "__DLM__");
    mFiMod_GetTextFiLinesByLineNums_ListBox(f, {}, &table, "__DLM__");
    mFiMod_GetTextFiLinesByLineNums_ListBox(f, {1}, nullptr, "__DLM__");
    mFiMod_GetTextFiLinesByLineNums_ListBox(f, {1}, nullptr, "");
    EXPECT_EQ(rec.messages, (std::vector<std::string>{
                                "mFiMod_GetTextFiLinesByLineNums_StringArray, TextFileFi is NilObject.",
                                "mFiMod_GetTextFiLinesByLineNums_StringArray,TextFileFi does not exist.",
                                "mFiMod_GetTextFiLinesByLineNums_String, LineNum does not exist.",
                                "mFiMod_GetTextFiLinesByLineNums_ListBox, TextFileFi is NilObject.",
                                "mFiMod_GetTextFiLinesByLineNums_ListBox,TextFileFi does not exist.",
                                "mFiMod_GetTextFiLinesByLineNums_String, LineNum does not exist.",
                                "NilObjectException: mFiMod_GetTextFiLinesByLineNums: ListBox",
                                "NilObjectException: mFiMod_GetTextFiLinesByLineNums: ListBox",
                            }));
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(table.rows.empty());
    // A folder exists but cannot be read: a failure for the caller.
    EXPECT_THROW(mFiMod_GetTextFiLinesByLineNums_StringArray(base, {1}, lines), std::runtime_error);
}

TEST_F(FilesTest, ListBoxRowsFromDelimitedLines) {
    fs::path f = write("ind", "roi__DLM__roi [3]__DLM__chanson__SDLM__1,4\n"
                              "a__DLM__b__DLM__c__DLM__extra\n"
                              "only\n");
    RowTable table(3);
    mFiMod_GetTextFiLinesByLineNums_ListBox(f, {1, 2, 3}, &table, "__DLM__");
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(table.rows, (Rows{{"roi", "roi [3]", "chanson__SDLM__1,4"},
                                {"a", "b", "c"},
                                {"only", "", ""}}));
    // Rows accumulate over calls; without a delimiter the whole line is cell 0.
    mFiMod_GetTextFiLinesByLineNums_ListBox(f, {3}, &table, "");
    ASSERT_EQ(table.rows.size(), 4u);
    EXPECT_EQ(table.rows[3][0], "only");
}

TEST_F(FilesTest, DeleteFolderTreeKeepsLinkTargets) {
    fs::create_directories(base / "outside");
    write("outside/keep.txt", "keep");
    fs::create_directories(base / "dic/KW/deep");
    write("dic/FW", "x");
    write("dic/KW/BW", "y");
    write("dic/KW/deep/z", "z");
    fs::create_directory_symlink(base / "outside", base / "dic/link");
    fs::create_symlink(base / "outside/keep.txt", base / "dic/KW/filelink");
    EXPECT_TRUE(mFiMod_DeleteFileOrFolder(base / "dic"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(base / "dic")));
    EXPECT_TRUE(fs::exists(base / "outside/keep.txt"));

    // A link to a folder is removed as a link.
    fs::create_directory_symlink(base / "outside", base / "lnk");
    EXPECT_TRUE(mFiMod_DeleteFileOrFolder(base / "lnk"));
    EXPECT_TRUE(fs::exists(base / "outside/keep.txt"));

    EXPECT_TRUE(mFiMod_DeleteFileOrFolder(write("single", "s")));
    EXPECT_TRUE(mFiMod_DeleteFileOrFolder(base / "never-there"));
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_FALSE(mFiMod_DeleteFileOrFolder(fs::path()));
    EXPECT_EQ(rec.messages, std::vector<std::string>{"NilObjectException : mFiMod_DeleteFileOrFolder."});
}

TEST_F(FilesTest, DeleteReportsWhatCouldNotBeRemoved) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    fs::create_directories(base / "d/locked");
    write("d/locked/f", "f");
    write("d/other", "o");
    fs::permissions(base / "d/locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(mFiMod_DeleteFileOrFolder(base / "d"));
    EXPECT_TRUE(fs::exists(base / "d/locked/f"));
    EXPECT_FALSE(fs::exists(base / "d/other"));  // the walk went on
    fs::permissions(base / "d/locked", fs::perms::owner_all);
}

TEST_F(FilesTest, SharedHelpers) {
    fs::create_directories(base / "dic");
    write("dic/qtx", "q");
    write("dic/FindQtx", "f");
    EXPECT_EQ(findChildIgnoringCase(base / "dic", "Qtx"), base / "dic" / "qtx");
    EXPECT_EQ(findChildIgnoringCase(base / "dic", "qtx"), base / "dic" / "qtx");
    EXPECT_EQ(findChildIgnoringCase(base / "dic", "findqtx"), base / "dic" / "FindQtx");
    EXPECT_EQ(findChildIgnoringCase(base / "dic", "none"), base / "dic" / "none");
    EXPECT_EQ(findChildIgnoringCase(base / "absent", "x"), base / "absent" / "x");

    std::string error, data;
    fs::path pref = base / "Pref";
    ASSERT_TRUE(writeFileAtomically(pref, "1\n-1\n", error)) << error;
    ASSERT_TRUE(readWholeFile(pref, data, error)) << error;
    EXPECT_EQ(data, "1\n-1\n");
    ASSERT_TRUE(writeFileAtomically(pref, "2\n", error)) << error;
    ASSERT_TRUE(readWholeFile(pref, data, error));
    EXPECT_EQ(data, "2\n");
    EXPECT_FALSE(writeFileAtomically(base / "no/such/folder/f", "x", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(readWholeFile(base / "missing", data, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(readWholeFile(base, data, error));
    // Nothing but the file is left behind.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(base)) entries += e.path().filename() != "dic";
    EXPECT_EQ(entries, 1);
}

TEST_F(FilesTest, ReplacingAFileInAFolderThatTakesNoNewFile) {
    fs::create_directories(base / "locked");
    const fs::path file = write("locked/text.html", "old page, longer than the new one\n");
    std::string error, data;
    {
        test::LockedFolder lock(base / "locked");
        if (!lock.locked()) GTEST_SKIP() << lock.why();
        // Without leave the file stays whole, and the reason is given.
        EXPECT_FALSE(writeFileAtomically(file, "new\n", error));
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        ASSERT_TRUE(readWholeFile(file, data, error));
        EXPECT_EQ(data, "old page, longer than the new one\n");
        // With it the file is written over; a file that is not there cannot be made.
        ASSERT_TRUE(writeFileAtomically(file, "new\n", error, WhenNoTemporaryFile::WriteInPlace)) << error;
        EXPECT_FALSE(writeFileAtomically(base / "locked/other.html", "x", error, WhenNoTemporaryFile::WriteInPlace));
        EXPECT_FALSE(error.empty());
    }
    ASSERT_TRUE(readWholeFile(file, data, error));
    EXPECT_EQ(data, "new\n");
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(base / "locked")) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<fs::path>{"text.html"});
}

TEST_F(FilesTest, AFailedReplaceLeavesTheFileAsItWasAndNoTemporaryFile) {
    // A name so long that the temporary file made beside it cannot be put in
    // its place: even where writing in place is allowed, a write through a
    // temporary file that fails leaves the file whole and nothing behind.
    const std::string name(250, 'q');
    const fs::path file = write(name, "old page\n");
    std::string error, data;
    EXPECT_FALSE(writeFileAtomically(file, "new\n", error, WhenNoTemporaryFile::WriteInPlace));
    EXPECT_NE(error.find(name), std::string::npos) << error;
    ASSERT_TRUE(readWholeFile(file, data, error));
    EXPECT_EQ(data, "old page\n");
    int entries = 0;
    for (const auto& e : fs::directory_iterator(base)) entries += e.path().filename() != "dic";
    EXPECT_EQ(entries, 1);
}

TEST(FilesCorpus, ReadsChosenLinesOfARealText) {
    TARSIVEL_SKIP_WITHOUT_CORPORA();
    const fs::path dir = test::corporaDir() / "old-french";
    fs::path text;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".txt" && (text.empty() || e.path() < text)) text = e.path();
    ASSERT_FALSE(text.empty());
    std::vector<std::string> all;
    ASSERT_TRUE(readAllLines(text, all));
    ASSERT_GT(all.size(), 10u);
    const int32_t n = static_cast<int32_t>(all.size());
    std::vector<std::string> got;
    mFiMod_GetTextFiLinesByLineNums_StringArray(text, {1, n / 2, n}, got);
    EXPECT_EQ(got, (std::vector<std::string>{all[0], all[n / 2 - 1], all[n - 1]}));
}
