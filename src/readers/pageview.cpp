#include "readers/pageview.h"

#include "core/util/casefold.h"
#include "core/util/textbreak.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <set>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace tarsivel::ui {

namespace {

constexpr qreal kBodyMargin = 8;       // the body's left and right margins (the model holds the top and bottom)
constexpr int kTabSpaces = 8;          // a tab stop every 8 spaces of the line's font
constexpr std::size_t kCacheLimit = 1500;  // laid-out blocks kept
// and their characters at most (a laid-out character takes some 35 bytes:
// the pieces of long lines fill this long before the count of blocks).
constexpr qsizetype kCacheChars = 1'000'000;
// A line longer than this is shown in pieces of at most about this many
// characters (all of a line's pieces about as long): a few screens of text,
// laid out in a few milliseconds.
constexpr qsizetype kPieceChars = 6000;
// How far before its even share a piece may end, to end at a break.
constexpr qsizetype kBreakWindow = 200;
constexpr int kAutoScrollMs = 30;
constexpr qreal kSmallCapsScale = 0.7;  // small letters of small capitals, as capitals this much smaller
// Each stop a TAB skips lays a line out once more: a huge paragraph with
// TABs near many stops (none that the windows write) keeps Qt's stops after
// this many.
constexpr std::size_t kMaxSkippedStops = 16;

// The vertical room a font takes in a line box, as a browser reckons it:
// the ascent, descent and line gap of the face at its pixel size, each
// rounded to whole pixels (the gap split above and below). Qt's own
// metrics round the ascent and descent up, a pixel taller than a page has
// always looked.
struct BoxMetrics {
    qreal above = 0, below = 0;
};

// A face's vertical metrics in its design units: what FreeType reports as
// its ascender, descender and height (the hhea table of an OpenType face).
struct DesignMetrics {
    int unitsPerEm = 0;
    int ascender = 0, descender = 0;  // descender below the baseline: negative
    int height = 0;                   // baseline to baseline
};

std::optional<BoxMetrics> scaled(const DesignMetrics& d, qreal pixelSize) {
    if (d.unitsPerEm <= 0) return std::nullopt;
    const qreal scale = pixelSize / d.unitsPerEm;
    const qreal ascent = std::round(d.ascender * scale);
    const qreal descent = std::round(-d.descender * scale);
    const qreal gap = std::round(std::max(0, d.height - d.ascender + d.descender) * scale);
    if (ascent + descent <= 0) return std::nullopt;
    return BoxMetrics{ascent + std::floor(gap / 2), descent + std::ceil(gap / 2)};
}

qint16 bigEndian16(const QByteArray& table, int at) {
    return qint16((quint8(table[at]) << 8) | quint8(table[at + 1]));
}

std::optional<DesignMetrics> tableMetrics(const QRawFont& font) {
    const QByteArray hhea = font.fontTable("hhea");
    if (hhea.size() < 10) return std::nullopt;
    const int ascender = bigEndian16(hhea, 4), descender = bigEndian16(hhea, 6);
    return DesignMetrics{int(font.unitsPerEm()), ascender, descender,
                         ascender - descender + std::max<int>(0, bigEndian16(hhea, 8))};
}

// The metrics of a face without OpenType tables (Qt picks the Type 1 file
// of a family that also comes as OpenType, the URW fonts): those of the
// family's OpenType or TrueType face of the same style, the one a browser
// draws with, else of the face itself, through fontconfig and FreeType.
std::optional<DesignMetrics> fileMetrics(const QRawFont& font) {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    if (!library) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.familyName().toUtf8().constData()));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(font.styleName().toUtf8().constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr);
    FcFontSet* faces = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!faces) return std::nullopt;
    std::optional<DesignMetrics> metrics;
    FcPattern* chosen = nullptr;
    for (int i = 0; i < faces->nfont; ++i) {
        FcChar8* format = nullptr;
        const bool openType = FcPatternGetString(faces->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch &&
                              (qstrcmp(reinterpret_cast<const char*>(format), "TrueType") == 0 ||
                               qstrcmp(reinterpret_cast<const char*>(format), "CFF") == 0);
        if (openType || !chosen) chosen = faces->fonts[i];
        if (openType) break;
    }
    FcChar8* file = nullptr;
    int index = 0;
    if (chosen && FcPatternGetString(chosen, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(chosen, FC_INDEX, 0, &index);
        FT_Face face = nullptr;
        if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) == 0) {
            if (FT_IS_SCALABLE(face))
                metrics = DesignMetrics{face->units_per_EM, face->ascender, face->descender, face->height};
            FT_Done_Face(face);
        }
    }
    FcFontSetDestroy(faces);
    return metrics;
}

BoxMetrics boxMetrics(const QRawFont& font) {
    static QHash<QString, std::optional<DesignMetrics>> faces;
    static QHash<QString, BoxMetrics> known;  // by face and size
    const QString face = font.familyName() + QLatin1Char('\n') + font.styleName() + QLatin1Char('\n') +
                         QString::number(font.weight());
    const QString key = face + QLatin1Char('\n') + QString::number(font.pixelSize());
    const auto it = known.constFind(key);
    if (it != known.constEnd()) return *it;
    auto design = faces.constFind(face);
    if (design == faces.constEnd()) {
        std::optional<DesignMetrics> d = tableMetrics(font);
        design = faces.insert(face, d ? d : fileMetrics(font));
    }
    std::optional<BoxMetrics> m = *design ? scaled(**design, font.pixelSize()) : std::nullopt;
    if (!m) m = BoxMetrics{std::round(font.ascent()), std::round(font.descent())};
    known.insert(key, *m);
    return *m;
}

