#include "readers/pageview.h"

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
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tarsivel::ui {

namespace {

constexpr qreal kBodyMargin = 8;       // the body's left and right margins (the model holds the top and bottom)
constexpr int kTabSpaces = 8;          // a tab stop every 8 spaces of the line's font
constexpr std::size_t kCacheLimit = 1500;  // laid-out lines kept
constexpr int kAutoScrollMs = 30;

// The vertical room a font takes in a line box, as a browser reckons it:
// the ascent, descent and line gap of the font's own tables at its pixel
// size, each rounded to whole pixels (the gap split above and below). Qt's
// own metrics round the ascent and descent up, a pixel taller than a page
// has always looked.
struct BoxMetrics {
    qreal above = 0, below = 0;
};

qint16 bigEndian16(const QByteArray& table, int at) {
    return qint16((quint8(table[at]) << 8) | quint8(table[at + 1]));
}

BoxMetrics boxMetrics(const QRawFont& font) {
    static QHash<QString, BoxMetrics> known;
    const QString key = font.familyName() + QLatin1Char('\n') + font.styleName() + QLatin1Char('\n') +
                        QString::number(font.pixelSize()) + QLatin1Char('\n') + QString::number(font.weight());
    const auto it = known.constFind(key);
    if (it != known.constEnd()) return *it;
    BoxMetrics m{std::round(font.ascent()), std::round(font.descent())};
    const QByteArray hhea = font.fontTable("hhea");
    if (hhea.size() >= 10 && font.unitsPerEm() > 0) {
        const qreal scale = font.pixelSize() / font.unitsPerEm();
        const qreal ascent = std::round(bigEndian16(hhea, 4) * scale);
        const qreal descent = std::round(-bigEndian16(hhea, 6) * scale);
        const qreal gap = std::round(std::max<qint16>(0, bigEndian16(hhea, 8)) * scale);
        if (ascent + descent > 0) m = {ascent + std::floor(gap / 2), descent + std::ceil(gap / 2)};
    }
    known.insert(key, m);
    return m;
}

QString textOf(const pagemodel::Page& page, std::size_t line) {
    const pagemodel::Line& l = page.lines[line];
    return page.text.mid(l.start, l.length);
}

// The characters of a line, for the text-break routines.
std::u16string_view lineChars(const pagemodel::Page& page, const pagemodel::Line& line) {
    return {QStringView(page.text).utf16() + line.start, line.length};
}

} // namespace

// --- PageMimeData -----------------------------------------------------------

PageMimeData::PageMimeData(SharedPage page, qsizetype start, qsizetype end)
    : page_(std::move(page)), start_(start), end_(end) {
    setText(page_->text.mid(start_, end_ - start_));
}

QStringList PageMimeData::formats() const {
    QStringList f = QMimeData::formats();
    if (!f.contains(QLatin1String("text/html"))) f << QStringLiteral("text/html");
    return f;
}

bool PageMimeData::hasFormat(const QString& mimeType) const {
    return mimeType == QLatin1String("text/html") || QMimeData::hasFormat(mimeType);
}

QVariant PageMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType == QLatin1String("text/html")) {
        const std::string html = pagemodel::selectionHtml(*page_, start_, end_);
        if (type.id() == QMetaType::QByteArray) return QByteArray(html.data(), qsizetype(html.size()));
        return QString::fromStdString(html);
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
    cache_.clear();
    topLine_ = 0;
    topOffset_ = 0;
    anchor_ = cursor_ = 0;
    selectAllPending_ = copyPending_ = false;
    dragging_ = false;
    scrollTimer_.stop();
    resetGeometry();
}

