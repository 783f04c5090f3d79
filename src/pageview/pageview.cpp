/*
 * Shows a page model's text in a scroll area as blocks, each a line or a piece of a long line,
 * indexed by blocks_ and laid out on demand through layouts_. The view's top is a block and a
 * pixel offset into it. The scroll bar counts blocks, and maxTop, cached until maxTopKnown_ is
 * cleared, bounds every move. Painting, hit testing and ensureVisible all walk down from the top
 * block, adding each block's gap and laid height. The selection is anchor_ and cursor_ as text
 * offsets. While a page grows through extendPage, toEnd_ and copyPending_ keep the cursor at its
 * end and hold back a copy until it is complete. A TopAnchor keeps the top text in place across
 * resizes and growth. PageMimeData builds plain text or HTML for the clipboard only when a format
 * is asked for.
 */
#include "pageview/pageview.h"

#include "core/util/textbreak.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tarsivel::ui {

namespace {

constexpr qreal kBodyMargin = 8;  // the body's left and right margins (the model holds the top and bottom)
constexpr int kAutoScrollMs = 30;

} // namespace

// --- PageMimeData -----------------------------------------------------------

PageMimeData::PageMimeData(SharedPage page, qsizetype start, qsizetype end)
    : page_(std::move(page)), start_(start), end_(end) {}

// The two text formats are listed even though no data was set for them, because retrieveData makes
// them on request.
QStringList PageMimeData::formats() const {
    QStringList f = QMimeData::formats();
    for (QLatin1String own : {QLatin1String("text/plain"), QLatin1String("text/html")})
        if (!f.contains(own)) f << own;
    return f;
}

bool PageMimeData::hasFormat(const QString& mimeType) const {
    return mimeType == QLatin1String("text/plain") || mimeType == QLatin1String("text/html") ||
           QMimeData::hasFormat(mimeType);
}

// The text is computed from the shared page on each request. A byte-array request gets UTF-8 for
// plain text and selectionHtml for HTML; any other type gets a QString.
QVariant PageMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    const bool bytes = type.id() == QMetaType::QByteArray;
    if (mimeType == QLatin1String("text/plain")) {
        const QString text = pagemodel::selectionText(*page_, start_, end_);
        if (bytes) return text.toUtf8();
        return text;
    }
    if (mimeType == QLatin1String("text/html")) {
        if (bytes) return pagemodel::selectionHtml(*page_, start_, end_);
        return pagemodel::selectionHtmlUtf16(*page_, start_, end_);
    }
    return QMimeData::retrieveData(mimeType, type);
}

// --- PageView ---------------------------------------------------------------

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent) {
    // Rows wrap to the viewport width, so nothing scrolls sideways. The vertical bar never shows
    // or hides, so the viewport width stays the same as the page grows.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);  // a page fills its place, as a browser's does
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    verticalScrollBar()->setRange(0, 0);
}

PageView::~PageView() = default;

// Every layout, block, position and pending state from the old page is reset before resetGeometry
// builds the scroll bar and top again.
void PageView::setPage(SharedPage page) {
    page_ = std::move(page);
    layouts_.clearFormats();
    layouts_.clearCache();
    blocks_.setPage(page_.get());
    resizeAnchor_ = {};
    topBlock_ = 0;
    topOffset_ = 0;
    anchor_ = cursor_ = 0;
    toEnd_ = ToEnd::No;
    copyPending_ = false;
    dragging_ = false;
    scrollTimer_.stop();
    resetGeometry();
}

