#pragma once
// The page view of the result windows: shows a pagemodel::Page (the page
// model, core/page/page.h) and lays out with QTextLayout only the lines
// that are on screen, so that a page of any size shows, scrolls, selects and
// copies at once.
//
// The view shows the page as blocks: each line is one block, its gap above
// (the collapsed margins of the page, the body's top margin included above
// the first line) then its wrapped text; the body's bottom margin follows
// the last. A long line (more than a few thousand characters, as a text
// without line ends gives) is cut into pieces, each a block of its own laid
// out on its own, so that showing or resizing it lays out only what is on
// screen: a piece ends at a break opportunity near its target length (a
// space, or between two CJK characters) or, where there is none, between two
// grapheme clusters. The last row of a piece is therefore short where a
// browser would fill it, once every few dozen rows of such a line.
//
// Scrolling has no total pixel height: the vertical scroll bar counts the
// blocks (so it can stop inside a long line), and the view keeps the block
// at its top and how far that block is scrolled up.
//
// The view is the glue of its parts: the blocks (blockmap.h), their layouts
// (blocklayout.h, with the faces of faces.h and the line boxes of
// lineboxes.h) and the keyboard's caret (keycaret.h); it scrolls, paints
// and takes the mouse, the keys and the clipboard.
//
// Nothing in a page is run or loaded: the view paints text and nothing else.
#include "core/page/page.h"
#include "pageview/blocklayout.h"
#include "pageview/blockmap.h"
#include "pageview/keycaret.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QMimeData>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

class QPainter;
class QTextLayout;

namespace tarsivel::ui {

using SharedPage = std::shared_ptr<const pagemodel::Page>;

// Clipboard data of a selection: its plain text and its HTML, each made
// from the page only when a paste asks for it (the page is shared, so a
// copy of a whole page costs nothing until then).
class PageMimeData : public QMimeData {
    Q_OBJECT
public:
    PageMimeData(SharedPage page, qsizetype start, qsizetype end);
    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    SharedPage page_;
    qsizetype start_, end_;
};

class PageView : public QAbstractScrollArea, private CaretView {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);
    ~PageView() override;

    // Shows page from its top, without a selection.
    void setPage(SharedPage page);
    // Shows page in place of one whose lines are a prefix of it (the top of
    // the same page, whose last line may have been cut short): the scroll
    // position and the selection stay; inside a line that grew, the text at
    // the top of the view stays there. A select
    // all, Ctrl+Shift+End or copy asked while only the top was there now
    // takes the whole.
    // index, when given, is that of page (made elsewhere); it is taken over.
    void extendPage(SharedPage page, LongLineIndex* index = nullptr);
    const SharedPage& page() const { return page_; }

    // The selection, as offsets in the page's text (start <= end).
    qsizetype selectionStart() const { return std::min(anchor_, cursor_); }
    qsizetype selectionEnd() const { return std::max(anchor_, cursor_); }
    bool hasSelection() const { return anchor_ != cursor_; }
    QString selectedText() const;
    void setSelection(qsizetype start, qsizetype end);  // and scrolls it into view
    void selectAll();
    void clearSelection();
    // Puts the selection on the clipboard (nothing without one).
    void copy();

    // Finds text forward from the current selection (its start + 1; the top
    // without one), letter case ignored, wrapping; a match becomes the
    // selection and is scrolled into view. An empty text is never found.
    bool find(const QString& text);

    // The line at the top of the view and how many pixels of its block (of
    // its piece at the top, for a long line) are scrolled above it.
    std::size_t topLine() const;
    qreal topOffset() const { return topOffset_; }
    // Scrolls by dy pixels (positive: down), within the page.
    void scrollByPixels(qreal dy) override;
    // The text offset at a point of the viewport: the grapheme cluster
    // boundary nearest it on its row (the right half of a cluster is after it).
    qsizetype offsetAt(QPointF pos) override;
    // The layout that shows the text offset pos as the view shows it (laid
    // out at the view's width): that of its line, or of the piece of a long
    // line that holds it (at the line's end: the last piece). start is set
    // to the text offset of the layout's first character.
    const QTextLayout& layoutAt(qsizetype pos, qsizetype* start = nullptr);
    // The layout of a line (of its first piece, for a long line).
    const QTextLayout& layoutOf(std::size_t line);
    // Where the character at a text offset is in the viewport (one text
    // line high, a pixel wide); an empty rectangle when it is not on screen.
    QRectF cursorRect(qsizetype pos) override;
    // The characters of the layouts kept of blocks laid out before (what
    // their memory grows with).
    qsizetype cachedCharacters() const { return layouts_.cachedChars(); }
    // How the page is cut into blocks (tests look at the pieces of long lines).
    BlockMap& blockMap() { return blocks_; }

signals:
    // The viewport has painted (the benchmark waits for it).
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    using Laid = BlockLayout::Laid;
    struct Position {
        std::size_t block = 0;
        qreal offset = 0;
    };

