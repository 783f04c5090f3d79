#include "core/util/files.h"
#include "core/util/lines.h"
#include "core/util/services.h"
#include "support/childprocess.h"
#include "support/corpora.h"
#include "support/lockedfolder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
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

namespace {

// n bytes of numbered lines that begin with tag.
std::string textOf(std::size_t n, const std::string& tag) {
    std::string s;
    for (int i = 0; s.size() < n; ++i) s += tag + " line " + std::to_string(i) + "\n";
    s.resize(n);
    return s;
}

std::string contentOf(const fs::path& file) {
    std::string data, error;
    return readWholeFile(file, data, error) ? data : "(unreadable: " + error + ")";
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const char* modeName(WhenNoTemporaryFile mode) {
    return mode == WhenNoTemporaryFile::Fail ? "default" : "in place";
}

} // namespace

// Under a file-size limit (a write fails as it does on a full disk or over a
// quota) every way of writing fails as a whole: the call says why, naming the
// file, the file keeps every byte and nothing is left beside it. In a folder
// that takes new files the file itself is not written to at all, not even to
// put it back: its modification time stays, so no failure there falls back
// to writing in place.
TEST_F(FilesTest, AWriteThatFailsLeavesTheFileAsItWas) {
    struct Size {
        const char* what;
        std::size_t oldSize, limit, newSize;
    };
    const Size sizes[] = {
        {"shorter than the old file, past the limit", 12000, 8192, 9000},
        {"a little past the limit", 6000, 8192, 8200},
        {"far past the limit", 6000, 65536, 300000},
    };
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    std::string notLocked;
    int row = 0;
    for (const WhenNoTemporaryFile mode : {WhenNoTemporaryFile::Fail, WhenNoTemporaryFile::WriteInPlace}) {
        for (const bool locked : {false, true}) {
            for (const Size& size : sizes) {
                const std::string label = std::string(modeName(mode)) +
                                          (locked ? ", no new file, " : ", ") + size.what;
                const fs::path folder = base / ("row" + std::to_string(++row));
                fs::create_directory(folder);
                const std::string old = textOf(size.oldSize, "old");
                const fs::path file = write(folder.filename().string() + "/text.html", old);
                fs::last_write_time(file, past);
                std::string result;
                {
                    std::optional<test::LockedFolder> lock;
                    if (locked) {
                        lock.emplace(folder);
                        if (!lock->locked()) {
                            notLocked = lock->why();
                            continue;
                        }
                    }
                    result = test::inChildProcess(
                        [&] {
                            std::string error;
                            const bool ok = writeFileAtomically(file, textOf(size.newSize, "new"), error, mode);
                            return ok ? std::string("written") : error;
                        },
                        size.limit);
                }
                const std::string reason = locked && mode == WhenNoTemporaryFile::Fail
                                               ? "no temporary file can be made"
                                               : "File too large";
                EXPECT_EQ(result.rfind("Cannot write the file \"" + file.string() + "\": ", 0), 0u)
                    << label << ": " << result;
                EXPECT_NE(result.find(reason), std::string::npos) << label << ": " << result;
                const std::string now = contentOf(file);
                EXPECT_TRUE(now == old) << label << ": the file now has " << now.size() << " bytes";
                EXPECT_EQ(namesIn(folder), std::vector<std::string>{"text.html"}) << label;
                if (!locked) EXPECT_TRUE(fs::last_write_time(file) == past) << label << ": written to";
            }
        }
    }
    if (!notLocked.empty()) GTEST_SKIP() << "the rows of a folder that takes no new file did not run: " << notLocked;
}

// A full disk refuses the temporary file itself (here a file system of its
// own with no inode left). Even where writing in place is allowed the file
// stays as it was, though the shorter text would fit over it.
TEST_F(FilesTest, AFullDiskNeverHasTheFileWrittenInPlace) {
    const fs::path disk = base / "disk";
    fs::create_directory(disk);
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const std::string old = textOf(6000, "old");
    const std::string result = test::inChildProcess([&]() -> std::string {
        auto failed = [](const std::string& what) { return "skip: " + what + ": " + std::strerror(errno); };
        // An ordinary user may mount in a user namespace of its own.
        if (uid != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return failed("no namespace of its own");
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << uid << ' ' << uid << " 1";
            std::ofstream("/proc/self/gid_map") << gid << ' ' << gid << " 1";
        } else if (::unshare(CLONE_NEWNS) != 0) {
            return failed("no mount namespace of its own");
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tarsivel-test", disk.c_str(), "tmpfs", 0, "size=1m,nr_inodes=8") != 0)
            return failed("no small file system");
        const fs::path file = disk / "text.html";
        std::ofstream(file, std::ios::binary) << old;
        for (int i = 0;; ++i) {
            const int fd = ::open((disk / ("filler" + std::to_string(i))).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
            if (fd < 0) {
                if (errno == ENOSPC) break;
                return "(the disk could not be filled: " + std::string(std::strerror(errno)) + ")";
            }
            ::close(fd);
        }
        std::string error;
        const bool ok = writeFileAtomically(file, "new\n", error, WhenNoTemporaryFile::WriteInPlace);
        bool leftOver = false;
        for (const auto& e : fs::directory_iterator(disk))
            leftOver |= e.path().filename().string().rfind("filler", 0) != 0 && e.path() != file;
        return (ok ? std::string("written") : error) + (contentOf(file) == old ? " | kept" : " | changed") +
               (leftOver ? " | left a file" : "");
    });
    if (result.rfind("skip: ", 0) == 0) GTEST_SKIP() << result.substr(6);
    EXPECT_NE(result.find("Cannot write the file \"" + (disk / "text.html").string() + "\""), std::string::npos)
        << result;
    EXPECT_NE(result.find(std::strerror(ENOSPC)), std::string::npos) << result;
    EXPECT_NE(result.find(" | kept"), std::string::npos) << result;
    EXPECT_EQ(result.find(" | left a file"), std::string::npos) << result;
}

// Without a limit each way replaces the file: in place in a folder that takes
// no new file, a text longer or shorter than the one there; the default way
// there refuses and keeps the file. A file that is not there is never made
// there.
TEST_F(FilesTest, ReplacingAFileInAFolderThatTakesNoNewFile) {
    fs::create_directories(base / "locked");
    const std::string old = textOf(6000, "old");
    const fs::path file = write("locked/text.html", old);
    std::string error;
    {
        test::LockedFolder lock(base / "locked");
        if (!lock.locked()) GTEST_SKIP() << lock.why();
        EXPECT_FALSE(writeFileAtomically(file, "new\n", error));
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_EQ(contentOf(file), old);
        for (const std::size_t n : {20000, 100, 7000, 0}) {
            const std::string text = textOf(n, "new" + std::to_string(n));
            ASSERT_TRUE(writeFileAtomically(file, text, error, WhenNoTemporaryFile::WriteInPlace)) << error;
            EXPECT_EQ(contentOf(file), text) << n;
        }
        EXPECT_FALSE(writeFileAtomically(base / "locked/other.html", "x", error, WhenNoTemporaryFile::WriteInPlace));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(namesIn(base / "locked"), std::vector<std::string>{"text.html"});
}

// Where a temporary file can be made, either way replaces the file by a
// renamed temporary file that has the old file's permissions; a link is
// followed and stays a link; a new file gets 0666 less the umask.
TEST_F(FilesTest, AReplacedFileKeepsItsPermissionsAndLinks) {
    const fs::path file = write("page.html", "old page\n");
    fs::create_symlink("page.html", base / "link.html");
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    std::string error;
    auto inode = [](const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    for (const WhenNoTemporaryFile how : {WhenNoTemporaryFile::Fail, WhenNoTemporaryFile::WriteInPlace}) {
        fs::permissions(file, mode);
        for (const std::string text : {"a longer page than the old one\n", "short\n"}) {
            const ino_t before = inode(file);
            ASSERT_TRUE(writeFileAtomically(base / "link.html", text, error, how)) << error;
            EXPECT_NE(inode(file), before) << modeName(how) << ": written in place, not renamed";
            EXPECT_EQ(contentOf(file), text) << modeName(how);
            EXPECT_TRUE(fs::is_symlink(base / "link.html"));
            EXPECT_EQ(fs::status(file).permissions(), mode) << modeName(how);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(writeFileAtomically(base / "new.html", "x", error)) << error;
    EXPECT_EQ(static_cast<mode_t>(fs::status(base / "new.html").permissions()), 0666 & ~mask);
    EXPECT_EQ(namesIn(base), (std::vector<std::string>{"link.html", "new.html", "page.html"}));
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
