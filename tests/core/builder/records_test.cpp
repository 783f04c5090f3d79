// The dictionary builder on source records: the files byte for byte, the
// step log and the progress calls, and the replacement question.
#include "builder_test_util.h"

#include "core/builder/dicbuilder.h"
#include "support/decomposed.h"

#include <regex>

using namespace tarsivel;
using namespace tarsivel::test;

namespace {

// Each RecordBuild owns a temporary folder with "dics" inside. build writes the records to "Org",
// installs the recording services for that call only and runs the record builder. It may be called
// again on the same object; services and log keep what earlier calls recorded, so tests reset them
// as needed. file reads one file of a dictionary folder, "D" by default.
struct RecordBuild {
    TempDir dir;
    RecordingServices services;
    RecordingBuildObserver log;
    // Stays Failed until build runs.
    BuildOutcome outcome = BuildOutcome::Failed;

    fs::path dics() const { return dir.path() / "dics"; }
    fs::path dic(const std::string& name = "D") const { return dics() / name; }
    std::string file(const std::string& rel, const std::string& name = "D") const {
        return readFile(dic(name) / rel);
    }

    BuildOutcome build(const std::string& records, const std::string& name = "D") {
        fs::create_directories(dics());
        writeFile(dir.path() / "Org", records);
        ScopedServices scope(services);
        outcome = mDDMod_MakeDictionary(dir.path() / "Org", dics(), name, log);
        return outcome;
    }
};

} // namespace

TEST(Records, ChevalierRecord) {
    RecordBuild b;
    ASSERT_EQ(b.build("chevalier__NUM__2__DLM1__chevaliers__DLM1____DLM1__n. m.__DLM1__entry__DLM1__\n"),
              BuildOutcome::Built);
    EXPECT_EQ(b.file("txt"), "entry\n");
    EXPECT_EQ(b.file("ind"), lines({"chevalier²__DLM__ n. m. (D)__DLM__D__SDLM__1",
                                    "chevaliers__DLM__chevalier² n. m. (D)__DLM__D__SDLM__1"}));
    EXPECT_EQ(b.file("FW"), lines({"1/C__DLM__3", "CHEVALIER__DLM__1", "CHEVALIERS__DLM__2"}));
    EXPECT_EQ(b.file("BW"), lines({"1/R__DLM__2/S__DLM__3", "CHEVALIER__DLM__1", "CHEVALIERS__DLM__2"}));
    EXPECT_EQ(b.file("KWTB"), "-1\n");
    EXPECT_EQ(listNames(b.dic()), (std::vector<std::string>{"BW", "FW", "KW", "KWTB", "ind", "txt"}));
    EXPECT_EQ(listNames(b.dic() / "KW"), (std::vector<std::string>{"BW", "FW"}));
    EXPECT_TRUE(fs::is_empty(b.dic() / "KW" / "FW"));
    EXPECT_TRUE(fs::is_empty(b.dic() / "KW" / "BW"));
    EXPECT_EQ(listNames(b.dics()), std::vector<std::string>{"D"});  // no scratch folder left
    EXPECT_TRUE(b.services.messages.empty());
    // A successful build shows no message and beeps once.
    EXPECT_EQ(b.services.beeps, 1);
}

// With no records the headers are a bare "1", "KWTB" is -1, and both keyword folders are made
// empty.
TEST(Records, EmptyRecordFile) {
    RecordBuild b;
    ASSERT_EQ(b.build(""), BuildOutcome::Built);
    EXPECT_EQ(b.file("txt"), "");
    EXPECT_EQ(b.file("ind"), "");
    EXPECT_EQ(b.file("FW"), "1\n");
    EXPECT_EQ(b.file("BW"), "1\n");
    EXPECT_EQ(b.file("KWTB"), "-1\n");
    EXPECT_TRUE(fs::is_empty(b.dic() / "KW" / "FW"));
    EXPECT_TRUE(fs::is_empty(b.dic() / "KW" / "BW"));
}

// A record file is composed as it is read: decomposed records give the
// dictionary of composed ones.
TEST(Records, DecomposedRecordsAreComposedFirst) {
    const std::string records = lines({"θεός__DLM1__θεοί__DLM1__ἀρετή__DLM1__n. m.__DLM1__ὁ θεός",
                                       "παῖς__DLM1____DLM1____DLM1____DLM1__καὶ παῖς"});
    RecordBuild c, d;
    ASSERT_EQ(c.build(records), BuildOutcome::Built);
    // Makes sure decomposing changed the records, so the comparison below is not trivially true.
    ASSERT_NE(decomposed(records), records);
    ASSERT_EQ(d.build(decomposed(records)), BuildOutcome::Built);
    EXPECT_EQ(snapshot(d.dics()), snapshot(c.dics()));
}