// Puts a laid-out line at y and gives its height, as a browser makes a line
// box: the paragraph's font (its strut) and every font the line uses,
// aligned on the baseline.
qreal placeLine(QTextLine& line, const BoxMetrics& strut, qreal y) {
    qreal above = strut.above, below = strut.below;
    if (line.textLength() > 0) {
        for (const QGlyphRun& run : line.glyphRuns()) {
            const BoxMetrics m = boxMetrics(run.rawFont());
            above = std::max(above, m.above);
            below = std::max(below, m.below);
        }
    }
    line.setPosition(QPointF(0, y + above - line.ascent()));
    return above + below;
}

// Tab stops as a browser sets them: every 8 spaces of the paragraph's font
// from the start of the line, and a TAB that would end less than half a
// space after where it begins goes on to the stop after. QTextLayout takes
// the first stop to the right, however near, so such a stop is taken out of
// the layout's stops and the layout begun again (a line laid out again
// keeps its first TAB widths). The stops hold for the whole layout: were one
// line's TAB to need a stop that another line's must skip (two wrapped lines
// of one paragraph), the earlier line would go on too.
class TabStops {
public:
    TabStops(const QString& text, const QFont& font) {
        for (qsizetype at = text.indexOf(QLatin1Char('\t')); at >= 0; at = text.indexOf(QLatin1Char('\t'), at + 1))
            tabs_.push_back(int(at));
        const qreal space = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
        // On the 1/64 px grid QTextLayout computes its stops on.
        distance_ = std::max<qreal>(1, std::round(kTabSpaces * space * 64)) / 64;
        minimum_ = space / 2;
    }
    qreal distance() const { return distance_; }

    // Lays out the next line at width. False when a TAB in it came too near
    // its stop: the stop is taken out and the layout must be begun again.
    bool layOutLine(QTextLayout& layout, QTextLine& line, qreal width) {
        line.setLineWidth(width);
        for (auto tab = std::lower_bound(tabs_.begin(), tabs_.end(), line.textStart());
             tab != tabs_.end() && *tab < line.textStart() + line.textLength(); ++tab) {
            const qreal from = line.cursorToX(*tab), to = line.cursorToX(*tab + 1);
            if (to - from >= minimum_) continue;
            const int stop = int(std::lround(to / distance_));
            if (stop < 1 || std::abs(stop * distance_ - to) > 0.5 || skipped_.count(stop)) continue;
            if (skipped_.size() >= kMaxSkippedStops) break;
            skipped_.insert(stop);
            QTextOption option = layout.textOption();
            QList<QTextOption::Tab> stops;
            for (int k = 1; k <= *skipped_.rbegin() + 1; ++k)
                if (!skipped_.count(k)) stops.append(QTextOption::Tab(k * distance_, QTextOption::LeftTab));
            option.setTabs(stops);
            layout.setTextOption(option);
            return false;
        }
        return true;
    }

    // Lays out all of layout at width.
    void layOut(QTextLayout& layout, qreal width) {
        for (bool done = false; !done;) {
            done = true;
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                if (!layOutLine(layout, line, width)) {
                    done = false;
                    break;
                }
            }
            layout.endLayout();
        }
    }

private:
    std::vector<int> tabs_;  // where the text's TABs are
    qreal distance_ = 0, minimum_ = 0;
    std::set<int> skipped_;  // stops by number (1: the first)
};

// Small capitals as a browser makes them for a font without its own: a
// letter that has a capital becomes that capital at 0.7 of the size. text is
// the layout's copy of the line (the page's text stays as it is: copy and
// find see the letters as written); the capitals have the same length.
void smallCaps(QString& text, int from, int length, const QTextCharFormat& full, const QTextCharFormat& small,
               QList<QTextLayout::FormatRange>& ranges) {
    const int end = from + length;
    int runStart = from;
    bool runSmall = false;
    for (int i = from; i < end;) {
        char32_t c = text[i].unicode();
        int units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < end && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        const char32_t upper = casefold::upperChar(c);
        const bool lower = upper != c && QChar::requiresSurrogates(upper) == (units == 2);
        if (lower && units == 2) {
            text[i] = QChar(QChar::highSurrogate(upper));
            text[i + 1] = QChar(QChar::lowSurrogate(upper));
        } else if (lower) {
            text[i] = QChar(char16_t(upper));
        }
        if (lower != runSmall && i > runStart) {
            ranges.append({runStart, i - runStart, runSmall ? small : full});
            runStart = i;
        }
        runSmall = lower;
        i += units;
    }
    if (end > runStart) ranges.append({runStart, end - runStart, runSmall ? small : full});
}

std::size_t piecesOf(const pagemodel::Line& line) {
    return line.length > kPieceChars ? std::size_t((line.length + kPieceChars - 1) / kPieceChars) : 1;
}

