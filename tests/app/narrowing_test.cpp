// "And ..." of a main-window page and the narrow-down dialog AddDlg.
#include "result_area_fixture.h"

#include "dialogs/adddlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tarsivel::ui;
using namespace tarsivel::apptest;

namespace {

// Blocks of the two fixture dictionaries.
const std::string kArea =
    "reis\t(Eneas)\t[1]\t\t1\n\n"
    "la\t(Roland)\t[2]\t\t3, 4\n\n"
    "reis\t(Roland)\t[2]\t\t1, 4\n\n";

class NarrowingTest : public ResultAreaTest {
protected:
    // The dialog as "And ..." opens it on page 0 holding text.
    AddDlg* openDialog(MainPage* p, const std::string& text) {
        p->setResultAreaText(text);
        p->AndBV->click();
        return AddDlg::instance(false);
    }
    // No current dialog and no narrow-down window left on screen.
    static bool dialogGone() {
        pumpEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "AddDlg" && w->isVisible()) return false;
        return AddDlg::instance(false) == nullptr;
    }
};

TEST_F(NarrowingTest, AndOpensTheDialogOnlyOverText) {
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    EXPECT_EQ(openDialog(p, ""), nullptr);
    EXPECT_EQ(recorder().messages,
              std::vector<std::string>{"To use this button, you have to select an item of the list."});

    // Two LFs (a search without text lines) are text: the dialog opens, in
    // its initial state; narrowing empties the area and closes it.
    AddDlg* d = openDialog(p, "\n\n");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(d->windowTitle(), "Narrow-down");
    EXPECT_EQ(d->size(), QSize(377, 277));
    EXPECT_EQ(d->SearchTypeST->text(), "1");
    EXPECT_TRUE(d->ModeVBStart->isChecked());
    EXPECT_EQ(d->PB->value(), 0);
    EXPECT_TRUE(d->SearchBT->isDefault());
    d->SearchTF->setText("reis");
    d->SearchBT->click();
    EXPECT_EQ(p->resultAreaText(), "");
    EXPECT_TRUE(dialogGone());
}

TEST_F(NarrowingTest, ModeButtonsSetTheSearchType) {
    MainWindow* w = MainWindow::instance();
    AddDlg* d = openDialog(w->page(0), kArea);
    ASSERT_NE(d, nullptr);
    QToolButton* modes[] = {d->ModeVBIntegral, d->ModeVBStart, d->ModeVBContain, d->ModeVBEnd, d->ModeVBRegEx};
    const char* captions[] = {"Integr.", "Prefix", "Anywh.", "Suffix", "RegEx"};
    for (int k : {3, 0, 4, 4, 2, 1}) {  // a button already down stays down
        modes[k]->click();
        EXPECT_EQ(d->SearchTypeST->text(), QString::number(k));
        for (int j = 0; j < 5; ++j) EXPECT_EQ(modes[j]->isChecked(), j == k) << k << " " << j;
        EXPECT_EQ(modes[k]->text(), captions[k]);
    }
    // An empty field: "Search" does nothing.
    d->SearchBT->click();
    EXPECT_EQ(w->page(0)->resultAreaText(), kArea);
    EXPECT_EQ(AddDlg::instance(false), d);
    d->CloseBT->click();
    EXPECT_TRUE(dialogGone());
}

TEST_F(NarrowingTest, SearchRewritesTheAreaAndClosesTheDialog) {
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    AddDlg* d = openDialog(p, kArea);
    ASSERT_NE(d, nullptr);
    d->ModeVBIntegral->click();
    d->SearchTF->setText("marsilie|nostre");
    d->SearchBT->click();
    EXPECT_EQ(p->resultAreaText(), "la\t(Roland)\t[1]\t\t4\n\nreis\t(Roland)\t[2]\t\t1, 4\n\n");
    EXPECT_TRUE(dialogGone());
    EXPECT_TRUE(recorder().messages.empty());

    // Again on the narrowed text, with a new dialog in its initial state.
    d = openDialog(p, p->resultAreaText());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->SearchTF->text().isEmpty());
    d->SearchTF->setText("nost");  // prefix
    QTest::keyClick(d->SearchTF, Qt::Key_Return);  // Return presses "Search"
    EXPECT_EQ(p->resultAreaText(), "reis\t(Roland)\t[1]\t\t1\n\n");
    EXPECT_TRUE(dialogGone());
}

TEST_F(NarrowingTest, WrongPatternOnceAndCancelLeaveTheArea) {
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    AddDlg* d = openDialog(p, kArea);
    ASSERT_NE(d, nullptr);
    d->ModeVBContain->click();
    d->SearchTF->setText("reis(");
    d->SearchBT->click();
    EXPECT_EQ(recorder().messages,
              std::vector<std::string>{"mSrcMod_NarrowDown: The regular expression search pattern is wrong !"});
    EXPECT_EQ(p->resultAreaText(), kArea);
    EXPECT_EQ(AddDlg::instance(false), d);  // still open for another term
    EXPECT_TRUE(d->isVisible());

    // A cancel while the blocks are narrowed: the area as it was, the
    // dialog closed, the bar where the run stopped.
    resetRecorder();
    recorder().cancelAfterPolls = 1;
    d->SearchTF->setText("reis");
    QPointer<QProgressBar> bar = d->PB;
    d->SearchBT->click();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->maximum(), 3);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(recorder().messages, std::vector<std::string>{"The proces is cancelled."});
    EXPECT_EQ(p->resultAreaText(), kArea);
    EXPECT_TRUE(dialogGone());
}

} // namespace
