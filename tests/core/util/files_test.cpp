#include "core/util/files.h"
#include "core/util/lines.h"
#include "core/util/services.h"
#include "support/childprocess.h"
#include "support/corpora.h"
#include "support/failingcalls.h"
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
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tarsivel;
namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(cache.isValid());
        base = dir.path().toStdString();
        kept = fs::path(cache.path().toStdString()) / "kept";
        keptBefore = keptContentFolder();
        setKeptContentFolder(kept);
    }
    void TearDown() override { setKeptContentFolder(keptBefore); }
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
    QTemporaryDir cache;
    fs::path base;
    fs::path kept;  // where a write in place keeps the old content
    fs::path keptBefore;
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
    write("dic/ind", "i");
    write("dic/IND", "I");
    EXPECT_EQ(findChildIgnoringCase(base / "dic", "Ind"), base / "dic" / "IND");  // the first in byte order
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
// to writing in place. (In place, a failed reservation may touch it.)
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
                if (!locked || mode == WhenNoTemporaryFile::Fail) {
                    EXPECT_TRUE(fs::last_write_time(file) == past) << label << ": written to";
                }
            }
        }
    }
    EXPECT_TRUE(keptContents().empty());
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
            test::Watch watch;
            ASSERT_TRUE(writeFileAtomically(file, text, error, WhenNoTemporaryFile::WriteInPlace)) << error;
            EXPECT_EQ(contentOf(file), text) << n;
            EXPECT_TRUE(watch.synced(file)) << n;
        }
        EXPECT_FALSE(writeFileAtomically(base / "locked/other.html", "x", error, WhenNoTemporaryFile::WriteInPlace));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(namesIn(base / "locked"), std::vector<std::string>{"text.html"});
    // The old content was kept aside only while it was written over, and the
    // record of the file's path with it.
    EXPECT_TRUE(fs::is_directory(kept));
    EXPECT_EQ(namesIn(kept), std::vector<std::string>{});
}

