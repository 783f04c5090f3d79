// The splitter between a page's word list and its result area. At rest the
// strip is 10 pixels high at the list's bottom edge; while the pointer is
// over it, it spans from the list's top to the area's bottom (beneath both),
// so its y positions are distances from the list's top. A press in the band
// from 6 pixels above to 16 pixels below the list's bottom edge starts a
// drag; each drag step keeps the list's top and the area's bottom edge and
// leaves the list at least 38 and the area at least 23 pixels high.
#include "mainwindow/splitter.h"

#include "mainwindow/mainwindow.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>

namespace tarsivel::ui {

SplitterStrip::SplitterStrip(MainWindow* window, MainPage* page)
    : QFrame(page), window_(window), page_(page) {
    setMouseTracking(true);  // moves without a button reach the strip
}

void SplitterStrip::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    window_->Rect_MouseEnter(page_);
}

void SplitterStrip::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    window_->Rect_MouseExit(page_);
}

void SplitterStrip::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (dragging_) window_->Rect_MouseDrag(at.x(), at.y());
    else window_->Rect_MouseMove(at.x(), at.y());
}

void SplitterStrip::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    dragging_ = event->button() == Qt::LeftButton && window_->Rect_MouseDown(at.x(), at.y());
    event->setAccepted(dragging_);  // a press that is not taken goes on to the page
}

void SplitterStrip::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QFrame::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------
// The window's handlers

void MainWindow::Rect_MouseEnter(MainPage* pg) {
    QWidget* strip = pg->Rect;
    const int top = pg->IndexLB->y();
    const int bottom = pg->TextTA->y() + pg->TextTA->height();
    strip->setGeometry(strip->x(), top, strip->width(), bottom - top);
}

void MainWindow::Rect_MouseExit(MainPage* pg) {
    QWidget* strip = pg->Rect;
    strip->setGeometry(strip->x(), pg->IndexLB->y() + pg->IndexLB->height(), strip->width(), 10);
}

void MainWindow::Rect_MouseMove(int, int y) {
    MainPage* pg = page(currentPage());
    if (!pg) return;
    const int h = pg->IndexLB->height();
    pResizeListAndTA = h - 6 < y && y < h + 16;
    pg->Rect->setCursor(pResizeListAndTA ? Qt::SplitVCursor : Qt::ArrowCursor);
}

bool MainWindow::Rect_MouseDown(int, int y) {
    pResizeListAndTApos = y;
    return pResizeListAndTA;
}

void MainWindow::Rect_MouseDrag(int, int y) {
    MainPage* pg = page(currentPage());
    if (!pg) return;
    const QRect strip = pg->Rect->geometry();
    if (!(y > 39 && y <= strip.height() - 30)) return;
    QRect list = pg->IndexLB->geometry();
    list.setHeight(list.height() + y - pResizeListAndTApos);
    pg->IndexLB->setGeometry(list);
    const int listHeight = pg->IndexLB->height();
    QRect area = pg->TextTA->geometry();
    area.moveTop(strip.top() + listHeight + 9);
    area.setHeight(strip.height() - listHeight - 9);
    pg->TextTA->setGeometry(area);
    pResizeListAndTA = false;
    pResizeListAndTApos = listHeight + 2;
}

} // namespace tarsivel::ui
