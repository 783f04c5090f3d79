#include "core/util/files.h"

#include "core/util/lines.h"
#include "core/util/paths.h"
#include "core/util/services.h"
#include "core/util/utf8.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <stdexcept>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tarsivel {

void RowTable::addRow(const std::string& firstCell) {
    rows.emplace_back(static_cast<std::size_t>(columns_ > 0 ? columns_ : 1));
    rows.back()[0] = firstCell;
}

void RowTable::setLastRowCell(int column, const std::string& text) {
    if (rows.empty() || column < 0) return;
    auto& row = rows.back();
    if (static_cast<std::size_t>(column) >= row.size()) row.resize(static_cast<std::size_t>(column) + 1);
    row[static_cast<std::size_t>(column)] = text;
}

void mFiMod_OpenThisModule() {
    // The maker folder and the support folder are set by the application's
    // start-up; this module needs nothing else.
}

std::string mFiMod_GetExtension(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (name.empty() || dot == std::string_view::npos) return {};
    return std::string(name.substr(dot + 1));
}

std::string mFiMod_GetNameWithoutExtension(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::string(name);
    return std::string(name.substr(0, dot));
}

namespace {

// Splits s at every occurrence of the delimiter (not empty).
std::vector<std::string_view> splitAt(std::string_view s, std::string_view delimiter) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = s.find(delimiter, pos);
        if (hit == std::string_view::npos) break;
        out.push_back(s.substr(pos, hit - pos));
        pos = hit + delimiter.size();
    }
    out.push_back(s.substr(pos));
    return out;
}

// The shared walk of the two line readers: reads from the first line up to
// the last wanted one (the list's last element) and hands a line to take when
// its number is the pending wanted number. Stops at the end of the file
// (tested before each read, so an empty file yields nothing) or once every
// number has been used; take returns false to stop at once.
template <typename Emit>
void readWantedLines(const fs::path& file, const std::vector<int32_t>& lineNumbers, Emit take) {
    LineReader reader(file);
    if (!reader.isOpen())
        throw std::runtime_error("Cannot open the file \"" + file.string() + "\".");
    const int32_t last = lineNumbers.back();
    std::size_t pending = 0;
    std::string line;
    for (int32_t j = 1; j <= last; ++j) {
        if (!reader.next(line)) break;
        if (j == lineNumbers[pending]) {
            if (!take(line)) return;
            ++pending;
        }
        backgroundTask();
        if (pending >= lineNumbers.size()) break;
    }
    if (reader.failed()) throw std::runtime_error("Cannot read the file \"" + file.string() + "\".");
}

bool fileExists(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec);
}

} // namespace

void mFiMod_GetTextFiLinesByLineNums_ListBox(const fs::path& file,
                                             const std::vector<int32_t>& lineNumbers,
                                             RowTarget* target, const std::string& delimiter) {
    if (file.empty()) {
        showMessage("mFiMod_GetTextFiLinesByLineNums_ListBox, TextFileFi is NilObject.");
        return;
    }
    if (!fileExists(file)) {
        showMessage("mFiMod_GetTextFiLinesByLineNums_ListBox,TextFileFi does not exist.");
        return;
    }
    if (lineNumbers.empty()) {
        showMessage("mFiMod_GetTextFiLinesByLineNums_String, LineNum does not exist.");
        return;
    }
    const char* nilTarget = "NilObjectException: mFiMod_GetTextFiLinesByLineNums: ListBox";
    // The column count is read once, before the first line, when cells are
    // to be filled; without a delimiter the target is first needed by a line.
    if (!delimiter.empty() && !target) {
        showMessage(nilTarget);
        return;
    }
    const int columns = delimiter.empty() ? 0 : target->columnCount();
    readWantedLines(file, lineNumbers, [&](const std::string& line) {
        if (!target) {
            showMessage(nilTarget);
            return false;
        }
        if (delimiter.empty()) {
            target->addRow(line);
            return true;
        }
        target->addRow(std::string());
        std::vector<std::string_view> fields = splitAt(line, delimiter);
        for (int k = 0; k < columns; ++k) {
            std::size_t f = static_cast<std::size_t>(k);
            target->setLastRowCell(k, f < fields.size() ? std::string(fields[f]) : std::string());
            backgroundTask();
        }
        return true;
    });
}