void PageView::extendPage(SharedPage page) {
    // The lines, runs and styles of the old page are the first ones of the
    // new: its laid-out lines, formats and positions stay good, except for
    // the last line's block (the bottom margin moves on).
    page_ = std::move(page);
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
    syncScrollBar();
    viewport()->update();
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

const QTextCharFormat& PageView::styleFormat(std::size_t style) {
    const std::size_t count = page_ ? page_->styles.size() : 0;
    if (style >= count) style = 0;
    if (formats_.size() < std::max<std::size_t>(count, 1)) formats_.resize(std::max<std::size_t>(count, 1));
    std::optional<QTextCharFormat>& format = formats_[style];
    if (!format) {
        const pagemodel::TextStyle s = count ? page_->styles[style] : pagemodel::TextStyle{};
        QFont font;
        const bool known = !s.family.isEmpty() && QFontDatabase::hasFamily(s.family);
        font.setFamilies({known ? s.family : defaultFamily_});
        font.setPixelSize(std::max(1, int(std::lround(s.sizePx))));
        font.setBold(s.bold);
        font.setItalic(s.italic);
        font.setUnderline(s.underline);
        if (s.smallCaps) font.setCapitalization(QFont::SmallCaps);
        format.emplace();
        format->setFont(font, QTextCharFormat::FontPropertiesAll);
        format->setForeground(QColor::fromRgb(QRgb(0xFF000000u | s.rgb)));
    }
    return *format;
}

qreal PageView::wrapWidth() const {
    return std::max<qreal>(1, viewport()->width() - 2 * kBodyMargin);
}

PageView::Laid& PageView::laid(std::size_t line) {
    auto it = cache_.find(line);
    if (it != cache_.end()) return it->second;
    const pagemodel::Page& page = *page_;
    const pagemodel::Line& l = page.lines[line];
    const QTextCharFormat& paragraph = styleFormat(l.style);
    auto layout = std::make_unique<QTextLayout>(textOf(page, line), paragraph.font());
    layout->setCacheEnabled(true);

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(kTabSpaces * QFontMetricsF(paragraph.font()).horizontalAdvance(QLatin1Char(' ')));
    option.setAlignment(l.align == pagemodel::Align::Center  ? Qt::AlignHCenter
                        : l.align == pagemodel::Align::Right ? Qt::AlignRight
                                                             : Qt::AlignLeft);
    layout->setTextOption(option);

    // The style runs over the line.
    QList<QTextLayout::FormatRange> ranges;
    if (l.length > 0 && !page.runs.empty()) {
        const qsizetype end = qsizetype(l.start) + l.length;
        for (std::size_t r = pagemodel::runAt(page, l.start); r < page.runs.size(); ++r) {
            const qsizetype from = std::max<qsizetype>(page.runs[r].start, l.start);
            if (from >= end) break;
            const qsizetype to =
                r + 1 < page.runs.size() ? std::min<qsizetype>(page.runs[r + 1].start, end) : end;
            if (to > from) ranges.append({int(from - l.start), int(to - from), styleFormat(page.runs[r].style)});
        }
    }
    layout->setFormats(ranges);

    const qreal width = wrapWidth();
    layout->beginLayout();
    for (QTextLine tl = layout->createLine(); tl.isValid(); tl = layout->createLine()) tl.setLineWidth(width);
    layout->endLayout();
    // Each text line as tall as a browser makes it: the paragraph's own font
    // (its strut) and every font the line uses, aligned on the baseline.
    const BoxMetrics strut = boxMetrics(QRawFont::fromFont(paragraph.font()));
    qreal y = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine tl = layout->lineAt(i);
        qreal above = strut.above, below = strut.below;
        if (tl.textLength() > 0) {
            for (const QGlyphRun& run : tl.glyphRuns()) {
                const BoxMetrics m = boxMetrics(run.rawFont());
                above = std::max(above, m.above);
                below = std::max(below, m.below);
            }
        }
        tl.setPosition(QPointF(0, y + above - tl.ascent()));
        y += above + below;
    }

    if (cache_.size() >= kCacheLimit) trimCache();
    Laid& entry = cache_[line];
    entry.layout = std::move(layout);
    entry.height = y;
    return entry;
}

void PageView::trimCache() {
    // Keeps the lines around the top of the view.
    const std::size_t from = topLine_ > 200 ? topLine_ - 200 : 0;
    const std::size_t to = topLine_ + 400;
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->first < from || it->first > to) it = cache_.erase(it);
        else ++it;
    }
}

