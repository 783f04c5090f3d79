// The main window: pages, dictionary and group choice with type-ahead,
// reload, and the preference file.
#include "app_test_support.h"

#include "app/application.h"
#include "gui/session.h"
#include "gui/folders.h"
#include "gui/menubar.h"
#include "core/builder/builder.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/wordlistmodel.h"
#include "support/childprocess.h"
#include "support/decomposed.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;
using tarsivel::ui::MainPage;
using tarsivel::ui::MainWindow;

namespace {

// A store of three dictionaries (built with the builder) and three groups.
struct Store {
    // Both paths are created once by fixtureStore and shared by every MainWindowTest; SetUp points
    // folderRefs at them before each test.
    fs::path dictionaries, groups;
};

// The store is built on the first call only (a function-local static), so every test in the binary
// sees the same three dictionaries and groups. A test that adds a folder to it must remove it
// again, as the reload test does. The names are chosen so that "b" matches two dictionaries
// (Bedford, beta) whatever the case, and "a" matches two groups.
const Store& fixtureStore() {
    static Store store = [] {
        Store s;
        tarsivel::apptest::DictionarySources sources;
        // All three dictionaries get the same short text; only their names matter to these tests.
        for (const char* name : {"Bedford", "beta", "Rome"})
            sources.emplace_back(name, "Li rois est venuz.\nAmor, amor, amor!\n");
        s.dictionaries = tarsivel::apptest::buildDictionaries("mw", sources);
        s.groups = tarsivel::apptest::freshFolder("mw-groups");
        for (const char* g : {"alpha", "Another", "zeta"}) fs::create_directories(s.groups / g);
        return s;
    }();
    return store;
}

// Returns the popup's item texts in order, including the empty separator row of the group popup.
std::vector<std::string> rows(const QComboBox* popup) {
    std::vector<std::string> out;
    for (int i = 0; i < popup->count(); ++i) out.push_back(popup->itemText(i).toStdString());
    return out;
}

// The press and release go straight to the widget through sendEvent, so they are handled at once,
// whether or not the widget has focus or is shown.
void type(QWidget* w, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

void typeText(QWidget* w, const QString& text) {
    // The key code comes from the upper-case letter, while the event text keeps the character as
    // typed. So "beD" reaches the field as b, e, D.
    for (QChar c : text) type(w, QKeySequence(QString(c).toUpper())[0].key(), QString(c));
}

// Reads the whole file as bytes; a missing file gives an empty string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class MainWindowTest : public ::testing::Test {
protected:
    // Each test gets a fresh support folder, so no preference file exists until a test writes one.
    // The recorder also starts each test empty.
    void SetUp() override {
        // Kept so that TearDown can undo any test that repoints a folder.
        saved_ = tarsivel::ui::folderRefs();
        const Store& s = fixtureStore();
        auto& refs = tarsivel::ui::folderRefs();
        refs.dictionaryFolder = s.dictionaries;
        refs.dictionaryGroupFolder = s.groups;
        refs.supportFolder = tarsivel::apptest::freshFolder("mw-support");
        tarsivel::apptest::resetRecorder();
    }
    void TearDown() override {
        // instance(false) creates no window just to delete it. Tests that closed the window leave
        // it null here.
        if (MainWindow* w = MainWindow::instance(false)) delete w;
        tarsivel::apptest::closeAllWindows();
        // Restored last, after every window is gone.
        tarsivel::ui::folderRefs() = saved_;
    }

    // The file the window reads on opening and writes on closing.
    fs::path prefFile() const { return tarsivel::ui::folderRefs().supportFolder / "MainWindowPref"; }
    void writePref(const std::string& content) const { std::ofstream(prefFile(), std::ios::binary) << content; }

    // A shown, active window (focus tests).
    MainWindow* shownWindow() {
        // Show, activate and a short event pump come before any focus check, because focus only
        // lands in an active window.
        MainWindow* w = MainWindow::instance();
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        tarsivel::apptest::pumpEvents(20);
        return w;
    }

    // Pumps events in 10 ms steps until cond holds or ms have passed. It then checks once more, so
    // a condition met during the last pump still counts.
    static bool waitFor(const std::function<bool()>& cond, int ms) {
        QElapsedTimer t;
        t.start();
        while (!cond() && t.elapsed() < ms) tarsivel::apptest::pumpEvents(10);
        return cond();
    }

    // The folder references as they were before SetUp changed them.
    tarsivel::ui::FolderRefs saved_;
};

// ---------------------------------------------------------------------------
// Opening, pages and menu items

TEST_F(MainWindowTest, OpensWithOnePageOnTheAllDictionariesEntry) {
    // instance() creates the window on the first call and returns the same pointer afterwards, as
    // the next expectation checks.
    MainWindow* w = MainWindow::instance();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(MainWindow::instance(), w);
    EXPECT_EQ(w->pTabPanelCount, 1);
    EXPECT_EQ(w->TB->count(), 1);
    EXPECT_EQ(w->TB->tabText(0), "Panel-1");
    MainPage* p = w->page(0);
    EXPECT_EQ(rows(p->DicPU), (std::vector<std::string>{"Bedford", "beta", "Rome"}));
    // The group popup starts with "All  " (two trailing spaces) and an empty separator row before
    // the groups; index 0 selects All.
    EXPECT_EQ(rows(p->DicGroupPU), (std::vector<std::string>{"All  ", "", "alpha", "Another", "zeta"}));
    EXPECT_EQ(p->DicGroupPU->currentIndex(), 0);
    // With the group popup on All, no dictionary row is selected.
    EXPECT_EQ(p->DicPU->currentIndex(), -1);
    EXPECT_EQ(p->DicNameTF->text(), "All  ");
    // DicModeST reads "1" while a group or All is chosen and "0" for a single dictionary, as the
    // choice tests below show.
    EXPECT_EQ(p->DicModeST->text(), "1");
    EXPECT_EQ(p->SearchTypeST->text(), "1");
    EXPECT_TRUE(p->ModeVBStart->isChecked());
    EXPECT_EQ(p->lineBVValue(), 1);
    EXPECT_FALSE(p->DicModeST->isVisibleTo(w));
    EXPECT_FALSE(p->SearchTypeST->isVisibleTo(w));
    EXPECT_EQ(w->windowTitle(), "Tarsivel");
    // 489 by 546 is the content size used when no preference file exists.
    EXPECT_EQ(w->prefGeometry().size(), QSize(489, 546));

    QAction* sw = tarsivel::ui::menuItem(w, "WindowSwitchtab");
    ASSERT_NE(sw, nullptr);
    // Switch tab stays disabled while there is only one page.
    EXPECT_FALSE(sw->isEnabled());
    EXPECT_TRUE(tarsivel::ui::menuItem(w, "DicMenu")->isEnabled());
    EXPECT_TRUE(tarsivel::apptest::recorder().messages.empty());

    // The switch handler with one page changes nothing and answers true.
    EXPECT_TRUE(w->menuAction("windowswitchtab"));
    EXPECT_EQ(w->currentPage(), 0);
    EXPECT_FALSE(w->menuAction("FileQuit"));
}

TEST_F(MainWindowTest, PageControlsKeepTheirPlaces) {
    MainWindow* w = shownWindow();
    MainPage* p = w->page(0);
    // Maps a control's rectangle into central-widget coordinates, so controls with different
    // parents can be compared.
    auto inWindow = [w](QWidget* c) { return QRect(c->mapTo(w->centralWidget(), QPoint(0, 0)), c->size()); };
    // The rows of the form, left to right and top to bottom.
    EXPECT_LT(inWindow(p->ModeVBIntegral).right(), inWindow(p->ModeVBStart).left() + 1);
    EXPECT_LT(inWindow(p->ModeVBStart).right(), inWindow(p->ModeVBContain).left());
    EXPECT_LT(inWindow(p->ModeVBContain).right(), inWindow(p->ModeVBEnd).left());
    EXPECT_LT(inWindow(p->ModeVBEnd).right(), inWindow(p->ModeVBRegEx).left());
    EXPECT_LT(inWindow(p->DicPU).bottom(), inWindow(p->DicGroupPU).top());
    EXPECT_LT(inWindow(p->SearchTF).right(), inWindow(p->OK).left());
    EXPECT_LT(inWindow(p->DicNameTF).bottom(), inWindow(p->IndexLB).top());
    EXPECT_LE(inWindow(p->IndexLB).bottom(), inWindow(p->Rect).top());
    EXPECT_LE(inWindow(p->Rect).bottom(), inWindow(p->TextTA).top());
    // Everything of the page lies inside the page.
    for (QWidget* c : std::initializer_list<QWidget*>{p->ST1, p->ST2, p->ST3, p->ModeVBRegEx, p->OK, p->AndBV,
                                                      p->IndexLB, p->TextTA}) {
        EXPECT_TRUE(p->rect().contains(c->geometry())) << c->metaObject()->className();
    }
    EXPECT_LT(inWindow(w->TB).bottom(), inWindow(w->NewTB).top());

    // Locked edges: the list widens, the result area grows both ways, the
    // buttons stay.
    const QRect list = p->IndexLB->geometry(), area = p->TextTA->geometry(), ok = p->OK->geometry();
    const QRect newTB = inWindow(w->NewTB);
    w->resize(w->width() + 100, w->height() + 50);
    tarsivel::apptest::pumpEvents(20);
    EXPECT_EQ(p->IndexLB->width(), list.width() + 100);
    EXPECT_EQ(p->IndexLB->height(), list.height());
    EXPECT_EQ(p->TextTA->width(), area.width() + 100);
    EXPECT_EQ(p->TextTA->height(), area.height() + 50);
    EXPECT_EQ(p->OK->geometry(), ok);
    // The new-tab button sits below the tab panel and moves down by the added 50.
    EXPECT_EQ(inWindow(w->NewTB).top(), newTB.top() + 50);
}

TEST_F(MainWindowTest, NewPagesStartFreshAndSwitchTabWraps) {
    MainWindow* w = MainWindow::instance();
    MainPage* p0 = w->page(0);
    // Page 0 as preferences or the user may have left it.
    p0->ModeVBStart->setChecked(false);
    p0->ModeVBEnd->setChecked(true);
    p0->SearchTypeST->setText("3");
    p0->DicPU->setCurrentIndex(2);
    p0->ListCountST->setText("12");
    p0->TextTA->setPlainText("amor\t(Rome)\t[1]\t\t2\n\n");
    // Rows in page 0's word list, so the new pages can be checked to start with an empty one.
    p0->wordList->setRows({{"amor", "amor", "Rome__SDLM__2"}, {"amors", "amors", "Rome__SDLM__3"}});

    // The button, the menu action and the method each add one page, giving four in all.
    w->NewTB->click();
    EXPECT_TRUE(w->menuAction("WindowNewtab"));
    w->mMakeNewPage();
    EXPECT_EQ(w->pTabPanelCount, 4);
    ASSERT_EQ(w->TB->count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w->TB->tabText(i), QString("Panel-%1").arg(i + 1));
    // Adding pages leaves page 0 current.
    EXPECT_EQ(w->currentPage(), 0);
    EXPECT_TRUE(tarsivel::ui::menuItem(w, "WindowSwitchtab")->isEnabled());

    for (int i = 1; i < 4; ++i) {
        MainPage* p = w->page(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->index(), i);
        EXPECT_TRUE(p->ModeVBStart->isChecked());
        EXPECT_FALSE(p->ModeVBEnd->isChecked());
        EXPECT_EQ(p->SearchTypeST->text(), "1");
        EXPECT_EQ(p->DicModeST->text(), "1");
        EXPECT_EQ(p->DicNameTF->text(), "All  ");
        EXPECT_EQ(p->DicGroupPU->currentIndex(), 0);
        EXPECT_EQ(p->DicPU->currentIndex(), -1);
        EXPECT_EQ(rows(p->DicPU), rows(p0->DicPU));
        EXPECT_EQ(p->ListCountST->text(), "0");
        EXPECT_EQ(p->wordListRowCount(), 0);
        EXPECT_TRUE(p->TextTA->toPlainText().isEmpty());
        EXPECT_EQ(p->lineBVValue(), 1);
        EXPECT_EQ(p->IndexLB->size(), p0->IndexLB->size());
        EXPECT_EQ(p->TextTA->geometry(), p0->TextTA->geometry());
    }
    // Page 0 kept its own state.
    EXPECT_EQ(p0->DicNameTF->text(), "Rome");
    EXPECT_EQ(p0->DicModeST->text(), "0");

    // Switch tab: 0 -> 1, and from the last page back to 0.
    EXPECT_TRUE(w->menuAction("WindowSwitchtab"));
    EXPECT_EQ(w->currentPage(), 1);
    // From the last page (3 of 4), Switch tab wraps back to page 0.
    w->TB->setCurrentIndex(3);
    EXPECT_TRUE(w->menuAction("WindowSwitchtab"));
    EXPECT_EQ(w->currentPage(), 0);
}

TEST_F(MainWindowTest, SwitchingPagesFocusesTheSearchField) {
    MainWindow* w = shownWindow();
    w->mMakeNewPage();
    w->page(1)->SearchTF->setText("amor");
    // Switches from page 0 to page 1.
    w->menuAction("WindowSwitchtab");
    tarsivel::apptest::pumpEvents(10);
    EXPECT_EQ(QApplication::focusWidget(), w->page(1)->SearchTF);
    // The field's existing text is selected, so typing replaces it.
    EXPECT_EQ(w->page(1)->SearchTF->selectedText(), "amor");
}

TEST_F(MainWindowTest, SwitchingPagesKeepsATypeAheadFieldAsItWas) {
    MainWindow* w = shownWindow();
    w->mMakeNewPage();
    w->TB->setCurrentIndex(1);
    MainPage* p1 = w->page(1);
    // A mouse focus reason counts as entering the field, which empties it, so the typing starts on
    // an empty field.
    p1->DicTF->setFocus(Qt::MouseFocusReason);
    tarsivel::apptest::pumpEvents(5);
    typeText(p1->DicTF, "b");
    ASSERT_EQ(rows(p1->DicPU), (std::vector<std::string>{"Bedford", "beta"}));
    // Away and back with Switch tab: the tab panel hands the focus back to
    // the field first, which must not count as a new visit.
    w->menuAction("WindowSwitchtab");
    tarsivel::apptest::pumpEvents(5);
    w->menuAction("WindowSwitchtab");
    tarsivel::apptest::pumpEvents(5);
    ASSERT_EQ(w->currentPage(), 1);
    EXPECT_EQ(p1->DicTF->text(), "b");
    EXPECT_EQ(rows(p1->DicPU), (std::vector<std::string>{"Bedford", "beta"}));
    EXPECT_EQ(QApplication::focusWidget(), p1->SearchTF);
    // A real visit still empties it.
    p1->DicTF->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(p1->DicTF->text(), "");
}

TEST_F(MainWindowTest, NewPageTakesPageZerosCurrentSplit) {
    MainWindow* w = shownWindow();
    w->resize(w->width() + 120, w->height() + 40);
    tarsivel::apptest::pumpEvents(20);
    MainPage* p0 = w->page(0);
    // As if the splitter had been dragged on page 0.
    p0->IndexLB->setGeometry(p0->IndexLB->geometry().adjusted(0, 0, 0, 30));
    p0->TextTA->setGeometry(p0->TextTA->geometry().adjusted(0, 30, 0, 0));
    w->mMakeNewPage();
    MainPage* p1 = w->page(1);
    EXPECT_EQ(p1->IndexLB->size(), p0->IndexLB->size());
    EXPECT_EQ(p1->TextTA->geometry(), p0->TextTA->geometry());
    EXPECT_EQ(p1->IndexLB->pos(), p0->IndexLB->pos() );
    // Shown later, the page keeps that geometry.
    w->TB->setCurrentIndex(1);
    // Showing the page after an event pump must not lay it out again.
    tarsivel::apptest::pumpEvents(20);
    EXPECT_EQ(p1->TextTA->geometry(), p0->TextTA->geometry());
}

// ---------------------------------------------------------------------------
// Dictionary and group choice

TEST_F(MainWindowTest, ChoosingInOnePopupClearsTheOther) {
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    // Row 1 is beta. Choosing a dictionary clears the group popup.
    p->DicPU->setCurrentIndex(1);
    EXPECT_EQ(p->DicNameTF->text(), "beta");
    EXPECT_EQ(p->DicModeST->text(), "0");
    EXPECT_EQ(p->DicGroupPU->currentIndex(), -1);

    // Row 3 of the group popup is Another, after All and the separator.
    p->DicGroupPU->setCurrentIndex(3);
    EXPECT_EQ(p->DicNameTF->text(), "Another");
    EXPECT_EQ(p->DicModeST->text(), "1");
    EXPECT_EQ(p->DicPU->currentIndex(), -1);

    // Rebuilding a popup keeps the page's choice.
    w->mMakeDicGroupMenu(0);
    w->mMakeDictionaryMenu(0);
    EXPECT_EQ(p->DicGroupPU->currentIndex(), -1);
    EXPECT_EQ(p->DicNameTF->text(), "Another");
    EXPECT_EQ(p->DicModeST->text(), "1");
}

TEST_F(MainWindowTest, TypeAheadNarrowsTheDictionaryPopupAndHandsOverToTheSearchField) {
    MainWindow* w = shownWindow();
    MainPage* p = w->page(0);
    // Text already in the field, so the handover can be checked to select it.
    p->SearchTF->setText("old term");
    p->DicTF->setFocus();
    typeText(p->DicTF, "b");
    EXPECT_EQ(rows(p->DicPU), (std::vector<std::string>{"Bedford", "beta"}));
    // "be" still matches both names; while two rows are left, nothing is chosen.
    typeText(p->DicTF, "e");
    EXPECT_EQ(rows(p->DicPU), (std::vector<std::string>{"Bedford", "beta"}));
    EXPECT_EQ(p->DicNameTF->text(), "All  ");
    // "beD" matches only Bedford, whatever the case. The one remaining row is chosen, the search
    // field is disabled and Timer1 starts.
    typeText(p->DicTF, "D");
    EXPECT_EQ(rows(p->DicPU), (std::vector<std::string>{"Bedford"}));
    EXPECT_EQ(p->DicPU->currentIndex(), 0);
    EXPECT_EQ(p->DicNameTF->text(), "Bedford");
    EXPECT_EQ(p->DicModeST->text(), "0");
    EXPECT_EQ(p->DicGroupPU->currentIndex(), -1);
    EXPECT_EQ(p->DicTF->text(), "beD");
    EXPECT_FALSE(p->SearchTF->isEnabled());
    EXPECT_TRUE(w->Timer1->isActive());

    // When Timer1 fires, the search field is enabled again and focused with its text selected. The
    // 2000 ms is only a ceiling for the wait.
    ASSERT_TRUE(waitFor([&] { return p->SearchTF->isEnabled(); }, 2000));
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(QApplication::focusWidget(), p->SearchTF);
    EXPECT_EQ(p->SearchTF->selectedText(), "old term");
}

TEST_F(MainWindowTest, TypeAheadWithoutMatchBringsEverythingBack) {
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    // No dictionary starts with x, so the character is dropped and all three rows come back.
    typeText(p->DicTF, "x");
    EXPECT_EQ(p->DicTF->text(), "");
    EXPECT_EQ(rows(p->DicPU), (std::vector<std::string>{"Bedford", "beta", "Rome"}));
    typeText(p->DicGroupTF, "q");
    EXPECT_EQ(p->DicGroupTF->text(), "");
    // Five rows: All, the separator and three groups.
    EXPECT_EQ(p->DicGroupPU->count(), 5);
    EXPECT_EQ(p->DicNameTF->text(), "All  ");
    // Without a single match, no timer is started.
    EXPECT_FALSE(w->Timer1->isActive());
}

TEST_F(MainWindowTest, GroupTypeAheadKeepsTheAllEntryButNeverTheSeparator) {
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    // "a" matches All as well as alpha and Another; the separator row is left out.
    typeText(p->DicGroupTF, "a");
    EXPECT_EQ(rows(p->DicGroupPU), (std::vector<std::string>{"All  ", "alpha", "Another"}));
    // "an" leaves one group: it becomes the page's choice.
    typeText(p->DicGroupTF, "n");
    EXPECT_EQ(rows(p->DicGroupPU), (std::vector<std::string>{"Another"}));
    EXPECT_EQ(p->DicNameTF->text(), "Another");
    EXPECT_EQ(p->DicModeST->text(), "1");
    EXPECT_FALSE(p->SearchTF->isEnabled());

    // Backspace rebuilds the group list, then the shorter text filters it.
    type(p->DicGroupTF, Qt::Key_Backspace);
    EXPECT_EQ(p->DicGroupTF->text(), "a");
    EXPECT_EQ(rows(p->DicGroupPU), (std::vector<std::string>{"All  ", "alpha", "Another"}));
}

// Names stored decomposed are found by the letters a keyboard types
// (composed) in both type-aheads; the chosen name shows from its beginning.
TEST_F(MainWindowTest, TypeAheadFindsDecomposedNamesAndTheChoiceShowsItsBeginning) {
    // The folders are repointed at fresh ones for this test only; TearDown restores them.
    auto& refs = tarsivel::ui::folderRefs();
    refs.dictionaryFolder = tarsivel::apptest::freshFolder("mw-nfc-dics");
    refs.dictionaryGroupFolder = tarsivel::apptest::freshFolder("mw-nfc-groups");
    // The names on disk are written in decomposed form, while the typed text below is composed.
    const std::string dic = tarsivel::test::decomposed(
        "Th\u00E8bes, le roman d'\u00C9t\u00E9ocle et Polynice, \u00E9dition de Guy Raynaud de Lage");
    const std::string group = tarsivel::test::decomposed("\u00C9popees");
    fs::create_directories(refs.dictionaryFolder / dic);
    fs::create_directories(refs.dictionaryFolder / "Troie");
    fs::create_directories(refs.dictionaryGroupFolder / group);
    fs::create_directories(refs.dictionaryGroupFolder / "Essais");
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    // Three composed characters match the decomposed name. As the only match it is chosen, and its
    // long text is shown from position 0.
    typeText(p->DicTF, QString::fromUtf8("th\u00E8"));
    EXPECT_EQ(rows(p->DicPU), std::vector<std::string>{dic});
    EXPECT_EQ(p->DicNameTF->text().toStdString(), dic);
    EXPECT_EQ(p->DicNameTF->cursorPosition(), 0);
    // The group filter's choice replaces the dictionary choice in the name field.
    typeText(p->DicGroupTF, QString::fromUtf8("\u00E9"));
    EXPECT_EQ(rows(p->DicGroupPU), std::vector<std::string>{group});
    EXPECT_EQ(p->DicNameTF->text().toStdString(), group);
    EXPECT_EQ(p->DicNameTF->cursorPosition(), 0);
    // Choosing through the popup also leaves the cursor at 0.
    p->DicPU->setCurrentIndex(0);
    EXPECT_EQ(p->DicNameTF->cursorPosition(), 0);
    EXPECT_TRUE(tarsivel::apptest::recorder().messages.empty());
}

// Tabbing through the name field selects the whole name and shows its end;
// once the focus moves on, the name shows from its beginning again. A menu
// opened from the field keeps its selection for Copy.
TEST_F(MainWindowTest, TheNameFieldShowsItsBeginningAgainWhenTheFocusMovesOn) {
    auto& refs = tarsivel::ui::folderRefs();
    refs.dictionaryFolder = tarsivel::apptest::freshFolder("mw-long-name-dics");
    // The name is longer than the field, so its beginning and its end cannot both show.
    const QString name = QString::fromUtf8(
        "Otinel, chanson de geste du XIII\u1d49 si\u00E8cle d'apr\u00E8s le manuscrit du Vatican");
    fs::create_directories(refs.dictionaryFolder / name.toStdString());
    MainWindow* w = shownWindow();
    MainPage* p = w->page(0);
    p->DicPU->setCurrentIndex(0);
    ASSERT_EQ(p->DicNameTF->text(), name);

    // Tab focus selects the whole name.
    p->DicNameTF->setFocus(Qt::TabFocusReason);
    tarsivel::apptest::pumpEvents(5);
    ASSERT_EQ(p->DicNameTF->selectedText(), name);
    // A focus-out with PopupFocusReason, as a context menu sends, must leave the selection in
    // place for Copy.
    QFocusEvent toMenu(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(p->DicNameTF, &toMenu);
    EXPECT_EQ(p->DicNameTF->selectedText(), name);

    // Tabbing on sends a focus-out with TabFocusReason. After it the name shows from its
    // beginning, with no selection.
    p->IndexLB->setFocus(Qt::TabFocusReason);
    tarsivel::apptest::pumpEvents(5);
    EXPECT_EQ(p->DicNameTF->cursorPosition(), 0);
    EXPECT_FALSE(p->DicNameTF->hasSelectedText());
}

TEST_F(MainWindowTest, BackspaceInTheDictionaryFieldRestoresThePopupAndKeepsTheText) {
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    // "be" leaves Bedford and beta.
    typeText(p->DicTF, "be");
    ASSERT_EQ(p->DicPU->count(), 2);
    // Backspace brings back all three rows, but the text stays "be" and no row is selected.
    type(p->DicTF, Qt::Key_Backspace);
    EXPECT_EQ(p->DicTF->text(), "be");
    EXPECT_EQ(p->DicPU->count(), 3);
    EXPECT_EQ(p->DicPU->currentIndex(), -1);
}

TEST_F(MainWindowTest, ArrowKeysMoveThroughThePopups) {
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    // One key press, with the row and name expected after it.
    struct Step {
        QLineEdit* field;
        int key;
        int expectedRow;
        const char* expectedName;
    };
    const Step steps[] = {
        {p->DicTF, Qt::Key_Down, 0, "Bedford"},  // none selected: the first row
        {p->DicTF, Qt::Key_Down, 1, "beta"},
        {p->DicTF, Qt::Key_Down, 2, "Rome"},
        {p->DicTF, Qt::Key_Down, 2, "Rome"},     // stays on the last row
        {p->DicTF, Qt::Key_Up, 1, "beta"},
        {p->DicTF, Qt::Key_Up, 0, "Bedford"},
        {p->DicTF, Qt::Key_Up, 0, "Bedford"},     // stays on row 0
        {p->DicGroupTF, Qt::Key_Down, 0, "All  "},
        {p->DicGroupTF, Qt::Key_Down, 2, "alpha"},  // the separator is stepped over
        {p->DicGroupTF, Qt::Key_Up, 0, "All  "},
    };
    // Each step sends one key to a filter field, then checks that field's popup and the shared
    // name field.
    for (const Step& s : steps) {
        type(s.field, s.key);
        QComboBox* popup = s.field == p->DicTF ? p->DicPU : p->DicGroupPU;
        EXPECT_EQ(popup->currentIndex(), s.expectedRow) << s.expectedName;
        EXPECT_EQ(p->DicNameTF->text().toStdString(), s.expectedName);
    }
    EXPECT_EQ(p->DicPU->currentIndex(), -1);  // the group choice cleared it
    EXPECT_EQ(p->DicModeST->text(), "1");
}

TEST_F(MainWindowTest, ArrowKeysOverAnEmptyStore) {
    auto& refs = tarsivel::ui::folderRefs();
    // An empty dictionary folder and an empty group folder, for this test only.
    refs.dictionaryFolder = tarsivel::apptest::freshFolder("mw-empty-dics");
    refs.dictionaryGroupFolder = tarsivel::apptest::freshFolder("mw-empty-groups");
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    EXPECT_EQ(p->DicPU->count(), 0);
    // Even an empty group folder gives All and the separator.
    EXPECT_EQ(rows(p->DicGroupPU), (std::vector<std::string>{"All  ", ""}));
    // Passed on to the field in DicTF, consumed in DicGroupTF. A line edit
    // ignores the down arrow, so a key that reached it comes back unaccepted
    // while a consumed one keeps the accepted flag it was sent with.
    auto passedOn = [](QLineEdit* field) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        down.setAccepted(true);
        QApplication::sendEvent(field, &down);
        return !down.isAccepted();
    };
    // With no dictionaries, Down in DicTF reaches the line edit. DicGroupTF consumes it even
    // though only All and the separator are there.
    EXPECT_TRUE(passedOn(p->DicTF));
    EXPECT_FALSE(passedOn(p->DicGroupTF));
    EXPECT_EQ(p->DicPU->currentIndex(), -1);
    // Anything typed into the dictionary filter vanishes at once.
    typeText(p->DicTF, "a");
    EXPECT_EQ(p->DicTF->text(), "");
    // The group filter never picks the separator.
    typeText(p->DicGroupTF, "a");
    // Since the separator is never picked, only All is left.
    EXPECT_EQ(rows(p->DicGroupPU), (std::vector<std::string>{"All  "}));
    EXPECT_EQ(p->DicNameTF->text(), "All  ");
}

TEST_F(MainWindowTest, EnteringAFilterFieldEmptiesIt) {
    MainWindow* w = shownWindow();
    MainPage* p = w->page(0);
    typeText(p->DicTF, "be");
    ASSERT_EQ(p->DicPU->count(), 2);
    // Moving focus away first makes the later mouse focus a new entry into the field.
    p->SearchTF->setFocus(Qt::OtherFocusReason);
    p->DicTF->setFocus(Qt::MouseFocusReason);
    tarsivel::apptest::pumpEvents(10);
    // Entering the field emptied it and restored all three rows.
    EXPECT_EQ(p->DicTF->text(), "");
    EXPECT_EQ(p->DicPU->count(), 3);
}

TEST_F(MainWindowTest, TabInAFilterFieldGoesToTheSearchField) {
    MainWindow* w = shownWindow();
    MainPage* p = w->page(0);
    p->SearchTF->setText("rois");
    // For both filter fields, Tab goes straight to the search field with its text selected.
    for (QLineEdit* field : {p->DicTF, p->DicGroupTF}) {
        field->setFocus(Qt::MouseFocusReason);
        tarsivel::apptest::pumpEvents(5);
        type(field, Qt::Key_Tab);
        tarsivel::apptest::pumpEvents(5);
        EXPECT_EQ(QApplication::focusWidget(), p->SearchTF);
        EXPECT_EQ(p->SearchTF->selectedText(), "rois");
    }
}

TEST_F(MainWindowTest, TimerReenablesTheSearchFieldOfThePageItStartedFor) {
    MainWindow* w = shownWindow();
    w->mMakeNewPage();
    MainPage* p0 = w->page(0);
    // "r" leaves Rome alone, which disables page 0's search field and starts the timer.
    typeText(p0->DicTF, "r");  // Rome alone
    ASSERT_FALSE(p0->SearchTF->isEnabled());
    w->TB->setCurrentIndex(1);  // another page is shown before the timer fires
    // The timer fires while page 1 is current. It still re-enables page 0's field, and the focus
    // goes to the current page's search field.
    ASSERT_TRUE(waitFor([&] { return !w->Timer1->isActive(); }, 2000));
    EXPECT_TRUE(p0->SearchTF->isEnabled());
    EXPECT_TRUE(w->page(1)->SearchTF->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), w->page(1)->SearchTF);
}

