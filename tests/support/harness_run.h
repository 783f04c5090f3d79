/*
 * This is a gtest fixture that skips each test when the harness binary is missing. Each run()
 * overwrites the stdin and stderr files in the fixture's temporary folder, so err() reflects only
 * the latest run. A run's stdout is read whole through popen before its status is taken.
 */
#pragma once
// Runs the built tarsivel-harness (TARSIVEL_HARNESS) with arguments and
// stdin; stdout comes back, stderr goes to a file of the fixture's folder.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace tarsivel::testing {

// status is -1 when popen failed or the process did not exit normally.
struct HarnessResult {
    int status = -1;
    std::string out;
};

// Each embedded quote becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q.push_back(c);
    }
    return q + "'";
}

class HarnessRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(TARSIVEL_HARNESS)) GTEST_SKIP() << "tarsivel-harness is not built";
        ASSERT_TRUE(dir.isValid());
    }
    HarnessResult run(const std::vector<std::string>& args, const std::string& input = "") {
        const std::filesystem::path in = std::filesystem::path(dir.path().toStdString()) / "stdin";
        // The temporary stream is flushed and closed at the end of this statement, before the
        // command starts.
        std::ofstream(in, std::ios::binary) << input;
        std::string cmd = shellQuote(TARSIVEL_HARNESS);
        for (const auto& a : args) cmd.append(" ").append(shellQuote(a));
        cmd.append(" < ").append(shellQuote(in.string())).append(" 2> ").append(shellQuote(errPath()));
        HarnessResult r;
        std::FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        int st = ::pclose(p);
        // A process ended by a signal gives -1 as well.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }
    std::string err() {
        std::ifstream f(errPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    std::string errPath() { return (std::filesystem::path(dir.path().toStdString()) / "stderr").string(); }
    QTemporaryDir dir;
};

}  // namespace tarsivel::testing
