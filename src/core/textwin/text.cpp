// The loaded text: its line store, loading, line requests and quotation.
#include "core/textwin/textwin.h"

#include "core/search/store.h"

#include "core/util/files.h"
#include "core/util/lines.h"
#include "core/util/services.h"
#include "core/util/utf8.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tarsivel::textwin {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// LineStore

void LineStore::clear() {
    // Besides emptying, shrink_to_fit asks to give back the capacity, so a store that held a large
    // text does not keep its memory after being cleared.
    buf_.clear();
    buf_.shrink_to_fit();
    starts_.clear();
    starts_.shrink_to_fit();
}

void LineStore::reserve(std::size_t lines, std::size_t bytes) {
    starts_.reserve(lines);
    buf_.reserve(bytes);
}

void LineStore::append(std::string_view line) {
    // A line's start is the buffer size before appending, so starts_ stays ascending and
    // operator[] finds a line's end at the next start, minus its LF.
    starts_.push_back(buf_.size());
    // Only a line with invalid UTF-8 goes through sanitize; a valid line is appended as it is.
    if (utf8::isValid(line))
        buf_.append(line);
    else
        buf_.append(utf8::sanitize(line));
    // Every line, the last one included, ends with LF, because operator[] drops exactly one byte
    // before the next start or the buffer end.
    buf_.push_back('\n');
}

void LineStore::assignText(std::string text) {
    clear();
    // Sanitizing comes first, so the BOM test and the line split both work on valid UTF-8.
    if (!utf8::isValid(text)) text = utf8::sanitize(text);
    // skip is the byte length of a leading BOM, or 0 when there is none; the text itself is not
    // cut here.
    std::size_t skip = text.size() - utf8::stripBom(text).size();
    // Without any CR, the text can become the buffer itself, so no line has to be copied.
    if (text.find('\r') == std::string::npos) {
        // LF only: the text is the buffer (plus a final LF when missing).
        if (skip) text.erase(0, skip);
        // An empty text stays empty and yields no lines; otherwise the final LF added here ensures
        // that memchr below always finds one.
        if (!text.empty() && text.back() != '\n') text.push_back('\n');
        buf_ = std::move(text);
        const char* base = buf_.data();
        std::size_t pos = 0;
        // Each pass records a start and jumps past the next LF; for example, "a\nbc" becomes
        // "a\nbc\n" with starts 0 and 2.
        while (pos < buf_.size()) {
            starts_.push_back(pos);
            const void* lf = std::memchr(base + pos, '\n', buf_.size() - pos);
            pos = static_cast<std::size_t>(static_cast<const char*>(lf) - base) + 1;
        }
        return;
    }
    // When a CR is present, lineSpans splits the body after the BOM, and each line is copied with
    // a single LF as its end.
    std::vector<uint64_t> starts;
    std::vector<uint32_t> lengths;
    std::string_view body = std::string_view(text).substr(skip);
    lineSpans(body, starts, lengths);
    // CR LF and a lone CR each become one LF, so the buffer never exceeds the body plus one final
    // LF.
    reserve(starts.size(), body.size() + 1);
    for (std::size_t k = 0; k < starts.size(); ++k) {
        starts_.push_back(buf_.size());
        buf_.append(body.substr(static_cast<std::size_t>(starts[k]), lengths[k]));
        buf_.push_back('\n');
    }
}

std::size_t LineStore::lineAt(std::size_t pos) const {
    // upper_bound finds the first line that starts after pos, and the line before it holds pos;
    // with starts 0 and 2, pos 3 gives 1 and pos 1 gives 0. This expects a non-empty store.
    auto it = std::upper_bound(starts_.begin(), starts_.end(), static_cast<uint64_t>(pos));
    return static_cast<std::size_t>(it - starts_.begin()) - 1;
}

bool readLineFile(const fs::path& file, LineStore& out) {
    out.clear();
    std::string data, error;
    std::error_code ec;
    // The error_code overload keeps a missing or inaccessible path from throwing; both cases
    // return false, and out is already cleared.
    if (!fs::is_regular_file(file, ec)) return false;
    if (!readWholeFile(file, data, error)) return false;
    out.assignText(std::move(data));
    return true;
}

// ---------------------------------------------------------------------------
// Loading

