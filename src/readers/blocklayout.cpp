#include "readers/blocklayout.h"

#include "core/util/casefold.h"
#include "readers/lineboxes.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRawFont>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <set>

namespace tarsivel::ui {

namespace {

constexpr int kTabSpaces = 8;          // a tab stop every 8 spaces of the line's font
constexpr std::size_t kCacheLimit = 1500;  // laid-out blocks kept
// and their characters at most (a laid-out character takes some 35 bytes:
// the pieces of long lines fill this long before the count of blocks).
constexpr qsizetype kCacheChars = 1'000'000;
constexpr qreal kSmallCapsScale = 0.7;  // small letters of small capitals, as capitals this much smaller
// Each stop a TAB skips lays a line out once more: a huge paragraph with
// TABs near many stops (none that the windows write) keeps Qt's stops after
// this many.
constexpr std::size_t kMaxSkippedStops = 16;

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
            stretches.push_back({runStart, i - runStart, style, runSmall});
            runStart = i;
        }
        runSmall = lower;
        i += units;
    }
    if (end > runStart) stretches.push_back({runStart, end - runStart, style, runSmall});
}

} // namespace

BlockLayout::BlockLayout(BlockMap& blocks) : blocks_(blocks) {}

const Face& BlockLayout::styleFace(std::size_t style) { return *formatsOf(style).face; }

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
        QFont font;
        font.setFamilies({formats.face->qtFamily});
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
            font.setFamilies({fallback->qtFamily});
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
    // Each in its style's face, and what that face lacks in the fallback
    // face a browser takes for it.
    QList<QTextLayout::FormatRange> ranges;
    std::vector<FaceRun> runs;
    for (const Stretch& s : stretches) {
        runs.clear();
        fallbackRuns(text, s.from, s.length, styleFace(s.style), runs);
        for (const FaceRun& r : runs) ranges.append({r.from, r.length, styleFormat(s.style, s.small, r.face)});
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

    tabs.layOut(*layout, width);
    const BoxMetrics strut = boxMetrics(QRawFont::fromFont(font));
    std::vector<qreal> rowTops{0};
    rowTops.reserve(std::size_t(layout->lineCount()) + 1);
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine tl = layout->lineAt(i);
        rowTops.push_back(rowTops.back() + placeLine(tl, strut, rowTops.back()));
    }

    if (cache_.size() >= kCacheLimit || cachedChars_ + text.size() > kCacheChars) trimCache(top);
    Laid& entry = cache_[block];
    entry.layout = std::move(layout);
    entry.height = rowTops.back();
    entry.rowTops = std::move(rowTops);
    cachedChars_ += text.size();
    return entry;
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