// Where to end a piece of text that should end at target: the last break
// opportunity of a line at or shortly before it, else the last boundary of a
// grapheme cluster there (never inside a surrogate pair or a cluster).
qsizetype breakNear(QStringView text, qsizetype target) {
    const qsizetype from = std::max<qsizetype>(0, target - kBreakWindow);
    const qsizetype to = std::min<qsizetype>(text.size(), target + 16);  // what decides a break at target
    for (const auto type : {QTextBoundaryFinder::Line, QTextBoundaryFinder::Grapheme}) {
        QTextBoundaryFinder finder(type, text.data() + from, to - from);
        finder.setPosition(target - from);
        const qsizetype at = finder.isAtBoundary() ? target - from : finder.toPreviousBoundary();
        if (at > 0) return from + at;  // not the window's own start
    }
    return text[target].isLowSurrogate() && text[target - 1].isHighSurrogate() ? target - 1 : target;
}

// The characters of a line, for the text-break routines.
std::u16string_view lineChars(const pagemodel::Page& page, const pagemodel::Line& line) {
    return {QStringView(page.text).utf16() + line.start, line.length};
}

} // namespace

// --- LongLineIndex ---------------------------------------------------------

void LongLineIndex::extend(const pagemodel::Page& page) {
    for (std::size_t l = indexed; l < page.lines.size(); ++l) {
        if (page.lines[l].length <= kPieceChars) continue;
        lines.push_back({l, l + extraBlocks});
        extraBlocks += piecesOf(page.lines[l]) - 1;
    }
    indexed = page.lines.size();
}

// --- PageMimeData -----------------------------------------------------------

PageMimeData::PageMimeData(SharedPage page, qsizetype start, qsizetype end)
    : page_(std::move(page)), start_(start), end_(end) {}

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
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);  // a page fills its place, as a browser's does
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // A family the machine lacks shows in the system's own font, as the
    // pages have always looked.
    defaultFamily_ = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    verticalScrollBar()->setRange(0, 0);
}

PageView::~PageView() = default;

void PageView::setPage(SharedPage page) {
    page_ = std::move(page);
    formats_.clear();
    clearCache();
    longLines_ = {};
    if (page_) longLines_.extend(*page_);
    pieceStarts_.clear();
    resizeAnchor_ = {};
    topBlock_ = 0;
    topOffset_ = 0;
    anchor_ = cursor_ = 0;
    selectAllPending_ = copyPending_ = false;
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
    if (page_ && page_->lastLineCut && !page_->lines.empty()) {
        if (blockCount() && topBlock_ >= firstBlock(page_->lines.size() - 1)) {
            keep = topAnchor();
            resizeKept = resizeAnchor_ && resizeAnchor_->top.block == topBlock_ && resizeAnchor_->top.offset == topOffset_;
        }
        dropLastLine();
    }
    page_ = std::move(page);
    if (index && index->indexed == page_->lines.size()) longLines_ = std::move(*index);
    else longLines_.extend(*page_);
    maxTopKnown_ = false;
    if (selectAllPending_) {
        selectAllPending_ = false;
        anchor_ = 0;
        cursor_ = page_->text.size();
    }
    if (copyPending_) {
        copyPending_ = false;
        copy();
    }
    if (keep) {
        restoreTop(*keep);
        resetGeometry();
        if (resizeKept) resizeAnchor_->top = {topBlock_, topOffset_};
        else resizeAnchor_.reset();
    } else {
        syncScrollBar();
    }
    viewport()->update();
}

void PageView::dropLastLine() {
    const std::size_t line = page_->lines.size() - 1;
    const std::size_t first = firstBlock(line);
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->first >= first) {
            cachedChars_ -= it->second.layout->text().size();
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
    pieceStarts_.erase(line);
    if (!longLines_.lines.empty() && longLines_.lines.back().line == line) {
        longLines_.extraBlocks -= piecesOf(page_->lines[line]) - 1;
        longLines_.lines.pop_back();
    }
    longLines_.indexed = std::min(longLines_.indexed, line);
}

QString PageView::selectedText() const {
    if (!page_) return {};
    return page_->text.mid(selectionStart(), selectionEnd() - selectionStart());
}

void PageView::setSelection(qsizetype start, qsizetype end) {
    if (!page_) return;
    const qsizetype n = page_->text.size();
    anchor_ = std::clamp<qsizetype>(start, 0, n);
    cursor_ = std::clamp<qsizetype>(end, 0, n);
    selectAllPending_ = false;
    ensureVisible(selectionStart(), selectionEnd());
    viewport()->update();
}

void PageView::selectAll() {
    if (!page_) return;
    anchor_ = 0;
    cursor_ = page_->text.size();
    selectAllPending_ = !page_->complete;
    viewport()->update();
}

void PageView::clearSelection() {
    anchor_ = cursor_;
    selectAllPending_ = false;
    viewport()->update();
}

void PageView::copy() {
    if (selectAllPending_) {  // the whole page is copied when it is there
        copyPending_ = true;
        return;
    }
    if (!page_ || !hasSelection()) return;
    QApplication::clipboard()->setMimeData(new PageMimeData(page_, selectionStart(), selectionEnd()));
}

bool PageView::find(const QString& text) {
    if (!page_ || text.isEmpty()) return false;
    const qsizetype from = hasSelection() ? selectionStart() + 1 : 0;
    const pagemodel::Match m = pagemodel::find(*page_, text, from);
    if (!m.found()) return false;
    setSelection(m.start, m.end);
    return true;
}

