#include "pageview/blocklayout.h"

#include "core/util/casefold.h"
#include "core/util/textbreak.h"
#include "core/util/utf16.h"
#include "pageview/faces.h"
#include "pageview/lineboxes.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRawFont>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace tarsivel::ui {

namespace {

constexpr int kTabSpaces = 8;          // a tab stop every 8 spaces of the line's font
constexpr std::size_t kCacheLimit = 1500;  // laid-out blocks kept
// and their characters at most (a laid-out character takes some 35 bytes:
// the pieces of long lines fill this long before the count of blocks).
constexpr qsizetype kCacheChars = 1'000'000;
constexpr qreal kSmallCapsScale = 0.7;  // small letters of small capitals, as capitals this much smaller

// Tab stops as a browser sets them: every 8 spaces of the paragraph's font
// from the start of the row, and a TAB that would end less than half a space
// after where it begins goes on to the stop after. QTextLayout's grid of
// stops (its tab stop distance) takes the next stop after where a TAB
// begins, but it finds it by dividing that place by the distance on its
// 1/64 px grid, rounding to the nearest: a TAB that begins up to 1/128 of the
// distance before a stop counts as on it and goes on to the next. So the
// cluster before each TAB is made wider, by letter spacing on that cluster
// alone, by half a space less that margin (tabGrid): the TAB's own width
// then starts there, and the grid's stop is the browser's. Each TAB is thus
// placed on its own, in one layout. (A list of explicit stops would cost Qt a
// walk over the rest of the text for each TAB laid out or measured.)
//
// The spaced cluster is shaped on its own, so the pair it ends would lose its
// kerning ("To", "AV": a pixel or two at 20 px, enough to change the stop
// near a threshold). The cluster before it gets that kerning back as letter
// spacing of its own, and so on back while a pair kerns: the text before the
// TAB is as wide, and drawn where, the whole run would put it.
//
// kerning(range, first, second): how much narrower the two clusters are
// shaped together than apart, in the format of ranges[range] (-1: of base).
struct Spacing {
    int from, to;  // a cluster
    qreal by;      // its letter spacing
};

template <class Kerning>
QList<QTextLayout::FormatRange> pushedBeforeTabs(const QString& text, const QList<QTextLayout::FormatRange>& ranges,
                                                 const QTextCharFormat& base, qreal push, Kerning&& kerning) {
    if (push <= 0) return ranges;
    std::vector<Spacing> spacings;
    const std::u16string_view chars(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
    auto previous = [&](int at) { return int(textbreak::previousCharacter(chars, std::size_t(at))); };
    qsizetype r = 0;  // the first range that does not end before the TAB's cluster
    // A TAB after a TAB begins on a stop already.
    for (qsizetype tab = text.indexOf(QLatin1Char('\t'), 1); tab > 0; tab = text.indexOf(QLatin1Char('\t'), tab + 1)) {
        if (text[tab - 1] == QLatin1Char('\t')) continue;
        while (r < ranges.size() && ranges[r].start + ranges[r].length < tab) ++r;
        // The range that holds the character before the TAB, and where it
        // begins: the pairs before it are shaped as one run back to there.
        const bool covered = r < ranges.size() && ranges[r].start < tab;
        const int runStart = covered ? ranges[r].start : r > 0 ? ranges[r - 1].start + ranges[r - 1].length : 0;
        const std::size_t first = spacings.size();
        int from = previous(int(tab)), to = int(tab);
        spacings.push_back({from, to, push});
        while (from > runStart && text[from - 1] != QLatin1Char('\t')) {
            const int before = previous(from);
            if (before < runStart) break;
            const qreal kern = kerning(covered ? int(r) : -1, QStringView(text).mid(before, from - before),
                                       QStringView(text).mid(from, to - from));
            if (kern == 0) break;
            spacings.push_back({before, from, kern});
            to = from;
            from = before;
        }
        std::reverse(spacings.begin() + std::ptrdiff_t(first), spacings.end());
    }
    if (spacings.empty()) return ranges;

    QList<QTextLayout::FormatRange> out;
    out.reserve(ranges.size() + 2 * qsizetype(spacings.size()));
    auto spaced = [](QTextCharFormat format, qreal by) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(by);
        return format;
    };
    std::size_t s = 0;
    // [from, to) in format (nullptr: text no range covers, the layout's own
    // font), with the clusters in it spaced. Qt adds the spacing once to each
    // item's last cluster, so a cluster that two ranges share is spaced in
    // the one that ends it.
    auto stretch = [&](int from, int to, const QTextCharFormat* format) {
        while (from < to) {
            while (s < spacings.size() && spacings[s].to <= from) ++s;
            if (s == spacings.size() || spacings[s].from >= to) {
                if (format) out.append({from, to - from, *format});
                return;
            }
            const int a = std::max(from, spacings[s].from), b = std::min(to, spacings[s].to);
            if (format && a > from) out.append({from, a - from, *format});
            if (b == spacings[s].to) out.append({a, b - a, spaced(format ? *format : base, spacings[s].by)});
            else if (format) out.append({a, b - a, *format});
            from = b;
        }
    };
    int at = 0;
    for (const QTextLayout::FormatRange& range : ranges) {
        stretch(at, range.start, nullptr);
        stretch(range.start, range.start + range.length, &range.format);
        at = range.start + range.length;
    }
    stretch(at, int(text.size()), nullptr);
    return out;
}

// A stretch of a layout's text in one style: in the small letters of its
// small capitals or not.
struct Stretch {
    int from = 0, length = 0;
    std::size_t style = 0;
    bool small = false;
};

// Small capitals as a browser makes them for a font without its own: a
// letter that has a capital becomes that capital at 0.7 of the size. text is
// the layout's copy of the line (the page's text stays as it is: copy and
// find see the letters as written); the capitals have the same length.
void smallCaps(QString& text, int from, int length, std::size_t style, std::vector<Stretch>& stretches) {
    const int end = from + length;
    int runStart = from;
    bool runSmall = false;
    char16_t* units = reinterpret_cast<char16_t*>(text.data());
    for (int i = from; i < end;) {
        int next = i;
        const char32_t c = utf16::next(units, end, next);
        // A capital of another length than the letter keeps the letter.
        const char32_t upper = casefold::upperChar(c);
        char16_t capital[2];
        const bool lower = upper != c && int(utf16::encode(upper, capital)) == next - i;
        if (lower) std::copy(capital, capital + (next - i), units + i);
        if (lower != runSmall && i > runStart) {
            stretches.push_back({runStart, i - runStart, style, runSmall});
            runStart = i;
        }
        runSmall = lower;
        i = next;
    }
    if (end > runStart) stretches.push_back({runStart, end - runStart, style, runSmall});
}

// Where the spaces before at (back to start) begin: a row's text without the
// spaces Qt lets hang past its edge.
int beforeSpaces(const QString& text, int start, int at) {
    while (at > start && text[at - 1] == QLatin1Char(' ')) --at;
    return at;
}

// Lays line out again to end at end (its spaces hanging), at width. Qt can
// be asked for a row of a number of columns, which it counts in its
// clusters of glyphs: a ligature ("fi", "ffl") is one for two or three
// letters, a letter with the marks its face composes with it one, a mark
// the face places on its letter one of its own. Where the row then ends,
// its hanging spaces left out, grows with the count; so the count that
// ends it at end is searched for between one known to end it before and
// one known to end it after, each try landing between them: first the
// characters other than marks (exact in most text), then where the line
// through what the tries gave reaches end, then halving. Qt never ends a
// row inside one of its clusters (the caller makes sure end is not: see
// marksAfterSpaces_); were it so, the row would end at the last count that
// stays before end.
void endRowAt(QTextLine& line, const QString& text, int end, qreal width) {
    const int start = line.textStart();
    const int target = beforeSpaces(text, start, end);
    auto endWith = [&](int columns) {
        line.setNumColumns(columns, width);  // width: centred and right-aligned rows stay so
        return beforeSpaces(text, start, line.textStart() + line.textLength());
    };
    // A mark that begins the row or follows a space begins a cluster.
    int columns = 0;
    for (int i = start; i < target; ++i) columns += !text[i].isMark() || i == start || text[i - 1] == QLatin1Char(' ');
    columns = std::max(1, columns);
    // Counts known to end the row before target, after it (-1: none yet),
    // and where they end it.
    int before = 0, beforeAt = start, after = -1, afterAt = 0;
    for (int tries = 0;; ++tries) {
        const int at = endWith(columns);
        if (at == target) return;
        if (at < target) before = columns, beforeAt = at;
        else after = columns, afterAt = at;
        if (after >= 0 && after - before <= 1) break;
        int next;
        if (after < 0)
            next = int(std::ceil(qreal(before) * (target - start) / std::max(1, beforeAt - start)));
        else if (tries < 2)
            next = before + int(std::lround(qreal(after - before) * (target - beforeAt) / (afterAt - beforeAt)));
        else
            next = before + (after - before) / 2;
        columns = std::clamp(next, before + 1, after >= 0 ? after - 1 : std::max(next, before + 1));
    }
    endWith(before > 0 ? before : after);
}

// Lays the rows of layout out at width where a browser wraps them: each
// ends at the last of breaks (textbreak::lineBreaks of chars, the block's
// text as the page has it) up to which it fits, the spaces before that place
// hanging past the edge; a row in which no such place fits ends between
// grapheme clusters where it fills up, as with overflow-wrap: break-word
// (the pages' browser lets such a word run past the edge, which this view,
// without a horizontal scroll bar, would cut off).
//
// Qt ends a row only at its own opportunities (after "/", never before a
// small kana, ...), so the layout wraps anywhere: Qt fills the row with the
// clusters that fit, and the row is laid out again to end at the last break
// in it (endRowAt).
void layRows(QTextLayout& layout, qreal width, const std::vector<std::size_t>& breaks, std::u16string_view chars) {
    const QString& text = layout.text();
    const int n = int(text.size());
    auto first = breaks.begin();  // the first break after the row's start
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const int start = line.textStart();
        const int filled = start + line.textLength();
        if (filled >= n) continue;
        while (first != breaks.end() && int(*first) <= start) ++first;
        auto last = std::upper_bound(first, breaks.end(), std::size_t(filled));
        if (last != first && beforeSpaces(text, start, int(*(last - 1))) > start) {
            const int end = int(*(last - 1));
            if (end != filled) endRowAt(line, text, end, width);
            continue;
        }
        // No break fits: the row ends between grapheme clusters where it
        // fills up (Qt may have cut a letter from its marks where they are
        // in different formats), keeping one cluster at least.
        if (textbreak::isCharacterBoundary(chars, std::size_t(filled))) continue;
        int end = int(textbreak::previousCharacter(chars, std::size_t(filled)));
        if (end <= start) end = int(textbreak::nextCharacter(chars, std::size_t(filled)));
        endRowAt(line, text, end, width);
    }
    layout.endLayout();
}

} // namespace

