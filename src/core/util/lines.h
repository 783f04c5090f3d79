#pragma once
// The one buffered line reader: a line ends at LF, CR or CR LF (also across
// buffer boundaries); a line end at the very end adds no further line.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarsivel {

class LineReader {
public:
    enum class Mode { Sanitize, Raw };  // Sanitize: invalid UTF-8 reads as U+FFFD

    explicit LineReader(const std::filesystem::path& file, Mode mode = Mode::Sanitize);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool isOpen() const { return fp_ != nullptr; }
    // True when a read error happened (not at a clean end of file).
    bool failed() const { return failed_; }
    // Reads the next line without its line end; false at the end of the file.
    bool next(std::string& line);
    // True when no further line can be read.
    bool atEnd();

private:
    bool fill();
    std::FILE* fp_ = nullptr;
    Mode mode_;
    std::vector<char> buf_;
    std::size_t pos_ = 0, len_ = 0;
    bool eof_ = false;
    bool failed_ = false;
};

// Splits an in-memory text into lines by the same rule.
std::vector<std::string_view> splitLines(std::string_view text);

// The same lines as splitLines, as byte offsets and lengths (without the
// line end); fast on large texts (the search's file indexes use it).
void lineSpans(std::string_view text, std::vector<uint64_t>& starts, std::vector<uint32_t>& lengths);

// Reads every line of a file (Sanitize mode). Returns false when the file
// cannot be opened or read; lines then holds what was read.
bool readAllLines(const std::filesystem::path& file, std::vector<std::string>& lines);

} // namespace tarsivel
