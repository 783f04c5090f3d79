/*
 * Tests mSrcMod_GetText, which turns references of the form name, "__SDLM__", comma-separated line
 * numbers into the matching dictionary lines, each followed by a blank line. The fixture builds
 * dictionaries "A" and "b" before each test, and every test reads them through text(). Each test
 * checks both the returned text and the messages collected in rec, so failures must be reported as
 * well as skipped.
 */
#include "search_fixture.h"

#include "core/search/search.h"

using namespace tarsivel;
using namespace tarsivel::testing;

namespace {

class Text : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        makeDictionary(folders.dictionaryFolder, "A", "1\n", "1\n", "",
                       lines({"a1", "a2__BR__second line", "a3", "a4", "a5"}));
        makeDictionary(folders.dictionaryFolder, "b", "1\n", "1\n", "", lines({"b1", "b2", "b3"}));
    }
    // Passes the fixture's shared state and folders, so each call sees the dictionaries built in
    // SetUp.
    std::string text(const std::vector<std::string>& refs) { return mSrcMod_GetText(state, folders, refs); }
};

TEST_F(Text, EntriesByDictionaryNameThenLineNumber) {
    struct Case {
        std::vector<std::string> refs;
        std::string text;
    };
    const Case cases[] = {
        {{}, "\n\n"},
        {{"A__SDLM__3"}, "a3\n\n"},
        {{"A__SDLM__3", "A__SDLM__1,3"}, "a1\n\na3\n\n"},           // merged, each line once
        {{"b__SDLM__2", "A__SDLM__4"}, "a4\n\nb2\n\n"},             // names sorted ignoring case
        {{"A__SDLM__5,1,3"}, "a1\n\na3\n\na5\n\n"},
        {{"A__SDLM__2"}, "a2\nsecond line\n\n"},                   // "__BR__" is a line break
        {{"a__SDLM__1", "A__SDLM__4"}, "a1\n\na4\n\n"},             // one dictionary, ignoring case
        {{"A__SDLM__9,1"}, "a1\n\n"},                              // past the end: nothing
        {{"A__SDLM__0,-2,3"}, "a3\n\n"},                           // below 1: dropped
        {{"A__SDLM__1__SDLM__2"}, "a1\n\n"},                       // a second "__SDLM__" ends the numbers
    };
    for (const auto& c : cases) {
        // Cleared on each pass so that a message from one case cannot fail a later one.
        rec.messages.clear();
        EXPECT_EQ(text(c.refs), c.text) << (c.refs.empty() ? "" : c.refs[0]);
        EXPECT_TRUE(rec.messages.empty()) << rec.messages.size();
    }
}

// A failing reference adds one message, and the other references still add their lines.
TEST_F(Text, FailuresAreReportedAndTheRestIsShown) {
    EXPECT_EQ(text({"Missing__SDLM__1", "A__SDLM__1"}), "a1\n\n");
    EXPECT_EQ(rec.messages,
              std::vector<std::string>{"mFiMod_GetTextFiLinesByLineNums_StringArray, TextFileFi is NilObject."});
    rec.messages.clear();
    EXPECT_EQ(text({"A__SDLM__x,2"}), "a2\nsecond line\n\n");
    EXPECT_EQ(rec.messages, std::vector<std::string>{"mDataMod_IntArrayFromStrArray: Something wrong"});
    rec.messages.clear();
    // A name with no "__SDLM__" yields no numbers, so both the number parse and the line lookup
    // report.
    EXPECT_EQ(text({"A"}), "\n\n");
    EXPECT_EQ(rec.messages, (std::vector<std::string>{"mDataMod_IntArrayFromStrArray: Something wrong",
                                                      "mFiMod_GetTextFiLinesByLineNums_String, LineNum does not exist."}));
    rec.messages.clear();
    EXPECT_EQ(text({"../DictionaryFolder/A__SDLM__1"}), "\n\n");  // not a safe name: not found
    EXPECT_EQ(rec.messages.size(), 1u);
    rec.messages.clear();
    // Only the line file is removed, so the dictionary is found but its text is not.
    fs::remove(folders.dictionaryFolder / "b" / "txt");
    EXPECT_EQ(text({"b__SDLM__1"}), "\n\n");
    EXPECT_EQ(rec.messages,
              std::vector<std::string>{"mFiMod_GetTextFiLinesByLineNums_StringArray,TextFileFi does not exist."});
}

TEST_F(Text, CancelKeepsWhatWasRead) {
    makeDictionary(folders.dictionaryFolder, "C", "1\n", "1\n", "", lines({"c1"}));
    // Dictionaries are read in name order A, b, C, so the cancel drops only C's line.
    rec.cancelAfterPolls = 1;  // the poll after the second dictionary says cancel
    EXPECT_EQ(text({"C__SDLM__1", "b__SDLM__1", "A__SDLM__1"}), "a1\n\nb1\n\n");
}

TEST_F(Text, UnsetFoldersAreReported) {
    SearchFolders none;
    // Unset folders give an empty string, not the "\n\n" of an empty request.
    EXPECT_EQ(mSrcMod_GetText(state, none, {"A__SDLM__1"}), "");
    EXPECT_EQ(rec.messages, std::vector<std::string>{"NilObjectException: mSrcMod_GetText: 0"});
}

TEST_F(Text, ChangedFileIsReadAgain) {
    EXPECT_EQ(text({"b__SDLM__2"}), "b2\n\n");
    writeFile(folders.dictionaryFolder / "b" / "txt", lines({"new first line, longer than before", "new b2"}));
    EXPECT_EQ(text({"b__SDLM__2"}), "new b2\n\n");
}

}  // namespace