qreal spaceAdvance(const QFont& font) {
    // A browser scales the face's advance in design units to the size; Qt's
    // font engine truncates it to the 1/64 px below, enough to move a stop
    // (DejaVu Math TeX Gyre at 10 px: 3.15625 px for 3.17, and the hit
    // lines' "==>" seemed to end within half a space of the first stop).
    QRawFont raw = QRawFont::fromFont(font);
    const bool face = isFace(raw);  // (no fonts at all: Qt's font of none)
    const QList<quint32> glyphs = face ? raw.glyphIndexesForString(QStringLiteral(" ")) : QList<quint32>();
    const qreal units = face ? raw.unitsPerEm() : 0;
    if (glyphs.size() == 1 && glyphs[0] != 0 && units > 0) {
        const qreal size = raw.pixelSize();
        raw.setPixelSize(units);  // an advance of whole design units, exact
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
        if (advances.size() == 1 && advances[0].x() > 0) return advances[0].x() * size / units;
    }
    return QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
}

TabGrid tabGrid(const QFont& font) {
    const qreal space = spaceAdvance(font);
    // In 1/64 px, the grid QTextLayout computes its stops and widths on. A
    // TAB that begins less than half a space before a stop goes on to the
    // next, one that begins half a space before it or more stays; Qt takes a
    // TAB that begins up to distance / 128 before a stop as on it.
    const qreal distance = std::max<qreal>(1, std::round(kTabSpaces * space * 64));
    const qreal onStop = std::floor(distance / 128);
    return {distance / 64, std::max<qreal>(0, std::ceil(space / 2 * 64) - 1 - onStop) / 64};
}

