#include "search_fixture.h"

#include "core/search/search.h"
#include "support/decomposed.h"

using namespace tarsivel;
using namespace tarsivel::testing;

namespace {

class Store : public SearchTest {
protected:
    std::vector<std::string> resolve(const std::string& name, int mode) {
        std::vector<fs::path> list;
        mSrcMod_GetDicFolders(folders, name, mode, list);
        std::vector<std::string> out;
        for (const auto& p : list) out.push_back(fs::relative(p, root).string());
        return out;
    }
    static std::vector<std::string> texts(const std::vector<MenuRow>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.separator ? "-" : r.text);
        return out;
    }
};

TEST_F(Store, MenusListVisibleFoldersByName) {
    EXPECT_EQ(texts(mSrcMod_FillDicGroupPU(folders)), (std::vector<std::string>{"All  ", "-"}));
    makeT(folders.dictionaryFolder, "b");
    makeT(folders.dictionaryFolder, "A");
    fs::create_directories(folders.dictionaryFolder / "C");  // incomplete: still listed
    fs::create_directories(folders.dictionaryFolder / ".hidden");
    writeFile(folders.dictionaryFolder / "file", "x");
    fs::create_directories(folders.dictionaryGroupFolder / "G2");
    fs::create_directories(folders.dictionaryGroupFolder / "g1");
    fs::create_directories(folders.dictionaryGroupFolder / ".g");
    EXPECT_EQ(texts(mSrcMod_FillDicPU(folders)), (std::vector<std::string>{"A", "b", "C"}));
    EXPECT_EQ(texts(mSrcMod_FillDicGroupPU(folders)), (std::vector<std::string>{"All  ", "-", "g1", "G2"}));
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(Store, CompleteDictionaryNeedsAllSixItems) {
    fs::path d = makeT(folders.dictionaryFolder, "A");
    EXPECT_TRUE(mSrcMod_IsDicFolder(d));
    for (const char* item : {"FW", "BW", "ind", "txt", "KW", "KWTB"}) {
        fs::path copy = folders.dictionaryFolder / "copy";
        fs::remove_all(copy);
        fs::copy(d, copy, fs::copy_options::recursive);
        fs::remove_all(copy / item);
        EXPECT_FALSE(mSrcMod_IsDicFolder(copy)) << item;
    }
    EXPECT_FALSE(mSrcMod_IsDicFolder({}));
    EXPECT_FALSE(mSrcMod_IsDicFolder(folders.dictionaryFolder / "none"));
    // Names inside a dictionary folder are found ignoring case.
    fs::rename(d / "ind", d / "IND");
    EXPECT_TRUE(mSrcMod_IsDicFolder(d));
}

// "All  " over a dictionary folder that cannot be listed says so: the search
// would otherwise leave its dictionaries out.
TEST_F(Store, AnUnreadableDictionaryFolderIsReportedForAll) {
    fs::remove_all(folders.dictionaryFolder);
    writeFile(folders.dictionaryFolder, "not a folder");
    EXPECT_TRUE(resolve("All  ", 1).empty());
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].rfind("mSrcMod_GetDicFolders: the dictionary folder \"" +
                                        folders.dictionaryFolder.string() + "\" could not be read: ",
                                    0),
              0u)
        << rec.messages[0];
}

TEST_F(Store, GroupIndexListsDictionariesOfTheDictionaryFolder) {
    makeT(folders.dictionaryFolder, "A");
    makeT(folders.dictionaryFolder, "C");
    writeFile(folders.dictionaryGroupFolder / "G" / "index.txt",
              "\xEF\xBB\xBF" "C\r\nA\r\nX\n../DictionaryFolder/A\n/tmp\n.\nA\n");
    EXPECT_EQ(resolve("G", 1), (std::vector<std::string>{"DictionaryFolder/C", "DictionaryFolder/A",
                                                         "DictionaryFolder/A"}));
    EXPECT_TRUE(rec.messages.empty());
    // A dictionary named twice gives its rows twice.
    EXPECT_EQ(numbersOf(lookup("G", 1, 0, "cor")), (std::vector<int>{7, 7, 7}));
}