// Where a temporary file can be made, either way replaces the file by a
// renamed temporary file, unnamed or (where the file system makes no unnamed
// file) named, that has the old file's permissions; until then it is open to
// its owner alone. A link is followed and stays a link; a new file gets 0666
// less the umask.
TEST_F(FilesTest, AReplacedFileKeepsItsPermissionsAndLinks) {
    const fs::path file = write("page.html", "old page\n");
    fs::create_symlink("page.html", base / "link.html");
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    std::string error;
    auto inode = [](const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    for (const bool named : {false, true}) {
        std::optional<test::FailingCall> noUnnamedFile;
        if (named) noUnnamedFile.emplace(test::Failure{.call = test::Call::OpenUnnamed, .error = EOPNOTSUPP, .times = -1});
        for (const WhenNoTemporaryFile how : {WhenNoTemporaryFile::Fail, WhenNoTemporaryFile::WriteInPlace}) {
            const std::string label = std::string(named ? "named, " : "unnamed, ") + modeName(how);
            fs::permissions(file, mode);
            for (const std::string text : {"a longer page than the old one\n", "short\n"}) {
                const ino_t before = inode(file);
                test::Watch watch;
                ASSERT_TRUE(writeFileAtomically(base / "link.html", text, error, how)) << error;
                EXPECT_NE(inode(file), before) << label << ": written in place, not renamed";
                EXPECT_EQ(contentOf(file), text) << label;
                EXPECT_TRUE(fs::is_symlink(base / "link.html"));
                EXPECT_EQ(fs::status(file).permissions(), mode) << label;
                ASSERT_FALSE(watch.creations().empty()) << label;
                EXPECT_EQ(watch.creations().back().unnamed, !named) << label;
                for (const test::Watch::Creation& c : watch.creations())
                    EXPECT_EQ(c.mode & 077, 0u) << label << ": others may open it";
                // The new bytes are on disk before the file has the name, and the rename after it.
                EXPECT_TRUE(watch.synced(file)) << label;
                EXPECT_TRUE(watch.synced(base)) << label;
            }
        }
        if (named) {
            EXPECT_EQ(noUnnamedFile->failed(), 4);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(writeFileAtomically(base / "new.html", "x", error)) << error;
    EXPECT_EQ(static_cast<mode_t>(fs::status(base / "new.html").permissions()), 0666 & ~mask);
    EXPECT_EQ(namesIn(base), (std::vector<std::string>{"link.html", "new.html", "page.html"}));
}

// Every step of a replace that fails (a write cut short, the fsync, the
// close: NFS reports a failed write there) fails the call and leaves the
// file as it was, with no temporary file beside it, named or unnamed.
TEST_F(FilesTest, AReplaceFailsWithAnyStepThatFails) {
    const std::string old = textOf(5000, "old");
    const fs::path file = write("text.html", old);
    struct Step {
        const char* what;
        test::Failure failure;
    };
    const Step steps[] = {
        {"a write cut short", {.call = test::Call::Pwrite, .bytes = 3000}},
        {"fsync", {.call = test::Call::Fsync}},
        {"close", {.call = test::Call::Close}},
    };
    for (const bool named : {false, true}) {
        for (const Step& step : steps) {
            const std::string label = std::string(named ? "named, " : "unnamed, ") + step.what;
            std::optional<test::FailingCall> noUnnamedFile;
            if (named) noUnnamedFile.emplace(test::Failure{.call = test::Call::OpenUnnamed, .error = EOPNOTSUPP, .times = -1});
            std::string error;
            bool ok;
            {
                test::FailingCall failing(step.failure);
                ok = writeFileAtomically(file, textOf(9000, "new"), error);
                EXPECT_EQ(failing.failed(), 1) << label;
            }
            EXPECT_FALSE(ok) << label;
            EXPECT_EQ(error, "Cannot write the file \"" + file.string() + "\": " + std::strerror(EIO)) << label;
            EXPECT_TRUE(contentOf(file) == old) << label;
            EXPECT_EQ(namesIn(base), std::vector<std::string>{"text.html"}) << label;
        }
    }
}

// A FIFO, a socket, or a link to one is never replaced by a file, in either
// way, and asking does not block (a FIFO opened for writing would wait for a
// reader: the child would end by its alarm).
TEST_F(FilesTest, WhatIsNotARegularFileIsNeverReplaced) {
    ASSERT_EQ(::mkfifo((base / "fifo").c_str(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (base / "socket").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink("fifo", base / "link");
    for (const char* name : {"fifo", "socket", "link"}) {
        for (const WhenNoTemporaryFile how : {WhenNoTemporaryFile::Fail, WhenNoTemporaryFile::WriteInPlace}) {
            const std::string result = test::inChildProcess([&] {
                ::alarm(10);
                std::string error;
                return writeFileAtomically(base / name, "page\n", error, how) ? std::string("written") : error;
            });
            EXPECT_EQ(result, "Cannot write the file \"" + (base / name).string() + "\": it is not a regular file")
                << name << ", " << modeName(how);
        }
    }
    ::close(sock);
    EXPECT_TRUE(fs::is_fifo(base / "fifo"));
    EXPECT_TRUE(fs::is_socket(base / "socket"));
    EXPECT_EQ(namesIn(base), (std::vector<std::string>{"fifo", "link", "socket"}));
}

// A process killed in the middle of writing the new file leaves nothing
// beside the file: the new file has no name until it is complete.
TEST_F(FilesTest, AProcessKilledWhileWritingLeavesNoTemporaryFile) {
    const int probe = ::open(base.c_str(), O_TMPFILE | O_RDWR, 0600);
    if (probe < 0) GTEST_SKIP() << "this file system makes no unnamed file: " << std::strerror(errno);
    ::close(probe);
    const std::string old = textOf(5000, "old");
    const fs::path file = write("text.html", old);
    const std::string result = test::inChildProcess([&] {
        test::FailingCall crash({.call = test::Call::Pwrite, .bytes = 65536, .kill = true});
        std::string error;
        writeFileAtomically(file, textOf(1 << 20, "new"), error);
        return std::string("the process went on");
    });
    EXPECT_EQ(result.rfind("(the child process ended abnormally", 0), 0u) << result;
    EXPECT_TRUE(contentOf(file) == old);
    EXPECT_EQ(namesIn(base), std::vector<std::string>{"text.html"});
}

// The user's right to write the file is checked, not the folder's alone: a
// read-only file in a folder the user may write is never replaced. Root may
// write any file, so as root the check runs as the user "nobody". A file
// whose owner the user may not pass on is still replaced.
TEST_F(FilesTest, AFileTheUserMayNotWriteIsNeverReplaced) {
    const uid_t nobody = 65534;
    const bool root = ::geteuid() == 0;
    const fs::path folder = base / "shared";
    fs::create_directory(folder);
    const fs::path readOnly = write("shared/read-only.html", "read-only page\n");
    const fs::path others = write("shared/others.html", "a page of another user\n");
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (root) {
        fs::permissions(base, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::permissions(folder, fs::perms::all);
        fs::permissions(others, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
        ASSERT_EQ(::chown(readOnly.c_str(), nobody, nobody), 0);
    }
    const std::string result = test::inChildProcess([&] {
        if (root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) return std::string("(cannot be nobody)");
        std::string out;
        for (const WhenNoTemporaryFile how : {WhenNoTemporaryFile::Fail, WhenNoTemporaryFile::WriteInPlace}) {
            std::string error;
            out += writeFileAtomically(readOnly, "new\n", error, how) ? "replaced | " : error + " | ";
        }
        if (root) {
            std::string error;
            out += writeFileAtomically(others, "new\n", error) ? "others' file replaced" : error;
        }
        return out;
    });
    const std::string refused = "Cannot write the file \"" + readOnly.string() + "\": " + std::strerror(EACCES);
    EXPECT_EQ(result, refused + " | " + refused + " | " + (root ? "others' file replaced" : "")) << result;
    EXPECT_EQ(contentOf(readOnly), "read-only page\n");
    if (root) {
        EXPECT_EQ(contentOf(others), "new\n");
        fs::permissions(base, fs::perms::owner_all);
    }
}

// Root replacing a file of another user passes its owner and group on: the
// owner can still read the file.
TEST_F(FilesTest, AReplacedFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    const fs::path file = write("page.html", "old page\n");
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, "new page\n", error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A write in place that fails half way puts the old content back, byte for
// byte and at its old length; a reservation that fails changes nothing of
// the file (it is cut back should it have grown); the kept copy of the old
// content goes, with its companion, once the file has it again.
TEST_F(FilesTest, AFailedWriteInPlacePutsTheOldContentBack) {
    struct Case {
        const char* what;
        std::size_t newSize;
        test::Failure failure;
        bool writes;  // whether the new bytes are written over the old ones
    };
    const std::string old = textOf(6000, "old");
    const Case cases[] = {
        {"the reservation fails", 9000, {.call = test::Call::Fallocate, .error = ENOSPC}, false},
        {"the reservation fails half way", 9000, {.call = test::Call::Fallocate, .error = ENOSPC, .extendTo = 7000}, false},
        {"a longer text cut short", 9000, {.call = test::Call::Pwrite, .bytes = 2500}, true},
        {"fsync after a shorter text", 4000, {.call = test::Call::Fsync}, true},
        {"close after a shorter text", 4000, {.call = test::Call::Close}, true},
        {"fsync after a longer text", 9000, {.call = test::Call::Fsync}, true},
    };
    fs::create_directory(base / "locked");
    const fs::path file = write("locked/text.html", old);
    test::LockedFolder lock(base / "locked");
    if (!lock.locked()) GTEST_SKIP() << lock.why();
    for (const Case& c : cases) {
        test::Failure failure = c.failure;
        failure.only = file;
        std::string error;
        bool ok;
        int written;
        {
            test::FailingCall failing(failure);
            test::FailingCall writes({.call = test::Call::Pwrite, .only = file, .times = 0});
            ok = writeFileAtomically(file, textOf(c.newSize, "new"), error, WhenNoTemporaryFile::WriteInPlace);
            EXPECT_EQ(failing.failed(), 1) << c.what;
            // The first failure armed for a call takes its calls.
            written = failure.call == test::Call::Pwrite ? failing.counted() : writes.counted();
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(error, "Cannot write the file \"" + file.string() + "\": " + std::strerror(failure.error)) << c.what;
        const std::string now = contentOf(file);
        EXPECT_EQ(now.size(), old.size()) << c.what;
        EXPECT_TRUE(now == old) << c.what;
        EXPECT_EQ(written > 0, c.writes) << c.what << ": " << written << " writes";
        EXPECT_EQ(namesIn(kept), std::vector<std::string>{}) << c.what;
    }
}

// A file whose name is as long as a name may be (255 bytes) is written in
// place too: the name of the copy of its old content must stay that short.
TEST_F(FilesTest, AFileWithTheLongestNameIsWrittenInPlace) {
    std::string name = "ab";
    while (name.size() + 2 + 5 <= 255) name += "é";
    name += ".html";
    ASSERT_EQ(name.size(), 255u);
    fs::create_directory(base / "locked");
    const fs::path file = write("locked/" + name, textOf(6000, "old"));
    test::LockedFolder lock(base / "locked");
    if (!lock.locked()) GTEST_SKIP() << lock.why();
    const std::string text = textOf(9000, "new");
    std::string error;
    EXPECT_TRUE(writeFileAtomically(file, text, error, WhenNoTemporaryFile::WriteInPlace)) << error;
    EXPECT_TRUE(contentOf(file) == text);
}

// Old content that cannot be kept aside (no folder for the copy can be made)
// is not written over at all, and the message gives the real cause. Root may
// make any folder, so the write runs as the user "nobody" then.
TEST_F(FilesTest, AFileWhoseOldContentCannotBeKeptIsNotWrittenOver) {
    struct Case {
        const char* what;
        fs::path folder;  // for the copy
        int error;
    };
    const std::string old = textOf(6000, "old");
    const bool root = ::geteuid() == 0;
    fs::create_directory(base / "locked");
    fs::create_directory(base / "closed");
    const fs::path file = write("locked/text.html", old);
    fs::permissions(file, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    const Case cases[] = {
        {"under a plain file", write("plain", "a file, not a folder") / "kept", ENOTDIR},
        {"under a folder the user may not write", base / "closed" / "kept", EACCES},
    };
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(file, past);
    const auto readAndEnter = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(base / "closed", readAndEnter);
    if (root) fs::permissions(base, fs::perms::owner_all | fs::perms::others_exec);
    {
        test::LockedFolder lock(base / "locked");
        if (!lock.locked()) GTEST_SKIP() << lock.why();
        for (const Case& c : cases) {
            const std::string error = test::inChildProcess([&] {
                if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return std::string("(cannot be nobody)");
                setKeptContentFolder(c.folder);
                std::string error;
                return writeFileAtomically(file, textOf(9000, "new"), error, WhenNoTemporaryFile::WriteInPlace)
                           ? std::string("written")
                           : error;
            });
            EXPECT_EQ(error, "Cannot write the file \"" + file.string() +
                                 "\": its old content cannot be kept while it is written over: the folder \"" +
                                 c.folder.string() + "\" cannot be made: " + std::strerror(c.error))
                << c.what;
            EXPECT_TRUE(contentOf(file) == old) << c.what;
            EXPECT_TRUE(fs::last_write_time(file) == past) << c.what;
        }
    }
    fs::permissions(base, fs::perms::owner_all);
    fs::permissions(base / "closed", fs::perms::owner_all);
}

// The old content is on disk before a byte of the file is written over: the
// copy, its companion, the folder that holds them and, for a folder made
// just now, the folder above it are each synced first, and when one of these
// syncs fails the file is not touched and nothing is left beside the copies.
TEST_F(FilesTest, TheOldContentIsSyncedBeforeTheFileIsWrittenOver) {
    struct Case {
        const char* what;
        test::Failure failure;
        bool folderMadeNow;
    };
    const fs::path cacheFolder = kept.parent_path();
    const Case cases[] = {
        {"the companion's fsync", {.call = test::Call::Fsync, .within = kept}, false},
        {"the copy's fsync", {.call = test::Call::Fsync, .within = kept, .skip = 1}, false},
        {"the folder's sync after the companion", {.call = test::Call::Fsync, .only = kept}, false},
        {"the folder's sync after the copy", {.call = test::Call::Fsync, .only = kept, .skip = 1}, false},
        {"the sync of the folder above a new folder", {.call = test::Call::Fsync, .only = cacheFolder}, true},
    };
    const std::string old = textOf(6000, "old");
    fs::create_directory(base / "locked");
    const fs::path file = write("locked/text.html", old);
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    test::LockedFolder lock(base / "locked");
    if (!lock.locked()) GTEST_SKIP() << lock.why();
    for (const Case& c : cases) {
        fs::remove_all(kept);
        if (!c.folderMadeNow) fs::create_directory(kept);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << old;
        fs::last_write_time(file, past);
        std::string error;
        bool ok;
        {
            test::FailingCall failing(c.failure);
            ok = writeFileAtomically(file, textOf(9000, "new"), error, WhenNoTemporaryFile::WriteInPlace);
            EXPECT_EQ(failing.failed(), 1) << c.what;
        }
        EXPECT_FALSE(ok) << c.what;
        const std::string why = c.folderMadeNow
                                    ? "its old content cannot be kept while it is written over: the folder \"" +
                                          kept.string() + "\" cannot be made: "
                                    : "its old content cannot be kept in \"" + kept.string() +
                                          "\" while it is written over: ";
        EXPECT_EQ(error, "Cannot write the file \"" + file.string() + "\": " + why + std::strerror(EIO)) << c.what;
        EXPECT_TRUE(contentOf(file) == old) << c.what;
        EXPECT_TRUE(fs::last_write_time(file) == past) << c.what << ": written to";
        EXPECT_EQ(namesIn(kept), std::vector<std::string>{}) << c.what;
    }
}

// When the old content cannot be put back either, the kept copy stays and
// the message says where it is; so it does after a crash, and the notice
// names the file by its whole path (a relative one made whole) and the copy.
// The copy and the companion that records the path are the user's alone.
TEST_F(FilesTest, OldContentThatCannotBePutBackIsKept) {
    const std::string old = textOf(6000, "old");
    fs::create_directory(base / "locked");
    const fs::path file = write("locked/text.html", old);
    test::LockedFolder lock(base / "locked");
    if (!lock.locked()) GTEST_SKIP() << lock.why();
    const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    std::string error;
    {
        // The write stops after 2500 bytes, and so does the put-back.
        test::FailingCall failing({.call = test::Call::Pwrite, .only = file, .times = 2, .bytes = 2500});
        EXPECT_FALSE(writeFileAtomically(file, textOf(9000, "new"), error, WhenNoTemporaryFile::WriteInPlace));
    }
    std::vector<fs::path> copies = keptContents();
    ASSERT_EQ(copies.size(), 1u) << error;
    EXPECT_TRUE(contentOf(copies[0]) == old);
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(copies[0]).permissions(), ownerOnly);
    EXPECT_EQ(fs::status(keptContentCompanion(copies[0])).permissions(), ownerOnly);
    EXPECT_EQ(contentOf(keptContentCompanion(copies[0])), file.string());
    EXPECT_EQ(error, "Cannot write the file \"" + file.string() + "\": " + std::strerror(EIO) +
                         "; its old content could not be put back: it is kept in \"" + copies[0].string() + "\"");
    fs::remove(copies[0]);
    fs::remove(keptContentCompanion(copies[0]));

    std::ofstream(file, std::ios::binary | std::ios::trunc) << old;
    const std::string result = test::inChildProcess([&] {
        if (::chdir(base.c_str()) != 0) return std::string("(cannot enter the folder)");
        test::FailingCall crash({.call = test::Call::Pwrite, .only = file, .bytes = 2500, .kill = true});
        writeFileAtomically("locked/text.html", textOf(9000, "new"), error, WhenNoTemporaryFile::WriteInPlace);
        return std::string("the process went on");
    });
    EXPECT_EQ(result.rfind("(the child process ended abnormally", 0), 0u) << result;
    EXPECT_FALSE(contentOf(file) == old);
    copies = keptContents();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(contentOf(copies[0]) == old);
    const fs::path whole = fs::canonical(base) / "locked" / "text.html";
    EXPECT_EQ(keptContentNotice(copies[0]),
              "A save that wrote over \"" + whole.string() +
                  "\" in place did not finish; the file's old content is kept in \"" + copies[0].string() + "\".");
}

// The record of the file's path is on disk before the copy of its old
// content: a process killed at any step of keeping them, the step between
// the two above all, leaves no copy, or a copy of the whole old content whose
// notice names the file by its whole path, never by its name alone.
TEST_F(FilesTest, AProcessKilledWhileKeepingTheOldContentLeavesNoCopyWithoutItsPath) {
    struct Case {
        const char* what;
        test::Failure crash;
    };
    const std::string old = textOf(6000, "old");
    fs::create_directory(base / "locked");
    const fs::path file = write("locked/text.html", old);
    const Case cases[] = {
        {"the first file's write", {.call = test::Call::Pwrite, .within = kept}},
        {"the first file's fsync", {.call = test::Call::Fsync, .within = kept}},
        {"the folder's sync after the first file", {.call = test::Call::Fsync, .only = kept}},
        {"the second file's write", {.call = test::Call::Pwrite, .within = kept, .skip = 1}},
        {"the second file's fsync", {.call = test::Call::Fsync, .within = kept, .skip = 1}},
        {"the folder's sync after the second file", {.call = test::Call::Fsync, .only = kept, .skip = 1}},
        {"the write over the file", {.call = test::Call::Pwrite, .only = file}},
    };
    test::LockedFolder lock(base / "locked");
    if (!lock.locked()) GTEST_SKIP() << lock.why();
    for (const Case& c : cases) {
        fs::remove_all(kept);
        fs::create_directory(kept);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << old;
        test::Failure crash = c.crash;
        crash.kill = true;
        const std::string result = test::inChildProcess([&] {
            test::FailingCall killed(crash);
            std::string error;
            writeFileAtomically(file, textOf(9000, "new"), error, WhenNoTemporaryFile::WriteInPlace);
            return std::string("the process went on");
        });
        EXPECT_EQ(result.rfind("(the child process ended abnormally", 0), 0u) << c.what << ": " << result;
        for (const fs::path& copy : keptContents()) {
            EXPECT_TRUE(contentOf(copy) == old) << c.what;
            EXPECT_EQ(keptContentNotice(copy), "A save that wrote over \"" + file.string() +
                                                   "\" in place did not finish; the file's old content is kept in \"" +
                                                   copy.string() + "\".")
                << c.what;
        }
    }
}

// The notice believes the companion only as far as it holds the whole path
// of the file the copy was named after: a name the copy's begins, or one cut
// elsewhere, is another file's, and so is anything but a whole path (a
// relative one, one with a NUL, a link, a FIFO, too long a record). Else, as
// for a copy left without one, it names the file by its name alone. A name
// cut at 200 bytes, inside a character or after a byte that is not UTF-8,
// is matched where it was cut. Whatever it names, a control character or a
// byte that is not UTF-8 is shown escaped, so the notice stays one line; a
// name without one is shown as it is. A companion that is not a file never
// stops the start-up; companions are not copies.
TEST_F(FilesTest, TheNoticeNamesTheFileAsFarAsTheCompanionCanBeTrusted) {
    struct Case {
        const char* what;
        std::string named;                     // the file the copy was named after (its name's first 200 bytes)
        std::optional<std::string> companion;  // none: no companion
        std::string shown;                     // the file as the notice names it
        std::string shownCopy;                 // the copy's name as the notice shows it, when not as it is
    };
    // 254 bytes; its first 200 end inside the hundredth "é", so the copy is
    // named after its first 199.
    std::string longName = "abc";
    while (longName.size() < 249) longName += "é";
    longName += ".html";
    const std::string longCut = longName.substr(0, 199);
    // A name that is no UTF-8: a lone lead byte at byte 200, where it is cut.
    const std::string oddName = std::string(199, 'a') + "\xC3" + std::string(50, 'b');
    const std::string oddCut = oddName.substr(0, 200);
    const std::string oddShown = std::string(199, 'a') + "\\xC3";
    const Case cases[] = {
        {"a whole path", "été.html", "/home/reader/Chansons/été.html", "/home/reader/Chansons/été.html", ""},
        {"no companion", "été.html", std::nullopt, "été.html", ""},
        {"a relative path", "été.html", "Chansons/été.html", "été.html", ""},
        {"another file's path", "été.html", "/home/reader/Chansons/other.html", "été.html", ""},
        {"a name that begins with the copy's", "été.html", "/home/reader/Chansons/été.html.bak", "été.html", ""},
        {"a name the copy's begins with", "été.html", "/home/reader/Chansons/été.htm", "été.html", ""},
        {"a NUL", "été.html", std::string("/home/reader/\0/été.html", 23), "été.html", ""},
        {"an empty file", "été.html", "", "été.html", ""},
        {"a path too long for one", "été.html", "/" + std::string(5000, 'a') + "/été.html", "été.html", ""},
        {"a FIFO", "été.html", "(fifo)", "été.html", ""},
        {"a link to a whole path", "été.html", "(link)", "été.html", ""},
        {"a byte that is not UTF-8 in the path", "été.html", "/home/reader/\xFF\xFE/été.html",
         "/home/reader/\\xFF\\xFE/été.html", ""},
        {"a line end in the path", "été.html", "/home/reader/x\n/été.html", "/home/reader/x\\n/été.html", ""},
        {"a long name cut inside a character", longCut, "/home/reader/" + longName, "/home/reader/" + longName, ""},
        {"a long name cut elsewhere", longCut, "/home/reader/" + longCut + "xyz.html", longCut, ""},
        {"a name cut after a byte that is not UTF-8", oddCut, "/home/reader/" + oddName,
         "/home/reader/" + oddShown + std::string(50, 'b'), oddShown},
        {"the same name, no companion", oddCut, std::nullopt, oddShown, oddShown},
        {"a line break in the name", "a\nb.html", "/home/reader/a\nb.html", "/home/reader/a\\nb.html", "a\\nb.html"},
        {"a line break in the name, no companion", "a\nb.html", std::nullopt, "a\\nb.html", "a\\nb.html"},
        {"control characters and separators", "a\tb\r\x1B\x7F\u0085\u2028\\c.html", std::nullopt,
         "a\\tb\\r\\x1B\\x7F\\u0085\\u2028\\\\c.html", "a\\tb\\r\\x1B\\x7F\\u0085\\u2028\\\\c.html"},
        {"a backslash alone", "a\\b.html", "/home/reader/a\\b.html", "/home/reader/a\\b.html", ""},
    };
    fs::create_directory(kept);
    const fs::path record = write("record", "/home/reader/Chansons/été.html");
    for (const Case& c : cases) {
        for (const auto& e : fs::directory_iterator(kept)) fs::remove(e.path());
        const fs::path copy = kept / ("Ab12Cd34-" + c.named);
        std::ofstream(copy) << "the old page";
        const fs::path companion = keptContentCompanion(copy);
        if (c.companion == "(fifo)") ASSERT_EQ(::mkfifo(companion.c_str(), 0600), 0);
        else if (c.companion == "(link)") fs::create_symlink(record, companion);
        else if (c.companion) std::ofstream(companion, std::ios::binary) << *c.companion;
        const std::string notice = test::inChildProcess([&] {
            ::alarm(10);
            return keptContentNotice(copy);
        });
        const std::string shownCopy = kept.string() + "/Ab12Cd34-" + (c.shownCopy.empty() ? c.named : c.shownCopy);
        EXPECT_EQ(notice, "A save that wrote over \"" + c.shown +
                              "\" in place did not finish; the file's old content is kept in \"" + shownCopy + "\".")
            << c.what;
        EXPECT_EQ(notice.find('\n'), std::string::npos) << c.what;
        EXPECT_EQ(keptContents(), std::vector<fs::path>{copy}) << c.what;
    }
}

// At start the records of paths whose copy is gone go: those a process left
// when it ended between writing the two, or whose copy the user removed.
// Only regular files named as companions, settled for ten minutes (or dated
// as far ahead), without anything of the copy's name beside them; a link is
// removed neither itself nor through its target.
TEST_F(FilesTest, RecordsWhoseCopyIsGoneAreRemoved) {
    struct Entry {
        const char* name;
        const char* kind;  // "file", "link", "folder", "fifo"
        int minutesAgo;
        bool stays;
    };
    const Entry entries[] = {
        {".Ab12Cd34-gone.html.path", "file", 60, false},
        {".Ab12Cd34-ahead.html.path", "file", -60, false},
        {".Ab12Cd34-young.html.path", "file", 1, true},
        {"Ab12Cd34-here.html", "file", 60, true},
        {".Ab12Cd34-here.html.path", "file", 60, true},
        {"Ab12Cd34-dangling.html", "link", 60, true},
        {".Ab12Cd34-dangling.html.path", "file", 60, true},
        {".Ab12Cd34-link.html.path", "link", 60, true},
        {".Ab12Cd34-folder.html.path", "folder", 60, true},
        {".Ab12Cd34-fifo.html.path", "fifo", 60, true},
        {".tarsivel-Ab12Cd34", "file", 60, true},
        {".notes.path", "file", 60, true},
        {".Ab12Cd3!-odd.html.path", "file", 60, true},
        {".Ab12Cd34-.path", "file", 60, true},
        {"Ab12Cd34-notes.path", "file", 60, true},
    };
    fs::create_directory(kept);
    const fs::path outside = write("outside.txt", "the user's own file");
    std::vector<std::string> staying;
    for (const Entry& e : entries) {
        const fs::path p = kept / e.name;
        const std::string kind = e.kind;
        if (kind == "file") std::ofstream(p) << "/home/reader/text.html";
        else if (kind == "link") fs::create_symlink(e.name[0] == '.' ? outside : base / "missing.html", p);
        else if (kind == "folder") fs::create_directory(p);
        else ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
        const time_t when = ::time(nullptr) - e.minutesAgo * 60;
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << e.name;
        if (e.stays) staying.push_back(e.name);
    }
    fs::last_write_time(outside, fs::file_time_type::clock::now() - std::chrono::hours(2));
    removeStrandedCompanions();
    std::sort(staying.begin(), staying.end());
    EXPECT_EQ(namesIn(kept), staying);
    EXPECT_EQ(contentOf(outside), "the user's own file");
    setKeptContentFolder(base / "no such folder");
    removeStrandedCompanions();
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
