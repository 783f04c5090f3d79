#include "core/util/files.h"

#include "core/util/casefold.h"
#include "core/util/lines.h"
#include "core/util/services.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace tarsivel {

void RowTable::addRow(const std::string& firstCell) {
    rows.emplace_back(static_cast<std::size_t>(columns_ > 0 ? columns_ : 1));
    rows.back()[0] = firstCell;
}

void RowTable::setLastRowCell(int column, const std::string& text) {
    if (rows.empty() || column < 0) return;
    auto& row = rows.back();
    if (static_cast<std::size_t>(column) >= row.size()) row.resize(static_cast<std::size_t>(column) + 1);
    row[static_cast<std::size_t>(column)] = text;
}

void mFiMod_OpenThisModule() {
    // The maker folder and the support folder are set by the application's
    // start-up; this module needs nothing else.
}

std::string mFiMod_GetExtension(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (name.empty() || dot == std::string_view::npos) return {};
    return std::string(name.substr(dot + 1));
}

std::string mFiMod_GetNameWithoutExtension(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::string(name);
    return std::string(name.substr(0, dot));
}

namespace {

// Splits s at every occurrence of the delimiter (not empty).
std::vector<std::string_view> splitAt(std::string_view s, std::string_view delimiter) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = s.find(delimiter, pos);
        if (hit == std::string_view::npos) break;
        out.push_back(s.substr(pos, hit - pos));
        pos = hit + delimiter.size();
    }
    out.push_back(s.substr(pos));
    return out;
}

// The shared walk of the two line readers: reads from the first line up to
// the last wanted one (the list's last element) and hands a line to take when
// its number is the pending wanted number. Stops at the end of the file
// (tested before each read, so an empty file yields nothing) or once every
// number has been used; take returns false to stop at once.
template <typename Emit>
void readWantedLines(const fs::path& file, const std::vector<int32_t>& lineNumbers, Emit take) {
    LineReader reader(file);
    if (!reader.isOpen())
        throw std::runtime_error("Cannot open the file \"" + file.string() + "\".");
    const int32_t last = lineNumbers.back();
    std::size_t pending = 0;
    std::string line;
    for (int32_t j = 1; j <= last; ++j) {
        if (!reader.next(line)) break;
        if (j == lineNumbers[pending]) {
            if (!take(line)) return;
            ++pending;
        }
        backgroundTask();
        if (pending >= lineNumbers.size()) break;
    }
    if (reader.failed()) throw std::runtime_error("Cannot read the file \"" + file.string() + "\".");
}

bool fileExists(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec);
}

} // namespace

void mFiMod_GetTextFiLinesByLineNums_ListBox(const fs::path& file,
                                             const std::vector<int32_t>& lineNumbers,
                                             RowTarget* target, const std::string& delimiter) {
    if (file.empty()) {
        showMessage("mFiMod_GetTextFiLinesByLineNums_ListBox, TextFileFi is NilObject.");
        return;
    }
    if (!fileExists(file)) {
        showMessage("mFiMod_GetTextFiLinesByLineNums_ListBox,TextFileFi does not exist.");
        return;
    }
    if (lineNumbers.empty()) {
        showMessage("mFiMod_GetTextFiLinesByLineNums_String, LineNum does not exist.");
        return;
    }
    const char* nilTarget = "NilObjectException: mFiMod_GetTextFiLinesByLineNums: ListBox";
    // The column count is read once, before the first line, when cells are
    // to be filled; without a delimiter the target is first needed by a line.
    if (!delimiter.empty() && !target) {
        showMessage(nilTarget);
        return;
    }
    const int columns = delimiter.empty() ? 0 : target->columnCount();
    readWantedLines(file, lineNumbers, [&](const std::string& line) {
        if (!target) {
            showMessage(nilTarget);
            return false;
        }
        if (delimiter.empty()) {
            target->addRow(line);
            return true;
        }
        target->addRow(std::string());
        std::vector<std::string_view> fields = splitAt(line, delimiter);
        for (int k = 0; k < columns; ++k) {
            std::size_t f = static_cast<std::size_t>(k);
            target->setLastRowCell(k, f < fields.size() ? std::string(fields[f]) : std::string());
            backgroundTask();
        }
        return true;
    });
}

void mFiMod_GetTextFiLinesByLineNums_StringArray(const fs::path& file,
                                                 const std::vector<int32_t>& lineNumbers,
                                                 std::vector<std::string>& lines) {
    if (file.empty()) {
        showMessage("mFiMod_GetTextFiLinesByLineNums_StringArray, TextFileFi is NilObject.");
        return;
    }
    if (!fileExists(file)) {
        showMessage("mFiMod_GetTextFiLinesByLineNums_StringArray,TextFileFi does not exist.");
        return;
    }
    if (lineNumbers.empty()) {
        showMessage("mFiMod_GetTextFiLinesByLineNums_String, LineNum does not exist.");
        return;
    }
    readWantedLines(file, lineNumbers, [&](const std::string& line) {
        lines.push_back(line);
        return true;
    });
}