bool loadText(LoadedText& text, const SearchFolders& folders, const std::string& dicName) {
    bool reported = false;  // an unclear name has been reported
    // reported is set when the lookup has already shown its own message about the name, so the
    // message below is not shown a second time.
    const fs::path qtx = search::locateDictionaryFile(folders, dicName, "Qtx", &reported);
    LineStore lines;
    if (qtx.empty() || !readLineFile(qtx, lines)) {
        if (!reported) showMessage("Something wrong. QtxFi is not found.");
        return false;
    }
    std::error_code ec;
    // A failed existence check (ec set) counts as no EdEl.
    const bool edEl = fs::exists(findChildIgnoringCase(qtx.parent_path(), "EdEl"), ec);
    // Everything read: now the loaded text is replaced as a whole.
    text.pTextArray = std::move(lines);
    // The search lines, their folding and the cache error belong to the previous text, so they are
    // dropped and must be prepared again for this one.
    text.pTextArray_Search.clear();
    text.pTextArray_EdEl.clear();
    text.foldedSearch.clear();
    text.edElShown = false;
    text.foldKind = FoldKind::WholeLine;
    text.cacheWriteError.clear();
    text.pEdEl = edEl;
    text.pCurrentTextTitle = dicName;
    // An empty text gives {0, -1}, which is an empty range.
    text.pRange = {0, text.lastIndex()};
    return true;
}

// ---------------------------------------------------------------------------
// Line requests

int64_t requestNumber(std::string_view s) {
    // Saturating keeps v below 2^31, so v * 10 + digit never overflows int64_t.
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i < s.size() && s[i] == '+') ++i;
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min(kMax, v * 10 + (s[i] - '0'));
    return v;
}

std::array<int64_t, 2> lineRequestRange(std::string_view request, int context, int64_t lineCount) {
    // last is -1 for an empty text, which makes every range below empty.
    const int64_t last = std::max<int64_t>(lineCount, 0) - 1;
    const int64_t c = std::max(context, 0);
    const std::size_t dash = request.find('-');
    if (dash != std::string_view::npos) {
        std::string_view second = request.substr(dash + 1);
        second = second.substr(0, second.find('-'));  // pieces after the second are ignored
        // A request of the form "a-b" ignores context: "3-5" on ten lines gives {2, 4}, "5-" gives
        // an end of -1 and so an empty range, and "-4" starts at 0.
        const int64_t first = std::max<int64_t>(0, requestNumber(request.substr(0, dash)) - 1);
        const int64_t end = std::min(requestNumber(second) - 1, last);
        return {first, end};
    }
    const int64_t n = requestNumber(request);
    // A request of 0, or one with no digits, asks for the whole text.
    if (n == 0) return {0, last};
    const int64_t t = std::min(n - 1, last);
    // A single line n gets c lines on each side, clamped to the text: "7" with context 2 on ten
    // lines gives {4, 8}, and "50" gives {7, 9}.
    return {std::max<int64_t>(0, t - c), std::min(last, t + c)};
}

// Context only widens a single-line request; 0 or no digits means the whole text, which context
// cannot change.
bool contextChangeRequotes(std::string_view request) { return requestNumber(request) != 0; }

std::string quotationBody(const LoadedText& text, int64_t first, int64_t last) {
    std::string body;
    // The clamping lets callers pass any range; when first > last the body is empty.
    last = std::min(last, text.lastIndex());
    first = std::max<int64_t>(first, 0);
    for (int64_t i = first; i <= last; ++i) {
        body += markupTextLine(text.pTextArray[static_cast<std::size_t>(i)]);
        body += "<br>\n";
        // backgroundTask runs once per 1024 quoted lines, after the 1024th, the 2048th and so on.
        if (((i - first) & 1023) == 1023) backgroundTask();
    }
    return body;
}

std::string mGetTextLIne(LoadedText& text, std::string_view request, int context) {
    const auto range = lineRequestRange(request, context, static_cast<int64_t>(text.pTextArray.size()));
    // The range is stored even when it is empty, so Search and Revert then work on exactly the
    // lines just quoted.
    text.pRange = range;
    return quotationBody(text, range[0], range[1]);
}

} // namespace tarsivel::textwin
