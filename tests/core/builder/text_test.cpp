// The text-to-dictionary pipeline: golden dictionaries of small texts, the
// vocabulary records, the edition files and the step log.
#include "builder_test_util.h"

#include "core/builder/pipeline_internal.h"
#include "core/util/lines.h"
#include "support/decomposed.h"

using namespace tarsivel;
using namespace tarsivel::test;

namespace {

// Five lines chosen for edge cases: a word three times on one line and again in "d'amor", an empty
// third line, and on the fifth an accented word with runs of three and two blanks, which the
// expected qtx shows shortened to two and one.
const std::string kDemoText =
    "Li rois est venuz.\nAmor, amor, amor!\n\nLi rois d'amor.\nÉté   a  venu\n";

// Each instance owns a fresh temporary folder, so tests never see each other's dictionaries; the
// dictionaries go under its "dics" subfolder, with the source text beside it.
struct TextBuild {
    TempDir dir;
    RecordingServices services;
    RecordingBuildObserver log;

    fs::path dics() const { return dir.path() / "dics"; }
    fs::path dic(const std::string& name) const { return dics() / name; }
    // Reads one file of a built dictionary; for example, file("Demo", "FW") reads dics/Demo/FW.
    std::string file(const std::string& name, const std::string& rel) const {
        return readFile(dic(name) / rel);
    }

    // Overwrites source.txt each time, so one instance can build twice over the same folder, as
    // the replacement test needs.
    BuildOutcome build(const std::string& text, const std::string& name, bool lineNumbers = false,
                       bool edition = false) {
        fs::create_directories(dics());
        writeFile(dir.path() / "source.txt", text);
        return buildFile(dir.path() / "source.txt", name, lineNumbers, edition);
    }
    BuildOutcome buildFile(const fs::path& source, const std::string& name, bool lineNumbers = false,
                           bool edition = false) {
        fs::create_directories(dics());
        // Active only for the pipeline call, so the questions, messages and the answerOk reply
        // that the tests check belong to that call.
        ScopedServices scope(services);
        // The edition flag goes in twice, once as 1 or 0 and once as the last argument; the empty
        // braces pass a default-constructed value.
        return mDDMod_MakeDicFromText(source, dics(), name, log, {}, edition ? 1 : 0, lineNumbers,
                                      edition);
    }
};

} // namespace