void PageView::extendPage(SharedPage page, LongLineIndex* index) {
    // The lines, runs and styles of the old page are the first ones of the
    // new: its laid-out lines, formats and positions stay good, except for
    // the last line's block (the bottom margin moves on) and, when the old
    // page ended inside its last line, all of that line: its pieces are cut
    // from its length, so they move, and the text at the top stays put.
    std::optional<TopAnchor> keep;
    bool resizeKept = false;
    // Only a cut last line is relaid. If the top lies in that line, its text position is taken
    // before the line's blocks are dropped, so restoreTop can find the same text among the new
    // blocks.
    if (page_ && page_->lastLineCut && !page_->lines.empty()) {
        if (blockCount() && topBlock_ >= blocks_.firstBlock(page_->lines.size() - 1)) {
            keep = topAnchor();
            // Whether the resize anchor still described the current top; if so it follows the
            // restored top, otherwise it is dropped.
            resizeKept = resizeAnchor_ && resizeAnchor_->top.block == topBlock_ && resizeAnchor_->top.offset == topOffset_;
        }
        dropLastLine();
    }
    page_ = std::move(page);
    blocks_.extendPage(page_.get(), index);
    maxTopKnown_ = false;
    // The old value is kept because it may be cleared just below, and the copy and ensureVisible
    // steps still need it.
    const ToEnd toEnd = toEnd_;
    if (toEnd != ToEnd::No) {
        // The cursor follows the page's end while the anchor stays put, so a select-all selection
        // grows with the page. toEnd_ is cleared only once the page is complete.
        cursor_ = page_->text.size();
        if (page_->complete) toEnd_ = ToEnd::No;
    }
    if (copyPending_) {
        // Of the selection it was asked for only: its moving end still
        // stands for the page's end (a move that could not move it ends
        // that too).
        copyPending_ = false;
        // On a complete page toEnd_ is now No, so copy() goes through; on an incomplete one it
        // sets copyPending_ again and waits for the next extension.
        if (toEnd != ToEnd::No) copy();
    }
    if (keep) {
        restoreTop(*keep);
        resetGeometry();
        if (resizeKept) resizeAnchor_->top = {topBlock_, topOffset_};
        else resizeAnchor_.reset();
    } else {
        // The top block and offset stay as they were, so only the scroll bar range and value need
        // updating.
        syncScrollBar();
    }
    if (toEnd == ToEnd::Key) ensureVisible(cursor_, cursor_);
    viewport()->update();
}

void PageView::keepAtPageEnd() {
    if (page_ && !page_->complete && cursor_ == page_->text.size()) toEnd_ = ToEnd::Key;
}

void PageView::dropLastLine() {
    // The first block of the last line is looked up before blocks_ drops it; dropping first would
    // lose that block number.
    layouts_.dropFrom(blocks_.firstBlock(page_->lines.size() - 1));
    blocks_.dropLastLine();
}

QString PageView::selectedText() const {
    if (!page_) return {};
    return page_->text.mid(selectionStart(), selectionEnd() - selectionStart());
}

void PageView::setSelection(qsizetype start, qsizetype end) {
    if (!page_) return;
    const qsizetype n = page_->text.size();
    // Out-of-range offsets are clamped to 0 and the text's length.
    select(std::clamp<qsizetype>(start, 0, n), std::clamp<qsizetype>(end, 0, n));
    ensureVisible(selectionStart(), selectionEnd());
    viewport()->update();
}

void PageView::selectAll() {
    if (!page_) return;
    select(0, page_->text.size());
    // Set after select(), which clears toEnd_; extendPage then carries the selection's end along
    // with the page.
    if (!page_->complete) toEnd_ = ToEnd::SelectAll;
    viewport()->update();
}

void PageView::clearSelection() {
    select(cursor_, cursor_);
    viewport()->update();
}

void PageView::copy() {
    // Copying now would take only the part of the page loaded so far; the copy waits for
    // extendPage.
    if (toEnd_ != ToEnd::No) {  // the selection is copied when the whole page is there
        copyPending_ = true;
        return;
    }
    copyPending_ = false;
    if (!page_ || !hasSelection()) return;
    // The clipboard takes ownership of the mime data.
    QApplication::clipboard()->setMimeData(new PageMimeData(page_, selectionStart(), selectionEnd()));
}

bool PageView::find(const QString& text) {
    if (!page_ || text.isEmpty()) return false;
    // Searching from one past the selection's start makes a repeated find move on to the next
    // match, which may overlap the current one. When nothing is found, the selection is left as it
    // was.
    const qsizetype from = hasSelection() ? selectionStart() + 1 : 0;
    const pagemodel::Match m = pagemodel::find(*page_, text, from);
    if (!m.found()) return false;
    setSelection(m.start, m.end);
    return true;
}

