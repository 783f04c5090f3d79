#pragma once
// Small things the benchmark programs share.
#include "core/results/results.h"

#include <sys/resource.h>

#include <cstring>
#include <string>

namespace tarsivel::bench {

// Peak resident memory of this process so far, in MB.
inline double peakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// The value after option key, or fallback.
inline const char* arg(int argc, char** argv, const char* key, const char* fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], key) == 0) return argv[i + 1];
    return fallback;
}

// A quotation target that keeps the page it is handed.
class KeepBody : public QuotationTarget {
public:
    std::string body, summary;
    void deliver(const std::string& b, const std::string& s) override {
        body = b;
        summary = s;
    }
};

} // namespace tarsivel::bench