TEST(TextPipeline, DemoText) {
    TextBuild b;
    ASSERT_EQ(b.build(kDemoText, "Demo"), BuildOutcome::Built);
    // The first row lists letter blocks as start/letter pairs joined by __DLM__, then one past the
    // last entry: A starts at entry 1, D at 4 (after A, AMOR, AMOR), E at 5, and 11 follows the
    // ten entries. Each later row is a key and its entry number in ind; "Été" is keyed as ETE.
    EXPECT_EQ(b.file("Demo", "FW"),
              lines({"1/A__DLM__4/D__DLM__5/E__DLM__7/L__DLM__8/R__DLM__9/V__DLM__11", "A__DLM__1",
                     "AMOR__DLM__2", "AMOR__DLM__3", "D__DLM__4", "EST__DLM__5", "ETE__DLM__6",
                     "LI__DLM__7", "ROIS__DLM__8", "VENU__DLM__9", "VENUZ__DLM__10"}));
    EXPECT_EQ(b.file("Demo", "BW"),
              lines({"1/A__DLM__2/D__DLM__3/E__DLM__4/I__DLM__5/R__DLM__7/S__DLM__8/T__DLM__9/"
                     "U__DLM__10/Z__DLM__11",
                     "A__DLM__1", "D__DLM__4", "ETE__DLM__6", "LI__DLM__7", "AMOR__DLM__2",
                     "AMOR__DLM__3", "ROIS__DLM__8", "EST__DLM__5", "VENU__DLM__9", "VENUZ__DLM__10"}));
    // Headwords keep their case, so "Amor" and "amor" are entries 2 and 3 under the one key AMOR;
    // the numbers run in key order.
    EXPECT_EQ(b.file("Demo", "ind"),
              lines({"A__DLM__ a (Demo)__DLM__Demo__SDLM__1",
                     "AMOR__DLM__ Amor (Demo)__DLM__Demo__SDLM__2",
                     "AMOR__DLM__ amor (Demo)__DLM__Demo__SDLM__3",
                     "D__DLM__ d (Demo)__DLM__Demo__SDLM__4",
                     "EST__DLM__ est (Demo)__DLM__Demo__SDLM__5",
                     "ETE__DLM__ Été (Demo)__DLM__Demo__SDLM__6",
                     "LI__DLM__ Li (Demo)__DLM__Demo__SDLM__7",
                     "ROIS__DLM__ rois (Demo)__DLM__Demo__SDLM__8",
                     "VENU__DLM__ venu (Demo)__DLM__Demo__SDLM__9",
                     "VENUZ__DLM__ venuz (Demo)__DLM__Demo__SDLM__10"}));
    EXPECT_EQ(b.file("Demo", "txt"),
              lines({"a\t(Demo)\t[1]\t\t5", "Amor\t(Demo)\t[1]\t\t2", "amor\t(Demo)\t[3]\t\t2, 2, 4",
                     "d\t(Demo)\t[1]\t\t4", "est\t(Demo)\t[1]\t\t1", "Été\t(Demo)\t[1]\t\t5",
                     "Li\t(Demo)\t[2]\t\t1, 4", "rois\t(Demo)\t[2]\t\t1, 4", "venu\t(Demo)\t[1]\t\t5",
                     "venuz\t(Demo)\t[1]\t\t1"}));
    EXPECT_EQ(b.file("Demo", "KWTB"), "-1\n");
    // Each source line gets a blank appended; the empty third line becomes a single blank.
    EXPECT_EQ(b.file("Demo", "qtx"), lines({"Li rois est venuz. ", "Amor, amor, amor! ", " ",
                                            "Li rois d'amor. ", "Été  a venu "}));
    // The search copy is upper-cased, with accents folded, the apostrophe and punctuation turned
    // to blanks, and blank runs collapsed.
    EXPECT_EQ(b.file("Demo", "qtxS"), lines({"LI ROIS EST VENUZ ", "AMOR AMOR AMOR ", " ",
                                             "LI ROIS D AMOR ", "ETE A VENU "}));
    // Only these eight files remain in the dictionary folder, and the next check shows no other
    // entry in dics.
    EXPECT_EQ(listNames(b.dic("Demo")),
              (std::vector<std::string>{"BW", "FW", "KW", "KWTB", "ind", "qtx", "qtxS", "txt"}));
    EXPECT_EQ(listNames(b.dics()), std::vector<std::string>{"Demo"});
    // A successful build shows no message through the services.
    EXPECT_TRUE(b.services.messages.empty());

    // The step log of the whole pipeline.
    EXPECT_EQ(rowTexts(b.log),
              (std::vector<std::string>{"Now reading original file and making \"qtx\" file.",
                                        "Now making the index of vocabulary of the text.",
                                        "Now Making a temporary file.", "Now reading data.",
                                        "Now making file 'txt'.", "Now handling variant forms.",
                                        "Now making the file 'ind'", "Making meta-index.",
                                        "     Making files 'FW'.", "Making reverse word and sorting",
                                        "     Making files 'BW'.", "Now closing Keywords files ",
                                        "The dictionaries are made."}));
    // Only the first three rows are checked for right alignment and a seven-character time.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.log.rows[i].align, Alignment::Right);
        EXPECT_EQ(b.log.rows[i].time.size(), 7u) << b.log.rows[i].time;
    }

    // "Add line numbers" changes the first field of "qtx" and "qtxS" only.
    TextBuild n;
    // The same text with line numbers, built in a second folder so both results can be compared.
    ASSERT_EQ(n.build(kDemoText, "Demo", true), BuildOutcome::Built);
    // The number is followed by a TAB in qtx and by a blank in qtxS; the empty line becomes "3\t
    // ".
    EXPECT_EQ(n.file("Demo", "qtx"), lines({"1\tLi rois est venuz. ", "2\tAmor, amor, amor! ", "3\t ",
                                            "4\tLi rois d'amor. ", "5\tÉté  a venu "}));
    EXPECT_EQ(n.file("Demo", "qtxS"), lines({"1 LI ROIS EST VENUZ ", "2 AMOR AMOR AMOR ", "3 ",
                                             "4 LI ROIS D AMOR ", "5 ETE A VENU "}));
    // Numbering leaves the vocabulary files byte for byte unchanged.
    for (const char* f : {"txt", "ind", "FW", "BW", "KWTB"})
        EXPECT_EQ(n.file("Demo", f), b.file("Demo", f)) << f;
}

