/*
 * Line and list helpers of mDataMod: counting the lines of a file, sorting and removing duplicates
 * from integer lists, reversing and appending string lists, and converting between strings and
 * integers. The routines hold no state of their own, and each calls backgroundTask once per
 * element or line it handles.
 */
#include "core/util/lists.h"

#include "core/util/lines.h"
#include "core/util/numbers.h"
#include "core/util/services.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace tarsivel {

void mDataMod_OpenThisModule() {
    // Nothing to prepare: the routines of this module hold no state.
}

int32_t mDataMod_CountTextFileLines(const std::filesystem::path& file) {
    // An empty path or a file that does not exist counts as 0 lines, with no error raised.
    if (file.empty()) return 0;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return 0;
    // Raw mode: only the count matters, so the lines are not checked as UTF-8.
    LineReader reader(file, LineReader::Mode::Raw);
    if (!reader.isOpen())
        throw std::runtime_error("Cannot open the file \"" + file.string() + "\".");
    int32_t count = 0;
    std::string line;
    while (reader.next(line)) {
        ++count;
        backgroundTask();
    }
    if (reader.failed()) throw std::runtime_error("Cannot read the file \"" + file.string() + "\".");
    return count;
}

void mDataMod_ExtractDuplicateInts(std::vector<int32_t>& values, std::vector<int32_t>& duplicates) {
    // The caller's values come back sorted; {3,1,3,3} leaves values {1,3} and duplicates {3,3}.
    std::sort(values.begin(), values.end());
    duplicates.clear();
    // Keep the first of each run of equal values; the further copies go to
    // duplicates. Same result as removing repeats from the back one by one.
    std::size_t kept = 0;
    for (std::size_t n = 0; n < values.size(); ++n) {
        if (kept > 0 && values[n] == values[kept - 1])
            duplicates.push_back(values[n]);
        else
            values[kept++] = values[n];
        backgroundTask();
    }
    values.resize(kept);
    // Already ascending, since values was sorted.
}

int32_t mDataMod_BoolToSign(bool value) { return value ? 1 : -1; }

void mDataMod_ReverseStrArray(std::vector<std::string>& list) {
    // Stops when i and j meet, so the middle element of an odd-sized list stays in place and an
    // empty list is left untouched.
    for (std::size_t i = 0, j = list.size(); i + 1 < j; ++i, --j) {
        std::swap(list[i], list[j - 1]);
        backgroundTask();
    }
}

void mDataMod_AppendStrArray(std::vector<std::string>& destination,
                             const std::vector<std::string>& source) {
    // Exactly the elements the source holds now, also when it is the
    // destination itself.
    const std::size_t n = source.size();
    // Reserving first means no push_back reallocates, so source[i] stays valid even when the
    // source is the destination itself.
    destination.reserve(destination.size() + n);
    for (std::size_t i = 0; i < n; ++i) {
        destination.push_back(source[i]);
        backgroundTask();
    }
}

void mDataMod_IntArrayFromStrArray(std::vector<int32_t>& integers, std::vector<std::string>& strings) {
    integers.clear();
    for (auto& item : strings) {
        if (auto v = numbers::wholeItemInt(item)) {
            integers.push_back(*v);
        } else {
            // Changes the caller's string in place: CR and LF are removed, and the parse is tried
            // again.
            item.erase(std::remove_if(item.begin(), item.end(),
                                      [](char c) { return c == '\r' || c == '\n'; }),
                       item.end());
            if (auto cleaned = numbers::wholeItemInt(item))
                integers.push_back(*cleaned);
            else
                showMessage("mDataMod_IntArrayFromStrArray: Something wrong");
        }
        backgroundTask();
    }
}

void mDataMod_StrArrayFromIntArray(std::vector<std::string>& strings,
                                   const std::vector<int32_t>& integers) {
    strings.clear();
    strings.reserve(integers.size());
    for (int32_t v : integers) {
        strings.push_back(std::to_string(v));
        backgroundTask();
    }
}

void mDataMod_RemoveAdjacentDuplicates(std::vector<int32_t>& values) {
    if (values.empty()) return;
    std::size_t kept = 1;
    for (std::size_t i = 1; i < values.size(); ++i) {
        // Only repeats that stand next to each other are removed; {1,1,2,1} becomes {1,2,1}.
        if (values[i] != values[i - 1]) values[kept++] = values[i];
        backgroundTask();
    }
    values.resize(kept);
}

} // namespace tarsivel
