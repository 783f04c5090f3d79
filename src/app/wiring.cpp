/*
 * Fills one table of callbacks per window class and hands each to MainWindow, AddDlg, MakeDicDlg
 * or ResultWindowFrame through setLinks. Each callback looks its target window up only when it is
 * called.
 */
#include "app/wiring.h"

#include "dialogs/adddlg.h"
#include "dialogs/makedicdlg.h"
#include "dialogs/window1.h"
#include "mainwindow/mainwindow.h"
#include "readers/qtxwindow.h"
#include "readers/resultwindowframe.h"
#include "readers/textwindow.h"

namespace tarsivel::ui {

void wireWindows() {
    MainWindowLinks main;
    main.quotationWindow = [](bool create) { return QtxWindow::instance(create); };
    main.showTextWindow = [] { TextWindow::instance(true)->Show(); };
    main.showRegexTestWindow = [] {
        Window1* w = Window1::instance(true);
        w->show();
        w->raise();
        w->activateWindow();
    };
    main.narrowDialog = [](bool create) { return AddDlg::instance(create); };
    MainWindow::setLinks(std::move(main));

    AddDlgLinks narrow;
    // instance(false) finds only a main window that already exists, so these callbacks return
    // nothing or do nothing before it is made.
    narrow.owner = []() -> QWidget* { return MainWindow::instance(false); };
    narrow.narrow = [](const QString& term, int searchType) {
        if (MainWindow* w = MainWindow::instance(false)) w->mNarrowDown(term, searchType);
    };
    AddDlg::setLinks(std::move(narrow));

    MakeDicDlgLinks make;
    make.dictionariesChanged = [] {
        if (MainWindow* w = MainWindow::instance(false)) w->rebuildDictionaryMenus();
    };
    MakeDicDlg::setLinks(std::move(make));

    ResultWindowLinks results;
    results.placeBeside = []() -> QWidget* { return MainWindow::instance(false); };
    ResultWindowFrame::setLinks(std::move(results));
}

} // namespace tarsivel::ui
