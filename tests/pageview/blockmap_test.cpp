// The page view's blocks without a display: the pieces of every line tile
// it, blocks and lines map both ways, and an index made in steps (the top of
// a page, then the whole) is the one made at once.
#include "pageview/blockmap.h"

#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarsivel;
using namespace tarsivel::ui;

namespace {

// A page of lines joined by LF, as the model makes it (the map reads only
// the text and the table of lines).
pagemodel::Page pageOf(const std::vector<QString>& lines) {
    pagemodel::Page page;
    page.styles.emplace_back();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) page.text += u'\n';
        page.lines.push_back({std::uint32_t(page.text.size()), std::uint32_t(lines[i].size())});
        page.text += lines[i];
    }
    return page;
}

// unit repeated to length UTF-16 units or just under (never half a unit).
QString repeated(const QString& unit, qsizetype length) {
    QString s;
    while (s.size() + unit.size() <= length) s += unit;
    return s;
}

struct Kind {
    const char* name;
    QString unit;
    bool breaksAtSpaces;  // every piece but the first starts after a space
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> k = {
        {"latin words", "li quens Guillelmes ", true},
        {"letters without spaces", "aymeridenerbone", false},
        {"japanese", QString::fromUtf8("先生の言葉を聞く"), false},
        {"letters in surrogate pairs", QString::fromUcs4(U"\U0001D504\U0001D51E"), false},
        {"letters with combining accents", QString::fromUtf8("e\xCC\x81"), false},
    };
    return k;
}

// The line lengths that matter: none, short, at and around the limit, at
// and around twice it, and far beyond.
const std::vector<qsizetype> kLengths = {0,
                                         60,
                                         kPieceChars - 1,
                                         kPieceChars,
                                         kPieceChars + 1,
                                         2 * kPieceChars,
                                         2 * kPieceChars + 1,
                                         100'003};

// The pieces of every line of page tile it; blockOf, lineOfBlock and
// firstBlock agree both ways for every block.
void expectTiles(BlockMap& map, const pagemodel::Page& page, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(map.page(), &page);
    std::size_t block = 0;
    for (std::size_t l = 0; l < page.lines.size(); ++l) {
        SCOPED_TRACE("line " + std::to_string(l));
        const pagemodel::Line& line = page.lines[l];
        const QStringView text = QStringView(page.text).mid(line.start, line.length);
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text.data(), text.size());
        const std::size_t pieces = piecesOf(line);
        ASSERT_EQ(map.firstBlock(l), block);
        qsizetype at = line.start;
        for (std::size_t p = 0; p < pieces; ++p, ++block) {
            const Piece piece = map.pieceOf(block);
            ASSERT_EQ(piece.line, l);
            ASSERT_EQ(piece.start, at) << "piece " << p;
            EXPECT_EQ(piece.last, p + 1 == pieces);
            EXPECT_LE(piece.end - piece.start, kPieceChars + kBreakWindow) << "piece " << p;
            if (line.length > 0) {
                EXPECT_GT(piece.end, piece.start) << "piece " << p;
            }
            if (p > 0) {
                clusters.setPosition(piece.start - line.start);
                EXPECT_TRUE(clusters.isAtBoundary()) << "piece " << p << " starts inside a cluster";
            }
            EXPECT_EQ(map.lineOfBlock(block), std::make_pair(l, p));
            for (qsizetype pos = piece.start; pos < piece.end; ++pos) ASSERT_EQ(map.blockOf(pos), block) << pos;
            at = piece.end;
        }
        EXPECT_EQ(at, qsizetype(line.start + line.length));
        EXPECT_EQ(map.blockOf(at), block - 1) << "the line's end is in its last piece";
    }
    EXPECT_EQ(map.blockCount(), block);
}

// map's blocks are those of a map made on its page at once.
void expectSameBlocks(BlockMap& map, const pagemodel::Page& page) {
    BlockMap fresh;
    fresh.setPage(&page);
    ASSERT_EQ(map.blockCount(), fresh.blockCount());
    for (std::size_t b = 0; b < map.blockCount(); ++b) {
        const Piece p = map.pieceOf(b), q = fresh.pieceOf(b);
        EXPECT_EQ(p.line, q.line) << "block " << b;
        EXPECT_EQ(p.start, q.start) << "block " << b;
        EXPECT_EQ(p.end, q.end) << "block " << b;
    }
}

