#pragma once
// The one HTML viewer of the result windows (TextView(i) of the quotation
// and text windows). A page is a UTF-8 string of any size. The viewer keeps
// it as given, makes the page model of it (core/page/page.h: the top at
// once, the whole on a worker thread) and shows that in a PageView
// (pageview.h). Nothing in a page is run or loaded: no script, no picture,
// style sheet, frame or link target; the page's own style sheet is read for
// the looks it gives the text.
//
// Tests install a stand-in (setViewerFactory) that only keeps the string
// and finds text in it, so window logic runs without rendering.
#include <QByteArray>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace tarsivel::pagemodel {
struct Page;
}


namespace tarsivel::ui {

class PageView;
struct LongLineIndex;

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
    // The page view, or nullptr for a stand-in.
    virtual PageView* pageView() { return nullptr; }

signals:
    // The page given to showPage has been loaded (ok: without error).
    void pageLoaded(bool ok);
};

// The viewer for result pages; by default a PageViewer.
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

// The rendering viewer. showPage keeps the bytes, parses the top of the page
// at once and shows it, and parses the whole page on a worker thread; the
// whole then takes the top's place (the scroll position and the selection
// stay) and pageLoaded(true) follows. A newer page drops the result of a
// parse still running. A find asked before the whole page is there waits
// for it (done is called later); so do a select all and a copy.
class PageViewer : public ResultViewer {
    Q_OBJECT
public:
    explicit PageViewer(QWidget* parent = nullptr);
    ~PageViewer() override;
    void showPage(std::string_view page) override;
    QByteArray shownPage() const override;
    void findText(const QString& text, std::function<void(bool)> done) override;
    PageView* pageView() override { return view_; }
    // The whole page is shown (true before the first page).
    bool isWhole() const { return whole_; }

private:
    struct Delivery;
    Q_INVOKABLE void takeWhole();
    void wholeArrived(std::shared_ptr<const pagemodel::Page> whole, LongLineIndex* index = nullptr);

    PageView* view_ = nullptr;
    std::shared_ptr<const QByteArray> bytes_;
    std::uint64_t generation_ = 0;
    bool whole_ = true;
    std::shared_ptr<Delivery> delivery_;  // how a worker reaches this viewer
    std::vector<std::pair<QString, std::function<void(bool)>>> waiting_;  // finds asked before
};

} // namespace tarsivel::ui
