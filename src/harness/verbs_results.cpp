// Harness verbs over the text of a page's result area: gather (the quotation
// page of its blocks) and narrow-area (narrowing). The area comes on stdin.
#include "harness/harness.h"

#include "core/results/results.h"
#include "core/util/numbers.h"
#include "core/util/services.h"

#include <cstdio>
#include <iostream>

namespace tarsivel::harness {

namespace {

// The stores: --dictionary-folder is required, --group-folder optional.
bool foldersFrom(const Options& o, SearchFolders& folders) {
    const std::string* d = o.value("--dictionary-folder");
    if (!d) return false;
    // Here the group folder may be left out; then it stays as the SearchFolders was constructed.
    folders.dictionaryFolder = *d;
    if (const std::string* g = o.value("--group-folder")) folders.dictionaryGroupFolder = *g;
    return true;
}

// The page as the harness stands for it: the body on stdout, the summary on
// stderr; the wait notice is not shown.
class StdoutQuotation : public QuotationTarget {
public:
    // The body goes out as raw bytes with nothing added; the summary is one line, flushed by
    // std::endl.
    void deliver(const std::string& body, const std::string& summary) override {
        writeStdout(body);
        std::cerr << "summary: " << summary << std::endl;
    }
};

const char* kGatherUsage =
    "gather --dictionary-folder DIR [--group-folder DIR] [--context C] [--term TEXT] "
    "[--dictionary-label TEXT] < AREA";

const HarnessVerb gatherVerb("gather", kGatherUsage, [](const std::vector<std::string>& args) {
    Options o;
    SearchFolders folders;
    if (!parseOptions(args,
                      {"--dictionary-folder", "--group-folder", "--context", "--term", "--dictionary-label"}, {},
                      o) ||
        !foldersFrom(o, folders) || !o.positionals.empty())
        return usageError(kGatherUsage);
    // Without --context the context is 1; a value wholeItemInt rejects becomes nullopt and, like a
    // negative one, bad usage.
    std::optional<int32_t> context = 1;
    if (const std::string* c = o.value("--context")) context = numbers::wholeItemInt(*c);
    if (!context || *context < 0) return usageError(kGatherUsage);
    const std::string* term = o.value("--term");
    const std::string* label = o.value("--dictionary-label");
    const std::string area = readStdin();
    // The counting services count each message the search shows; any one makes the exit code 1
    // even though output was already written.
    CountingServices services;
    ScopedServices scoped(services);
    // The state is local, so its caches last only for this call.
    SearchState state;
    StdoutQuotation target;
    // A missing --term or --dictionary-label is passed as an empty string.
    gatherQuotations(state, folders, area, *context, term ? *term : std::string(),
                     label ? *label : std::string(), target);
    return services.shown ? kFailed : kOk;
});

const char* kNarrowAreaUsage =
    "narrow-area --dictionary-folder DIR [--group-folder DIR] --type T TERM < AREA";

const HarnessVerb narrowAreaVerb("narrow-area", kNarrowAreaUsage, [](const std::vector<std::string>& args) {
    Options o;
    SearchFolders folders;
    if (!parseOptions(args, {"--dictionary-folder", "--group-folder", "--type"}, {}, o) ||
        !foldersFrom(o, folders) || o.positionals.size() != 1)
        return usageError(kNarrowAreaUsage);
    const std::string* typeText = o.value("--type");
    // An absent --type and an unparsable one both end as nullopt, so --type is required although
    // parseOptions treats it as optional.
    const std::optional<int32_t> type = typeText ? numbers::wholeItemInt(*typeText) : std::nullopt;
    if (!type) return usageError(kNarrowAreaUsage);
    const std::string area = readStdin();
    CountingServices services;
    ScopedServices scoped(services);
    SearchState state;
    const NarrowResult r = narrowResultArea(state, folders, area, o.positionals[0], *type);
    // When the outcome is not Narrowed, the area read from stdin is written back unchanged.
    writeStdout(r.outcome == NarrowOutcome::Narrowed ? r.text : area);
    return services.shown ? kFailed : kOk;
});

}  // namespace

}  // namespace tarsivel::harness