namespace {

// Deletes item without following links; a folder is emptied depth first,
// from its last entry to its first. A single deletion that fails leaves its
// item, and so its folders, in place; the walk goes on.
void deleteTree(const fs::path& item) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(item, ec);
    if (ec || st.type() == fs::file_type::not_found) return;
    if (st.type() == fs::file_type::directory) {
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(item, ec), end; !ec && it != end; it.increment(ec))
            entries.push_back(it->path());
        std::sort(entries.begin(), entries.end());
        for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
            std::error_code sec;
            if (fs::symlink_status(*e, sec).type() == fs::file_type::directory)
                deleteTree(*e);
            else
                fs::remove(*e, sec);
            backgroundTask();
        }
    }
    fs::remove(item, ec);
}

} // namespace

bool mFiMod_DeleteFileOrFolder(const fs::path& item) {
    if (item.empty()) {
        showMessage("NilObjectException : mFiMod_DeleteFileOrFolder.");
        return false;
    }
    deleteTree(item);
    std::error_code ec;
    fs::file_status st = fs::symlink_status(item, ec);
    return st.type() == fs::file_type::not_found;
}

fs::path findChildIgnoringCase(const fs::path& folder, std::string_view name) {
    fs::path exact = folder / fs::path(std::string(name));
    std::error_code ec;
    if (fs::exists(fs::symlink_status(exact, ec))) return exact;
    std::string best;
    bool found = false;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (!casefold::ciEquals(entry, name)) continue;
        // Among names equal ignoring case the first in name order wins.
        if (!found || entry < best) {
            best = entry;
            found = true;
        }
    }
    return found ? folder / best : exact;
}

namespace {

// Writes all of data to an open device; false when a write fails.
bool writeAll(QFileDevice& out, std::string_view data) {
    qint64 written = 0;
    while (written < static_cast<qint64>(data.size())) {
        const qint64 n = out.write(data.data() + written, static_cast<qint64>(data.size()) - written);
        if (n <= 0) return false;
        written += n;
    }
    return true;
}

std::string cannotWrite(const fs::path& file, const QFileDevice& device) {
    return "Cannot write the file \"" + file.string() + "\": " + device.errorString().toStdString();
}

// The existing file written over directly, for a folder that takes no new file.
bool writeInPlace(const fs::path& file, std::string_view data, std::string& error) {
    QFile out(QFile::decodeName(file.c_str()));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || !writeAll(out, data) || !out.flush()) {
        error = cannotWrite(file, out);
        return false;
    }
    out.close();
    if (out.error() != QFileDevice::NoError) {
        error = cannotWrite(file, out);
        return false;
    }
    return true;
}

// Whether the folder of file refuses new files for want of a right (EACCES,
// EPERM), found by trying to make one. Other refusals (a full disk, a quota,
// a read-only file system, a name too long) are not a folder that only takes
// no new file: writing over the file there could lose it.
bool folderRefusesNewFiles(const fs::path& file) {
    std::string probe = (file.parent_path() / ".tarsivel-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }
    return errno == EACCES || errno == EPERM;
}

} // namespace

bool writeFileAtomically(const fs::path& file, std::string_view data, std::string& error,
                         WhenNoTemporaryFile noTemporary) {
    error.clear();
    const bool inPlace = noTemporary == WhenNoTemporaryFile::WriteInPlace;
    QSaveFile out(QFile::decodeName(file.c_str()));
    // Qt writes in place itself when the folder refuses the temporary file
    // for want of permission (EACCES) ...
    out.setDirectWriteFallback(inPlace);
    if (!out.open(QIODevice::WriteOnly)) {
        // ... but not when it refuses it otherwise (EPERM: an immutable
        // folder, some network and FUSE file systems). An open error is the
        // temporary file's: the checks of the file itself give write errors.
        std::error_code ec;
        if (inPlace && out.error() == QFileDevice::OpenError && fs::is_regular_file(file, ec) &&
            folderRefusesNewFiles(file))
            return writeInPlace(file, data, error);
        error = cannotWrite(file, out);
        return false;
    }
    if (!writeAll(out, data)) {
        error = cannotWrite(file, out);
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        error = cannotWrite(file, out);
        return false;
    }
    return true;
}

bool readWholeFile(const fs::path& file, std::string& data, std::string& error) {
    data.clear();
    error.clear();
    std::error_code ec;
    if (fs::is_directory(file, ec)) {
        error = "Cannot read \"" + file.string() + "\": it is a folder.";
        return false;
    }
    std::FILE* fp = std::fopen(file.c_str(), "rb");
    if (!fp) {
        error = "Cannot open the file \"" + file.string() + "\": " + std::strerror(errno);
        return false;
    }
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) data.append(buf, n);
    bool bad = std::ferror(fp) != 0;
    std::fclose(fp);
    if (bad) {
        error = "Cannot read the file \"" + file.string() + "\".";
        return false;
    }
    return true;
}

} // namespace tarsivel
