#pragma once
// What every window of the program shares besides the folders: the one
// search session (the search's caches over the store folders), the file
// manager that opens a folder, and the open dialogs' filter for texts.
#include "core/search/search.h"

#include <QString>
#include <filesystem>

namespace tarsivel::ui {

// The one search state of the program (the search's caches), created on
// first use and kept for the life of the process. dropCaches() on it forgets
// every cached file, e.g. after dictionaries were rebuilt.
tarsivel::SearchState& searchState();

// The store folders of folderRefs() as the search takes them.
tarsivel::SearchFolders searchFolders();

// Opens a folder in the file manager; when that cannot be done (no file
// manager could be started) a message names the folder. The opener returns
// false when it failed at once; the default one (the desktop's xdg-open,
// else QDesktopServices) also reports a failure that shows only when
// xdg-open ends. Tests replace it to record calls; nullptr restores it.
using FolderOpener = bool (*)(const std::filesystem::path& folder);
void setFolderOpener(FolderOpener opener);
void openFolderInFileManager(const std::filesystem::path& folder);

// The open-dialog filter of the registered file type "text/plain".
QString textPlainFileFilter();

} // namespace tarsivel::ui