// Greek letters with iota subscript take their simple upper-case mapping in
// the keys, the letter blocks, the headwords and the search copy.
TEST(TextPipeline, GreekIotaSubscriptIsUpperCased) {
    TextBuild b;
    ASSERT_EQ(b.build("λόγῳ ᾅδης\nβουλῃ θεᾳ\n", "G"), BuildOutcome::Built);
    // Unlike the Latin "Été", the Greek accents and breathings stay in the keys: ᾅ becomes ᾍ, and
    // ᾍ is also the letter of its block.
    EXPECT_EQ(b.file("G", "FW"), lines({"1/Β__DLM__2/Θ__DLM__3/Λ__DLM__4/ᾍ__DLM__5", "ΒΟΥΛῌ__DLM__1",
                                        "ΘΕᾼ__DLM__2", "ΛΌΓῼ__DLM__3", "ᾍΔΗΣ__DLM__4"}));
    // The final letters ᾼ, ῌ and ῼ are the capitals of ᾳ, ῃ and ῳ, so each starts its own reverse
    // block.
    EXPECT_EQ(b.file("G", "BW"), lines({"1/Σ__DLM__2/ᾼ__DLM__3/ῌ__DLM__4/ῼ__DLM__5", "ᾍΔΗΣ__DLM__4",
                                        "ΘΕᾼ__DLM__2", "ΒΟΥΛῌ__DLM__1", "ΛΌΓῼ__DLM__3"}));
    EXPECT_EQ(b.file("G", "ind"), lines({"ΒΟΥΛῌ__DLM__ βουλῃ (G)__DLM__G__SDLM__1",
                                         "ΘΕᾼ__DLM__ θεᾳ (G)__DLM__G__SDLM__2",
                                         "ΛΌΓῼ__DLM__ λόγῳ (G)__DLM__G__SDLM__3",
                                         "ᾍΔΗΣ__DLM__ ᾅδης (G)__DLM__G__SDLM__4"}));
    EXPECT_EQ(b.file("G", "qtxS"), lines({"ΛΌΓῼ ᾍΔΗΣ ", "ΒΟΥΛῌ ΘΕᾼ "}));
}

TEST(TextPipeline, VocabularyRecords) {
    TempDir dir;
    builder::Vocabulary v;
    // Runs three internal steps in pipeline order on one Vocabulary: the qtx pass fills it, then
    // the index is made, then the temporary file "Org" is written.
    builder::mDDMod_MakeQtxFile("x\nla amor\nx\namor\n", dir.path(), 0, false, v);
    v.mDDMod_MakeVocabularyIndex("Demo", {}, 0);
    v.mDDMod_MakeTemporaryFile(dir / "Org");
    std::string org = readFile(dir / "Org");
    EXPECT_NE(org.find("AMOR__DLM1____DLM1____DLM1__amor__DLM1__amor\t(Demo)\t[2]\t\t2, 4__DLM1__\n"),
              std::string::npos)
        << org;
}

TEST(TextPipeline, WordsOfAText) {
    TextBuild b;
    const std::string text = "d'ire porte-fais\nａｍｏｒ amor Amor\n\n\n x x x\n";
    ASSERT_EQ(b.build(text, "W", true), BuildOutcome::Built);
    // Full-width letters fall together with ASCII ones. "Amor" and "amor" are
    // two entries; equal ignoring case up to the count, "[1]" sorts first.
    EXPECT_EQ(b.file("W", "txt"),
              lines({"Amor\t(W)\t[1]\t\t2", "amor\t(W)\t[2]\t\t2, 2", "d\t(W)\t[1]\t\t1",
                     "fais\t(W)\t[1]\t\t1", "ire\t(W)\t[1]\t\t1", "porte\t(W)\t[1]\t\t1",
                     "x\t(W)\t[3]\t\t5, 5, 5"}));
    // With five lines, the number takes one digit.
    EXPECT_EQ(b.file("W", "qtx").substr(0, 3), "1\td");

    TextBuild ten;
    ASSERT_EQ(ten.build("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n", "T", true), BuildOutcome::Built);
    std::string qtx = ten.file("T", "qtx");
    // Ten lines widen every number to two digits, zero-padded, while txt still records the plain
    // 10.
    EXPECT_EQ(qtx.substr(0, 5), "01\ta ");
    EXPECT_NE(qtx.find("\n10\tj \n"), std::string::npos);
    EXPECT_NE(ten.file("T", "txt").find("j\t(T)\t[1]\t\t10\n"), std::string::npos);
}

