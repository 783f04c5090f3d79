// Times the text window's core on one dictionary (run by bench/textwin.sh).
//
// bench_textwin --dictionary-folder DIR NAME
//
// Prints, each with its target: loading the text; preparing the search lines
// without a cache (folding every line and writing "FindQtxS") and with it;
// a three-term AND search, an OR search and a pattern search, each with its
// page body; the whole-text quotation body; the peak memory.
#include "bench_util.h"
#include "core/textwin/textwin.h"
#include "core/util/services.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace tarsivel;
using tarsivel::bench::QuietServices;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The median of seven runs, in ms (the fastest run in g_fastest).
double g_fastest = 0;
// Runs f the given number of times and sorts the durations; returns the middle one and leaves the
// smallest in g_fastest for report. With seven runs that is index 3, with three runs index 1.
double timeIt(const std::function<void()>& f, int runs = 7) {
    std::vector<double> v;
    for (int k = 0; k < runs; ++k) {
        auto t0 = Clock::now();
        f();
        v.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(v.begin(), v.end());
    g_fastest = v.front();
    return v[v.size() / 2];
}

// A positive target selects the long form, which also prints g_fastest, so each report must follow
// the timing call it describes; the whole-text rows pass 0 and show only the median.
void report(const char* what, double ms, double target, const std::string& extra = "") {
    if (target > 0)
        std::printf("%-44s %9.1f ms (fastest %6.1f)  (target < %.0f ms)%s\n", what, ms, g_fastest, target,
                    extra.c_str());
    else
        std::printf("%-44s %9.1f ms%s\n", what, ms, extra.c_str());
}

} // namespace

int main(int argc, char** argv) {
    // Exactly three arguments with the flag first; anything else prints the usage and exits with
    // 2.
    if (argc != 4 || std::string(argv[1]) != "--dictionary-folder") {
        std::fprintf(stderr, "usage: bench_textwin --dictionary-folder DIR NAME\n");
        return 2;
    }
    // Installed for the whole of main; the messages it gathers are checked only at the end, where
    // the first one is printed.
    QuietServices quiet;
    ScopedServices scoped(quiet);
    SearchFolders folders;
    folders.dictionaryFolder = argv[2];
    const std::string name = argv[3];
    textwin::LoadedText text;

    // All seven runs load into the same LoadedText; a failed load ends the benchmark with status 1
    // from inside the timed lambda.
    double ms = timeIt([&] {
        if (!textwin::loadText(text, folders, name)) std::exit(1);
    });
    report("load", ms, 100,
           "   " + std::to_string(text.pTextArray.size()) + " lines, " +
               std::to_string(text.pTextArray.byteSize() / 1024) + " KiB");

    // The cache file mMakeTextArraySearch writes and reads, inside the dictionary's own folder.
    const fs::path cache = fs::path(folders.dictionaryFolder) / name / "FindQtxS";
    // Each run loads the text afresh (untimed), then prepares it.
    auto timePrepare = [&](bool withCache) {
        std::vector<double> v;
        for (int k = 0; k < 7; ++k) {
            // Removing the cache before each uncached run makes every such run fold the lines and
            // write the file again.
            if (!withCache) fs::remove(cache);
            // Reloading gives each timed call the same unprepared starting state; the load result
            // is not checked here.
            textwin::loadText(text, folders, name);
            auto t0 = Clock::now();
            textwin::mMakeTextArraySearch(text, folders);
            v.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        std::sort(v.begin(), v.end());
        g_fastest = v.front();
        return v[v.size() / 2];
    };
    report("prepare search lines (fold, write cache)", timePrepare(false), 200);
    // Must follow the uncached pass: its last run leaves the cache file that these runs read.
    report("prepare search lines (read cache)", timePrepare(true), 200);
    if (!text.cacheWriteError.empty()) std::printf("cache not written: %s\n", text.cacheWriteError.c_str());

    struct Run {
        const char* what;
        textwin::SearchOptions o;
        double target;
    };
    // Options fill SearchOptions in member order after the three terms; the first two entries have
    // identical options and differ only in label and place.
    std::vector<Run> runs = {
        {"AND, 3 terms, plain, ignoring case (cold)", {{"et", "li", "a"}}, 50},
        {"AND, three terms, plain, ignoring case", {{"et", "li", "a"}}, 50},
        {"AND, three terms, plain, case-sensitive", {{"et", "li", "a"}, false, false, false, true}, 50},
        {"OR, three terms, plain", {{"roi", "dame", "Charles"}, true}, 50},
        {"AND, three words (word search)", {{"et", "li", "a"}, false, false, true}, 100},
        {"regex, one pattern", {{"r[oe]i[sz]?\\b", "", ""}, false, true}, 100},
        {"regex, three patterns AND", {{"^\\d+", "r.i", "s$"}, false, true}, 100},
        {"regex, three patterns OR", {{"ch[ae]", "r.i", "s$"}, true, true}, 100},
    };
    for (Run& r : runs) {
        textwin::SearchOutcome out;
        // out keeps the last run's outcome, whose hit lines and body size are printed.
        ms = timeIt([&] { out = textwin::runSearch(text, r.o); });
        report(r.what, ms, r.target,
               "   " + std::to_string(out.hitLines.size()) + " hit lines, body " +
                   std::to_string(out.body.size() / 1024) + " KiB");
    }
    std::string body;
    // Only three runs, so the median printed is the second-fastest.
    ms = timeIt([&] { body = textwin::mGetTextLIne(text, "", 0); }, 3);
    report("whole-text quotation body", ms, 0, "   body " + std::to_string(body.size() / 1024) + " KiB");
    ms = timeIt([&] { body = textwin::revertBody(text); }, 3);
    report("whole-text Revert body", ms, 0);

    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    // On Linux ru_maxrss is in KiB, so dividing by 1024 gives MiB.
    std::printf("%-44s %9.1f MiB\n", "peak memory (resident)", ru.ru_maxrss / 1024.0);
    if (!quiet.messages.empty()) std::printf("messages: %s\n", quiet.messages.front().c_str());
    return 0;
}