std::size_t PageView::topLine() const { return blocks_.lineOfBlock(topBlock_).first; }

qreal PageView::wrapWidth() const {
    // At least one pixel, so a viewport narrower than both margins still lays out.
    return std::max<qreal>(1, viewport()->width() - 2 * kBodyMargin);
}

qreal PageView::layoutLeft() const { return kBodyMargin; }

qreal PageView::viewHeight() const { return viewport()->height(); }

// The model's gaps hold the body's top and bottom margins already; the
// pieces of a long line after its first have none.
qreal PageView::gapAbove(std::size_t block) {
    const auto [line, piece] = blocks_.lineOfBlock(block);
    return piece == 0 ? page_->lines[line].gapBefore : 0;
}

qreal PageView::blockHeight(std::size_t block) {
    qreal h = gapAbove(block) + laid(block).height();
    if (block + 1 == blockCount()) h += page_->gapAfter;
    return h;
}

qreal PageView::bodyLineHeight() { return QFontMetricsF(layouts_.styleFormat(0).font()).lineSpacing(); }

// Adds block heights from the last block upward until they fill the view. The top is that block,
// at the offset that puts the last block's bottom on the view's bottom. With a 500 px view and
// last blocks of 150, 200 and 200, the sum reaches 550 at the third block from the end, so the top
// is that block at offset 50. A page shorter than the view leaves {0, 0}.
PageView::Position PageView::maxTop() {
    if (maxTopKnown_) return maxTop_;
    maxTop_ = {};
    const qreal view = viewport()->height();
    qreal sum = 0;
    for (std::size_t b = blockCount(); b-- > 0;) {
        sum += blockHeight(b);
        if (sum >= view) {
            maxTop_ = {b, sum - view};
            break;
        }
    }
    maxTopKnown_ = true;
    return maxTop_;
}

void PageView::setTop(Position top) {
    const Position max = maxTop();
    // A top past maxTop is clamped to it and a negative offset to 0. An unchanged top returns
    // early, so no scroll bar sync or repaint happens.
    if (top.block > max.block || (top.block == max.block && top.offset > max.offset)) top = max;
    if (top.offset < 0) top.offset = 0;
    if (top.block == topBlock_ && top.offset == topOffset_) return;
    topBlock_ = top.block;
    topOffset_ = top.offset;
    syncScrollBar();
    viewport()->update();
}

void PageView::syncScrollBar() {
    // While syncing_ is set, scrollContentsBy ignores the value changes this makes, so they do not
    // feed back into setTop.
    syncing_ = true;
    QScrollBar* bar = verticalScrollBar();
    const std::size_t maxBlock = blockCount() ? maxTop().block : 0;
    bar->setRange(0, int(std::min<std::size_t>(maxBlock, INT_MAX)));
    bar->setSingleStep(1);
    // About the lines a view holds, from the body font's line height; the
    // blocks it holds now when a piece of a long line may fill it.
    int step = std::max(1, int(viewport()->height() / std::max<qreal>(1, bodyLineHeight())) - 1);
    // A piece of a long line may be taller than a body line, so the step becomes the number of
    // blocks that now fit from the top, less one and at least one.
    if (!blocks_.longLines().lines.empty()) {
        int shown = 0;
        qreal y = -topOffset_;
        for (std::size_t b = topBlock_; b < blockCount() && y < viewport()->height() && shown <= step; ++b, ++shown)
            y += blockHeight(b);
        step = std::max(1, shown - 1);
    }
    bar->setPageStep(step);
    bar->setValue(int(std::min<std::size_t>(topBlock_, INT_MAX)));
    syncing_ = false;
}

void PageView::resetGeometry() {
    maxTopKnown_ = false;
    if (topBlock_ >= blockCount()) {
        topBlock_ = 0;
        topOffset_ = 0;
    }
    syncScrollBar();
    const Position top{topBlock_, topOffset_};
    // No real block has this number, so setTop cannot take the top as unchanged; it clamps the top
    // to the new maxTop and syncs the bar.
    topBlock_ = std::size_t(-1);  // so that setTop applies it
    if (blockCount()) {
        setTop(top);
    } else {
        topBlock_ = 0;
        topOffset_ = 0;
    }
    viewport()->update();
}