const QTextCharFormat& PageView::styleFormat(std::size_t style, bool smallLetters) {
    const std::size_t count = page_ ? page_->styles.size() : 0;
    if (style >= count) style = 0;
    if (formats_.size() < std::max<std::size_t>(count, 1)) formats_.resize(std::max<std::size_t>(count, 1));
    Formats& formats = formats_[style];
    if (!formats.full) {
        const pagemodel::TextStyle s = count ? page_->styles[style] : pagemodel::TextStyle{};
        QFont font;
        const bool known = !s.family.isEmpty() && QFontDatabase::hasFamily(s.family);
        font.setFamilies({known ? s.family : defaultFamily_});
        font.setPixelSize(std::max(1, int(std::lround(s.sizePx))));
        font.setBold(s.bold);
        font.setItalic(s.italic);
        font.setUnderline(s.underline);
        formats.full.emplace();
        formats.full->setFont(font, QTextCharFormat::FontPropertiesAll);
        formats.full->setForeground(QColor::fromRgb(QRgb(0xFF000000u | s.rgb)));
        // The small letters of small capitals (a format range's own
        // capitalization is not applied by QTextLayout): whole pixels, as Qt
        // sizes its own.
        formats.small = *formats.full;
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * kSmallCapsScale))));
        formats.small->setFont(font, QTextCharFormat::FontPropertiesAll);
    }
    return smallLetters ? *formats.small : *formats.full;
}

std::size_t PageView::firstBlock(std::size_t line) const {
    const auto& longLines = longLines_.lines;
    auto it = std::upper_bound(longLines.begin(), longLines.end(), line,
                               [](std::size_t l, const LongLineIndex::Entry& k) { return l < k.line; });
    if (it == longLines.begin()) return line;
    --it;
    if (it->line == line) return it->firstBlock;
    return it->firstBlock + piecesOf(page_->lines[it->line]) + (line - it->line - 1);
}

std::pair<std::size_t, std::size_t> PageView::lineOfBlock(std::size_t block) const {
    const auto& longLines = longLines_.lines;
    auto it = std::upper_bound(longLines.begin(), longLines.end(), block,
                               [](std::size_t b, const LongLineIndex::Entry& k) { return b < k.firstBlock; });
    if (it == longLines.begin()) return {block, 0};
    --it;
    const std::size_t pieces = piecesOf(page_->lines[it->line]);
    if (block < it->firstBlock + pieces) return {it->line, block - it->firstBlock};
    return {it->line + 1 + (block - it->firstBlock - pieces), 0};
}

PageView::Piece PageView::pieceOf(std::size_t block) {
    const auto [line, piece] = lineOfBlock(block);
    const pagemodel::Line& l = page_->lines[line];
    if (l.length <= kPieceChars) return {line, qsizetype(l.start), qsizetype(l.start) + l.length, true};
    const bool last = piece + 1 == piecesOf(l);
    return {line, qsizetype(l.start) + pieceStart(line, piece),
            qsizetype(l.start) + (last ? qsizetype(l.length) : pieceStart(line, piece + 1)), last};
}

qsizetype PageView::pieceStart(std::size_t line, std::size_t piece) {
    if (piece == 0) return 0;
    // Pieces of about equal length, each ending near its share of the line:
    // each start is found on its own, when first asked for (a line of 100 MB
    // has some 17,000 pieces, and the view needs a few).
    const pagemodel::Line& l = page_->lines[line];
    const std::size_t pieces = piecesOf(l);
    std::vector<qsizetype>& starts = pieceStarts_[line];
    if (starts.empty()) starts.assign(pieces, -1);
    qsizetype& start = starts[piece];
    if (start < 0)
        start = breakNear(QStringView(page_->text).mid(l.start, l.length),
                          qsizetype(piece * std::size_t(l.length) / pieces));
    return start;
}

std::size_t PageView::blockOf(qsizetype pos) {
    const std::size_t line = pagemodel::lineAt(*page_, pos);
    const pagemodel::Line& l = page_->lines[line];
    if (l.length <= kPieceChars) return firstBlock(line);
    // A piece starts at most a little before its share of the line (far
    // less than a share): pos is in the piece of its share or the next.
    const std::size_t pieces = piecesOf(l);
    const auto at = std::size_t(std::clamp<qsizetype>(pos - qsizetype(l.start), 0, l.length));
    std::size_t piece = std::min(pieces - 1, at * pieces / l.length);
    if (piece + 1 < pieces && pieceStart(line, piece + 1) <= qsizetype(at)) ++piece;
    return firstBlock(line) + piece;
}

std::size_t PageView::topLine() const { return lineOfBlock(topBlock_).first; }

qreal PageView::wrapWidth() const {
    return std::max<qreal>(1, viewport()->width() - 2 * kBodyMargin);
}

