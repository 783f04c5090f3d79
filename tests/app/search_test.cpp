// The search controls of a main-window page: the word list and the result
// area as plain data, the search-type buttons, OK, the keys sent back to the
// search field, choosing a word, and the splitter.
#include "app_test_support.h"

#include "app/application.h"
#include "gui/session.h"
#include "gui/folders.h"
#include "gui/qtservices.h"
#include "core/builder/builder.h"
#include "gui/waitdialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/wordlistmodel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>

#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;
using tarsivel::ui::MainPage;
using tarsivel::ui::MainWindow;
using tarsivel::ui::WordListModel;

namespace {

// Two dictionaries built from small texts with the builder.
struct SearchStore {
    fs::path dictionaries, groups;
};

const SearchStore& searchStore() {
    static SearchStore store = [] {
        SearchStore s;
        s.dictionaries = tarsivel::apptest::buildDictionaries("srch", tarsivel::apptest::rolandAndEneas());
        s.groups = tarsivel::apptest::freshFolder("srch-groups");
        return s;
    }();
    return store;
}

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = tarsivel::ui::folderRefs();
        const SearchStore& s = searchStore();
        auto& refs = tarsivel::ui::folderRefs();
        refs.dictionaryFolder = s.dictionaries;
        refs.dictionaryGroupFolder = s.groups;
        refs.supportFolder = tarsivel::apptest::freshFolder("srch-support");
        tarsivel::ui::searchState().dropCaches();
        tarsivel::apptest::resetRecorder();
    }
    void TearDown() override {
        if (MainWindow* w = MainWindow::instance(false)) delete w;
        tarsivel::apptest::closeAllWindows();
        tarsivel::ui::folderRefs() = saved_;
    }

    // A shown, active window (focus tests).
    MainWindow* shownWindow() {
        MainWindow* w = MainWindow::instance();
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        tarsivel::apptest::pumpEvents(20);
        return w;
    }

    static void key(QWidget* w, int k, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods, text);
        QApplication::sendEvent(w, &release);
    }

    static void search(MainPage* p, const QString& term) {
        p->SearchTF->setText(term);
        p->OK->click();
    }

    static void chooseRow(MainPage* p, int row) {
        p->IndexLB->selectionModel()->select(p->wordList->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    tarsivel::ui::FolderRefs saved_;
};

// Records, at each pass of the background-task hook, whether the wait notice
// is up and a long run is active; can fail on a given pass.
class WatchingServices : public tarsivel::RecordingServices {
public:
    int passes = 0, passesWithNotice = 0, passesInRun = 0;
    int throwOnPass = -1;
    void backgroundTask() override {
        ++passes;
        tarsivel::ui::WaitDialog* notice = tarsivel::ui::WaitDialog::instance(false);
        if (notice && notice->isVisible()) ++passesWithNotice;
        if (tarsivel::ui::LongRun::active()) ++passesInRun;
        if (passes == throwOnPass) throw std::runtime_error("read failed");
    }
};

// ---------------------------------------------------------------------------
// The word list and the result area as plain data

TEST_F(SearchTest, WordListTakesAHundredThousandRowsWithTheReferenceHidden) {
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    std::vector<WordListModel::Row> rows;
    for (int i = 0; i < 100000; ++i)
        rows.push_back({"w" + std::to_string(i), "info", "Big__SDLM__" + std::to_string(i + 1)});
    p->wordList->setRows(std::move(rows));
    EXPECT_EQ(p->wordListRowCount(), 100000);
    EXPECT_EQ(p->IndexLB->model()->rowCount(), 100000);
    EXPECT_EQ(p->wordListReference(99999), "Big__SDLM__100000");
    EXPECT_EQ(p->wordListReference(100000), "");
    EXPECT_EQ(p->wordListReference(-1), "");
    EXPECT_TRUE(p->IndexLB->isColumnHidden(2));
    EXPECT_FALSE(p->IndexLB->isColumnHidden(0));
    EXPECT_EQ(p->IndexLB->model()->headerData(0, Qt::Horizontal).toString(), "Word");
    EXPECT_EQ(p->IndexLB->model()->headerData(1, Qt::Horizontal).toString(), "Info");
    EXPECT_EQ(p->IndexLB->model()->index(5, 2).data().toString(), "Big__SDLM__6");
}

TEST_F(SearchTest, ResultAreaReadsBackWithLineFeedsAndNoBreakSpaces) {
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    const std::string blocks = "amor\t(Rome)\t[1]\t\t2\n\n";
    p->setResultAreaText(blocks);
    EXPECT_EQ(p->resultAreaText(), blocks);

    // Inserted text goes in front, plain, and keeps what follows.
    const std::string nbsp = "li\xC2\xA0reis\t(Roland)\t[1]\t\t1\nsecond line\n\n";
    p->insertResultText(nbsp);
    EXPECT_EQ(p->resultAreaText(), nbsp + blocks);
    EXPECT_EQ(p->TextTA->textCursor().position(), 0);
    p->setResultAreaText("");
    EXPECT_EQ(p->resultAreaText(), "");
}

// ---------------------------------------------------------------------------
// Search type

TEST_F(SearchTest, SearchTypeButtonsAreExclusiveOnTheirPage) {
    MainWindow* w = MainWindow::instance();
    w->mMakeNewPage();
    MainPage* p = w->page(0);
    struct Click {
        QToolButton* button;
        const char* type;
    };
    const Click clicks[] = {
        {p->ModeVBEnd, "3"}, {p->ModeVBEnd, "3"},  // a click on the pressed button keeps it pressed
        {p->ModeVBIntegral, "0"}, {p->ModeVBContain, "2"}, {p->ModeVBRegEx, "4"}, {p->ModeVBStart, "1"},
    };
    for (const Click& c : clicks) {
        c.button->click();
        SCOPED_TRACE(c.button->text().toStdString());
        for (QToolButton* b : {p->ModeVBIntegral, p->ModeVBStart, p->ModeVBContain, p->ModeVBEnd, p->ModeVBRegEx})
            EXPECT_EQ(b->isChecked(), b == c.button) << b->text().toStdString();
        EXPECT_EQ(p->SearchTypeST->text().toStdString(), c.type);
    }
    p->ModeVBEnd->click();
    MainPage* other = w->page(1);
    EXPECT_TRUE(other->ModeVBStart->isChecked());
    EXPECT_FALSE(other->ModeVBEnd->isChecked());
    EXPECT_EQ(other->SearchTypeST->text(), "1");
}

// ---------------------------------------------------------------------------
// Running a search

TEST_F(SearchTest, OkFillsTheWordListUnderTheWaitNoticeAndLeavesTheAreaAlone) {
    WatchingServices watch;
    tarsivel::ScopedServices scoped(watch);
    MainWindow* w = shownWindow();
    MainPage* p = w->page(0);
    p->setResultAreaText("earlier\t(Roland)\t[1]\t\t2\n\n");
    p->SearchTF->setFocus();
    watch.passes = 0;  // the window's opening yields too

    search(p, "rei");
    ASSERT_EQ(p->wordListRowCount(), 2);
    EXPECT_EQ(p->ListCountST->text(), "2");
    EXPECT_EQ(p->wordList->rows()[1], (WordListModel::Row{"REIS", " reis (Roland)", "Roland__SDLM__22"}));
    EXPECT_EQ(QApplication::focusWidget(), p->IndexLB);
    EXPECT_FALSE(p->IndexLB->selectionModel()->hasSelection());
    EXPECT_EQ(p->resultAreaText(), "earlier\t(Roland)\t[1]\t\t2\n\n");
    // The notice was up and input blocked while the search ran, and is gone.
    EXPECT_GT(watch.passes, 0);
    EXPECT_EQ(watch.passesWithNotice, watch.passes);
    EXPECT_EQ(watch.passesInRun, watch.passes);
    EXPECT_EQ(tarsivel::ui::WaitDialog::instance(false), nullptr);
    EXPECT_FALSE(tarsivel::ui::LongRun::active());

    // No hit: an empty list, "0", the focus where it was, the area kept.
    p->SearchTF->setFocus();
    search(p, "zzz");
    EXPECT_EQ(p->wordListRowCount(), 0);
    EXPECT_EQ(p->ListCountST->text(), "0");
    EXPECT_EQ(QApplication::focusWidget(), p->SearchTF);
    EXPECT_EQ(p->resultAreaText(), "earlier\t(Roland)\t[1]\t\t2\n\n");

    // Partial search over "All  ", then an empty term: searched like any other.
    p->ModeVBContain->click();
    search(p, "a");
    EXPECT_EQ(p->ListCountST->text(), "13");
    search(p, "");
    EXPECT_EQ(p->ListCountST->text(), "0");
    EXPECT_TRUE(watch.messages.empty());
}

TEST_F(SearchTest, OkReportsAMissingDictionaryAndAlwaysClosesTheWaitNotice) {
    WatchingServices watch;
    tarsivel::ScopedServices scoped(watch);
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    p->DicModeST->setText("0");
    p->DicNameTF->setText("Nowhere");
    search(p, "rei");
    EXPECT_EQ(watch.messages, (std::vector<std::string>{"No dictionary is avaiblable."}));
    EXPECT_EQ(p->ListCountST->text(), "0");
    EXPECT_EQ(tarsivel::ui::WaitDialog::instance(false), nullptr);

    // A failure that ends the search early: the notice is closed and the
    // long run ended all the same.
    p->DicModeST->setText("1");
    p->DicNameTF->setText("All  ");
    p->SearchTF->setText("rei");
    watch.passes = 0;
    watch.throwOnPass = 1;
    EXPECT_THROW(w->OK_Action(p), std::runtime_error);
    EXPECT_EQ(tarsivel::ui::WaitDialog::instance(false), nullptr);
    EXPECT_FALSE(tarsivel::ui::LongRun::active());
}

// ---------------------------------------------------------------------------
// Choosing a word

TEST_F(SearchTest, ChoosingARowReplacesTheAreaWithItsBlocks) {
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    search(p, "rei");
    p->setResultAreaText("old\t(Eneas)\t[1]\t\t1\n\n");
    chooseRow(p, 1);
    EXPECT_EQ(p->resultAreaText(), "reis\t(Roland)\t[2]\t\t1, 4\n\n");
    chooseRow(p, 0);
    EXPECT_EQ(p->resultAreaText(), "reis\t(Eneas)\t[1]\t\t1\n\n");
    // Clearing the selection (as the next search does) changes nothing.
    p->IndexLB->clearSelection();
    EXPECT_EQ(p->resultAreaText(), "reis\t(Eneas)\t[1]\t\t1\n\n");
    search(p, "zzz");
    EXPECT_EQ(p->resultAreaText(), "reis\t(Eneas)\t[1]\t\t1\n\n");
    EXPECT_TRUE(tarsivel::apptest::recorder().messages.empty());
}

// ---------------------------------------------------------------------------
// Keys

TEST_F(SearchTest, KeysInTheListAndTheAreaStartANewTerm) {
    MainWindow* w = shownWindow();
    MainPage* p = w->page(0);
    search(p, "rei");
    p->IndexLB->selectionModel()->setCurrentIndex(p->wordList->index(0, 0), QItemSelectionModel::NoUpdate);
    p->setResultAreaText("text");
    struct Case {
        const char* name;
        bool inList;  // else in the result area
        int key;
        const char* text;
        Qt::KeyboardModifiers mods;
        const char* term;  // the search field afterwards ("" for unchanged "rei")
    };
    const Case cases[] = {
        {"e in the list", true, Qt::Key_E, "e", Qt::NoModifier, "e"},
        {"7 in the area", false, Qt::Key_7, "7", Qt::NoModifier, "7"},
        {"0 in the list", true, Qt::Key_0, "0", Qt::NoModifier, "0"},
        {"Greek small letter", false, Qt::Key_unknown, "\u03B1", Qt::NoModifier, "\u03B1"},
        {"capital E", true, Qt::Key_E, "E", Qt::ShiftModifier, ""},
        {"down arrow", true, Qt::Key_Down, "", Qt::NoModifier, ""},
        {"Return in the list", true, Qt::Key_Return, "\r", Qt::NoModifier, ""},
        {"space in the area", false, Qt::Key_Space, " ", Qt::NoModifier, ""},
        {"comma in the area", false, Qt::Key_Comma, ",", Qt::NoModifier, ""},
        {"Option+x in the area", false, Qt::Key_X, "x", Qt::AltModifier, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->SearchTF->setText("rei");
        p->setResultAreaText("text");
        QWidget* target = c.inList ? static_cast<QWidget*>(p->IndexLB) : p->TextTA;
        target->setFocus();
        tarsivel::apptest::pumpEvents(5);
        key(target, c.key, QString::fromUtf8(c.text), c.mods);
        const QString term = QString::fromUtf8(c.term);
        if (term.isEmpty()) {
            EXPECT_EQ(p->SearchTF->text(), "rei");
            EXPECT_EQ(QApplication::focusWidget(), target);
        } else {
            EXPECT_EQ(p->SearchTF->text(), term);
            EXPECT_EQ(p->SearchTF->cursorPosition(), term.size());
            EXPECT_FALSE(p->SearchTF->hasSelectedText());
            EXPECT_EQ(QApplication::focusWidget(), p->SearchTF);
        }
        EXPECT_EQ(p->IndexLB->currentIndex().row(), 0);  // arrows do not move in the list
        EXPECT_FALSE(p->IndexLB->selectionModel()->hasSelection());
    }
    // A key with Alt reaches the area, and Ctrl+A selects all of it.
    EXPECT_EQ(p->resultAreaText(), "xtext");
    key(p->TextTA, Qt::Key_A, "a", Qt::ControlModifier);
    EXPECT_EQ(p->TextTA->textCursor().selectedText(), "xtext");
    EXPECT_EQ(p->SearchTF->text(), "rei");
}

TEST_F(SearchTest, TabKeepsTheFocusInTheSearchFieldAndReturnSearches) {
    MainWindow* w = shownWindow();
    MainPage* p = w->page(0);
    p->SearchTF->setText("rei");
    p->SearchTF->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(p->SearchTF->selectedText(), "rei");  // getting the focus selects the term
    p->SearchTF->setCursorPosition(1);
    key(p->SearchTF, Qt::Key_Tab, "\t");
    tarsivel::apptest::pumpEvents(5);
    EXPECT_EQ(QApplication::focusWidget(), p->SearchTF);
    EXPECT_EQ(p->SearchTF->selectedText(), "rei");

    // Return (or Enter) in the page's text fields presses OK.
    key(p->SearchTF, Qt::Key_Return, "\r");
    EXPECT_EQ(p->ListCountST->text(), "2");
    p->ModeVBContain->click();
    p->SearchTF->setText("a");
    for (QLineEdit* field : {p->DicTF, p->DicGroupTF}) {
        p->ListCountST->setText("");
        key(field, Qt::Key_Enter, "\r", Qt::KeypadModifier);
        EXPECT_EQ(p->ListCountST->text(), "13");
    }
}

// ---------------------------------------------------------------------------
// The splitter

// Sends the strip a pointer event at strip position y (x is not used).
bool pointer(QWidget* strip, QEvent::Type type, int y, Qt::MouseButtons buttons = Qt::NoButton) {
    const QPointF at(20, y);
    if (type == QEvent::Enter) {
        QEnterEvent e(at, strip->mapToGlobal(at), strip->mapToGlobal(at));
        QApplication::sendEvent(strip, &e);
        return true;
    }
    if (type == QEvent::Leave) {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(strip, &e);
        return true;
    }
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, strip->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(strip, &e);
    return e.isAccepted();
}

TEST_F(SearchTest, SplitterSharesTheHeightWithinItsLimits) {
    MainWindow* w = shownWindow();
    w->mMakeNewPage();
    MainPage* p = w->page(0);
    QWidget* strip = p->Rect;
    const int listTop = p->IndexLB->y();
    const int areaBottom = p->TextTA->geometry().bottom();
    ASSERT_EQ(p->IndexLB->height(), 170);
    ASSERT_EQ(p->TextTA->height(), 190);
    EXPECT_EQ(strip->y(), listTop + 170);

    // Entering spans the strip from the list's top to the area's bottom.
    pointer(strip, QEvent::Enter, 175);
    EXPECT_EQ(strip->y(), listTop);
    EXPECT_EQ(strip->height(), 370);
    // The resize zone is 164 < y < 186 (list height 170).
    struct Zone {
        int y;
        bool in;
    };
    for (const Zone& z : {Zone{164, false}, Zone{165, true}, Zone{175, true}, Zone{185, true}, Zone{186, false}}) {
        pointer(strip, QEvent::MouseMove, z.y);
        EXPECT_EQ(w->pResizeListAndTA, z.in) << z.y;
        EXPECT_EQ(strip->cursor().shape(), z.in ? Qt::SplitVCursor : Qt::ArrowCursor) << z.y;
    }
    // A press outside the zone is not taken and moves nothing.
    EXPECT_FALSE(pointer(strip, QEvent::MouseButtonPress, 150, Qt::LeftButton));
    pointer(strip, QEvent::MouseMove, 100, Qt::LeftButton);
    pointer(strip, QEvent::MouseButtonRelease, 100);
    EXPECT_EQ(p->IndexLB->height(), 170);

    // A drag: the first step moves the list's edge by the distance moved,
    // later ones put it 2 pixels above the pointer; steps past a limit do
    // nothing. The area's bottom edge stays.
    pointer(strip, QEvent::MouseMove, 175);
    ASSERT_TRUE(pointer(strip, QEvent::MouseButtonPress, 175, Qt::LeftButton));
    struct Step {
        int y;
        int list;
    };
    for (const Step& s : {Step{100, 95}, Step{90, 88}, Step{39, 88}, Step{40, 38}, Step{341, 38}, Step{340, 338},
                          Step{200, 198}}) {
        pointer(strip, QEvent::MouseMove, s.y, Qt::LeftButton);
        EXPECT_EQ(p->IndexLB->height(), s.list) << s.y;
        EXPECT_EQ(p->TextTA->y(), listTop + s.list + 9) << s.y;
        EXPECT_EQ(p->TextTA->geometry().bottom(), areaBottom) << s.y;
        EXPECT_EQ(p->IndexLB->y(), listTop);
    }
    EXPECT_EQ(p->TextTA->height(), 370 - 198 - 9);
    pointer(strip, QEvent::MouseButtonRelease, 200);
    pointer(strip, QEvent::Leave, 0);
    EXPECT_EQ(strip->y(), listTop + 198);
    EXPECT_EQ(strip->height(), 10);

    // A second drag after leaving and entering again keeps the bottom edge.
    pointer(strip, QEvent::Enter, 200);
    EXPECT_EQ(strip->height(), 198 + 9 + p->TextTA->height());
    pointer(strip, QEvent::MouseMove, 200);
    ASSERT_TRUE(pointer(strip, QEvent::MouseButtonPress, 200, Qt::LeftButton));
    pointer(strip, QEvent::MouseMove, 120, Qt::LeftButton);
    pointer(strip, QEvent::MouseButtonRelease, 120);
    pointer(strip, QEvent::Leave, 0);
    EXPECT_EQ(p->IndexLB->height(), 118);
    EXPECT_EQ(p->TextTA->geometry().bottom(), areaBottom);

    // The other page keeps its split; a page added now takes page 0's, its
    // strip at its list's bottom edge.
    EXPECT_EQ(w->page(1)->IndexLB->height(), 170);
    EXPECT_EQ(w->page(1)->TextTA->height(), 190);
    w->mMakeNewPage();
    MainPage* fresh = w->page(2);
    EXPECT_EQ(fresh->IndexLB->height(), 118);
    EXPECT_EQ(fresh->TextTA->geometry(), p->TextTA->geometry());
    EXPECT_EQ(fresh->Rect->y(), fresh->IndexLB->y() + 118);
    // The window grows: the split stays, the area takes the new height.
    w->resize(w->width(), w->height() + 40);
    tarsivel::apptest::pumpEvents(20);
    EXPECT_EQ(p->IndexLB->height(), 118);
    EXPECT_EQ(p->TextTA->geometry().bottom(), areaBottom + 40);
}

} // namespace