TEST_F(MainWindowTest, ReloadRebuildsEveryPageAndKeepsTheChoices) {
    MainWindow* w = MainWindow::instance();
    w->mMakeNewPage();
    w->mMakeNewPage();
    // Page 1 chooses Rome (row 2); page 2 keeps All.
    w->page(1)->DicPU->setCurrentIndex(2);
    // A fourth group is added to the shared store before the reload. It is removed afterwards so
    // later tests see three groups.
    const fs::path added = tarsivel::ui::folderRefs().dictionaryGroupFolder / "beta-group";
    fs::create_directories(added);
    EXPECT_TRUE(w->menuAction("DictionaryReload"));
    fs::remove_all(added);
    for (int i = 0; i < 3; ++i) {
        MainPage* p = w->page(i);
        EXPECT_EQ(p->DicPU->currentIndex(), -1);
        EXPECT_EQ(p->DicGroupPU->currentIndex(), -1);
        // Six rows: All, the separator and four groups, so the reload read the folder again.
        EXPECT_EQ(p->DicGroupPU->count(), 6);
    }
    // Both popups are at -1 after the reload, yet each page kept its name: Rome on page 1, All on
    // page 2.
    EXPECT_EQ(w->page(1)->DicNameTF->text(), "Rome");
    EXPECT_EQ(w->page(2)->DicNameTF->text(), "All  ");
    EXPECT_EQ(tarsivel::apptest::recorder().messages,
              (std::vector<std::string>{"The dictionaries and dictionary groupes are reloaded."}));
}

