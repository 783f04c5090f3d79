// Refused names, bad sources and failures during a build: a clear message,
// and nothing already stored is lost.
#include "builder_test_util.h"
#include "support/decomposed.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarsivel;
using namespace tarsivel::test;

namespace {

bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

// Limits the size of files this process may write, for the lifetime of the
// object (a full disk, as far as the build can tell).
class FileSizeLimit {
public:
    // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise it
    // again. SIGXFSZ is ignored because writing past the limit otherwise kills the process with
    // that signal. With the signal ignored, the write fails with an error that the build has to
    // handle.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = old_;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    // Puts back the saved limit and the earlier handler, so later tests in the same process write
    // without the limit.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    // The limits read at construction, restored by the destructor.
    rlimit old_{};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace

// Every name must be refused by both the record build and the text import, before anything is
// asked or logged. answerOk is true so that a replace question, if one came, would be accepted and
// show in the checks. The names cover path parts, a hidden name, control characters, delimiter
// marks in either case, a byte that is not UTF-8 and a backslash.
TEST(Mends, RefusedNamesChangeNothing) {
    TempDir dir;
    const fs::path dics = dir / "dics";
    fs::create_directories(dics / "Other");
    writeFile(dics / "Other" / "FW", "1\n");
    writeFile(dir / "a.txt", "some words\n");
    writeFile(dir / "Org", "w\n");
    const auto before = snapshot(dir.path());
    const char* names[] = {"",         ".",          "..",         "a/b",       "../x",
                           ".hidden",  "a\x01z",     "a\tb",       "x__DLM1__", "x__dlm__y",
                           "__SDLM__", "a__br__b",   "n__NUM__",   "bad\xFF",   "a\\b"};
    for (const char* name : names) {
        for (bool records : {false, true}) {
            RecordingServices services;
            services.answerOk = true;
            RecordingBuildObserver log;
            ScopedServices scope(services);
            BuildOutcome outcome = records ? mDDMod_MakeDictionary(dir / "Org", dics, name, log)
                                           : mDDMod_MakeDicFromText(dir / "a.txt", dics, name, log, {},
                                                                    0, false, false);
            EXPECT_EQ(outcome, BuildOutcome::Failed) << name;
            ASSERT_EQ(services.messages.size(), 1u) << name;
            EXPECT_TRUE(services.questions.empty());
            EXPECT_TRUE(log.rows.empty());
            EXPECT_TRUE(contains(services.messages[0], "cannot be used")) << services.messages[0];
            EXPECT_FALSE(dictionaryNameRefusal(name).empty()) << name;
        }
    }
    // The whole temporary folder is compared, sources included, so no refused build may write or
    // remove anything.
    EXPECT_EQ(snapshot(dir.path()), before);
    // A name with spaces, and a Greek name with accents, get an empty refusal and so are accepted.
    EXPECT_EQ(dictionaryNameRefusal("Chansons de geste"), "");
    EXPECT_EQ(dictionaryNameRefusal("Ἰλιάς"), "");
}

// A plain file and a symbolic link to a folder elsewhere both carry the name. Even with OK as the
// answer, each build fails without a question. The snapshot shows the file and the linked folder's
// contents untouched.
TEST(Mends, OnlyARealFolderIsReplaced) {
    TempDir dir;
    const fs::path dics = dir / "dics";
    fs::create_directories(dics);
    fs::create_directories(dir / "elsewhere");
    writeFile(dir / "elsewhere" / "keep", "precious\n");
    writeFile(dics / "Plain", "a plain file\n");
    fs::create_directory_symlink(dir / "elsewhere", dics / "Link");
    writeFile(dir / "a.txt", "words\n");
    const auto before = snapshot(dir.path());
    for (const char* name : {"Plain", "Link"}) {
        RecordingServices services;
        services.answerOk = true;
        RecordingBuildObserver log;
        ScopedServices scope(services);
        EXPECT_EQ(mDDMod_MakeDicFromText(dir / "a.txt", dics, name, log, {}, 0, false, false),
                  BuildOutcome::Failed);
        ASSERT_EQ(services.messages.size(), 1u);
        EXPECT_TRUE(contains(services.messages[0], "not a dictionary folder")) << services.messages[0];
        EXPECT_TRUE(services.questions.empty());
    }
    EXPECT_EQ(snapshot(dir.path()), before);
}

// A name that differs from an existing dictionary's only in letter case or
// composition names that dictionary: the replace question comes, and the new
// dictionary takes the old one's place under the name given, so no second
// folder is made beside it.
TEST(Mends, ANameDifferingOnlyInCaseIsTheExistingDictionary) {
    TempDir dir;
    const fs::path dics = dir / "dics";
    fs::create_directories(dics);
    writeFile(dir / "old.txt", "li chevaliers\n");
    writeFile(dir / "new.txt", "armee grant\n");
    writeFile(dir / "Org", "armee\n");
    const std::string stored = decomposed("Roman de Th\u00E8bes");  // as some file names are stored
    {
        RecordingServices services;
        RecordingBuildObserver log;
        ScopedServices scope(services);
        ASSERT_EQ(mDDMod_MakeDicFromText(dir / "old.txt", dics, stored, log, {}, 0, false, false),
                  BuildOutcome::Built);
    }
    // Only the dictionaries folder is compared, so the source files play no part in the check.
    const auto before = snapshot(dics);
    // These names differ from the stored one in case, in composition or in both. Each must be
    // taken as that dictionary, for text imports and record builds alike.
    const std::string names[] = {"roman de th\u00E8bes", "ROMAN DE TH\u00C8BES", "Roman de Th\u00E8bes",
                                 decomposed("roman de th\u00E8bes")};
    for (const std::string& name : names) {
        for (bool records : {false, true}) {
            RecordingServices services;  // answers Cancel
            RecordingBuildObserver log;
            ScopedServices scope(services);
            const BuildOutcome outcome =
                records ? mDDMod_MakeDictionary(dir / "Org", dics, name, log)
                        : mDDMod_MakeDicFromText(dir / "new.txt", dics, name, log, {}, 0, false, false);
            EXPECT_EQ(outcome, BuildOutcome::KeptExisting) << name;
            ASSERT_EQ(services.questions.size(), 1u) << name;
            EXPECT_TRUE(contains(services.questions[0], "already a dictionary which have the same name"));
            EXPECT_EQ(snapshot(dics), before) << name;
        }
    }

    // Answering OK replaces the old dictionary. Only the typed spelling remains as a folder, "qtx"
    // holds the new text, and "ind" names the dictionary by the typed spelling.
    RecordingServices services;
    services.answerOk = true;
    RecordingBuildObserver log;
    ScopedServices scope(services);
    const std::string typed = "roman de th\u00E8bes";
    ASSERT_EQ(mDDMod_MakeDicFromText(dir / "new.txt", dics, typed, log, {}, 0, false, false), BuildOutcome::Built);
    EXPECT_EQ(services.questions.size(), 1u);
    EXPECT_EQ(listNames(dics), std::vector<std::string>{typed});
    EXPECT_TRUE(contains(readFile(dics / typed / "qtx"), "armee grant"));
    EXPECT_TRUE(contains(readFile(dics / typed / "ind"), "(" + typed + ")__DLM__" + typed + "__SDLM__"));
}

// When several folders differ from the name only in letter case or in how
// their accents are encoded (made by hand), it is not clear which one a
// build would replace: it is refused, naming them and how they differ, and
// nothing changes. The exact name is still that folder.
TEST(Mends, ANameThatCouldMeanSeveralFoldersIsRefused) {
    // u is one precomposed code point, nfdU its fully decomposed form and halfU a partly composed
    // one. The three differ in bytes but are equal once composed.
    const std::string u = "\u01D8", nfdU = test::decomposed(u), halfU = "\u00FC\u0301";
    const std::string nfdEtude = test::decomposed("\u00C9tude");
    struct Case {
        std::vector<std::string> folders;  // in byte order
        std::string typed;
        std::string how;
    };
    const Case cases[] = {
        {{"ROMAN", "Roman"}, "roman", "in letter case"},
        {{nfdU, halfU}, u, "in how their accents are encoded"},
        {{nfdEtude, "\u00C9TUDE"}, "\u00E9tude", "in letter case and in how their accents are encoded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TempDir dir;
        const fs::path dics = dir / "dics";
        for (const std::string& name : c.folders) {
            fs::create_directories(dics / name);
            writeFile(dics / name / "txt", name + "\n");
        }
        writeFile(dir / "a.txt", "words\n");
        const auto before = snapshot(dics);
        RecordingServices services;
        RecordingBuildObserver log;
        ScopedServices scope(services);
        EXPECT_EQ(mDDMod_MakeDicFromText(dir / "a.txt", dics, c.typed, log, {}, 0, false, false),
                  BuildOutcome::Failed);
        ASSERT_EQ(services.messages.size(), 1u);
        // The message names both folders in byte order and says how they differ from the typed
        // name.
        EXPECT_TRUE(contains(services.messages[0], "\"" + c.folders[0] + "\" and \"" + c.folders[1] +
                                                       "\", whose names differ from it only " + c.how + ", so"))
            << services.messages[0];
        EXPECT_TRUE(services.questions.empty());
        EXPECT_TRUE(log.rows.empty());
        // Typed exactly, a folder's own name is not ambiguous, so the replace question comes. The
        // services answer Cancel and that folder is kept. This is the case's first question, since
        // the refused build asked none.
        EXPECT_EQ(mDDMod_MakeDicFromText(dir / "a.txt", dics, c.folders[1], log, {}, 0, false, false),
                  BuildOutcome::KeptExisting);
        EXPECT_EQ(services.questions.size(), 1u);
        EXPECT_EQ(snapshot(dics), before);
    }
}

// Four sources cannot be read: a missing file, a file whose second line has a bad UTF-8 sequence,
// Shift_JIS text, and a folder. Each message names the path and the reason. No question is asked
// although OK would be answered, and "Old" stays as it was. The record builder is run on the same
// sources too.
TEST(Mends, BadSourcesBuildNothing) {
    TempDir dir;
    const fs::path dics = dir / "dics";
    fs::create_directories(dics / "Old");
    writeFile(dics / "Old" / "txt", "old\n");
    const auto before = snapshot(dics);
    // The title of 坊っちゃん in Shift_JIS, CR LF.
    const fs::path shiftJis = dir / "botchan.txt";
    writeFile(shiftJis, "\x96\x56\x82\xC1\x82\xBF\x82\xE1\x82\xF1\r\n");
    writeFile(dir / "bad.txt", "good line\nbad \xC3( line\n");
    struct Case { fs::path file; const char* says; };
    const Case cases[] = {
        {dir / "missing.txt", "does not exist"},
        {dir / "bad.txt", "is not UTF-8 text (the first bad line is line 2)"},
        {shiftJis, "is not UTF-8 text"},
        {dics, "is a folder"},
    };
    for (const auto& c : cases) {
        RecordingServices services;
        services.answerOk = true;
        RecordingBuildObserver log;
        ScopedServices scope(services);
        EXPECT_EQ(mDDMod_MakeDicFromText(c.file, dics, "Old", log, {}, 0, true, false),
                  BuildOutcome::Failed);
        ASSERT_EQ(services.messages.size(), 1u);
        EXPECT_TRUE(contains(services.messages[0], c.file.string())) << services.messages[0];
        EXPECT_TRUE(contains(services.messages[0], c.says)) << services.messages[0];
        EXPECT_TRUE(services.questions.empty());
        EXPECT_EQ(snapshot(dics), before);

        EXPECT_EQ(mDDMod_MakeDictionary(c.file, dics, "Old", log), BuildOutcome::Failed);
        EXPECT_EQ(snapshot(dics), before);
    }
}

// D is built first without a limit; then each failing build runs under a 100000-byte write limit.
TEST(Mends, AFailedWriteKeepsTheOldDictionary) {
    TempDir dir;
    const fs::path dics = dir / "dics";
    fs::create_directories(dics);
    RecordingServices services;
    services.answerOk = true;
    ScopedServices scope(services);
    {
        RecordingBuildObserver log;
        writeFile(dir / "old.txt", "old words\n");
        ASSERT_EQ(mDDMod_MakeDicFromText(dir / "old.txt", dics, "D", log, {}, 1, true, true),
                  BuildOutcome::Built);
    }
    const auto before = snapshot(dics);

    // A record whose entry text alone is larger than what may be written:
    // "txt" fails inside the builder.
    writeFile(dir / "Org", "w__DLM1____DLM1____DLM1____DLM1__" + std::string(200000, 'x') + "\n");
    // A text whose "qtx" is too large: the import fails.
    std::string big;
    // Each line is 15 to 19 bytes, so the 20000 lines come to at least 300000 bytes, well past the
    // limit.
    for (int i = 0; i < 20000; ++i) big += "verse number " + std::to_string(i) + "\n";
    writeFile(dir / "big.txt", big);

    struct Case { bool records; const char* file; const char* step; };
    const Case cases[] = {
        {true, "\"txt\" could not be written", "Now making file 'txt'."},
        {false, "\"qtx\" could not be written", "Now reading original file and making \"qtx\" file."},
    };
    for (const auto& c : cases) {
        services.messages.clear();
        services.beeps = 0;
        RecordingBuildObserver log;
        BuildOutcome outcome;
        {
            // The limit covers the build call alone. Leaving the block restores it before the
            // checks and before any later writes.
            FileSizeLimit limit(100000);
            outcome = c.records ? mDDMod_MakeDictionary(dir / "Org", dics, "D", log)
                                : mDDMod_MakeDicFromText(dir / "big.txt", dics, "D", log, {}, 0, true,
                                                         false);
        }
        EXPECT_EQ(outcome, BuildOutcome::Failed);
        ASSERT_EQ(services.messages.size(), c.records ? 2u : 1u);  // the question comes first
        const std::string& m = services.messages.back();
        EXPECT_TRUE(contains(m, c.file)) << m;
        EXPECT_TRUE(contains(m, c.step)) << m;
        EXPECT_TRUE(contains(m, "\"D\" was not made")) << m;
        EXPECT_EQ(services.beeps, 0);  // not reported as done
        for (const auto& r : log.rows) EXPECT_NE(r.text, "The dictionaries are made.");
        // The old D must be intact and the scratch folder of the failed build gone.
        EXPECT_EQ(snapshot(dics), before);
        EXPECT_EQ(listNames(dics), std::vector<std::string>{"D"});  // no scratch folder left
    }
}

// The harness runs as its own process with stderr sent to a file. The name it takes from ".txt" is
// empty and is refused: exit status 1, the refusal message on stderr, and an empty dictionaries
// folder.
TEST(Mends, TheHarnessRefusesAFileCalledDotTxt) {
    TempDir dir;
    fs::create_directories(dir / "dics");
    writeFile(dir / ".txt", "words\n");
    // The paths are put in single quotes for the shell.
    const std::string cmd = std::string(TARSIVEL_HARNESS) + " make-dictionary --dictionary-folder '" +
                            (dir / "dics").string() + "' '" + (dir / ".txt").string() + "' 2>'" +
                            (dir / "err").string() + "'";
    int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(contains(readFile(dir / "err"), "message: The dictionary name \"\" cannot be used."))
        << readFile(dir / "err");
    EXPECT_TRUE(fs::is_empty(dir / "dics"));
}

// A build kept over a dictionary whose folder differs from the name given
// only in letter case names that folder as it stands.
TEST(Mends, TheHarnessNamesTheKeptFolder) {
    TempDir dir;
    const fs::path dics = dir / "dics";
    fs::create_directories(dics);
    writeFile(dir / "a.txt", "li chevaliers\n");
    {
        RecordingServices services;
        RecordingBuildObserver log;
        ScopedServices scope(services);
        ASSERT_EQ(mDDMod_MakeDicFromText(dir / "a.txt", dics, "Roman de Th\u00E8bes", log, {}, 0, false, false),
                  BuildOutcome::Built);
    }
    // With --replace no, the replace question is answered no. The harness exits with status 1, and
    // its "kept:" line gives the folder's stored spelling, not the typed one.
    const std::string cmd = std::string(TARSIVEL_HARNESS) + " make-dictionary --dictionary-folder '" +
                            dics.string() + "' --name 'roman de th\u00E8bes' --replace no '" +
                            (dir / "a.txt").string() + "' 2>'" + (dir / "err").string() + "'";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(contains(readFile(dir / "err"),
                         "kept: the existing dictionary \"Roman de Th\u00E8bes\" was left unchanged\n"))
        << readFile(dir / "err");
    EXPECT_EQ(listNames(dics), std::vector<std::string>{"Roman de Th\u00E8bes"});
}

TEST(Mends, StaleScratchFoldersAreRemoved) {
    TempDir dir;
    const fs::path dics = dir / "dics";
    fs::create_directories(dics);
    // The child exits at once and is reaped, so its pid names a process that is no longer running.
    pid_t child = fork();
    // _exit skips atexit handlers and the flushing of stdio buffers copied from the parent.
    if (child == 0) _exit(0);
    int st = 0;
    waitpid(child, &st, 0);
    const std::string dead = ".tarsivel-build-" + std::to_string(child) + "-0";
    const std::string alive = ".tarsivel-build-1-0";  // a running process
    fs::create_directories(dics / dead / "dic");
    writeFile(dics / dead / "qtx", "stale\n");
    fs::create_directories(dics / alive);
    writeFile(dir / "a.txt", "stale\n");
    RecordingServices services;
    RecordingBuildObserver log;
    ScopedServices scope(services);
    // The build must remove the dead pid's folder with its contents and keep the one whose pid is
    // running.
    ASSERT_EQ(mDDMod_MakeDicFromText(dir / "a.txt", dics, "A", log, {}, 0, false, false),
              BuildOutcome::Built);
    EXPECT_EQ(listNames(dics), (std::vector<std::string>{alive, "A"}));
}
