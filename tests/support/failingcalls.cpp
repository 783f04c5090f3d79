// The test binary's own fsync, close, fallocate, pwrite and openat (see
// failingcalls.h). Each finds the C library's function with
// dlsym(RTLD_NEXT) and passes every call that no armed failure takes on to it.
#include "support/failingcalls.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdlib>
#include <optional>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace tarsivel::test {
namespace {

// The state of one armed failure. `on` marks the slot as in use. `file` and `folder`, when set,
// hold the device and inode that a call's descriptor must match. `counted` and `failed` are
// tallied by fails(). `written` holds the bytes that pwrite has let through so far, up to
// `failure.bytes`.
struct Armed {
    bool on = false;
    Failure failure;
    std::optional<std::pair<dev_t, ino_t>> file;
    std::optional<std::pair<dev_t, ino_t>> folder;
    int counted = 0;
    int failed = 0;
    std::size_t written = 0;
};

// The constructor takes the first slot that is off and aborts when all eight are on.
std::array<Armed, 8> gArmed;

// What the calls record while `on` is true. For each openat that may create a file, the mode is
// kept. For each descriptor passed to fsync, the device and inode are kept in call order,
// duplicates included.
struct Record {
    bool on = false;
    std::vector<Watch::Creation> creations;
    std::vector<std::pair<dev_t, ino_t>> synced;
} gRecord;

// A descriptor that fstat rejects, such as a closed one, gives nothing, so it matches no failure
// that is limited to a file.
std::optional<std::pair<dev_t, ino_t>> fileOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return std::make_pair(st.st_dev, st.st_ino);
}

// This is resolved once, at arming. A file that later replaces the one at the same path has a new
// inode and does not match.
std::pair<dev_t, ino_t> inodeOf(const std::filesystem::path& path) {
    struct stat st {};
    // A file that is not there matches no call.
    return ::stat(path.c_str(), &st) == 0 ? std::make_pair(st.st_dev, st.st_ino)
                                          : std::make_pair(dev_t(-1), ino_t(0));
}

// The folder that holds the file open as fd: the kernel names an unnamed
// (or removed) file "folder/#inode (deleted)".
std::optional<std::pair<dev_t, ino_t>> folderOf(int fd) {
    char link[4096];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no terminating null, so the text is taken by its length n.
    const ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
    if (n <= 0) return std::nullopt;
    // The parent of "/dir/#123 (deleted)" is "/dir". For a descriptor on the folder itself, the
    // parent is the folder above it, so calls on the folder do not match `within`.
    return inodeOf(std::filesystem::path(std::string(link, std::size_t(n))).parent_path());
}

// The armed failure that the call on fd (-1: no file) counts for, if any.
Armed* armedFor(Call call, int fd) {
    // Slots are scanned in index order, and the first one that matches wins. For fd -1, any slot
    // with `only` or `within` set is passed over.
    for (Armed& a : gArmed) {
        if (!a.on || a.failure.call != call) continue;
        if (a.file && (fd < 0 || fileOf(fd) != a.file)) continue;
        if (a.folder && (fd < 0 || folderOf(fd) != a.folder)) continue;
        return &a;
    }
    return nullptr;
}

// Counts the call; true when it is to fail (errno set), after killing the
// process if that is what was asked for.
bool fails(Armed& a) {
    // With skip 2 and times 1, calls 1 and 2 pass, call 3 fails, and later calls pass again.
    // `counted` grows on every call that reaches this point.
    if (++a.counted <= a.failure.skip) return false;
    if (a.failure.times >= 0 && a.failed >= a.failure.times) return false;
    // SIGKILL cannot be caught, so the process ends before the call reaches the C library.
    if (a.failure.kill) ::kill(::getpid(), SIGKILL);
    ++a.failed;
    errno = a.failure.error;
    return true;
}

