#include "readers/textwindow.h"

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
QPointer<TextWindow>& current() {
    static QPointer<TextWindow> w;
    return w;
}
} // namespace

TextWindow* TextWindow::instance(bool create) {
    if (!current() && create) {
        current() = new TextWindow;
        current()->show();
    }
    return current();
}

TextWindow::TextWindow() {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("TextWindow"));
    // The shared menu bar comes first, then the window settings.
    installMenuBar(this);
    const pages::Frame frame = pages::buildFrame(this, QStringLiteral("Text Widnow"), 154);
    TB = frame.tb;
    NewPageBV = frame.newPage;
    connect(NewPageBV, &QPushButton::clicked, this, [this] { MakeNewPage(); });
    pages::addPage(TB, TextView, InfoST, false);
    TB->setCurrentIndex(0);
    // The open event.
    pages::placeBesideMainWindow(this);
    pTabPanelCount = 1;
    enableMenuItems();
}

TextWindow::~TextWindow() {
    if (current() == this) current() = nullptr;
}

void TextWindow::Show() {
    show();
    raise();
    activateWindow();
}

void TextWindow::MakeNewPage() {
    pages::addPage(TB, TextView, InfoST, false);
    ++pTabPanelCount;
    enableMenuItems();
}

bool TextWindow::WindowNewtab_Action() {
    MakeNewPage();
    return true;
}

bool TextWindow::WindowSwitchtab_Action() {
    pages::switchToNextPage(TB, pTabPanelCount);
    return true;
}

bool TextWindow::menuAction(const QString& itemName) {
    if (itemName.compare(QLatin1String("WindowNewtab"), Qt::CaseInsensitive) == 0)
        return WindowNewtab_Action();
    if (itemName.compare(QLatin1String("WindowSwitchtab"), Qt::CaseInsensitive) == 0)
        return WindowSwitchtab_Action();
    return false;
}

void TextWindow::enableMenuItems() {
    if (QAction* a = menuItem(this, QStringLiteral("WindowSwitchtab")))
        a->setEnabled(pTabPanelCount != 1);
}

void TextWindow::closeEvent(QCloseEvent* event) {
    event->accept();
}

void TextWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) enableMenuItems();
    QMainWindow::changeEvent(event);
}

} // namespace tarsivel::ui
