// The menu bar: the three windows' bars against the table, shortcuts,
// pictures, routing by name (front window first, then the application) and
// shortcuts with the focus in a text field.
#include "app_test_support.h"

#include "app/application.h"
#include "gui/session.h"
#include "gui/folders.h"
#include "gui/menubar.h"
#include "dialogs/makedicdlg.h"
#include "mainwindow/mainwindow.h"
#include "readers/qtxwindow.h"
#include "pageview/resultviewer.h"
#include "readers/textwindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <utility>

namespace fs = std::filesystem;
using namespace tarsivel::ui;
using tarsivel::apptest::closeAllWindows;
using tarsivel::apptest::freshFolder;
using tarsivel::apptest::pumpEvents;
using tarsivel::apptest::recorder;
using tarsivel::apptest::resetRecorder;

namespace {

// One row of the bar as the user must see it. kBar lists the rows menu by menu and, within a menu,
// item by item in display order, so checkBar can walk them with one running index.
struct Expected {
    const char* menu;      // menu caption
    const char* name;      // item name
    const char* caption;   // "-" for a separator
    const char* keys;      // the accelerator in Qt's portable text, "" for none
    bool icon;
};

// The bar as the user must see it, written out independently of the code's table.
const Expected kBar[] = {
    {"File", "FileQuit", "Quit", "Ctrl+Q", false},
    {"Edit", "EditUndo", "Undo", "Ctrl+Z", false},
    {"Edit", "UntitledMenu1", "-", "", false},
    {"Edit", "EditCut", "Cut", "Ctrl+X", false},
    {"Edit", "EditCopy", "Copy", "Ctrl+C", false},
    {"Edit", "EditPaste", "Paste", "Ctrl+V", false},
    {"Edit", "EditClear", "Clear", "", false},
    {"Edit", "UntitledMenu0", "-", "", false},
    {"Edit", "EditSelectall", "Select all", "Ctrl+A", false},
    {"Dictionary", "DictionaryMake", "Make a new dictionary", "", true},
    {"Dictionary", "UntitledSeparator", "-", "", false},
    {"Dictionary", "DictionaryOpendictionaryfolder", "Open DictionaryFolder", "", true},
    {"Dictionary", "DictionaryOpendictionaryGroupFolder", "Open DictionaryGroupFolder", "", true},
    {"Dictionary", "UntitledSeparator0", "-", "", false},
    {"Dictionary", "DictionaryReload", "Reload the dic. menus", "", false},
    {"Window", "WindowMennMainWindow", "Main window", "Ctrl+S", false},
    {"Window", "WindowQuotationwindow", "Quotation window", "Ctrl+I", false},
    {"Window", "WindowTextWindow", "Text window", "Ctrl+D", false},
    {"Window", "UntitledSeparator1", "-", "", false},
    {"Window", "WindowNewtab", "New tab", "Ctrl+N", false},
    {"Window", "WindowSwitchtab", "Switch tab", "Ctrl+T", false},
    {"Special", "SpecialPref", "Preferemces..", "", true},
};

// Walks every top-level menu and every item in it, separators included, taking the next kBar row
// for each. An item the table lacks trips the ASSERT at 90, and a missing item leaves the row
// count short at 106. Separators are checked only for isSeparator.
void checkBar(QMainWindow* w, const char* which) {
    SCOPED_TRACE(which);
    QMenuBar* bar = w->menuBar();
    ASSERT_NE(bar, nullptr);
    QStringList menus;
    for (QAction* m : bar->actions()) menus << m->text();
    EXPECT_EQ(menus, (QStringList{"File", "Edit", "Dictionary", "Window", "Special"}));
    // The name "DicMenu" must resolve to the bar's third top-level action, the Dictionary menu.
    EXPECT_EQ(menuItem(w, "DicMenu"), bar->actions().at(2));
    int row = 0;
    for (QAction* m : bar->actions()) {
        for (QAction* a : m->menu()->actions()) {
            // Checked before indexing, so a bar with more items than the table stops here instead
            // of reading past kBar.
            ASSERT_LT(row, int(std::size(kBar)));
            const Expected& e = kBar[row++];
            SCOPED_TRACE(e.name);
            EXPECT_EQ(m->text(), e.menu);
            EXPECT_EQ(a->objectName(), e.name);
            if (std::string(e.caption) == "-") {
                EXPECT_TRUE(a->isSeparator());
                continue;
            }
            EXPECT_EQ(a->text(), QString::fromUtf8(e.caption));
            // PortableText spells shortcuts as "Ctrl+Q" on every platform, so the table's strings
            // compare directly; an item without a shortcut gives "".
            EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), e.keys);
            EXPECT_EQ(!a->icon().isNull(), e.icon);
            EXPECT_TRUE(a->isVisible());
            // The upper-cased name still finds the same action, so name lookup must not depend on
            // case.
            EXPECT_EQ(menuItem(w, QString::fromLatin1(e.name).toUpper()), a);
        }
    }
    // After both loops, every table row must have been used.
    EXPECT_EQ(row, int(std::size(kBar)));
}

