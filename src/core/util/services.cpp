/*
 * Keeps the services in force in one unowned pointer. services() falls back to a StderrServices
 * made on first use that answers Cancel. ScopedServices saves the previous pointer and puts it
 * back on destruction, so nested scopes unwind in order.
 */
#include "core/util/services.h"

#include <cstdio>

namespace tarsivel {

namespace {
StderrServices& defaultServices() {
    static StderrServices s(false);
    return s;
}
Services* current = nullptr;
} // namespace

void StderrServices::showMessage(const std::string& text) {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    std::fflush(stderr);
}

bool StderrServices::askOkCancel(const std::string& text) {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    std::fflush(stderr);
    return answerOk_;
}

Services& services() { return current ? *current : defaultServices(); }

void setServices(Services* s) { current = s; }

ScopedServices::ScopedServices(Services& s) : previous_(current) { current = &s; }
ScopedServices::~ScopedServices() { current = previous_; }

} // namespace tarsivel
