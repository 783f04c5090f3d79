#pragma once
// The inside of SearchState: the module caches of mSrcMod and the per-file
// indexes that let a lookup read only what it needs.
//
// Every entry remembers the identity of the file it was built from (device,
// inode, size, modification time). Each use opens the file and compares its
// identity first; a changed file is indexed again, so a dictionary rebuilt
// under the same name is never served from its old contents. A failed read
// leaves the previous entry as it was.
#include "core/search/search.h"
#include "core/util/services.h"
#include "core/util/utf8.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarsivel::search {

// What identifies one version of a file.
struct FileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// A file opened for reading (closed by the destructor).
class OpenFile {
public:
    OpenFile() = default;
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    // Opens a regular file; false with a reason when it cannot be opened.
    bool open(const std::filesystem::path& file, std::string& error);
    const FileStamp& stamp() const { return stamp_; }
    // Reads len bytes at offset (fewer at the end of the file).
    bool readAt(uint64_t offset, std::size_t len, std::string& out) const;
    // Reads the whole file.
    bool readAll(std::string& out) const;
    // Reads the whole file into a buffer that is not filled first (a line
    // file can be a hundred MB).
    bool readAll(std::unique_ptr<char[]>& data, std::size_t& size) const;

private:
    int fd_ = -1;
    FileStamp stamp_;
};

// The line starts of a text file, for reading line n without the lines
// before it ("ind", "txt"). A line ends at LF, CR or CR LF.
struct LineIndex {
    FileStamp stamp;
    std::vector<uint64_t> starts;   // byte offset of line n at starts[n - 1]
    std::vector<uint32_t> lengths;  // its length without the line end
    // Lines already read and found to be valid UTF-8 (filled as lines are
    // read, so that a line is checked once while the file is unchanged).
    std::vector<bool> checked;
    std::size_t lineCount() const { return starts.size(); }
};

// One "FW" or "BW" file (or keyword list): the header line and, per data
// line, its key and its "ind" line number. The keys stand in one buffer, each
// followed by an LF, so that a partial or pattern search runs over all of them
// at once.
struct KeyFile {
    FileStamp stamp;
    std::string header;
    std::vector<std::string> headerItems;   // the header split at "__DLM__"
    std::vector<int32_t> headerNumbers;     // the leading number of each item
    // folded "/" + one character -> the last header item that contains it;
    // "/" alone -> the last item that holds a "/".
    std::unordered_map<std::string, std::size_t> letterItems;

    std::string keys;                 // key 1 LF key 2 LF ... (valid UTF-8)
    std::vector<std::size_t> starts;  // start of key k at starts[k - 1]; starts[N] = keys.size()
    std::vector<int32_t> indNumbers;  // "ind" line number of data line k at [k - 1]

    // Built on first use by a partial search: the case-folded keys, one per
    // line, and their starts.
    std::string folded;
    std::vector<std::size_t> foldedStarts;
    bool foldedReady = false;

    // Whether a block (first, last data line, direction) is in key order;
    // filled on first use of the block.
    std::unordered_map<uint64_t, bool> blockSorted;

    std::size_t count() const { return indNumbers.size(); }
    std::string_view key(std::size_t k) const {  // k from 1
        return std::string_view(keys).substr(starts[k - 1], starts[k] - starts[k - 1] - 1);
    }
    std::size_t bytes() const;
    void buildFolded();
};

// The lines of one dictionary's "Qtx" or "qtxS" file: the whole text and
// where each line lies in it.
struct LineCache {
    std::string name;
    std::filesystem::path file;
    FileStamp stamp;
    std::unique_ptr<char[]> content;
    std::size_t contentSize = 0;
    std::vector<uint64_t> starts;   // line n at starts[n - 1]
    std::vector<uint32_t> lengths;  // its length without the line end
    bool valid = false;
    bool allValidUtf8 = false;  // the whole content is valid UTF-8 (checked once)

    std::size_t lineCount() const { return starts.size(); }
    // Line n (from 1 to lineCount()) as stored; it may hold invalid UTF-8.
    std::string_view rawLine(std::size_t n) const {
        return std::string_view(content.get() + starts[n - 1], lengths[n - 1]);
    }
    // Line n with invalid sequences read as U+FFFD (scratch holds a
    // repaired copy when one is needed).
    std::string_view line(std::size_t n, std::string& scratch) const;
};