PageView::Laid& PageView::laid(std::size_t block) {
    auto it = cache_.find(block);
    if (it != cache_.end()) return it->second;
    const pagemodel::Page& page = *page_;
    const Piece piece = pieceOf(block);
    const pagemodel::Line& l = page.lines[piece.line];

    // The style runs over the piece.
    QList<QTextLayout::FormatRange> ranges;
    QString text = page.text.mid(piece.start, piece.end - piece.start);
    if (piece.end > piece.start && !page.runs.empty()) {
        const qsizetype end = piece.end;
        for (std::size_t r = pagemodel::runAt(page, piece.start); r < page.runs.size(); ++r) {
            const qsizetype from = std::max<qsizetype>(page.runs[r].start, piece.start);
            if (from >= end) break;
            const qsizetype to =
                r + 1 < page.runs.size() ? std::min<qsizetype>(page.runs[r + 1].start, end) : end;
            if (to <= from) continue;
            const std::size_t style = page.runs[r].style;
            if (style < page.styles.size() && page.styles[style].smallCaps)
                smallCaps(text, int(from - piece.start), int(to - from), styleFormat(style), styleFormat(style, true),
                          ranges);
            else
                ranges.append({int(from - piece.start), int(to - from), styleFormat(style)});
        }
    }
    const QFont font = styleFormat(l.style).font();
    auto layout = std::make_unique<QTextLayout>(text, font);
    layout->setCacheEnabled(true);
    layout->setFormats(ranges);
    TabStops tabs(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(tabs.distance());
    option.setAlignment(l.align == pagemodel::Align::Center  ? Qt::AlignHCenter
                        : l.align == pagemodel::Align::Right ? Qt::AlignRight
                                                             : Qt::AlignLeft);
    layout->setTextOption(option);

    tabs.layOut(*layout, wrapWidth());
    const BoxMetrics strut = boxMetrics(QRawFont::fromFont(font));
    std::vector<qreal> rowTops{0};
    rowTops.reserve(std::size_t(layout->lineCount()) + 1);
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine tl = layout->lineAt(i);
        rowTops.push_back(rowTops.back() + placeLine(tl, strut, rowTops.back()));
    }

    if (cache_.size() >= kCacheLimit || cachedChars_ + text.size() > kCacheChars) trimCache();
    Laid& entry = cache_[block];
    entry.layout = std::move(layout);
    entry.height = rowTops.back();
    entry.rowTops = std::move(rowTops);
    cachedChars_ += text.size();
    return entry;
}

void PageView::trimCache() {
    // Keeps the blocks around the top of the view, of them the nearest
    // while they hold at most half the characters allowed.
    const std::size_t from = topBlock_ > 200 ? topBlock_ - 200 : 0;
    const std::size_t to = topBlock_ + 400;
    std::vector<std::pair<std::size_t, std::size_t>> kept;  // distance from the top, block
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->first < from || it->first > to) {
            cachedChars_ -= it->second.layout->text().size();
            it = cache_.erase(it);
        } else {
            kept.push_back({it->first < topBlock_ ? 2 * (topBlock_ - it->first) : it->first - topBlock_, it->first});
            ++it;
        }
    }
    if (cachedChars_ <= kCacheChars / 2) return;
    std::sort(kept.begin(), kept.end());
    qsizetype chars = 0;
    for (const auto& [distance, block] : kept) {
        const auto it = cache_.find(block);
        const qsizetype size = it->second.layout->text().size();
        if (chars + size > kCacheChars / 2) {
            cachedChars_ -= size;
            cache_.erase(it);
        } else {
            chars += size;
        }
    }
}

void PageView::clearCache() {
    cache_.clear();
    cachedChars_ = 0;
}

// The model's gaps hold the body's top and bottom margins already; the
// pieces of a long line after its first have none.
qreal PageView::gapAbove(std::size_t block) {
    const auto [line, piece] = lineOfBlock(block);
    return piece == 0 ? page_->lines[line].gapBefore : 0;
}

qreal PageView::blockHeight(std::size_t block) {
    qreal h = gapAbove(block) + laid(block).height;
    if (block + 1 == blockCount()) h += page_->gapAfter;
    return h;
}

qreal PageView::bodyLineHeight() { return QFontMetricsF(styleFormat(0).font()).lineSpacing(); }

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
    if (top.block > max.block || (top.block == max.block && top.offset > max.offset)) top = max;
    if (top.offset < 0) top.offset = 0;
    if (top.block == topBlock_ && top.offset == topOffset_) return;
    topBlock_ = top.block;
    topOffset_ = top.offset;
    syncScrollBar();
    viewport()->update();
}

void PageView::syncScrollBar() {
    syncing_ = true;
    QScrollBar* bar = verticalScrollBar();
    const std::size_t maxBlock = blockCount() ? maxTop().block : 0;
    bar->setRange(0, int(std::min<std::size_t>(maxBlock, INT_MAX)));
    bar->setSingleStep(1);
    // About the lines a view holds, from the body font's line height; the
    // blocks it holds now when a piece of a long line may fill it.
    int step = std::max(1, int(viewport()->height() / std::max<qreal>(1, bodyLineHeight())) - 1);
    if (!longLines_.lines.empty()) {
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
    topBlock_ = std::size_t(-1);  // so that setTop applies it
    if (blockCount()) {
        setTop(top);
    } else {
        topBlock_ = 0;
        topOffset_ = 0;
    }
    viewport()->update();
}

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
    if (v >= verticalScrollBar()->maximum()) setTop(maxTop());
    else setTop({std::size_t(v), 0});
    viewport()->update();
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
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
        clearCache();
        if (resizeAnchor_) restoreTop(*resizeAnchor_);
    }
    resetGeometry();
    if (resizeAnchor_) resizeAnchor_->top = {topBlock_, topOffset_};
}