TEST_F(Store, GroupWithoutIndexWritesIt) {
    makeT(folders.dictionaryGroupFolder / "G", "Q");
    makeT(folders.dictionaryGroupFolder / "G", "P");
    fs::create_directories(folders.dictionaryGroupFolder / "G" / "incomplete");
    writeFile(folders.dictionaryGroupFolder / "G" / "notes.txt", "x");
    EXPECT_EQ(resolve("G", 1), (std::vector<std::string>{"DictionaryGroupFolder/G/P", "DictionaryGroupFolder/G/Q"}));
    EXPECT_EQ(readFile(folders.dictionaryGroupFolder / "G" / "index.txt"), "P\nQ\n");
    EXPECT_TRUE(rec.messages.empty());
    // Later searches look the names up in the dictionary folder.
    EXPECT_TRUE(resolve("G", 1).empty());
    EXPECT_EQ(rec.messages, std::vector<std::string>{"No dictionary is avaiblable."});
    makeT(folders.dictionaryFolder, "Q");
    EXPECT_EQ(resolve("G", 1), std::vector<std::string>{"DictionaryFolder/Q"});
}

TEST_F(Store, EmptyGroupWritesAnEmptyIndex) {
    fs::create_directories(folders.dictionaryGroupFolder / "E");
    EXPECT_TRUE(resolve("E", 1).empty());
    EXPECT_EQ(readFile(folders.dictionaryGroupFolder / "E" / "index.txt"), "");
    EXPECT_EQ(rec.messages, std::vector<std::string>{"No dictionary is avaiblable."});
}

TEST_F(Store, UnreadableGroupIndexIsReportedOnceAndGivesNothing) {
    makeT(folders.dictionaryFolder, "A");
    fs::create_directories(folders.dictionaryGroupFolder / "G" / "index.txt");  // a folder, not a file
    EXPECT_TRUE(resolve("G", 1).empty());
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].rfind("mSrcMod_GetGroupDicFolders: cannot read", 0), 0u) << rec.messages[0];
}

TEST_F(Store, UnwritableGroupIndexIsReportedOnceAndGivesNothing) {
    makeT(folders.dictionaryGroupFolder / "G", "P");
    // An "index.txt" that is a link into a missing folder cannot be written
    // (a read-only folder would not stop a test run as root).
    fs::create_symlink("missing-dir/index.txt", folders.dictionaryGroupFolder / "G" / "index.txt");
    EXPECT_TRUE(resolve("G", 1).empty());
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_NE(rec.messages[0].find("mSrcMod_GetGroupDicFolders: "), std::string::npos) << rec.messages[0];
}

TEST_F(Store, LocatorsLookInTheDictionaryFolderThenInGroups) {
    makeT(folders.dictionaryFolder, "D");
    writeFile(folders.dictionaryFolder / "D" / "qtx", "x\n");
    makeT(folders.dictionaryGroupFolder / "G1", "D");
    makeT(folders.dictionaryGroupFolder / ".hidden", "E");
    makeT(folders.dictionaryGroupFolder / "G2", "E");
    makeT(folders.dictionaryGroupFolder / "G3", "E");
    EXPECT_EQ(mSrcMod_GetQtxFi(folders, "D"), folders.dictionaryFolder / "D" / "qtx");  // "Qtx" found as "qtx"
    EXPECT_EQ(mSrcMod_GetTxtFi(folders, "D"), folders.dictionaryFolder / "D" / "txt");
    EXPECT_EQ(mSrcMod_GetTxtFi(folders, "E"), folders.dictionaryGroupFolder / "G2" / "E" / "txt");
    // The file need not exist.
    EXPECT_EQ(mSrcMod_GetQtxSFi(folders, "D"), folders.dictionaryFolder / "D" / "qtxS");
    EXPECT_TRUE(mSrcMod_GetQtxFi(folders, "None").empty());
    for (const char* bad : {"", ".", "..", "../DictionaryFolder/D", "D/..", ".hidden"})
        EXPECT_TRUE(mSrcMod_GetTxtFi(folders, bad).empty()) << bad;
    EXPECT_TRUE(rec.messages.empty());
}