// At namespace scope, so the opener lambdas, which capture nothing, can record the folders they
// are given.
std::vector<fs::path> gOpened;

TEST_F(MainWindowTest, DictionaryMenuOpensTheStoreFolders) {
    gOpened.clear();
    // An opener that records the path and reports success; no message is expected.
    tarsivel::ui::setFolderOpener([](const fs::path& p) {
        gOpened.push_back(p);
        return true;
    });
    MainWindow* w = MainWindow::instance();
    EXPECT_TRUE(w->menuAction("DictionaryOpendictionaryfolder"));
    EXPECT_TRUE(w->menuAction("DICTIONARYOPENDICTIONARYGROUPFOLDER"));
    EXPECT_EQ(gOpened, (std::vector<fs::path>{tarsivel::ui::folderRefs().dictionaryFolder,
                                               tarsivel::ui::folderRefs().dictionaryGroupFolder}));
    EXPECT_TRUE(tarsivel::apptest::recorder().messages.empty());

    // No file manager can be started: the user is told, with the folder's path.
    tarsivel::ui::setFolderOpener([](const fs::path&) { return false; });
    EXPECT_TRUE(w->menuAction("DictionaryOpendictionaryfolder"));
    EXPECT_TRUE(w->menuAction("DictionaryOpendictionaryGroupFolder"));
    // nullptr puts back the default opener used below.
    tarsivel::ui::setFolderOpener(nullptr);
    const auto cannotOpen = [](const fs::path& p) {
        return "The folder \"" + p.string() + "\" could not be opened: no file manager could be started.";
    };
    EXPECT_EQ(tarsivel::apptest::recorder().messages,
              (std::vector<std::string>{cannotOpen(tarsivel::ui::folderRefs().dictionaryFolder),
                                        cannotOpen(tarsivel::ui::folderRefs().dictionaryGroupFolder)}));

    // The default opener runs the desktop's xdg-open, here one that finds no
    // file manager (it ends with status 3) and one that opens the folder.
    const fs::path bin = tarsivel::apptest::freshFolder("mw-opener");
    // Puts only bin on PATH, so the default opener finds the script written there. The destructor
    // restores the old PATH when the test ends, even after a failed ASSERT.
    struct OnlyOnPath {
        QByteArray saved = qgetenv("PATH");
        explicit OnlyOnPath(const fs::path& dir) { qputenv("PATH", QByteArray::fromStdString(dir.string())); }
        ~OnlyOnPath() { qputenv("PATH", saved); }
    } onlyBin(bin);
    for (int status : {3, 0}) {
        tarsivel::apptest::resetRecorder();
        const fs::path ran = bin / ("ran-" + std::to_string(status));
        // The script writes its first argument, the folder, to a file named after the status, then
        // exits with that status.
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$1\" > '" << ran.string() << "'\nexit " << status << "\n";
        // owner_all includes the execute bit the script needs in order to run.
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        EXPECT_TRUE(w->menuAction("DictionaryOpendictionaryGroupFolder"));
        // The script runs after menuAction has returned, so the test waits up to 5000 ms for its
        // file.
        ASSERT_TRUE(waitFor([&] { return fs::exists(ran); }, 5000)) << status;
        if (status != 0) {
            // With status 3, the failure message also arrives only later.
            EXPECT_TRUE(waitFor([] { return !tarsivel::apptest::recorder().messages.empty(); }, 5000));
            EXPECT_EQ(tarsivel::apptest::recorder().messages,
                      std::vector<std::string>{cannotOpen(tarsivel::ui::folderRefs().dictionaryGroupFolder)});
        } else {
            // With status 0, 300 ms of events must bring no message.
            tarsivel::apptest::pumpEvents(300);
            EXPECT_TRUE(tarsivel::apptest::recorder().messages.empty());
        }
        std::ifstream in(ran);
        std::string opened;
        std::getline(in, opened);
        // The script received the group folder's path as its argument.
        EXPECT_EQ(opened, tarsivel::ui::folderRefs().dictionaryGroupFolder.string());
    }
}

