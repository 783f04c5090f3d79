#pragma once
// The one HTML viewer of the result windows (TextView(i) of the quotation
// and text windows). A page is a UTF-8 string of any size; it is served from
// memory to the viewer on a private URL scheme, so there is no size limit
// and one path for every page. The viewer runs no script, loads nothing but
// its own page (no file, data, network or other scheme), refuses link
// navigation and opens no windows. Relative references in a page therefore
// resolve against the page's own private URL and are refused.
//
// Tests install a stand-in (setViewerFactory) that only keeps the string
// and finds text in it, so window logic runs without rendering.
#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <string_view>

class QWebEngineView;

namespace tarsivel::ui {

class ResultViewer : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Replaces what the viewer shows with page (UTF-8 HTML).
    virtual void showPage(std::string_view page) = 0;
    // The page last given to showPage (empty before the first).
    virtual QByteArray shownPage() const = 0;
    // Finds text in the shown page: forward from the current match, letter
    // case ignored, wrapping at the end; the match becomes the selection.
    // done(found) runs when the viewer has answered (possibly later); an
    // empty text is never found.
    virtual void findText(const QString& text, std::function<void(bool found)> done) = 0;
    // The rendering view, or nullptr for a stand-in.
    virtual QWebEngineView* webView() { return nullptr; }

signals:
    // The page given to showPage has been loaded (ok: without error).
    void pageLoaded(bool ok);
};

// The viewer for result pages; by default a rendering one.
ResultViewer* makeViewer(QWidget* parent);

// Replaces the kind of viewer that makeViewer makes (nullptr: the rendering
// viewer again). For tests.
using ViewerFactory = std::function<ResultViewer*(QWidget* parent)>;
void setViewerFactory(ViewerFactory factory);

// A viewer that only keeps the page; findText looks for the text in the
// page's bytes ignoring case and answers at once.
class StandInViewer : public ResultViewer {
    Q_OBJECT
public:
    using ResultViewer::ResultViewer;
    void showPage(std::string_view page) override;
    QByteArray shownPage() const override { return page_; }
    void findText(const QString& text, std::function<void(bool)> done) override;
    int showCount = 0;  // how many times showPage ran
    QStringList finds;  // the texts asked for, in order

private:
    QByteArray page_;
};

// The private scheme of result pages. Registered with the web engine before
// the first viewer exists (the application does it at start-up).
QByteArray pageScheme();
void registerPageScheme();

} // namespace tarsivel::ui
