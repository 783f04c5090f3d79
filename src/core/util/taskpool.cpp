// A small pool of threads that run tasks in the order they are given.
#include "core/util/taskpool.h"

#include <algorithm>
#include <utility>

namespace tarsivel {

TaskPool::TaskPool(int threads) : size_(std::max(threads, 1)) {}

TaskPool::~TaskPool() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
        dropped.swap(queue_);
    }
    wake_.notify_all();
    dropped.clear();
    for (std::thread& t : threads_) t.join();
}

void TaskPool::start(std::function<void()> task) {
    std::lock_guard<std::mutex> hold(lock_);
    queue_.push_back(std::move(task));
    // Each waiting thread takes one task; a new thread for any beyond them.
    if (queue_.size() > waiting_ && threads_.size() < std::size_t(size_)) threads_.emplace_back([this] { serve(); });
    else wake_.notify_one();
}

void TaskPool::serve() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        ++waiting_;
        wake_.wait(hold, [this] { return ending_ || !queue_.empty(); });
        --waiting_;
        if (ending_) return;
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        hold.unlock();
        task();
        task = nullptr;  // its captures go before the lock is taken again
        hold.lock();
    }
}

} // namespace tarsivel