// ---------------------------------------------------------------------------
// Preferences

TEST_F(MainWindowTest, ClosingWritesPageZerosPreferences) {
    MainWindow* w = MainWindow::instance();
    // The geometry is set directly. Then page 1 is made current with its own search type, to show
    // that only page 0 is saved.
    w->setPrefGeometry(QRect(120, 60, 600, 550));
    w->mMakeNewPage();
    w->TB->setCurrentIndex(1);
    MainPage* p0 = w->page(0);
    p0->ModeVBStart->setChecked(false);
    p0->ModeVBEnd->setChecked(true);
    p0->setLineBVValue(2);
    p0->SearchTypeST->setText("3");
    w->page(1)->SearchTypeST->setText("4");
    // Closing writes the file. After the event pump the window is gone and instance(false) returns
    // null.
    w->close();
    tarsivel::apptest::pumpEvents(0);
    EXPECT_EQ(MainWindow::instance(false), nullptr);
    EXPECT_EQ(readFile(prefFile()), "120\n60\n600\n550\n-1\n-1\n-1\n1\n-1\n2\n3\n");
    // No temporary file is left beside it.
    int files = 0;
    // The support folder is fresh for each test, so a single entry means only the preference file.
    for (const auto& e : fs::directory_iterator(prefFile().parent_path())) (void)e, ++files;
    EXPECT_EQ(files, 1);

    // Read back by the next window.
    MainWindow* again = MainWindow::instance();
    EXPECT_EQ(again->prefGeometry(), QRect(120, 60, 600, 550));
    EXPECT_TRUE(again->page(0)->ModeVBEnd->isChecked());
    EXPECT_FALSE(again->page(0)->ModeVBStart->isChecked());
    EXPECT_EQ(again->page(0)->lineBVValue(), 2);
    EXPECT_EQ(again->page(0)->SearchTypeST->text(), "3");
    EXPECT_EQ(again->preferenceValues(), (std::vector<int>{120, 60, 600, 550, -1, -1, -1, 1, -1, 2, 3}));
}

