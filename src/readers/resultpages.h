#pragma once
// The page machinery the quotation and text windows share: the window frame
// (tab panel TB above the "New Page" button), one page per tab with its HTML
// viewer (resultviewer.h) and its summary label.
#include <QMainWindow>
#include <QString>
#include <QVector>

class QLabel;
class QPushButton;
class QTabWidget;

namespace tarsivel::ui {
class ResultViewer;
}

namespace tarsivel::ui::pages {

// Lays the window out: size, minimum size, background, the tab panel at
// tbTop (anchored to all edges) and the "New Page" button below it on the
// right. Returns the central widget.
struct Frame {
    QTabWidget* tb = nullptr;
    QPushButton* newPage = nullptr;
};
Frame buildFrame(QMainWindow* window, const QString& title, int tbTop);

// Adds page n at the end of tb ("Page-1" for the first, then "Panel-" + (n+1)),
// with its viewer and label appended to the arrays. Does not select it. The
// label shows plain text.
void addPage(QTabWidget* tb, QVector<ResultViewer*>& views, QVector<QLabel*>& infos,
             bool infoVisible);

// Selects the next page, wrapping from the last to the first; nothing with
// one page.
void switchToNextPage(QTabWidget* tb, int pageCount);

// Places a new result window 5 px right of beside (the main window), level
// with its top; nothing without one.
void placeBeside(QMainWindow* window, const QWidget* beside);

} // namespace tarsivel::ui::pages
