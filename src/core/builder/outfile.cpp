/*
 * OutFile gathers writes in a memory buffer and hands them to stdio in large chunks; every failure
 * to open, write, flush or close becomes a BuildError naming the shown file. Failures surface only
 * through close(), since the destructor closes without checking.
 */
#include "core/builder/outfile.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tarsivel::builder {

OutFile::OutFile(const std::filesystem::path& path, std::string shownName)
    : shownName_(std::move(shownName)) {
    fp_ = std::fopen(path.c_str(), "wb");
    if (!fp_) {
        int err = errno;
        throw BuildError(shownName_, std::string("could not be created (") +
                                         (err ? std::strerror(err) : "unknown error") + ")");
    }
    // The extra quarter leaves room for an append that crosses the threshold before the flush, so
    // the buffer rarely reallocates.
    buf_.reserve(kFlushAt + (kFlushAt >> 2));
}

OutFile::~OutFile() {
    if (fp_) std::fclose(fp_);
}

void OutFile::fail(int err) {
    std::string reason = std::string("could not be written (") +
                         (err ? std::strerror(err) : "write error") + ")";
    if (fp_) {
        std::fclose(fp_);
        fp_ = nullptr;
    }
    // The file is closed and the buffer dropped before throwing, so a later flush or close finds
    // nothing to retry.
    buf_.clear();
    throw BuildError(shownName_, reason);
}

void OutFile::flush() {
    if (buf_.empty()) return;
    if (!fp_) fail(EBADF);
    errno = 0;
    std::size_t n = std::fwrite(buf_.data(), 1, buf_.size(), fp_);
    if (n != buf_.size()) fail(errno);
    buf_.clear();
}

void OutFile::close() {
    flush();
    if (!fp_) return;
    errno = 0;
    if (std::fflush(fp_) != 0) fail(errno);
    // fp_ is cleared before fclose so that the destructor never closes the stream a second time,
    // even when fclose fails.
    std::FILE* fp = fp_;
    fp_ = nullptr;
    if (std::fclose(fp) != 0) {
        int err = errno;
        throw BuildError(shownName_, std::string("could not be written (") +
                                         (err ? std::strerror(err) : "close error") + ")");
    }
}

void writeWholeFile(const std::filesystem::path& path, const std::string& shownName,
                    std::string_view data) {
    OutFile f(path, shownName);
    f.write(data);
    f.close();
}

void makeFolder(const std::filesystem::path& path, const std::string& shownName) {
    std::error_code ec;
    // An existing folder is also refused: create_directory then returns false with no error code,
    // and the message says so.
    if (!std::filesystem::create_directory(path, ec) || ec)
        throw BuildError(shownName, "could not be created (" +
                                        (ec ? ec.message() : std::string("it already exists")) + ")",
                         true);
}

} // namespace tarsivel::builder
