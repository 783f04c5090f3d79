#pragma once
// Preference files: one decimal integer per line, LF line ends, no header.
// Written whole through a temporary file and a rename, so a failed write
// leaves the previous file; read with the shared line reader, a line that
// does not begin with a number reading as 0.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarsivel::prefs {

// Writes values, one per line, through writeFileAtomically. On failure
// returns false with a reason that names the file (and, when asked, the
// reason alone); the old file is left as it was.
bool writeIntLines(const std::filesystem::path& file, const std::vector<int32_t>& values,
                   std::string& error, std::string* reason = nullptr);

enum class ReadResult {
    Absent,  // no such file (or not a regular file): nothing was read
    Read,    // values holds the lines read
    Failed,  // the file exists but could not be read; values is empty
};

// Reads at most maxLines lines (lines after them are not used) into values;
// a short file gives fewer values (nothing is appended). Each line reads by
// the leading-number rule (numbers::leadingInt): garbage, an empty line or a
// number outside the 32-bit range is 0. The background-task hook runs once
// per line.
ReadResult readIntLines(const std::filesystem::path& file, std::size_t maxLines,
                        std::vector<int32_t>& values, std::string& error);

// A window's width and height in pixels.
struct WindowSize {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// A window size read from a preference file, made to fit the screen: each
// extent at most that of the screen's available area (the screen less its
// panels and docks) and never below the window's minimum, which wins on a
// screen too small for the window. An available extent of 0 or less (no
// screen known) sets no upper limit.
WindowSize fittedWindowSize(WindowSize stored, WindowSize minimum, WindowSize available);

// 1 for true, -1 for false; and back (true only for 1).
inline int32_t boolToSign(bool b) { return b ? 1 : -1; }
inline bool signToBool(int32_t v) { return v == 1; }

} // namespace tarsivel::prefs
