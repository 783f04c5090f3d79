/*
 * Tests for TaskPool: the first has four threads queue 600 tasks into a three-thread pool and
 * records, under one mutex, how many run at once. The second gives a one-thread pool a running
 * task and a queued one, then destroys the pool. It checks that the queued task is discarded unrun
 * and that destruction waits for the running one.
 */
#include "core/util/taskpool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tarsivel {
namespace {

using namespace std::chrono_literals;

TEST(TaskPool, RunsEveryTaskGivenFromSeveralThreadsOnAtMostItsThreads) {
    constexpr int kSize = 3, kStarters = 4, kEach = 200;
    std::mutex m;
    std::condition_variable cv;
    // All three are guarded by m: done counts finished tasks, running counts tasks in progress,
    // most keeps the peak of running.
    int done = 0, running = 0, most = 0;
    {
        TaskPool pool(kSize);
        std::vector<std::thread> starters;
        for (int s = 0; s < kStarters; ++s)
            starters.emplace_back([&] {
                for (int k = 0; k < kEach; ++k)
                    pool.start([&] {
                        {
                            std::lock_guard hold(m);
                            most = std::max(most, ++running);
                        }
                        // Yielding while counted as running gives other pool threads a chance to
                        // overlap, so most can exceed 1.
                        std::this_thread::yield();
                        std::lock_guard hold(m);
                        --running;
                        ++done;
                        cv.notify_all();
                    });
            });
        for (std::thread& t : starters) t.join();
        std::unique_lock hold(m);
        // The wait happens before the pool's scope closes, so it is not the destructor that
        // finishes the tasks.
        ASSERT_TRUE(cv.wait_for(hold, 60s, [&] { return done == kStarters * kEach; })) << done << " ran";
    }
    EXPECT_LE(most, kSize);
    EXPECT_GE(most, 1);
}

TEST(TaskPool, AtItsEndDropsTasksNotBegunAndWaitsForThoseRunning) {
    // The one thread runs a task that ends only once the task queued behind
    // it has been dropped (its captures gone).
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> queued = token;
    std::atomic<bool> began{false}, sawDrop{false}, ended{false}, secondRan{false};
    {
        TaskPool pool(1);
        pool.start([&] {
            began = true;
            const auto until = std::chrono::steady_clock::now() + 20s;
            while (!queued.expired() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
            sawDrop = queued.expired();
            std::this_thread::sleep_for(20ms);
            ended = true;
        });
        pool.start([&, token] { secondRan = true; });
        // The second task's capture is now the only owner, so queued expires only when the pool
        // destroys that task.
        token.reset();
        while (!began) std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(sawDrop);
    EXPECT_FALSE(secondRan);
}

} // namespace
} // namespace tarsivel
