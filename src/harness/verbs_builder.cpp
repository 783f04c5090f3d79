// Harness verbs over the dictionary builder: make-dictionary (a text file,
// the whole pipeline) and make-dictionary-from-records (a record file).
#include "harness/harness.h"

#include "core/builder/builder.h"
#include "core/util/files.h"
#include "core/util/paths.h"
#include "core/util/services.h"

#include <cstdio>
#include <filesystem>

namespace tarsivel::harness {

namespace {

namespace fs = std::filesystem;

// Echoes every log row as "log: TEXT" on stderr; with --times, prints every
// row's time column as "time: TEXT<TAB>TIME" once the build has ended.
struct HarnessLog {
    RecordingBuildObserver observer;
    HarnessLog() {
        observer.onRow = [](const std::string& text) {
            std::fprintf(stderr, "log: %s\n", text.c_str());
            std::fflush(stderr);
        };
    }
    void printTimes() const {
        for (const auto& r : observer.rows)
            std::fprintf(stderr, "time: %s\t%s\n", r.text.c_str(), r.time.c_str());
    }
};

bool replaceAnswer(const Options& o, bool& ok) {
    ok = false;
    if (const std::string* v = o.value("--replace")) {
        if (*v == "yes") ok = true;
        else if (*v != "no") return false;
    }
    return true;
}

// The existing dictionary a kept build leaves unchanged is the folder the
// builder took the name for (the exact name, else the one differing from it
// only in letter case or composition): it is named as it stands.
int outcomeStatus(BuildOutcome outcome, const fs::path& dictionaryFolder, const std::string& name) {
    switch (outcome) {
    case BuildOutcome::Built:
        return kOk;
    case BuildOutcome::KeptExisting: {
        const fs::path existing = paths::findNamedChild(dictionaryFolder, name).path;
        const std::string kept = existing.empty() ? name : existing.filename().string();
        std::fprintf(stderr, "kept: the existing dictionary \"%s\" was left unchanged\n", kept.c_str());
        return kFailed;
    }
    case BuildOutcome::Failed:
        break;
    }
    return kFailed;
}

const char* kMakeUsage =
    "make-dictionary --dictionary-folder DIR [--name NAME] [--line-numbers] [--edition] "
    "[--replace yes|no] [--times] TEXTFILE";

const HarnessVerb makeVerb("make-dictionary", kMakeUsage, [](const std::vector<std::string>& args) {
    Options o;
    if (!parseOptions(args, {"--dictionary-folder", "--name", "--replace"},
                      {"--line-numbers", "--edition", "--times"}, o) ||
        o.positionals.size() != 1 || !o.value("--dictionary-folder"))
        return usageError(kMakeUsage);
    bool answer = false;
    if (!replaceAnswer(o, answer)) return usageError(kMakeUsage);
    const fs::path source = o.positionals[0];
    std::string name = o.value("--name")
                           ? *o.value("--name")
                           : mFiMod_GetNameWithoutExtension(source.filename().string());
    StderrServices services(answer);
    ScopedServices scope(services);
    mDDMod_OpenThisModule();
    HarnessLog log;
    const bool edition = o.has("--edition");
    BuildOutcome outcome =
        mDDMod_MakeDicFromText(source, *o.value("--dictionary-folder"), name, log.observer, {},
                               edition ? 1 : 0, o.has("--line-numbers"), edition);
    if (o.has("--times")) log.printTimes();
    return outcomeStatus(outcome, *o.value("--dictionary-folder"), name);
});

const char* kRecordsUsage =
    "make-dictionary-from-records --dictionary-folder DIR --name NAME [--replace yes|no] "
    "[--times] RECORDFILE";

const HarnessVerb recordsVerb(
    "make-dictionary-from-records", kRecordsUsage, [](const std::vector<std::string>& args) {
        Options o;
        if (!parseOptions(args, {"--dictionary-folder", "--name", "--replace"}, {"--times"}, o) ||
            o.positionals.size() != 1 || !o.value("--dictionary-folder") || !o.value("--name"))
            return usageError(kRecordsUsage);
        bool answer = false;
        if (!replaceAnswer(o, answer)) return usageError(kRecordsUsage);
        StderrServices services(answer);
        ScopedServices scope(services);
        mDDMod_OpenThisModule();
        HarnessLog log;
        BuildOutcome outcome = mDDMod_MakeDictionary(o.positionals[0], *o.value("--dictionary-folder"),
                                                     *o.value("--name"), log.observer);
        if (o.has("--times")) log.printTimes();
        return outcomeStatus(outcome, *o.value("--dictionary-folder"), *o.value("--name"));
    });

} // namespace

} // namespace tarsivel::harness
