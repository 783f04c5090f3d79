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
// Nothing in a page is run or loaded: the view paints text and nothing else.
#include "core/page/page.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFont>
#include <QMimeData>
#include <QPointer>
#include <QTextCharFormat>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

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

// The lines of a page that the view shows in pieces (see above), each with
// the index of its first block: made on any thread, so that the whole of a
// long page is looked through on the thread that parsed it.
struct LongLineIndex {
    struct Entry {
        std::size_t line = 0;
        std::size_t firstBlock = 0;
    };
    std::vector<Entry> lines;     // in line order
    std::size_t indexed = 0;      // the page's lines looked at so far
    std::size_t extraBlocks = 0;  // blocks beyond one a line
    // Looks at the page's lines from `indexed` on (those before are the
    // same as in the page indexed before).
    void extend(const pagemodel::Page& page);
};

class PageView : public QAbstractScrollArea {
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
    // all or copy asked while only the top was there now takes the whole.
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
    void scrollByPixels(qreal dy);
    // The text offset at a point of the viewport.
    qsizetype offsetAt(QPointF pos);
    // The layout that shows the text offset pos as the view shows it (laid
    // out at the view's width): that of its line, or of the piece of a long
    // line that holds it (at the line's end: the last piece). start is set
    // to the text offset of the layout's first character.
    const QTextLayout& layoutAt(qsizetype pos, qsizetype* start = nullptr);
    // The layout of a line (of its first piece, for a long line).
    const QTextLayout& layoutOf(std::size_t line);
    // Where the character at a text offset is in the viewport (one text
    // line high, a pixel wide); an empty rectangle when it is not on screen.
    QRectF cursorRect(qsizetype pos);
    // The characters of the layouts kept of blocks laid out before (what
    // their memory grows with).
    qsizetype cachedCharacters() const { return cachedChars_; }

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
    struct Laid {
        std::unique_ptr<QTextLayout> layout;
        qreal height = 0;
        // Where each row's line box begins, and the height last: a row is
        // as tall as a browser makes its line, which for some fonts is less
        // than the text line Qt reckons (selection, hits and the caret take
        // the row's box, never the taller one that reaches into its
        // neighbours).
        std::vector<qreal> rowTops;
        qreal rowTop(int row) const { return rowTops[std::size_t(row)]; }
        qreal rowBottom(int row) const { return rowTops[std::size_t(row) + 1]; }
    };
    // What a block shows: its line and the piece of it.
    struct Piece {
        std::size_t line = 0;
        qsizetype start = 0, end = 0;  // in the page's text
        bool last = true;  // the line's last piece
        // A text offset in the piece's layout (held to the piece).
        int at(qsizetype pos) const { return int(std::clamp<qsizetype>(pos - start, 0, end - start)); }
    };
    struct Position {
        std::size_t block = 0;
        qreal offset = 0;
    };

    std::size_t lineCount() const { return page_ ? page_->lines.size() : 0; }
    std::size_t blockCount() const { return lineCount() + longLines_.extraBlocks; }
    std::size_t firstBlock(std::size_t line) const;
    std::pair<std::size_t, std::size_t> lineOfBlock(std::size_t block) const;  // line, piece
    std::size_t blockOf(qsizetype pos);
    Piece pieceOf(std::size_t block);
    qsizetype pieceStart(std::size_t line, std::size_t piece);  // in the line
    qreal wrapWidth() const;
    Laid& laid(std::size_t block);
    // The background of the selected [from, to) of a block laid out at y,
    // row by row, each as tall as the row's line box.
    static void fillSelection(QPainter& painter, const Laid& entry, int from, int to, qreal y, const QBrush& brush);
    qreal gapAbove(std::size_t block);
    qreal blockHeight(std::size_t block);
    qreal bodyLineHeight();  // of the body's font: a scroll step
    // A style's format; smallLetters: of the small letters of its small capitals.
    const QTextCharFormat& styleFormat(std::size_t style, bool smallLetters = false);
    Position maxTop();
    // from moved by dy pixels within the page (setTop holds it to maxTop).
    Position moved(Position from, qreal dy);
    void setTop(Position top);
    void syncScrollBar();
    void resetGeometry();  // after a change of page or width
    void trimCache();
    void clearCache();
    void selectTo(qsizetype pos, bool keepAnchor);
    void ensureVisible(qsizetype start, qsizetype end);
    void autoScroll();

    // Keyboard selection: Shift with an arrow, Home, End, Page Up or Page
    // Down moves the selection's moving end (the anchor stays) and scrolls it
    // into view. Without a selection the moving end starts where the last
    // click put it (the top of the page before any). False for other keys.
    bool extendSelection(QKeyEvent* event);
    // A visual (wrapped) row: a block and a text line of its layout.
    struct Row {
        std::size_t block = 0;
        int row = 0;
    };
    // The moving end after a keyboard move: the x that Up and Down keep (in
    // the layout; -1: none), and whether it shows at the end of the row
    // before the one it starts (End on a row wrapped inside a word). Holds
    // while the moving end is still at `at` on the same page.
    struct KeyCaret {
        qsizetype at = -1;
        qreal goalX = -1;
        bool rowEnd = false;
        const pagemodel::Page* page = nullptr;
    };
    Row rowOf(qsizetype pos);
    KeyCaret rowEndOf(std::size_t block, int row);
    KeyCaret characterStep(int direction);
    KeyCaret rowStep(int direction);
    KeyCaret rowEdge(bool end);
    KeyCaret pageStep(int direction);
    qreal caretX();  // the moving end's x in its layout, or the goal x
    void moveCursorTo(KeyCaret to, int direction);
    KeyCaret caret_;
    bool caretHolds() const { return caret_.at == cursor_ && caret_.page == page_.get(); }

    SharedPage page_;
    std::unordered_map<std::size_t, Laid> cache_;  // by block
    qsizetype cachedChars_ = 0;                    // the characters of its layouts
    struct Formats {
        std::optional<QTextCharFormat> full, small;
    };
    std::vector<Formats> formats_;  // by style index, made when first used
    QString defaultFamily_;
    int laidWidth_ = -1;

    LongLineIndex longLines_;
    std::unordered_map<std::size_t, std::vector<qsizetype>> pieceStarts_;  // by line; -1: not made yet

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
    // Asked while only the top of the page is there: the whole page is
    // selected / copied when it arrives.
    bool selectAllPending_ = false;
    bool copyPending_ = false;
};

} // namespace tarsivel::ui
