// Text retrieval: the "txt" lines of the picked word-list rows.
#include "core/search/search.h"
#include "core/search/state.h"
#include "core/search/store.h"

#include "core/util/casefold.h"
#include "core/util/files.h"
#include "core/util/lines.h"
#include "core/util/lists.h"
#include "core/util/services.h"

#include <algorithm>
#include <optional>

namespace fs = std::filesystem;

namespace tarsivel {

using namespace search;

namespace {

constexpr std::string_view kSdlm = "__SDLM__";

// Splits s at every ",".
std::vector<std::string> splitCommas(std::string_view s) {
    std::vector<std::string> items;
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = s.find(',', pos);
        if (hit == std::string_view::npos) break;
        items.emplace_back(s.substr(pos, hit - pos));
        pos = hit + 1;
    }
    items.emplace_back(s.substr(pos));
    return items;
}

// Appends the lines of a "txt" file with the given numbers (ascending,
// unique) to lines; reports a missing file and an empty list as the
// line reader does.
void readTxtLines(SearchState& state, const fs::path& txt, const std::vector<int32_t>& numbers,
                  std::vector<std::string>& lines) {
    if (txt.empty()) {
        showMessage("mFiMod_GetTextFiLinesByLineNums_StringArray, TextFileFi is NilObject.");
        return;
    }
    if (!itemExists(txt)) {
        showMessage("mFiMod_GetTextFiLinesByLineNums_StringArray,TextFileFi does not exist.");
        return;
    }
    if (numbers.empty()) {
        showMessage("mFiMod_GetTextFiLinesByLineNums_String, LineNum does not exist.");
        return;
    }
    OpenFile file;
    std::string error;
    std::shared_ptr<LineIndex> index;
    if (file.open(txt, error)) index = state.impl().lineIndex(txt, file, error);
    bool ok = index && readNumberedLines(file, *index, numbers, [&](int32_t, std::string_view line) {
        lines.emplace_back(line);
    });
    if (!ok) showMessage("mSrcMod_GetText: cannot read \"" + txt.string() + "\": " + error);
}

// The name the dictionary in folder dic was built under: the name its
// "ind" lines carry in their text references (the third field, before
// "__SDLM__"), read from the first line. Empty when there is none to read.
std::string builtName(const fs::path& dic) {
    LineReader reader(findChildIgnoringCase(dic, "ind"));
    std::string line;
    if (!reader.isOpen() || !reader.next(line)) return {};
    const std::vector<std::string_view> fields = splitDlm(line);
    if (fields.size() < 3) return {};
    const std::size_t at = casefold::ciFind(fields[2], kSdlm);
    return at == std::string_view::npos ? std::string() : std::string(fields[2].substr(0, at));
}

// The result blocks of a dictionary made from a text name it in field 1, "("
// name ")", as it was built; quotations and narrowing take the dictionary by
// that name. When the folder has been renamed since, that name may lead to
// another folder or to none, so the blocks among lines[from..] (read from
// the folder dic) that name the dictionary as built name it as the folder
// stands (referenceName), the name the lookup's references give: every
// reader of a block then takes the folder its lines came from. A block
// naming another name, and any other line, stays as it is.
void nameBlocksAsTheFolderStands(std::vector<std::string>& lines, std::size_t from, const fs::path& dic) {
    const std::string current = referenceName(dic);
    if (current.empty()) return;
    std::optional<std::string> built;  // read when a block first needs it
    for (std::size_t i = from; i < lines.size(); ++i) {
        std::string& line = lines[i];
        // A block has at least five TAB-separated fields.
        const std::size_t open = line.find('\t');
        const std::size_t close = open == std::string::npos ? open : line.find('\t', open + 1);
        if (close == std::string::npos || close - open < 3 || line[open + 1] != '(' || line[close - 1] != ')')
            continue;
        std::size_t tabs = 2, at = close;
        while (tabs < 4 && (at = line.find('\t', at + 1)) != std::string::npos) ++tabs;
        if (tabs < 4) continue;
        const std::string_view name = std::string_view(line).substr(open + 2, close - open - 3);
        if (name == current) continue;
        if (!built) built = builtName(dic);
        if (built->empty() || name != *built) continue;
        line.replace(open + 2, name.size(), current);
    }
}

}  // namespace

