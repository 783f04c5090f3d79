#pragma once
// Code run in a forked child process, which may set up what the test process
// must not have: a limit on the size of its files (a write past it fails
// with "File too large", SIGXFSZ being ignored, as a write fails on a full
// disk or over a quota), or mounts of its own. What the code returns comes
// back through a pipe.
#include <cerrno>
#include <exception>
#include <functional>
#include <string>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarsivel::test {

// Runs body in a forked child whose files can grow to at most fileSizeLimit
// bytes, and returns what body returned. A child that cannot set the limit,
// throws or ends abnormally returns a text in parentheses saying so, which no
// test takes for a result.
inline std::string inChildProcess(const std::function<std::string()>& body,
                                  rlim_t fileSizeLimit = RLIM_INFINITY) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "(no pipe to a child process)";
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return "(no child process)";
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string out;
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{fileSizeLimit, fileSizeLimit};
        if (fileSizeLimit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &r) != 0) {
            out = "(the child could not set the file-size limit)";
        } else {
            try {
                out = body();
            } catch (const std::exception& e) {
                out = std::string("(the child threw: ") + e.what() + ")";
            } catch (...) {
                out = "(the child threw)";
            }
        }
        for (std::size_t at = 0; at < out.size();) {
            const ssize_t n = ::write(pipeFds[1], out.data() + at, out.size() - at);
            if (n <= 0) ::_exit(3);
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) != 0) {
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        else if (errno != EINTR) break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "(the child process ended abnormally, status " + std::to_string(status) + ")";
    return got;
}

} // namespace tarsivel::test