template <typename F>
F real(const char* name) {
    // RTLD_NEXT searches the objects loaded after this one, which finds the C library's function
    // and not these definitions. Each caller keeps the result in a function-local static, so the
    // lookup runs once.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

// The slot is reset before it is filled, so counts from its previous failure do not carry over.
FailingCall::FailingCall(Failure failure) : slot_(-1) {
    for (std::size_t i = 0; i < gArmed.size(); ++i) {
        if (gArmed[i].on) continue;
        Armed& a = gArmed[i];
        a = Armed{};
        a.failure = std::move(failure);
        if (!a.failure.only.empty()) a.file = inodeOf(a.failure.only);
        if (!a.failure.within.empty()) a.folder = inodeOf(a.failure.within);
        a.on = true;
        slot_ = int(i);
        return;
    }
    std::abort();  // more failures armed at once than any test needs
}

// This frees the slot. Its counts stay readable only until the slot is armed again.
FailingCall::~FailingCall() { gArmed[std::size_t(slot_)].on = false; }
int FailingCall::counted() const { return gArmed[std::size_t(slot_)].counted; }
int FailingCall::failed() const { return gArmed[std::size_t(slot_)].failed; }

// A new Watch discards what an earlier one recorded. The destructor only stops recording.
Watch::Watch() { gRecord = Record{true, {}, {}}; }
Watch::~Watch() { gRecord.on = false; }
const std::vector<Watch::Creation>& Watch::creations() const { return gRecord.creations; }

// The path is looked up by its inode now, so a file that was synced under another name and renamed
// afterwards still counts.
bool Watch::synced(const std::filesystem::path& path) const {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return std::find(gRecord.synced.begin(), gRecord.synced.end(), std::make_pair(st.st_dev, st.st_ino)) !=
           gRecord.synced.end();
}

} // namespace tarsivel::test

using tarsivel::test::armedFor;
using tarsivel::test::Call;
using tarsivel::test::fails;
using tarsivel::test::fileOf;
using tarsivel::test::gRecord;
using tarsivel::test::real;

extern "C" {

int fsync(int fd) {
    static const auto next = real<int (*)(int)>("fsync");
    // The sync is recorded before failures are checked, so an fsync that is made to fail is still
    // listed.
    if (gRecord.on)
        if (auto f = fileOf(fd)) gRecord.synced.push_back(*f);
    if (auto* a = armedFor(Call::Fsync, fd); a && fails(*a)) return -1;
    return next(fd);
}

int close(int fd) {
    static const auto next = real<int (*)(int)>("close");
    auto* a = armedFor(Call::Close, fd);
    // The descriptor is really closed, with errno saved around the call because the real close may
    // change it.
    if (a && fails(*a)) {
        const int error = errno;
        next(fd);
        errno = error;
        return -1;
    }
    return next(fd);
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
    static const auto next = real<int (*)(int, int, off_t, off_t)>("fallocate");
    auto* a = armedFor(Call::Fallocate, fd);
    if (a && fails(*a)) {
        const int error = errno;
        // errno is saved because ftruncate may overwrite it.
        if (a->failure.extendTo >= 0) (void)::ftruncate(fd, a->failure.extendTo);
        errno = error;
        return -1;
    }
    return next(fd, mode, offset, length);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    auto* a = armedFor(Call::Pwrite, fd);
    if (!a) return next(fd, buf, n, offset);
    // With bytes 100, a call asking for 150 bytes writes at most 100, and the next call finds left
    // at 0 and goes to fails(). These write-phase calls add to `counted`, so they use up `skip`
    // too.
    const std::size_t left = a->failure.bytes - std::min(a->written, a->failure.bytes);
    if (left > 0) {
        ++a->counted;
        const ssize_t r = next(fd, buf, std::min(n, left), offset);
        if (r > 0) a->written += std::size_t(r);
        return r;
    }
    if (fails(*a)) return -1;
    return next(fd, buf, n, offset);
}

int openat(int dirfd, const char* path, int flags, ...) {
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    // O_TMPFILE contains the O_DIRECTORY bit, so the whole mask is compared and a plain
    // O_DIRECTORY open is not taken as unnamed.
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    // A mode argument is present only with O_CREAT or O_TMPFILE. It is read as int because
    // variadic arguments are promoted. Otherwise 0 is passed on.
    if ((flags & O_CREAT) || unnamed) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
        if (gRecord.on) gRecord.creations.push_back({unnamed, mode});
    }
    if (unnamed)
        if (auto* a = armedFor(Call::OpenUnnamed, -1); a && fails(*a)) return -1;
    return next(dirfd, path, flags, mode);
}

} // extern "C"
