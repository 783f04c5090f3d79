#pragma once
// The layouts of the page view's blocks: each block (a line, or a piece of a
// long one; see blockmap.h) laid out with QTextLayout at a width, in the
// formats of the page's styles, in the faces a browser draws them in (and
// what those lack in its fallback faces), with small capitals made as a
// browser makes them, a browser's tab stops and its line boxes (faces.h,
// lineboxes.h). Only the blocks the view paints or scrolls over are laid
// out, and a bounded number of them kept.
#include "pageview/blockmap.h"
#include "pageview/faces.h"
#include "pageview/lineboxes.h"

#include <QFont>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarsivel::ui {

// The tab stops of a paragraph's font: a stop every 8 spaces from the start
// of the row, and how much wider the cluster before a TAB is made so that a
// TAB that would end less than half a space on goes on to the next stop
// (blocklayout.cpp says why it is a little less than half a space).
struct TabGrid {
    qreal distance = 0, push = 0;
};
TabGrid tabGrid(const QFont& font);
// The advance of a space in font as a browser takes it (for the tab stops).
qreal spaceAdvance(const QFont& font);

// Where the caret may stand on a row of a block's layout: on a grapheme
// cluster boundary of the block's characters as the page has them (chars:
// pieceChars), the boundaries Left and Right move by. Every position the view
// takes from a point or from a row's edge goes through here, never straight
// from Qt: QTextLine::xToCursor ends on its glyph clusters and at the edges
// of the layout's items, and rows wrap at the layout's clusters, which may
// cut a cluster of the page's text (small capitals put a letter in the
// format of the small letters and its combining marks in the other, so in
// another item; they make U+0345, a mark, the capital U+0399; HarfBuzz gives
// U+200C a glyph cluster of its own).
//
// at (a position in the layout) itself when it is a boundary, else the edge
// of its cluster that is on the row, the nearer to x when both are.
int boundaryOnRow(const QTextLine& row, int at, qreal x, std::u16string_view chars);
// The position nearest x on the row: a point in the right half of a cluster
// is after it.
inline int cursorAtX(const QTextLine& row, qreal x, std::u16string_view chars) {
    return boundaryOnRow(row, row.xToCursor(x), x, chars);
}

class BlockLayout {
public:
    // The layouts of the blocks of blocks' page (blocks outlives this).
    explicit BlockLayout(BlockMap& blocks);

    struct Laid {
        std::unique_ptr<QTextLayout> layout;
        // Where each row's line box begins, and the height last: a row is
        // as tall as a browser makes its line, which for some fonts is less
        // than the text line Qt reckons (selection, hits and the caret take
        // the row's box, never the taller one that reaches into its
        // neighbours).
        std::vector<qreal> rowTops;
        qreal height() const { return rowTops.back(); }
        qreal rowTop(int row) const { return rowTops[std::size_t(row)]; }
        qreal rowBottom(int row) const { return rowTops[std::size_t(row) + 1]; }
    };

    // The block laid out at width (the one kept, when it is); when too many
    // are kept, those far from top (the block at the top of the view) are
    // dropped first.
    Laid& laid(std::size_t block, qreal width, std::size_t top);
    // The block as kept, nullptr when it is not laid out.
    const Laid* cached(std::size_t block) const;

    // A style's format; smallLetters: of the small letters of its small
    // capitals; fallback: of the characters its face lacks that the fallback
    // face draws.
    const QTextCharFormat& styleFormat(std::size_t style, bool smallLetters = false,
                                       const Face* fallback = nullptr);

    // Drops the formats (for another page).
    void clearFormats() {
        formats_.clear();
        kerns_.clear();
        ignorablesRoom_.clear();
    }
    // Drops the layouts (for another page or width).
    void clearCache();
    // Drops the layouts of block and those after it.
    void dropFrom(std::size_t block);
    // The characters of the layouts kept (what their memory grows with).
    qsizetype cachedChars() const { return cachedChars_; }

private:
    void trimCache(std::size_t top);
    // A style's font: of its small letters or not, in its own face or a
    // fallback face.
    struct FontOf {
        std::size_t style = 0;
        bool small = false;
        const Face* fallback = nullptr;
        bool operator==(const FontOf&) const = default;
    };
    // How much narrower two clusters are shaped together than each on its
    // own, in font (the kerning of the pair, on Qt's 1/64 px grid).
    qreal pairKerning(const FontOf& font, QStringView first, QStringView second);
    // Whether Qt gives the default ignorable code points room in font, as it
    // does in a symbol face (its missing glyph's advance), where a browser
    // draws them as nothing in every face; measured once per font.
    bool givesIgnorablesRoom(const FontOf& font);
    std::vector<std::pair<FontOf, bool>> ignorablesRoom_;

    BlockMap& blocks_;
    std::unordered_map<std::size_t, Laid> cache_;  // by block
    qsizetype cachedChars_ = 0;                    // the characters of its layouts
    struct Formats {
        const Face* face = nullptr;      // what draws the style's text
        const Face* standard = nullptr;  // the browser's standard face in its weight and slant
        bool bold = false, italic = false;
        std::optional<QTextCharFormat> full, small;
        // Of a block in the style: its font, tab stops and line box's strut.
        QFont font;
        TabGrid tabs;
        BoxMetrics strut;
        // In the fallback faces the style's text has needed so far.
        struct Fallback {
            const Face* face = nullptr;
            QTextCharFormat full, small;
        };
        std::vector<Fallback> fallbacks;
    };
    std::vector<Formats> formats_;  // by style index, made when first used
    Formats& formatsOf(std::size_t style);  // made when first asked for
    // The kerning of the pairs measured so far, by font and pair.
    struct KernKey {
        FontOf font;
        QString pair;
        int split = 0;  // where its second cluster begins
        bool operator==(const KernKey&) const = default;
    };
    struct KernKeyHash {
        std::size_t operator()(const KernKey& k) const {
            return qHash(k.pair, std::size_t(k.split)) ^ (k.font.style * 0x9E3779B97F4A7C15u) ^
                   std::hash<const void*>()(k.font.fallback) ^ std::size_t(k.font.small);
        }
    };
    std::unordered_map<KernKey, qreal, KernKeyHash> kerns_;
    std::vector<std::size_t> breaks_;  // of the block being laid out
    std::vector<int> marksAfterSpaces_;  // its breaks between a space and a mark the space carries
};

} // namespace tarsivel::ui
