#pragma once
// Buffered output files of a build, and the failure a build raises.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarsivel::builder {

// A file that could not be read, created or written. file() names the file
// (relative to the dictionary where it lies there); what() says what went
// wrong as the rest of a sentence: "could not be written (No space left on
// device)".
class BuildError : public std::runtime_error {
public:
    BuildError(std::string file, const std::string& reason, bool folder = false)
        : std::runtime_error(reason), file_(std::move(file)), folder_(folder) {}
    const std::string& file() const { return file_; }
    // True when the item is a folder rather than a file.
    bool isFolder() const { return folder_; }
private:
    std::string file_;
    bool folder_;
};

// Writes a file through a large buffer; every failure raises BuildError.
class OutFile {
public:
    // shownName names the file in messages.
    OutFile(const std::filesystem::path& path, std::string shownName);
    ~OutFile();
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    void write(std::string_view s) {
        buf_.append(s);
        if (buf_.size() >= kFlushAt) flush();
    }
    // s and one LF.
    void line(std::string_view s) {
        buf_.append(s);
        buf_.push_back('\n');
        if (buf_.size() >= kFlushAt) flush();
    }
    // The buffer itself, for callers that build a line in place; call
    // maybeFlush() afterwards.
    std::string& buffer() { return buf_; }
    void maybeFlush() {
        if (buf_.size() >= kFlushAt) flush();
    }
    // Flushes and closes; raises BuildError when anything failed.
    void close();

private:
    static constexpr std::size_t kFlushAt = 1 << 20;
    void flush();
    [[noreturn]] void fail(int err);
    std::FILE* fp_ = nullptr;
    std::string buf_;
    std::string shownName_;
};

// Writes one whole file (e.g. an empty marker file).
void writeWholeFile(const std::filesystem::path& path, const std::string& shownName,
                    std::string_view data);
// Creates a folder; raises BuildError naming shownName on failure.
void makeFolder(const std::filesystem::path& path, const std::string& shownName);

} // namespace tarsivel::builder
