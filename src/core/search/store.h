#pragma once
// Folder helpers shared by the search routines.
#include "core/search/search.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarsivel::search {

struct ListedItem {
    std::string name;
    std::filesystem::path path;
    bool isFolder = false;
};

// The visible items of a folder (names that are safe single path components,
// so none begins with "."), by name in the case-insensitive order, ties by
// bytes. Nothing when the folder cannot be listed; what was listed when the
// listing broke off. error, when given, says why the listing failed.
std::vector<ListedItem> listVisible(const std::filesystem::path& folder, std::error_code* error = nullptr);

// The child of folder with a name that came from outside (typed, read from
// a file, taken from a text reference): the item of exactly that name, else
// the one item whose name equals it ignoring letter case and composition
// (paths::findNamedChild). Empty when the name is not one safe path component
// or folder is empty, and when several items differ from the name only in
// letter case: a message then names them (and reported, when given, is set),
// since reading any one of them could give another dictionary's text.
std::filesystem::path childNamed(const std::filesystem::path& folder, std::string_view name,
                                 bool* reported = nullptr);

// A file (fileName, found ignoring case) of the dictionary dicName: in the
// dictionary folder, else in the first group folder that holds it. Empty when
// no folder of that name is found; reported is set when a message has said
// why (names that clash), so the caller need not add its own.
std::filesystem::path locateDictionaryFile(const SearchFolders& folders, const std::string& dicName,
                                           const char* fileName, bool* reported = nullptr);

bool itemExists(const std::filesystem::path& p);
bool isFolderItem(const std::filesystem::path& p);

}  // namespace tarsivel::search