// The model's gaps hold the body's top and bottom margins already.
qreal PageView::gapAbove(std::size_t line) const { return page_->lines[line].gapBefore; }

qreal PageView::blockHeight(std::size_t line) {
    qreal h = gapAbove(line) + laid(line).height;
    if (line + 1 == lineCount()) h += page_->gapAfter;
    return h;
}

qreal PageView::bodyLineHeight() { return QFontMetricsF(styleFormat(0).font()).lineSpacing(); }

PageView::Position PageView::maxTop() {
    if (maxTopKnown_) return maxTop_;
    maxTop_ = {};
    const qreal view = viewport()->height();
    qreal sum = 0;
    for (std::size_t l = lineCount(); l-- > 0;) {
        sum += blockHeight(l);
        if (sum >= view) {
            maxTop_ = {l, sum - view};
            break;
        }
    }
    maxTopKnown_ = true;
    return maxTop_;
}

void PageView::setTop(Position top) {
    const Position max = maxTop();
    if (top.line > max.line || (top.line == max.line && top.offset > max.offset)) top = max;
    if (top.offset < 0) top.offset = 0;
    if (top.line == topLine_ && top.offset == topOffset_) return;
    topLine_ = top.line;
    topOffset_ = top.offset;
    syncScrollBar();
    viewport()->update();
}

void PageView::syncScrollBar() {
    syncing_ = true;
    QScrollBar* bar = verticalScrollBar();
    const std::size_t maxLine = lineCount() ? maxTop().line : 0;
    bar->setRange(0, int(std::min<std::size_t>(maxLine, INT_MAX)));
    bar->setSingleStep(1);
    // About the lines a view holds, from the body font's line height.
    bar->setPageStep(std::max(1, int(viewport()->height() / std::max<qreal>(1, bodyLineHeight())) - 1));
    bar->setValue(int(std::min<std::size_t>(topLine_, INT_MAX)));
    syncing_ = false;
}

void PageView::resetGeometry() {
    maxTopKnown_ = false;
    if (topLine_ >= lineCount()) {
        topLine_ = 0;
        topOffset_ = 0;
    }
    syncScrollBar();
    const Position top{topLine_, topOffset_};
    topLine_ = std::size_t(-1);  // so that setTop applies it
    if (lineCount()) {
        setTop(top);
    } else {
        topLine_ = 0;
        topOffset_ = 0;
    }
    viewport()->update();
}

PageView::Position PageView::moved(Position from, qreal dy) {
    std::size_t l = from.line;
    qreal off = from.offset + dy;
    while (off < 0 && l > 0) off += blockHeight(--l);
    if (off < 0) off = 0;
    const Position max = maxTop();
    while (l + 1 < lineCount() && l < max.line && off >= blockHeight(l)) {
        off -= blockHeight(l);
        ++l;
    }
    return {l, off};
}

void PageView::scrollByPixels(qreal dy) {
    if (lineCount()) setTop(moved({topLine_, topOffset_}, dy));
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
        cache_.clear();
        topOffset_ = 0;
    }
    resetGeometry();
}

void PageView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    if (lineCount()) {
        const qreal bottom = viewport()->height();
        const qsizetype selStart = selectionStart(), selEnd = selectionEnd();
        const QPalette pal = palette();
        QTextCharFormat selected;
        selected.setBackground(pal.brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
        selected.setForeground(pal.brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText));
        qreal y = -topOffset_;
        for (std::size_t l = topLine_; l < lineCount() && y < bottom; ++l) {
            y += gapAbove(l);
            Laid& entry = laid(l);
            const pagemodel::Line& line = page_->lines[l];
            QList<QTextLayout::FormatRange> selections;
            // The selection over this line (its LF shown as one space).
            const qsizetype from = std::max<qsizetype>(selStart, line.start);
            const qsizetype to = std::min<qsizetype>(selEnd, qsizetype(line.start) + line.length);
            if (to > from) selections.append({int(from - line.start), int(to - from), selected});
            if (y + entry.height > 0)
                entry.layout->draw(&painter, QPointF(kBodyMargin, y), selections);
            if (selEnd > qsizetype(line.start) + line.length && selStart <= qsizetype(line.start) + line.length &&
                l + 1 < lineCount()) {
                // The selected line end.
                const QTextLine last = entry.layout->lineAt(entry.layout->lineCount() - 1);
                const qreal x = kBodyMargin + last.x() + last.naturalTextWidth();
                const qreal space = QFontMetricsF(styleFormat(line.style).font()).horizontalAdvance(QLatin1Char(' '));
                painter.fillRect(QRectF(x, y + last.y(), space, last.height()), selected.background());
            }
            y += entry.height;
        }
    }
    painter.end();
    emit painted();
}