TEST(Records, EmptyKeysAndOrders) {
    {
        RecordBuild b;  // an empty F1 and a bare homograph mark: empty keys
        // A bare homograph mark gives an empty key. That key takes "_" as its letter in "FW" and a
        // TAB in "BW", and it is shown as the superscript alone.
        ASSERT_EQ(b.build("__NUM__2__DLM1____DLM1____DLM1____DLM1__e\nB\n"), BuildOutcome::Built);
        EXPECT_EQ(b.file("FW"), lines({"1/___DLM__2/B__DLM__3", "__DLM__1", "B__DLM__2"}));
        EXPECT_EQ(b.file("BW"), lines({"1/\t__DLM__2/B__DLM__3", "__DLM__1", "B__DLM__2"}));
        EXPECT_EQ(b.file("ind"), lines({"²__DLM__ (D)__DLM__D__SDLM__1", "B__DLM__ (D)__DLM__D__SDLM__2"}));
        // A line with fewer than six fields has the missing ones empty.
        EXPECT_EQ(b.file("txt"), lines({"e", ""}));
    }
    {
        RecordBuild b;  // "AB" before "ABC" (TAB before "C"); reversed "BA" before "CBA"
        ASSERT_EQ(b.build(lines({"ABC", "AB", "CBA", "BA"})), BuildOutcome::Built);
        EXPECT_EQ(b.file("FW"), lines({"1/A__DLM__3/B__DLM__4/C__DLM__5", "AB__DLM__1", "ABC__DLM__2",
                                       "BA__DLM__3", "CBA__DLM__4"}));
        // "BW" shows the forward keys but orders them by their reversals: AB, ABC, BA, CBA for BA,
        // CBA, AB, ABC.
        EXPECT_EQ(b.file("BW"), lines({"1/A__DLM__3/B__DLM__4/C__DLM__5", "BA__DLM__3", "CBA__DLM__4",
                                       "AB__DLM__1", "ABC__DLM__2"}));
    }
}

TEST(Records, VariantFormsKeywordsAndMoreText) {
    {
        RecordBuild b;
        // Variants split at __BR__ and at __DLM2__, and empty ones are skipped. So "a", "b" and
        // "c" each get a line pointing to "h", next to the headword's own line.
        ASSERT_EQ(b.build("h__DLM1__a__BR__b__DLM2____DLM2__c__DLM1____DLM1____DLM1__e__DLM1__x__BR__y\n"),
                  BuildOutcome::Built);
        EXPECT_EQ(b.file("ind"), lines({"a__DLM__h (D)__DLM__D__SDLM__1", "b__DLM__h (D)__DLM__D__SDLM__1",
                                        "c__DLM__h (D)__DLM__D__SDLM__1", "h__DLM__ (D)__DLM__D__SDLM__1"}));
        EXPECT_EQ(b.file("txt"), "e__BR__xD__BR__y\n");
    }
    {
        RecordBuild b;  // every keyword item counts, the empty one first
        ASSERT_EQ(b.build("w__DLM1____DLM1__noun__DLM2____DLM1__x\n"), BuildOutcome::Built);
        // "KWTB" starts with "1", then lists each keyword with its index. That index names the
        // files under KW/FW and KW/BW that list the keyword's entries.
        EXPECT_EQ(b.file("KWTB"), lines({"1", "__DLM__0", "noun__DLM__1"}));
        // The keyword items are joined by ", " before the fourth field, so the empty item leaves
        // two spaces before x.
        EXPECT_EQ(b.file("ind"), "w__DLM__noun,  x (D)__DLM__D__SDLM__1\n");
        for (const char* side : {"FW", "BW"})
            for (const char* n : {"0", "1"})
                EXPECT_EQ(b.file(std::string("KW/") + side + "/" + n), lines({"1/W__DLM__2", "W__DLM__1"}));
    }
}

