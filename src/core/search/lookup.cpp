// Word lookup: the search driver, the term normaliser, the letter-block
// scans of "FW"/"BW", the whole-file scan for partial and pattern searches,
// and the word-list rows read from "ind".
//
// The scans follow the rules of the lookup line by line. Two things make
// them fast without changing a result:
// - a key file is read once and kept (with its keys in one buffer) while the
//   file is unchanged, so a lookup touches no disk beyond one open;
// - inside a letter block that is in key order (checked once per block), the
//   run of matches is found by binary search; a block out of order is
//   scanned line by line exactly as the rules say.
// Partial searches run one substring search over the case-folded keys;
// pattern searches run the pattern over many keys at once when the pattern
// cannot tell that apart from one key at a time (see bufferSafe), and key
// by key otherwise; both on worker threads (see containScans).
#include "core/search/search.h"
#include "core/search/state.h"
#include "core/search/store.h"

#include "core/util/casefold.h"
#include "core/util/files.h"
#include "core/util/folding.h"
#include "core/util/lists.h"
#include "core/util/nfc.h"
#include "core/util/regex.h"
#include "core/util/services.h"
#include "core/util/utf8.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace tarsivel {

using namespace search;

std::string mSrcMod_NormalizeSearchStr(std::string_view text) {
    return casefold::upper(mStrMod_RemoveAccents(foldWidthAndKana(utf8::composed(text))));
}

namespace search {

// The folding of a search-type-4 pattern: composition and the folding
// routines without the upper-casing (which would turn "\b" into "\B"); the
// pattern is matched ignoring case instead.
std::string normalizePattern(std::string_view text) {
    return mStrMod_RemoveAccents(foldWidthAndKana(utf8::composed(text)));
}

// True when running the pattern over all keys joined by LF finds a match
// starting in a key whenever that key alone has one. It holds unless the
// pattern can look past the end of a key without consuming it (anchors
// \A \z \Z \G, look-arounds, \K, \C), can commit to a path (atomic groups,
// possessive quantifiers, verbs), or changes options or newline rules inline.
// Anything else that crosses a key boundary is checked on the key alone.
bool bufferSafe(std::string_view p) {
    bool prevQuantifier = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '\n' || c == '\r') return false;
        if (c == '\\') {
            if (i + 1 >= p.size()) return false;
            const char d = p[i + 1];
            if (std::strchr("AzZGKCQE", d)) return false;
            ++i;
            if ((d == 'p' || d == 'P' || d == 'x' || d == 'o' || d == 'g' || d == 'k' || d == 'N') &&
                i + 1 < p.size() && p[i + 1] == '{') {
                std::size_t close = p.find('}', i + 1);
                if (close == std::string_view::npos) return false;
                i = close;
            }
            prevQuantifier = false;
            continue;
        }
        if (c == '(' && i + 1 < p.size() && (p[i + 1] == '?' || p[i + 1] == '*')) {
            if (p[i + 1] == '?' && i + 2 < p.size() && p[i + 2] == ':') {
                prevQuantifier = false;
                continue;
            }
            return false;
        }
        if (c == '+' && prevQuantifier) return false;  // possessive
        prevQuantifier = (c == '*' || c == '+' || c == '?' || c == '}');
    }
    return true;
}

}  // namespace search