// A window that records the commands offered to it and handles one.
class RecordingWindow : public QMainWindow, public MenuWindow {
public:
    // Gives this window the shared bar. Each offered name is recorded in order, and true is
    // returned only for DictionaryReload (ignoring case), so every other command falls through to
    // the application's handler.
    RecordingWindow() { installMenuBar(this); }
    bool menuAction(const QString& name) override {
        offered << name;
        return name.compare("DictionaryReload", Qt::CaseInsensitive) == 0;
    }
    QStringList offered;
};

// Installed as the folder opener by the preferences test: it records each path asked for and
// reports success, so no real folder is opened.
std::vector<fs::path> gOpened;
bool recordOpen(const fs::path& p) {
    gOpened.push_back(p);
    return true;
}

class MenuBarTest : public ::testing::Test {
protected:
    // Each test starts with an empty recorder, so its `messages.empty()` checks see only its own
    // messages. Closing all windows at the end lets `instance(false)` calls in the next test start
    // from null, which test 192 relies on.
    void SetUp() override { resetRecorder(); }
    void TearDown() override {
        closeAllWindows();
        resetRecorder();
    }
};

// Shows w and waits until it is the active window (shortcuts need that).
bool activate(QWidget* w) {
    // Shortcuts fire only in the active window, so callers ASSERT on the result. The wait gives up
    // after 2000 ms and returns false.
    w->show();
    w->raise();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w, 2000);
}

// Chooses an item of the window's Edit menu as the user does: the menu opens,
// Return chooses the item, and the menu closes (giving the focus back to the
// field) before the command runs.
void chooseFromEditMenu(QMainWindow* w, const char* item) {
    // The first pump lets the popup appear before an item is made active. Return triggers that
    // item, and the second pump lets the menu close and the command run, in that order.
    QMenu* edit = menuItem(w, "EditMenu")->menu();
    edit->popup(w->mapToGlobal(QPoint(20, 20)));
    pumpEvents();
    edit->setActiveAction(menuItem(w, item));
    QTest::keyClick(edit, Qt::Key_Return);
    pumpEvents();
}

} // namespace

// Each of the three singleton windows is created by `instance()` and checked against the same
// table.
TEST_F(MenuBarTest, TheThreeWindowsShowTheTableIdentically) {
    checkBar(MainWindow::instance(), "MainWindow");
    checkBar(QtxWindow::instance(), "QtxWindow");
    checkBar(TextWindow::instance(), "TextWindow");
}

// The resource folder holds only cmd_Edit2.png, so DictionaryMake gets its icon and the three
// folder or preference items get none. The cache is cleared first so pictures loaded by earlier
// tests cannot stand in for the missing files.
TEST_F(MenuBarTest, AMissingPictureLeavesItsItemsWithoutIcon) {
    const fs::path res = freshFolder("res");
    fs::copy_file(fs::path(TARSIVEL_RESOURCES_DIR) / "cmd_Edit2.png", res / "cmd_Edit2.png");
    setResourceFolder(res);
    clearMenuPictureCache();
    QMainWindow w;
    installMenuBar(&w);
    EXPECT_FALSE(menuItem(&w, "DictionaryMake")->icon().isNull());
    for (const char* name : {"DictionaryOpendictionaryfolder", "DictionaryOpendictionaryGroupFolder",
                             "SpecialPref"})
        EXPECT_TRUE(menuItem(&w, name)->icon().isNull()) << name;
    // A missing picture is not remembered as missing: once the file is copied in, the next request
    // loads it.
    EXPECT_TRUE(menuPicture("Folder16.png").isNull());
    // A later request tries again.
    fs::copy_file(fs::path(TARSIVEL_RESOURCES_DIR) / "Folder16.png", res / "Folder16.png");
    EXPECT_FALSE(menuPicture("Folder16.png").isNull());
    // Puts the real resource folder back and clears the cache so later tests load their pictures
    // from it. The last check shows that a missing picture records no message.
    setResourceFolder(TARSIVEL_RESOURCES_DIR);
    clearMenuPictureCache();
    EXPECT_TRUE(recorder().messages.empty());
}