// Walks back through earlier blocks while the offset is negative, then forward while it passes a
// block's end, never past maxTop's block. For example, from block 5 at offset 10 with dy = -30 and
// block 4 being 100 tall, the result is block 4 at offset 80.
PageView::Position PageView::moved(Position from, qreal dy) {
    std::size_t b = from.block;
    qreal off = from.offset + dy;
    while (off < 0 && b > 0) off += blockHeight(--b);
    if (off < 0) off = 0;
    const Position max = maxTop();
    while (b + 1 < blockCount() && b < max.block && off >= blockHeight(b)) {
        off -= blockHeight(b);
        ++b;
    }
    return {b, off};
}

void PageView::scrollByPixels(qreal dy) {
    if (blockCount()) setTop(moved({topBlock_, topOffset_}, dy));
}

void PageView::scrollContentsBy(int, int) {
    if (syncing_) return;
    const int v = verticalScrollBar()->value();
    // At the bar's maximum the top is maxTop with its offset, so the very end is reachable.
    // Otherwise the value is a block number shown from its top.
    if (v >= verticalScrollBar()->maximum()) setTop(maxTop());
    else setTop({std::size_t(v), 0});
    viewport()->update();
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Only a width change relays the text; a height change still needs resetGeometry to find
    // maxTop again.
    if (laidWidth_ != viewport()->width()) {
        laidWidth_ = viewport()->width();
        // The text at the top of the view stays there: the text offset that
        // begins the row at the top (laid out at the old width, when it is)
        // and how far that row was scrolled up; kept through a run of
        // resizes while nothing else scrolls, so that going back to a width
        // goes back to the same place.
        if (!blockCount()) {
            resizeAnchor_ = {};
        } else if (!resizeAnchor_ || resizeAnchor_->top.block != topBlock_ || resizeAnchor_->top.offset != topOffset_) {
            resizeAnchor_ = topAnchor();
        }
        layouts_.clearCache();
        if (resizeAnchor_) restoreTop(*resizeAnchor_);
    }
    resetGeometry();
    // Stored as the current top, so a following resize sees the anchor as still in force.
    if (resizeAnchor_) resizeAnchor_->top = {topBlock_, topOffset_};
}

PageView::TopAnchor PageView::topAnchor() {
    const Piece piece = blocks_.pieceOf(topBlock_);
    // below is how far the view's top is below the block's text. It is negative when the top lies
    // in the gap above.
    TopAnchor anchor{{}, piece.start, topOffset_ - gapAbove(topBlock_)};
    // Only an already cached layout is used, so taking an anchor never lays out a block.
    const Laid* laidOut = layouts_.cached(topBlock_);
    if (anchor.below > 0 && laidOut) {
        const QTextLayout& layout = *laidOut->layout;
        for (int i = 0; i < layout.lineCount(); ++i) {
            // A row reaches down to the next (their text lines may overlap).
            const QTextLine row = layout.lineAt(i);
            if (i + 1 == layout.lineCount() || anchor.below < layout.lineAt(i + 1).y()) {
                anchor.pos = piece.start + row.textStart();
                anchor.below -= row.y();
                break;
            }
        }
    }
    return anchor;
}

void PageView::restoreTop(const TopAnchor& anchor) {
    topBlock_ = blocks_.blockOf(anchor.pos);
    const Piece piece = blocks_.pieceOf(topBlock_);
    // laid() lays the block out at the current width, and the row is found by the anchor's
    // position within the piece.
    const QTextLine row = laid(topBlock_).layout->lineForTextPosition(piece.at(anchor.pos));
    topOffset_ = gapAbove(topBlock_) +
                 (anchor.below > 0 && row.isValid() ? row.y() + std::min(anchor.below, row.height()) : anchor.below);
}