TEST(Records, KeywordListsOfVariantEntries) {
    RecordBuild b;
    ASSERT_EQ(b.build(lines({"mot__DLM1__mots__DLM2__mox__DLM1__k1__DLM2__k2__DLM1__n.__DLM1__texte",
                             "autre__DLM1____DLM1__K2__DLM2__k2__DLM1____DLM1__t"})),
              BuildOutcome::Built);
    // Keywords equal ignoring case are one; the spelling met first in record
    // order is kept.
    EXPECT_EQ(b.file("KWTB"), lines({"1", "k1__DLM__0", "K2__DLM__1"}));
    EXPECT_EQ(b.file("ind"), lines({"autre__DLM__K2, k2 (D)__DLM__D__SDLM__1",
                                    "mot__DLM__k1, k2 n. (D)__DLM__D__SDLM__2",
                                    "mots__DLM__mot n. (D)__DLM__D__SDLM__2",
                                    "mox__DLM__mot n. (D)__DLM__D__SDLM__2"}));
    const std::string threeFW = lines({"1/M__DLM__4", "MOT__DLM__2", "MOTS__DLM__3", "MOX__DLM__4"});
    // k1 belongs to "mot" alone, so its list holds that entry's three keys: the headword and both
    // variants.
    EXPECT_EQ(b.file("KW/FW/0"), threeFW);
    // "autre" names k2 twice (in two spellings) and stands twice in its lists.
    EXPECT_EQ(b.file("KW/FW/1"), lines({"1/A__DLM__3/M__DLM__6", "AUTRE__DLM__1", "AUTRE__DLM__1",
                                        "MOT__DLM__2", "MOTS__DLM__3", "MOX__DLM__4"}));
    EXPECT_EQ(b.file("KW/BW/0"), lines({"1/S__DLM__2/T__DLM__3/X__DLM__4", "MOTS__DLM__3", "MOT__DLM__2",
                                        "MOX__DLM__4"}));
    EXPECT_EQ(b.file("KW/BW/1"), lines({"1/E__DLM__3/S__DLM__4/T__DLM__5/X__DLM__6", "AUTRE__DLM__1",
                                        "AUTRE__DLM__1", "MOTS__DLM__3", "MOT__DLM__2", "MOX__DLM__4"}));
    EXPECT_EQ(b.file("BW"), lines({"1/E__DLM__2/S__DLM__3/T__DLM__4/X__DLM__5", "AUTRE__DLM__1",
                                   "MOTS__DLM__3", "MOT__DLM__2", "MOX__DLM__4"}));
}

TEST(Records, IdenticalRecordsAndCaseTies) {
    RecordBuild b;
    ASSERT_EQ(b.build(lines({"x__DLM1____DLM1____DLM1____DLM1__a", "x__DLM1____DLM1____DLM1____DLM1__a",
                             "X__DLM1____DLM1____DLM1____DLM1__a"})),
              BuildOutcome::Built);
    // Equal ignoring case: the raw code points decide ("X" before "x").
    EXPECT_EQ(b.file("txt"), lines({"a", "a", "a"}));
    EXPECT_EQ(b.file("ind"), lines({"X__DLM__ (D)__DLM__D__SDLM__1", "x__DLM__ (D)__DLM__D__SDLM__2",
                                    "x__DLM__ (D)__DLM__D__SDLM__3"}));
    EXPECT_EQ(b.file("FW"), lines({"1/X__DLM__4", "X__DLM__1", "X__DLM__2", "X__DLM__3"}));
}

TEST(Records, KeysWithTabsAndControlCharacters) {
    // The TAB after a key sorts after a control character that continues
    // another key, and a key's own TAB meets the TAB of the sort string.
    RecordBuild b;
    ASSERT_EQ(b.build(lines({"A\tB", "A", "A\x01"})), BuildOutcome::Built);
    EXPECT_EQ(b.file("FW"), lines({"1/A__DLM__4", "A\x01__DLM__1", "A__DLM__2", "A\tB__DLM__3"}));
    // Reversed, "A\x01" starts with \x01, which becomes its letter in the "BW" header.
    EXPECT_EQ(b.file("BW"), lines({"1/\x01__DLM__2/A__DLM__3/B__DLM__4", "A\x01__DLM__1", "A__DLM__2",
                                   "A\tB__DLM__3"}));
}

TEST(Records, LineNumbersCompareAsText) {
    // Twelve identical headwords: the "txt" numbers 10, 11, 12 sort before 2.
    std::string recs;
    for (int i = 1; i <= 12; ++i) recs += "w__DLM1____DLM1____DLM1____DLM1__t" + std::to_string(i) + "\n";
    RecordBuild b;
    ASSERT_EQ(b.build(recs), BuildOutcome::Built);
    std::string ind = b.file("ind");
    EXPECT_EQ(ind.substr(0, ind.find('\n')), "w__DLM__ (D)__DLM__D__SDLM__1");
    EXPECT_NE(ind.find("__SDLM__1\nw__DLM__ (D)__DLM__D__SDLM__10\nw__DLM__ (D)__DLM__D__SDLM__11\n"),
              std::string::npos);
}