TEST_F(MainWindowTest, PreferenceFilesOfEveryShapeReadSafely) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        const char* name;
        std::string content;
        QRect geometry;               // expected content geometry
        std::vector<bool> pressed;    // Exact, Prefix, Partial, Suffix, RegEx
        int context;
        const char* searchType;
    };
    // One pixel wider and one pixel taller than the primary screen.
    const std::string wide = std::to_string(screen.width() + 1);
    const std::string high = std::to_string(screen.height() + 1);
    // What the cases fix: a short file leaves the values past its end unpressed, 0 and "0"; only 1
    // presses a button, 2 does not; the context is limited to 0..10 (99 gives 10, -7 gives 0);
    // CRLF reads like LF; a huge left becomes 0 and a huge search type "0"; a rejected size
    // (height 0, or larger than the screen) falls back to 489 by 546; unreadable lines and an
    // empty file give 0,0.
    const Case cases[] = {
        {"all lines", "30\n50\n500\n560\n1\n-1\n-1\n-1\n-1\n0\n0\n", {30, 50, 500, 560},
         {true, false, false, false, false}, 0, "0"},
        {"nine lines", "30\n50\n500\n560\n-1\n-1\n-1\n-1\n1\n", {30, 50, 500, 560},
         {false, false, false, false, true}, 0, "0"},
        {"ten lines", "30\n50\n500\n560\n-1\n-1\n-1\n-1\n-1\n4\n", {30, 50, 500, 560},
         {false, false, false, false, false}, 4, "0"},
        {"more than eleven", "30\n50\n500\n560\n-1\n-1\n1\n-1\n-1\n10\n2\n7\n8\n", {30, 50, 500, 560},
         {false, false, true, false, false}, 10, "2"},
        {"sporadic search type", "30\n50\n500\n560\n-1\n-1\n-1\n-1\n-1\n3\n6\n", {30, 50, 500, 560},
         {false, false, false, false, false}, 3, "6"},
        {"off the screen", wide + "\n-5\n300\n0\n2\n1\n1\n1\n1\n1\n1\n", {10, 40, 489, 546},
         {false, true, true, true, true}, 1, "1"},
        {"too big", "0\n" + high + "\n" + wide + "\n" + high + "\n", {0, 40, 489, 546},
         {false, false, false, false, false}, 0, "0"},
        {"garbage", "left\n\x01\x02\xff\nwide\n\n-1x\nyes\n\n\n\nzz\nq\n", {0, 0, 489, 546},
         {false, false, false, false, false}, 0, "0"},
        {"empty file", "", {0, 0, 489, 546}, {false, false, false, false, false}, 0, "0"},
        {"context out of range", "30\r\n50\r\n500\r\n560\r\n-1\r\n1\r\n-1\r\n-1\r\n-1\r\n99\r\n1\r\n",
         {30, 50, 500, 560}, {false, true, false, false, false}, 10, "1"},
        {"negative context", "30\n50\n500\n560\n-1\n1\n-1\n-1\n-1\n-7\n1\n", {30, 50, 500, 560},
         {false, true, false, false, false}, 0, "1"},
        {"huge numbers", "99999999999\n50\n500\n560\n-1\n1\n-1\n-1\n-1\n1\n99999999999\n",
         {0, 50, 500, 560}, {false, true, false, false, false}, 1, "0"},
    };
    // Each case writes the file, opens a fresh window to read it, checks page 0, then deletes the
    // window so the next case reads the file again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writePref(c.content);
        MainWindow* w = MainWindow::instance();
        MainPage* p = w->page(0);
        EXPECT_EQ(w->prefGeometry(), c.geometry);
        // The buttons in the order of their lines in the file.
        QToolButton* buttons[] = {p->ModeVBIntegral, p->ModeVBStart, p->ModeVBContain, p->ModeVBEnd,
                                  p->ModeVBRegEx};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(buttons[i]->isChecked(), c.pressed[std::size_t(i)]) << i;
        EXPECT_EQ(p->lineBVValue(), c.context);
        EXPECT_EQ(p->SearchTypeST->text().toStdString(), c.searchType);
        delete w;
    }
}

