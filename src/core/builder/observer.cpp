/*
 * Records each log row and progress call of a build so they can be inspected afterwards, and
 * provides the small helpers a build uses: elapsed-time text, a monotonic microsecond clock and
 * the check on dictionary names.
 */
#include "core/builder/builder.h"

#include "core/builder/searchkey.h"
#include "core/util/casefold.h"
#include "core/util/paths.h"

#include <chrono>
#include <cstdio>

namespace tarsivel {

int RecordingBuildObserver::logRow(const std::string& text) {
    rows.push_back(Row{text, {}, Alignment::Default});
    if (onRow) onRow(text);
    // The returned index is what setRowTime takes; an index outside the rows is ignored there.
    return static_cast<int>(rows.size()) - 1;
}

void RecordingBuildObserver::setRowTime(int row, const std::string& text, Alignment align) {
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    rows[static_cast<std::size_t>(row)].time = text;
    rows[static_cast<std::size_t>(row)].align = align;
}

void RecordingBuildObserver::setProgressMaximum(int maximum) {
    progressMaximum = maximum;
    progress.push_back(ProgressCall{true, maximum});
}

void RecordingBuildObserver::setProgressValue(int value) {
    progressValue = value;
    progress.push_back(ProgressCall{false, value});
}

std::string formatElapsedSeconds(int64_t microseconds) {
    if (microseconds < 0) microseconds = 0;
    // Hundredths of a second, rounded half up.
    int64_t hundredths = (microseconds + 5000) / 10000;
    char buf[32];
    // Example: 12,345,678 µs gives (12,345,678 + 5,000) / 10,000 = 1,235 hundredths, shown as
    // "0012.35".
    std::snprintf(buf, sizeof buf, "%04lld.%02lld", static_cast<long long>(hundredths / 100),
                  static_cast<long long>(hundredths % 100));
    return buf;
}

int64_t microsecondClock() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string dictionaryNameRefusal(std::string_view name) {
    std::string reason = paths::refusalReason(name);
    if (reason.empty()) {
        // Checked only after the path rules pass, and the first delimiter found decides the
        // message; "__DLM" also catches names holding the record separator "__DLM1__".
        for (std::string_view d : {std::string_view("__DLM"), delim::kSDLM, delim::kBR, delim::kNUM}) {
            if (casefold::ciFind(name, d) != std::string_view::npos) {
                reason = "The name must not contain \"" + std::string(d) + "\".";
                break;
            }
        }
    }
    // An empty result means the name is accepted.
    if (reason.empty()) return {};
    return "The dictionary name \"" + std::string(name) + "\" cannot be used. " + reason;
}

} // namespace tarsivel
