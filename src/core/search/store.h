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

// The folder of the dictionary a name from outside (typed, a group's
// "index.txt" line, a text reference) stands for. Every reader of a
// dictionary named by text comes here, so a lookup and the reading of what
// it found take the same folder. The places are the dictionary folder, then
// (with inGroups) each visible group folder in listing order; they are asked
// in tiers: the exact name in every place, then the same composed form, then
// the name ignoring case. The first place that has an item in a tier
// decides. Several items in that place and tier are a clash: a message names
// them, reported (when given) is set and nothing comes back. Empty too when
// nothing fits or the name is not one safe path component. The item found is
// not checked for being a (complete) dictionary.
std::filesystem::path resolveDictionary(const SearchFolders& folders, std::string_view name,
                                        bool* reported = nullptr, bool inGroups = true);

// The name under which the references a lookup gives, and the result blocks
// read through them, name the dictionary folder dic: the folder's name as it
// stands on disk. The name stored in a dictionary when it was built may no
// longer lead to its folder (the folder renamed since, in letter case,
// composition or otherwise, and another folder holding the stored name more
// closely); the folder's own name does, for every folder a lookup reads: an
// item of the dictionary folder (one dictionary, "All  "), or the folder
// resolveDictionary took a group's name to, so that no place asked before it
// holds its exact name (that item would have matched the group's name at
// least as closely). Empty when the name cannot stand in a reference: not
// one safe path component, or holding "__DLM", "__SDLM__", "__BR__" or
// "__NUM__" (ignoring case), which would split it.
std::string referenceName(const std::filesystem::path& dic);

// A file (fileName, found ignoring case) of the dictionary dicName, in the
// folder resolveDictionary gives. Empty when no folder of that name is
// found; reported is set when a message has said why (names that clash), so
// the caller need not add its own.
std::filesystem::path locateDictionaryFile(const SearchFolders& folders, const std::string& dicName,
                                           const char* fileName, bool* reported = nullptr);

bool itemExists(const std::filesystem::path& p);
bool isFolderItem(const std::filesystem::path& p);

}  // namespace tarsivel::search
