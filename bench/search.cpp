// Times the dictionary search in-process (run by bench/search.sh).
//
// bench_search --dictionary-folder DIR --group-folder DIR --big NAME [--terms N]
//              [--huge-folder DIR --huge NAME]
#include "bench_util.h"
#include "core/search/search.h"
#include "core/util/casefold.h"
#include "core/util/lines.h"
#include "core/util/numbers.h"
#include "core/util/services.h"
#include "core/util/utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace tarsivel;
using tarsivel::bench::QuietServices;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Runs f once and returns its wall time in ms; for rg this includes starting the shell and the rg
// process.
double timeIt(const std::function<void()>& f) {
    auto t0 = Clock::now();
    f();
    return msSince(t0);
}

// Takes the vector by value so sorting leaves the caller's order alone; with the three samples
// used here it returns index 1, the middle one.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Single-quotes s for the shell; each quote inside becomes '\'' (close, escaped quote, reopen), so
// "it's" turns into 'it'\''s'.
std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Splits at every occurrence and keeps empty pieces, so "a\t\tb" on "\t" gives {"a", "", "b"}; a
// string without the delimiter gives one piece, the whole string.
std::vector<std::string> split(std::string_view s, std::string_view delimiter) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = s.find(delimiter, pos);
        if (hit == std::string_view::npos) break;
        out.emplace_back(s.substr(pos, hit - pos));
        pos = hit + delimiter.size();
    }
    out.emplace_back(s.substr(pos));
    return out;
}

std::string firstChars(const std::string& s, std::size_t n) {
    return s.substr(0, utf8::byteOffset(s, n));
}

}  // namespace

