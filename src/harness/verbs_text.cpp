// Harness verbs over the text window's loaded text: text-lines, text-search.
#include "harness/harness.h"

#include "core/textwin/textwin.h"
#include "core/util/services.h"

#include <cstdio>

namespace tarsivel::harness {

namespace {

// The dictionary folder is required and the group folder optional, as for the results verbs.
bool textFolders(const Options& o, SearchFolders& folders) {
    const std::string* d = o.value("--dictionary-folder");
    if (!d) return false;
    folders.dictionaryFolder = *d;
    if (const std::string* g = o.value("--group-folder")) folders.dictionaryGroupFolder = *g;
    return true;
}

const char* kTextLinesUsage =
    "text-lines --dictionary-folder DIR [--group-folder DIR] [--context C] NAME REQUEST";

const HarnessVerb textLinesVerb("text-lines", kTextLinesUsage, [](const std::vector<std::string>& args) {
    Options o;
    SearchFolders folders;
    if (!parseOptions(args, {"--dictionary-folder", "--group-folder", "--context"}, {}, o) ||
        !textFolders(o, folders) || o.positionals.size() != 2)
        return usageError(kTextLinesUsage);
    int context = 0;
    if (const std::string* c = o.value("--context")) {
        // Only one or two decimal digits pass, so std::stoi never meets a sign, a space or a value
        // above 99; e.g. "07" gives 7, and "100" is bad usage.
        if (c->empty() || c->find_first_not_of("0123456789") != std::string::npos || c->size() > 2)
            return usageError(kTextLinesUsage);
        context = std::stoi(*c);
    }
    CountingServices services;
    ScopedServices scoped(services);
    textwin::LoadedText text;
    // A text that cannot be loaded exits 1 without a usage message.
    if (!textwin::loadText(text, folders, o.positionals[0])) return kFailed;
    const std::string body = textwin::mGetTextLIne(text, o.positionals[1], context);
    // The two ends of pRange are zero-based and printed one-based, e.g. {0, 9} prints "range: 1
    // 10".
    std::fprintf(stderr, "range: %lld %lld\n", static_cast<long long>(text.pRange[0] + 1),
                 static_cast<long long>(text.pRange[1] + 1));
    writeStdout(body);
    // Here messages shown while taking the lines do not change the exit code.
    return kOk;
});

const char* kTextSearchUsage =
    "text-search --dictionary-folder DIR [--group-folder DIR] NAME [--range FIRST-LAST] [--or] "
    "[--regex] [--word] [--case-sensitive] [--hit-lines-only] [--hits] TERM [TERM [TERM]]";

const HarnessVerb textSearchVerb("text-search", kTextSearchUsage, [](const std::vector<std::string>& args) {
    Options o;
    SearchFolders folders;
    if (!parseOptions(args, {"--dictionary-folder", "--group-folder", "--range"},
                      {"--or", "--regex", "--word", "--case-sensitive", "--hit-lines-only", "--hits"}, o) ||
        !textFolders(o, folders) || o.positionals.size() < 2 || o.positionals.size() > 4)
        return usageError(kTextSearchUsage);
    CountingServices services;
    ScopedServices scoped(services);
    textwin::LoadedText text;
    if (!textwin::loadText(text, folders, o.positionals[0])) return kFailed;
    if (const std::string* r = o.value("--range")) {
        // A range without a hyphen is bad usage, found only after the text loaded; otherwise
        // lineRequestRange turns it into pRange against the text's line count.
        if (r->find('-') == std::string::npos) return usageError(kTextSearchUsage);
        text.pRange = textwin::lineRequestRange(*r, 0, static_cast<int64_t>(text.pTextArray.size()));
    }
    // The search array is made after any range is set and before searching; failure exits 1.
    if (!textwin::mMakeTextArraySearch(text, folders)) return kFailed;
    // A cache that could not be written is only reported; the search still runs.
    if (!text.cacheWriteError.empty()) std::fprintf(stderr, "cache: %s\n", text.cacheWriteError.c_str());
    textwin::SearchOptions so;
    // Terms fill so.terms from index 0 in order; at most four positionals pass the check above, so
    // k - 1 is never more than 2.
    for (std::size_t k = 1; k < o.positionals.size(); ++k) so.terms[k - 1] = o.positionals[k];
    so.orMode = o.has("--or");
    so.regex = o.has("--regex");
    so.word = o.has("--word");
    so.caseSensitive = o.has("--case-sensitive");
    so.hitLinesOnly = o.has("--hit-lines-only");
    const textwin::SearchOutcome result = textwin::runSearch(text, so);
    // A failed search exits 1 and writes nothing to stdout.
    if (!result.ok) return kFailed;
    if (o.has("--hits")) {
        std::string out;
        for (int64_t i : result.hitLines) out += std::to_string(i + 1) + "\n";
        writeStdout(out);
    } else {
        writeStdout(result.body);
    }
    return kOk;
});

} // namespace

} // namespace tarsivel::harness