int boundaryOnRow(const QTextLine& row, int at, qreal x, std::u16string_view chars) {
    if (textbreak::isCharacterBoundary(chars, std::size_t(at))) return at;
    // Inside a cluster: an edge of it that is on the row (one is, unless
    // the row is all inside the cluster: then the edge after it).
    const int before = int(textbreak::previousCharacter(chars, std::size_t(at)));
    const int after = int(textbreak::nextCharacter(chars, std::size_t(at)));
    if (before < row.textStart()) return after;
    if (after > row.textStart() + row.textLength()) return before;
    return std::abs(x - row.cursorToX(before)) < std::abs(x - row.cursorToX(after)) ? before : after;
}

BlockLayout::BlockLayout(BlockMap& blocks) : blocks_(blocks) {}

BlockLayout::Formats& BlockLayout::formatsOf(std::size_t style) {
    const pagemodel::Page* page = blocks_.page();
    const std::size_t count = page ? page->styles.size() : 0;
    if (style >= count) style = 0;
    if (formats_.size() < std::max<std::size_t>(count, 1)) formats_.resize(std::max<std::size_t>(count, 1));
    Formats& formats = formats_[style];
    if (!formats.full) {
        const pagemodel::TextStyle s = count ? page->styles[style] : pagemodel::TextStyle{};
        // The face a browser draws the style's family in (its standard font
        // when the page names none), by the name under which Qt draws that
        // very file: the layout, the line box's strut and the tab stops all
        // follow it.
        formats.face = &faceFor(s.family, s.bold, s.italic);
        formats.standard = &faceFor(QString(), s.bold, s.italic);
        formats.bold = s.bold;
        formats.italic = s.italic;
        QFont font;
        setFace(font, *formats.face, s.bold, s.italic);
        font.setPixelSize(std::max(1, int(std::lround(s.sizePx))));
        font.setUnderline(s.underline);
        formats.full.emplace();
        formats.full->setFont(font, QTextCharFormat::FontPropertiesAll);
        formats.full->setForeground(QColor::fromRgb(QRgb(0xFF000000u | s.rgb)));
        formats.font = formats.full->font();
        formats.tabs = tabGrid(formats.font);
        formats.strut = boxMetrics(QRawFont::fromFont(formats.font));
        // The small letters of small capitals (a format range's own
        // capitalization is not applied by QTextLayout): whole pixels, as Qt
        // sizes its own.
        formats.small = *formats.full;
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * kSmallCapsScale))));
        formats.small->setFont(font, QTextCharFormat::FontPropertiesAll);
    }
    return formats;
}

