// The text window's working pages: choosing and loading a text, quoting
// lines, the search page's options and its search lines, the preference file.
#include "app_test_support.h"

#include "app/folders.h"
#include "readers/textwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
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
        writeFile(dics / "Alpha" / "qtx", numbered(10, "alpha"));
        writeFile(dics / "Beta" / "qtx", "le roi\nla dame\nle roi et la dame\n");
        writeFile(dics / "Bravo" / "qtx", numbered(3, "bravo"));
    }
    void TearDown() override {
        closeAllWindows();
        folderRefs() = saved_;
    }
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

} // namespace