void PageView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    if (blockCount()) {
        const qreal bottom = viewport()->height();
        const qsizetype selStart = selectionStart(), selEnd = selectionEnd();
        const QPalette pal = palette();
        // Without focus the highlight takes the palette's inactive colours; the focus handlers
        // repaint so the change shows.
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        const QBrush highlight = pal.brush(group, QPalette::Highlight);
        QTextCharFormat selected;  // the text; its background is painted row by row
        selected.setForeground(pal.brush(group, QPalette::HighlightedText));
        qreal y = -topOffset_;
        for (std::size_t b = topBlock_; b < blockCount() && y < bottom; ++b) {
            y += gapAbove(b);
            Laid& entry = laid(b);
            const Piece piece = blocks_.pieceOf(b);
            QList<QTextLayout::FormatRange> selections;
            // The selection over this block (its line's LF shown as one space).
            const qsizetype from = std::max<qsizetype>(selStart, piece.start);
            const qsizetype to = std::min<qsizetype>(selEnd, piece.end);
            if (to > from) {
                // The format range only colours the selected text. fillSelection paints the
                // background from each row's top to its bottom, so stacked rows touch with no
                // gaps.
                selections.append({int(from - piece.start), int(to - from), selected});
                if (y + entry.height() > 0) fillSelection(painter, entry, piece.at(from), piece.at(to), y, highlight);
            }
            // A line's end shows as selected when the selection runs past the last piece of a line
            // that has a line after it. It is drawn as one space of the line's own style font.
            if (piece.last && selEnd > piece.end && selStart <= piece.end && piece.line + 1 < lineCount()) {
                // The selected line end.
                const int row = entry.layout->lineCount() - 1;
                const QTextLine last = entry.layout->lineAt(row);
                const qreal x = kBodyMargin + last.x() + last.naturalTextWidth();
                const QFont font = layouts_.styleFormat(page_->lines[piece.line].style).font();
                const qreal space = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
                painter.fillRect(QRectF(x, y + entry.rowTop(row), space, entry.rowBottom(row) - entry.rowTop(row)),
                                 highlight);
            }
            // Blocks wholly above the view are not drawn, but they still add their height to y.
            if (y + entry.height() > 0)
                entry.layout->draw(&painter, QPointF(kBodyMargin, y), selections);
            y += entry.height();
        }
    }
    painter.end();
    emit painted();
}

void PageView::fillSelection(QPainter& painter, const Laid& entry, int from, int to, qreal y, const QBrush& brush) {
    for (int i = 0; i < entry.layout->lineCount(); ++i) {
        const QTextLine row = entry.layout->lineAt(i);
        const int a = std::max(from, row.textStart()), b = std::min(to, row.textStart() + row.textLength());
        if (a >= b) continue;
        // Taking the smaller x and the absolute width keeps the rectangle right for right-to-left
        // text, where the end's x is left of the start's.
        const qreal x1 = row.cursorToX(a), x2 = row.cursorToX(b);
        painter.fillRect(QRectF(kBodyMargin + std::min(x1, x2), y + entry.rowTop(i), std::abs(x2 - x1),
                                entry.rowBottom(i) - entry.rowTop(i)),
                         brush);
    }
}

const QTextLayout& PageView::layoutAt(qsizetype pos, qsizetype* start) {
    const std::size_t b = blocks_.blockOf(pos);
    if (start) *start = blocks_.pieceOf(b).start;
    return *laid(b).layout;
}

const QTextLayout& PageView::layoutOf(std::size_t line) { return *laid(blocks_.firstBlock(line)).layout; }

// Gives an empty rect for a position in a block above the top, in a block below the view, or on a
// row outside the view. Otherwise the rect is one pixel wide and as tall as the row.
QRectF PageView::cursorRect(qsizetype pos) {
    if (!blockCount()) return {};
    const std::size_t target = blocks_.blockOf(pos);
    if (target < topBlock_) return {};
    qreal y = -topOffset_;
    for (std::size_t b = topBlock_; b < blockCount() && y < viewport()->height(); ++b) {
        y += gapAbove(b);
        Laid& entry = laid(b);
        if (b == target) {
            const Piece piece = blocks_.pieceOf(b);
            const int at = piece.at(pos);
            const QTextLine tl = entry.layout->lineForTextPosition(at);
            if (!tl.isValid()) return {};
            const int row = tl.lineNumber();
            const QRectF r(kBodyMargin + tl.cursorToX(at), y + entry.rowTop(row), 1,
                           entry.rowBottom(row) - entry.rowTop(row));
            return r.bottom() > 0 && r.top() < viewport()->height() ? r : QRectF();
        }
        y += entry.height();
    }
    return {};
}

