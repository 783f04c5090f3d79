#pragma once
// System calls that fail to order, for the file routines of the util
// library. A test binary that links failingcalls.cpp defines fsync, close,
// fallocate, pwrite and openat itself; the statically linked library then
// calls these, and each passes the call on to the C library unless a
// FailingCall armed for it says otherwise. A Watch records what the calls
// did. Both are for one thread (the test's own).
#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace tarsivel::test {

enum class Call {
    Fsync,
    Close,      // the descriptor is closed all the same, as Linux does
    Fallocate,
    Pwrite,
    OpenUnnamed // openat with O_TMPFILE: a file system that makes no unnamed file
};

struct Failure {
    Call call;
    int error = EIO;             // errno of a failing call
    std::filesystem::path only{};  // when set: only calls on this file (its inode) count
    // When set: only calls on files in this folder (its inode) count, named
    // or not yet named; not those on the folder itself.
    std::filesystem::path within{};
    int skip = 0;                // calls that count and still pass first
    int times = 1;               // calls that then fail (-1: every one)
    // Pwrite: the bytes that calls that count may still write; a call that
    // asks for more writes that much (a short write) and the next one fails.
    std::size_t bytes = 0;
    // Fallocate: the length the file is given before the call fails (a
    // reservation that failed half way), when not negative.
    off_t extendTo = -1;
    // Instead of failing, the process ends at once (SIGKILL), as in a crash.
    bool kill = false;
};

// Arms a failure for its lifetime.
class FailingCall {
public:
    explicit FailingCall(Failure failure);
    ~FailingCall();
    FailingCall(const FailingCall&) = delete;
    FailingCall& operator=(const FailingCall&) = delete;

    int counted() const;  // calls that counted (on the file, when one is given)
    int failed() const;   // calls it made fail
private:
    int slot_;
};

// Records, for its lifetime, the files synced with fsync (device and inode)
// and the mode asked for by every openat that may create a file.
class Watch {
public:
    Watch();
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    struct Creation {
        bool unnamed;  // O_TMPFILE
        mode_t mode;
    };
    const std::vector<Creation>& creations() const;
    // Whether the file or folder at path (its inode now) was synced.
    bool synced(const std::filesystem::path& path) const;
};

} // namespace tarsivel::test