TEST_F(MenuBarTest, FrontWindowHandlesItsCommandsTheRestFallsToTheApplication) {
    RecordingWindow w;
    // Handled by the window (names compared ignoring case): the application is not asked.
    menuItem(&w, "DictionaryReload")->trigger();
    EXPECT_EQ(w.offered, QStringList{"DictionaryReload"});
    // The window still matches when the command name is passed in a different case.
    EXPECT_TRUE(routeMenuCommand(&w, "dictionaryRELOAD"));

    // Not handled by the window: the application's handler shows the text window.
    ASSERT_EQ(TextWindow::instance(false), nullptr);
    menuItem(&w, "WindowTextWindow")->trigger();
    EXPECT_TRUE(w.offered.contains("WindowTextWindow"));
    ASSERT_NE(TextWindow::instance(false), nullptr);
    EXPECT_TRUE(TextWindow::instance(false)->isVisible());

    // A command nobody handles does nothing.
    EXPECT_FALSE(routeMenuCommand(&w, "DictionaryOpendictionaryfolder"));
    EXPECT_TRUE(recorder().messages.empty());
}

// Triggering a Window item a second time must bring back the same instance. Counting the top-level
// QtxWindows confirms that no second one was created.
TEST_F(MenuBarTest, WindowCommandsShowOneInstanceEach) {
    TextWindow* text = TextWindow::instance();
    text->Show();
    menuItem(text, "WindowQuotationwindow")->trigger();
    QtxWindow* qtx = QtxWindow::instance(false);
    ASSERT_NE(qtx, nullptr);
    EXPECT_TRUE(qtx->isVisible());
    menuItem(text, "WindowQuotationwindow")->trigger();
    EXPECT_EQ(QtxWindow::instance(false), qtx);

    int quotationWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QtxWindow*>(w)) ++quotationWindows;
    EXPECT_EQ(quotationWindows, 1);

    // The same holds for the main window when it is asked for from the quotation window's bar.
    menuItem(qtx, "WindowMennMainWindow")->trigger();
    MainWindow* main = MainWindow::instance(false);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    menuItem(qtx, "WindowMennMainWindow")->trigger();
    EXPECT_EQ(MainWindow::instance(false), main);

    // DictionaryMake, chosen from the main window's bar, shows the make-dictionary dialog.
    menuItem(main, "DictionaryMake")->trigger();
    ASSERT_NE(MakeDicDlg::instance(false), nullptr);
    EXPECT_TRUE(MakeDicDlg::instance(false)->isVisible());
}

// The opener is replaced only around the trigger and reset to nullptr afterwards. Exactly one
// path, the support folder, must have been opened.
TEST_F(MenuBarTest, PreferencesOpensTheSupportFolderWithoutPreferenceFiles) {
    gOpened.clear();
    setFolderOpener(&recordOpen);
    QtxWindow* qtx = QtxWindow::instance();
    menuItem(qtx, "SpecialPref")->trigger();
    setFolderOpener(nullptr);
    EXPECT_EQ(gOpened, std::vector<fs::path>{folderRefs().supportFolder});
}

TEST_F(MenuBarTest, NewTabGoesToTheFrontWindowNotTheMainWindow) {
    MainWindow* main = MainWindow::instance();
    main->show();
    QtxWindow* qtx = QtxWindow::instance();
    qtx->Show();
    // Main's page count is taken before the trigger, so an added page would show up as a change.
    const int mainPages = main->pTabPanelCount;
    menuItem(qtx, "WindowNewtab")->trigger();
    // The quotation window had one page, so New tab added one to it.
    EXPECT_EQ(qtx->pTabPanelCount, 2);
    EXPECT_EQ(main->pTabPanelCount, mainPages);
}

