/*
 * Test fixture that builds throwaway dictionary folders on disk for the search tests. SetUp makes
 * a fresh temporary root holding an empty dictionary folder and an empty group folder.
 * makeDictionary and makeT write dictionaries into either folder. lookup runs one search against
 * that layout and the fixture's own SearchState, and numbersOf reads back the "ind" line numbers
 * of the rows. All messages go to rec, so tests can check exactly what was reported.
 */
#pragma once
// Hand-written dictionary folders for the search tests.
#include "core/search/search.h"
#include "core/util/services.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace tarsivel::testing {

namespace fs = std::filesystem;

inline void writeFile(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    // Binary mode writes every byte as given, with no line-end translation, and trunc replaces any
    // earlier content. Tests can therefore write CRLF or BOM bytes exactly.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    // A failed ASSERT here returns only from this helper, but the test is still marked as failed.
    ASSERT_TRUE(out.good()) << file;
}

inline std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lines each followed by LF.
inline std::string lines(std::initializer_list<std::string> ls) {
    std::string s;
    for (const auto& l : ls) s += l + "\n";
    return s;
}
inline std::string lines(const std::vector<std::string>& ls) {
    std::string s;
    for (const auto& l : ls) s += l + "\n";
    return s;
}

// A temporary pair of stores, services that record every message, and a
// search state of its own.
class SearchTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    fs::path root;
    SearchFolders folders;
    RecordingServices rec;
    // Members are built in the order they are declared, so rec exists before scoped takes it. They
    // are destroyed in reverse, so scoped ends before rec goes away.
    ScopedServices scoped{rec};
    SearchState state;

    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = fs::path(tmp.path().toStdString());
        folders.dictionaryFolder = root / "DictionaryFolder";
        folders.dictionaryGroupFolder = root / "DictionaryGroupFolder";
        fs::create_directories(folders.dictionaryFolder);
        fs::create_directories(folders.dictionaryGroupFolder);
    }

    // A complete dictionary folder (FW, BW, ind, txt, KW, KWTB) inside parent.
    fs::path makeDictionary(const fs::path& parent, const std::string& name, const std::string& fw,
                            const std::string& bw, const std::string& ind, const std::string& txt = "") {
        fs::path d = parent / name;
        writeFile(d / "FW", fw);
        writeFile(d / "BW", bw);
        writeFile(d / "ind", ind);
        writeFile(d / "txt", txt);
        // The KWTB item must exist for the folder to count as a complete dictionary.
        writeFile(d / "KWTB", "-1\n");
        fs::create_directories(d / "KW" / "FW");
        fs::create_directories(d / "KW" / "BW");
        return d;
    }

    // The small dictionary "T" of the lookup table: eight entries, "ind" line
    // n names word n.
    fs::path makeT(const fs::path& parent, const std::string& name = "T") {
        // "chevalier" appears twice, as entries 4 and 5, so one term can give two rows.
        const std::vector<std::string> words = {"amor", "ca", "cheval", "chevalier", "chevalier",
                                                "chevaliers", "cor", "roi"};
        std::vector<std::string> ind;
        for (std::size_t i = 0; i < words.size(); ++i)
            ind.push_back(words[i] + "__DLM__ " + words[i] + " (" + name + ")__DLM__" + name + "__SDLM__" +
                          std::to_string(i + 1));
        // FW and BW hold the same eight words with their "ind" line numbers, in two different
        // orders.
        return makeDictionary(parent, name,
                              lines({"1/A__DLM__2/C__DLM__8/R__DLM__9", "AMOR__DLM__1", "CA__DLM__2",
                                     "CHEVAL__DLM__3", "CHEVALIER__DLM__4", "CHEVALIER__DLM__5",
                                     "CHEVALIERS__DLM__6", "COR__DLM__7", "ROI__DLM__8"}),
                              lines({"1/A__DLM__2/I__DLM__3/L__DLM__4/R__DLM__8/S__DLM__9", "CA__DLM__2",
                                     "ROI__DLM__8", "CHEVAL__DLM__3", "CHEVALIER__DLM__4", "CHEVALIER__DLM__5",
                                     "COR__DLM__7", "AMOR__DLM__1", "CHEVALIERS__DLM__6"}),
                              lines(ind));
    }

    // The word list after one lookup.
    WordListRows lookup(const std::string& name, int mode, int type, const std::string& term, int kw = -1) {
        WordListRows rows;
        mSrcMod_GetIndex_0Manager(state, folders, name, term, rows, mode, type, kw);
        return rows;
    }

    // The "ind" line numbers (the text references' numbers) of the rows.
    static std::vector<int> numbersOf(const WordListRows& rows) {
        std::vector<int> out;
        for (const auto& r : rows.rows) {
            auto p = r.reference.find("__SDLM__");
            // The offset p + 8 skips the eight characters of "__SDLM__". For example, a reference
            // ending in "__SDLM__7" gives 7, and a reference without the marker gives -1.
            out.push_back(p == std::string::npos ? -1 : std::stoi(r.reference.substr(p + 8)));
        }
        return out;
    }
};

}  // namespace tarsivel::testing
