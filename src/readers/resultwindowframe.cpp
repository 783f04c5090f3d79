/*
 * Builds and drives the frame shared by the result windows. The constructor installs the shared
 * menu bar, builds the tab panel and "New Page" button through the pages helpers, adds and selects
 * the first page, and places the window beside the one the links give. pTabPanelCount is kept in
 * step with the pages added, and enableMenuItems reads it to enable "Switch tab" only when there
 * is more than one page. Commands arrive by item name through menuAction.
 */
#include "readers/resultwindowframe.h"

#include "readers/resultpages.h"
#include "pageview/resultviewer.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace tarsivel::ui {

ResultWindowFrame::ResultWindowFrame(const QString& objectName, const QString& title, int tbTop,
                                     bool infoVisible)
    : infoVisible_(infoVisible) {
    // Closing deletes the window, so a subclass destructor runs (TextWindow's calls forgetWindow
    // and the next instance call makes a new window).
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(objectName);
    // The shared menu bar comes first, then the window settings.
    installMenuBar(this);
    const pages::Frame frame = pages::buildFrame(this, title, tbTop);
    TB = frame.tb;
    NewPageBV = frame.newPage;
    connect(NewPageBV, &QPushButton::clicked, this, [this] { MakeNewPage(); });
    pages::addPage(TB, TextView, InfoST, infoVisible_);
    TB->setCurrentIndex(0);
    // The open event.
    pages::placeBeside(this, links().placeBeside ? links().placeBeside() : nullptr);
    // Set after the first page is added; pageAdded is not called for it, only for pages made later
    // by MakeNewPage.
    pTabPanelCount = 1;
    enableMenuItems();
}

void ResultWindowFrame::Show() {
    show();
    raise();
    activateWindow();
}

void ResultWindowFrame::MakeNewPage() {
    pages::addPage(TB, TextView, InfoST, infoVisible_);
    ++pTabPanelCount;
    // The new page is the last one: with one page open, the count becomes 2 and pageAdded gets
    // index 1.
    pageAdded(pTabPanelCount - 1);
    enableMenuItems();
}

int ResultWindowFrame::currentPage() const { return TB->currentIndex(); }

ResultViewer* ResultWindowFrame::currentViewer() const {
    const int p = currentPage();
    // TB gives -1 when it has no current page, so the range check yields nullptr rather than
    // indexing out of bounds.
    return p >= 0 && p < TextView.size() ? TextView[p] : nullptr;
}

bool ResultWindowFrame::WindowNewtab_Action() {
    MakeNewPage();
    return true;
}

bool ResultWindowFrame::WindowSwitchtab_Action() {
    pages::switchToNextPage(TB, pTabPanelCount);
    return true;
}

bool ResultWindowFrame::menuAction(const QString& itemName) {
    // Names are compared ignoring case; any other name returns false.
    if (itemName.compare(QLatin1String("WindowNewtab"), Qt::CaseInsensitive) == 0)
        return WindowNewtab_Action();
    if (itemName.compare(QLatin1String("WindowSwitchtab"), Qt::CaseInsensitive) == 0)
        return WindowSwitchtab_Action();
    return false;
}

void ResultWindowFrame::enableMenuItems() {
    // The item may be absent, in which case nothing is enabled or disabled.
    if (QAction* a = menuItem(this, QStringLiteral("WindowSwitchtab")))
        a->setEnabled(pTabPanelCount != 1);
}

void ResultWindowFrame::closeEvent(QCloseEvent* event) {
    event->accept();
}

void ResultWindowFrame::changeEvent(QEvent* event) {
    // The menu bar is shared, so the Switch tab state is set again whenever this window becomes
    // the active one.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) enableMenuItems();
    QMainWindow::changeEvent(event);
}

} // namespace tarsivel::ui
