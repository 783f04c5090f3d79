// Narrowing of results: the result blocks of a page's result area keep only
// the lines that a regular expression accepts.
#include "mainwindow/mainwindow.h"

namespace tarsivel::ui {

void MainWindow::mNarrowDown(const QString& term, int searchType) {}

} // namespace tarsivel::ui