TEST(Records, StepLogAndProgress) {
    std::string recs;
    for (int i = 0; i < 25; ++i) recs += "w" + std::to_string(i) + "__DLM1____DLM1____DLM1____DLM1__t\n";
    RecordBuild b;
    ASSERT_EQ(b.build(recs), BuildOutcome::Built);
    EXPECT_EQ(rowTexts(b.log),
              (std::vector<std::string>{"Now reading data.", "Now making file 'txt'.",
                                        "Now handling variant forms.", "Now making the file 'ind'",
                                        "Making meta-index.", "     Making files 'FW'.",
                                        "Making reverse word and sorting", "     Making files 'BW'.",
                                        "Now closing Keywords files ", "The dictionaries are made."}));
    // A time has at least four digits, a point and two decimals.
    const std::regex time("\\d{4,}\\.\\d\\d");
    for (const auto& r : b.log.rows) {
        std::string t = r.time;
        // Only the meta-index row is centred with its time in square brackets. The final row has
        // default alignment and parentheses, and every other row is right-aligned with the bare
        // time.
        if (r.text == "Making meta-index.") {
            EXPECT_EQ(r.align, Alignment::Centre);
            ASSERT_GE(t.size(), 2u);
            EXPECT_EQ(t.front(), '[');
            EXPECT_EQ(t.back(), ']');
            t = t.substr(1, t.size() - 2);
        } else if (r.text == "The dictionaries are made.") {
            EXPECT_EQ(r.align, Alignment::Default);
            ASSERT_GE(t.size(), 2u);
            EXPECT_EQ(t.front(), '(');
            EXPECT_EQ(t.back(), ')');
            t = t.substr(1, t.size() - 2);
        } else {
            EXPECT_EQ(r.align, Alignment::Right) << r.text;
        }
        EXPECT_TRUE(std::regex_match(t, time)) << r.text << ": " << r.time;
    }
    std::vector<std::pair<bool, int>> calls;
    for (const auto& c : b.log.progress) calls.emplace_back(c.isMaximum, c.value);
    // Reading reports 0 before its maximum of 25, the record count. "FW" and "BW" take a maximum
    // of 24 and step by ten, and only "FW" ends on its maximum. With no keywords the last maximum
    // is -1.
    const std::vector<std::pair<bool, int>> expected = {
        {false, 0},  {true, 25},  {false, 10}, {false, 20},               // reading
        {true, 24},  {false, 0},  {false, 10}, {false, 20}, {false, 24},  // "FW"
        {true, 24},  {false, 0},  {false, 10}, {false, 20},               // "BW"
        {true, -1},  {false, 0},                                          // no keywords
    };
    EXPECT_EQ(calls, expected);
}

// The argument is in microseconds: 2500000 gives 2.50 seconds. 5000 rounds up to 0.01 while 4000
// rounds down to 0.00. The seconds take at least four digits and grow to five for 12345.68.
TEST(Records, ElapsedTimeFormat) {
    EXPECT_EQ(formatElapsedSeconds(2500000), "0002.50");
    EXPECT_EQ(formatElapsedSeconds(4000), "0000.00");
    EXPECT_EQ(formatElapsedSeconds(5000), "0000.01");
    EXPECT_EQ(formatElapsedSeconds(75500000), "0075.50");
    EXPECT_EQ(formatElapsedSeconds(12345678901), "12345.68");
}

TEST(Records, ExistingDictionaryAndTheQuestion) {
    RecordBuild b;
    ASSERT_EQ(b.build("old\n"), BuildOutcome::Built);
    // A stray file in the old folder shows later that replacing removes the whole folder.
    writeFile(b.dic() / "qtx", "old text\n");
    auto before = snapshot(b.dics());
    // The log is reset so the checks below see only the later builds' rows.
    b.log = RecordingBuildObserver();

    b.services.answerOk = false;
    EXPECT_EQ(b.build("new\n"), BuildOutcome::KeptExisting);
    ASSERT_EQ(b.services.questions.size(), 1u);
    EXPECT_EQ(b.services.questions[0],
              "In the selected folder, there is already a dictionary which have the same name. To "
              "continue making the new dictionary, can I remove old one ?");
    EXPECT_TRUE(b.log.rows.empty());
    EXPECT_EQ(snapshot(b.dics()), before);

    b.services.answerOk = true;
    EXPECT_EQ(b.build("new\n"), BuildOutcome::Built);
    // "new" has no fifth field, so its "txt" line is empty.
    EXPECT_EQ(b.file("txt"), "\n");
    EXPECT_EQ(b.file("FW"), lines({"1/N__DLM__2", "NEW__DLM__1"}));
    EXPECT_FALSE(fs::exists(b.dic() / "qtx"));  // the old folder went with all its files
    EXPECT_EQ(listNames(b.dics()), std::vector<std::string>{"D"});
}

TEST(Records, FirstLetterHeader) {
    using builder::mDDMod_MakeFirstLetterHeader;
    EXPECT_EQ(mDDMod_MakeFirstLetterHeader({"A", "A", "B"}), "1/A__DLM__3/B__DLM__4");
    EXPECT_EQ(mDDMod_MakeFirstLetterHeader({}), "1");
    EXPECT_EQ(mDDMod_MakeFirstLetterHeader({"X"}), "1/X__DLM__2");
    // Equal ignoring case: one block, shown with the first line's character.
    EXPECT_EQ(mDDMod_MakeFirstLetterHeader({"éa", "Éb", "f"}), "1/é__DLM__3/f__DLM__4");
}
