#include "search_fixture.h"

#include "core/search/search.h"
#include "core/util/paths.h"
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
    // makeT's dictionary where every line a reader reaches carries tag: the
    // display text of "ind" (" roi (tag)" at line 8), the "txt" lines
    // ("tag 1" to "tag 8") and the one line of "qtx" and "qtxS" ("line of tag").
    fs::path makeTagged(const fs::path& parent, const std::string& name, const std::string& tag) {
        const fs::path d = makeT(parent, name);
        std::string ind = readFile(d / "ind");
        for (std::size_t p; (p = ind.find(" (" + name + ")")) != std::string::npos;)
            ind.replace(p, name.size() + 3, " (" + tag + ")");
        writeFile(d / "ind", ind);
        std::string txt;
        for (int i = 1; i <= 8; ++i) txt += tag + " " + std::to_string(i) + "\n";
        writeFile(d / "txt", txt);
        writeFile(d / "qtx", "line of " + tag + "\n");
        writeFile(d / "qtxS", "line of " + tag + "\n");
        return d;
    }
    // A dictionary built as built, then renamed to folder inside parent,
    // tagged as makeTagged tags it, except that its "txt" line 8 is a result
    // block, as a dictionary made from a text holds them: tag, "(" built ")",
    // "[1]", "", "1".
    void makeRenamed(const fs::path& parent, const std::string& folder, const std::string& built,
                     const std::string& tag) {
        const fs::path scratch = root / "scratch";
        const fs::path d = makeTagged(scratch, built, tag);
        std::string txt;
        for (int i = 1; i <= 7; ++i) txt += tag + " " + std::to_string(i) + "\n";
        writeFile(d / "txt", txt + tag + "\t(" + built + ")\t[1]\t\t1\n");
        fs::create_directories(parent);
        fs::rename(d, parent / folder);
        fs::remove_all(scratch);
    }
    // Every reader of the reference ref reads the folder tagged tag: its
    // text is the block of that folder, and the quotation and narrowing of
    // line 1 read that folder's lines, by the reference's name and by the
    // name the block gives.
    void expectReadersRead(const std::string& ref, const std::string& tag, const std::string& what) {
        const std::string text = mSrcMod_GetText(state, folders, {ref});
        ASSERT_EQ(text.rfind(tag + "\t(", 0), 0u) << what << ": " << text;
        const std::size_t close = text.find(")\t");
        ASSERT_NE(close, std::string::npos) << what << ": " << text;
        const std::string inBlock = text.substr(tag.size() + 2, close - tag.size() - 2);
        for (const std::string& name : {ref.substr(0, ref.find("__SDLM__")), inBlock}) {
            const std::string html = mSrcMod_GetQtxHtml(state, folders, name, "x", {1}, 0, false);
            EXPECT_NE(html.find("line of " + tag + "<br>"), std::string::npos) << what << ", " << name << ": " << html;
            std::vector<int32_t> numbers{1};
            EXPECT_TRUE(mSrcMod_NarrowDown(state, folders, name, numbers, tag, 0)) << what << ", " << name;
        }
    }
    // What the readers of a dictionary name give: the "txt" line 8, whether
    // the quotation of line 1 holds "line of tag", whether narrowing line 1
    // by tag keeps it.
    void expectReadsTag(const std::string& name, const std::string& tag, const std::string& what) {
        EXPECT_EQ(mSrcMod_GetText(state, folders, {name + "__SDLM__8"}), tag + " 8\n\n") << what;
        const std::string html = mSrcMod_GetQtxHtml(state, folders, name, "x", {1}, 0, false);
        EXPECT_NE(html.find("line of " + tag + "<br>"), std::string::npos) << what << ": " << html;
        std::vector<int32_t> numbers{1};
        EXPECT_TRUE(mSrcMod_NarrowDown(state, folders, name, numbers, tag, 0)) << what;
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
    // Later searches take each name where every reader of it takes it: the
    // group's own, until the dictionary folder holds one of that name.
    EXPECT_EQ(resolve("G", 1), (std::vector<std::string>{"DictionaryGroupFolder/G/P", "DictionaryGroupFolder/G/Q"}));
    makeT(folders.dictionaryFolder, "Q");
    EXPECT_EQ(resolve("G", 1), (std::vector<std::string>{"DictionaryGroupFolder/G/P", "DictionaryFolder/Q"}));
    fs::remove(folders.dictionaryGroupFolder / "G" / "P" / "KWTB");
    EXPECT_EQ(resolve("G", 1), std::vector<std::string>{"DictionaryFolder/Q"});
    EXPECT_TRUE(rec.messages.empty());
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

    // A group's own "roman" is the exact name: every reader takes it, but
    // the single-dictionary mode looks in the dictionary folder alone. A name
    // that equals both "ROMAN" and "Roman" ignoring case, and no name
    // exactly, is unclear in the dictionary folder, which is asked first: no
    // group's folder is read in its place, and one message says why.
    makeTagged(folders.dictionaryGroupFolder / "H", "roman", "groupH");
    writeFile(folders.dictionaryGroupFolder / "U" / "index.txt", "rOman\n");
    const auto clash = [&](const std::string& name) {
        return "\"" + name + "\" is not clear: \"" + dics.string() +
               "\" holds \"ROMAN\" and \"Roman\", whose names differ only in letter case. Rename them so that "
               "no two of them differ only in letter case.";
    };
    EXPECT_TRUE(resolve("roman", 0).empty());
    EXPECT_EQ(rec.messages, std::vector<std::string>{clash("roman")});
    rec.messages.clear();
    expectReadsTag("roman", "groupH", "roman");
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_TRUE(mSrcMod_GetTxtFi(folders, "rOman").empty());
    EXPECT_EQ(mSrcMod_GetText(state, folders, {"rOman__SDLM__1"}), "\n\n");
    EXPECT_EQ(mSrcMod_GetQtxHtml(state, folders, "rOman", "x", {1}, 0, false), "");
    std::vector<int32_t> numbers{1};
    EXPECT_FALSE(mSrcMod_NarrowDown(state, folders, "rOman", numbers, "x", 0));
    EXPECT_TRUE(resolve("U", 1).empty());  // no "No dictionary is avaiblable." after it
    EXPECT_EQ(rec.messages, std::vector<std::string>(5, clash("rOman")));
}