std::string mSrcMod_GetText(SearchState& state, const SearchFolders& folders,
                            const std::vector<std::string>& references) {
    if (folders.dictionaryFolder.empty() || folders.dictionaryGroupFolder.empty()) {
        showMessage("NilObjectException: mSrcMod_GetText: 0");
        return {};
    }
    // Merge the references by dictionary name.
    struct Dictionary {
        std::string name, numbers;
        fs::path txt;
        bool reported = false;  // the name could not be told apart (a message said so)
    };
    std::vector<Dictionary> merged;
    for (const std::string& ref : references) {
        std::string_view r = ref;
        std::size_t first = casefold::ciFind(r, kSdlm);
        std::string_view name = first == std::string_view::npos ? r : r.substr(0, first);
        std::string_view numbers;
        if (first != std::string_view::npos) {
            std::size_t from = first + kSdlm.size();
            std::size_t second = casefold::ciFind(r, kSdlm, from);
            numbers = r.substr(from, second == std::string_view::npos ? std::string_view::npos : second - from);
        }
        auto it = std::find_if(merged.begin(), merged.end(), [&](const Dictionary& d) { return d.name == name; });
        if (it != merged.end()) {
            it->numbers += ',';
            it->numbers += numbers;
        } else {
            merged.push_back({std::string(name), std::string(numbers), {}, false});
        }
        backgroundTask();
    }
    // Names that stand for one folder (they differ only in letter case, and
    // one folder holds the dictionary) are one dictionary, under the first
    // spelling; two folders whose names differ only in case are two, each
    // read from its own folder.
    std::vector<Dictionary> dictionaries;
    for (Dictionary& d : merged) {
        d.txt = locateDictionaryFile(folders, d.name, "txt", &d.reported);
        // (Names found nowhere are one missing dictionary when they are
        // equal ignoring case: one message for them.)
        auto same = std::find_if(dictionaries.begin(), dictionaries.end(), [&](const Dictionary& o) {
            if (d.reported || o.reported) return false;
            return d.txt.empty() ? o.txt.empty() && casefold::ciEquals(o.name, d.name) : o.txt == d.txt;
        });
        if (same != dictionaries.end()) {
            same->numbers += ',';
            same->numbers += d.numbers;
        } else {
            dictionaries.push_back(std::move(d));
        }
    }
    std::stable_sort(dictionaries.begin(), dictionaries.end(),
                     [](const Dictionary& a, const Dictionary& b) { return casefold::orderLess(a.name, b.name); });

    std::vector<std::string> lines;
    for (const Dictionary& d : dictionaries) {
        std::vector<std::string> items = splitCommas(d.numbers);
        std::vector<int32_t> numbers, duplicates;
        mDataMod_IntArrayFromStrArray(numbers, items);
        mDataMod_ExtractDuplicateInts(numbers, duplicates);
        // Line numbers below 1 name no line; dropping them keeps them from
        // hiding the others.
        numbers.erase(numbers.begin(),
                      std::find_if(numbers.begin(), numbers.end(), [](int32_t n) { return n >= 1; }));
        if (!d.reported) {
            const std::size_t from = lines.size();
            readTxtLines(state, d.txt, numbers, lines);
            if (!d.txt.empty()) nameBlocksAsTheFolderStands(lines, from, d.txt.parent_path());
        }
        if (cancelRequested()) break;
        backgroundTask();
    }

    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += "\n\n";
        text += lines[i];
    }
    text = casefold::ciReplaceAll(text, "__BR__", "\n");
    text += "\n\n";
    return text;
}

}  // namespace tarsivel