const QTextCharFormat& BlockLayout::styleFormat(std::size_t style, bool smallLetters, const Face* fallback) {
    Formats& formats = formatsOf(style);
    if (!fallback) return smallLetters ? *formats.small : *formats.full;
    auto it = std::find_if(formats.fallbacks.begin(), formats.fallbacks.end(),
                           [&](const Formats::Fallback& f) { return f.face == fallback; });
    if (it == formats.fallbacks.end()) {
        Formats::Fallback f{fallback, *formats.full, *formats.small};
        for (QTextCharFormat* format : {&f.full, &f.small}) {
            QFont font = format->font();
            setFace(font, *fallback, formats.bold, formats.italic);
            format->setFont(font, QTextCharFormat::FontPropertiesAll);
        }
        formats.fallbacks.push_back(std::move(f));
        it = formats.fallbacks.end() - 1;
    }
    return smallLetters ? it->small : it->full;
}

BlockLayout::Laid& BlockLayout::laid(std::size_t block, qreal width, std::size_t top) {
    auto it = cache_.find(block);
    if (it != cache_.end()) return it->second;
    const pagemodel::Page& page = *blocks_.page();
    const Piece piece = blocks_.pieceOf(block);
    const pagemodel::Line& l = page.lines[piece.line];

    // The style runs over the piece.
    std::vector<Stretch> stretches;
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
                smallCaps(text, int(from - piece.start), int(to - from), style, stretches);
            else
                stretches.push_back({int(from - piece.start), int(to - from), style, false});
        }
    }
    // Where a row may end, and of those the ones inside a grapheme cluster:
    // between a space and a mark it carries (" ̓Α" in the Greek texts), where
    // a browser begins the next row with the mark. Qt never ends a row inside
    // one of its clusters of glyphs, which a space and its mark are, but it
    // may between two items, and a format range ends an item: so the mark
    // begins a range of its own, in the same format (it is drawn as before,
    // and the page's text and offsets stay as they are).
    const std::u16string_view chars(reinterpret_cast<const char16_t*>(page.text.utf16()) + piece.start,
                                    std::size_t(piece.end - piece.start));
    textbreak::lineBreaks(chars, breaks_);
    marksAfterSpaces_.clear();
    for (const std::size_t b : breaks_)
        if (chars[b] >= 0x300 && !textbreak::isCharacterBoundary(chars, b))
            marksAfterSpaces_.push_back(int(b));

    // Each in its style's face, and what that face lacks in the face a
    // browser takes for it (which may write a cluster composed in text).
    QList<QTextLayout::FormatRange> ranges;
    std::vector<FontOf> fonts;  // of each range
    std::vector<FaceRun> runs;
    // Appends [from, from + length) in font: a mark a space carries begins a
    // range of its own.
    auto split = marksAfterSpaces_.cbegin();
    const auto add = [&](int from, int length, const FontOf& font) {
        const QTextCharFormat& format = styleFormat(font.style, font.small, font.fallback);
        const int to = from + length;
        while (split != marksAfterSpaces_.cend() && *split <= from) ++split;
        for (; split != marksAfterSpaces_.cend() && *split < to; ++split) {
            ranges.append({from, *split - from, format});
            fonts.push_back(font);
            from = *split;
        }
        ranges.append({from, to - from, format});
        fonts.push_back(font);
    };
    for (const Stretch& s : stretches) {
        runs.clear();
        const Formats& formats = formatsOf(s.style);
        fallbackRuns(text, s.from, s.length, *formats.face, *formats.standard, runs);
        for (const FaceRun& r : runs) {
            const FontOf font{s.style, s.small, r.face};
            const FontOf standard{s.style, s.small, formats.standard == formats.face ? nullptr : formats.standard};
            if (!givesIgnorablesRoom(font) || givesIgnorablesRoom(standard)) {
                add(r.from, r.length, font);
                continue;
            }
            // The invisible characters in the standard face, which draws
            // them as nothing.
            const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
            const int end = r.from + r.length;
            int from = r.from;
            bool invisible = false;
            for (int i = r.from; i < end;) {
                const int at = i;
                const bool ignorable = defaultIgnorable(utf16::next(units, end, i));
                if (ignorable == invisible) continue;
                if (at > from) add(from, at - from, invisible ? standard : font);
                from = at;
                invisible = ignorable;
            }
            add(from, end - from, invisible ? standard : font);
        }
    }
    const Formats& paragraph = formatsOf(l.style);
    auto layout = std::make_unique<QTextLayout>(text, paragraph.font);
    layout->setCacheEnabled(true);
    layout->setFormats(pushedBeforeTabs(
        text, ranges, *paragraph.full, paragraph.tabs.push, [&](int range, QStringView first, QStringView second) {
            return pairKerning(range < 0 ? FontOf{l.style, false, nullptr} : fonts[std::size_t(range)], first, second);
        }));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);  // rows end at the browser's breaks (layRows)
    option.setTabStopDistance(paragraph.tabs.distance);
    option.setAlignment(l.align == pagemodel::Align::Center  ? Qt::AlignHCenter
                        : l.align == pagemodel::Align::Right ? Qt::AlignRight
                                                             : Qt::AlignLeft);
    layout->setTextOption(option);

    layRows(*layout, width, breaks_, chars);
    std::vector<qreal> rowTops{0};
    rowTops.reserve(std::size_t(layout->lineCount()) + 1);
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine tl = layout->lineAt(i);
        rowTops.push_back(rowTops.back() + placeLine(tl, text, paragraph.strut, rowTops.back()));
    }

    if (cache_.size() >= kCacheLimit || cachedChars_ + text.size() > kCacheChars) trimCache(top);
    Laid& entry = cache_[block];
    entry.layout = std::move(layout);
    entry.rowTops = std::move(rowTops);
    cachedChars_ += text.size();
    return entry;
}

