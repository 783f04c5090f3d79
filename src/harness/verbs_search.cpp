// Harness verbs over the dictionary search: lookup, get-text, quote,
// page-head, narrow, menus. Every verb takes the two stores with
// --dictionary-folder DIR --group-folder DIR. A verb exits 1 when the search
// showed a message (it reported a failure), except narrow, which exits 1
// when no line number is left.
#include "harness/harness.h"

#include "core/search/search.h"
#include "core/util/numbers.h"
#include "core/util/services.h"

#include <cstdio>
#include <optional>

namespace tarsivel::harness {

namespace {

// Every search verb accepts both folder options; foldersFrom then requires both, unlike the
// results and text verbs, where the group folder may be left out.
const std::vector<std::string> kFolderKeys = {"--dictionary-folder", "--group-folder"};

// Takes the keys by value and appends the folder keys, e.g. {"--name"} gives {"--name",
// "--dictionary-folder", "--group-folder"}.
std::vector<std::string> withFolders(std::vector<std::string> keys) {
    keys.insert(keys.end(), kFolderKeys.begin(), kFolderKeys.end());
    return keys;
}

bool foldersFrom(const Options& o, SearchFolders& folders) {
    const std::string* d = o.value("--dictionary-folder");
    const std::string* g = o.value("--group-folder");
    if (!d || !g) return false;
    folders.dictionaryFolder = *d;
    folders.dictionaryGroupFolder = *g;
    return true;
}

// An absent option and a value wholeItemInt rejects both give nullopt, so callers treat them alike
// as bad usage.
std::optional<int32_t> intValue(const std::string* text) {
    if (!text) return std::nullopt;
    return numbers::wholeItemInt(*text);
}

// Parses items from index from onwards; one bad item fails the call, and an empty tail succeeds
// with nothing added. E.g. narrow passes 1 to skip TERM: {"abc", "10", "12"} gives 10 and 12.
bool lineNumbers(const std::vector<std::string>& items, std::size_t from, std::vector<int32_t>& out) {
    for (std::size_t i = from; i < items.size(); ++i) {
        auto n = numbers::wholeItemInt(items[i]);
        if (!n) return false;
        out.push_back(*n);
    }
    return true;
}

const char* kLookupUsage =
    "lookup --dictionary-folder DIR --group-folder DIR --mode 0|1 --name NAME --type T "
    "[--keyword-list K] TERM";

const HarnessVerb lookupVerb("lookup", kLookupUsage, [](const std::vector<std::string>& args) {
    Options o;
    SearchFolders folders;
    if (!parseOptions(args, withFolders({"--mode", "--name", "--type", "--keyword-list"}), {}, o) ||
        !foldersFrom(o, folders) || o.positionals.size() != 1)
        return usageError(kLookupUsage);
    auto mode = intValue(o.value("--mode"));
    auto type = intValue(o.value("--type"));
    const std::string* name = o.value("--name");
    // -1 is used when --keyword-list is absent; a present but unparsable value makes kw nullopt,
    // which the next check rejects.
    std::optional<int32_t> kw = -1;
    if (o.value("--keyword-list")) kw = intValue(o.value("--keyword-list"));
    if (!mode || !type || !name || !kw) return usageError(kLookupUsage);
    CountingServices services;
    ScopedServices scoped(services);
    SearchState state;
    WordListRows rows;
    mSrcMod_GetIndex_0Manager(state, folders, *name, o.positionals[0], rows, *mode, *type, *kw);
    std::string out;
    // Each row prints as headword, display and reference separated by tabs, one row per line.
    for (const auto& r : rows.rows) out += r.headword + "\t" + r.display + "\t" + r.reference + "\n";
    writeStdout(out);
    return services.shown ? kFailed : kOk;
});

const char* kGetTextUsage = "get-text --dictionary-folder DIR --group-folder DIR REFERENCE...";

const HarnessVerb getTextVerb("get-text", kGetTextUsage, [](const std::vector<std::string>& args) {
    Options o;
    SearchFolders folders;
    // No count of positionals is checked: without references the call gets an empty list.
    if (!parseOptions(args, kFolderKeys, {}, o) || !foldersFrom(o, folders)) return usageError(kGetTextUsage);
    CountingServices services;
    ScopedServices scoped(services);
    SearchState state;
    // The text is written as returned; a message shown meanwhile still makes the exit code 1.
    writeStdout(mSrcMod_GetText(state, folders, o.positionals));
    return services.shown ? kFailed : kOk;
});

const char* kQuoteUsage =
    "quote --dictionary-folder DIR --group-folder DIR --name NAME --term TERM --context C LINE...";

const HarnessVerb quoteVerb("quote", kQuoteUsage, [](const std::vector<std::string>& args) {
    Options o;
    SearchFolders folders;
    if (!parseOptions(args, withFolders({"--name", "--term", "--context"}), {}, o) || !foldersFrom(o, folders))
        return usageError(kQuoteUsage);
    const std::string* name = o.value("--name");
    const std::string* term = o.value("--term");
    auto context = intValue(o.value("--context"));
    std::vector<int32_t> lines;
    // Every positional must be a whole number; with no line numbers given the list is empty and
    // passes.
    if (!name || !term || !context || !lineNumbers(o.positionals, 0, lines)) return usageError(kQuoteUsage);
    CountingServices services;
    ScopedServices scoped(services);
    SearchState state;
    // The last argument is always false here; no option sets it.
    writeStdout(mSrcMod_GetQtxHtml(state, folders, *name, *term, lines, *context, false));
    return services.shown ? kFailed : kOk;
});

const char* kPageHeadUsage = "page-head FONT SIZE COLOR STYLE EDEL(0|1)";

const HarnessVerb pageHeadVerb("page-head", kPageHeadUsage, [](const std::vector<std::string>& args) {
    Options o;
    // The folders are accepted like everywhere else but not needed.
    if (!parseOptions(args, kFolderKeys, {}, o) || o.positionals.size() != 5) return usageError(kPageHeadUsage);
    const auto& p = o.positionals;
    // EDEL must be exactly "0" or "1"; it becomes the boolean last argument.
    if (p[4] != "0" && p[4] != "1") return usageError(kPageHeadUsage);
    // No services are installed and nothing is counted, so once the arguments parse this verb
    // exits 0.
    writeStdout(mSrcMod_GetHtmlHead(p[0], p[1], p[2], p[3], p[4] == "1"));
    return kOk;
});

const char* kNarrowUsage =
    "narrow --dictionary-folder DIR --group-folder DIR --name NAME --type T TERM LINE...";

const HarnessVerb narrowVerb("narrow", kNarrowUsage, [](const std::vector<std::string>& args) {
    Options o;
    SearchFolders folders;
    // The first positional is TERM, so at least one is needed; the line numbers follow it.
    if (!parseOptions(args, withFolders({"--name", "--type"}), {}, o) || !foldersFrom(o, folders) ||
        o.positionals.empty())
        return usageError(kNarrowUsage);
    const std::string* name = o.value("--name");
    auto type = intValue(o.value("--type"));
    std::vector<int32_t> lines;
    if (!name || !type || !lineNumbers(o.positionals, 1, lines)) return usageError(kNarrowUsage);
    CountingServices services;
    ScopedServices scoped(services);
    SearchState state;
    // What is printed is lines as it stands after the call.
    bool left = mSrcMod_NarrowDown(state, folders, *name, lines, o.positionals[0], *type);
    // Nothing is kept when the call says so (a wrong pattern leaves the list
    // as it was).
    std::string out;
    for (std::size_t i = 0; left && i < lines.size(); ++i) {
        if (i) out += ' ';
        out += std::to_string(lines[i]);
    }
    // A newline ends the output even when no number is printed, e.g. left false writes just "\n".
    writeStdout(out + "\n");
    // The exit code follows left alone, not the counted messages.
    return left ? kOk : kFailed;
});

const char* kMenusUsage = "menus --dictionary-folder DIR --group-folder DIR";

const HarnessVerb menusVerb("menus", kMenusUsage, [](const std::vector<std::string>& args) {
    Options o;
    SearchFolders folders;
    if (!parseOptions(args, kFolderKeys, {}, o) || !foldersFrom(o, folders) || !o.positionals.empty())
        return usageError(kMenusUsage);
    // No SearchState is made: both menu calls take only the folders.
    CountingServices services;
    ScopedServices scoped(services);
    std::string out;
    // A separator row prints as "-"; a "--" line divides the dictionary menu from the group menu.
    for (const auto& r : mSrcMod_FillDicPU(folders)) out += (r.separator ? "-" : r.text) + "\n";
    out += "--\n";
    for (const auto& r : mSrcMod_FillDicGroupPU(folders)) out += (r.separator ? "-" : r.text) + "\n";
    writeStdout(out);
    return services.shown ? kFailed : kOk;
});

}  // namespace

}  // namespace tarsivel::harness
