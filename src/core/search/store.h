#pragma once
// Folder helpers shared by the search routines.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarsivel::search {

struct ListedItem {
    std::string name;
    std::filesystem::path path;
    bool isFolder = false;
};

// The visible items of a folder (names that are safe single path components,
// so none begins with "."), by name in the case-insensitive order, ties by
// bytes. Nothing when the folder cannot be listed.
std::vector<ListedItem> listVisible(const std::filesystem::path& folder);

// The child of folder with a name that came from outside (typed, read from
// a file, taken from a text reference), found ignoring case; empty when the
// name is not one safe path component or folder is empty.
std::filesystem::path childNamed(const std::filesystem::path& folder, std::string_view name);

bool itemExists(const std::filesystem::path& p);
bool isFolderItem(const std::filesystem::path& p);

}  // namespace tarsivel::search
