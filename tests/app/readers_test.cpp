// The quotation and text windows: single instance, placement beside the main
// window, tab pages, "New tab" and "Switch tab" with their menu state.
#include "app_test_support.h"

#include "gui/folders.h"
#include "gui/menubar.h"
#include "gui/windowsize.h"
#include "mainwindow/mainwindow.h"
#include "readers/qtxwindow.h"
#include "pageview/resultviewer.h"
#include "readers/textwindow.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <type_traits>

using namespace tarsivel::ui;
using tarsivel::apptest::closeAllWindows;
using tarsivel::apptest::pumpEvents;

namespace {

// Typed fixture: each test below runs once per window kind, and every test starts with no stored
// window preferences and ends with all windows closed, so W::instance() builds a fresh window each
// time.
template <class W>
class ResultWindowTest : public ::testing::Test {
protected:
    // Windows start from their layout: no preference file of an earlier test.
    void SetUp() override {
        // The error_code overload of remove makes a missing file, the usual case, neither a
        // failure nor an exception.
        std::error_code ec;
        for (const char* name : {"QtxWindowPref", "TextWindowPref"})
            std::filesystem::remove(folderRefs().supportFolder / name, ec);
    }
    void TearDown() override { closeAllWindows(); }
};

// Traits of one window kind: its class, the name of its preference file in the support folder, its
// expected title, and whether a page's info label shows.
struct QtxKind {
    using Window = QtxWindow;
    static constexpr const char* prefFile = "QtxWindowPref";
    static constexpr const char* title = "";
    static constexpr bool infoVisible = true;
};
struct TextKind {
    using Window = TextWindow;
    static constexpr const char* prefFile = "TextWindowPref";
    static constexpr const char* title = "Text Widnow";
    static constexpr bool infoVisible = false;
};
using Kinds = ::testing::Types<QtxKind, TextKind>;
// Every TYPED_TEST here runs twice, once with QtxKind and once with TextKind.
TYPED_TEST_SUITE(ResultWindowTest, Kinds);

// Captions in tab index order; a tab widget with no pages gives an empty list.
QStringList tabCaptions(QTabWidget* tb) {
    QStringList out;
    for (int i = 0; i < tb->count(); ++i) out << tb->tabText(i);
    return out;
}

} // namespace

TYPED_TEST(ResultWindowTest, OpensWithOnePageAndSwitchTabDisabled) {
    using W = typename TypeParam::Window;
    W* w = W::instance();
    EXPECT_TRUE(w->isVisible());  // visible from its creation
    w->Show();
    EXPECT_EQ(w->windowTitle(), TypeParam::title);
    EXPECT_EQ(w->pTabPanelCount, 1);
    EXPECT_EQ(tabCaptions(w->TB), QStringList{"Page-1"});
    ASSERT_EQ(w->TextView.size(), 1);
    ASSERT_EQ(w->InfoST.size(), 1);
    EXPECT_EQ(w->InfoST[0]->isVisible(), TypeParam::infoVisible);
    // The first viewer lies inside the first tab panel, not beside the tab widget.
    EXPECT_TRUE(w->TB->widget(0)->isAncestorOf(w->TextView[0]));
    EXPECT_FALSE(menuItem(w, "WindowSwitchtab")->isEnabled());
    EXPECT_TRUE(menuItem(w, "WindowNewtab")->isEnabled());
    // The viewer is the page view (which runs and loads nothing).
    EXPECT_NE(w->TextView[0]->pageView(), nullptr);
    // The design size of the content area, the viewer inside the tab panel.
    EXPECT_EQ(w->centralWidget()->size(), QSize(560, 711));
    EXPECT_GE(w->minimumWidth(), 560);
    pumpEvents();
    // The viewer's rectangle in tab-widget coordinates, from its mapped top-left and its own size;
    // it must lie wholly inside the tab widget, which in turn ends above the New page button.
    const QRect viewInTb(w->TextView[0]->mapTo(w->TB, QPoint(0, 0)), w->TextView[0]->size());
    EXPECT_FALSE(viewInTb.isEmpty());
    EXPECT_TRUE(w->TB->rect().contains(viewInTb)) << viewInTb.x() << "," << viewInTb.y();
    EXPECT_LT(w->TB->geometry().bottom(), w->NewPageBV->geometry().top());
}

