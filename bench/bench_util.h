#pragma once
// Small things the benchmark programs share.
#include "core/results/results.h"
#include "core/search/search.h"
#include "core/util/services.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tarsivel::bench {

// Peak resident memory of this process so far, in MB.
inline double peakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// The value after option key, or fallback.
inline const char* arg(int argc, char** argv, const char* key, const char* fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], key) == 0) return argv[i + 1];
    return fallback;
}

// A quotation target that keeps the page it is handed.
class KeepBody : public QuotationTarget {
public:
    std::string body, summary;
    void deliver(const std::string& b, const std::string& s) override {
        body = b;
        summary = s;
    }
};

// Services that keep the messages instead of showing them (echo: the first
// five also go to stderr), never cancel and do nothing in the hook.
class QuietServices : public Services {
public:
    explicit QuietServices(bool echo = false) : echo_(echo) {}
    std::vector<std::string> messages;
    void showMessage(const std::string& text) override {
        messages.push_back(text);
        if (echo_ && messages.size() <= 5) std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    bool askOkCancel(const std::string&) override { return false; }
    bool cancelRequested() override { return false; }
    void backgroundTask() override {}

private:
    bool echo_;
};

// The text references of the rows, in order.
inline std::vector<std::string> references(const WordListRows& rows) {
    std::vector<std::string> refs;
    refs.reserve(rows.rows.size());
    for (const auto& r : rows.rows) refs.push_back(r.reference);
    return refs;
}

// Keeps the n rows whose words have the fewest quoted lines, in list order.
inline void keepFewestLines(WordListRows& rows, std::size_t n, SearchState& state,
                            const SearchFolders& folders) {
    if (rows.rows.size() <= n) return;
    std::vector<std::pair<std::size_t, std::size_t>> byCount;  // (lines, row)
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        const std::string one = mSrcMod_GetText(state, folders, {rows.rows[i].reference});
        std::size_t lines = 0;
        for (std::string_view piece : splitResultPieces(one))
            if (auto b = readResultBlock(piece)) lines += blockLineNumbers(b->linesField).size();
        byCount.push_back({lines, i});
    }
    std::stable_sort(byCount.begin(), byCount.end());
    byCount.resize(n);
    std::sort(byCount.begin(), byCount.end(), [](auto& a, auto& b) { return a.second < b.second; });
    std::vector<WordListRows::Row> chosen;
    for (const auto& [lines, i] : byCount) chosen.push_back(rows.rows[i]);
    rows.rows = std::move(chosen);
}

} // namespace tarsivel::bench
