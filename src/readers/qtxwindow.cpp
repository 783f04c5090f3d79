#include "readers/qtxwindow.h"

#include "readers/resultpages.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QWebEngineView>

namespace tarsivel::ui {

namespace {
QPointer<QtxWindow>& current() {
    static QPointer<QtxWindow> w;
    return w;
}
} // namespace

QtxWindow* QtxWindow::instance(bool create) {
    if (!current() && create) {
        current() = new QtxWindow;
        current()->show();
    }
    return current();
}

QtxWindow::QtxWindow() {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("QtxWindow"));
    // The shared menu bar comes first, then the window settings.
    installMenuBar(this);
    const pages::Frame frame = pages::buildFrame(this, QString(), 87);
    TB = frame.tb;
    NewPageBV = frame.newPage;
    connect(NewPageBV, &QPushButton::clicked, this, [this] { MakeNewPage(); });
    pages::addPage(TB, TextView, InfoST, true);
    TB->setCurrentIndex(0);
    // The open event.
    pages::placeBesideMainWindow(this);
    pTabPanelCount = 1;
    enableMenuItems();
}

QtxWindow::~QtxWindow() {
    if (current() == this) current() = nullptr;
}

void QtxWindow::Show() {
    show();
    raise();
    activateWindow();
}

void QtxWindow::MakeNewPage() {
    pages::addPage(TB, TextView, InfoST, true);
    ++pTabPanelCount;
    enableMenuItems();
}

bool QtxWindow::WindowNewtab_Action() {
    MakeNewPage();
    return true;
}

bool QtxWindow::WindowSwitchtab_Action() {
    pages::switchToNextPage(TB, pTabPanelCount);
    return true;
}

bool QtxWindow::menuAction(const QString& itemName) {
    if (itemName.compare(QLatin1String("WindowNewtab"), Qt::CaseInsensitive) == 0)
        return WindowNewtab_Action();
    if (itemName.compare(QLatin1String("WindowSwitchtab"), Qt::CaseInsensitive) == 0)
        return WindowSwitchtab_Action();
    return false;
}

void QtxWindow::enableMenuItems() {
    if (QAction* a = menuItem(this, QStringLiteral("WindowSwitchtab")))
        a->setEnabled(pTabPanelCount != 1);
}

void QtxWindow::closeEvent(QCloseEvent* event) {
    event->accept();
}

void QtxWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) enableMenuItems();
    QMainWindow::changeEvent(event);
}

} // namespace tarsivel::ui
