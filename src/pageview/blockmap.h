#pragma once
// The blocks of the page view: each line of a page is one block, and a long
// line (more than kPieceChars characters, as a text without line ends gives)
// is cut into pieces of about equal length, each a block of its own, so that
// showing or resizing such a line lays out only what is on screen. A piece
// ends where a row may end (textbreak::lineBreaks: after a space, between CJK
// characters) near its share of the line, else between two grapheme
// clusters.
//
// Pieces depend on the text alone (not on the width) and their number on the
// line's length alone, so the index of the long lines (LongLineIndex) is made
// without reading any text, on any thread; each piece's start is found when
// first asked for. No widget: the page model, the text breaks and
// QTextBoundaryFinder only.
#include "core/page/page.h"

#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarsivel::ui {

// A line longer than this is shown in pieces of at most about this many
// characters (all of a line's pieces about as long): a few screens of text,
// laid out in a few milliseconds.
constexpr qsizetype kPieceChars = 6000;
// How far before its even share a piece may end, to end at a break.
constexpr qsizetype kBreakWindow = 200;

// How many pieces (blocks) a line is shown in.
std::size_t piecesOf(const pagemodel::Line& line);

// Where to end a piece of text that should end at target: the last place
// where a row may end at or shortly before it, else the last boundary of a
// grapheme cluster there (never inside a surrogate pair or a cluster).
qsizetype breakNear(QStringView text, qsizetype target);

// The characters of a line, for the text-break routines.
inline std::u16string_view lineChars(const pagemodel::Page& page, const pagemodel::Line& line) {
    return {QStringView(page.text).utf16() + line.start, line.length};
}

// The lines of a page that the view shows in pieces, each with the index of
// its first block: made on any thread, so that the whole of a long page is
// looked through on the thread that parsed it.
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

// What a block shows: its line and the piece of it.
struct Piece {
    std::size_t line = 0;
    qsizetype start = 0, end = 0;  // in the page's text
    bool last = true;  // the line's last piece
    // A text offset in the piece's layout (held to the piece).
    int at(qsizetype pos) const { return int(std::clamp<qsizetype>(pos - start, 0, end - start)); }
};

// The characters of a piece (they begin and end on grapheme boundaries).
inline std::u16string_view pieceChars(const pagemodel::Page& page, const Piece& piece) {
    return {QStringView(page.text).utf16() + piece.start, std::size_t(piece.end - piece.start)};
}

// The blocks of a page: line -> block -> piece and back. The page is the
// caller's and must outlive its use here.
class BlockMap {
public:
    // A page (or none) in place of the one before: its long lines indexed anew.
    void setPage(const pagemodel::Page* page);
    // A page whose lines are a prefix of page's (after dropLastLine, when
    // its last line was cut short) in place of it: index, when given and of
    // page, is taken over; else the index goes on over the new lines.
    void extendPage(const pagemodel::Page* page, LongLineIndex* index = nullptr);
    // Forgets the last line's pieces, before a page in which that line is
    // longer takes the page's place.
    void dropLastLine();

    const pagemodel::Page* page() const { return page_; }
    const LongLineIndex& longLines() const { return longLines_; }
    std::size_t lineCount() const { return page_ ? page_->lines.size() : 0; }
    std::size_t blockCount() const { return lineCount() + longLines_.extraBlocks; }

    std::size_t firstBlock(std::size_t line) const;
    std::pair<std::size_t, std::size_t> lineOfBlock(std::size_t block) const;  // line, piece
    // The block that shows a text offset (a line's end: its last piece).
    std::size_t blockOf(qsizetype pos);
    Piece pieceOf(std::size_t block);
    qsizetype pieceStart(std::size_t line, std::size_t piece);  // in the line

private:
    const pagemodel::Page* page_ = nullptr;
    LongLineIndex longLines_;
    std::unordered_map<std::size_t, std::vector<qsizetype>> pieceStarts_;  // by line; -1: not made yet
};

} // namespace tarsivel::ui
