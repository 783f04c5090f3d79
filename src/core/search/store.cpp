// Dictionary store and groups: which folders a name stands for, the
// dictionary and group menus, and the locators of a dictionary's line files.
#include "core/search/search.h"
#include "core/search/store.h"

#include "core/util/casefold.h"
#include "core/util/files.h"
#include "core/util/lines.h"
#include "core/util/paths.h"
#include "core/util/services.h"
#include "core/util/utf8.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace tarsivel {

namespace search {

std::vector<ListedItem> listVisible(const fs::path& folder, std::error_code* error) {
    std::vector<ListedItem> items;
    if (folder.empty()) return items;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Visible: a name that can be used as one safe path component, which
        // also rules out names beginning with ".".
        if (!paths::isSafeComponent(name)) continue;
        std::error_code dirEc;
        bool dir = it->is_directory(dirEc);
        items.push_back({std::move(name), it->path(), dir && !dirEc});
    }
    std::sort(items.begin(), items.end(), [](const ListedItem& a, const ListedItem& b) {
        return casefold::orderLess(a.name, b.name);
    });
    if (error) *error = ec;
    return items;
}

fs::path childNamed(const fs::path& folder, std::string_view name, bool* reported) {
    if (folder.empty() || !paths::isSafeComponent(name)) return {};
    paths::NamedChild child = paths::findNamedChild(folder, name);
    if (!child.clashing.empty()) {
        showMessage("\"" + std::string(name) + "\" is not clear: \"" + folder.string() + "\" holds " +
                    paths::quotedNames(child.clashing) +
                    ", whose names differ only in letter case. Rename them so that no two of them differ "
                    "only in letter case.");
        if (reported) *reported = true;
        return {};
    }
    if (!child.path.empty()) return child.path;
    return folder / fs::path(std::string(name));
}

bool itemExists(const fs::path& p) {
    if (p.empty()) return false;
    std::error_code ec;
    return fs::exists(p, ec);
}

bool isFolderItem(const fs::path& p) {
    if (p.empty()) return false;
    std::error_code ec;
    return fs::is_directory(p, ec);
}

}  // namespace search

using namespace search;

std::vector<MenuRow> mSrcMod_FillDicPU(const SearchFolders& folders) {
    std::vector<MenuRow> rows;
    for (const ListedItem& item : listVisible(folders.dictionaryFolder)) {
        if (item.isFolder) rows.push_back({item.name, false});
        backgroundTask();
    }
    return rows;
}

std::vector<MenuRow> mSrcMod_FillDicGroupPU(const SearchFolders& folders) {
    std::vector<MenuRow> rows;
    rows.push_back({kAllDictionaries, false});
    rows.push_back({"", true});
    for (const ListedItem& item : listVisible(folders.dictionaryGroupFolder)) {
        if (item.isFolder) rows.push_back({item.name, false});
        backgroundTask();
    }
    return rows;
}

bool mSrcMod_IsDicFolder(const fs::path& folder) {
    if (!isFolderItem(folder)) return false;
    for (const char* name : {"FW", "BW", "ind", "txt", "KW", "KWTB"})
        if (!itemExists(findChildIgnoringCase(folder, name))) return false;
    return true;
}