const QTextLayout& PageView::layoutOf(std::size_t line) { return *laid(line).layout; }

QRectF PageView::cursorRect(qsizetype pos) {
    if (!lineCount()) return {};
    const std::size_t target = pagemodel::lineAt(*page_, pos);
    if (target < topLine_) return {};
    qreal y = -topOffset_;
    for (std::size_t l = topLine_; l < lineCount() && y < viewport()->height(); ++l) {
        y += gapAbove(l);
        Laid& entry = laid(l);
        if (l == target) {
            const pagemodel::Line& line = page_->lines[l];
            const int at = int(std::clamp<qsizetype>(pos - line.start, 0, line.length));
            const QTextLine tl = entry.layout->lineForTextPosition(at);
            if (!tl.isValid()) return {};
            const QRectF r(kBodyMargin + tl.cursorToX(at), y + tl.y(), 1, tl.height());
            return r.bottom() > 0 && r.top() < viewport()->height() ? r : QRectF();
        }
        y += entry.height;
    }
    return {};
}

qsizetype PageView::offsetAt(QPointF pos) {
    if (!lineCount()) return 0;
    if (pos.y() < 0 && topLine_ == 0 && topOffset_ == 0) return 0;
    qreal y = -topOffset_;
    for (std::size_t l = topLine_; l < lineCount(); ++l) {
        y += gapAbove(l);
        Laid& entry = laid(l);
        const pagemodel::Line& line = page_->lines[l];
        if (pos.y() < y) return line.start;  // in the gap above the line
        if (pos.y() < y + entry.height || l + 1 == lineCount()) {
            const QTextLayout& layout = *entry.layout;
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine tl = layout.lineAt(i);
                if (pos.y() < y + tl.y() + tl.height() || i + 1 == layout.lineCount()) {
                    if (pos.y() >= y + tl.y() + tl.height()) return qsizetype(line.start) + line.length;
                    return qsizetype(line.start) + tl.xToCursor(pos.x() - kBodyMargin);
                }
            }
            return qsizetype(line.start) + line.length;
        }
        y += entry.height;
        if (y > viewport()->height() + 4096) break;
    }
    return page_->text.size();
}

void PageView::ensureVisible(qsizetype start, qsizetype end) {
    if (!lineCount()) return;
    const std::size_t l = pagemodel::lineAt(*page_, start);
    const pagemodel::Line& line = page_->lines[l];
    Laid& entry = laid(l);
    const QTextLine first = entry.layout->lineForTextPosition(int(std::clamp<qsizetype>(start - line.start, 0, line.length)));
    const QTextLine last = entry.layout->lineForTextPosition(int(std::clamp<qsizetype>(end - line.start, 0, line.length)));
    const qreal inBlock = gapAbove(l) + (first.isValid() ? first.y() : 0);
    const qreal height = last.isValid() && first.isValid() ? last.y() + last.height() - first.y() : entry.height;
    const qreal view = viewport()->height();
    // Where the match is now, when it is near the view.
    qreal y = -topOffset_;
    bool located = false;
    if (l >= topLine_ && l - topLine_ < 2000) {
        for (std::size_t k = topLine_; k < l && y < view; ++k) y += blockHeight(k);
        located = y < view;
    }
    if (located && y + inBlock >= 0 && y + inBlock + height <= view) return;  // already in view
    // Puts the match's lines about a third down the view.
    setTop(moved({l, inBlock}, -std::max<qreal>(0, std::min(view / 3, view - height))));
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
    if (event->button() != Qt::LeftButton || !lineCount()) return;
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
    if (!lineCount()) return false;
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
    const std::size_t l = pagemodel::lineAt(*page_, pos);
    const pagemodel::Line& line = page_->lines[l];
    const QTextLayout& layout = layoutOf(l);
    const int at = int(std::clamp<qsizetype>(pos - line.start, 0, line.length));
    const QTextLine tl = layout.lineForTextPosition(at);
    int row = tl.isValid() ? tl.lineNumber() : 0;
    if (row > 0 && caretHolds() && caret_.rowEnd && at == layout.lineAt(row).textStart()) --row;
    return {l, row};
}

