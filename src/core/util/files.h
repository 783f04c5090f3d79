#pragma once
// mFiMod: file-name parts, reading chosen lines of a text file, recursive
// deletion; and the small file helpers the rest of the core shares.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarsivel {

// A list-box-like target in the core: rows of cells.
class RowTarget {
public:
    virtual ~RowTarget() = default;
    virtual int columnCount() const = 0;
    // Adds a row at the end whose first cell is firstCell.
    virtual void addRow(const std::string& firstCell) = 0;
    // Sets a cell of the last row.
    virtual void setLastRowCell(int column, const std::string& text) = 0;
};

// A simple in-memory RowTarget.
class RowTable : public RowTarget {
public:
    explicit RowTable(int columns) : columns_(columns) {}
    int columnCount() const override { return columns_; }
    void addRow(const std::string& firstCell) override;
    void setLastRowCell(int column, const std::string& text) override;
    std::vector<std::vector<std::string>> rows;
private:
    int columns_;
};

void mFiMod_OpenThisModule();  // see the application start-up
std::string mFiMod_GetExtension(std::string_view name);
std::string mFiMod_GetNameWithoutExtension(std::string_view name);
// An empty path stands for an absent file reference. Lines are read with
// invalid UTF-8 shown as U+FFFD; the file is read no further than the last
// wanted line. Throws std::runtime_error when the file exists but cannot be
// opened or read; rows or lines added before that stay.
void mFiMod_GetTextFiLinesByLineNums_ListBox(const std::filesystem::path& file,
                                             const std::vector<int32_t>& lineNumbers,
                                             RowTarget* target, const std::string& delimiter);
void mFiMod_GetTextFiLinesByLineNums_StringArray(const std::filesystem::path& file,
                                                 const std::vector<int32_t>& lineNumbers,
                                                 std::vector<std::string>& lines);
// Deletes a file, link or folder (depth first, never following a link).
// Returns whether the item is gone afterwards.
bool mFiMod_DeleteFileOrFolder(const std::filesystem::path& item);

// Shared helpers.
// The child of folder named name, found ignoring letter case as
// paths::findNamedChild finds it (the exact name first); where several
// entries are equally close the first in byte order is taken. Returns
// folder / name when none exists.
std::filesystem::path findChildIgnoringCase(const std::filesystem::path& folder,
                                            std::string_view name);
// What writeFileAtomically does when its folder refuses the temporary file
// for want of a right (EACCES: no write permission; EPERM: an immutable
// folder, some network file systems), though the file in it may be writable.
enum class WhenNoTemporaryFile {
    Fail,         // the file stays as it was
    WriteInPlace  // an existing file is written over in place, keeping its old
                  // content on failure: for a file the user chose to replace;
                  // never for files the system reads back
};
// Writes data to file: into a new file of the same folder that has no name
// yet (O_TMPFILE; where the file system refuses it, a hidden named
// ".tarsivel-" file), every write, the fsync and the close checked; it is
// named just before it is renamed over file. A symbolic link is followed
// (its target is replaced). A replaced file's owner and group are passed on
// where the process may, and its permissions are; until then the new file is
// open to its owner alone. A new file gets 0666 less the umask. On failure
// returns false with error set to a reason naming the file (and reason, when
// given, to the reason alone); file is then as it was, byte for byte, and no
// temporary file is left. A read-only file, a folder, or anything that is
// not a regular file (a FIFO, a device) is never replaced.
// Only when the folder refuses the temporary file for want of a right and the
// caller allows it is an existing file written in place; any other failure to
// make the temporary file (a full disk, a quota) leaves it as it was. Before
// the file is written over, its old content is kept in keptContentFolder()
// until the new content is synced; a failure that cannot put the old content
// back says where the copy is.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view data,
                         std::string& error,
                         WhenNoTemporaryFile noTemporary = WhenNoTemporaryFile::Fail,
                         std::string* reason = nullptr);
// The folder in which a write in place keeps the old content of the file it
// writes over: "Tarsivel/Interrupted saves" in the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache); empty when no home is known.
// setKeptContentFolder replaces it (tests); an empty path restores it.
std::filesystem::path keptContentFolder();
void setKeptContentFolder(const std::filesystem::path& folder);
// The copies left in that folder by writes in place that did not finish (the
// process ended, or the old content could not be put back), in name order.
// Hidden files (companions, temporary files) are not copies.
std::vector<std::filesystem::path> keptContents();
// Removes each companion of keptContentFolder() whose copy is gone (the
// process ended between writing the two, or the user removed the copy) and
// that was last changed ten minutes ago or more (a younger one may belong to
// a save in progress; one dated as far ahead counts as old: a clock set
// back). Only regular files named as companions are removed; a link is
// never followed. Run at start-up, before the notices.
void removeStrandedCompanions();
// The hidden file beside a copy that holds the whole path of the file whose
// old content the copy is: "." + the copy's name + ".path".
std::filesystem::path keptContentCompanion(const std::filesystem::path& copy);
// What the program says about such a copy: which file it was (its whole path
// as the companion holds it; the file's name alone for a copy without one,
// or one whose companion holds anything but the whole path of a file whose
// name the copy was named after), and where the old content is. A name with
// a control character or a byte that is not UTF-8 is shown escaped ("\n",
// "\xFF"), so that the notice stays one line.
std::string keptContentNotice(const std::filesystem::path& copy);
// Reads the whole file; false with a reason on failure.
bool readWholeFile(const std::filesystem::path& file, std::string& data, std::string& error);

} // namespace tarsivel
