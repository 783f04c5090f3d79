#pragma once
// The keyboard's select keys in the page view: Shift with an arrow, Home,
// End, Page Up or Page Down (and Ctrl+Shift+Home/End) move the selection's
// moving end, the anchor staying, and scroll it into view a row at a time:
// by a grapheme cluster, to the same x on the wrapped row above or below
// (the x kept over successive moves), to the visual row's start or end, by
// a view's height keeping the screen position. Without a selection the
// moving end starts where the last click put it (the top of the page before
// any), as a browser's hidden caret does. The moving end stays on the
// grapheme cluster boundaries of the page's text: a row's edges and the
// place at an x on a row come through boundaryOnRow (blocklayout.h).
//
// The moves see the view only through CaretView: its blocks, their layouts,
// the moving end, and scrolling.
#include "pageview/blockmap.h"

#include <QPointF>
#include <QRectF>

#include <cstddef>
#include <utility>

class QKeyEvent;
class QTextLayout;

namespace tarsivel::ui {

// What the caret needs of the view that shows it.
class CaretView {
public:
    // The page's blocks, and the layout of each as the view shows it.
    virtual BlockMap& blocks() = 0;
    virtual const QTextLayout& blockLayout(std::size_t block) = 0;
    // The selection's moving end, and moving it (the anchor stays).
    virtual qsizetype movingEnd() const = 0;
    virtual void setMovingEnd(qsizetype pos) = 0;
    // The moving end, at the end of a page of which only the top is there
    // yet, is to go to the whole page's end when that arrives.
    virtual void keepAtPageEnd() = 0;
    // Where the character at a text offset is in the view (one row high);
    // an empty rectangle when it is not on screen.
    virtual QRectF cursorRect(qsizetype pos) = 0;
    // The text offset at a point of the view (a cluster boundary).
    virtual qsizetype offsetAt(QPointF pos) = 0;
    // Where x = 0 of a layout is in the view.
    virtual qreal layoutLeft() const = 0;
    // Scrolls [start, end) of the text into view (about a third down the
    // view, when it was out of it).
    virtual void ensureVisible(qsizetype start, qsizetype end) = 0;
    // Scrolls by dy pixels (positive: down), within the page.
    virtual void scrollByPixels(qreal dy) = 0;
    // The block at the top of the view and how far it is scrolled above it.
    virtual std::pair<std::size_t, qreal> scrollPosition() const = 0;
    virtual qreal viewHeight() const = 0;
    virtual qreal bodyLineHeight() = 0;  // of the body's font: a scroll step

protected:
    ~CaretView() = default;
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

class CaretMoves {
public:
    explicit CaretMoves(CaretView& view) : view_(view) {}

    // Moves the selection's moving end as a select key asks and scrolls it
    // into view. False for other keys (and on an empty page).
    bool extendSelection(QKeyEvent* event);
    // Forgets the keyboard's caret (a click has put the moving end).
    void forget() { caret_ = {}; }

private:
    // A visual (wrapped) row: a block and a text line of its layout.
    struct Row {
        std::size_t block = 0;
        int row = 0;
    };
    Row rowOf(qsizetype pos);
    KeyCaret rowEndOf(std::size_t block, int row);
    KeyCaret characterStep(int direction);
    KeyCaret rowStep(int direction);
    KeyCaret rowEdge(bool end);
    KeyCaret pageStep(int direction);
    qreal caretX();  // the moving end's x in its layout, or the goal x
    void moveCursorTo(KeyCaret to, int direction);
    bool caretHolds() const;

    CaretView& view_;
    KeyCaret caret_;
};

} // namespace tarsivel::ui