TEST(TextPipeline, NumberedWorkedLines) {
    std::string text;
    for (int i = 1; i <= 250; ++i) text += i == 7 ? "Li rois est venuz.\n" : i == 3 ? "\n" : "x\n";
    TextBuild b;
    ASSERT_EQ(b.build(text, "N", true), BuildOutcome::Built);
    std::vector<std::string> qtx, qtxS;
    ASSERT_TRUE(readAllLines(b.dic("N") / "qtx", qtx));
    ASSERT_TRUE(readAllLines(b.dic("N") / "qtxS", qtxS));
    ASSERT_EQ(qtx.size(), 250u);
    // With 250 lines, numbers are padded to three digits, the empty line included.
    EXPECT_EQ(qtx[0], "001\tx ");
    EXPECT_EQ(qtx[2], "003\t ");
    EXPECT_EQ(qtxS[2], "003 ");
    EXPECT_EQ(qtx[6], "007\tLi rois est venuz. ");
    EXPECT_EQ(qtxS[6], "007 LI ROIS EST VENUZ ");
    EXPECT_EQ(qtx[249], "250\tx ");
}

TEST(TextPipeline, LineEndsBomAndEmptyText) {
    TextBuild b;
    // A UTF-8 byte-order mark, a CR LF, a lone CR and a last line without a line end: the mark is
    // dropped and all three lines are numbered.
    ASSERT_EQ(b.build("\xEF\xBB\xBFone\r\ntwo\rthree", "L", true), BuildOutcome::Built);
    EXPECT_EQ(b.file("L", "qtx"), lines({"1\tone ", "2\ttwo ", "3\tthree "}));
    EXPECT_EQ(b.file("L", "txt"), lines({"one\t(L)\t[1]\t\t1", "three\t(L)\t[1]\t\t3", "two\t(L)\t[1]\t\t2"}));

    TextBuild e;
    ASSERT_EQ(e.build("", "E"), BuildOutcome::Built);
    EXPECT_EQ(e.file("E", "qtx"), "");
    EXPECT_EQ(e.file("E", "qtxS"), "");
    EXPECT_EQ(e.file("E", "txt"), "");
    // With no entries, the FW header holds only the end index, 1, one past zero entries.
    EXPECT_EQ(e.file("E", "FW"), "1\n");
}

// A decomposed source (after its byte-order mark) gives the dictionary of
// the composed one, plain and as an edition.
TEST(TextPipeline, DecomposedTextIsComposedFirst) {
    const std::string text = "ἀρετὴν θεός\nκαὶ παῖς\n";
    const std::string source = "\xEF\xBB\xBF" + decomposed(text);
    // Guards that decomposing really changed the bytes; otherwise the comparison below would prove
    // nothing.
    ASSERT_NE(source.substr(3), text);
    for (const bool edition : {false, true}) {
        SCOPED_TRACE(edition);
        TextBuild c, d;
        ASSERT_EQ(c.build(text, "G", true, edition), BuildOutcome::Built);
        ASSERT_EQ(d.build(source, "G", true, edition), BuildOutcome::Built);
        // The whole dics tree, every file, must match the one built from the composed text.
        EXPECT_EQ(snapshot(d.dics()), snapshot(c.dics()));
    }
    TextBuild d;
    ASSERT_EQ(d.build(source, "G"), BuildOutcome::Built);
    // Without line numbers, qtx still holds the composed text.
    EXPECT_EQ(d.file("G", "qtx"), lines({"ἀρετὴν θεός ", "καὶ παῖς "}));
}