TEST_F(MainWindowTest, AStoredSizeAsLargeAsTheScreenFitsItsAvailableArea) {
    // The screen's full width and height pass the reader's own checks; with
    // the menu bar on top, that height would not fit.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The full screen width and height at position 20,30; the window must end up the size of the
    // available area.
    writePref("20\n30\n" + std::to_string(screen->geometry().width()) + "\n" +
              std::to_string(screen->geometry().height()) + "\n");
    MainWindow* w = MainWindow::instance();
    EXPECT_EQ(w->size(), screen->availableGeometry().size());
}

TEST_F(MainWindowTest, NoPreferenceFileKeepsTheLayout) {
    // SetUp's fresh support folder makes sure of this.
    ASSERT_FALSE(fs::exists(prefFile()));
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    EXPECT_EQ(w->prefGeometry().size(), QSize(489, 546));
    EXPECT_TRUE(p->ModeVBStart->isChecked());
    EXPECT_EQ(p->lineBVValue(), 1);
    EXPECT_EQ(p->SearchTypeST->text(), "1");
    EXPECT_TRUE(tarsivel::apptest::recorder().messages.empty());
}

// Rules in order, each reading the place the one before left: (1) top > available height, or (2)
// top < available top, moves to (available left + 100, available top + 100): 776 > 775 gives
// (100,125); (3) left > available width - 100 moves to (available left + 100, available top): 1181
// > 1180 gives (100,25); (4) left + width < 20 moves as rule 1: -470 + 489 = 19.
TEST(KeepOnScreen, FourRulesInOrderOnInjectedScreens) {
    // Window geometry (left, top, content width and height) and the available
    // area of the main screen.
    struct Case {
        const char* name;
        QRect window;
        QRect available;
        QPoint expected;
    };
    // Available area under a 25-pixel bar: top 25, height 775.
    const QRect screen(0, 25, 1280, 775);  // a menu bar of 25 at the top
    const Case cases[] = {
        {"on the screen", {50, 60, 489, 546}, screen, {50, 60}},
        {"1: top below the available height", {50, 776, 489, 546}, screen, {100, 125}},
        {"1: the height alone, not top + height", {50, 800, 489, 546}, QRect(0, 400, 1280, 775), {100, 500}},
        {"2: top above the available top", {50, 10, 489, 546}, screen, {100, 125}},
        {"3: left past the available width - 100", {1181, 60, 489, 546}, screen, {100, 25}},
        {"3: strict", {1180, 60, 489, 546}, screen, {1180, 60}},
        {"4: less than 20 pixels right of 0", {-470, 60, 489, 546}, screen, {100, 125}},
        {"4: strict", {-469, 60, 489, 546}, screen, {-469, 60}},
        {"4: compares with 0, not the available left", {-300, 60, 489, 546}, QRect(500, 25, 1280, 775), {-300, 60}},
        {"2 then 3 reads the moved place", {1500, 5, 489, 546}, QRect(0, 25, 150, 775), {100, 25}},
        {"3 then 4 reads the moved place", {1200, 60, 10, 546}, QRect(-200, 25, 1280, 775), {-100, 125}},
    };
    // keptOnScreen takes the window geometry and the available area and returns the top-left point
    // to use.
    for (const Case& c : cases) {
        EXPECT_EQ(MainWindow::keptOnScreen(c.window, c.available), c.expected) << c.name;
    }
}