int main(int argc, char** argv) {
    std::string dicFolder, groupFolder, big, hugeFolder, huge;
    std::size_t termCount = 1000;
    // Arguments are read as key/value pairs; an unknown key is skipped together with the word
    // after it, and a lone key at the end is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--dictionary-folder") dicFolder = v;
        else if (k == "--group-folder") groupFolder = v;
        else if (k == "--big") big = v;
        else if (k == "--terms") termCount = std::stoul(v);
        else if (k == "--huge-folder") hugeFolder = v;
        else if (k == "--huge") huge = v;
    }
    if (dicFolder.empty() || groupFolder.empty() || big.empty()) {
        std::fprintf(stderr, "usage: bench_search --dictionary-folder DIR --group-folder DIR --big NAME [--terms N]\n");
        return 2;
    }
    // Messages collected by these services are checked only after all timings are printed; if any
    // was raised, the run exits with status 1.
    QuietServices quiet;
    ScopedServices scoped(quiet);
    SearchFolders folders{dicFolder, groupFolder};
    SearchState state;

    // Terms drawn from the texts: headwords of random "ind" lines of Big.
    std::vector<std::string> ind;
    // The list must not be empty, since the term drawing below takes rng() modulo its size.
    if (!readAllLines(fs::path(dicFolder) / big / "ind", ind) || ind.empty()) {
        std::fprintf(stderr, "cannot read the ind file of %s\n", big.c_str());
        return 1;
    }
    // A fixed seed draws the same terms on every run, so timings from different runs compare the
    // same lookups.
    std::mt19937 rng(12345);
    std::vector<std::string> exactTerms, prefixTerms;
    for (std::size_t i = 0; i < termCount; ++i) {
        // The headword is the part of the line before the first "__DLM__", or the whole line if
        // there is none.
        std::string word = split(ind[rng() % ind.size()], "__DLM__")[0];
        exactTerms.push_back(word);
        // Prefix terms keep min(3, length) characters but at least one, e.g. "chevalier" gives
        // "che" and a one-letter word stays whole.
        prefixTerms.push_back(firstChars(word, std::max<std::size_t>(1, std::min<std::size_t>(3, utf8::length(word)))));
    }

    std::vector<fs::path> fwFiles;
    // Only menu rows that are dictionary folders contribute an FW file; these are the files rg
    // searches below.
    for (const MenuRow& row : mSrcMod_FillDicPU(folders))
        if (mSrcMod_IsDicFolder(fs::path(dicFolder) / row.text)) fwFiles.push_back(fs::path(dicFolder) / row.text / "FW");
    std::printf("%zu dictionaries in \"All  \"; Big has %zu index entries\n", fwFiles.size(), ind.size());

    // The first call is timed alone so the index building it triggers stays out of the average;
    // the loop then repeats every term, terms[0] included, and sums the rows each call leaves.
    auto runLookups = [&](const char* label, const std::string& name, int mode, int type,
                          const std::vector<std::string>& terms) {
        WordListRows rows;
        std::size_t total = 0;
        double first = timeIt([&] { mSrcMod_GetIndex_0Manager(state, folders, name, terms[0], rows, mode, type); });
        double all = timeIt([&] {
            for (const auto& t : terms) {
                mSrcMod_GetIndex_0Manager(state, folders, name, t, rows, mode, type);
                total += rows.rows.size();
            }
        });
        std::printf("%-28s first call %8.2f ms (indexes built); then %zu terms: %8.3f ms average, %.1f rows average\n",
                    label, first, terms.size(), all / terms.size(), double(total) / terms.size());
    };

    std::printf("\n== Exact and prefix lookups (target: under 1 ms on average in Big)\n");
    runLookups("exact, Big", big, 0, 0, exactTerms);
    runLookups("prefix, Big", big, 0, 1, prefixTerms);
    runLookups("suffix, Big", big, 0, 3, exactTerms);
    // Huge terms continue the same random sequence, after the Big terms are drawn, so adding
    // --huge leaves the Big terms unchanged.
    if (!huge.empty()) {
        std::vector<std::string> hugeInd;
        readAllLines(fs::path(hugeFolder) / huge / "ind", hugeInd);
        std::vector<std::string> hugeExact, hugePrefix;
        // The emptiness test keeps the modulo below from dividing by zero when the ind file could
        // not be read.
        for (std::size_t i = 0; i < termCount && !hugeInd.empty(); ++i) {
            std::string word = split(hugeInd[rng() % hugeInd.size()], "__DLM__")[0];
            hugeExact.push_back(word);
            hugePrefix.push_back(firstChars(word, 4));
        }
        // The folders are switched to the huge dictionary's folder only for these lookups and
        // restored after, so the "All  " lookups search the dictionary folder again.
        SearchFolders saved = folders;
        folders = SearchFolders{hugeFolder, groupFolder};
        std::printf("%s: %zu index entries\n", huge.c_str(), hugeInd.size());
        // The index lines are dropped before timing so they do not add to the memory held during
        // the lookups.
        hugeInd.clear();
        runLookups("exact, Huge", huge, 0, 0, hugeExact);
        runLookups("prefix (4 letters), Huge", huge, 0, 1, hugePrefix);
        runLookups("suffix, Huge", huge, 0, 3, hugeExact);
        folders = saved;
    }
    runLookups("exact, All", "All  ", 1, 0, exactTerms);
    runLookups("prefix, All", "All  ", 1, 1, prefixTerms);

    std::printf("\n== Partial and pattern lookups over \"All  \" against rg on the same FW files (target: no slower)\n");
    std::string files;
    for (const auto& f : fwFiles) files += " " + shellQuote(f.string());
    struct Pattern {
        int type;
        std::string term;
    };
    const std::vector<Pattern> patterns = {
        {2, "vali"}, {2, "eur"}, {2, "ΛΟΓ"}, {2, "ころ"}, {4, "^CHEV"}, {4, "V.L"}, {4, "^ΘΕ"}, {4, "[0-9]{3}"},
    };
    for (const auto& p : patterns) {
        WordListRows rows;
        // The first call is kept apart from the three repeated ones, whose median is compared;
        // rows is what the last call left.
        double first = timeIt([&] { mSrcMod_GetIndex_0Manager(state, folders, "All  ", p.term, rows, 1, p.type); });
        std::vector<double> ours, rg;
        for (int r = 0; r < 3; ++r)
            ours.push_back(timeIt([&] { mSrcMod_GetIndex_0Manager(state, folders, "All  ", p.term, rows, 1, p.type); }));
        // Partial terms are normalized as the search does and given to rg as a fixed string (-F);
        // regex terms go unchanged. -c counts matches per file, -i ignores case and the output is
        // discarded, so only time is measured.
        const std::string rgPattern = p.type == 2 ? mSrcMod_NormalizeSearchStr(p.term) : p.term;
        const std::string cmd = std::string("rg --no-config -c -i ") + (p.type == 2 ? "-F " : "") + "-e " +
                                shellQuote(rgPattern) + " --" + files + " > /dev/null";
        for (int r = 0; r < 3; ++r) rg.push_back(timeIt([&] { (void)std::system(cmd.c_str()); }));
        std::printf("%-7s %-10s %7zu rows: first %8.2f ms, then %8.2f ms; rg %8.2f ms; ratio %.2f\n",
                    p.type == 2 ? "partial" : "regex", p.term.c_str(), rows.rows.size(), first, median(ours),
                    median(rg), median(ours) / median(rg));
    }

    std::printf("\n== Text and quotations for a word with about 10,000 occurrences (target: quoting under 200 ms)\n");
    std::vector<std::string> txt;
    readAllLines(fs::path(dicFolder) / big / "txt", txt);
    std::size_t best = 0;
    long bestDiff = -1;
    // Picks the txt line whose count in its third field (after its first character) is nearest
    // 10000; lines with fewer than five fields are skipped, and a tie keeps the earlier line, e.g.
    // 9990 wins over 10020.
    for (std::size_t i = 0; i < txt.size(); ++i) {
        std::vector<std::string> f = split(txt[i], "\t");
        if (f.size() < 5) continue;
        long count = numbers::leadingInt(f[2].substr(1));
        long diff = std::labs(count - 10000);
        if (bestDiff < 0 || diff < bestDiff) {
            bestDiff = diff;
            best = i;
        }
    }
    txt.clear();
    // The reference joins the dictionary name and the 1-based line number, hence best + 1 for the
    // 0-based index.
    const std::string reference = big + "__SDLM__" + std::to_string(best + 1);
    std::string text;
    double textCold = timeIt([&] { text = mSrcMod_GetText(state, folders, {reference}); });
    double textWarm = timeIt([&] { text = mSrcMod_GetText(state, folders, {reference}); });
    // The first line of the text is split at tabs; its fifth field is a ", "-separated list whose
    // leading numbers become the lines to quote.
    std::vector<std::string> f = split(text.substr(0, text.find('\n')), "\t");
    std::vector<int32_t> numbers;
    for (const auto& n : split(f.size() > 4 ? f[4] : "", ", ")) numbers.push_back(numbers::leadingInt(n));
    // std::unique removes only adjacent repeats, e.g. "12, 12, 15" gives {12, 15}.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::printf("word \"%s\" %s: %zu distinct lines\n", f[0].c_str(), f.size() > 2 ? f[2].c_str() : "", numbers.size());
    std::printf("mSrcMod_GetText    : first %8.2f ms (index of \"txt\" built), then %8.2f ms\n", textCold, textWarm);
    std::string html;
    // The same quotation is asked for three times: cold, warm, and with context 1.
    double quoteCold = timeIt([&] { html = mSrcMod_GetQtxHtml(state, folders, big, f[0], numbers, 0, false); });
    double quoteWarm = timeIt([&] { html = mSrcMod_GetQtxHtml(state, folders, big, f[0], numbers, 0, false); });
    double quoteContext = timeIt([&] { html = mSrcMod_GetQtxHtml(state, folders, big, f[0], numbers, 1, false); });
    std::printf("mSrcMod_GetQtxHtml : first %8.2f ms (\"Qtx\" read into the cache), then %8.2f ms "
                "(%zu lines); with context 1: %8.2f ms\n",
                quoteCold, quoteWarm, numbers.size(), quoteContext);
    if (!quiet.messages.empty()) {
        std::printf("\nmessages shown: %zu, first: %s\n", quiet.messages.size(), quiet.messages[0].c_str());
        return 1;
    }
    return 0;
}