namespace {

// The members of a group folder. Returns false after reporting a failure to
// read or write its "index.txt"; the list is then left as it was.
bool getGroupDicFolders(const SearchFolders& folders, const fs::path& group,
                        std::vector<fs::path>& list) {
    const fs::path index = findChildIgnoringCase(group, "index.txt");
    std::vector<fs::path> found;
    if (itemExists(index)) {
        // Reading branch: each line names a dictionary of the dictionary folder.
        LineReader reader(index);
        if (!reader.isOpen() || isFolderItem(index)) {
            showMessage("mSrcMod_GetGroupDicFolders: cannot read \"" + index.string() + "\".");
            return false;
        }
        std::string line;
        bool first = true;
        while (reader.next(line)) {
            std::string_view name = line;
            if (first) name = utf8::stripBom(name);
            first = false;
            fs::path dic = childNamed(folders.dictionaryFolder, name);
            if (isFolderItem(dic) && mSrcMod_IsDicFolder(dic)) found.push_back(dic);
            backgroundTask();
        }
        if (reader.failed()) {
            showMessage("mSrcMod_GetGroupDicFolders: cannot read \"" + index.string() + "\".");
            return false;
        }
    } else {
        // Writing branch: the group's own complete dictionaries serve this
        // search, and their names become the group's "index.txt".
        std::string content;
        for (const ListedItem& item : listVisible(group)) {
            if (item.isFolder && mSrcMod_IsDicFolder(item.path)) {
                found.push_back(item.path);
                content += item.name;
                content += '\n';
            }
            backgroundTask();
        }
        std::string error;
        if (!writeFileAtomically(index, content, error)) {
            showMessage("mSrcMod_GetGroupDicFolders: " + error);
            return false;
        }
    }
    list.insert(list.end(), found.begin(), found.end());
    return true;
}

}  // namespace

void mSrcMod_GetDicFolders(const SearchFolders& folders, const std::string& name, int dicMode,
                           std::vector<fs::path>& list) {
    bool reported = false;
    if (dicMode == kDicModeSingle) {
        fs::path dic = childNamed(folders.dictionaryFolder, name, &reported);
        if (mSrcMod_IsDicFolder(dic)) list.push_back(dic);
    } else if (casefold::ciEquals(name, "ALL  ")) {
        std::error_code ec;
        for (const ListedItem& item : listVisible(folders.dictionaryFolder, &ec)) {
            if (item.isFolder && mSrcMod_IsDicFolder(item.path)) list.push_back(item.path);
            backgroundTask();
        }
        // A listing that failed, or broke off, would leave dictionaries out
        // without a word.
        if (ec) {
            showMessage("mSrcMod_GetDicFolders: the dictionary folder \"" + folders.dictionaryFolder.string() +
                        "\" could not be read: " + ec.message());
            reported = true;
        }
    } else {
        fs::path group = childNamed(folders.dictionaryGroupFolder, name, &reported);
        if (isFolderItem(group)) reported = !getGroupDicFolders(folders, group, list);
    }
    if (list.empty() && !reported) showMessage("No dictionary is avaiblable.");
}

namespace search {

fs::path locateDictionaryFile(const SearchFolders& folders, const std::string& dicName, const char* fileName,
                              bool* reported) {
    if (!paths::isSafeComponent(dicName)) return {};
    bool clash = false;
    fs::path dic = childNamed(folders.dictionaryFolder, dicName, &clash);
    if (itemExists(dic)) return findChildIgnoringCase(dic, fileName);
    // A name that could mean several folders is looked for no further (the
    // group folder is not even listed).
    if (!clash) {
        for (const ListedItem& item : listVisible(folders.dictionaryGroupFolder)) {
            if (!item.isFolder) continue;
            fs::path inGroup = childNamed(item.path, dicName, &clash);
            if (clash) break;
            if (itemExists(inGroup)) return findChildIgnoringCase(inGroup, fileName);
            backgroundTask();
        }
    }
    if (reported) *reported = clash;
    return {};
}

}  // namespace search

fs::path mSrcMod_GetQtxFi(const SearchFolders& folders, const std::string& dicName) {
    return locateDictionaryFile(folders, dicName, "Qtx");
}

fs::path mSrcMod_GetTxtFi(const SearchFolders& folders, const std::string& dicName) {
    return locateDictionaryFile(folders, dicName, "txt");
}

fs::path mSrcMod_GetQtxSFi(const SearchFolders& folders, const std::string& dicName) {
    return locateDictionaryFile(folders, dicName, "qtxS");
}

}  // namespace tarsivel
