/*
 * Runs tarsivel-harness: the static HarnessVerb objects of the verb files fill one name-to-entry
 * map before main starts, and main hands argv[1]'s verb the remaining arguments. The shared
 * helpers read all of stdin, write stdout with a flush, print usage errors and split arguments
 * into positionals, valued options and flags for the verbs to query.
 */
#include "harness/harness.h"

#include "core/util/services.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <map>

namespace tarsivel::harness {

namespace {
struct Entry {
    std::string usage;
    VerbFn fn;
};
// A function-local static is built on first use, so it exists whenever a verb object's constructor
// runs, whatever order the files' statics are initialised in.
std::map<std::string, Entry>& registry() {
    static std::map<std::string, Entry> r;
    return r;
}
} // namespace

HarnessVerb::HarnessVerb(const char* name, const char* usage, VerbFn fn) {
    // Registering a name twice replaces the earlier entry.
    registry()[name] = Entry{usage, std::move(fn)};
}

std::string readStdin() {
    std::string data;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) data.append(buf, n);
    return data;
}

void writeStdout(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
}

int usageError(const std::string& usage) {
    std::fprintf(stderr, "usage: tarsivel-harness %s\n", usage.c_str());
    return kUsage;
}

bool Options::has(const std::string& flag) const {
    for (const auto& f : flags)
        if (f == flag) return true;
    return false;
}

// A key given more than once yields its last value, e.g. "--name a --name b" gives "b".
const std::string* Options::value(const std::string& key) const {
    const std::string* found = nullptr;
    for (const auto& [k, v] : values)
        if (k == key) found = &v;
    return found;
}

bool parseOptions(const std::vector<std::string>& args, const std::vector<std::string>& valueKeys,
                  const std::vector<std::string>& flagKeys, Options& out) {
    bool onlyPositionals = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Anything shorter than three characters or not starting with "--" is positional, so "-x"
        // lands here; after "--" every argument is positional, and any later "--" is dropped.
        if (onlyPositionals || a.size() < 3 || a.compare(0, 2, "--") != 0) {
            if (a == "--") {
                onlyPositionals = true;
                continue;
            }
            out.positionals.push_back(a);
            continue;
        }
        bool known = false;
        for (const auto& k : valueKeys) {
            if (a == k) {
                // A value key as the last argument is bad usage; otherwise the next argument is
                // taken as the value even when it starts with "--".
                if (i + 1 >= args.size()) return false;
                out.values.emplace_back(k, args[++i]);
                known = true;
                break;
            }
        }
        if (known) continue;
        for (const auto& k : flagKeys) {
            if (a == k) {
                out.flags.push_back(k);
                known = true;
                break;
            }
        }
        // An option in neither list, such as "--name=x", fails the whole parse.
        if (!known) return false;
    }
    return true;
}

} // namespace tarsivel::harness

int main(int argc, char** argv) {
    using namespace tarsivel::harness;
    auto& verbs = registry();
    // A missing or unknown verb lists every verb's usage, in the map's name order.
    if (argc < 2 || verbs.find(argv[1]) == verbs.end()) {
        std::fprintf(stderr, "usage: tarsivel-harness VERB ARGS...\nverbs:\n");
        for (const auto& [name, e] : verbs) std::fprintf(stderr, "  %s\n", e.usage.c_str());
        return kUsage;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    // An exception leaving a verb becomes exit code 1 with its message on stderr.
    try {
        return verbs[argv[1]].fn(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return kFailed;
    }
}