TEST_F(MenuBarTest, ShortcutsWorkWithTheFocusInATextField) {
    // Ctrl+D in a line edit and in a text area reaches "Text window"; the
    // line edit keeps its own editing keys (Ctrl+A selects its text).
    QMainWindow w;
    // The bar is installed on a plain window with a line edit and a text area, so keys typed in
    // either must still reach the bar's shortcuts.
    installMenuBar(&w);
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* field = new QLineEdit("some text");
    auto* area = new QTextEdit;
    layout->addWidget(field);
    layout->addWidget(area);
    w.setCentralWidget(central);
    ASSERT_TRUE(activate(&w));

    field->setFocus();
    QTest::keyClick(field, Qt::Key_D, Qt::ControlModifier);
    ASSERT_NE(TextWindow::instance(false), nullptr);
    // Closing resets the text window to null, so the text-area case below must create it again.
    closeAllWindows();
    ASSERT_EQ(TextWindow::instance(false), nullptr);

    ASSERT_TRUE(activate(&w));
    area->setFocus();
    QTest::keyClick(area, Qt::Key_D, Qt::ControlModifier);
    EXPECT_NE(TextWindow::instance(false), nullptr);
    closeAllWindows();

    ASSERT_TRUE(activate(&w));
    field->setFocus();
    // Deselecting first makes the later selection come from Ctrl+A and not from an earlier state.
    field->deselect();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), "some text");
    // Ctrl+I (stored "Cmd+i") needs no Shift.
    QTest::keyClick(field, Qt::Key_I, Qt::ControlModifier);
    EXPECT_NE(QtxWindow::instance(false), nullptr);
}

// Select all, then Clear, empties the field. Undo, as an Edit item, then brings back "abc".
TEST_F(MenuBarTest, EditItemsActOnTheFocusedField) {
    QMainWindow w;
    installMenuBar(&w);
    auto* field = new QLineEdit("abc");
    w.setCentralWidget(field);
    ASSERT_TRUE(activate(&w));
    field->setFocus();
    menuItem(&w, "EditSelectall")->trigger();
    EXPECT_EQ(field->selectedText(), "abc");
    menuItem(&w, "EditClear")->trigger();
    EXPECT_EQ(field->text(), "");
    menuItem(&w, "EditUndo")->trigger();
    EXPECT_EQ(field->text(), "abc");
    // With nothing selected Clear deletes nothing ("abc", Home, Clear).
    field->deselect();
    QTest::keyClick(field, Qt::Key_Home);
    menuItem(&w, "EditClear")->trigger();
    EXPECT_EQ(field->text(), "abc");
    // Start 1, length 1 selects "b", so Clear leaves "ac".
    field->setSelection(1, 1);
    menuItem(&w, "EditClear")->trigger();
    EXPECT_EQ(field->text(), "ac");
}

TEST_F(MenuBarTest, EditMenuActsOnTheSelectionOfAFindField) {
    // The page's search field selects all when the user enters it; the focus
    // that comes back from the menu is no such entry.
    setViewerFactory([](QWidget* parent) { return new StandInViewer(parent); });
    using Open = std::function<std::pair<QMainWindow*, QLineEdit*>()>;
    // Each entry opens one of the three windows and returns it with its search field. The viewer
    // factory is set before the loop and reset to nullptr after it.
    const std::pair<const char*, Open> fields[] = {
        {"main window", [] {
             MainWindow* w = MainWindow::instance();
             return std::pair<QMainWindow*, QLineEdit*>(w, w->page(0)->SearchTF);
         }},
        {"quotation window", [] {
             QtxWindow* w = QtxWindow::instance();
             return std::pair<QMainWindow*, QLineEdit*>(w, w->SearchTF);
         }},
        {"text window", [] {
             TextWindow* w = TextWindow::instance();
             return std::pair<QMainWindow*, QLineEdit*>(w, w->SearchTF);
         }},
    };
    // For each window: "roi" with the cursor at End has no selection, so Clear keeps "roi". Then
    // "abc" with Shift+Left selects "c", and Copy puts "c" on the clipboard while keeping the
    // selection. End followed by Paste then gives "abcc". All windows are closed after each entry
    // so the next one opens fresh.
    for (const auto& [name, open] : fields) {
        SCOPED_TRACE(name);
        const auto [w, field] = open();
        ASSERT_TRUE(activate(w));
        field->setFocus();
        QTest::keyClicks(field, "roi");
        QTest::keyClick(field, Qt::Key_End);
        chooseFromEditMenu(w, "EditClear");  // nothing selected: nothing cleared
        EXPECT_EQ(field->text(), "roi");

        field->clear();
        QTest::keyClicks(field, "abc");
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
        chooseFromEditMenu(w, "EditCopy");
        EXPECT_EQ(QApplication::clipboard()->text(), "c");
        EXPECT_EQ(field->selectedText(), "c");
        QTest::keyClick(field, Qt::Key_End);
        chooseFromEditMenu(w, "EditPaste");
        EXPECT_EQ(field->text(), "abcc");
        closeAllWindows();
    }
    setViewerFactory(nullptr);
}