void mFiMod_GetTextFiLinesByLineNums_StringArray(const fs::path& file,
                                                 const std::vector<int32_t>& lineNumbers,
                                                 std::vector<std::string>& lines) {
    if (file.empty()) {
        showMessage("mFiMod_GetTextFiLinesByLineNums_StringArray, TextFileFi is NilObject.");
        return;
    }
    if (!fileExists(file)) {
        showMessage("mFiMod_GetTextFiLinesByLineNums_StringArray,TextFileFi does not exist.");
        return;
    }
    if (lineNumbers.empty()) {
        showMessage("mFiMod_GetTextFiLinesByLineNums_String, LineNum does not exist.");
        return;
    }
    readWantedLines(file, lineNumbers, [&](const std::string& line) {
        lines.push_back(line);
        return true;
    });
}

namespace {

// Deletes item without following links; a folder is emptied depth first,
// from its last entry to its first. A single deletion that fails leaves its
// item, and so its folders, in place; the walk goes on.
void deleteTree(const fs::path& item) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(item, ec);
    if (ec || st.type() == fs::file_type::not_found) return;
    if (st.type() == fs::file_type::directory) {
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(item, ec), end; !ec && it != end; it.increment(ec))
            entries.push_back(it->path());
        std::sort(entries.begin(), entries.end());
        for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
            std::error_code sec;
            if (fs::symlink_status(*e, sec).type() == fs::file_type::directory)
                deleteTree(*e);
            else
                fs::remove(*e, sec);
            backgroundTask();
        }
    }
    fs::remove(item, ec);
}

} // namespace

bool mFiMod_DeleteFileOrFolder(const fs::path& item) {
    if (item.empty()) {
        showMessage("NilObjectException : mFiMod_DeleteFileOrFolder.");
        return false;
    }
    deleteTree(item);
    std::error_code ec;
    fs::file_status st = fs::symlink_status(item, ec);
    return st.type() == fs::file_type::not_found;
}

fs::path findChildIgnoringCase(const fs::path& folder, std::string_view name) {
    const paths::NamedChild child = paths::findNamedChild(folder, name);
    if (!child.path.empty()) return child.path;
    // Among names equal ignoring case the first in name order wins.
    if (!child.clashing.empty()) return folder / child.clashing.front();
    return folder / fs::path(std::string(name));
}

