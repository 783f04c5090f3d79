/*
 * Reads and writes preference files of integers, one per line, and fits a saved window size to the
 * screen. writeIntLines builds the whole text in memory and hands it to writeFileAtomically.
 * readIntLines reads through LineReader and reports Absent, Read or Failed. Both run the
 * background-task hook once per value.
 */
#include "core/util/prefs.h"

#include "core/util/files.h"
#include "core/util/lines.h"
#include "core/util/numbers.h"
#include "core/util/services.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace tarsivel::prefs {

bool writeIntLines(const fs::path& file, const std::vector<int32_t>& values, std::string& error,
                   std::string* reason) {
    std::string data;
    for (int32_t v : values) {
        data += numbers::toText(v);
        data += '\n';
        services().backgroundTask();
    }
    return writeFileAtomically(file, data, error, WhenNoTemporaryFile::Fail, reason);
}

ReadResult readIntLines(const fs::path& file, std::size_t maxLines, std::vector<int32_t>& values,
                        std::string& error) {
    // Both outputs are cleared first, so Absent leaves values and error empty.
    values.clear();
    error.clear();
    std::error_code ec;
    // A directory, or an error while checking, also reads as Absent.
    if (!fs::is_regular_file(file, ec)) return ReadResult::Absent;
    LineReader reader(file);
    if (!reader.isOpen()) {
        error = "Cannot open the file \"" + file.string() + "\".";
        return ReadResult::Failed;
    }
    std::string line;
    // The size check comes first, so no line past maxLines is read.
    while (values.size() < maxLines && reader.next(line)) {
        values.push_back(numbers::leadingInt(line));
        services().backgroundTask();
    }
    if (reader.failed()) {
        // Values read before the error are dropped, so Failed always leaves values empty.
        values.clear();
        error = "Cannot read the file \"" + file.string() + "\".";
        return ReadResult::Failed;
    }
    return ReadResult::Read;
}

WindowSize fittedWindowSize(WindowSize stored, WindowSize minimum, WindowSize available) {
    const auto fit = [](int32_t value, int32_t least, int32_t room) {
        // For a stored width of 1600 with minimum 400: room 1280 gives 1280, room 300 gives 400,
        // and room 0 gives 1600.
        if (room > 0) value = std::min(value, room);
        return std::max(value, least);
    };
    return {fit(stored.width, minimum.width, available.width),
            fit(stored.height, minimum.height, available.height)};
}

} // namespace tarsivel::prefs