TEST_F(MainWindowTest, AnUnwritableSupportFolderIsReported) {
    MainWindow* w = MainWindow::instance();
    // A plain file stands where the support folder should be.
    const fs::path blocked = tarsivel::apptest::freshFolder("mw-blocked") / "file";
    std::ofstream(blocked) << "x";
    tarsivel::ui::folderRefs().supportFolder = blocked;  // a file, not a folder
    // The write fails. The close reports one message naming the preference file and leaves the
    // blocking file as it was.
    w->close();
    tarsivel::apptest::pumpEvents(0);
    ASSERT_EQ(tarsivel::apptest::recorder().messages.size(), 1u);
    EXPECT_NE(tarsivel::apptest::recorder().messages[0].find("MainWindowPref"), std::string::npos);
    EXPECT_EQ(readFile(blocked), "x");
}

// On a full disk (no byte may be written) the close reports the file and the
// reason, and the old preferences stay with nothing beside them.
TEST_F(MainWindowTest, APreferenceWriteOnAFullDiskKeepsTheOldFile) {
    MainWindow* w = MainWindow::instance();
    const std::string old = "20\n30\n600\n550\n1\n-1\n-1\n-1\n-1\n2\n3\n";
    writePref(old);
    // The messages recorded during the close are joined, one per line, into the returned string.
    const std::string shown = tarsivel::test::inChildProcess(
        [&] {
            QCloseEvent close;
            QCoreApplication::sendEvent(w, &close);  // the close event alone: no window is hidden
            std::string out;
            for (const std::string& m : tarsivel::apptest::recorder().messages) out += m + "\n";
            return out;
        },
        0);
    EXPECT_EQ(shown, "The preferences could not be saved in \"" + prefFile().string() + "\": " +
                         std::strerror(EFBIG) + "\n");
    EXPECT_EQ(readFile(prefFile()), old);
    // One entry only: the old file, with no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(prefFile().parent_path()), fs::directory_iterator()), 1);
}