PageView::TopAnchor PageView::topAnchor() {
    const Piece piece = pieceOf(topBlock_);
    TopAnchor anchor{{}, piece.start, topOffset_ - gapAbove(topBlock_)};
    const auto laidOut = cache_.find(topBlock_);
    if (anchor.below > 0 && laidOut != cache_.end()) {
        const QTextLayout& layout = *laidOut->second.layout;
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
    topBlock_ = blockOf(anchor.pos);
    const Piece piece = pieceOf(topBlock_);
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
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        const QBrush highlight = pal.brush(group, QPalette::Highlight);
        QTextCharFormat selected;  // the text; its background is painted row by row
        selected.setForeground(pal.brush(group, QPalette::HighlightedText));
        qreal y = -topOffset_;
        for (std::size_t b = topBlock_; b < blockCount() && y < bottom; ++b) {
            y += gapAbove(b);
            Laid& entry = laid(b);
            const Piece piece = pieceOf(b);
            QList<QTextLayout::FormatRange> selections;
            // The selection over this block (its line's LF shown as one space).
            const qsizetype from = std::max<qsizetype>(selStart, piece.start);
            const qsizetype to = std::min<qsizetype>(selEnd, piece.end);
            if (to > from) {
                selections.append({int(from - piece.start), int(to - from), selected});
                if (y + entry.height > 0) fillSelection(painter, entry, piece.at(from), piece.at(to), y, highlight);
            }
            if (piece.last && selEnd > piece.end && selStart <= piece.end && piece.line + 1 < lineCount()) {
                // The selected line end.
                const int row = entry.layout->lineCount() - 1;
                const QTextLine last = entry.layout->lineAt(row);
                const qreal x = kBodyMargin + last.x() + last.naturalTextWidth();
                const qreal space =
                    QFontMetricsF(styleFormat(page_->lines[piece.line].style).font()).horizontalAdvance(QLatin1Char(' '));
                painter.fillRect(QRectF(x, y + entry.rowTop(row), space, entry.rowBottom(row) - entry.rowTop(row)),
                                 highlight);
            }
            if (y + entry.height > 0)
                entry.layout->draw(&painter, QPointF(kBodyMargin, y), selections);
            y += entry.height;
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
        const qreal x1 = row.cursorToX(a), x2 = row.cursorToX(b);
        painter.fillRect(QRectF(kBodyMargin + std::min(x1, x2), y + entry.rowTop(i), std::abs(x2 - x1),
                                entry.rowBottom(i) - entry.rowTop(i)),
                         brush);
    }
}

const QTextLayout& PageView::layoutAt(qsizetype pos, qsizetype* start) {
    const std::size_t b = blockOf(pos);
    if (start) *start = pieceOf(b).start;
    return *laid(b).layout;
}

const QTextLayout& PageView::layoutOf(std::size_t line) { return *laid(firstBlock(line)).layout; }

QRectF PageView::cursorRect(qsizetype pos) {
    if (!blockCount()) return {};
    const std::size_t target = blockOf(pos);
    if (target < topBlock_) return {};
    qreal y = -topOffset_;
    for (std::size_t b = topBlock_; b < blockCount() && y < viewport()->height(); ++b) {
        y += gapAbove(b);
        Laid& entry = laid(b);
        if (b == target) {
            const Piece piece = pieceOf(b);
            const int at = piece.at(pos);
            const QTextLine tl = entry.layout->lineForTextPosition(at);
            if (!tl.isValid()) return {};
            const int row = tl.lineNumber();
            const QRectF r(kBodyMargin + tl.cursorToX(at), y + entry.rowTop(row), 1,
                           entry.rowBottom(row) - entry.rowTop(row));
            return r.bottom() > 0 && r.top() < viewport()->height() ? r : QRectF();
        }
        y += entry.height;
    }
    return {};
}

qsizetype PageView::offsetAt(QPointF pos) {
    if (!blockCount()) return 0;
    if (pos.y() < 0 && topBlock_ == 0 && topOffset_ == 0) return 0;
    qreal y = -topOffset_;
    for (std::size_t b = topBlock_; b < blockCount(); ++b) {
        y += gapAbove(b);
        Laid& entry = laid(b);
        const Piece piece = pieceOf(b);
        if (pos.y() < y) return piece.start;  // in the gap above the line
        if (pos.y() < y + entry.height || b + 1 == blockCount()) {
            const QTextLayout& layout = *entry.layout;
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine tl = layout.lineAt(i);
                if (pos.y() < y + entry.rowBottom(i) || i + 1 == layout.lineCount()) {
                    if (pos.y() >= y + entry.rowBottom(i)) return piece.end;
                    return piece.start + tl.xToCursor(pos.x() - kBodyMargin);
                }
            }
            return piece.end;
        }
        y += entry.height;
        if (y > viewport()->height() + 4096) break;
    }
    return page_->text.size();
}

