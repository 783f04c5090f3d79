// The threads of the page model and the memory of its pages.
#include "core/page/threads.h"

#include <QThread>

#include <sys/mman.h>

namespace tarsivel::pagemodel {

namespace {
constexpr std::size_t kPage = 4096;
} // namespace

TaskPool& pool() {
    static TaskPool threads(threadCount(0));
    return threads;
}

int threadCount(int threads) { return threads > 0 ? threads : std::max(1, QThread::idealThreadCount()); }

// Touches every memory page of [p, p + bytes) once, on several threads (a
// write that keeps the byte as it is).
void prefault(void* p, std::size_t bytes, int threads) {
    if (bytes < (1u << 20) || threads <= 1) return;
    auto* b = static_cast<unsigned char*>(p);
    constexpr std::size_t chunk = 1u << 20;
    parallelFor((bytes + chunk - 1) / chunk, threads, [&](std::size_t k) {
        const std::size_t end = std::min(bytes, (k + 1) * chunk);
        for (std::size_t i = k * chunk; i < end; i += kPage) __atomic_fetch_or(b + i, 0, __ATOMIC_RELAXED);
    });
}

// Gives back the memory pages that hold only [p, p + bytes).
void release(void* p, std::size_t bytes) {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t from = (a + kPage - 1) / kPage * kPage, to = (a + bytes) / kPage * kPage;
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

} // namespace tarsivel::pagemodel
