#pragma once
// Where the tests find the real texts (the corpora): the folder named by the
// environment variable TARSIVEL_CORPORA, else ../shared/corpora beside the
// source tree (TARSIVEL_CORPORA_DIR, set by CMake). A test that needs them
// starts with TARSIVEL_SKIP_WITHOUT_CORPORA(), which skips it, naming the
// folder, where they are missing. CI (.ci/run) refuses to run without them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarsivel::test {

inline std::filesystem::path corporaDir() {
    if (const char* env = std::getenv("TARSIVEL_CORPORA"); env && *env) return env;
    return TARSIVEL_CORPORA_DIR;
}

inline bool haveCorpora() { return std::filesystem::is_directory(corporaDir()); }

inline std::string noCorporaReason() {
    return "no test corpora at " + corporaDir().string() +
           " (set TARSIVEL_CORPORA to their folder; README.md says where they come from)";
}

} // namespace tarsivel::test

#define TARSIVEL_SKIP_WITHOUT_CORPORA()                                              \
    do {                                                                              \
        if (!::tarsivel::test::haveCorpora()) GTEST_SKIP() << ::tarsivel::test::noCorporaReason(); \
    } while (0)
