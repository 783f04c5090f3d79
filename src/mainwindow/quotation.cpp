// Quotation gathering: the result blocks of a page's result area become a
// quotation page in the quotation window.
#include "mainwindow/mainwindow.h"

namespace tarsivel::ui {

void MainWindow::mGetAllQtx() {}

} // namespace tarsivel::ui