namespace {

std::string errnoText(int err) { return std::generic_category().message(err); }

// Writes all of data at offset, through short writes and interrupted calls.
// Returns 0 or the errno of the write that failed; done is what was written.
int writeAt(int fd, std::string_view data, off_t offset, std::size_t& done) {
    done = 0;
    while (done < data.size()) {
        const ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done,
                                   offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;  // no progress on a regular file: give up
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Reads a file opened just now, whole (from the descriptor's position to the
// end); 0 or the errno of the failure.
int readAll(int fd, std::string& out) {
    out.clear();
    char buf[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

int syncFile(int fd) {
    while (::fsync(fd) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

// Linux releases the descriptor even when close is interrupted, and the data
// has been synced before: only a real error counts.
int closeFile(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }

// The file a write replaces: file itself, or the end of its chain of symbolic
// links (a link to a missing file makes that file).
fs::path writeTarget(const fs::path& file) {
    fs::path target = file;
    std::error_code ec;
    for (int depth = 0; depth < 40 && fs::is_symlink(target, ec); ++depth) {
        const fs::path link = fs::read_symlink(target, ec);
        if (ec) break;
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return target;
}

const char* folderName(const fs::path& folder) { return folder.empty() ? "." : folder.c_str(); }

// Eight random letters and digits.
std::string randomName() {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
    std::string name;
    for (int i = 0; i < 8; ++i) name += kChars[random() % (sizeof kChars - 1)];
    return name;
}

// A new empty file in folder named ".tarsivel-" and eight random characters,
// made with mode less the umask (a name taken is tried again). Returns its
// descriptor, or -1 with errno set.
int makeNamedTemporary(const fs::path& folder, mode_t mode, std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = (folder / (".tarsivel-" + randomName())).string();
        const int fd = ::openat(AT_FDCWD, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// A new file of folder that has no name yet (O_TMPFILE), made with mode less
// the umask: a process that ends before it is named leaves nothing behind.
// Returns its descriptor, or -1 with errno set.
int makeUnnamedTemporary(const fs::path& folder, mode_t mode) {
    return ::openat(AT_FDCWD, folderName(folder), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

// The errors of a file system (or kernel) that makes no unnamed file.
bool unnamedRefused(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

// Gives the unnamed file fd a name ".tarsivel-" and eight random characters
// in folder. Returns 0 or the errno; ENOENT means that it cannot be named
// here at all (no /proc for a process without CAP_DAC_READ_SEARCH).
int nameUnnamed(int fd, const fs::path& folder, std::string& path) {
    const std::string byProc = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = (folder / (".tarsivel-" + randomName())).string();
        // AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH and fails with ENOENT
        // without it; /proc serves every process.
        if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
        if (errno != EEXIST &&
            ::linkat(AT_FDCWD, byProc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != EEXIST) {
            path.clear();
            return errno;
        }
    }
    path.clear();
    return EEXIST;
}

// Gives the new file fd the owner and group of the file it replaces where the
// process may (root may; an owner may give its own file one of its groups);
// a refusal does not stop the save. Then its permissions, which fchown may
// have narrowed (set-user-ID bits). 0 or the errno of fchmod.
int passOnOwnerAndMode(int fd, const struct stat& replaced) {
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
    return ::fchmod(fd, replaced.st_mode & 07777) == 0 ? 0 : errno;
}

// Syncs the entries of folder (a name made or removed in it outlasts a
// crash only then). 0 or the errno of the failure.
int syncFolder(const fs::path& folder) {
    const int fd = ::open(folderName(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int err = syncFile(fd);
    ::close(fd);
    return err;
}

enum class Filled { Done, Failed, Unnamable };

// Fills the new file fd (named path, or unnamed when path is empty) with
// data: the replaced file's owner and mode first, then every byte, fsync; an
// unnamed file gets its name only now; close, and rename over target, and
// the folder is synced. fd is closed in every case, and a named file is
// removed again on failure. Unnamable: the unnamed file cannot be named here
// (nothing was changed).
// Once the new file is in place, syncing its folder only makes the rename
// outlast a crash, and for most files its failure leaves the caller nothing
// to do; with folderMustSync it fails the call, the new file in place.
Filled fillAndRename(int fd, std::string path, const fs::path& folder, const fs::path& target,
                     const struct stat* replaced, std::string_view data, bool folderMustSync,
                     std::string& why) {
    int err = replaced ? passOnOwnerAndMode(fd, *replaced) : 0;
    std::size_t done = 0;
    if (!err) err = writeAt(fd, data, 0, done);
    if (!err) err = syncFile(fd);
    if (!err && path.empty()) {
        err = nameUnnamed(fd, folder, path);
        if (err == ENOENT) {
            ::close(fd);
            return Filled::Unnamable;
        }
    }
    const int closed = closeFile(fd);
    if (!err) err = closed;
    if (!err && ::rename(path.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        if (!path.empty()) ::unlink(path.c_str());
        why = errnoText(err);
        return Filled::Failed;
    }
    if (const int synced = syncFolder(folder); synced && folderMustSync) {
        why = errnoText(synced);
        return Filled::Failed;
    }
    return Filled::Done;
}

// The copy of a file's old content is named eight random characters, "-"
// and the file's name cut to this many bytes (leadingBytes), so that the
// copy's companion ("." + the copy's name + ".path") stays within the 255
// bytes a name may have.
constexpr std::size_t kKeptNameBytes = 200;

fs::path& keptContentOverride() {
    static fs::path folder;
    return folder;
}

// The start of name at most max bytes long, not cut inside a character.
// The copy of a file's old content is named after the start of the file's
// name cut this way, and a file's recorded path is believed only when the
// same cut of its name gives the copy's name again.
std::string leadingBytes(const std::string& name, std::size_t max) {
    if (name.size() <= max) return name;
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    return name.substr(0, n);
}

// How replaceFile makes and places the file.
struct ReplaceWay {
    bool inPlaceAllowed = false;  // an existing file in a folder that takes no new file
    mode_t newFileMode = 0666;    // of a new file, less the umask
    bool folderMustSync = false;  // a failed sync of the folder fails the call
};

bool replaceFile(const fs::path& file, std::string_view data, const ReplaceWay& way, std::string& why);

// Makes folder, 0700, and any folder missing above it (0777 less the umask);
// the folder that holds each new one is synced, so that the new name
// outlasts a crash. 0 or the errno of the step that failed.
int makeKeptContentFolder(const fs::path& folder) {
    std::vector<fs::path> missing;
    fs::path at = folder;
    struct stat st {};
    while (!at.empty()) {
        if (::stat(at.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return ENOTDIR;
            break;
        }
        if (errno != ENOENT) return errno;
        missing.push_back(at);
        if (at == at.parent_path()) break;
        at = at.parent_path();
    }
    for (auto m = missing.rbegin(); m != missing.rend(); ++m) {
        const bool last = *m == folder;
        if (::mkdir(m->c_str(), last ? 0700 : 0777) != 0) {
            const int err = errno;
            if (err == EEXIST && ::stat(m->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            return err;
        }
        if (last) ::chmod(m->c_str(), 0700);  // whatever the umask
        if (const int err = syncFolder(m->parent_path())) return err;
    }
    return 0;
}

// Keeps old, the content of target, in a new file of keptContentFolder()
// (the folder made if need be): its path in copy. Beside the copy its
// companion (keptContentCompanion) holds target's whole path, for the
// notice at start-up; it is written before the copy, so that a copy is
// never without it. Both are 0600 and synced like any new file, and so is
// the folder after each of them, before the caller writes a byte of target.
// False with the reason when the old content cannot be kept; nothing is
// left in the folder then.
bool keepOldContent(const fs::path& target, const std::string& old, std::string& copy, std::string& why) {
    const fs::path folder = keptContentFolder();
    if (folder.empty()) {
        why = "its old content cannot be kept while it is written over: no cache folder is known";
        return false;
    }
    if (const int err = makeKeptContentFolder(folder)) {
        why = "its old content cannot be kept while it is written over: the folder \"" + folder.string() +
              "\" cannot be made: " + errnoText(err);
        return false;
    }
    const std::string name = leadingBytes(target.filename().string(), kKeptNameBytes);
    std::error_code ec;
    fs::path path, companion;
    do {
        path = folder / (randomName() + "-" + name);
        companion = keptContentCompanion(path);
    } while (fs::exists(fs::symlink_status(path, ec)) || fs::exists(fs::symlink_status(companion, ec)));
    fs::path whole = fs::absolute(target, ec);
    if (ec) whole = target;
    const ReplaceWay way{.newFileMode = 0600, .folderMustSync = true};
    std::string failure;
    if (!replaceFile(companion, whole.string(), way, failure) || !replaceFile(path, old, way, failure)) {
        ::unlink(path.c_str());
        ::unlink(companion.c_str());
        why = "its old content cannot be kept in \"" + folder.string() + "\" while it is written over: " + failure;
        return false;
    }
    copy = path.string();
    return true;
}

// Removes the copy, then its companion.
void discardOldContent(const std::string& copy) {
    if (copy.empty()) return;
    ::unlink(copy.c_str());
    ::unlink(keptContentCompanion(copy).c_str());
}

// Gives the file fd its old length again, when a failed write changed it.
bool restoreLength(int fd, off_t oldSize) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    return st.st_size == oldSize || ::ftruncate(fd, oldSize) == 0;
}

// Writes old[0, upTo) back at the start of the file, gives the file its old
// length again and syncs it.
bool putBack(int fd, const std::string& old, std::size_t upTo) {
    std::size_t done = 0;
    if (writeAt(fd, std::string_view(old).substr(0, upTo), 0, done) != 0) return false;
    if (!restoreLength(fd, static_cast<off_t>(old.size()))) return false;
    return syncFile(fd) == 0;
}

// Writes data over the existing file target, for a folder that takes no new
// file. The file is never cut short first, so that a failure can leave it as
// it was:
//  1. its old content is read into memory and kept in a file of the user's
//     own (keepOldContent), it and its folder synced, so that a crash from
//     here on leaves the old bytes somewhere; when they cannot be kept
//     nothing is written;
//  2. a longer text has its whole length reserved first (fallocate), which
//     fails on a full disk, a quota or a file-size limit before a byte of
//     the file changes (a partial reservation is cut off again); a file
//     system that cannot reserve goes on to 3 with the old bytes at hand;
//  3. the new bytes are written from the start, over the old ones;
//  4. only then is a shorter text's rest cut off (ftruncate), and the file
//     synced (fsync) and closed; the kept copy is removed.
// When 3 or 4 fails, the old bytes of the stretch written over (all of them
// once the rest was cut off) are written back, the old length restored and
// the file synced; should that fail too, the kept copy stays and the reason
// says where it is.
bool writeInPlace(const fs::path& target, std::string_view data, std::string& why) {
    // Never blocks, should a FIFO have taken the file's place meanwhile.
    int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = errnoText(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "it is not a regular file";
        return false;
    }
    std::string old;
    int err = readAll(fd, old);
    if (err) {
        ::close(fd);
        why = "its content cannot be read: " + errnoText(err);
        return false;
    }
    std::string copy;
    if (!old.empty() && !keepOldContent(target, old, copy, why)) {
        ::close(fd);
        return false;
    }
    // The failure err, the file closed with its old content again (restored)
    // or not: then the kept copy stays and the reason says where it is.
    auto failed = [&](bool restored) {
        why = errnoText(err);
        if (restored) discardOldContent(copy);
        else if (copy.empty()) why += "; its old content could not be put back";
        else why += "; its old content could not be put back: it is kept in \"" + copy + "\"";
        return false;
    };
    const off_t oldSize = static_cast<off_t>(old.size());
    if (data.size() > old.size()) {
        int r;
        while ((r = ::fallocate(fd, 0, 0, static_cast<off_t>(data.size()))) != 0 && errno == EINTR) {}
        if (r != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
            err = errno;
            const bool restored = restoreLength(fd, oldSize);
            ::close(fd);
            return failed(restored);
        }
    }
    std::size_t done = 0;
    bool cut = false;
    err = writeAt(fd, data, 0, done);
    if (!err && data.size() < old.size()) {
        if (::ftruncate(fd, static_cast<off_t>(data.size())) == 0) cut = true;
        else err = errno;
    }
    if (!err) err = syncFile(fd);
    if (!err) {
        err = closeFile(fd);
        if (!err) {
            discardOldContent(copy);
            return true;
        }
        fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    }
    const bool restored = fd >= 0 && putBack(fd, old, cut ? old.size() : std::min(done, old.size()));
    if (fd >= 0) ::close(fd);
    return failed(restored);
}

// The work of writeFileAtomically, the way given. On failure why is the
// reason alone.
bool replaceFile(const fs::path& file, std::string_view data, const ReplaceWay& way, std::string& why) {
    const fs::path target = writeTarget(file);
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        why = errnoText(errno);
        return false;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        why = "it is a folder";
        return false;
    }
    // A FIFO, a socket or a device is never replaced by a file (nor opened:
    // a FIFO would block).
    if (exists && !S_ISREG(st.st_mode)) {
        why = "it is not a regular file";
        return false;
    }
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        why = errnoText(errno);
        return false;
    }
    const fs::path folder = target.parent_path();
    // A file that replaces another is open to its owner alone until it has
    // the replaced file's owner and mode: no one else can open it and read
    // the new content through that descriptor. A new file has its final mode
    // from the start.
    const mode_t mode = exists ? 0600 : way.newFileMode;
    for (const bool unnamed : {true, false}) {
        std::string path;
        const int fd = unnamed ? makeUnnamedTemporary(folder, mode) : makeNamedTemporary(folder, mode, path);
        if (fd < 0) {
            const int err = errno;
            if (unnamed && unnamedRefused(err)) continue;
            // Only a folder that refuses new files for want of a right, and
            // never a full disk or a quota, has an existing file written in place.
            if (way.inPlaceAllowed && (err == EACCES || err == EPERM) && exists)
                return writeInPlace(target, data, why);
            why = "no temporary file can be made in its folder: " + errnoText(err);
            return false;
        }
        switch (fillAndRename(fd, path, folder, target, exists ? &st : nullptr, data, way.folderMustSync, why)) {
        case Filled::Done: return true;
        case Filled::Failed: return false;
        case Filled::Unnamable: break;
        }
    }
    why = "no temporary file can be made in its folder";
    return false;
}

} // namespace

bool writeFileAtomically(const fs::path& file, std::string_view data, std::string& error,
                         WhenNoTemporaryFile noTemporary, std::string* reason) {
    error.clear();
    std::string why;
    const bool ok = replaceFile(file, data, {.inPlaceAllowed = noTemporary == WhenNoTemporaryFile::WriteInPlace}, why);
    if (!ok) error = "Cannot write the file \"" + file.string() + "\": " + why;
    if (reason) *reason = why;
    return ok;
}

fs::path keptContentFolder() {
    if (!keptContentOverride().empty()) return keptContentOverride();
    fs::path cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
        cache = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        cache = fs::path(home) / ".cache";
    } else if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && *pw->pw_dir) {
        cache = fs::path(pw->pw_dir) / ".cache";
    }
    return cache.empty() ? cache : cache / "Tarsivel" / "Interrupted saves";
}

void setKeptContentFolder(const fs::path& folder) { keptContentOverride() = folder; }

std::vector<fs::path> keptContents() {
    std::vector<fs::path> copies;
    std::error_code ec;
    for (fs::directory_iterator it(keptContentFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        // Companions are hidden, and so is a copy whose own writing was cut
        // off (a temporary file).
        if (it->path().filename().string().rfind('.', 0) == 0) continue;
        std::error_code fec;
        if (it->is_regular_file(fec)) copies.push_back(it->path());
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

fs::path keptContentCompanion(const fs::path& copy) {
    std::string name(1, '.');
    name += copy.filename().string();
    name += ".path";
    return copy.parent_path() / name;
}

namespace {

// Whether name is that of a companion: "." + a copy's name (eight letters or
// digits, "-" and at least one byte of the file's name) + ".path".
bool companionName(std::string_view name) {
    constexpr std::string_view kEnd = ".path";
    if (name.size() < 1 + 10 + kEnd.size() || name[0] != '.' || name[9] != '-' ||
        name.substr(name.size() - kEnd.size()) != kEnd)
        return false;
    return std::all_of(name.begin() + 1, name.begin() + 9,
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

} // namespace

void removeStrandedCompanions() {
    // A companion is written just before its copy: one as young as this may
    // belong to a save that another Tarsivel is making now.
    constexpr time_t kSettled = 10 * 60;
    const fs::path folder = keptContentFolder();
    if (folder.empty()) return;
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    std::vector<std::string> stranded;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!companionName(name)) continue;
        // Never a link, a folder or a FIFO of that name, nor its target.
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (std::llabs(static_cast<long long>(now - st.st_mtim.tv_sec)) < kSettled) continue;
        // Whatever bears the copy's name keeps its companion.
        const std::string copy(name.substr(1, name.size() - 1 - 5));
        struct stat copySt {};
        if (::fstatat(dirFd, copy.c_str(), &copySt, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) continue;
        stranded.emplace_back(name);
    }
    // unlinkat removes a name, never what a link it may have become points to.
    for (const std::string& name : stranded) ::unlinkat(dirFd, name.c_str(), 0);
    ::closedir(dir);
}

namespace {

// The whole path of the file whose old content copy holds, as its companion
// recorded it; empty when there is no companion (a copy left by an older
// build) or what it holds is not the whole path of a file whose name, cut as
// the copy's name was cut, is name: it is only ever shown, never opened.
std::string recordedFile(const fs::path& copy, const std::string& name) {
    constexpr std::size_t kLongest = 4096;  // PATH_MAX, with its NUL
    const int fd = ::open(keptContentCompanion(copy).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return {};
    std::string text;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                         static_cast<std::size_t>(st.st_size) < kLongest;
    const bool read = regular && readAll(fd, text) == 0;
    ::close(fd);
    if (!read || text.size() >= kLongest || text.empty() || text[0] != '/' ||
        text.find('\0') != std::string::npos)
        return {};
    // "notes.txt.bak" is not "notes.txt": the name must be the one the copy
    // was named after, not merely begin with it, unless it was cut.
    if (leadingBytes(fs::path(text).filename().string(), kKeptNameBytes) != name) return {};
    return text;
}

// Whether c, in a name, would break the notice's line or hide in it: the
// control characters (C0, DEL, C1) and the line and paragraph separators.
bool escapedInNotice(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// A path or name as the notice shows it, on one line. A name that holds a
// control character (a line break, a TAB, an escape), a line or paragraph
// separator, or a byte that is no part of a UTF-8 character has each of them
// written as an escape ("\n", "\r", "\t", "\x1B" and "\xFF" for a byte,
// "\u2028" for a character) and a backslash of its own doubled, so that the
// escapes read one way only; any other name is shown as it is.
std::string shownInNotice(std::string_view s) {
    bool plain = true;
    for (std::size_t i = 0; i < s.size() && plain;) {
        const std::size_t at = i;
        const char32_t c = utf8::decode(s, i);
        plain = !escapedInNotice(c) && !(c == utf8::kReplacement && i - at == 1);
    }
    if (plain) return std::string(s);
    std::string out;
    char hex[12];
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        const char32_t c = utf8::decode(s, i);
        if (c == utf8::kReplacement && i - at == 1) {
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(s[at]));
            out += hex;
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x80 && escapedInNotice(c)) {
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
            out += hex;
        } else if (escapedInNotice(c)) {
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
            out += hex;
        } else {
            out.append(s.substr(at, i - at));
        }
    }
    return out;
}

} // namespace

std::string keptContentNotice(const fs::path& copy) {
    std::string name = copy.filename().string();
    if (name.size() > 9 && name[8] == '-') name.erase(0, 9);
    std::string file = recordedFile(copy, name);
    if (file.empty()) file = name;
    return "A save that wrote over \"" + shownInNotice(file) +
           "\" in place did not finish; the file's old content is kept in \"" + shownInNotice(copy.string()) +
           "\".";
}

bool readWholeFile(const fs::path& file, std::string& data, std::string& error) {
    data.clear();
    error.clear();
    std::error_code ec;
    if (fs::is_directory(file, ec)) {
        error = "Cannot read \"" + file.string() + "\": it is a folder.";
        return false;
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot open the file \"" + file.string() + "\": " + std::strerror(errno);
        return false;
    }
    const bool bad = readAll(fd, data) != 0;
    ::close(fd);
    if (bad) {
        error = "Cannot read the file \"" + file.string() + "\".";
        return false;
    }
    return true;
}

} // namespace tarsivel
