// Dictionary store and groups: which folders a name stands for, the
// dictionary and group menus, and the locators of a dictionary's line files.
#include "core/search/search.h"
#include "core/search/store.h"

#include "core/util/casefold.h"
#include "core/util/files.h"
#include "core/util/lines.h"
#include "core/util/nfc.h"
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

namespace {

// Several items of folder that name could equally mean: none is read, since
// any one of them could give another dictionary's text.
void reportUnclear(const fs::path& folder, std::string_view name, const std::vector<std::string>& clashing,
                   bool* reported) {
    const std::string_view how = paths::howNamesDiffer(clashing);
    std::string text = "\"";
    text.append(name).append("\" is not clear: \"").append(folder.string()).append("\" holds ");
    text.append(paths::quotedNames(clashing)).append(", whose names differ only ").append(how);
    text.append(". Rename them so that no two of them differ only ");
    // "in letter case and in how ..." is a pair of ways; either one alone
    // still leaves two names unclear.
    if (how.find(" and in ") != std::string_view::npos)
        text.append("in letter case or in how their accents are encoded");
    else
        text.append(how);
    text.append(".");
    showMessage(text);
    if (reported) *reported = true;
}

// The child of folder with a name from outside (a group's name): the item
// paths::findNamedChild finds, else folder / name. Empty when the name is
// not one safe path component or folder is empty, and when the name is
// unclear (a message says so and reported is set).
fs::path childNamed(const fs::path& folder, std::string_view name, bool* reported) {
    if (folder.empty() || !paths::isSafeComponent(name)) return {};
    paths::NamedChild child = paths::findNamedChild(folder, name);
    if (!child.clashing.empty()) {
        reportUnclear(folder, name, child.clashing, reported);
        return {};
    }
    if (!child.path.empty()) return child.path;
    return folder / fs::path(std::string(name));
}

}  // namespace

fs::path resolveDictionary(const SearchFolders& folders, std::string_view name, bool* reported, bool inGroups) {
    if (!paths::isSafeComponent(name)) return {};
    // Each place answers with its closest tier; the closest over all places
    // wins, the earlier place among equals. An exact name ends the search.
    fs::path bestPlace;
    paths::NamedChild best;
    auto ask = [&](const fs::path& place) {
        paths::NamedChild child = paths::findNamedChild(place, name);
        if (child.match < best.match) {
            bestPlace = place;
            best = std::move(child);
        }
        return best.match == paths::NameMatch::Exact;
    };
    if (!ask(folders.dictionaryFolder) && inGroups) {
        for (const ListedItem& item : listVisible(folders.dictionaryGroupFolder)) {
            if (!item.isFolder) continue;
            if (ask(item.path)) break;
            backgroundTask();
        }
    }
    if (!best.clashing.empty()) {
        reportUnclear(bestPlace, name, best.clashing, reported);
        return {};
    }
    return best.path;
}

std::string referenceName(const fs::path& dic) {
    std::string name = dic.filename().string();
    if (!paths::isSafeComponent(name)) return {};
    for (std::string_view d : {"__DLM", "__SDLM__", "__BR__", "__NUM__"})
        if (casefold::ciFind(name, d) != std::string_view::npos) return {};
    return name;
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

// The members of a group folder. Every name, from its "index.txt" or from
// its own dictionaries, is read where resolveDictionary takes it, as the
// text references the search gives will be. Sets reported when a message
// has said why something is left out (a failure to read or write its
// "index.txt", which leaves the list as it was; a name that is unclear).
void getGroupDicFolders(const SearchFolders& folders, const fs::path& group, std::vector<fs::path>& list,
                        bool& reported) {
    const fs::path index = findChildIgnoringCase(group, "index.txt");
    std::vector<fs::path> found;
    auto add = [&](std::string_view name) {
        const fs::path dic = resolveDictionary(folders, name, &reported);
        if (isFolderItem(dic) && mSrcMod_IsDicFolder(dic)) found.push_back(dic);
    };
    if (itemExists(index)) {
        // Reading branch: each line names a dictionary.
        LineReader reader(index);
        if (!reader.isOpen() || isFolderItem(index)) {
            showMessage("mSrcMod_GetGroupDicFolders: cannot read \"" + index.string() + "\".");
            reported = true;
            return;
        }
        std::string line;
        bool first = true;
        while (reader.next(line)) {
            std::string_view name = line;
            if (first) name = utf8::stripBom(name);
            first = false;
            add(name);
            backgroundTask();
        }
        if (reader.failed()) {
            showMessage("mSrcMod_GetGroupDicFolders: cannot read \"" + index.string() + "\".");
            reported = true;
            return;
        }
    } else {
        // Writing branch: the group's own complete dictionaries become the
        // group's "index.txt" and serve this search.
        std::string content;
        for (const ListedItem& item : listVisible(group)) {
            if (item.isFolder && mSrcMod_IsDicFolder(item.path)) {
                add(item.name);
                content += item.name;
                content += '\n';
            }
            backgroundTask();
        }
        std::string error;
        if (!writeFileAtomically(index, content, error)) {
            showMessage("mSrcMod_GetGroupDicFolders: " + error);
            reported = true;
            return;
        }
    }
    list.insert(list.end(), found.begin(), found.end());
}

}  // namespace

void mSrcMod_GetDicFolders(const SearchFolders& folders, const std::string& name, int dicMode,
                           std::vector<fs::path>& list) {
    bool reported = false;
    if (dicMode == kDicModeSingle) {
        fs::path dic = resolveDictionary(folders, name, &reported, false);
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
        if (isFolderItem(group)) getGroupDicFolders(folders, group, list, reported);
    }
    if (list.empty() && !reported) showMessage("No dictionary is avaiblable.");
}

namespace search {

fs::path locateDictionaryFile(const SearchFolders& folders, const std::string& dicName, const char* fileName,
                              bool* reported) {
    const fs::path dic = resolveDictionary(folders, dicName, reported);
    return dic.empty() ? fs::path() : findChildIgnoringCase(dic, fileName);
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
