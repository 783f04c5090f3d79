/*
 * Reads dictionary files through file descriptors, records each file's identity stamp, and builds
 * the indexes the search works from: key files split into one key buffer with their "ind" numbers,
 * line spans of text files, and whole line files held in memory. SearchState::Impl caches key
 * files and line indexes by path string, reusing an entry only while the stamp taken when the file
 * is opened still matches, and clears both maps together when their counted size would pass a byte
 * limit. Large whole-file reads and line indexing are split into stretches on extra threads, and a
 * stretch whose thread cannot be started runs on the calling thread instead. fillLines loads a
 * "Qtx" or "qtxS" cache whole, writing its fields only after the read and the indexing have both
 * succeeded.
 */
#include "core/search/state.h"

#include "core/util/casefold.h"
#include "core/util/lines.h"
#include "core/util/numbers.h"
#include "core/util/utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace tarsivel::search {

// ---------------------------------------------------------------------------
// OpenFile

OpenFile::~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
}

// A descriptor already held is closed first, so a failed open leaves fd_ at -1; stamp_ is written
// only after every check has passed.
bool OpenFile::open(const fs::path& file, std::string& error) {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // The stamp comes from fstat on the opened descriptor rather than from the path, so it
    // describes exactly the file that later preads read, even if the path is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Directories, devices and other non-regular items are refused here with a reason, so nothing
    // else is ever indexed.
    if (!S_ISREG(st.st_mode)) {
        error = "not a file";
        ::close(fd);
        return false;
    }
    fd_ = fd;
    stamp_.device = static_cast<uint64_t>(st.st_dev);
    stamp_.inode = static_cast<uint64_t>(st.st_ino);
    stamp_.size = static_cast<uint64_t>(st.st_size);
    // Nanoseconds since the epoch: tv_sec 2 and tv_nsec 5 give 2000000005. Together with device,
    // inode and size this decides whether a cached entry may be reused.
    stamp_.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// pread may return fewer bytes than asked, so it loops, retrying on EINTR. On an error out keeps
// the bytes read so far and false is returned. A file that ends early gives true with a shorter
// out.
bool OpenFile::readAt(uint64_t offset, std::size_t len, std::string& out) const {
    out.resize(len);
    std::size_t got = 0;
    while (got < len) {
        ssize_t n = ::pread(fd_, out.data() + got, len - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            out.resize(got);
            return false;
        }
        if (n == 0) break;  // the file got shorter: what is there
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return true;
}

bool OpenFile::readAll(std::string& out) const {
    // Read straight into the string; the size from fstat is a hint, so go on
    // until the end whatever it is now.
    out.resize(static_cast<std::size_t>(stamp_.size) + 1);
    std::size_t got = 0;
    while (true) {
        // The buffer starts one byte past the stamped size, so a file still that size ends on a
        // zero-byte read without growing; a full buffer doubles. A stamped size of 9 gives 10
        // bytes, then 20 if the file has grown.
        if (got == out.size()) out.resize(out.size() * 2);
        ssize_t n = ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            // On an error the text is cleared, so no partial content reaches a parser.
            out.clear();
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return true;
}

bool OpenFile::readAll(std::unique_ptr<char[]>& data, std::size_t& size) const {
    // As readAll into a string: the size from fstat is a hint. A large file
    // is read in stretches on a few threads first (the copy out of the page
    // cache is most of the time), then on to the end, whatever it is now.
    std::size_t capacity = static_cast<std::size_t>(stamp_.size) + 1;
    std::unique_ptr<char[]> buffer(new char[capacity]);
    // Fills buffer[from, to) from the same offsets of the file and returns the count, which is
    // below to - from only when the file ended sooner.
    auto readRange = [&](std::size_t from, std::size_t to) -> std::size_t {  // bytes read, npos on error
        std::size_t at = from;
        while (at < to) {
            ssize_t n = ::pread(fd_, buffer.get() + at, to - at, static_cast<off_t>(at));
            if (n < 0) {
                if (errno == EINTR) continue;
                return std::string::npos;
            }
            if (n == 0) break;
            at += static_cast<std::size_t>(n);
        }
        return at - from;
    };
    std::size_t got = 0;
    constexpr std::size_t kStretch = 8 << 20;
    const std::size_t expected = static_cast<std::size_t>(stamp_.size);
    // One thread per 8 MiB stretch plus one, capped by hardware_concurrency, which counts as 1
    // when it reports 0. A 20 MiB file on eight cores gives 20 / 8 + 1 = 3 threads.
    const std::size_t threads =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), expected / kStretch + 1);
    if (threads > 1) {
        // per is rounded up so that threads * per covers the whole file; each range is clamped to
        // expected, so a trailing range can be empty.
        const std::size_t per = (expected + threads - 1) / threads;
        std::vector<std::size_t> read(threads, 0);
        std::vector<std::thread> workers;
        for (std::size_t k = 1; k < threads; ++k) {
            const std::size_t from = std::min(expected, k * per), to = std::min(expected, from + per);
            try {
                // Each worker writes only its own slot of read; buffer and read are captured by
                // reference and are used until the joins below.
                workers.emplace_back([&, k, from, to] { read[k] = readRange(from, to); });
            } catch (const std::system_error&) {
                // When a thread cannot be started, that stretch is read here on the calling
                // thread.
                read[k] = readRange(from, to);
            }
        }
        read[0] = readRange(0, std::min(expected, per));
        for (std::thread& t : workers) t.join();
        bool whole = true;
        for (std::size_t k = 0; k < threads; ++k) {
            // An error in any stretch fails the whole read, and the caller's data and size are
            // left as they were.
            if (read[k] == std::string::npos) return false;
            const std::size_t from = std::min(expected, k * per);
            // whole stays true only if every stretch received all of its bytes.
            whole = whole && read[k] == std::min(expected, from + per) - from;
        }
        // A file that got shorter meanwhile is read again from the start.
        got = whole ? expected : 0;
    }
    // This loop resumes at got. After a whole parallel read it only meets the end of the file or
    // takes bytes appended since the stamp; from 0 it reads everything again.
    while (true) {
        if (got == capacity) {
            // Growth copies only the got bytes already read into a buffer twice as large.
            std::unique_ptr<char[]> bigger(new char[capacity * 2]);
            std::memcpy(bigger.get(), buffer.get(), got);
            buffer = std::move(bigger);
            capacity *= 2;
        }
        ssize_t n = ::pread(fd_, buffer.get() + got, capacity - got, static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // data and size are set only here, on success.
    data = std::move(buffer);
    size = got;
    return true;
}

// The view points into content when the whole file, or just this line, is valid. Otherwise the
// repaired copy goes into scratch and the view points there, so it lasts only until scratch
// changes.
std::string_view LineCache::line(std::size_t n, std::string& scratch) const {
    std::string_view l = rawLine(n);
    if (allValidUtf8 || utf8::isValid(l)) return l;
    scratch = utf8::sanitize(l);
    return scratch;
}

// ---------------------------------------------------------------------------
// Delimiters

std::size_t findDlm(std::string_view s, std::size_t from) {
    static constexpr std::string_view kUpper = "__DLM__";
    // Finds "__", then compares the remaining five bytes after ASCII uppercasing, so "__dlm__"
    // matches. A miss restarts one byte later, so in "___DLM__" the try at 0 fails on '_' against
    // 'D', and the match is found at 1.
    while (from + kUpper.size() <= s.size()) {
        std::size_t p = s.find("__", from);
        // A "__" too close to the end to hold all seven bytes ends the search.
        if (p == std::string_view::npos || p + kUpper.size() > s.size()) return std::string_view::npos;
        bool same = true;
        for (std::size_t i = 2; i < kUpper.size(); ++i) {
            if (casefold::asciiUpper(static_cast<unsigned char>(s[p + i])) !=
                static_cast<unsigned char>(kUpper[i])) {
                same = false;
                break;
            }
        }
        if (same) return p;
        from = p + 1;
    }
    return std::string_view::npos;
}

// N delimiters give N + 1 pieces, empty ones included: "a__DLM____DLM__b" gives "a", "", "b", and
// a string with none gives itself. The pieces are views into s.
std::vector<std::string_view> splitDlm(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = findDlm(s, pos);
        if (hit == std::string_view::npos) break;
        out.push_back(s.substr(pos, hit - pos));
        // Skips the seven bytes of "__DLM__".
        pos = hit + 7;
    }
    out.push_back(s.substr(pos));
    return out;
}

// ---------------------------------------------------------------------------
// KeyFile

std::size_t KeyFile::bytes() const {
    // The size counted against the cache limit: the text buffers, both start arrays and the ind
    // numbers, plus a flat 256.
    return header.size() + keys.size() + folded.size() +
           (starts.size() + foldedStarts.size()) * sizeof(std::size_t) +
           indNumbers.size() * sizeof(int32_t) + 256;
}

// foldedReady makes this a one-time build. Each key is folded on its own and followed by LF, and
// the extra final start lets folded key k be read between foldedStarts[k - 1] and foldedStarts[k]
// - 1, as key() does.
void KeyFile::buildFolded() {
    if (foldedReady) return;
    folded.clear();
    folded.reserve(keys.size());
    foldedStarts.clear();
    foldedStarts.reserve(starts.size());
    for (std::size_t k = 1; k <= count(); ++k) {
        foldedStarts.push_back(folded.size());
        folded += casefold::fold(key(k));
        folded.push_back('\n');
    }
    foldedStarts.push_back(folded.size());
    foldedReady = true;
}

namespace {

// Parses the whole content of a key file.
std::shared_ptr<KeyFile> parseKeyFile(std::string_view content) {
    auto kf = std::make_shared<KeyFile>();
    // Validity is checked once for the whole content; if anything is invalid, every line is
    // sanitized.
    const bool valid = utf8::isValid(content);
    std::vector<uint64_t> lineStarts;
    std::vector<uint32_t> lineLengths;
    lineSpans(content, lineStarts, lineLengths);
    auto lineAt = [&](std::size_t i) {
        return content.substr(static_cast<std::size_t>(lineStarts[i]), lineLengths[i]);
    };
    if (!lineStarts.empty()) {
        kf->header = valid ? std::string(lineAt(0)) : utf8::sanitize(lineAt(0));
        for (std::string_view item : splitDlm(kf->header)) {
            kf->headerItems.emplace_back(item);
            kf->headerNumbers.push_back(numbers::leadingInt(item));
        }
        // Which item a letter key finds: the last item that contains "/"
        // followed by that character (ignoring case).
        for (std::size_t i = 0; i < kf->headerItems.size(); ++i) {
            std::string f = casefold::fold(kf->headerItems[i]);
            // Each "/" in the folded item maps "/" and "/" plus the following UTF-8 character to
            // this item, and later items overwrite earlier ones. An item "Name /a" maps "/a" to
            // its index, while a "/" at the very end maps only "/".
            for (std::size_t p = f.find('/'); p != std::string::npos; p = f.find('/', p + 1)) {
                kf->letterItems["/"] = i;
                if (p + 1 < f.size()) {
                    std::size_t len = utf8::sequenceLength(static_cast<unsigned char>(f[p + 1]));
                    kf->letterItems[f.substr(p, 1 + len)] = i;
                }
            }
        }
    }
    // The first span is the header, so the data lines are one fewer than the spans.
    const std::size_t n = lineStarts.empty() ? 0 : lineStarts.size() - 1;
    kf->starts.reserve(n + 1);
    kf->indNumbers.reserve(n);
    kf->keys.reserve(content.size());
    std::string clean;
    for (std::size_t k = 1; k <= n; ++k) {
        std::string_view line = lineAt(k);
        if (!valid) {
            clean = utf8::sanitize(line);
            line = clean;
        }
        // The key is what comes before the first "__DLM__"; the ind number is the leading integer
        // after it, or 0 when the line has no delimiter.
        std::size_t d = findDlm(line);
        std::string_view key = d == std::string_view::npos ? line : line.substr(0, d);
        int32_t ind = 0;
        if (d != std::string_view::npos) ind = numbers::leadingInt(line.substr(d + 7));
        // Key k's offset is stored before it is appended; the push after the loop sets starts[n] =
        // keys.size(), which key(n) needs.
        kf->starts.push_back(kf->keys.size());
        kf->keys.append(key);
        kf->keys.push_back('\n');
        kf->indNumbers.push_back(ind);
    }
    kf->starts.push_back(kf->keys.size());
    return kf;
}

std::shared_ptr<LineIndex> buildLineIndex(std::string_view content) {
    auto li = std::make_shared<LineIndex>();
    lineSpans(content, li->starts, li->lengths);
    return li;
}

// The line spans of a line file and whether it is all valid UTF-8, worked
// out in stretches on a few threads for a large file. The stretches end
// after an LF, so their lines are the file's lines (a text with a CR is
// split as one, the CR rules being lineSpans's), and a sequence never holds
// an ASCII byte, so the text is valid exactly when every stretch is.
bool indexLineFile(std::string_view text, std::vector<uint64_t>& starts, std::vector<uint32_t>& lengths) {
    constexpr std::size_t kStretch = 8 << 20;
    std::size_t threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()),
                                                text.size() / kStretch + 1);
    // With a CR anywhere the text is indexed whole on one thread, so the handling of line ends
    // other than LF is left entirely to lineSpans.
    if (threads > 1 && std::memchr(text.data(), '\r', text.size()) != nullptr) threads = 1;
    if (threads <= 1) {
        lineSpans(text, starts, lengths);
        return utf8::isValid(text);
    }
    struct Stretch {
        std::size_t begin = 0;
        std::string_view text;
        std::vector<uint64_t> starts;
        std::vector<uint32_t> lengths;
        bool valid = true;
    };
    std::vector<Stretch> parts;
    std::size_t begin = 0;
    // Each stretch ends just after the first LF at or past its even share point, so stretches can
    // be uneven or fewer than threads. For 30 MB on three threads the aims are 10 MB and 20 MB,
    // each moved to the next LF. max(begin, ...) keeps an aim from falling behind the previous
    // stretch after a long line.
    for (std::size_t k = 1; k <= threads && begin < text.size(); ++k) {
        std::size_t end = k == threads ? text.size() : std::max(begin, text.size() / threads * k);
        const std::size_t lf = text.find('\n', end);
        // With no LF after the aim, this stretch takes the rest and the loop stops.
        end = lf == std::string_view::npos ? text.size() : lf + 1;
        Stretch st;
        st.begin = begin;
        st.text = text.substr(begin, end - begin);
        parts.push_back(std::move(st));
        begin = end;
    }
    auto work = [&](Stretch& st) {
        lineSpans(st.text, st.starts, st.lengths);
        st.valid = utf8::isValid(st.text);
    };
    std::vector<std::thread> workers;
    for (std::size_t k = 1; k < parts.size(); ++k) {
        try {
            workers.emplace_back(work, std::ref(parts[k]));
        } catch (const std::system_error&) {
            work(parts[k]);
        }
    }
    // parts is not empty here: more than one thread needs at least 8 MiB of text.
    work(parts[0]);
    for (std::thread& t : workers) t.join();
    std::size_t lines = 0;
    for (const Stretch& st : parts) lines += st.starts.size();
    starts.clear();
    lengths.clear();
    starts.reserve(lines);
    lengths.reserve(lines);
    bool valid = true;
    for (const Stretch& st : parts) {
        // The stretch-local starts are shifted by the stretch's begin to become file offsets; the
        // lengths need no shift.
        for (uint64_t at : st.starts) starts.push_back(at + st.begin);
        lengths.insert(lengths.end(), st.lengths.begin(), st.lengths.end());
        valid = valid && st.valid;
    }
    return valid;
}

constexpr std::size_t kCacheLimit = std::size_t(1) << 30;  // bytes of indexes kept

}  // namespace

}  // namespace tarsivel::search