// A lookup and the reading of the references it gives take a name to the
// same folder, on the first search of a group (which writes its
// "index.txt") and on the next: the exact name in the dictionary folder,
// then in each group folder in order; then the same composed form, in the
// same order of places; then the name ignoring case. Each case reads the
// lines its own folder holds, through the word list, the text, the
// quotation and narrowing.
TEST_F(Store, ALookupAndItsReadersTakeANameToOneFolder) {
    struct Dic {
        std::string group;  // "": the dictionary folder
        std::string name, tag;
    };
    struct Case {
        const char* what;
        std::vector<Dic> dics;
        std::string group;  // looked up with "roi" when not ""
        std::string name, tag;
    };
    const std::string etude = "\u00E9tude", nfdEtude = test::decomposed(etude);
    const Case cases[] = {
        {"a group's own name beside one equal ignoring case",
         {{"", "abc", "home"}, {"G", "Abc", "grp"}}, "G", "Abc", "grp"},
        {"two groups, the second", {{"A", "abc", "alpha"}, {"B", "Abc", "beta"}}, "B", "Abc", "beta"},
        {"two groups, the first", {{"A", "abc", "alpha"}, {"B", "Abc", "beta"}}, "A", "abc", "alpha"},
        {"an exact group name beside two unclear ones",
         {{"", "abc", "home"}, {"", "Abc", "other"}, {"G", "ABC", "grp"}}, "G", "ABC", "grp"},
        {"one name in both places", {{"", "Ganelon", "home"}, {"Geste", "Ganelon", "geste"}}, "Geste", "Ganelon",
         "home"},
        {"the composed form before case, in one folder",
         {{"", nfdEtude, "nfd"}, {"", "\u00C9tude", "cased"}}, "", etude, "nfd"},
        {"the composed form before case, across places",
         {{"", "\u00C9tude", "cased"}, {"G", nfdEtude, "nfd"}}, "", etude, "nfd"},
        {"case in the first place that has it", {{"", "\u00C9tude", "cased"}, {"G", nfdEtude, "nfd"}}, "",
         "\u00C9TUDE", "cased"},
        {"the exact name in a group before another composition in the dictionary folder",
         {{"", nfdEtude, "nfd"}, {"G", etude, "grp"}}, "G", etude, "grp"},
        {"both compositions in one folder, the composed name",
         {{"", etude, "nfc"}, {"", nfdEtude, "nfd"}}, "", etude, "nfc"},
        {"both compositions in one folder, the decomposed name",
         {{"", etude, "nfc"}, {"", nfdEtude, "nfd"}}, "", nfdEtude, "nfd"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        folders.dictionaryFolder = root / std::to_string(i) / "DictionaryFolder";
        folders.dictionaryGroupFolder = root / std::to_string(i) / "DictionaryGroupFolder";
        fs::create_directories(folders.dictionaryFolder);
        fs::create_directories(folders.dictionaryGroupFolder);
        for (const Dic& d : c.dics)
            makeTagged(d.group.empty() ? folders.dictionaryFolder : folders.dictionaryGroupFolder / d.group, d.name,
                       d.tag);
        for (int search = 0; search < (c.group.empty() ? 0 : 2); ++search) {
            const WordListRows rows = lookup(c.group, 1, 0, "roi");
            EXPECT_EQ(rows.rows.size(), 1u) << c.what;
            if (rows.rows.size() != 1) continue;
            EXPECT_NE(rows.rows[0].display.find("(" + c.tag + ")"), std::string::npos) << c.what;
            EXPECT_EQ(rows.rows[0].reference, c.name + "__SDLM__8") << c.what;
        }
        expectReadsTag(c.name, c.tag, c.what);
        EXPECT_TRUE(rec.messages.empty()) << c.what << ": " << rec.messages.front();
        rec.messages.clear();
    }
}

// A folder renamed after its build (in letter case, in composition, or
// wholly) keeps the name it was built under in its "ind" references and in
// its result blocks, and another folder may bear that name more closely. The
// folder a lookup reads is the folder every reader of each reference it
// gives reads: the text, the quotation and narrowing, by the reference's
// name and by the name in the block the text gives back. One dictionary, a
// group's first search (which writes "index.txt") and its next one, "All  ".
TEST_F(Store, EveryReaderOfALookupsReferenceReadsTheFolderTheLookupRead) {
    struct Dic {
        std::string place;  // "": the dictionary folder; else a group
        std::string folder, built, tag;
    };
    struct Case {
        const char* what;
        std::vector<Dic> dics;
        int mode;
        std::string name;              // a dictionary, a group or "All  "
        std::vector<std::string> read; // the tags of the folders the lookup reads, in its order
        std::string index = {};        // "index.txt" of the group "G" when not ""
    };
    const std::string etude = "\u00E9tude", nfdEtude = test::decomposed(etude);
    const Case cases[] = {
        {"renamed in case in the dictionary folder, one dictionary",
         {{"", "roman", "Roman", "home"}, {"G", "Roman", "Roman", "grp"}}, 0, "roman", {"home"}},
        {"renamed in case in the dictionary folder, all",
         {{"", "roman", "Roman", "home"}, {"G", "Roman", "Roman", "grp"}}, 1, "All  ", {"home"}},
        {"renamed in case in a group", {{"", "Roman", "Roman", "home"}, {"G", "roman", "Roman", "grp"}}, 1, "G",
         {"grp"}},
        {"renamed in composition in the dictionary folder, one dictionary",
         {{"", nfdEtude, etude, "nfd"}, {"G", etude, etude, "grp"}}, 0, etude, {"nfd"}},
        {"renamed in composition in the dictionary folder, all",
         {{"", nfdEtude, etude, "nfd"}, {"G", etude, etude, "grp"}}, 1, "All  ", {"nfd"}},
        {"renamed in composition in a group", {{"", etude, etude, "home"}, {"G", nfdEtude, etude, "grp"}}, 1, "G",
         {"grp"}},
        {"renamed in case and composition", {{"", test::decomposed("\u00C9TUDE"), etude, "up"},
                                              {"G", etude, etude, "grp"}}, 0, "\u00C9TUDE", {"up"}},
        {"a group's list naming it ignoring case",
         {{"", "roman", "Roman", "home"}, {"H", "Roman", "Roman", "grp"}}, 1, "G", {"home"}, "ROMAN\n"},
        {"renamed beside a name its built name is unclear with",
         {{"", "roman", "Roman", "home"}, {"", "ROMAN", "ROMAN", "caps"}}, 1, "All  ", {"caps", "home"}},
        {"renamed wholly beside a new one of its built name",
         {{"", "Roman-old", "Roman", "old"}, {"", "Roman", "Roman", "new"}}, 0, "Roman-old", {"old"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const fs::path base = root / ("renamed" + std::to_string(i));
        folders.dictionaryFolder = base / "DictionaryFolder";
        folders.dictionaryGroupFolder = base / "DictionaryGroupFolder";
        fs::create_directories(folders.dictionaryFolder);
        fs::create_directories(folders.dictionaryGroupFolder);
        for (const Dic& d : c.dics)
            makeRenamed(d.place.empty() ? folders.dictionaryFolder : folders.dictionaryGroupFolder / d.place,
                        d.folder, d.built, d.tag);
        if (!c.index.empty()) writeFile(folders.dictionaryGroupFolder / "G" / "index.txt", c.index);
        const bool group = c.mode != 0 && c.name != "All  ";
        for (int search = 0; search < (group ? 2 : 1); ++search) {
            const std::string what = std::string(c.what) + (search ? ", the next search" : "");
            const WordListRows rows = lookup(c.name, c.mode, 0, "roi");
            ASSERT_EQ(rows.rows.size(), c.read.size()) << what;
            for (std::size_t r = 0; r < rows.rows.size(); ++r) {
                EXPECT_EQ(rows.rows[r].display, " roi (" + c.read[r] + ")") << what;
                expectReadersRead(rows.rows[r].reference, c.read[r], what);
            }
            EXPECT_TRUE(rec.messages.empty()) << what << ": " << rec.messages.front();
            rec.messages.clear();
        }
    }
}

// Where several folders could equally be meant, the message says how their
// names differ: in letter case, in how their accents are encoded (one
// stored composed, one decomposed, or partly), or in both.
TEST_F(Store, AnUnclearNameSaysHowTheNamesDiffer) {
    const std::string etude = "\u00E9tude", nfdEtude = test::decomposed(etude);
    // u with diaeresis and acute: composed, decomposed, and half of each.
    const std::string u = "\u01D8", nfdU = test::decomposed(u), halfU = "\u00FC\u0301";
    struct Case {
        std::vector<std::string> folders;
        std::string name;
        std::vector<std::string> clashing;  // in byte order
        std::string how;
    };
    const Case cases[] = {
        {{"ROMAN", "Roman"}, "roman", {"ROMAN", "Roman"}, "in letter case. Rename them so that no two of them "
                                                           "differ only in letter case."},
        {{etude, nfdEtude}, "\u00C9TUDE", {nfdEtude, etude},
         "in how their accents are encoded. Rename them so that no two of them differ only in how their "
         "accents are encoded."},
        {{nfdU, halfU}, u, {nfdU, halfU}, "in how their accents are encoded. Rename them so that no two of them "
                                          "differ only in how their accents are encoded."},
        {{"\u00C9tude", nfdEtude}, "\u00C9TUDE", {nfdEtude, "\u00C9tude"},
         "in letter case and in how their accents are encoded. Rename them so that no two of them differ only "
         "in letter case or in how their accents are encoded."},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        folders.dictionaryFolder = root / ("unclear" + std::to_string(i));
        for (const std::string& f : c.folders) makeT(folders.dictionaryFolder, f);
        EXPECT_TRUE(mSrcMod_GetTxtFi(folders, c.name).empty()) << i;
        EXPECT_EQ(rec.messages, std::vector<std::string>{"\"" + c.name + "\" is not clear: \"" +
                                                         folders.dictionaryFolder.string() + "\" holds " +
                                                         paths::quotedNames(c.clashing) +
                                                         ", whose names differ only " + c.how})
            << i;
        rec.messages.clear();
    }
}

// The line caches hold a dictionary by its name and its file: a name read
// from another folder than last time is read anew.
TEST_F(Store, ANameThatMovesToAnotherFolderIsReadThere) {
    makeTagged(folders.dictionaryFolder, "abc", "home");
    makeTagged(folders.dictionaryGroupFolder / "G", "Abc", "grp");
    expectReadsTag("abc", "home", "abc");
    expectReadsTag("Abc", "grp", "Abc");
    makeTagged(folders.dictionaryGroupFolder / "G", "Ganelon", "geste");
    expectReadsTag("Ganelon", "geste", "in the group");
    makeTagged(folders.dictionaryFolder, "Ganelon", "home");
    expectReadsTag("Ganelon", "home", "in the dictionary folder");
    EXPECT_TRUE(rec.messages.empty());
}

}  // namespace
