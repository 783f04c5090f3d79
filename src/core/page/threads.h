#pragma once
// The threads of the page model and the memory of its pages (see threads.cpp).
//
// A page's tables are large (a 100 MB page makes about 170 MB of text,
// lines and runs) and memory the process touches for the first time costs
// far more than copying it: the page's memory is first touched on several
// threads, and the text is written by the parsers straight into the page's
// buffer.
#include "core/util/taskpool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace tarsivel::pagemodel {

// The threads of the page model (starting threads anew for each page
// costs milliseconds): one per core.
TaskPool& pool();

// threads, or one per core when it is 0 or less.
int threadCount(int threads);

// Runs work() on the calling thread and on up to helpers threads of the
// pool (work() takes its share of a common job until none is left), and
// returns when every thread that began it has returned. A helper that gets
// a thread only later (the pool busy with another page) does nothing, so
// the caller never waits for the pool.
template <typename F>
void onThreads(int helpers, F&& work) {
    struct Team {
        std::mutex m;
        std::condition_variable cv;
        int active = 0;
        bool closed = false;
        std::function<void()> work;
    };
    auto team = std::make_shared<Team>();
    team->work = [&work] { work(); };  // called only while the caller waits
    for (int t = 0; t < helpers; ++t) {
        pool().start([team] {
            {
                std::lock_guard lock(team->m);
                if (team->closed) return;
                ++team->active;
            }
            team->work();
            {
                std::lock_guard lock(team->m);
                --team->active;
            }
            team->cv.notify_all();
        });
    }
    work();
    std::unique_lock lock(team->m);
    team->closed = true;
    team->cv.wait(lock, [&] { return team->active == 0; });
}

// Runs f(k) for k in [0, n) on up to threads threads.
template <typename F>
void parallelFor(std::size_t n, int threads, F&& f) {
    const std::size_t workers = std::min<std::size_t>(std::size_t(std::max(threads, 1)), n);
    if (workers <= 1) {
        for (std::size_t k = 0; k < n; ++k) f(k);
        return;
    }
    std::atomic<std::size_t> next{0};
    onThreads(int(workers) - 1, [&] {
        for (std::size_t k; (k = next.fetch_add(1)) < n;) f(k);
    });
}

// Touches every memory page of [p, p + bytes) once, on several threads (a
// write that keeps the byte as it is).
void prefault(void* p, std::size_t bytes, int threads);

// Gives back the memory pages that hold only [p, p + bytes).
void release(void* p, std::size_t bytes);

} // namespace tarsivel::pagemodel