// ---------------------------------------------------------------------------

TEST(TextAreaStyle, ResetMakesTheInsertionStylePlain) {
    QPlainTextEdit area;
    QFont f = area.font();
    // The area's own font has pixel size 15. After the reset, text must take that size, not the
    // styled 30 points.
    f.setPixelSize(15);
    area.setFont(f);
    QTextCharFormat styled;
    styled.setFontWeight(QFont::Bold);
    styled.setFontItalic(true);
    styled.setFontUnderline(true);
    styled.setForeground(Qt::red);
    styled.setFontPointSize(30);
    area.setCurrentCharFormat(styled);
    // This text is inserted with the styled format.
    area.insertPlainText("styled");
    area.moveCursor(QTextCursor::Start);
    // With the cursor at the start, the styled format is set again so the reset has something to
    // undo.
    area.setCurrentCharFormat(styled);
    tarsivel::ui::mCntMod_ResetTextAreaStyle(&area);
    // Inserted at the start, so the document reads "plainstyled" and position 2 lies inside
    // "plain".
    area.insertPlainText("plain");

    QTextCursor c(area.document());
    c.setPosition(2);  // inside "plain"
    const QTextCharFormat got = c.charFormat();
    EXPECT_FALSE(got.font().bold());
    EXPECT_FALSE(got.fontItalic());
    EXPECT_FALSE(got.fontUnderline());
    // After the reset the foreground is expected to be black.
    EXPECT_EQ(got.foreground().color(), QColor(Qt::black));
    EXPECT_EQ(got.font().pixelSize(), 15);
    EXPECT_EQ(area.document()->toRawText(), "plainstyled");
}

} // namespace
