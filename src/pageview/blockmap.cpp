/*
 * Maps a page's lines to the view's blocks and back, cutting each line longer than kPieceChars
 * into pieces. LongLineIndex lists those long lines in order with their first block and a running
 * count of extra blocks; firstBlock and lineOfBlock binary-search it, and every line between two
 * entries takes one block. A piece's start is found by breakNear only when pieceStart is first
 * asked for it, then kept per line in pieceStarts_. dropLastLine undoes the last line's entry and
 * lowers indexed so that a later extendPage looks at that line again.
 */
#include "pageview/blockmap.h"

#include "core/util/textbreak.h"
#include "core/util/utf16.h"

#include <QTextBoundaryFinder>

namespace tarsivel::ui {

std::size_t piecesOf(const pagemodel::Line& line) {
    // Rounds up: 6000 characters give 1 piece, 6001 give 2, 12001 give 3.
    return line.length > kPieceChars ? std::size_t((line.length + kPieceChars - 1) / kPieceChars) : 1;
}

qsizetype breakNear(QStringView text, qsizetype target) {
    const qsizetype from = std::max<qsizetype>(0, target - kBreakWindow);
    // Only a window is broken: up to kBreakWindow before target, plus the characters after it that
    // decide whether target itself is a break.
    const qsizetype to = std::min<qsizetype>(text.size(), target + 16);  // what decides a break at target
    // The rows' own breaks (a piece's rows end where the line's would).
    thread_local std::vector<std::size_t> breaks;
    textbreak::lineBreaks({reinterpret_cast<const char16_t*>(text.utf16()) + from, std::size_t(to - from)}, breaks);
    // Break offsets are relative to from; this takes the last one at or before target.
    const auto last = std::upper_bound(breaks.begin(), breaks.end(), std::size_t(target - from));
    if (last != breaks.begin()) return from + qsizetype(*(last - 1));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data() + from, to - from);
    finder.setPosition(target - from);
    const qsizetype at = finder.isAtBoundary() ? target - from : finder.toPreviousBoundary();
    // A result of 0 or -1 from toPreviousBoundary falls through to target itself, moved back one
    // unit when it would split a surrogate pair.
    if (at > 0) return from + at;  // not the window's own start
    return utf16::splitsPair(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), target) ? target - 1 : target;
}

// --- LongLineIndex ---------------------------------------------------------

void LongLineIndex::extend(const pagemodel::Page& page) {
    for (std::size_t l = indexed; l < page.lines.size(); ++l) {
        if (page.lines[l].length <= kPieceChars) continue;
        lines.push_back({l, l + extraBlocks});
        extraBlocks += piecesOf(page.lines[l]) - 1;
    }
    indexed = page.lines.size();
}

// --- BlockMap ---------------------------------------------------------------

void BlockMap::setPage(const pagemodel::Page* page) {
    page_ = page;
    longLines_ = {};
    if (page_) longLines_.extend(*page_);
    pieceStarts_.clear();
}

void BlockMap::extendPage(const pagemodel::Page* page, LongLineIndex* index) {
    page_ = page;
    // The given index is taken only when it has looked at every line of page.
    if (index && index->indexed == page_->lines.size()) longLines_ = std::move(*index);
    else longLines_.extend(*page_);
}

void BlockMap::dropLastLine() {
    const std::size_t line = page_->lines.size() - 1;
    pieceStarts_.erase(line);
    if (!longLines_.lines.empty() && longLines_.lines.back().line == line) {
        longLines_.extraBlocks -= piecesOf(page_->lines[line]) - 1;
        longLines_.lines.pop_back();
    }
    // Lowered so that extend looks at that line again when it has grown.
    longLines_.indexed = std::min(longLines_.indexed, line);
}

std::size_t BlockMap::firstBlock(std::size_t line) const {
    const auto& longLines = longLines_.lines;
    auto it = std::upper_bound(longLines.begin(), longLines.end(), line,
                               [](std::size_t l, const LongLineIndex::Entry& k) { return l < k.line; });
    if (it == longLines.begin()) return line;
    --it;
    if (it->line == line) return it->firstBlock;
    return it->firstBlock + piecesOf(page_->lines[it->line]) + (line - it->line - 1);
}

std::pair<std::size_t, std::size_t> BlockMap::lineOfBlock(std::size_t block) const {
    const auto& longLines = longLines_.lines;
    auto it = std::upper_bound(longLines.begin(), longLines.end(), block,
                               [](std::size_t b, const LongLineIndex::Entry& k) { return b < k.firstBlock; });
    if (it == longLines.begin()) return {block, 0};
    --it;
    const std::size_t pieces = piecesOf(page_->lines[it->line]);
    if (block < it->firstBlock + pieces) return {it->line, block - it->firstBlock};
    return {it->line + 1 + (block - it->firstBlock - pieces), 0};
}

Piece BlockMap::pieceOf(std::size_t block) {
    const auto [line, piece] = lineOfBlock(block);
    const pagemodel::Line& l = page_->lines[line];
    if (l.length <= kPieceChars) return {line, qsizetype(l.start), qsizetype(l.start) + l.length, true};
    const bool last = piece + 1 == piecesOf(l);
    return {line, qsizetype(l.start) + pieceStart(line, piece),
            qsizetype(l.start) + (last ? qsizetype(l.length) : pieceStart(line, piece + 1)), last};
}

qsizetype BlockMap::pieceStart(std::size_t line, std::size_t piece) {
    if (piece == 0) return 0;
    // Pieces of about equal length, each ending near its share of the line:
    // each start is found on its own, when first asked for (a line of 100 MB
    // has some 17,000 pieces, and the view needs a few).
    const pagemodel::Line& l = page_->lines[line];
    const std::size_t pieces = piecesOf(l);
    std::vector<qsizetype>& starts = pieceStarts_[line];
    // -1 marks a start not found yet; piece 0 always starts at 0.
    if (starts.empty()) starts.assign(pieces, -1);
    qsizetype& start = starts[piece];
    if (start < 0)
        start = breakNear(QStringView(page_->text).mid(l.start, l.length),
                          qsizetype(piece * std::size_t(l.length) / pieces));
    return start;
}

std::size_t BlockMap::blockOf(qsizetype pos) {
    const std::size_t line = pagemodel::lineAt(*page_, pos);
    const pagemodel::Line& l = page_->lines[line];
    if (l.length <= kPieceChars) return firstBlock(line);
    // A piece starts at most a little before its share of the line (far
    // less than a share): pos is in the piece of its share or the next.
    const std::size_t pieces = piecesOf(l);
    // Clamped, so a line's end (at == length) maps to its last piece.
    const auto at = std::size_t(std::clamp<qsizetype>(pos - qsizetype(l.start), 0, l.length));
    std::size_t piece = std::min(pieces - 1, at * pieces / l.length);
    // With 12001 characters, at 3999 guesses piece 0; if piece 1 starts at 3990, it moves to piece
    // 1.
    if (piece + 1 < pieces && pieceStart(line, piece + 1) <= qsizetype(at)) ++piece;
    return firstBlock(line) + piece;
}

} // namespace tarsivel::ui
