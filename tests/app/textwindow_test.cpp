// The text window's working pages: choosing and loading a text, quoting
// lines, the search page's options and its search lines, the preference file.
#include "app_test_support.h"

#include "gui/folders.h"
#include "pageview/resultviewer.h"
#include "readers/textwindow.h"
#include "support/decomposed.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace tarsivel::ui;
using tarsivel::apptest::closeAllWindows;
using tarsivel::apptest::pumpEvents;
using tarsivel::apptest::recorder;

namespace {

void writeFile(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string numbered(int n, const std::string& word) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += word + " " + std::to_string(i) + "\n";
    return s;
}

class TextWindowTest : public ::testing::Test {
protected:
    FolderRefs saved_;
    fs::path dics;

    void SetUp() override {
        saved_ = folderRefs();
        tarsivel::apptest::resetRecorder();
        dics = tarsivel::apptest::freshFolder("tw-dics");
        folderRefs().dictionaryFolder = dics;
        folderRefs().dictionaryGroupFolder = tarsivel::apptest::freshFolder("tw-groups");
        folderRefs().supportFolder = tarsivel::apptest::freshFolder("tw-support");
        setViewerFactory([](QWidget* parent) { return new StandInViewer(parent); });
        writeFile(dics / "Alpha" / "qtx", numbered(10, "alpha"));
        writeFile(dics / "Beta" / "qtx", "le roi\nla dame\nle roi et la dame\n");
        writeFile(dics / "Bravo" / "qtx", numbered(3, "bravo"));
    }
    void TearDown() override {
        closeAllWindows();
        setViewerFactory(nullptr);
        folderRefs() = saved_;
    }
    // What page p shows (UTF-8).
    static std::string shown(TextWindow* w, int p) {
        auto* v = qobject_cast<StandInViewer*>(w->TextView[p]);
        return v ? v->shownPage().toStdString() : std::string("(no stand-in)");
    }
    fs::path prefFile() const { return folderRefs().supportFolder / "TextWindowPref"; }
    TextWindow* open() {
        TextWindow* w = TextWindow::instance();
        w->Show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        pumpEvents(50);
        return w;
    }
};

TEST_F(TextWindowTest, TypeAheadLoadsAndLinesQuoteWithContext) {
    TextWindow* w = open();
    ASSERT_EQ(w->DicPU->count(), 3);
    EXPECT_EQ(w->DicPU->currentIndex(), -1);
    EXPECT_TRUE(w->text.pCurrentTextTitle.empty());

    // One name left: it is chosen and loaded at once, the focus goes on.
    w->DicTF->setFocus();
    QTest::keyClicks(w->DicTF, "al");
    EXPECT_EQ(w->DicPU->count(), 1);
    EXPECT_EQ(w->text.pCurrentTextTitle, "Alpha");
    EXPECT_EQ(w->text.pRange, (std::array<int64_t, 2>{0, 9}));
    EXPECT_EQ(w->focusWidget(), w->LineNumTF);

    // No name left: the field empties and every name is back, nothing chosen.
    w->DicTF->setFocus();
    QTest::keyClicks(w->DicTF, "x");
    EXPECT_TRUE(w->DicTF->text().isEmpty());
    EXPECT_EQ(w->DicPU->count(), 3);
    EXPECT_EQ(w->DicPU->currentIndex(), -1);
    EXPECT_EQ(w->text.pCurrentTextTitle, "Alpha");

    // Two left: the arrow keys choose, each choice loads.
    QTest::keyClicks(w->DicTF, "b");
    ASSERT_EQ(w->DicPU->count(), 2);
    QTest::keyClick(w->DicTF, Qt::Key_Down);
    EXPECT_EQ(w->text.pCurrentTextTitle, "Beta");
    QTest::keyClick(w->DicTF, Qt::Key_Down);
    QTest::keyClick(w->DicTF, Qt::Key_Down);
    EXPECT_EQ(w->text.pCurrentTextTitle, "Bravo");
    QTest::keyClick(w->DicTF, Qt::Key_Up);
    EXPECT_EQ(w->text.pCurrentTextTitle, "Beta");
    EXPECT_EQ(w->DicTF->text(), "b");

    // A dictionary that lost its line file: the message, the text stays.
    fs::remove(dics / "Bravo" / "qtx");
    w->DicPU->setCurrentIndex(1);
    EXPECT_EQ(recorder().messages, std::vector<std::string>{"Something wrong. QtxFi is not found."});
    EXPECT_EQ(w->text.pCurrentTextTitle, "Beta");
    EXPECT_EQ(w->text.pTextArray.size(), 3u);

    // Lines: the request with its context; the context popup quotes again
    // only for a number.
    w->DicTF->setText(QString());
    w->DicPU->setCurrentIndex(w->DicPU->findText("Alpha"));
    w->LineNumTF->setText("3");
    EXPECT_EQ(w->defaultButton(), w->TextLIneButton);
    w->LinePU->setCurrentIndex(1);
    EXPECT_EQ(w->text.pRange, (std::array<int64_t, 2>{1, 3}));
    w->LinePU->setCurrentIndex(2);
    EXPECT_EQ(w->text.pRange, (std::array<int64_t, 2>{0, 4}));
    w->LineNumTF->setText("7-25");
    QTest::keyClick(w->LineNumTF, Qt::Key_Return);  // the default button
    EXPECT_EQ(w->text.pRange, (std::array<int64_t, 2>{6, 9}));
    w->LineNumTF->setText(QString());
    w->LinePU->setCurrentIndex(3);
    EXPECT_EQ(w->text.pRange, (std::array<int64_t, 2>{6, 9}));
    EXPECT_EQ(w->defaultButton(), nullptr);
    // Text in both fields: Return presses neither button.
    w->LineNumTF->setText("2");
    w->SearchTF->setText("alpha");
    EXPECT_EQ(w->defaultButton(), nullptr);
    QTest::keyClick(w->LineNumTF, Qt::Key_Return);
    EXPECT_EQ(w->text.pRange, (std::array<int64_t, 2>{6, 9}));
    w->LineNumTF->setText(QString());
    EXPECT_EQ(w->defaultButton(), w->SearchBV1);
}

TEST_F(TextWindowTest, TypeAheadFindsANameStoredDecomposed) {
    const std::string stored = tarsivel::test::decomposed("\u00C9rec et \u00C9nide");
    writeFile(dics / stored / "qtx", "li rois Artus\n");
    TextWindow* w = open();
    w->DicTF->setFocus();
    // "é" as a keyboard types it (composed), then "r".
    QTest::sendKeyEvent(QTest::Click, w->DicTF, Qt::Key_Eacute, QString::fromUtf8("\u00E9"), Qt::NoModifier);
    QTest::keyClicks(w->DicTF, "r");
    EXPECT_EQ(w->text.pCurrentTextTitle, stored);
    EXPECT_EQ(w->text.pTextArray.size(), 1u);
    EXPECT_TRUE(recorder().messages.empty());
}

TEST_F(TextWindowTest, SearchPagePreparesLinesAndKeepsItsOptionsApart) {
    TextWindow* w = open();
    // Nothing loaded: refused, back on "Load text".
    w->ManipulationTB->setCurrentIndex(2);
    EXPECT_EQ(recorder().messages, std::vector<std::string>{"To execute a search, you have to load a obect file."});
    EXPECT_EQ(w->ManipulationTB->currentIndex(), 0);

    w->DicPU->setCurrentIndex(w->DicPU->findText("Beta"));
    w->ManipulationTB->setCurrentIndex(2);
    EXPECT_EQ(w->ManipulationTB->currentIndex(), 2);
    EXPECT_EQ(w->text.pTextArray_Search.size(), 3u);
    EXPECT_EQ(readFile(dics / "Beta" / "FindQtxS"), "LE ROI\nLA DAME\nLE ROI ET LA DAME\n");
    EXPECT_FALSE(w->PB->isVisible());
    EXPECT_EQ(recorder().messages.size(), 1u);

    w->OrCB->setChecked(true);
    EXPECT_EQ(w->AndOrST[0]->text(), "or");
    EXPECT_EQ(w->AndOrST[1]->text(), "or");
    w->OrCB->setChecked(false);
    EXPECT_EQ(w->AndOrST[1]->text(), "and");
    w->RegExCB->setChecked(true);
    w->WordSearchCB->setChecked(true);
    EXPECT_FALSE(w->RegExCB->isChecked());
    w->RegExCB->setChecked(true);
    EXPECT_FALSE(w->WordSearchCB->isChecked());
    w->RegExCB->setChecked(false);
    EXPECT_FALSE(w->WordSearchCB->isChecked());
}

TEST_F(TextWindowTest, SearchPagesShowMarkedLinesOfTheLoadedText) {
    writeFile(dics / "Beta" / "qtx", "le roi <b>\nla dame\nle Roi et la dame\n");
    TextWindow* w = open();
    w->DicPU->setCurrentIndex(w->DicPU->findText("Beta"));
    // A later choice that fails leaves Beta loaded while the popup shows Bravo.
    fs::remove(dics / "Bravo" / "qtx");
    w->DicPU->setCurrentIndex(w->DicPU->findText("Bravo"));
    ASSERT_EQ(w->text.pCurrentTextTitle, "Beta");
    w->ManipulationTB->setCurrentIndex(2);
    w->MakeNewPage();
    w->TB->setCurrentIndex(1);

    w->FindTF[0]->setText("roi");
    w->FindTF[2]->setText("dame");
    w->SearchBV_Action();
    const std::string page = shown(w, 1);
    EXPECT_EQ(shown(w, 0), "");
    EXPECT_NE(page.find("<p class=\"p1\"><p><Articletitle>\xC2\xABROI, DAME\xC2\xBB in Beta: 1-3</Articletitle></p>\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<p class=\"v1\"><span class=\"Apple-tab-span\">\t</span>le roi &lt;b&gt;</p>\n"),
              std::string::npos);
    EXPECT_NE(page.find("<targetstring>==></targetstring><span class=\"Apple-tab-span\">\t</span>le "
                        "<targetstring>Roi</targetstring> et la <targetstring>dame</targetstring></p>"),
              std::string::npos);
    EXPECT_NE(page.find("font-style: Italic; font-weight: bold; "), std::string::npos);

    // Hit lines only, OR; the style of the moment.
    w->OrCB->setChecked(true);
    w->HitLineOnlyCB->setChecked(true);
    w->BoldCB->setChecked(false);
    w->SearchBV_Action();
    std::string hitsOnly = shown(w, 1);
    EXPECT_EQ(hitsOnly.find("la dame</p>\n"), std::string::npos);
    EXPECT_NE(hitsOnly.find("la <targetstring>dame</targetstring>"), std::string::npos);
    EXPECT_EQ(hitsOnly.find("font-weight: bold; "), std::string::npos);

    // A bad pattern: the message, the page stays.
    w->RegExCB->setChecked(true);
    w->FindTF[1]->setText("(");
    w->SearchBV_Action();
    EXPECT_EQ(recorder().messages.back(), "There is some error in your regular expression!");
    EXPECT_EQ(shown(w, 1), hitsOnly);

    // Revert: the range as bare paragraphs.
    w->RevertCV_Action();
    EXPECT_NE(shown(w, 1).find("<p class=\"p1\"><p class=\"v1\">le roi &lt;b&gt;</p><p class=\"v1\">la dame</p>"
                               "<p class=\"v1\">le Roi et la dame</p></P>"),
              std::string::npos);

    // Find in page on the "Load text" page.
    w->SearchTF->setText("zzz");
    w->SearchBV1_Action();
    EXPECT_EQ(recorder().messages.back(), "zzz is not found !");
}

// What a user met: a text loaded and shown, its dictionary folder
// deleted, then the search page. A plain text is searched in its lines in
// memory; an edition text, whose shown lines are in its folder, is refused
// and the page stays as it was. Never a titled page without hits.
TEST_F(TextWindowTest, ASearchAfterTheFolderWentAwayGivesTheHitsOrARefusal) {
    writeFile(dics / "Edition" / "qtx", "1\tx\tle [roi]\ty\n2\tx\tla dame\ty\n3\tx\tle roi\ty\n");
    writeFile(dics / "Edition" / "EdEl", "");
    writeFile(dics / "Edition" / "Findqtx", "1\tx\tle roi\ty\n2\tx\tla dame\ty\n3\tx\tle roi\ty\n");
    TextWindow* w = open();
    for (const char* name : {"Beta", "Edition"}) {
        SCOPED_TRACE(name);
        const bool edition = std::string(name) == "Edition";
        w->ManipulationTB->setCurrentIndex(0);
        w->DicPU->setCurrentIndex(w->DicPU->findText(name));
        ASSERT_EQ(w->text.pCurrentTextTitle, name);
        w->LineNumTF->clear();
        QTest::mouseClick(w->TextLIneButton, Qt::LeftButton);
        const std::string whole = shown(w, 0);
        ASSERT_NE(whole.find("la dame"), std::string::npos);

        fs::remove_all(dics / name);
        recorder().messages.clear();
        w->ManipulationTB->setCurrentIndex(2);
        EXPECT_EQ(recorder().messages, std::vector<std::string>{"mMakeTextArraySearch: qtxfi is not found."});
        w->FindTF[0]->setText("roi");
        w->OrCB->setChecked(true);
        w->HitLineOnlyCB->setChecked(true);
        QTest::mouseClick(w->SearchBV, Qt::LeftButton);
        const std::string page = shown(w, 0);
        if (edition) {
            // Refused, and so is Revert: the "Qtx" lines are not the lines it shows.
            QTest::mouseClick(w->RevertCV, Qt::LeftButton);
            const std::string refused = "The search did not run: the search lines of Edition could not be prepared, "
                                        "since its dictionary folder cannot be read.";
            EXPECT_EQ(recorder().messages,
                      (std::vector<std::string>{"mMakeTextArraySearch: qtxfi is not found.", refused, refused}));
            EXPECT_EQ(shown(w, 0), whole);
        } else {
            EXPECT_EQ(recorder().messages.size(), 1u);
            EXPECT_NE(page.find("\xC2\xABROI\xC2\xBB in Beta: 1-3"), std::string::npos) << page;
            EXPECT_NE(page.find("le <targetstring>roi</targetstring></p>"), std::string::npos) << page;
            EXPECT_NE(page.find("le <targetstring>roi</targetstring> et la dame</p>"), std::string::npos) << page;
            EXPECT_EQ(page.find("</span>la dame</p>"), std::string::npos) << page;
        }
    }
}

TEST_F(TextWindowTest, AfterAClickOnSearchTypingReplacesTheFindText) {
    TextWindow* w = open();
    w->SearchTF->setFocus();
    QTest::keyClicks(w->SearchTF, "roi");
    QTest::mouseClick(w->SearchBV1, Qt::LeftButton);
    // The next keys go where the focus is: the field, whose text is selected.
    QTest::keyClicks(QApplication::focusWidget(), "dame");
    EXPECT_EQ(w->SearchTF->text(), "dame");
}

TEST_F(TextWindowTest, PreferenceFileKeepsPlaceStyleAndSearchOptions) {
    TextWindow* w = open();
    w->setGeometry(700, 60, 600, 720);
    w->SizePU->setCurrentIndex(0);
    w->EmphColPU->setCurrentIndex(8);
    w->ItalicCB->setChecked(false);
    w->OrCB->setChecked(true);
    w->WordSearchCB->setChecked(true);
    w->CaseSenesitiveCB->setChecked(true);
    const std::vector<int32_t> values = w->preferenceValues();
    ASSERT_EQ(values.size(), 13u);
    EXPECT_EQ(std::vector<int32_t>(values.begin() + 4, values.end()),
              (std::vector<int32_t>{0, 0, 8, 1, -1, -1, 1, -1, 1}));
    w->close();
    pumpEvents(20);
    std::string expected;
    for (int32_t v : values) expected += std::to_string(v) + "\n";
    EXPECT_EQ(readFile(prefFile()), expected);

    // Reopened: all of it back; the case box is not kept.
    w = open();
    EXPECT_EQ(w->preferenceValues(), values);
    EXPECT_EQ(w->AndOrST[0]->text(), "or");
    EXPECT_FALSE(w->CaseSenesitiveCB->isChecked());
    w->close();
    pumpEvents(20);

    // Lines 10 and 13 both on: word search wins; lines after 13 are not used;
    // garbage reads as 0 (a box off); an index outside a popup is ignored.
    writeFile(prefFile(), "700\n60\n600\n720\n0\n99\nx\n1\n1\n1\n1\n1\n1\n-1\n");
    w = open();
    EXPECT_TRUE(w->WordSearchCB->isChecked());
    EXPECT_FALSE(w->RegExCB->isChecked());
    EXPECT_TRUE(w->OrCB->isChecked());
    EXPECT_TRUE(w->HitLineOnlyCB->isChecked());
    EXPECT_EQ(w->SizePU->currentText(), "14");
    EXPECT_EQ(w->EmphColPU->currentIndex(), 0);
    w->close();
    pumpEvents(20);

    // A short file sets what it has; the rest keeps the layout's values.
    writeFile(prefFile(), "700\n60\n600\n720\n0\n5\n");
    w = open();
    EXPECT_EQ(w->SizePU->currentText(), "18");
    EXPECT_TRUE(w->BoldCB->isChecked());
    EXPECT_FALSE(w->OrCB->isChecked());
    EXPECT_EQ(w->AndOrST[1]->text(), "and");
}

} // namespace
