#include "readers/qtxwindow.h"

namespace tarsivel::ui {

QtxWindow* QtxWindow::instance(bool create) {
    return singleWindow<QtxWindow>(create, [] { return new QtxWindow; });
}

// No title; the tab panel starts 87 px down; the summary labels show.
QtxWindow::QtxWindow() : ResultWindowFrame(QStringLiteral("QtxWindow"), QString(), 87, true) {}

QtxWindow::~QtxWindow() { forgetWindow(this); }

} // namespace tarsivel::ui