qreal BlockLayout::pairKerning(const FontOf& font, QStringView first, QStringView second) {
    KernKey key{font, first.toString().append(second), int(first.size())};
    const auto it = kerns_.find(key);
    if (it != kerns_.end()) return it->second;
    const QFontMetricsF metrics(styleFormat(font.style, font.small, font.fallback).font());
    const qreal kern = metrics.horizontalAdvance(key.pair) - metrics.horizontalAdvance(first.toString()) -
                       metrics.horizontalAdvance(second.toString());
    return kerns_[std::move(key)] = std::round(kern * 64) / 64;  // on Qt's grid: 0 is 0
}

bool BlockLayout::givesIgnorablesRoom(const FontOf& font) {
    for (const auto& [known, room] : ignorablesRoom_)
        if (known == font) return room;
    QTextLayout layout(QString(QChar(0x200B)), styleFormat(font.style, font.small, font.fallback).font());
    layout.beginLayout();
    layout.createLine().setLineWidth(1000);
    layout.endLayout();
    const bool room = layout.lineAt(0).naturalTextWidth() > 0;
    ignorablesRoom_.emplace_back(font, room);
    return room;
}

const BlockLayout::Laid* BlockLayout::cached(std::size_t block) const {
    const auto it = cache_.find(block);
    return it != cache_.end() ? &it->second : nullptr;
}

void BlockLayout::trimCache(std::size_t top) {
    // Keeps the blocks around the top of the view, of them the nearest
    // while they hold at most half the characters allowed.
    const std::size_t from = top > 200 ? top - 200 : 0;
    const std::size_t to = top + 400;
    std::vector<std::pair<std::size_t, std::size_t>> kept;  // distance from the top, block
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->first < from || it->first > to) {
            cachedChars_ -= it->second.layout->text().size();
            it = cache_.erase(it);
        } else {
            kept.push_back({it->first < top ? 2 * (top - it->first) : it->first - top, it->first});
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

void BlockLayout::clearCache() {
    cache_.clear();
    cachedChars_ = 0;
}

void BlockLayout::dropFrom(std::size_t block) {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->first >= block) {
            cachedChars_ -= it->second.layout->text().size();
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace tarsivel::ui