void PageView::ensureVisible(qsizetype start, qsizetype end) {
    if (!blockCount()) return;
    const std::size_t b = blockOf(start);
    const Piece piece = pieceOf(b);
    Laid& entry = laid(b);
    const QTextLine first = entry.layout->lineForTextPosition(piece.at(start));
    const QTextLine last = entry.layout->lineForTextPosition(piece.at(end));
    const qreal inBlock = gapAbove(b) + (first.isValid() ? entry.rowTop(first.lineNumber()) : 0);
    const qreal height = last.isValid() && first.isValid()
                             ? entry.rowBottom(last.lineNumber()) - entry.rowTop(first.lineNumber())
                             : entry.height;
    const qreal view = viewport()->height();
    // Where the match is now, when it is near the view.
    qreal y = -topOffset_;
    bool located = false;
    if (b >= topBlock_ && b - topBlock_ < 2000) {
        for (std::size_t k = topBlock_; k < b && y < view; ++k) y += blockHeight(k);
        located = y < view;
    }
    if (located && y + inBlock >= 0 && y + inBlock + height <= view) return;  // already in view
    // Puts the match's lines about a third down the view.
    setTop(moved({b, inBlock}, -std::max<qreal>(0, std::min(view / 3, view - height))));
}

void PageView::selectTo(qsizetype pos, bool keepAnchor) {
    if (!keepAnchor) anchor_ = pos;
    cursor_ = pos;
    selectAllPending_ = false;
    viewport()->update();
}

void PageView::wheelEvent(QWheelEvent* event) {
    qreal dy = 0;
    if (!event->pixelDelta().isNull()) {
        dy = -event->pixelDelta().y();
    } else {
        dy = -event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * bodyLineHeight();
    }
    if (dy != 0) scrollByPixels(dy);
    event->accept();
}

void PageView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy || event == QKeySequence::Cut) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    if (extendSelection(event)) {
        event->accept();
        return;
    }
    const qreal lineHeight = bodyLineHeight();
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
    caret_ = {};
    setFocus(Qt::MouseFocusReason);
    selectTo(offsetAt(event->position()), event->modifiers() & Qt::ShiftModifier);
    dragging_ = true;
    dragPoint_ = event->position();
}

void PageView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
    dragPoint_ = event->position();
    const qreal y = dragPoint_.y();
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
    const textbreak::Span word = textbreak::wordAt(lineChars(*page_, line), std::size_t(pos - line.start));
    anchor_ = qsizetype(line.start + word.start);
    cursor_ = qsizetype(line.start + word.end);
    selectAllPending_ = false;
    dragging_ = false;
    viewport()->update();
}

// --- Keyboard selection -----------------------------------------------------

bool PageView::extendSelection(QKeyEvent* event) {
    if (!blockCount()) return false;
    if (event->matches(QKeySequence::SelectNextChar)) moveCursorTo(characterStep(1), 1);
    else if (event->matches(QKeySequence::SelectPreviousChar)) moveCursorTo(characterStep(-1), -1);
    else if (event->matches(QKeySequence::SelectNextLine)) moveCursorTo(rowStep(1), 1);
    else if (event->matches(QKeySequence::SelectPreviousLine)) moveCursorTo(rowStep(-1), -1);
    else if (event->matches(QKeySequence::SelectStartOfLine)) moveCursorTo(rowEdge(false), 0);
    else if (event->matches(QKeySequence::SelectEndOfLine)) moveCursorTo(rowEdge(true), 0);
    else if (event->matches(QKeySequence::SelectNextPage)) moveCursorTo(pageStep(1), 0);
    else if (event->matches(QKeySequence::SelectPreviousPage)) moveCursorTo(pageStep(-1), 0);
    else if (event->matches(QKeySequence::SelectStartOfDocument)) moveCursorTo({0}, 0);
    else if (event->matches(QKeySequence::SelectEndOfDocument)) moveCursorTo({page_->text.size()}, 0);
    else return false;
    return true;
}

PageView::Row PageView::rowOf(qsizetype pos) {
    const std::size_t b = blockOf(pos);
    const Piece piece = pieceOf(b);
    const QTextLayout& layout = *laid(b).layout;
    const int at = piece.at(pos);
    const QTextLine tl = layout.lineForTextPosition(at);
    int row = tl.isValid() ? tl.lineNumber() : 0;
    if (caretHolds() && caret_.rowEnd && at == (layout.lineCount() ? layout.lineAt(row).textStart() : 0)) {
        // Shown at the end of the row before: in this layout, or the last
        // row of the piece before (a seam inside a long line).
        if (row > 0) return {b, row - 1};
        if (b > 0 && pieceOf(b - 1).line == piece.line) return {b - 1, std::max(0, laid(b - 1).layout->lineCount() - 1)};
    }
    return {b, row};
}

// The end of a row: before the spaces at which it wraps, or where it wraps
// inside a word (shown at the row's end); the line's end on its last row.
// The last row of a piece that is not its line's last ends where the next
// piece begins.
PageView::KeyCaret PageView::rowEndOf(std::size_t block, int row) {
    const Piece piece = pieceOf(block);
    const QTextLayout& layout = *laid(block).layout;
    const bool lastRow = row + 1 >= layout.lineCount();
    if (lastRow && piece.last) return {piece.end};
    qsizetype start = piece.start, end = piece.end;
    if (!lastRow) {
        const QTextLine tl = layout.lineAt(row);
        start = piece.start + tl.textStart();
        end = start + tl.textLength();
    } else if (layout.lineCount() > 0) {
        start = piece.start + layout.lineAt(row).textStart();
    }
    qsizetype visible = end;
    while (visible > start && page_->text.at(visible - 1).isSpace()) --visible;
    if (visible < end) return {visible};
    return {end, -1, true};
}