namespace {

enum class Scan { OneLetter, LoopExitable, Sporadic, Contain };

const char* failureMessage(Scan s) {
    switch (s) {
    case Scan::OneLetter: return "mSrcMod_GetIndex_OneLetter";
    case Scan::LoopExitable: return "mSrcMod_GetIndex_LoopExitable";
    case Scan::Sporadic: return "mSrcMod_GetIndex_Sporadic: nil object exception";
    case Scan::Contain: return "mSrcMod_GetIndex_Contain";
    }
    return "";
}

// The file a scan reads: "FW" (or "BW" for suffixes), or keyword list n.
fs::path subGetFWBWFi(int searchType, int keywordList, const fs::path& dic) {
    const char* side = searchType == kSearchEnd ? "BW" : "FW";
    fs::path file;
    if (keywordList == -1) {
        file = findChildIgnoringCase(dic, side);
    } else {
        fs::path kw = findChildIgnoringCase(findChildIgnoringCase(dic, "KW"), side);
        file = findChildIgnoringCase(kw, std::to_string(keywordList));
    }
    if (!itemExists(file)) {
        showMessage("mSrcMod_sub_GetFWBWFi: no FW/BW file exists.");
        return {};
    }
    return file;
}

// The key file of a scan, or nullptr after the scan's failure message.
std::shared_ptr<KeyFile> openKeyFile(SearchState& state, Scan scan, int searchType, int keywordList,
                                     const fs::path& dic) {
    fs::path file = subGetFWBWFi(searchType, keywordList, dic);
    if (file.empty()) {
        showMessage(failureMessage(scan));
        return nullptr;
    }
    std::string error;
    std::shared_ptr<KeyFile> kf = state.impl().keyFile(file, error);
    if (!kf) showMessage(std::string(failureMessage(scan)) + ": cannot read \"" + file.string() + "\": " + error);
    return kf;
}

// Data lines first..last (from 1) of one letter block.
struct Block {
    std::size_t first = 1, last = 0;
};

// The block of the term's first character (last for suffixes). A header item
// that is the last one (nothing closes its block) or that does not begin
// with a line number of at least 1 gives no block.
bool getLetterRange(const KeyFile& kf, std::string_view term, int searchType, Block& block) {
    std::string letterKey = "/";
    letterKey += casefold::fold(searchType == kSearchEnd ? utf8::lastChar(term) : utf8::firstChar(term));
    backgroundTask();
    auto it = kf.letterItems.find(letterKey);
    if (it == kf.letterItems.end()) return false;
    const std::size_t item = it->second;
    if (item + 1 >= kf.headerNumbers.size()) return false;
    const int64_t start = kf.headerNumbers[item];
    const int64_t next = kf.headerNumbers[item + 1];
    if (start < 1) return false;
    block.first = static_cast<std::size_t>(start);
    block.last = static_cast<std::size_t>(std::min<int64_t>(next - 1, static_cast<int64_t>(kf.count())));
    return true;
}

// Decodes the character that ends before byte end and moves end to its start.
char32_t decodeBack(std::string_view s, std::size_t& end) {
    std::size_t i = end - 1;
    while (i > 0 && end - i < 4 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    std::size_t j = i;
    char32_t c = utf8::decode(s, j);
    end = i;
    return c;
}

// The system's order applied to the characters in reverse (the order of "BW").
int ciCompareReversed(std::string_view a, std::string_view b) {
    std::size_t i = a.size(), j = b.size();
    while (i > 0 && j > 0) {
        char32_t ca = casefold::foldChar(decodeBack(a, i));
        char32_t cb = casefold::foldChar(decodeBack(b, j));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (i > 0) return 1;
    if (j > 0) return -1;
    return 0;
}

using Compare = int (*)(std::string_view, std::string_view);
int ciCompareForward(std::string_view a, std::string_view b) { return casefold::ciCompare(a, b); }

// Whether the block's keys stand in order (checked once per block).
bool blockSorted(KeyFile& kf, const Block& b, bool reversed) {
    const uint64_t id = (uint64_t(b.first) << 32) | uint64_t(b.last) | (reversed ? (uint64_t(1) << 31) : 0);
    auto it = kf.blockSorted.find(id);
    if (it != kf.blockSorted.end()) return it->second;
    Compare cmp = reversed ? ciCompareReversed : ciCompareForward;
    bool sorted = true;
    for (std::size_t k = b.first; k < b.last; ++k) {
        if (cmp(kf.key(k), kf.key(k + 1)) > 0) {
            sorted = false;
            break;
        }
        backgroundTaskEvery(k);
    }
    kf.blockSorted[id] = sorted;
    return sorted;
}

// The first line of the (sorted) block whose key is not below the term
// (upper = false) or sorts after it (upper = true).
std::size_t bound(const KeyFile& kf, const Block& b, std::string_view term, Compare cmp, bool upper) {
    std::size_t lo = b.first, hi = b.last + 1;
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        int c = cmp(kf.key(mid), term);
        if (upper ? c <= 0 : c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// A run of matching lines: lines before the first match are passed over,
// the first line that does not match after a match ends the run.
template <typename Match>
void runOfMatches(KeyFile& kf, const Block& b, std::string_view term, bool reversed, Match match,
                  std::vector<int32_t>& hits) {
    std::size_t k = b.first;
    if (blockSorted(kf, b, reversed)) {
        k = bound(kf, b, term, reversed ? ciCompareReversed : ciCompareForward, false);
        for (; k <= b.last && match(kf.key(k)); ++k) hits.push_back(kf.indNumbers[k - 1]);
        return;
    }
    bool seen = false;
    for (; k <= b.last; ++k) {
        if (match(kf.key(k))) {
            hits.push_back(kf.indNumbers[k - 1]);
            seen = true;
        } else if (seen) {
            break;
        }
        backgroundTaskEvery(k);
    }
}

void wholeBlock(const KeyFile& kf, const Block& b, std::vector<int32_t>& hits) {
    for (std::size_t k = b.first; k <= b.last; ++k) hits.push_back(kf.indNumbers[k - 1]);
}

// The nearest entry: the last line whose key does not sort after the term,
// up to the first key that does.
void nearest(KeyFile& kf, const Block& b, std::string_view term, std::vector<int32_t>& hits) {
    if (b.first > b.last) return;
    if (blockSorted(kf, b, false)) {
        std::size_t after = bound(kf, b, term, ciCompareForward, true);
        if (after > b.first) hits.push_back(kf.indNumbers[after - 2]);
        return;
    }
    std::size_t candidate = 0;
    for (std::size_t k = b.first; k <= b.last; ++k) {
        if (casefold::ciCompare(kf.key(k), term) > 0) break;
        candidate = k;
        backgroundTaskEvery(k);
    }
    if (candidate) hits.push_back(kf.indNumbers[candidate - 1]);
}

// A row's text reference as the word list gets it: the dictionary named by
// refName, the folder's name as it stands (referenceName), in place of the
// name stored in "ind" at build time, so that every reader of the reference
// takes the folder the lookup read. A field without "__SDLM__", or an empty
// refName, stays as it is.
std::string referenceTo(std::string_view refName, std::string_view field) {
    const std::size_t at = casefold::ciFind(field, "__SDLM__");
    if (refName.empty() || at == std::string_view::npos || field.substr(0, at) == refName)
        return std::string(field);
    std::string out(refName);
    out.append(field.substr(at));
    return out;
}

// Appends one word-list row per hit line of "ind" of the dictionary folder dic.
bool showIndexLines(SearchState& state, std::vector<int32_t>& hits, const fs::path& dic,
                    WordListSink& list) {
    const fs::path ind = findChildIgnoringCase(dic, "ind");
    const std::string refName = referenceName(dic);
    if (hits.empty()) return false;
    std::vector<int32_t> duplicates;
    mDataMod_ExtractDuplicateInts(hits, duplicates);
    // A hit number below 1 (a damaged data line) is dropped, so that it
    // cannot hide the other rows.
    hits.erase(hits.begin(), std::find_if(hits.begin(), hits.end(), [](int32_t n) { return n >= 1; }));
    if (hits.empty()) return false;
    if (ind.empty() || !itemExists(ind)) {
        showMessage(ind.empty() ? "mFiMod_GetTextFiLinesByLineNums_ListBox, TextFileFi is NilObject."
                                : "mFiMod_GetTextFiLinesByLineNums_ListBox,TextFileFi does not exist.");
        list.scrollToTop();
        return true;
    }
    OpenFile file;
    std::string error;
    std::shared_ptr<LineIndex> index;
    if (file.open(ind, error)) index = state.impl().lineIndex(ind, file, error);
    bool ok = index && readNumberedLines(file, *index, hits, [&](int32_t, std::string_view line) {
        std::vector<std::string_view> fields = splitDlm(line);
        auto cell = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string_view(); };
        list.appendRow(std::string(cell(0)), std::string(cell(1)), referenceTo(refName, cell(2)));
    });
    if (!ok) showMessage("mSrcMod_sub_ShowIndexLines: cannot read \"" + ind.string() + "\": " + error);
    list.scrollToTop();
    return true;
}

bool blockScan(SearchState& state, Scan scan, const std::string& term, int searchType,
               int keywordList, const fs::path& dic, WordListSink& list) {
    std::shared_ptr<KeyFile> kf = openKeyFile(state, scan, searchType, keywordList, dic);
    if (!kf) return false;
    Block b;
    if (!getLetterRange(*kf, term, searchType, b)) return false;
    std::vector<int32_t> hits;
    const bool reversed = searchType == kSearchEnd;
    auto equal = [&](std::string_view key) { return casefold::ciEquals(key, term); };
    switch (scan) {
    case Scan::OneLetter:
        if (searchType == kSearchIntegral)
            runOfMatches(*kf, b, term, false, equal, hits);
        else if (searchType == kSearchStart || searchType == kSearchEnd)
            wholeBlock(*kf, b, hits);
        break;
    case Scan::LoopExitable:
        if (searchType == kSearchIntegral)
            runOfMatches(*kf, b, term, false, equal, hits);
        else if (searchType == kSearchStart)
            runOfMatches(*kf, b, term, false,
                         [&](std::string_view key) { return casefold::ciStartsWith(key, term); }, hits);
        else if (searchType == kSearchEnd)
            runOfMatches(*kf, b, term, reversed,
                         [&](std::string_view key) { return casefold::ciEndsWith(key, term); }, hits);
        break;
    case Scan::Sporadic:
        nearest(*kf, b, term, hits);
        break;
    case Scan::Contain:
        break;
    }
    return showIndexLines(state, hits, dic, list);
}

// Partial search: one substring search over the case-folded keys of data
// lines first..last.
void containSubstring(const KeyFile& kf, std::size_t first, std::size_t last, const std::string& needle,
                      std::vector<int32_t>& hits, bool yield) {
    const char* base = kf.folded.data();
    const std::size_t end = kf.foldedStarts[last];
    std::size_t pos = kf.foldedStarts[first - 1];
    while (pos < end) {
        const void* p = ::memmem(base + pos, end - pos, needle.data(), needle.size());
        if (!p) break;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(p) - base);
        const std::size_t line = static_cast<std::size_t>(
            std::upper_bound(kf.foldedStarts.begin(), kf.foldedStarts.end(), at) - kf.foldedStarts.begin());
        if (line > last) break;
        hits.push_back(kf.indNumbers[line - 1]);
        pos = kf.foldedStarts[line];
        if (yield) backgroundTaskEvery(hits.size());
    }
}

// Pattern search over the keys of data lines first..last.
void containPattern(const KeyFile& kf, std::size_t first, std::size_t last, const Regex& re, bool safe,
                    std::vector<int32_t>& hits, bool yield) {
    RegexMatch m;
    if (!safe) {
        for (std::size_t k = first; k <= last; ++k) {
            if (re.searchValidated(kf.key(k), 0, m)) hits.push_back(kf.indNumbers[k - 1]);
            if (yield) backgroundTaskEvery(k);
        }
        return;
    }
    // The keys before the first line stay in the text searched, so that
    // "^" and "\b" see the line end before the first key.
    const std::string_view all = std::string_view(kf.keys).substr(0, kf.starts[last]);
    std::size_t pos = kf.starts[first - 1];
    while (pos < all.size()) {
        if (!re.searchValidated(all, pos, m)) break;
        const std::size_t line = static_cast<std::size_t>(
            std::upper_bound(kf.starts.begin(), kf.starts.end(), m.start) - kf.starts.begin());
        if (line > last) break;
        const std::size_t keyEnd = kf.starts[line] - 1;
        if (m.end <= keyEnd || re.searchValidated(kf.key(line), 0, m))
            hits.push_back(kf.indNumbers[line - 1]);
        pos = kf.starts[line];
        if (yield) backgroundTaskEvery(hits.size());
    }
}

// The number of threads parallelFor uses for n tasks.
std::size_t workersFor(std::size_t n) {
    return std::min<std::size_t>(n, std::max(1u, std::thread::hardware_concurrency()));
}

// Runs task(i, worker) for i in 0..n-1 on `workers` threads (worker 0 is the
// calling thread). With more than one worker, tasks must not call the
// services.
template <typename Task>
void parallelFor(std::size_t n, std::size_t workers, Task task) {
    if (workers <= 1) {
        for (std::size_t i = 0; i < n; ++i) task(i, std::size_t(0));
        return;
    }
    std::atomic<std::size_t> next{0};
    auto work = [&](std::size_t w) {
        for (std::size_t i; (i = next++) < n;) task(i, w);
    };
    std::vector<std::thread> threads;
    for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(work, w);
    work(0);
    for (auto& t : threads) t.join();
}

// Partial and pattern searches (whole "FW" files, no letter block). The key
// files are opened dictionary by dictionary (with the scan's messages); the
// hits are then found in parallel over stretches of about 256 KiB of keys,
// since that work only reads cached keys (each worker compiles the pattern
// for itself and calls no service); finally the rows are read from "ind",
// dictionary by dictionary in list order.
void containScans(SearchState& state, const std::string& term, int searchType, int keywordList,
                  const std::vector<fs::path>& dics, WordListSink& list, bool safe) {
    struct File {
        std::shared_ptr<KeyFile> kf;
        std::size_t limit = 0;
    };
    struct Stretch {
        std::size_t file = 0, first = 1, last = 0;
        std::vector<int32_t> hits;
        std::string error;
    };
    std::vector<File> files;
    std::vector<std::ptrdiff_t> fileOf(dics.size(), -1);
    for (std::size_t i = 0; i < dics.size(); ++i) {
        std::shared_ptr<KeyFile> kf = openKeyFile(state, Scan::Contain, searchType, keywordList, dics[i]);
        if (kf) {
            auto same = std::find_if(files.begin(), files.end(), [&](const File& f) { return f.kf == kf; });
            if (same == files.end()) {
                // The header's last item is the number of data lines plus
                // one; the scan also stops at the end of the file.
                const int64_t n = kf->headerNumbers.empty() ? 0 : kf->headerNumbers.back();
                files.push_back({kf, static_cast<std::size_t>(
                                         std::clamp<int64_t>(n - 1, 0, static_cast<int64_t>(kf->count())))});
                same = files.end() - 1;
            }
            fileOf[i] = same - files.begin();
        }
        backgroundTask();
    }

    const std::string needle = casefold::fold(term);
    if (searchType == kSearchContain) {
        // A key holds no line end, so a term with one is found nowhere.
        if (needle.find_first_of("\n\r") != std::string::npos) return;
        parallelFor(files.size(), workersFor(files.size()),
                    [&](std::size_t f, std::size_t) { files[f].kf->buildFolded(); });
    }
    constexpr std::size_t kStretchBytes = 256 * 1024;
    std::vector<Stretch> stretches;
    std::vector<std::pair<std::size_t, std::size_t>> stretchesOf(files.size());  // [begin, end)
    for (std::size_t f = 0; f < files.size(); ++f) {
        const KeyFile& kf = *files[f].kf;
        stretchesOf[f].first = stretches.size();
        for (std::size_t first = 1; first <= files[f].limit;) {
            std::size_t last = first;
            while (last < files[f].limit && kf.starts[last] - kf.starts[first - 1] < kStretchBytes) ++last;
            Stretch st;
            st.file = f;
            st.first = first;
            st.last = last;
            stretches.push_back(std::move(st));
            first = last + 1;
        }
        stretchesOf[f].second = stretches.size();
    }
    // One compiled pattern per worker (the match data of a pattern belongs
    // to one thread).
    const std::size_t workers = workersFor(stretches.size());
    const bool yield = workers <= 1;
    std::vector<std::optional<Regex>> patterns(workers);
    parallelFor(stretches.size(), workers, [&](std::size_t i, std::size_t w) {
        Stretch& st = stretches[i];
        const KeyFile& kf = *files[st.file].kf;
        try {
            if (searchType == kSearchRegEx) {
                if (!patterns[w]) patterns[w].emplace(term);
                containPattern(kf, st.first, st.last, *patterns[w], safe, st.hits, yield);
            } else {
                containSubstring(kf, st.first, st.last, needle, st.hits, yield);
            }
        } catch (const std::exception& e) {
            st.hits.clear();
            st.error = e.what();
        }
    });

    for (std::size_t i = 0; i < dics.size(); ++i) {
        if (fileOf[i] < 0) continue;
        const auto [begin, end] = stretchesOf[static_cast<std::size_t>(fileOf[i])];
        std::vector<int32_t> hits;
        std::string error;
        for (std::size_t k = begin; k < end; ++k) {
            if (!stretches[k].error.empty() && error.empty()) error = stretches[k].error;
            hits.insert(hits.end(), stretches[k].hits.begin(), stretches[k].hits.end());
        }
        if (!error.empty()) {
            showMessage("mSrcMod_GetIndex_Contain: " + error);
            continue;
        }
        showIndexLines(state, hits, dics[i], list);
        backgroundTask();
    }
}

}  // namespace

void mSrcMod_GetIndex_0Manager(SearchState& state, const SearchFolders& folders,
                               const std::string& dicName, const std::string& termText,
                               WordListSink& wordList, int dicMode, int searchType,
                               int keywordList) {
    wordList.clear();
    if (folders.dictionaryFolder.empty() || folders.dictionaryGroupFolder.empty()) {
        showMessage("NilObjectException mSrcMod_GetIndex_0Manager");
        return;
    }
    std::string term = searchType == kSearchRegEx ? normalizePattern(termText)
                                                  : mSrcMod_NormalizeSearchStr(termText);
    term = casefold::replaceAll(term, "\xC2\xA5", "\\");  // "¥" stands for a backslash
    if (term.empty()) return;

    std::vector<fs::path> dics;
    mSrcMod_GetDicFolders(folders, dicName, dicMode, dics);
    if (dics.empty()) return;

    bool safe = false;
    if (searchType == kSearchRegEx) {
        if (!Regex::compileError(term).empty()) {
            showMessage("This is a wrong regular expression.");
            return;
        }
        safe = bufferSafe(term);
    }

    if (searchType == kSearchContain || searchType == kSearchRegEx) {
        containScans(state, term, searchType, keywordList, dics, wordList, safe);
        return;
    }
    for (const fs::path& dic : dics) {
        if (searchType == kSearchSporadic)
            blockScan(state, Scan::Sporadic, term, searchType, keywordList, dic, wordList);
        else if (utf8::length(term) == 1)
            blockScan(state, Scan::OneLetter, term, searchType, keywordList, dic, wordList);
        else
            blockScan(state, Scan::LoopExitable, term, searchType, keywordList, dic, wordList);
        backgroundTask();
    }
}

}  // namespace tarsivel
