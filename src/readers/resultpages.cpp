/*
 * Builds the shared frame of the result windows and adds their pages. buildFrame titles the
 * window, turns off maximising, and sets a light blue FrameArea as the central widget. That area
 * holds the tab panel TB and the "New Page" button, and its resizeEvent keeps both anchored.
 * addPage appends a page with a plain-text summary label above a viewer from makeViewer, keeping
 * the selected tab. switchToNextPage cycles the selection, and placeBeside moves a window next to
 * another one.
 */
#include "readers/resultpages.h"

#include "pageview/resultviewer.h"

#include <QLabel>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarsivel::ui::pages {

namespace {

// These sizes are for the area below the menu bar; buildFrame adds the bar's height to both the
// start size and the minimum size.
constexpr int kWindowWidth = 560;
constexpr int kWindowHeight = 711;
constexpr int kMinWidth = 560;
constexpr int kMinHeight = 600;

// The central area: the tab panel keeps its distances to all four edges,
// the button its distances to the right and bottom edges.
class FrameArea : public QWidget {
public:
    FrameArea(int tbTop, QWidget* parent) : QWidget(parent), tbTop_(tbTop) {}
    QTabWidget* tb = nullptr;
    QPushButton* newPage = nullptr;

protected:
    // Worked example: at 560 x 711 with tbTop 20, TB gets (9, 20, 542 x 664) and the button gets
    // (452, 688, 90 x 22).
    void resizeEvent(QResizeEvent*) override {
        const int w = width(), h = height();
        // Design size 560 x 711: TB 9, top, 542 x (684 - top); the button 452, 688, 90 x 22.
        if (tb) tb->setGeometry(9, tbTop_, w - 18, h - 27 - tbTop_);
        if (newPage) newPage->setGeometry(w - 108, h - 23, 90, 22);
    }

private:
    int tbTop_;
};

} // namespace

Frame buildFrame(QMainWindow* window, const QString& title, int tbTop) {
    window->setWindowTitle(title);
    window->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    window->setWindowFlag(Qt::WindowFullscreenButtonHint, false);

    auto* area = new FrameArea(tbTop, window);
    area->setAutoFillBackground(true);
    QPalette pal = area->palette();
    pal.setColor(QPalette::Window, QColor(0xC6, 0xE4, 0xFF));
    area->setPalette(pal);

    auto* tb = new QTabWidget(area);
    tb->setObjectName(QStringLiteral("TB"));
    tb->setDocumentMode(false);
    auto* newPage = new QPushButton(QStringLiteral("New Page"), area);
    newPage->setObjectName(QStringLiteral("NewPageBV"));
    newPage->setAutoDefault(false);
    area->tb = tb;
    area->newPage = newPage;
    window->setCentralWidget(area);

    // With a bar 24 px high, the window starts at 560 x 735, and its minimum is 560 x 624.
    const int bar = window->menuBar() ? window->menuBar()->sizeHint().height() : 0;
    window->setMinimumSize(kMinWidth, kMinHeight + bar);
    window->resize(kWindowWidth, kWindowHeight + bar);
    return {tb, newPage};
}

void addPage(QTabWidget* tb, QVector<ResultViewer*>& views, QVector<QLabel*>& infos,
             bool infoVisible) {
    // The new tab's index is n. The views and infos arrays only match the tab indices if every
    // page is added through this function.
    const int n = tb->count();
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(5, 12, 5, 6);
    layout->setSpacing(5);
    auto* info = new QLabel(page);
    info->setObjectName(QStringLiteral("InfoST"));
    QPalette pal = info->palette();
    pal.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
    info->setPalette(pal);
    info->setFixedHeight(20);
    info->setTextFormat(Qt::PlainText);  // a summary is shown as typed, never as markup
    if (!infoVisible) {
        info->setAlignment(Qt::AlignCenter);
        info->setVisible(false);
    }
    auto* view = makeViewer(page);
    view->setObjectName(QStringLiteral("TextView"));
    layout->addWidget(info);
    layout->addWidget(view, 1);
    // Adding a tab to an empty panel would select it; later pages are not.
    const int current = tb->currentIndex();
    tb->insertTab(n, page, n == 0 ? QStringLiteral("Page-1")
                                  : QStringLiteral("Panel-") + QString::number(n + 1));
    if (current >= 0) tb->setCurrentIndex(current);
    views.append(view);
    infos.append(info);
}

void switchToNextPage(QTabWidget* tb, int pageCount) {
    // With three pages, index 2 wraps to 0 and index 0 goes to 1; with no current tab (-1), the
    // first page is selected.
    if (pageCount <= 1) return;
    const int cur = tb->currentIndex();
    tb->setCurrentIndex(cur >= pageCount - 1 ? 0 : cur + 1);
}

void placeBeside(QMainWindow* window, const QWidget* beside) {
    if (!beside) return;
    const QRect m = beside->geometry();
    // Only the position changes: for beside at x 100 with width 400, the window moves to x 505 and
    // keeps its size.
    window->setGeometry(m.x() + m.width() + 5, m.y(), window->width(), window->height());
}

} // namespace tarsivel::ui::pages