qsizetype PageView::offsetAt(QPointF pos) {
    if (!blockCount()) return 0;
    // A point above a view already at the top maps to the start of the text.
    if (pos.y() < 0 && topBlock_ == 0 && topOffset_ == 0) return 0;
    qreal y = -topOffset_;
    for (std::size_t b = topBlock_; b < blockCount(); ++b) {
        y += gapAbove(b);
        Laid& entry = laid(b);
        const Piece piece = blocks_.pieceOf(b);
        // A point in a block's gap maps to the start of its piece. A point below a block's last
        // row, which happens only for the last block, maps to the piece's end.
        if (pos.y() < y) return piece.start;  // in the gap above the line
        if (pos.y() < y + entry.height() || b + 1 == blockCount()) {
            const QTextLayout& layout = *entry.layout;
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine tl = layout.lineAt(i);
                if (pos.y() < y + entry.rowBottom(i) || i + 1 == layout.lineCount()) {
                    if (pos.y() >= y + entry.rowBottom(i)) return piece.end;
                    return piece.start + cursorAtX(tl, pos.x() - kBodyMargin, pieceChars(*page_, piece));
                }
            }
            return piece.end;
        }
        y += entry.height();
        // The walk stops 4096 pixels below the view, and any point past that maps to the end of
        // the text.
        if (y > viewport()->height() + 4096) break;
    }
    return page_->text.size();
}

void PageView::ensureVisible(qsizetype start, qsizetype end) {
    if (!blockCount()) return;
    const std::size_t b = blocks_.blockOf(start);
    const Piece piece = blocks_.pieceOf(b);
    Laid& entry = laid(b);
    const QTextLine first = entry.layout->lineForTextPosition(piece.at(start));
    const QTextLine last = entry.layout->lineForTextPosition(piece.at(end));
    // The match's top within its block, counting the gap, and its height from the row of start to
    // the row of end.
    const qreal inBlock = gapAbove(b) + (first.isValid() ? entry.rowTop(first.lineNumber()) : 0);
    const qreal height = last.isValid() && first.isValid()
                             ? entry.rowBottom(last.lineNumber()) - entry.rowTop(first.lineNumber())
                             : entry.height();
    const qreal view = viewport()->height();
    // Where the match is now, when it is near the view.
    qreal y = -topOffset_;
    bool located = false;
    // Finding where the match is now is tried only within 2000 blocks of the top, to bound the
    // layout work. Farther matches are always scrolled to.
    if (b >= topBlock_ && b - topBlock_ < 2000) {
        for (std::size_t k = topBlock_; k < b && y < view; ++k) y += blockHeight(k);
        located = y < view;
    }
    if (located && y + inBlock >= 0 && y + inBlock + height <= view) return;  // already in view
    // Puts the match's lines about a third down the view.
    setTop(moved({b, inBlock}, -std::max<qreal>(0, std::min(view / 3, view - height))));
}

void PageView::select(qsizetype anchor, qsizetype cursor) {
    // A pending copy holds only while its selection does; any change to it drops the copy. Setting
    // the selection also always ends following the page's end.
    if (anchor != anchor_ || cursor != cursor_) copyPending_ = false;
    anchor_ = anchor;
    cursor_ = cursor;
    toEnd_ = ToEnd::No;
}

void PageView::selectTo(qsizetype pos, bool keepAnchor) {
    select(keepAnchor ? anchor_ : pos, pos);
    viewport()->update();
}