TYPED_TEST(ResultWindowTest, NewTabAddsPagesWithoutSelectingThemAndSwitchTabWraps) {
    using W = typename TypeParam::Window;
    W* w = W::instance();
    w->Show();
    menuItem(w, "WindowNewtab")->trigger();
    w->NewPageBV->click();
    // The menu item and the button add pages the same way: the first page is "Page-1", each added
    // one "Panel-n", n being the page count after the addition.
    EXPECT_EQ(tabCaptions(w->TB), (QStringList{"Page-1", "Panel-2", "Panel-3"}));
    EXPECT_EQ(w->pTabPanelCount, 3);
    EXPECT_EQ(w->TextView.size(), 3);
    EXPECT_EQ(w->InfoST.size(), 3);
    // Adding a page leaves the selection on page 0.
    EXPECT_EQ(w->TB->currentIndex(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(w->TB->widget(i)->isAncestorOf(w->TextView[i])) << i;
        EXPECT_TRUE(w->TB->widget(i)->isAncestorOf(w->InfoST[i])) << i;
    }
    ASSERT_TRUE(menuItem(w, "WindowSwitchtab")->isEnabled());

    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        menuItem(w, "WindowSwitchtab")->trigger();
        seen.push_back(w->TB->currentIndex());
    }
    // From index 0, three switches visit 1, 2 and then wrap back to 0.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
}

TYPED_TEST(ResultWindowTest, SwitchTabWithOnePageChangesNothingButIsHandled) {
    using W = typename TypeParam::Window;
    W* w = W::instance();
    // With one page the command is still taken as handled, though the index stays 0; a command
    // this window lacks returns false.
    EXPECT_TRUE(w->menuAction("windowswitchtab"));
    EXPECT_EQ(w->TB->currentIndex(), 0);
    EXPECT_FALSE(w->menuAction("DictionaryReload"));
}

TYPED_TEST(ResultWindowTest, ANewPageAfterEnlargingMatchesTheFirstViewer) {
    using W = typename TypeParam::Window;
    W* w = W::instance();
    w->Show();
    // Enlarging by 120 x 80 first makes the new viewer match the grown first viewer, not the
    // design size.
    w->resize(w->width() + 120, w->height() + 80);
    pumpEvents();
    w->MakeNewPage();
    // Selecting the new tab and pumping events lets its panel lay out before sizes are compared.
    w->TB->setCurrentIndex(1);
    pumpEvents();
    EXPECT_EQ(w->TextView[1]->size(), w->TextView[0]->size());
    EXPECT_EQ(w->TextView[1]->pos(), w->TextView[0]->pos());
}

TYPED_TEST(ResultWindowTest, OneInstanceUntilClosedThenAFreshOne) {
    using W = typename TypeParam::Window;
    // A QPointer turns null when the window is deleted, which shows that closing destroyed it.
    QPointer<W> first = W::instance();
    first->Show();
    EXPECT_EQ(W::instance(), first.data());
    first->MakeNewPage();
    first->close();
    pumpEvents();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(W::instance(false), nullptr);
    W* second = W::instance();
    // The fresh window keeps none of the pages added to the closed one.
    EXPECT_EQ(second->pTabPanelCount, 1);
    EXPECT_EQ(tabCaptions(second->TB), QStringList{"Page-1"});
}

TYPED_TEST(ResultWindowTest, OpensFivePixelsRightOfTheMainWindowLevelWithItsTop) {
    using W = typename TypeParam::Window;
    MainWindow* main = MainWindow::instance();
    // With the main window at x 40 and, say, 800 wide, the new window's left edge is 40 + 800 + 5
    // = 845.
    main->setGeometry(40, 60, main->width(), main->height());
    W* w = W::instance();
    const QRect m = main->geometry();
    EXPECT_EQ(w->geometry().left(), m.left() + m.width() + 5);
    EXPECT_EQ(w->geometry().top(), m.top());
}

TYPED_TEST(ResultWindowTest, AStoredSizeLargerThanTheScreenIsLimitedToItsAvailableArea) {
    using W = typename TypeParam::Window;
    setViewerFactory([](QWidget* parent) { return new StandInViewer(parent); });
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Left past the screen's right edge (kept as stored), 5000 x 5000.
    const int left = available.right() + 200;
    // The preference file starts with left, top 40, width 5000 and height 5000; binary mode keeps
    // each "\n" a single line feed.
    std::ofstream(folderRefs().supportFolder / TypeParam::prefFile, std::ios::binary)
        << left << "\n40\n5000\n5000\n0\n3\n8\n1\n-1\n";
    W* w = W::instance();
    pumpEvents();
    // The stored left edge is kept as is, while the size is cut to the available area.
    EXPECT_EQ(w->geometry().left(), left);
    EXPECT_EQ(w->size(), available.size());
    // Reopened over what the window wrote: the same size.
    w->close();
    pumpEvents();
    w = W::instance();
    EXPECT_EQ(w->size(), available.size());
    // The text window is at most 32000 x 32000 below the menu bar.
    if constexpr (std::is_same_v<W, TextWindow>) {
        // The maximum height adds the menu bar's height to 32000, so the area below the bar is at
        // most 32000 high.
        EXPECT_EQ(w->maximumSize(), QSize(32000, 32000 + menuBarHeight(w)));
    }
    // Clearing the factory lets later tests create their default viewers again.
    setViewerFactory(nullptr);
}
