#pragma once
// A folder in which no new file can be made while the files in it stay
// writable. For an ordinary user the folder is made read-only; root, whom
// permissions do not stop, gets an immutable folder (new files: "Operation
// not permitted") where the file system allows it. The folder is unlocked
// again when the object goes.
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tarsivel::test {

class LockedFolder {
public:
    explicit LockedFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        if (::geteuid() != 0) {
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_exec);
            locked_ = true;
            return;
        }
        locked_ = setImmutable(true);
        if (!locked_)
            why_ = "root ignores folder permissions, and this file system makes no folder immutable";
    }
    ~LockedFolder() {
        if (!locked_) return;
        if (::geteuid() != 0) std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        else setImmutable(false);
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    // False, with the reason, when the folder could not be locked here.
    bool locked() const { return locked_; }
    const std::string& why() const { return why_; }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    std::filesystem::path folder_;
    bool locked_ = false;
    std::string why_;
};

} // namespace tarsivel::test
