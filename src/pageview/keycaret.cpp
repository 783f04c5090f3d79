#include "pageview/keycaret.h"

#include "core/util/textbreak.h"
#include "pageview/blocklayout.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QTextLayout>

#include <algorithm>

namespace tarsivel::ui {

bool CaretMoves::caretHolds() const {
    return caret_.at == view_.movingEnd() && caret_.page == view_.blocks().page();
}

bool CaretMoves::extendSelection(QKeyEvent* event) {
    BlockMap& blocks = view_.blocks();
    if (!blocks.blockCount()) return false;
    if (event->matches(QKeySequence::SelectNextChar)) moveCursorTo(characterStep(1), 1);
    else if (event->matches(QKeySequence::SelectPreviousChar)) moveCursorTo(characterStep(-1), -1);
    else if (event->matches(QKeySequence::SelectNextLine)) moveCursorTo(rowStep(1), 1);
    else if (event->matches(QKeySequence::SelectPreviousLine)) moveCursorTo(rowStep(-1), -1);
    else if (event->matches(QKeySequence::SelectStartOfLine)) moveCursorTo(rowEdge(false), 0);
    else if (event->matches(QKeySequence::SelectEndOfLine)) moveCursorTo(rowEdge(true), 0);
    else if (event->matches(QKeySequence::SelectNextPage)) moveCursorTo(pageStep(1), 0);
    else if (event->matches(QKeySequence::SelectPreviousPage)) moveCursorTo(pageStep(-1), 0);
    else if (event->matches(QKeySequence::SelectStartOfDocument)) moveCursorTo({0}, 0);
    else if (event->matches(QKeySequence::SelectEndOfDocument)) {
        moveCursorTo({blocks.page()->text.size()}, 0);
        view_.keepAtPageEnd();
    }
    else return false;
    return true;
}

CaretMoves::Row CaretMoves::rowOf(qsizetype pos) {
    BlockMap& blocks = view_.blocks();
    const std::size_t b = blocks.blockOf(pos);
    const Piece piece = blocks.pieceOf(b);
    const QTextLayout& layout = view_.blockLayout(b);
    const int at = piece.at(pos);
    const QTextLine tl = layout.lineForTextPosition(at);
    int row = tl.isValid() ? tl.lineNumber() : 0;
    if (caretHolds() && caret_.rowEnd && at == (layout.lineCount() ? layout.lineAt(row).textStart() : 0)) {
        // Shown at the end of the row before: in this layout, or the last
        // row of the piece before (a seam inside a long line).
        if (row > 0) return {b, row - 1};
        if (b > 0 && blocks.pieceOf(b - 1).line == piece.line)
            return {b - 1, std::max(0, view_.blockLayout(b - 1).lineCount() - 1)};
    }
    return {b, row};
}

// The end of a row: before the spaces at which it wraps, or where it wraps
// inside a word (shown at the row's end); the line's end on its last row.
// The last row of a piece that is not its line's last ends where the next
// piece begins.
KeyCaret CaretMoves::rowEndOf(std::size_t block, int row) {
    BlockMap& blocks = view_.blocks();
    const Piece piece = blocks.pieceOf(block);
    const QTextLayout& layout = view_.blockLayout(block);
    const bool lastRow = row + 1 >= layout.lineCount();
    if (lastRow && piece.last) return {piece.end};
    qsizetype start = piece.start, end = piece.end;
    if (!lastRow) {
        // A row wrapped inside a cluster of the page's text ends before it.
        const QTextLine tl = layout.lineAt(row);
        const int rowEnd = tl.textStart() + tl.textLength();
        start = piece.start + tl.textStart();
        end = piece.start + boundaryOnRow(tl, rowEnd, tl.cursorToX(rowEnd), pieceChars(*blocks.page(), piece));
    } else if (layout.lineCount() > 0) {
        start = piece.start + layout.lineAt(row).textStart();
    }
    qsizetype visible = end;
    while (visible > start && blocks.page()->text.at(visible - 1).isSpace()) --visible;
    if (visible < end) return {visible};
    return {end, -1, true};
}

qreal CaretMoves::caretX() {
    if (caretHolds() && caret_.goalX >= 0) return caret_.goalX;
    BlockMap& blocks = view_.blocks();
    const qsizetype cursor = view_.movingEnd();
    const Row r = rowOf(cursor);
    const Piece piece = blocks.pieceOf(r.block);
    const QTextLayout& layout = view_.blockLayout(r.block);
    if (layout.lineCount() == 0) return 0;
    return layout.lineAt(r.row).cursorToX(piece.at(cursor));
}

// By a grapheme cluster; from a line's end to the next line's start.
KeyCaret CaretMoves::characterStep(int direction) {
    BlockMap& blocks = view_.blocks();
    const pagemodel::Page& page = *blocks.page();
    const qsizetype cursor = view_.movingEnd();
    const std::size_t l = pagemodel::lineAt(page, cursor);
    const pagemodel::Line& line = page.lines[l];
    const std::size_t at = std::size_t(std::clamp<qsizetype>(cursor - line.start, 0, line.length));
    if (direction > 0) {
        if (at < line.length) return {qsizetype(line.start + textbreak::nextCharacter(lineChars(page, line), at))};
        return {l + 1 < blocks.lineCount() ? qsizetype(page.lines[l + 1].start) : cursor};
    }
    if (at > 0) return {qsizetype(line.start + textbreak::previousCharacter(lineChars(page, line), at))};
    return {l > 0 ? qsizetype(page.lines[l - 1].start) + page.lines[l - 1].length : cursor};
}

// To the same x on the row above or below (rows of every block: the pieces
// of a long line follow each other): the page's start or end beyond its
// first or last row.
KeyCaret CaretMoves::rowStep(int direction) {
    const qreal x = caretX();
    BlockMap& blocks = view_.blocks();
    Row to = rowOf(view_.movingEnd());
    if (direction < 0) {
        if (to.row > 0) --to.row;
        else if (to.block > 0) to = {to.block - 1, std::max(0, view_.blockLayout(to.block - 1).lineCount() - 1)};
        else return {0, x};
    } else {
        if (to.row + 1 < view_.blockLayout(to.block).lineCount()) ++to.row;
        else if (to.block + 1 < blocks.blockCount()) to = {to.block + 1, 0};
        else return {blocks.page()->text.size(), x};
    }
    const Piece piece = blocks.pieceOf(to.block);
    const QTextLayout& layout = view_.blockLayout(to.block);
    if (layout.lineCount() == 0) return {piece.start, x};
    const QTextLine tl = layout.lineAt(to.row);
    const int at = cursorAtX(tl, x, pieceChars(*blocks.page(), piece));
    if (at >= tl.textStart() + tl.textLength()) {  // past the row's end: keep to the row
        KeyCaret end = rowEndOf(to.block, to.row);
        end.goalX = x;
        return end;
    }
    return {piece.start + at, x};
}

KeyCaret CaretMoves::rowEdge(bool end) {
    const Row r = rowOf(view_.movingEnd());
    if (end) return rowEndOf(r.block, r.row);
    const QTextLayout& layout = view_.blockLayout(r.block);
    const Piece piece = view_.blocks().pieceOf(r.block);
    if (layout.lineCount() == 0) return {piece.start};
    // A row that begins inside a cluster of the page's text: after it.
    const QTextLine tl = layout.lineAt(r.row);
    return {piece.start + boundaryOnRow(tl, tl.textStart(), tl.cursorToX(tl.textStart()),
                                        pieceChars(*view_.blocks().page(), piece))};
}

// A view's height on: the page scrolls by it and the moving end keeps its
// place on the screen; where the page can scroll no further, to its start
// or end.
KeyCaret CaretMoves::pageStep(int direction) {
    const qreal x = caretX();
    const qsizetype cursor = view_.movingEnd();
    view_.ensureVisible(cursor, cursor);
    const QRectF at = view_.cursorRect(cursor);
    const qreal y = at.isEmpty() ? view_.viewHeight() / 2.0 : at.center().y();
    const qreal lineHeight = view_.bodyLineHeight();
    const auto top = view_.scrollPosition();
    view_.scrollByPixels(direction * std::max<qreal>(lineHeight, view_.viewHeight() - lineHeight));
    if (view_.scrollPosition() == top) return {direction > 0 ? view_.blocks().page()->text.size() : 0, x};
    return {view_.offsetAt(QPointF(view_.layoutLeft() + x, y)), x};
}

// Moves the moving end and scrolls it into view: a row at a time when it
// was on the screen and moved in a direction, else as ensureVisible does.
void CaretMoves::moveCursorTo(KeyCaret to, int direction) {
    const bool wasShown = !view_.cursorRect(view_.movingEnd()).isEmpty();
    const pagemodel::Page* page = view_.blocks().page();
    view_.setMovingEnd(std::clamp<qsizetype>(to.at, 0, page->text.size()));
    caret_ = to;
    caret_.at = view_.movingEnd();
    caret_.page = page;
    const qreal view = view_.viewHeight();
    const qreal step = view_.bodyLineHeight();
    for (qreal moved = 0; wasShown && moved <= view; moved += step) {
        const QRectF r = view_.cursorRect(view_.movingEnd());
        if (!r.isEmpty()) {
            if (r.top() < 0) view_.scrollByPixels(r.top());
            else if (r.bottom() > view) view_.scrollByPixels(std::min(r.bottom() - view, r.top()));
            return;
        }
        if (direction == 0) break;
        view_.scrollByPixels(direction * step);
    }
    view_.ensureVisible(view_.movingEnd(), view_.movingEnd());
}


} // namespace tarsivel::ui