// Quotation paragraphs in pieces, for callers that quote many blocks on
// worker threads (the gathering of a result area): the lines are loaded on
// the calling thread, the paragraphs may then be marked anywhere.
struct QtxParagraphs {
    std::string targetPattern;  // targetPatternFor(markupProtect(term))
    std::string closing;        // qtxClosing(dictionary name)
    int context = 0;
};
// The pattern that marks term (already protected) in a line, as
// mSrcMod_MarkTargetString makes it. Calling thread only (it uses the shared
// matcher and the hook).
std::string targetPatternFor(std::string_view term);
// What closes each paragraph of the dictionary.
std::string qtxClosing(std::string_view dicName);
// The "Qtx" lines of a dictionary in state's cache, filled as needed, as
// mSrcMod_GetQtxHtml reads them (with its messages); nullptr after a message.
// The lines stay valid until the cache is filled again.
const LineCache* loadQtxLines(SearchState& state, const SearchFolders& folders, const std::string& dicName);
// Appends the paragraphs of hits[0..count) to out, as mSrcMod_GetQtxHtml
// makes them. With yield false it calls no service and may run on any
// thread; with yield true it runs the hook after each line and paragraph.
void appendQtxParagraphs(std::string& out, const LineCache& lines, const QtxParagraphs& what, const int32_t* hits,
                         std::size_t count, bool yield);
// mSrcMod_GetQtxHtml appending to out; false when the dictionary's lines
// could not be read (reported, nothing appended).
bool appendQtxHtml(std::string& out, SearchState& state, const SearchFolders& folders, const std::string& dicName,
                   const std::string& term, const std::vector<int32_t>& lineNumbers, int context);

// The background-task hook once every 1024 passes of a long loop (the hook
// is cheap, but a million calls are not).
inline void backgroundTaskEvery(std::size_t pass) {
    if ((pass & 1023) == 0) backgroundTask();
}

// The "__DLM__" delimiter, found ignoring letter case (no character outside
// ASCII folds to d, l or m, so an ASCII comparison is exact).
std::size_t findDlm(std::string_view s, std::size_t from = 0);
// s split at every "__DLM__".
std::vector<std::string_view> splitDlm(std::string_view s);

// Hands the lines with the given numbers (ascending, unique, each >= 1) to
// take(number, line), in order, reading neighbouring lines in one go. Numbers
// past the last line give nothing. Lines that are not valid UTF-8 read with
// U+FFFD. False when the file could not be read.
template <typename Take>
bool readNumberedLines(const OpenFile& file, LineIndex& index, const std::vector<int32_t>& numbers,
                       Take take) {
    constexpr uint64_t kGap = 16 * 1024;         // read across gaps up to this size
    constexpr uint64_t kSpan = 1024 * 1024;      // and at most this much at once
    if (index.checked.size() != index.lineCount()) index.checked.assign(index.lineCount(), false);
    std::string chunk, clean;
    std::size_t i = 0;
    while (i < numbers.size()) {
        const auto n = static_cast<std::size_t>(numbers[i]);
        if (n < 1 || n > index.lineCount()) break;
        // Take the following wanted lines into the same read while they lie
        // close enough.
        const uint64_t begin = index.starts[n - 1];
        uint64_t end = begin + index.lengths[n - 1];
        std::size_t j = i + 1;
        while (j < numbers.size()) {
            const auto m = static_cast<std::size_t>(numbers[j]);
            if (m < 1 || m > index.lineCount()) break;
            const uint64_t mEnd = index.starts[m - 1] + index.lengths[m - 1];
            if (index.starts[m - 1] > end + kGap || mEnd - begin > kSpan) break;
            end = mEnd;
            ++j;
        }
        if (!file.readAt(begin, static_cast<std::size_t>(end - begin), chunk)) return false;
        for (std::size_t k = i; k < j; ++k) {
            const auto m = static_cast<std::size_t>(numbers[k]);
            const uint64_t off = index.starts[m - 1] - begin;
            if (off >= chunk.size()) return true;  // the file got shorter
            std::string_view line = std::string_view(chunk).substr(
                static_cast<std::size_t>(off), index.lengths[m - 1]);
            if (!index.checked[m - 1]) {
                if (utf8::isValid(line)) {
                    index.checked[m - 1] = true;
                } else {
                    clean = utf8::sanitize(line);
                    line = clean;
                }
            }
            take(numbers[k], line);
            backgroundTaskEvery(k + 1);
        }
        i = j;
    }
    return true;
}

}  // namespace tarsivel::search

namespace tarsivel {

struct SearchState::Impl {
    search::LineCache qtx;   // quotations
    search::LineCache qtxS;  // narrowing

    // The index of a key file, built or rebuilt as needed from the open file.
    // nullptr with a reason when the file cannot be read.
    std::shared_ptr<search::KeyFile> keyFile(const std::filesystem::path& file,
                                             std::string& error);
    // The line index of an open file, built or rebuilt as needed.
    std::shared_ptr<search::LineIndex> lineIndex(const std::filesystem::path& file,
                                                 const search::OpenFile& open, std::string& error);

    // Fills cache with the lines of file unless it already holds them (same
    // file, unchanged). On failure the cache keeps what it held and error
    // says why.
    bool fillLines(search::LineCache& cache, const std::string& name,
                   const std::filesystem::path& file, std::string& error);

    void drop();

private:
    void makeRoom(std::size_t incoming);
    std::unordered_map<std::string, std::shared_ptr<search::KeyFile>> keyFiles_;
    std::unordered_map<std::string, std::shared_ptr<search::LineIndex>> lineIndexes_;
    std::size_t cachedBytes_ = 0;
};

}  // namespace tarsivel