    std::size_t lineCount() const { return blocks_.lineCount(); }
    std::size_t blockCount() const { return blocks_.blockCount(); }
    qreal wrapWidth() const;
    // A block laid out at the view's width.
    Laid& laid(std::size_t block) { return layouts_.laid(block, wrapWidth(), topBlock_); }
    // The background of the selected [from, to) of a block laid out at y,
    // row by row, each as tall as the row's line box.
    static void fillSelection(QPainter& painter, const Laid& entry, int from, int to, qreal y, const QBrush& brush);
    qreal gapAbove(std::size_t block);
    qreal blockHeight(std::size_t block);
    qreal bodyLineHeight() override;  // of the body's font: a scroll step
    Position maxTop();
    // from moved by dy pixels within the page (setTop holds it to maxTop).
    Position moved(Position from, qreal dy);
    void setTop(Position top);
    void syncScrollBar();
    void resetGeometry();  // after a change of page or width
    void selectTo(qsizetype pos, bool keepAnchor);
    // Sets the selection (its moving end no longer stands for the page's
    // end); a copy waiting for the whole page is dropped when it differs
    // from the selection the copy was asked for.
    void select(qsizetype anchor, qsizetype cursor);
    void ensureVisible(qsizetype start, qsizetype end) override;
    void autoScroll();

    // What the keyboard's caret sees of the view.
    BlockMap& blocks() override { return blocks_; }
    const QTextLayout& blockLayout(std::size_t block) override { return *laid(block).layout; }
    qsizetype movingEnd() const override { return cursor_; }
    void setMovingEnd(qsizetype pos) override { selectTo(pos, true); }
    void keepAtPageEnd() override;
    qreal layoutLeft() const override;
    std::pair<std::size_t, qreal> scrollPosition() const override { return {topBlock_, topOffset_}; }
    qreal viewHeight() const override;

    SharedPage page_;
    BlockMap blocks_;
    BlockLayout layouts_{blocks_};
    CaretMoves caret_{*this};
    int laidWidth_ = -1;

    std::size_t topBlock_ = 0;
    qreal topOffset_ = 0;
    // The text at the top of the view, as a resize or a line that grows
    // keeps it: the text offset that begins a row and how far that row is
    // scrolled up (<= 0: in the gap above its line); for a resize, for as
    // long as the top is where it put it.
    struct TopAnchor {
        Position top;
        qsizetype pos = 0;
        qreal below = 0;
    };
    // Of the top as it is laid out now (before the layouts are dropped).
    TopAnchor topAnchor();
    // Puts the anchor's text back at the top, laid out anew.
    void restoreTop(const TopAnchor& anchor);
    // Drops what was laid out and cut of the last line, before a page in
    // which it is longer takes the old page's place.
    void dropLastLine();
    std::optional<TopAnchor> resizeAnchor_;
    bool maxTopKnown_ = false;
    Position maxTop_;
    bool syncing_ = false;

    qsizetype anchor_ = 0, cursor_ = 0;
    bool dragging_ = false;
    QPointF dragPoint_;
    QBasicTimer scrollTimer_;
    // While only the top of the page is there, the selection's moving end
    // may stand for the page's end (Select all, Ctrl+Shift+End): it goes to
    // the whole page's end when that arrives (and into view, for the key).
    enum class ToEnd : std::uint8_t { No, SelectAll, Key };
    ToEnd toEnd_ = ToEnd::No;
    // A copy asked meanwhile is made then, of that selection only: a new
    // selection before the whole page arrives drops it.
    bool copyPending_ = false;
};

} // namespace tarsivel::ui
