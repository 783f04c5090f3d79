#pragma once
// The four process-wide folder references. Set once by the start-up (see
// application.h); read by every window, the builder and the search. An empty
// path means the folder could not be resolved: it never stands for the
// working directory.
#include <filesystem>

namespace tarsivel::ui {

struct FolderRefs {
    std::filesystem::path dictionaryFolder;       // "DictionaryFolder" beside the application
    std::filesystem::path dictionaryGroupFolder;  // "DictionaryGroupFolder" beside the application
    std::filesystem::path makerFolder;            // "Ostrel_Works" in the user's configuration folder
    std::filesystem::path supportFolder;          // "Tarsivel" inside the maker folder
};

// The one set of references of the process. Tests may assign it directly.
FolderRefs& folderRefs();

// The folder that holds the application: the folder of the executable.
std::filesystem::path applicationFolder();

// The application's resource folder: "Resources" in the folder of the
// executable (the relocatable layout build/Tarsivel/Resources), else
// "Resources" in its parent (a bundle-like layout). Empty when neither
// exists. setResourceFolder overrides the search (tests); an empty path
// restores it.
std::filesystem::path resourceFolder();
// The same rule for a given folder of the executable.
std::filesystem::path resourceFolderOf(const std::filesystem::path& executableFolder);
void setResourceFolder(const std::filesystem::path& folder);

} // namespace tarsivel::ui
