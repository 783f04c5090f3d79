#pragma once
// A small pool of threads that run tasks in the order they are given.
//
// Every hand-off goes through the pool's std::mutex: what a thread wrote
// before start() is seen by the task, and a thread checker sees that too
// (it cannot see inside Qt's own pool, whose queue and wake-ups are not
// built for it). Threads are made when first needed, up to the pool's
// size, and then wait for the next task.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tarsivel {

class TaskPool {
public:
    explicit TaskPool(int threads);
    // Drops the tasks not yet begun and waits for those running.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Runs task on a thread of the pool, as soon as one is free.
    void start(std::function<void()> task);
    int size() const { return size_; }

private:
    void serve();

    const int size_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    std::size_t waiting_ = 0;  // threads waiting for a task
    bool ending_ = false;
};

} // namespace tarsivel
