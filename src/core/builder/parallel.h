#pragma once
// Splits independent per-item work (search keys, reversed keys, result
// blocks) over a few threads. The calling thread takes the first share and
// may yield to the event loop there; the other threads touch no shared state
// but their own items. The result never depends on the number of threads.
#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace tarsivel::builder {

// body(begin, end, onCallingThread) works on items [begin, end).
template <typename Body>
void parallelChunks(std::size_t count, std::size_t minPerThread, Body&& body) {
    std::size_t threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    threads = std::min(threads, std::max<std::size_t>(1, count / std::max<std::size_t>(1, minPerThread)));
    if (threads <= 1) {
        body(std::size_t(0), count, true);
        return;
    }
    const std::size_t per = (count + threads - 1) / threads;
    std::vector<std::exception_ptr> errors(threads);
    std::vector<std::thread> workers;
    std::vector<std::size_t> here;
    for (std::size_t k = 1; k < threads; ++k) {
        std::size_t b = std::min(k * per, count), e = std::min(b + per, count);
        if (b >= e) continue;
        try {
            workers.emplace_back([&, k, b, e] {
                try {
                    body(b, e, false);
                } catch (...) {
                    errors[k] = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            here.push_back(k);
        }
    }
    try {
        body(std::size_t(0), std::min(per, count), true);
        for (std::size_t k : here) body(std::min(k * per, count), std::min(k * per + per, count), true);
    } catch (...) {
        errors[0] = std::current_exception();
    }
    for (auto& w : workers) w.join();
    for (auto& e : errors)
        if (e) std::rethrow_exception(e);
}

} // namespace tarsivel::builder
