#pragma once
// Verb registry of tarsivel-harness. Each verb group lives in its own file and
// registers itself with a static HarnessVerb object.
#include "core/util/services.h"

#include <functional>
#include <string>
#include <vector>

namespace tarsivel::harness {

// Exit codes: 0 success, 1 the operation reported failure, 2 bad usage.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

using VerbFn = std::function<int(const std::vector<std::string>& args)>;

struct HarnessVerb {
    HarnessVerb(const char* name, const char* usage, VerbFn fn);
};

// Reads all of standard input as bytes.
std::string readStdin();
// Writes s to stdout as it is, and flushes.
void writeStdout(const std::string& s);
// Prints messages like the default services (stderr) and counts them.
class CountingServices : public StderrServices {
public:
    int shown = 0;
    void showMessage(const std::string& text) override {
        ++shown;
        StderrServices::showMessage(text);
    }
};
// Prints "usage: tarsivel-harness USAGE" to stderr and returns kUsage.
int usageError(const std::string& usage);

// Small option parser: "--flag", "--key VALUE"; the rest are positionals.
struct Options {
    std::vector<std::string> positionals;
    std::vector<std::pair<std::string, std::string>> values;  // --key VALUE
    std::vector<std::string> flags;                           // --flag
    bool has(const std::string& flag) const;
    const std::string* value(const std::string& key) const;
};
// valueKeys: options that take a value; flagKeys: options that do not.
// Returns false (bad usage) on an unknown option or a missing value.
bool parseOptions(const std::vector<std::string>& args, const std::vector<std::string>& valueKeys,
                  const std::vector<std::string>& flagKeys, Options& out);

} // namespace tarsivel::harness
