// Harness verbs over the shared utilities: fold, replace-all, positions,
// compare.
#include "harness/harness.h"

#include "core/util/casefold.h"
#include "core/util/folding.h"
#include "core/util/matcher.h"
#include "core/util/regex.h"

#include <cstdio>
#include <map>

namespace tarsivel::harness {

namespace {

using FoldFn = std::string (*)(std::string_view);

// Upper and Lower are wrapped so they fit the same FoldFn pointer type as the mStrMod routines in
// the table below.
std::string upperFn(std::string_view s) { return casefold::upper(s); }
std::string lowerFn(std::string_view s) { return casefold::lower(s); }

// The table is a function-local static, so it is built once on first use. std::map::find matches
// keys exactly, so a routine name in the wrong case, such as "upper", is not found.
const std::map<std::string, FoldFn>& foldRoutines() {
    static const std::map<std::string, FoldFn> m = {
        {"KatakanaToHiragana", mStrMod_KatakanaToHiragana},
        {"ToFullWidthLetters", mStrMod_ToFullWidthLetters},
        {"ToHalfWidthLetters", mStrMod_ToHalfWidthLetters},
        {"ToHalfWidthSymbols", mStrMod_ToHalfWidthSymbols},
        {"ToHalfWidthDigits", mStrMod_ToHalfWidthDigits},
        {"ToHalfWidthSpace", mStrMod_ToHalfWidthSpace},
        {"RemoveAccents", mStrMod_RemoveAccents},
        {"ReverseString", mStrMod_ReverseString},
        {"Capitalize", mStrMod_Capitalize},
        {"Upper", upperFn},
        {"Lower", lowerFn},
    };
    return m;
}

const char* kFoldUsage =
    "fold ROUTINE  (KatakanaToHiragana ToFullWidthLetters ToHalfWidthLetters ToHalfWidthSymbols "
    "ToHalfWidthDigits ToHalfWidthSpace RemoveAccents ReverseString Capitalize Upper Lower) < TEXT";

// Reads all of stdin, applies the one named routine and writes the result unchanged, with no
// newline added. A wrong argument count or an unknown name gives the usage error.
const HarnessVerb foldVerb("fold", kFoldUsage, [](const std::vector<std::string>& args) {
    if (args.size() != 1) return usageError(kFoldUsage);
    auto it = foldRoutines().find(args[0]);
    if (it == foldRoutines().end()) return usageError(kFoldUsage);
    writeStdout(it->second(readStdin()));
    return kOk;
});

const char* kReplaceUsage = "replace-all PATTERN TEMPLATE < TEXT";

const HarnessVerb replaceVerb("replace-all", kReplaceUsage, [](const std::vector<std::string>& args) {
    Options o;
    // Exactly two positionals are required: the pattern first, then the template.
    if (!parseOptions(args, {}, {}, o) || o.positionals.size() != 2) return usageError(kReplaceUsage);
    writeStdout(mStrMod_RegexReplaceAll(readStdin(), o.positionals[0], o.positionals[1]));
    return kOk;
});

const char* kPositionsUsage =
    "positions [--regex [--case-sensitive] | --bytewise] TERM < TEXT";

const HarnessVerb positionsVerb("positions", kPositionsUsage, [](const std::vector<std::string>& args) {
    Options o;
    if (!parseOptions(args, {}, {"--regex", "--bytewise", "--case-sensitive"}, o) ||
        o.positionals.size() != 1)
        return usageError(kPositionsUsage);
    const bool regex = o.has("--regex");
    const bool byteWise = o.has("--bytewise");
    const bool caseSensitive = o.has("--case-sensitive");
    // Rejects --regex together with --bytewise, and --case-sensitive without --regex. For example,
    // "--bytewise --case-sensitive x" is a usage error.
    if ((regex && byteWise) || (!regex && caseSensitive)) return usageError(kPositionsUsage);
    const std::string& term = o.positionals[0];
    const std::string text = readStdin();
    std::vector<int32_t> starts, ends;
    int status = kOk;
    // A pattern that fails to compile only sets the exit status to kFailed. The search still runs,
    // and any positions it returns are printed.
    if (regex) {
        // A pattern the engine rejects is reported as a message; that is a
        // failure of the operation.
        if (!Regex::compileError(term, caseSensitive).empty()) status = kFailed;
        mStrMod_FindAllRegexPositions(text, term, caseSensitive, starts, ends);
    } else {
        // In the plain search, byteWise picks the mode, and no case flag is passed.
        mStrMod_FindAllPositions(text, term, byteWise, starts, ends);
    }
    std::string out;
    // Prints one "start end" line per pair, up to the shorter vector. For example, starts {0,5}
    // and ends {2,7} print "0 2\n5 7\n". No matches print nothing, but the status is still
    // returned.
    for (std::size_t i = 0; i < starts.size() && i < ends.size(); ++i)
        out += std::to_string(starts[i]) + " " + std::to_string(ends[i]) + "\n";
    writeStdout(out);
    return status;
});

const char* kCompareUsage = "compare A B";

const HarnessVerb compareVerb("compare", kCompareUsage, [](const std::vector<std::string>& args) {
    Options o;
    if (!parseOptions(args, {}, {}, o) || o.positionals.size() != 2) return usageError(kCompareUsage);
    // Compares the two arguments without reading stdin. It prints the integer result and a
    // newline.
    writeStdout(std::to_string(casefold::ciCompare(o.positionals[0], o.positionals[1])) + "\n");
    return kOk;
});

} // namespace

} // namespace tarsivel::harness