TEST_F(MenuBarTest, EditItemsLeaveAReadOnlyFieldAsItIsButCopyFromIt) {
    // The main window's dictionary-name field after a group was chosen, with
    // its text selected, an undo history behind it and a word on the clipboard.
    struct Restore {
        // The folder references are saved here and restored by the destructor, including when an
        // ASSERT leaves the test early.
        FolderRefs saved = folderRefs();
        ~Restore() { folderRefs() = saved; }
    } restore;
    // A fresh group folder with one subfolder, so the group popup offers "Chansons".
    folderRefs().dictionaryGroupFolder = freshFolder("ro-groups");
    fs::create_directories(folderRefs().dictionaryGroupFolder / "Chansons");
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    QLineEdit* field = p->DicNameTF;
    ASSERT_TRUE(field->isReadOnly());

    struct Case {
        const char* item;
        Qt::Key key;  // Qt::Key_unknown: the item has no shortcut
    };
    const Case cases[] = {
        {"EditUndo", Qt::Key_Z}, {"EditCut", Qt::Key_X}, {"EditPaste", Qt::Key_V}, {"EditClear", Qt::Key_unknown}};
    for (const Case& c : cases) {
        // Each item is tried once from the menu and once by its shortcut. Clear has no shortcut,
        // so its shortcut pass is skipped.
        for (const bool byShortcut : {false, true}) {
            if (byShortcut && c.key == Qt::Key_unknown) continue;
            SCOPED_TRACE(std::string(c.item) + (byShortcut ? " by its shortcut" : " from the menu"));
            ASSERT_TRUE(activate(w));
            // Setting the index to -1 first makes choosing "Chansons" a real change, so the field
            // is filled again on every pass.
            p->DicGroupPU->setCurrentIndex(-1);
            p->DicGroupPU->setCurrentIndex(p->DicGroupPU->findText("Chansons"));
            ASSERT_EQ(field->text(), "Chansons");
            // While the field is briefly writable, it is given an undo history from "earlier" to
            // "Chansons". An Undo that acted would therefore show "earlier".
            field->setReadOnly(false);  // a history that Undo could go back in
            field->setText("earlier");
            field->selectAll();
            field->insert("Chansons");
            field->setReadOnly(true);
            QApplication::clipboard()->setText("mot");
            field->setFocus();
            if (byShortcut) {
                // As the user met it: the Edit menu opened once, then the keys.
                QMenu* edit = menuItem(w, "EditMenu")->menu();
                // The Edit menu is opened and hidden before the keys are sent, matching the state
                // in which a user would press them.
                edit->popup(w->mapToGlobal(QPoint(20, 20)));
                pumpEvents();
                edit->hide();
                pumpEvents();
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                ASSERT_EQ(field->selectedText(), "Chansons");
                QTest::keyClick(field, c.key, Qt::ControlModifier);
                EXPECT_EQ(field->text(), "Chansons");
                QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
            } else {
                chooseFromEditMenu(w, "EditSelectall");
                ASSERT_EQ(field->selectedText(), "Chansons");
                chooseFromEditMenu(w, c.item);
                EXPECT_EQ(field->text(), "Chansons");
                // The text is selected again before Copy, so the copied text is the whole field.
                field->selectAll();
                chooseFromEditMenu(w, "EditCopy");
            }
            // Either way, the copy replaced "mot" on the clipboard with the read-only field's
            // text.
            EXPECT_EQ(QApplication::clipboard()->text(), "Chansons");
        }
    }
    // A read-only text area: Undo does not go back either.
    QMainWindow bare;
    installMenuBar(&bare);
    // The text area gets an edit (" text" appended) before it becomes read-only, so an Undo that
    // acted would leave only "shown".
    auto* area = new QPlainTextEdit("shown");
    area->moveCursor(QTextCursor::End);
    area->insertPlainText(" text");
    area->setReadOnly(true);
    bare.setCentralWidget(area);
    ASSERT_TRUE(activate(&bare));
    area->setFocus();
    chooseFromEditMenu(&bare, "EditUndo");
    EXPECT_EQ(area->toPlainText(), "shown text");
    // The whole test recorded no message.
    EXPECT_TRUE(recorder().messages.empty());
}