qreal PageView::caretX() {
    if (caretHolds() && caret_.goalX >= 0) return caret_.goalX;
    const Row r = rowOf(cursor_);
    const Piece piece = pieceOf(r.block);
    const QTextLayout& layout = *laid(r.block).layout;
    if (layout.lineCount() == 0) return 0;
    return layout.lineAt(r.row).cursorToX(piece.at(cursor_));
}

// By a grapheme cluster; from a line's end to the next line's start.
PageView::KeyCaret PageView::characterStep(int direction) {
    const std::size_t l = pagemodel::lineAt(*page_, cursor_);
    const pagemodel::Line& line = page_->lines[l];
    const std::size_t at = std::size_t(std::clamp<qsizetype>(cursor_ - line.start, 0, line.length));
    if (direction > 0) {
        if (at < line.length) return {qsizetype(line.start + textbreak::nextCharacter(lineChars(*page_, line), at))};
        return {l + 1 < lineCount() ? qsizetype(page_->lines[l + 1].start) : cursor_};
    }
    if (at > 0) return {qsizetype(line.start + textbreak::previousCharacter(lineChars(*page_, line), at))};
    return {l > 0 ? qsizetype(page_->lines[l - 1].start) + page_->lines[l - 1].length : cursor_};
}

// To the same x on the row above or below (rows of every block: the pieces
// of a long line follow each other): the page's start or end beyond its
// first or last row.
PageView::KeyCaret PageView::rowStep(int direction) {
    const qreal x = caretX();
    Row to = rowOf(cursor_);
    if (direction < 0) {
        if (to.row > 0) --to.row;
        else if (to.block > 0) to = {to.block - 1, std::max(0, laid(to.block - 1).layout->lineCount() - 1)};
        else return {0, x};
    } else {
        if (to.row + 1 < laid(to.block).layout->lineCount()) ++to.row;
        else if (to.block + 1 < blockCount()) to = {to.block + 1, 0};
        else return {page_->text.size(), x};
    }
    const Piece piece = pieceOf(to.block);
    const QTextLayout& layout = *laid(to.block).layout;
    if (layout.lineCount() == 0) return {piece.start, x};
    const QTextLine tl = layout.lineAt(to.row);
    const int at = tl.xToCursor(x);
    if (at >= tl.textStart() + tl.textLength()) {  // past the row's end: keep to the row
        KeyCaret end = rowEndOf(to.block, to.row);
        end.goalX = x;
        return end;
    }
    return {piece.start + at, x};
}

PageView::KeyCaret PageView::rowEdge(bool end) {
    const Row r = rowOf(cursor_);
    if (end) return rowEndOf(r.block, r.row);
    const QTextLayout& layout = *laid(r.block).layout;
    return {pieceOf(r.block).start + (layout.lineCount() ? layout.lineAt(r.row).textStart() : 0)};
}

// A view's height on: the page scrolls by it and the moving end keeps its
// place on the screen; where the page can scroll no further, to its start
// or end.
PageView::KeyCaret PageView::pageStep(int direction) {
    const qreal x = caretX();
    ensureVisible(cursor_, cursor_);
    const QRectF at = cursorRect(cursor_);
    const qreal y = at.isEmpty() ? viewport()->height() / 2.0 : at.center().y();
    const qreal lineHeight = bodyLineHeight();
    const std::size_t block = topBlock_;
    const qreal offset = topOffset();
    scrollByPixels(direction * std::max<qreal>(lineHeight, viewport()->height() - lineHeight));
    if (topBlock_ == block && topOffset() == offset) return {direction > 0 ? page_->text.size() : 0, x};
    return {offsetAt(QPointF(kBodyMargin + x, y)), x};
}

// Moves the moving end and scrolls it into view: a row at a time when it
// was on the screen and moved in a direction, else as ensureVisible does.
void PageView::moveCursorTo(KeyCaret to, int direction) {
    const bool wasShown = !cursorRect(cursor_).isEmpty();
    selectTo(std::clamp<qsizetype>(to.at, 0, page_->text.size()), true);
    caret_ = to;
    caret_.at = cursor_;
    caret_.page = page_.get();
    const qreal view = viewport()->height();
    const qreal step = bodyLineHeight();
    for (qreal moved = 0; wasShown && moved <= view; moved += step) {
        const QRectF r = cursorRect(cursor_);
        if (!r.isEmpty()) {
            if (r.top() < 0) scrollByPixels(r.top());
            else if (r.bottom() > view) scrollByPixels(std::min(r.bottom() - view, r.top()));
            return;
        }
        if (direction == 0) break;
        scrollByPixels(direction * step);
    }
    ensureVisible(cursor_, cursor_);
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
    const qreal beyond = y < 0 ? y : y - viewport()->height();
    if (beyond == 0) return;
    scrollByPixels(std::clamp<qreal>(beyond, -200, 200));
    selectTo(offsetAt(QPointF(dragPoint_.x(), std::clamp<qreal>(y, 0, viewport()->height() - 1))), true);
}

void PageView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("Copy"), this, &PageView::copy);
    copyAction->setEnabled(hasSelection() || selectAllPending_);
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
