/*
 * Reads text files line by line and splits in-memory text into lines, all by one line-end rule.
 * LineReader keeps an unread window of the file, from pos_ to len_, in buf_: next scans it for a
 * line end, and fill slides the unread bytes to the front and reads more whenever a line runs past
 * the window. splitLines and lineSpans apply the same rule to a string already in memory.
 * readAllLines drives a LineReader to the end and reports whether the reading failed.
 */
#include "core/util/lines.h"

#include "core/util/utf8.h"

#include <cstring>

namespace tarsivel {

LineReader::LineReader(const std::filesystem::path& file, Mode mode) : mode_(mode) {
    std::error_code ec;
    // A folder, or a path whose type cannot be found, leaves fp_ null, so isOpen is false and
    // every read reports the end at once.
    if (std::filesystem::is_directory(file, ec)) return;
    fp_ = std::fopen(file.c_str(), "rb");
    if (fp_) buf_.resize(1 << 20);
}

LineReader::~LineReader() {
    if (fp_) std::fclose(fp_);
}

bool LineReader::fill() {
    if (!fp_ || eof_) return false;
    // Moves the unread tail to the front, so a line that began near the end of the buffer stays in
    // one piece while more bytes are read behind it.
    if (pos_ > 0 && pos_ < len_) {
        std::copy(buf_.begin() + pos_, buf_.begin() + len_, buf_.begin());
        len_ -= pos_;
        pos_ = 0;
    } else if (pos_ >= len_) {
        pos_ = len_ = 0;
    }
    // The buffer is full of a single unfinished line, so it doubles; one 3 MiB line grows it from
    // 1 MiB to 2 MiB and then to 4 MiB.
    if (len_ == buf_.size()) buf_.resize(buf_.size() * 2);
    std::size_t got = std::fread(buf_.data() + len_, 1, buf_.size() - len_, fp_);
    if (got == 0) {
        eof_ = true;
        // A short read at a clean end of file only sets eof_; failed_ is set only when the stream
        // reports an error.
        if (std::ferror(fp_)) failed_ = true;
        return false;
    }
    len_ += got;
    return true;
}

bool LineReader::atEnd() {
    if (!fp_) return true;
    if (pos_ < len_) return false;
    return !fill();
}

bool LineReader::next(std::string& line) {
    line.clear();
    if (atEnd()) return false;
    // After a fill, the scan resumes where the earlier bytes ended, so bytes already checked for a
    // line end are not scanned again.
    std::size_t scanFrom = pos_;
    while (true) {
        const char* base = buf_.data();
        std::size_t i = scanFrom;
        while (i < len_ && base[i] != '\n' && base[i] != '\r') ++i;
        if (i < len_) {
            line.assign(base + pos_, i - pos_);
            if (base[i] == '\r') {
                if (i + 1 < len_) {
                    pos_ = (base[i + 1] == '\n') ? i + 2 : i + 1;
                } else {
                    // CR at the end of the buffer: a following LF belongs to it.
                    std::size_t consumed = i + 1;
                    pos_ = consumed;
                    // fill moves pos_ back to 0 here, so buf_[pos_] is the first newly read byte.
                    if (fill()) {
                        if (buf_[pos_] == '\n') ++pos_;
                    }
                }
            } else {
                pos_ = i + 1;
            }
            break;
        }
        // No line end in the buffer: read more, keeping what we have.
        std::size_t have = len_ - pos_;
        // With no more input, the bytes left over form a last line that has no line end.
        if (!fill()) {
            line.assign(buf_.data() + pos_, len_ - pos_);
            pos_ = len_;
            break;
        }
        scanFrom = pos_ + have;
    }
    // Valid lines are kept as read, so sanitize only copies the lines that need it.
    if (mode_ == Mode::Sanitize && !utf8::isValid(line)) line = utf8::sanitize(line);
    return true;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> out;
    const char* base = text.data();
    const std::size_t n = text.size();
    std::size_t start = 0;
    while (start < n) {
        // Find the next CR or LF: memchr for LF, then look for a CR before it.
        const void* lf = std::memchr(base + start, '\n', n - start);
        std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : n;
        // Looks for a CR only before the LF, which finds the earlier of the two. For "a\r\nb", the
        // LF is at 2 and the CR at 1, so the line is "a" and the next line starts at 3.
        const void* cr = std::memchr(base + start, '\r', end - start);
        if (cr) end = static_cast<std::size_t>(static_cast<const char*>(cr) - base);
        out.push_back(text.substr(start, end - start));
        // A text that ends in a line end leaves start equal to n, so no empty last line is added;
        // an empty text gives no lines.
        if (end >= n) return out;
        if (base[end] == '\r' && end + 1 < n && base[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return out;
}

void lineSpans(std::string_view text, std::vector<uint64_t>& starts, std::vector<uint32_t>& lengths) {
    starts.clear();
    lengths.clear();
    const char* base = text.data();
    const std::size_t n = text.size();
    // Without any CR, each LF alone ends a line, so one memchr per line is enough.
    if (std::memchr(base, '\r', n) == nullptr) {
        // LF only: one memchr per line.
        std::size_t start = 0;
        while (start < n) {
            const void* p = std::memchr(base + start, '\n', n - start);
            std::size_t end = p ? static_cast<std::size_t>(static_cast<const char*>(p) - base) : n;
            starts.push_back(start);
            lengths.push_back(static_cast<uint32_t>(end - start));
            start = end + 1;
        }
        return;
    }
    for (std::string_view line : splitLines(text)) {
        starts.push_back(static_cast<uint64_t>(line.data() - base));
        lengths.push_back(static_cast<uint32_t>(line.size()));
    }
}

// Appends to lines without clearing them first.
bool readAllLines(const std::filesystem::path& file, std::vector<std::string>& lines) {
    LineReader r(file);
    if (!r.isOpen()) return false;
    std::string line;
    while (r.next(line)) lines.push_back(line);
    return !r.failed();
}

} // namespace tarsivel
