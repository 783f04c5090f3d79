// Narrowing: keeps the line numbers of a result block whose line of the
// search copy "qtxS" also matches a second term.
#include "core/search/search.h"
#include "core/search/state.h"
#include "core/search/store.h"

#include "core/util/folding.h"
#include "core/util/nfc.h"
#include "core/util/regex.h"
#include "core/util/services.h"

#include <optional>
#include <unordered_set>

namespace fs = std::filesystem;

namespace tarsivel {

using namespace search;

namespace {

// The term as "qtxS" holds words: composed, accents folded (the pattern
// ignores case).
std::string searchForm(std::string_view term) { return mStrMod_RemoveAccents(utf8::composed(term)); }

}  // namespace

std::string mSrcMod_NarrowDownPattern(std::string_view term, int searchType) {
    const std::string t = searchForm(term);
    // The term is grouped, so that the word boundaries bind every
    // alternative of a term such as "roi|rei", not just the outer ones.
    switch (searchType) {
    case kSearchIntegral: return "\\b(?:" + t + ")\\b";
    case kSearchStart: return "\\b(?:" + t + ")";
    case kSearchEnd: return "(?:" + t + ")\\b";
    default: return t;
    }
}

std::string mSrcMod_NarrowDownPatternError(std::string_view term, int searchType) {
    // The term must compile on its own too: inside the group, a term such as
    // "a)(b" would close it early and pass as some other pattern.
    std::string error = Regex::compileError(searchForm(term));
    if (error.empty()) error = Regex::compileError(mSrcMod_NarrowDownPattern(term, searchType));
    return error;
}

struct NarrowDownRun::Impl {
    SearchState& state;
    const SearchFolders& folders;
    std::optional<Regex> re;
    // The dictionary whose "qtxS" the cache holds for this run.
    std::string loadedName;
    bool loaded = false;
    // The dictionaries whose "qtxS" could not be found or read in this run:
    // reported once, their later blocks dropped without a word.
    std::unordered_set<std::string> missing;
    // Whether its line n matches, at n - 1 (-1: not tested yet): a line
    // is quoted by every word it holds, so it is tested once per run.
    std::vector<signed char> verdicts;
};

NarrowDownRun::NarrowDownRun(SearchState& state, const SearchFolders& folders, const std::string& term,
                             int searchType)
    : impl_(std::make_unique<Impl>(Impl{state, folders, {}, {}, false, {}, {}})) {
    try {
        if (mSrcMod_NarrowDownPatternCompiles(term, searchType))
            impl_->re.emplace(mSrcMod_NarrowDownPattern(term, searchType));
    } catch (const RegexError&) {
        impl_->re.reset();
    }
}

NarrowDownRun::~NarrowDownRun() = default;

bool NarrowDownRun::narrow(const std::string& dicName, std::vector<int32_t>& lineNumbers) {
    Impl& d = *impl_;
    if (!d.re) {
        showMessage("mSrcMod_NarrowDown: The regular expression search pattern is wrong !");
        return false;
    }
    LineCache& cache = d.state.impl().qtxS;
    if (!d.loaded || d.loadedName != dicName) {
        if (d.missing.count(dicName)) return false;
        d.loaded = false;
        bool reported = false;
        const fs::path file = locateDictionaryFile(d.folders, dicName, "qtxS", &reported);
        if (file.empty()) {
            d.missing.insert(dicName);
            if (!reported)
                showMessage("mSrcMod_NarrowDown: no dictionary named \"" + dicName + "\" was found.");
            return false;
        }
        std::string error;
        if (!d.state.impl().fillLines(cache, dicName, file, error)) {
            d.missing.insert(dicName);
            showMessage("mSrcMod_NarrowDown: cannot read \"" + file.string() + "\": " + error);
            return false;
        }
        d.loaded = true;
        d.loadedName = dicName;
        d.verdicts.assign(cache.lineCount(), -1);
    }
    std::string scratch;
    // Tested from the last number to the first; the numbers left keep their
    // order, repeats included.
    std::vector<char> keep(lineNumbers.size(), 0);
    RegexMatch m;
    try {
        for (std::size_t i = lineNumbers.size(); i-- > 0;) {
            const int32_t n = lineNumbers[i];
            // A number outside the file has no line and does not match.
            if (n >= 1 && static_cast<std::size_t>(n) <= cache.lineCount()) {
                signed char& verdict = d.verdicts[static_cast<std::size_t>(n) - 1];
                if (verdict < 0)
                    verdict = d.re->searchValidated(cache.line(static_cast<std::size_t>(n), scratch), 0, m) ? 1 : 0;
                keep[i] = verdict;
            }
            backgroundTask();
        }
    } catch (const RegexError& e) {
        showMessage(std::string("mSrcMod_NarrowDown: ") + e.what());
        return false;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < lineNumbers.size(); ++i)
        if (keep[i]) lineNumbers[kept++] = lineNumbers[i];
    lineNumbers.resize(kept);
    return kept > 0;
}

bool mSrcMod_NarrowDown(SearchState& state, const SearchFolders& folders, const std::string& dicName,
                        std::vector<int32_t>& lineNumbers, const std::string& term, int searchType) {
    return NarrowDownRun(state, folders, term, searchType).narrow(dicName, lineNumbers);
}

}  // namespace tarsivel
