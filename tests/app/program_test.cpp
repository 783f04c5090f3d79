// The built program itself, started as a user starts it.
#include "app_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using tarsivel::apptest::freshFolder;

namespace {

// The environment of this process with the given variables replaced.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& set) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& [name, value] : set) replaced |= entry.rfind(name + "=", 0) == 0;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [name, value] : set) env.push_back(name + "=" + value);
    return env;
}

} // namespace

// Under a file-size limit of 0 (a write fails as on a full disk) the program's
// first run cannot write "LocalUserName": it reports the failed write and
// goes on running (the limit does not end it), and no file, temporary or
// cut short, is left in its configuration folder.
TEST(Program, AFileSizeLimitDoesNotEndIt) {
    const fs::path program = fs::path(TARSIVEL_APP_DIR) / "tarsivel";
    ASSERT_TRUE(fs::is_regular_file(program)) << program;
    const fs::path config = freshFolder("program-config");
    const fs::path cache = freshFolder("program-cache");
    const std::vector<std::string> env = environmentWith(
        {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_CONFIG_HOME", config.string()}, {"XDG_CACHE_HOME", cache.string()}});
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    int err[2];
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Only calls that are safe after fork in a process with threads.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(err[1], 2);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        ::sigaction(SIGXFSZ, &dfl, nullptr);
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_FSIZE, &none) != 0) ::_exit(126);
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(127);
    }
    ::close(err[1]);
    const std::string reported = "message: Error: mFiMod_OpenThisModule \n";
    std::string out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (out.find(reported) == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p{err[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(err[0], buf, sizeof buf);
        if (n <= 0) break;  // the program ended
        out.append(buf, std::size_t(n));
    }
    int status = 0;
    const bool running = ::waitpid(pid, &status, WNOHANG) == 0;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ::close(err[0]);

    EXPECT_NE(out.find(reported), std::string::npos) << out;
    EXPECT_TRUE(running) << "the program ended, status " << status << "\n" << out;
    EXPECT_TRUE(fs::is_directory(config / "Ostrel_Works"));
    for (const auto& e : fs::recursive_directory_iterator(config))
        EXPECT_TRUE(e.is_directory()) << e.path() << " was left";
}