void PageView::wheelEvent(QWheelEvent* event) {
    qreal dy = 0;
    if (!event->pixelDelta().isNull()) {
        dy = -event->pixelDelta().y();
    } else {
        // Pixel deltas, where given, scroll by those pixels. Otherwise one notch (120 units of
        // angle) scrolls by the configured lines of the body's line height: 3 lines of 20 px give
        // 60 px.
        dy = -event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * bodyLineHeight();
    }
    if (dy != 0) scrollByPixels(dy);
    event->accept();
}

void PageView::keyPressEvent(QKeyEvent* event) {
    // The text can't be edited, so Cut only copies.
    if (event == QKeySequence::Copy || event == QKeySequence::Cut) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    // caret_ gets first say over the key; keys it takes extend the selection and do not scroll.
    if (caret_.extendSelection(event)) {
        event->accept();
        return;
    }
    const qreal lineHeight = bodyLineHeight();
    // A page is the view less one line, so a line stays in sight across the move; it is never less
    // than a line.
    const qreal page = std::max<qreal>(lineHeight, viewport()->height() - lineHeight);
    switch (event->key()) {
    case Qt::Key_Down: scrollByPixels(lineHeight); break;
    case Qt::Key_Up: scrollByPixels(-lineHeight); break;
    case Qt::Key_PageDown: scrollByPixels(page); break;
    case Qt::Key_PageUp: scrollByPixels(-page); break;
    case Qt::Key_Space:
        scrollByPixels(event->modifiers() & Qt::ShiftModifier ? -page : page);
        break;
    case Qt::Key_Home: setTop({0, 0}); break;
    case Qt::Key_End: setTop(maxTop()); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

void PageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    caret_.forget();
    setFocus(Qt::MouseFocusReason);
    selectTo(offsetAt(event->position()), event->modifiers() & Qt::ShiftModifier);
    dragging_ = true;
    dragPoint_ = event->position();
}

void PageView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
    dragPoint_ = event->position();
    const qreal y = dragPoint_.y();
    // A drag past the view's top or bottom starts the timer, which keeps scrolling and selecting
    // while the mouse stays still.
    if (y < 0 || y > viewport()->height()) {
        if (!scrollTimer_.isActive()) scrollTimer_.start(kAutoScrollMs, this);
    } else {
        scrollTimer_.stop();
    }
    selectTo(offsetAt(dragPoint_), true);
}

void PageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        scrollTimer_.stop();
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void PageView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !blockCount()) return;
    // As a browser does: the piece that begins at the nearest boundary (on
    // the right half of a word's last letter, the space after it); at the
    // end of a line, its last word.
    const qsizetype pos = offsetAt(event->position());
    const pagemodel::Line& line = page_->lines[pagemodel::lineAt(*page_, pos)];
    // The word is found within the clicked line's own characters, at the click's offset from the
    // line's start.
    const textbreak::Span word = textbreak::wordAt(lineChars(*page_, line), std::size_t(pos - line.start));
    select(qsizetype(line.start + word.start), qsizetype(line.start + word.end));
    // Ends the drag begun by the press, so moving the mouse afterwards does not replace the word's
    // selection.
    dragging_ = false;
    viewport()->update();
}

void PageView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != scrollTimer_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    autoScroll();
}

void PageView::autoScroll() {
    if (!dragging_) {
        scrollTimer_.stop();
        return;
    }
    const qreal y = dragPoint_.y();
    // How far the pointer is past the nearer edge. Each tick, every 30 ms, scrolls by that
    // distance capped at 200 px. The point is then clamped into the view, so the selection reaches
    // the row at that edge.
    const qreal beyond = y < 0 ? y : y - viewport()->height();
    if (beyond == 0) return;
    scrollByPixels(std::clamp<qreal>(beyond, -200, 200));
    selectTo(offsetAt(QPointF(dragPoint_.x(), std::clamp<qreal>(y, 0, viewport()->height() - 1))), true);
}

void PageView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("Copy"), this, &PageView::copy);
    // Also enabled while a select-all of an incomplete page waits, since the copy then waits for
    // the rest of the page.
    copyAction->setEnabled(hasSelection() || toEnd_ != ToEnd::No);
    menu.addAction(tr("Select All"), this, &PageView::selectAll);
    menu.exec(event->globalPos());
}

void PageView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void PageView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace tarsivel::ui