namespace tarsivel {

using namespace search;

// Clears both line caches and both index maps; anyone who already holds an index through its
// shared_ptr can still use it.
void SearchState::Impl::drop() {
    qtx = LineCache{};
    qtxS = LineCache{};
    keyFiles_.clear();
    lineIndexes_.clear();
    cachedBytes_ = 0;
}

// Eviction is all or nothing: once the new entry would push the count past 1 GiB, every key file
// and line index is dropped and counting restarts. The LineCaches are not counted.
void SearchState::Impl::makeRoom(std::size_t incoming) {
    if (cachedBytes_ + incoming <= kCacheLimit) return;
    keyFiles_.clear();
    lineIndexes_.clear();
    cachedBytes_ = 0;
}

std::shared_ptr<KeyFile> SearchState::Impl::keyFile(const fs::path& file, std::string& error) {
    OpenFile f;
    if (!f.open(file, error)) return nullptr;
    const std::string key = file.string();
    auto it = keyFiles_.find(key);
    // The file is opened before the lookup, so the comparison uses the current stamp; on a read
    // failure the old entry stays in place.
    if (it != keyFiles_.end() && it->second->stamp == f.stamp()) return it->second;
    std::string content;
    if (!f.readAll(content)) {
        error = std::strerror(errno);
        return nullptr;
    }
    std::shared_ptr<KeyFile> kf = parseKeyFile(content);
    kf->stamp = f.stamp();
    if (it != keyFiles_.end()) {
        // The stale entry's size is subtracted, clamped at zero so the counter cannot wrap, before
        // room is made for the new entry.
        cachedBytes_ -= std::min(cachedBytes_, it->second->bytes());
        keyFiles_.erase(it);
    }
    makeRoom(kf->bytes());
    cachedBytes_ += kf->bytes();
    keyFiles_[key] = kf;
    return kf;
}

std::shared_ptr<LineIndex> SearchState::Impl::lineIndex(const fs::path& file, const OpenFile& open,
                                                        std::string& error) {
    const std::string key = file.string();
    auto it = lineIndexes_.find(key);
    if (it != lineIndexes_.end() && it->second->stamp == open.stamp()) return it->second;
    std::string content;
    if (!open.readAll(content)) {
        error = std::strerror(errno);
        return nullptr;
    }
    std::shared_ptr<LineIndex> li = buildLineIndex(content);
    li->stamp = open.stamp();
    // 12 bytes per line (an 8-byte start and a 4-byte length) plus 64, the same sum subtracted for
    // a replaced entry.
    const std::size_t bytes = li->starts.size() * (sizeof(uint64_t) + sizeof(uint32_t)) + 64;
    if (it != lineIndexes_.end()) {
        cachedBytes_ -= std::min(cachedBytes_, it->second->starts.size() * 12 + 64);
        lineIndexes_.erase(it);
    }
    makeRoom(bytes);
    cachedBytes_ += bytes;
    lineIndexes_[key] = li;
    return li;
}

bool SearchState::Impl::fillLines(LineCache& cache, const std::string& name, const fs::path& file,
                                  std::string& error) {
    OpenFile f;
    if (!f.open(file, error)) return false;
    // Reuse needs the same path, the same stamp and a name equal ignoring case.
    if (cache.valid && cache.file == file && cache.stamp == f.stamp() &&
        casefold::ciEquals(cache.name, name))
        return true;
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    if (!f.readAll(data, size)) {
        error = std::strerror(errno);
        return false;
    }
    std::vector<uint64_t> starts;
    std::vector<uint32_t> lengths;
    // The read and the indexing go into locals first, so a failure leaves the cache exactly as it
    // was.
    const bool valid = indexLineFile(std::string_view(data.get(), size), starts, lengths);
    backgroundTask();
    cache.allValidUtf8 = valid;
    cache.name = name;
    cache.file = file;
    cache.stamp = f.stamp();
    cache.content = std::move(data);
    cache.contentSize = size;
    cache.starts = std::move(starts);
    cache.lengths = std::move(lengths);
    cache.valid = true;
    return true;
}

SearchState::SearchState() : impl_(std::make_unique<Impl>()) {}
SearchState::~SearchState() = default;

void SearchState::dropCaches() { impl_->drop(); }

}  // namespace tarsivel