// The end of a row: before the spaces at which it wraps, or where it wraps
// inside a word (shown at the row's end); the line's end on its last row.
PageView::KeyCaret PageView::rowEndOf(std::size_t l, int row) {
    const pagemodel::Line& line = page_->lines[l];
    const QTextLayout& layout = layoutOf(l);
    if (row + 1 >= layout.lineCount()) return {qsizetype(line.start) + line.length};
    const QTextLine tl = layout.lineAt(row);
    const qsizetype start = qsizetype(line.start) + tl.textStart();
    const qsizetype end = start + tl.textLength();
    qsizetype visible = end;
    while (visible > start && page_->text.at(visible - 1).isSpace()) --visible;
    if (visible < end) return {visible};
    return {end, -1, true};
}

qreal PageView::caretX() {
    if (caretHolds() && caret_.goalX >= 0) return caret_.goalX;
    const Row r = rowOf(cursor_);
    const pagemodel::Line& line = page_->lines[r.line];
    const QTextLayout& layout = layoutOf(r.line);
    if (layout.lineCount() == 0) return 0;
    return layout.lineAt(r.row).cursorToX(int(std::clamp<qsizetype>(cursor_ - line.start, 0, line.length)));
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

// To the same x on the row above or below: the page's start or end beyond
// its first or last row.
PageView::KeyCaret PageView::rowStep(int direction) {
    const qreal x = caretX();
    Row to = rowOf(cursor_);
    if (direction < 0) {
        if (to.row > 0) --to.row;
        else if (to.line > 0) to = {to.line - 1, std::max(0, layoutOf(to.line - 1).lineCount() - 1)};
        else return {0, x};
    } else {
        if (to.row + 1 < layoutOf(to.line).lineCount()) ++to.row;
        else if (to.line + 1 < lineCount()) to = {to.line + 1, 0};
        else return {page_->text.size(), x};
    }
    const pagemodel::Line& line = page_->lines[to.line];
    const QTextLayout& layout = layoutOf(to.line);
    if (layout.lineCount() == 0) return {qsizetype(line.start), x};
    const QTextLine tl = layout.lineAt(to.row);
    const int at = tl.xToCursor(x);
    if (at >= tl.textStart() + tl.textLength()) {  // past the row's end: keep to the row
        KeyCaret end = rowEndOf(to.line, to.row);
        end.goalX = x;
        return end;
    }
    return {qsizetype(line.start) + at, x};
}

PageView::KeyCaret PageView::rowEdge(bool end) {
    const Row r = rowOf(cursor_);
    if (end) return rowEndOf(r.line, r.row);
    const QTextLayout& layout = layoutOf(r.line);
    return {qsizetype(page_->lines[r.line].start) + (layout.lineCount() ? layout.lineAt(r.row).textStart() : 0)};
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
    const std::size_t line = topLine();
    const qreal offset = topOffset();
    scrollByPixels(direction * std::max<qreal>(lineHeight, viewport()->height() - lineHeight));
    if (topLine() == line && topOffset() == offset) return {direction > 0 ? page_->text.size() : 0, x};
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