TEST(TextPipeline, EditionText) {
    TextBuild b;
    // Four lines with up to six TAB-separated fields; the second line starts with an empty field
    // and the third has one field.
    const std::string text = "12/b\tLi rois: venuz\t345\tx\n"
                             "\tro(i)s [(li)]\t7|\t(glose) a\\b|c==d\n"
                             "abc\n"
                             "a\tb\tc\td\te\tf\n";
    ASSERT_EQ(b.build(text, "Ed", true, true), BuildOutcome::Built);
    // The expected order is third field, second, fourth, then the first in square brackets with
    // its slash removed. "==" vanishes, a blank goes before ":", fields past the fourth are
    // dropped, missing fields stay empty, and an empty first field gives no brackets.
    EXPECT_EQ(b.file("Ed", "qtx"), lines({"1\t345\tLi rois : venuz\tx\t[12b] ",
                                          "2\t7|\tro(i)s [(li)]\t(glose) a\\b|cd\t ",
                                          "3\t\t\t\t[abc] ", "4\tc\tb\td\t[a] "}));
    // Blank runs are collapsed before the markup is removed, so two blanks
    // can stand side by side.
    EXPECT_EQ(b.file("Ed", "qtxS"), lines({"1 345 LI ROIS VENUZ X 12B ", "2  ROS LI  ABCD ",
                                           "3 ABC ", "4 C B D A "}));
    // EdEl is written and is empty for this text.
    EXPECT_EQ(b.file("Ed", "EdEl"), "");
    // The third field: markup removed; FindqtxS folds accents and upper-cases it.
    EXPECT_EQ(b.file("Ed", "Findqtx"), lines({"1\t345\tLi rois : venuz\tx\t[12b] ",
                                              "2\t7|\tros li\t(glose) a\\b|cd\t ",
                                              "3\t\t\t\t[abc] ", "4\tc\tb\td\t[a] "}));
    EXPECT_EQ(b.file("Ed", "FindqtxS"), lines({"1\t345\tLI ROIS : VENUZ\tx\t[12b] ",
                                               "2\t7|\tROS LI\t(glose) a\\b|cd\t ",
                                               "3\t\t\t\t[abc] ", "4\tc\tB\td\t[a] "}));
    // "7|" and "(glose)" are only edition markup: its headword and key are empty.
    std::string fw = b.file("Ed", "FW");
    // Empty keys sort first, so the first letter block has an empty letter: the header begins "1/"
    // followed directly by the delimiter.
    EXPECT_EQ(fw.substr(0, 3), "1/_");
    // Entries 1 and 2 are the ones with empty keys.
    EXPECT_NE(fw.find("\n__DLM__1\n__DLM__2\n"), std::string::npos);
    std::string ind = b.file("Ed", "ind");
    // The first two ind rows: empty keys with the headwords "(glose)" and "7|".
    EXPECT_EQ(ind.substr(0, ind.find('\n', ind.find('\n') + 1)),
              "__DLM__ (glose) (Ed)__DLM__Ed__SDLM__1\n__DLM__ 7| (Ed)__DLM__Ed__SDLM__2");
    // The bracketed first field becomes a headword of its own, keyed 12B.
    EXPECT_NE(b.file("Ed", "ind").find("12B__DLM__ [12b] (Ed)"), std::string::npos);
}

TEST(TextPipeline, DecliningTheReplacementKeepsEverything) {
    TextBuild b;
    ASSERT_EQ(b.build("old words\n", "D", true, true), BuildOutcome::Built);
    auto before = snapshot(b.dics());
    // A fresh log, so the row count below covers only the declined build.
    b.log = RecordingBuildObserver();
    // The one question the build asks is answered no.
    b.services.answerOk = false;
    EXPECT_EQ(b.build("new words\n", "D"), BuildOutcome::KeptExisting);
    EXPECT_EQ(snapshot(b.dics()), before);
    EXPECT_EQ(b.log.rows.size(), 3u);  // the pipeline's own rows only
    EXPECT_EQ(b.services.questions.size(), 1u);

    b.services.answerOk = true;
    // Once accepted, the plain build replaces the edition: its EdEl file is gone and qtx has no
    // line numbers.
    EXPECT_EQ(b.build("new words\n", "D"), BuildOutcome::Built);
    EXPECT_EQ(b.file("D", "qtx"), "new words \n");
    EXPECT_FALSE(fs::exists(b.dic("D") / "EdEl"));
    EXPECT_EQ(listNames(b.dics()), std::vector<std::string>{"D"});
}