// Names from outside find a folder by its exact name first, else by the one
// name equal to them ignoring letter case and composition (a name stored
// decomposed, typed composed). Where several folders differ from the name
// only in case, none is read: a message names them, once, and nothing else
// is said about it.
TEST_F(Store, NamesFindTheirOwnFolderOrSayWhichNamesClash) {
    const std::string thebes = test::decomposed("Th\u00E8bes");
    for (const std::string& name : {thebes, std::string("Roman"), std::string("ROMAN")})
        makeDictionary(folders.dictionaryFolder, name, "1\n", "1\n", "", lines({name + " line"}));
    makeT(folders.dictionaryGroupFolder / "G", "Epopee");
    writeFile(folders.dictionaryGroupFolder / "G" / "index.txt", lines({"th\u00E8bes", "roman", "ROMAN"}));
    const fs::path dics = folders.dictionaryFolder;
    struct Case {
        std::string name;
        fs::path folder;
    };
    const Case found[] = {
        {"Roman", dics / "Roman"},
        {"ROMAN", dics / "ROMAN"},
        {"Th\u00E8bes", dics / thebes},
        {"TH\u00C8BES", dics / thebes},
        {thebes, dics / thebes},
        {test::decomposed("TH\u00C8BES"), dics / thebes},
        {"\u00C9pop\u00E9e", {}},  // not canonically equal to "Epopee"
        {"epopee", folders.dictionaryGroupFolder / "G" / "Epopee"},
    };
    for (const Case& c : found) {
        const fs::path txt = mSrcMod_GetTxtFi(folders, c.name);
        EXPECT_EQ(txt, c.folder.empty() ? fs::path() : c.folder / "txt") << c.name;
    }
    EXPECT_EQ(resolve("th\u00E8bes", 0), std::vector<std::string>{"DictionaryFolder/" + thebes});
    EXPECT_EQ(resolve("G", 1), (std::vector<std::string>{"DictionaryFolder/" + thebes, "DictionaryFolder/ROMAN"}));
    EXPECT_EQ(mSrcMod_GetText(state, folders, {"Roman__SDLM__1", "th\u00E8bes__SDLM__1", "ROMAN__SDLM__1"}),
              "ROMAN line\n\nRoman line\n\n" + thebes + " line\n\n");
    EXPECT_EQ(rec.messages.size(), 1u);  // the group's line "roman"
    rec.messages.clear();

    // A group's own "roman" is not read in place of the unclear one.
    makeT(folders.dictionaryGroupFolder / "H", "roman");
    const std::string clash =
        "\"roman\" is not clear: \"" + dics.string() +
        "\" holds \"ROMAN\" and \"Roman\", whose names differ only in letter case. Rename them so that no "
        "two of them differ only in letter case.";
    EXPECT_TRUE(resolve("roman", 0).empty());
    EXPECT_TRUE(mSrcMod_GetTxtFi(folders, "roman").empty());
    EXPECT_EQ(mSrcMod_GetText(state, folders, {"roman__SDLM__1"}), "\n\n");
    EXPECT_EQ(mSrcMod_GetQtxHtml(state, folders, "roman", "x", {1}, 0, false), "");
    std::vector<int32_t> numbers{1};
    EXPECT_FALSE(mSrcMod_NarrowDown(state, folders, "roman", numbers, "x", 0));
    EXPECT_EQ(rec.messages, std::vector<std::string>(5, clash));
}

}  // namespace
