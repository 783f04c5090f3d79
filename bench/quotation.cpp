// The core of "L/T ☞" and of narrowing, without windows (run by hand, see
// bench/README.md): the result area of N words of a prefix search (as
// mSrcMod_GetText fills it), its quotation page gathered first with the
// "Qtx" file still to be read and then cached, and the narrowing of that
// area and of an area holding every word of the dictionary.
//
// bench_quotation --dictionary-folder DIR --group-folder DIR [--big NAME]
//                 [--prefix P] [--words N] [--context C] [--fewest]
//                 [--narrow TERM] [--type T] [--all] [--runs R]
#include "bench_util.h"
#include "core/results/results.h"
#include "core/search/search.h"
#include "core/util/services.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace tarsivel;
using tarsivel::bench::arg;
using tarsivel::bench::KeepBody;
using tarsivel::bench::peakMb;
using tarsivel::bench::references;

namespace {

bool flag(int argc, char** argv, const char* key) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], key) == 0) return true;
    return false;
}

template <typename F>
double ms(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dics = arg(argc, argv, "--dictionary-folder", "");
    const std::string groups = arg(argc, argv, "--group-folder", "");
    const std::string big = arg(argc, argv, "--big", "Big");
    const std::string prefix = arg(argc, argv, "--prefix", "s");
    const int words = std::atoi(arg(argc, argv, "--words", "1000"));
    const int context = std::atoi(arg(argc, argv, "--context", "1"));
    const std::string narrowTerm = arg(argc, argv, "--narrow", "roi");
    const int narrowType = std::atoi(arg(argc, argv, "--type", "2"));
    const int runs = std::max(1, std::atoi(arg(argc, argv, "--runs", "3")));
    if (dics.empty() || groups.empty()) {
        std::fprintf(stderr, "usage: bench_quotation --dictionary-folder DIR --group-folder DIR [--big NAME] "
                             "[--prefix P] [--words N] [--context C] [--fewest] [--narrow TERM] [--type T] "
                             "[--all] [--runs R]\n");
        return 2;
    }
    StderrServices quiet;
    ScopedServices scoped(quiet);
    SearchState state;
    const SearchFolders folders{dics, groups};

    WordListRows rows;
    mSrcMod_GetIndex_0Manager(state, folders, big, prefix, rows, kDicModeSingle, kSearchStart);
    if (flag(argc, argv, "--fewest") && rows.rows.size() > std::size_t(words)) {
        bench::keepFewestLines(rows, std::size_t(words), state, folders);
    }
    if (rows.rows.size() > std::size_t(words)) rows.rows.resize(std::size_t(words));
    std::string area;
    const double textMs = ms([&] { area = mSrcMod_GetText(state, folders, references(rows)); });
    std::printf("word list: %zu rows (prefix \"%s\" in %s%s), context %d; text lines %.0f ms\n",
                rows.rows.size(), prefix.c_str(), big.c_str(),
                flag(argc, argv, "--fewest") ? ", the words with the fewest lines" : "", context, textMs);

    // Gathering: the first run reads the "Qtx" file, the others find it cached.
    state.dropCaches();
    KeepBody body;
    GatherOutcome out;
    const double coldMs = ms([&] { out = gatherQuotations(state, folders, area, context, prefix, big, body); });
    double warmMs = 1e300;
    for (int r = 0; r < runs; ++r)
        warmMs = std::min(warmMs, ms([&] { out = gatherQuotations(state, folders, area, context, prefix, big, body); }));
    std::printf("gathering: %zu articles, %lld cases, body %.1f MB: %.0f ms first (reads Qtx), %.0f ms cached "
                "(best of %d)\n",
                out.articles, out.cases, double(body.body.size()) / 1e6, coldMs, warmMs, runs);

    // Narrowing the same area.
    auto narrowTimes = [&](const std::string& text, const char* what) {
        state.dropCaches();
        NarrowResult nr;
        const double cold = ms([&] { nr = narrowResultArea(state, folders, text, narrowTerm, narrowType); });
        double warm = 1e300;
        for (int r = 0; r < runs; ++r)
            warm = std::min(warm, ms([&] { nr = narrowResultArea(state, folders, text, narrowTerm, narrowType); }));
        std::printf("narrowing %s by \"%s\" (type %d): %zu pieces, %.1f MB left: %.0f ms first (reads qtxS), %.0f "
                    "ms cached\n",
                    what, narrowTerm.c_str(), narrowType, splitResultPieces(text).size(),
                    double(nr.text.size()) / 1e6, cold, warm);
    };
    narrowTimes(area, "the area");
    if (flag(argc, argv, "--all")) {
        // Every word of the dictionary: a pattern search that matches all keys.
        WordListRows all;
        mSrcMod_GetIndex_0Manager(state, folders, big, ".", all, kDicModeSingle, kSearchRegEx);
        const std::string allArea = mSrcMod_GetText(state, folders, references(all));
        narrowTimes(allArea, "every block");
    }
    std::printf("peak memory: %.0f MB\n", peakMb());
    return 0;
}