void expectSameIndex(const LongLineIndex& a, const LongLineIndex& b) {
    EXPECT_EQ(a.indexed, b.indexed);
    EXPECT_EQ(a.extraBlocks, b.extraBlocks);
    ASSERT_EQ(a.lines.size(), b.lines.size());
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
        EXPECT_EQ(a.lines[i].line, b.lines[i].line) << i;
        EXPECT_EQ(a.lines[i].firstBlock, b.lines[i].firstBlock) << i;
    }
}

} // namespace

TEST(BlockMap, ThePiecesOfEveryLineTileItInEveryScript) {
    for (const Kind& kind : kinds()) {
        // Each length alone, then all of them on one page between short lines.
        std::vector<QString> all;
        for (const qsizetype length : kLengths) {
            const QString line = repeated(kind.unit, length);
            const pagemodel::Page page = pageOf({line});
            BlockMap map;
            map.setPage(&page);
            expectTiles(map, page, std::string(kind.name) + ", " + std::to_string(length));
            if (kind.breaksAtSpaces) {
                for (std::size_t b = 1; b < map.blockCount(); ++b)
                    EXPECT_EQ(page.text[map.pieceOf(b).start - 1], u' ') << kind.name << " block " << b;
            }
            all.push_back(line);
            all.push_back("Aymeri");
        }
        const pagemodel::Page page = pageOf(all);
        BlockMap map;
        map.setPage(&page);
        expectTiles(map, page, std::string(kind.name) + ", all lengths");
    }
}

TEST(BlockMap, AnIndexMadeInStepsIsTheOneMadeAtOnce) {
    // The top of a page, then the whole, as the view takes them: lines
    // added after the top's, and the top's last line cut short and grown
    // (short to long, long to longer), with the map asked for pieces
    // before each step.
    const QString words = repeated("li quens Guillelmes ", 40'000);
    const QString letters = repeated("aymeridenerbone", 30'000);
    const std::vector<QString> lines = {"Aymeri", words, "", letters, "Karles", words, letters};
    const pagemodel::Page whole = pageOf(lines);

    struct Step {
        std::size_t lines;     // of the whole page's
        qsizetype lastLength;  // the last line cut to this length; -1: whole
    };
    const std::vector<std::vector<Step>> runs = {
        {{2, -1}, {7, -1}},                           // whole lines added
        {{2, 3000}, {2, 20'000}, {4, -1}, {7, -1}},   // a cut line grows from short to long, then longer
        {{4, 7000}, {6, 100}, {7, 20'000}, {7, -1}},  // long cut lines grow, with lines after them
    };
    for (std::size_t r = 0; r < runs.size(); ++r) {
        for (const bool fromWorker : {false, true}) {
            SCOPED_TRACE("run " + std::to_string(r) + (fromWorker ? ", index from the worker" : ""));
            std::vector<pagemodel::Page> tops;
            tops.reserve(runs[r].size());
            BlockMap map;
            for (std::size_t s = 0; s < runs[r].size(); ++s) {
                const Step step = runs[r][s];
                std::vector<QString> prefix(lines.begin(), lines.begin() + std::ptrdiff_t(step.lines));
                if (step.lastLength >= 0) prefix.back().truncate(step.lastLength);
                tops.push_back(pageOf(prefix));
                tops.back().lastLineCut = step.lastLength >= 0;
                const pagemodel::Page& top = tops.back();
                if (s == 0) {
                    map.setPage(&top);
                } else {
                    if (tops[s - 1].lastLineCut) map.dropLastLine();
                    LongLineIndex index;
                    index.extend(top);
                    map.extendPage(&top, fromWorker ? &index : nullptr);
                }
                expectTiles(map, top, "step " + std::to_string(s));
                expectSameBlocks(map, top);
                LongLineIndex atOnce;
                atOnce.extend(top);
                expectSameIndex(map.longLines(), atOnce);
            }
            ASSERT_EQ(tops.back(), whole);
        }
    }
}

TEST(BlockMap, APieceEndsWhereARowMayEnd) {
    // An address has no place where a browser wraps it (not after "/"): the
    // piece ends at its share; spaced-off punctuation may begin a row, so a
    // piece ends at the last space before its share, even before a ".".
    const QString address = repeated("https://fr.wikisource.org/wiki/Yvain_ou_le_Chevalier_au_Lion", 3000);
    EXPECT_EQ(breakNear(address, 2000), 2000);
    const QString verses = repeated("Karles . li reis ", 3000);
    for (qsizetype target : {1997, 2000, 2003}) {  // 1997: just after a "."
        const qsizetype at = breakNear(verses, target);
        SCOPED_TRACE(target);
        EXPECT_LE(at, target);
        EXPECT_EQ(verses[at - 1], u' ');
        EXPECT_EQ(verses.mid(at, target - at).count(u' '), 0);
    }
}
