// The page view and the viewer of the result windows: wrapping, find,
// selection and copy, scrolling, the looks of a page, and the top-then-whole
// showing of long pages (a page that would run or load something: the
// quotation window's tests).
#include "app_test_support.h"

#include "core/page/page.h"
#include "core/util/resultpage.h"
#include "core/util/textbreak.h"
#include "pageview/blocklayout.h"
#include "pageview/faces.h"
#include "pageview/lineboxes.h"
#include "pageview/pageview.h"
#include "readers/resultstyle.h"
#include "pageview/resultviewer.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>

#include <functional>
#include <unicode/uchar.h>
#include <gtest/gtest.h>

#include <iostream>
#include <set>


using namespace tarsivel;
using namespace tarsivel::ui;
using tarsivel::apptest::pumpEvents;

namespace {

// A page as the quotation window makes it (Helvetica 14, red, bold italic).
std::string page(std::string_view body, bool edel = false) {
    resultpage::PageStyle style;
    style.edel = edel;
    return resultpage::quotationPage(pages::pageHead(style), body);
}

// A page in the given font and size, otherwise as the windows make it.
std::string styledPage(std::string_view body, const std::string& font, const std::string& size, bool edel = false) {
    resultpage::PageStyle style;
    style.font = font;
    style.size = size;
    style.edel = edel;
    return resultpage::quotationPage(pages::pageHead(style), body);
}

// A view of 600 x 400 showing html, whole.
struct Shown {
    std::unique_ptr<PageView> view = std::make_unique<PageView>();
    explicit Shown(const std::string& html, QSize size = {600, 400}) {
        view->resize(size);
        view->setPage(std::make_shared<const pagemodel::Page>(pagemodel::parsePage(html)));
        view->show();
        pumpEvents();
    }
    PageView* operator->() const { return view.get(); }
    QString text() const { return view->page()->text; }
    QImage grab() const { return view->viewport()->grab().toImage(); }
};

// A body of n quotation paragraphs of three lines, then a last paragraph.
std::string longBody(int n, const std::string& last = "Aymeri de Nerbone") {
    std::string body;
    for (int i = 0; i < n; ++i)
        body += "<p class=\"p1\"><linenum>" + std::to_string(i) +
                "</linenum>\t\t\t\tE li quens <propername>Guillelmes</propername> <br>\n"
                "<linenum>2</linenum>\t\t\t\t<targetstring>Karles</targetstring> li reis <br>\n"
                "<span class=\"Apple-tab-span\">\t</span> <poemtitle>(Roland</poemtitle>)</p>\n";
    return body + "<p class=\"p1\">" + last + "</p>\n";
}

// Pixels of img inside r that are near colour c.
int pixelsNear(const QImage& img, const QRect& r, QColor c) {
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40 &&
                std::abs(p.blue() - c.blue()) < 40)
                ++n;
        }
    return n;
}

// Whether the fonts a browser on this system draws the windows' default
// "Helvetica" with are installed: the Liberation fonts, which stand in for
// Arial, Times New Roman and Courier New letter for letter (without them a
// browser refuses fontconfig's Nimbus Sans for Helvetica).
bool browserFontsInstalled() {
    return faceFor("Helvetica", false, false).family == QLatin1String("Liberation Sans");
}

// The families of the glyph runs that draw [from, from + length) of a
// laid-out line.
QStringList runFamilies(const QTextLine& line, int from, int length) {
    QStringList families;
    for (const QGlyphRun& run : line.glyphRuns(from, length))
        families << (isFace(run.rawFont()) ? run.rawFont().familyName() : QStringLiteral("(no face)"));
    families.removeDuplicates();
    return families;
}

} // namespace

TEST(PageView, ALongJapaneseLineWrapsWithinTheViewsWidth) {
    QString line;
    const QString piece = QString::fromUtf8("春はあけぼの。やうやう白くなりゆく山ぎは、少しあかりて、紫だちたる雲のほそくたなびきたる。");
    while (line.size() < 1300) line += piece;
    Shown shown(page("<p class=\"v1\">" + line.toStdString() + "</p>"));
    const QTextLayout& layout = shown->layoutOf(0);
    EXPECT_GT(layout.lineCount(), 10);
    for (int i = 0; i < layout.lineCount(); ++i)
        EXPECT_LE(layout.lineAt(i).naturalTextWidth(), shown->viewport()->width() - 16 + 0.5) << i;
    // Every character is on one of them, in order.
    EXPECT_EQ(layout.lineAt(layout.lineCount() - 1).textStart() + layout.lineAt(layout.lineCount() - 1).textLength(),
              shown.text().size());
    // A narrower view wraps it into more lines.
    const int lines = layout.lineCount();
    shown->resize(300, 400);
    pumpEvents();
    EXPECT_GT(shown->layoutOf(0).lineCount(), lines);
}

// The rows a line is wrapped into in a view whose viewport is width wide.
QStringList rowsOf(const std::string& html, int width) {
    Shown shown(html);
    shown->resize(width + shown->width() - shown->viewport()->width(), 400);
    pumpEvents();
    const QTextLayout& layout = shown->layoutOf(0);
    QStringList rows;
    for (int i = 0; i < layout.lineCount(); ++i)
        rows << layout.text().mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength());
    return rows;
}

TEST(PageView, RowsBreakWhereABrowserBreaksThem) {
    // The rows of a quotation paragraph's line as Chromium 156 wraps them in
    // the windows' page (font, size, a window as wide as the view's
    // viewport).
    const QString url = "https://fr.wikisource.org/wiki/Yvain_ou_le_Chevalier_au_Lion";
    const QString header = "#META# ScanURL :: " + url;
    const QString fill16 = QString(30, QChar(0x543E)), fill20 = QString(23, QChar(0x543E));  // 吾
    const QString kana = QString::fromUtf8("てんちかいびゃく以来吾輩のみであろうと考えると");
    struct Case {
        const char* size;
        int width;
        QString line;
        QStringList rows;
    };
    const Case cases[] = {
        // The address moves whole to the next row, not cut after "wiki/".
        {"28", 1000, header, {"#META# ScanURL :: ", url}},
        {"14", 420, header, {"#META# ScanURL :: ", url}},
        {"14", 600, header, {header}},
        // Wider than a row: the browser lets it run past the edge; the view
        // breaks it where the row fills up, as the browser does with
        // overflow-wrap: break-word.
        {"28", 420, header, {"#META# ScanURL :: ", "https://fr.wikisource.org/wiki/Yvai", "n_ou_le_Chevalier_au_Lion"}},
        // A small kana begins a row ("び|ゃ").
        {"16", 600, fill16 + kana, {fill16 + QString::fromUtf8("てんちかいび"), QString::fromUtf8("ゃく以来吾輩のみであろうと考えると")}},
        {"20", 600, fill20 + kana, {fill20 + QString::fromUtf8("てんちかいび"), QString::fromUtf8("ゃく以来吾輩のみであろうと考えると")}},
    };
    if (!browserFontsInstalled()) GTEST_SKIP() << "fonts-liberation is not installed (scripts/install-deps installs it)";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " px, " + std::to_string(c.width) + " px wide: " + c.line.toStdString());
        const std::string body = "<p class=\"p1\">" + c.line.toStdString() + "</p>";
        EXPECT_EQ(rowsOf(styledPage(body, "Helvetica", c.size), c.width), c.rows);
    }
}

namespace {

// Where the rows of a page's lines end, laid out at a width as the view lays
// them out, against where a browser ends them: each at the last place a row
// may end (textbreak::lineBreaks) up to which it fits, a row in which none
// fits where it fills up, between grapheme clusters. What fits is measured
// on the line laid out unwrapped in the same formats.
struct RowEnds {
    long ends = 0, faults = 0;
    std::string example;  // the first fault: "row|what follows"
};

void checkRowEnds(const pagemodel::Page& page, int width, RowEnds& out) {
    BlockMap blocks;
    blocks.setPage(&page);
    BlockLayout layouts(blocks);
    std::vector<std::size_t> breaks;
    for (std::size_t l = 0; l < page.lines.size(); ++l) {
        const std::size_t block = blocks.firstBlock(l);
        const Piece piece = blocks.pieceOf(block);
        const QTextLayout& layout = *layouts.laid(block, width, block).layout;
        const std::u16string_view chars = lineChars(page, page.lines[l]).substr(0, std::size_t(piece.end - piece.start));
        textbreak::lineBreaks(chars, breaks);
        QTextLayout unwrapped(layout.text(), layout.font());
        unwrapped.setFormats(layout.formats());
        QTextOption option = layout.textOption();
        option.setWrapMode(QTextOption::NoWrap);
        unwrapped.setTextOption(option);
        unwrapped.beginLayout();
        const QTextLine whole = unwrapped.createLine();
        unwrapped.endLayout();
        // Whether [from, to) without the spaces it ends in fits in a row
        // (by more than a pixel: Qt also counts a last glyph's overhang).
        const auto fits = [&](int from, int to) {
            while (to > from && chars[std::size_t(to - 1)] == u' ') --to;
            return whole.cursorToX(to) - whole.cursorToX(from) < width - 1;
        };
        for (int i = 0; i + 1 < layout.lineCount(); ++i) {
            const int start = layout.lineAt(i).textStart(), end = start + layout.lineAt(i).textLength();
            const auto after = std::upper_bound(breaks.begin(), breaks.end(), std::size_t(end));
            const bool breakInRow = after != breaks.begin() && int(*(after - 1)) > start;
            bool fault;
            if (breakInRow) {
                // At a break, and the next one does not fit.
                fault = int(*(after - 1)) != end || (after != breaks.end() && fits(start, int(*after)));
            } else {
                // Filled up to a cluster that does not fit.
                fault = !textbreak::isCharacterBoundary(chars, std::size_t(end)) ||
                        fits(start, int(textbreak::nextCharacter(chars, std::size_t(end))));
            }
            ++out.ends;
            if (fault && out.faults++ == 0)
                out.example = std::to_string(width) + " px: " + layout.text().mid(start, end - start).toStdString() + "|" +
                              layout.text().mid(end, 6).toStdString();
        }
        if (layout.lineCount() == 0 || layout.lineAt(layout.lineCount() - 1).textStart() +
                                               layout.lineAt(layout.lineCount() - 1).textLength() != int(chars.size()))
            if (out.faults++ == 0) out.example = "line " + std::to_string(l) + " not laid out whole";
    }
}

} // namespace

TEST(PageView, EveryRowEndsAtTheLastBreakThatFitsOrFilledBetweenClusters) {
    // Decomposed Greek draws a letter and its marks as one glyph, or as a
    // glyph each where its face has no letter with those marks; small
    // capitals put the letter and its marks in two formats; ligatures draw
    // two or three letters as one glyph; a row ends after both spaces
    // between two words, never between them; a word wider than the row is
    // cut where the row fills up, never inside a letter.
    const auto nfd = [](const char* s) { return QString::fromUtf8(s).normalized(QString::NormalizationForm_D); };
    const QStringList words = nfd("ᾠδῇ ᾳῳ ἀνδρῳ ψυχῇ τῇ ἀρετῇ ᾄδω θεῷ ὦ Ἥρην ἀοιδῇ").split(' ');
    const auto lines = [](const QStringList& words, const QString& between, const char* tag) {
        // Spaces kept as they are where there are two.
        std::string body = between.size() > 1 ? "<p style=\"white-space: pre-wrap\">" : "<p class=\"v1\">";
        for (qsizetype i = 0; i < words.size(); ++i) {
            QStringList turned = words.mid(i) + words.mid(0, i);
            body += std::string("<") + tag + ">" + turned.join(between).toStdString() + "</" + tag + "><br>\n";
        }
        return body + "</p>";
    };
    const QString word = words.join(QString()) + words.join(QString());
    const QStringList ligatures = QString("offing baffled affluent fine office fifty waffle shuffling fiefs").split(' ');
    struct Case {
        const char* name;
        std::string body;
        const char* family;
        bool edel;
    };
    const Case cases[] = {
        {"decomposed Greek", lines(words, " ", "span"), "Helvetica", false},
        {"decomposed Greek in small capitals", lines(words, " ", "propername"), "Helvetica", true},
        {"ligatures", lines(ligatures, " ", "span"), "DejaVu Sans", false},
        {"two spaces between words", lines(words + ligatures, "  ", "span"), "Helvetica", false},
        {"a word wider than the row", lines({word, "ἀρετῇ"}, " ", "span"), "Helvetica", false},
        {"a word wider than the row in small capitals", lines({word, "ἀρετῇ"}, " ", "propername"), "Helvetica", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pagemodel::Page page = pagemodel::parsePage(styledPage(c.body, c.family, "16", c.edel));
        ASSERT_EQ(page.text.contains("  "), c.body.find("  ") != std::string::npos);
        RowEnds ends;
        for (int width = 120; width <= 720; width += 5) checkRowEnds(page, width, ends);
        EXPECT_GT(ends.ends, 400);
        EXPECT_EQ(ends.faults, 0) << "of " << ends.ends << " row ends, e.g. at " << ends.example;
    }
    // The ligatures are there (DejaVu Sans has them).
    QTextLayout layout("offing baffled", QFont("DejaVu Sans", 16));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    EXPECT_LT(layout.lineAt(0).glyphRuns().at(0).glyphIndexes().size(), 14);
}

TEST(PageView, RowsLaidOutAgainKeepTheLinesAlignment) {
    // A row that ends before where Qt filled it is laid out again; it stays
    // centred or right-aligned as its line is.
    const std::string text = "Li quens Guillelmes chevauche par la terre de Nerbone ou il a bien cent chevaliers";
    for (const char* align : {"center", "right"}) {
        SCOPED_TRACE(align);
        Shown shown(page(std::string("<p style=\"text-align: ") + align + "\">" + text + "</p>"), QSize(300, 200));
        const qreal width = shown->viewport()->width() - 16;  // the body's margins
        const QTextLayout& layout = shown->layoutOf(0);
        ASSERT_GT(layout.lineCount(), 2);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine row = layout.lineAt(i);
            const qreal room = width - row.naturalTextWidth();
            EXPECT_NEAR(row.cursorToX(row.textStart()), align[0] == 'c' ? room / 2 : room, 1) << "row " << i;
        }
    }
}

TEST(PageView, AMarkASpaceCarriesBeginsTheNextRowWhereTheRowEndsAtThatSpace) {
    // The Greek texts write some breathings after a space (" ̓Αφροδίτης",
    // "καὶ  ̓́Ερως", the two spaces one in a page). A browser may end a row
    // at that space, and begins the next row with the mark. The page's
    // characters stay as they are for copy, find, the caret and a double
    // click.
    const QString line = QString::fromUtf8("μή μοι δῶρ' ἐρατὰ πρόφερε χρυσέης \u0313Αφροδίτης: καὶ \u0313\u0301Ερως ἔρχεται");
    const std::string body = "<p class=\"p1\">" + line.toStdString() + "</p>";
    for (const QString word : {QString::fromUtf8("\u0313Αφροδίτης"), QString::fromUtf8("\u0313\u0301Ερως")}) {
        SCOPED_TRACE(word.toStdString());
        const qsizetype mark = line.indexOf(word);
        const int marks = word.startsWith(QString::fromUtf8("\u0313\u0301")) ? 2 : 1;
        // A view just wide enough for the text before those spaces.
        qreal upTo = 0;
        {
            Shown wide(styledPage(body, "Helvetica", "28"), QSize(2000, 200));
            ASSERT_EQ(wide->layoutOf(0).lineCount(), 1);
            upTo = wide->layoutOf(0).lineAt(0).cursorToX(mark - 1);
        }
        Shown shown(styledPage(body, "Helvetica", "28"));
        shown->resize(int(upTo) + 16 + 4 + shown->width() - shown->viewport()->width(), 300);
        pumpEvents();
        ASSERT_EQ(shown.text(), line);
        const QTextLayout& layout = shown->layoutOf(0);
        ASSERT_GE(layout.lineCount(), 2);
        EXPECT_EQ(line.mid(0, layout.lineAt(0).textLength()).toStdString(), line.left(mark).toStdString());
        EXPECT_EQ(layout.lineAt(1).textStart(), mark);
        EXPECT_EQ(layout.text()[mark], QChar(0x0313));

        // The mark is drawn where it stands: at the row's start, left of its
        // letter (where nothing else is).
        const QRectF letter = shown->cursorRect(mark + marks);
        const QImage image = shown.grab();
        int ink = 0;
        for (int y = int(letter.top()); y < int(letter.bottom()); ++y)
            for (int x = 0; x < int(letter.left()) - 1; ++x) ink += qGray(image.pixel(x, y)) < 128;
        EXPECT_GT(ink, 5) << "left of the letter at x = " << letter.left();

        // The caret stands before the mark's space or after the mark, never between.
        for (int x = -4; x < int(letter.left()) + 6; ++x)
            EXPECT_EQ(shown->offsetAt(QPointF(x, letter.center().y())), mark + marks) << x;
        // A double click selects the word as the page has it; find and copy
        // take the mark with its space.
        QTest::mouseDClick(shown->viewport(), Qt::LeftButton, {}, QPointF(letter.left() + 10, letter.center().y()).toPoint());
        const textbreak::Span span = textbreak::wordAt(lineChars(*shown->page(), shown->page()->lines[0]), std::size_t(mark + marks));
        EXPECT_EQ(shown->selectedText(), line.mid(qsizetype(span.start), qsizetype(span.end - span.start)));
        shown->clearSelection();
        ASSERT_TRUE(shown->find(line.mid(mark - 1, marks + 3)));
        EXPECT_EQ(shown->selectionStart(), mark - 1);
        QApplication::clipboard()->clear();
        QTest::keyClick(shown.view.get(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), line.mid(mark - 1, marks + 3));
    }
}

TEST(PageView, FindGoesOnFromTheMatchWrapsAndIgnoresCase) {
    Shown shown(page(longBody(400, "Li <targetstring>rollant</targetstring> e ROLLANT")));
    const qsizetype first = shown.text().indexOf("rollant");
    const qsizetype second = shown.text().indexOf("ROLLANT");
    ASSERT_GT(first, 0);
    // Found: the match becomes the selection and is scrolled into view.
    ASSERT_TRUE(shown->find("Rollant"));
    EXPECT_EQ(shown->selectionStart(), first);
    EXPECT_EQ(shown->selectedText(), "rollant");
    EXPECT_FALSE(shown->cursorRect(first).isEmpty());
    // Going on from the match, then wrapping to the first again.
    ASSERT_TRUE(shown->find("rollant"));
    EXPECT_EQ(shown->selectionStart(), second);
    ASSERT_TRUE(shown->find("rollant"));
    EXPECT_EQ(shown->selectionStart(), first);
    // A text that is only before the match is found by wrapping to the top.
    ASSERT_TRUE(shown->find("guillelmes"));
    EXPECT_EQ(shown->selectionStart(), shown.text().indexOf("Guillelmes"));
    EXPECT_EQ(shown->topLine(), 0u);
    // Not found and empty: false, the selection stays.
    EXPECT_FALSE(shown->find("Olivier"));
    EXPECT_FALSE(shown->find(""));
    EXPECT_EQ(shown->selectedText(), "Guillelmes");
}

TEST(PageView, SelectAllAndCopyGiveTheTextAndTheHtmlOfTheRuns) {
    Shown shown(page("<p class=\"p1\"><linenum>12</linenum>\t\t\t\tLi reis <targetstring>Marsilie</targetstring><br>\n"
                     "<span class=\"Apple-tab-span\">\t</span> <poemtitle>(Roland</poemtitle>)</p>"));
    QApplication::clipboard()->clear();
    shown->selectAll();
    shown->copy();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Tabs and line ends as shown.
    EXPECT_EQ(data->text(), "12 Li reis Marsilie\n\t (Roland)");
    ASSERT_TRUE(data->hasHtml());
    const QString html = data->html();
    EXPECT_TRUE(html.contains("Marsilie"));
    const qsizetype target = html.indexOf("Marsilie");
    const QString before = html.left(target);
    const QString span = before.mid(before.lastIndexOf("<span"));
    // The span's class, and its rule in the page's <style> block.
    const QString cls = span.section(u'"', 1, 1);
    ASSERT_FALSE(cls.isEmpty()) << span.toStdString();
    const qsizetype ruleAt = html.indexOf("." + cls + " {");
    ASSERT_GE(ruleAt, 0) << html.toStdString();
    const QString rule = html.mid(ruleAt, html.indexOf(u'}', ruleAt) - ruleAt);
    EXPECT_TRUE(rule.contains("italic")) << rule.toStdString();
    EXPECT_TRUE(rule.contains("bold")) << rule.toStdString();
    EXPECT_TRUE(rule.contains("ff0000", Qt::CaseInsensitive) || rule.contains("red")) << rule.toStdString();
    // Clear deselects; a copy without a selection leaves the clipboard.
    shown->clearSelection();
    EXPECT_FALSE(shown->hasSelection());
    shown->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "12 Li reis Marsilie\n\t (Roland)");
}

TEST(PageView, CopyPutsABlankLineBetweenParagraphs) {
    // As a browser's copy: the quotations stay apart, the lines of one keep
    // their single line ends.
    Shown shown(page("<p class=\"p1\">Li reis<br>\nMarsilie \xC3\xA9</p>\n<p class=\"p1\">Carles</p>"));
    QApplication::clipboard()->clear();
    shown->selectAll();
    shown->copy();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QString::fromUtf8("Li reis\nMarsilie \xC3\xA9\n\nCarles"));
    EXPECT_EQ(data->data("text/plain"), "Li reis\nMarsilie \xC3\xA9\n\nCarles");
    EXPECT_TRUE(data->html().contains("\xC3\xA9<br><br>Carles"));
}

TEST(PageView, MouseSelectsByDragDoubleClickAndShiftClick) {
    Shown shown(page("<p class=\"p1\">Li empereres Karles de France dulce<br>\nSet anz tuz pleins ad estet en Espaigne</p>"));
    const QString text = shown.text();
    QWidget* vp = shown->viewport();
    auto at = [&](qsizetype pos) { return shown->cursorRect(pos).center().toPoint() + QPoint(1, 0); };
    QTest::mouseDClick(vp, Qt::LeftButton, {}, at(text.indexOf("Karles") + 2));
    EXPECT_EQ(shown->selectedText(), "Karles");
    QTest::mouseClick(vp, Qt::LeftButton, {}, at(text.indexOf("empereres")));
    EXPECT_FALSE(shown->hasSelection());
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, at(text.indexOf("anz")));
    EXPECT_EQ(shown->selectedText(), text.mid(text.indexOf("empereres"), text.indexOf("anz") - text.indexOf("empereres")));
    // A drag from "Set" to "tuz".
    QTest::mousePress(vp, Qt::LeftButton, {}, at(text.indexOf("Set")));
    QMouseEvent move(QEvent::MouseMove, at(text.indexOf("tuz")), vp->mapToGlobal(at(text.indexOf("tuz"))),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at(text.indexOf("tuz")));
    EXPECT_EQ(shown->selectedText(), "Set anz ");
}

TEST(PageView, DoubleClickSelectsAWordInEveryScriptAsABrowserDoes) {
    Shown shown(page("<p class=\"p1\">Ço dist l'enfant d’Espaigne , vers 12.5 ...<br>\n"
                     "μῆνιν ἄειδε θεὰ Πηληϊάδεω Ἀχιλῆος<br>\n"
                     "私は先生と呼んでいた。</p>"));
    const QString text = shown.text();
    QWidget* vp = shown->viewport();
    // What a browser selects (the piece after the nearest boundary).
    struct Case {
        const char* at;  // the first character of this is clicked
        int skip;        // ... or the one this many further
        double x;        // where across the character (past 1: beyond the line's end)
        const char* word;
    };
    const Case cases[] = {
        {"先生", 0, 0.2, "先生"}, {"先生", 1, 0.2, "先生"}, {"先生", 1, 0.8, "と"}, {"呼ん", 0, 0.8, "んで"},
        {"Πηλη", 4, 0.2, "Πηληϊάδεω"}, {"Ἀχιλῆος", 6, 0.2, "Ἀχιλῆος"},
        {"l'enfant", 1, 0.2, "l'enfant"}, {"l'enfant", 7, 0.8, " "}, {"Espaigne", 0, 0.8, "d’Espaigne"},
        {"12.5", 2, 0.8, "12.5"}, {" , ", 1, 0.2, ","}, {" , ", 0, 0.8, ","}, {"...", 1, 0.8, "."},
        {"Ἀχιλῆος", 6, 5, "Ἀχιλῆος"}, {"。", 0, 5, "。"},
    };
    for (const Case& c : cases) {
        const qsizetype at = text.indexOf(QString::fromUtf8(c.at)) + c.skip;
        const QRectF left = shown->cursorRect(at), right = shown->cursorRect(at + 1);
        ASSERT_FALSE(left.isEmpty()) << c.at;
        const qreal x = left.left() + (c.x > 1 ? 40 : (right.left() - left.left()) * c.x);
        QTest::mouseDClick(vp, Qt::LeftButton, {}, QPointF(x, left.center().y()).toPoint());
        EXPECT_EQ(shown->selectedText(), QString::fromUtf8(c.word)) << c.at << " + " << c.skip << " at " << c.x;
    }
}

TEST(PageView, ShiftKeysExtendTheSelectionFromTheLastClick) {
    const std::string verse = "Li empereres Karles de France dulce, set anz tuz pleins ad estet en Espaigne, "
                              "tresqu'en la mer cunquist la tere altaigne";
    Shown shown(page("<p class=\"p1\">" + verse + "<br>\n" + verse + "</p>"), QSize(300, 400));
    const QString text = shown.text();
    QWidget* vp = shown->viewport();
    PageView* view = shown.view.get();
    const QTextLayout& first = shown->layoutOf(0);
    ASSERT_GE(first.lineCount(), 3);
    const qsizetype karles = text.indexOf("Karles");
    ASSERT_EQ(first.lineForTextPosition(int(karles)).lineNumber(), 0);
    // A click puts the moving end; Shift+Right adds a character at a time.
    QTest::mouseClick(vp, Qt::LeftButton, {}, shown->cursorRect(karles).center().toPoint() + QPoint(1, 0));
    for (int i = 0; i < 3; ++i) QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(shown->selectedText(), "Kar");
    QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(shown->selectedText(), "Ka");
    // Shift+End: to the end of the wrapped row, before the space it wraps at;
    // the copy is what was selected.
    const QTextLine row0 = first.lineAt(0);
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    const QString toRowEnd = text.mid(karles, row0.textStart() + row0.textLength() - karles).trimmed();
    EXPECT_EQ(shown->selectedText(), toRowEnd);
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);  // stays
    EXPECT_EQ(shown->selectedText(), toRowEnd);
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), shown->selectedText());
    EXPECT_EQ(shown->selectionStart(), karles);
    // Shift+Home: to the row's start, the other side of the anchor.
    QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(shown->selectedText(), text.left(karles));

    // Shift+Down: to the same x on the next wrapped row, then the next line.
    QTest::mouseClick(vp, Qt::LeftButton, {}, shown->cursorRect(karles).center().toPoint() + QPoint(1, 0));
    const QRectF start = shown->cursorRect(karles);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    const QRectF below = shown->cursorRect(shown->selectionEnd());
    EXPECT_EQ(shown->selectionStart(), karles);
    EXPECT_EQ(first.lineForTextPosition(int(shown->selectionEnd())).lineNumber(), 1);
    EXPECT_NEAR(below.left(), start.left(), 6);
    EXPECT_NEAR(below.top() - start.top(), start.height(), 1);
    for (int i = 1; i < first.lineCount(); ++i) QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(pagemodel::lineAt(*shown->page(), shown->selectionEnd()), 1u);
    EXPECT_NEAR(shown->cursorRect(shown->selectionEnd()).left(), start.left(), 6);
    // Up again past the anchor, and beyond the first row to the page's start.
    for (int i = 0; i < first.lineCount() + 1; ++i) QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(shown->selectionStart(), 0);
    EXPECT_EQ(shown->selectionEnd(), karles);
    // Ctrl+Shift+End: to the page's end.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown->selectedText(), text.mid(karles));
}

TEST(PageView, ShiftEndOnARowWrappedInsideAWordStaysOnThatRow) {
    QString line;
    while (line.size() < 200) line += QString::fromUtf8("春はあけぼの。やうやう白くなりゆく山ぎは、少しあかりて、");
    Shown shown(page("<p class=\"v1\">" + line.toStdString() + "</p>"), QSize(300, 400));
    PageView* view = shown.view.get();
    const QTextLine row1 = shown->layoutOf(0).lineAt(1);
    const qsizetype start = row1.textStart(), end = start + row1.textLength();
    ASSERT_FALSE(line.at(end - 1).isSpace());
    QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, shown->cursorRect(start).center().toPoint() + QPoint(1, 0));
    ASSERT_EQ(shown->selectionEnd(), start);
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
        EXPECT_EQ(shown->selectedText(), line.mid(start, end - start));
    }
    QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_FALSE(shown->hasSelection());
}

TEST(PageView, ShiftPageDownExtendsByAViewAndScrollsWithIt) {
    Shown shown(page(longBody(300)));
    PageView* view = shown.view.get();
    QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, QPoint(40, 30));
    const qsizetype anchor = shown->selectionStart();
    const qreal y = shown->cursorRect(anchor).top();
    QTest::keyClick(view, Qt::Key_PageDown, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_PageDown, Qt::ShiftModifier);
    // Two views further; the moving end keeps its place on the screen.
    EXPECT_EQ(shown->selectionStart(), anchor);
    EXPECT_GT(shown->topLine(), 20u);
    const QRectF end = shown->cursorRect(shown->selectionEnd());
    ASSERT_FALSE(end.isEmpty());
    EXPECT_NEAR(end.top(), y, end.height());
    // Back up: the view reaches the page's top on the way.
    QTest::keyClick(view, Qt::Key_PageUp, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(shown->topLine(), 0u);
    EXPECT_EQ(shown->topOffset(), 0);
    // At the top the page can scroll no further: to its start.
    QTest::keyClick(view, Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(shown->selectionStart(), 0);
    EXPECT_EQ(shown->selectionEnd(), anchor);
    // Plain Page Down still only scrolls.
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_GT(shown->topLine(), 5u);
    EXPECT_EQ(shown->selectionEnd(), anchor);
}

// Where Left and Right stop on a page: the grapheme cluster boundaries of
// its lines.
std::set<qsizetype> clusterBoundaries(const pagemodel::Page& page) {
    std::set<qsizetype> stops;
    for (const pagemodel::Line& line : page.lines) {
        const std::u16string_view chars = lineChars(page, line);
        for (std::size_t at = 0;; at = textbreak::nextCharacter(chars, at)) {
            stops.insert(qsizetype(line.start + at));
            if (at >= chars.size()) break;
        }
    }
    return stops;
}

TEST(PageView, PointsAndRowStepsPutTheCaretOnlyBetweenClusters) {
    // Where Qt would put it between a letter and its combining marks: small
    // capitals of decomposed Greek (the letter is in the format of the small
    // letters, its marks in the other; a row wrapped inside a word may end
    // between a letter and its iota subscript, which they make a capital
    // iota), U+200C or U+034F before a mark, and a row that begins with the
    // mark the space before it carries (" ̓Α", the row ending at the space).
    const auto decomposed = [](const char* s) {
        return QString::fromUtf8(s).normalized(QString::NormalizationForm_D).toStdString();
    };
    const QString names = QString::fromUtf8(decomposed("Ὀδυσσεὺς ὦ φίλε Ἀχιλεῦ ᾠδῇ Ἥρην ἀοιδῇ"));
    const std::vector<std::string> marked = {
        "Li g\u200C\u0301h a\u034F\u200C\u0313b e\u034F\u0301f dist",
        "\u03C9\u200C\u0313\u0342 \u03B4\u034F\u0301 s\u200C\u0300t \u03B9\u034F\u200C\u0301 ",
    };
    struct Case {
        const char* name;
        std::string body;
        bool edel;
    };
    std::string greek = "<p class=\"v1\">", plain = "<p class=\"v1\">", spaced = "<p class=\"v1\">";
    for (int i = 0; i < 8; ++i) {
        spaced += "μοι δῶρ'" + std::string(std::size_t(i) * 2, 'x') + " \u0313Αφροδίτης καὶ \u0313\u0301Ερως χρυσέης \u0313Αχαιοί<br>\n";
        greek += "Li <propername>" + names.mid(i * 3).toStdString() + "</propername> dist<br>\n";
        plain += marked[std::size_t(i) % 2] + " " + marked[std::size_t(i + 1) % 2] + " " + marked[std::size_t(i) % 2] +
                 std::string(std::size_t(i), 'x') + "<br>\n";
    }
    std::string word;
    for (int i = 0; i < 40; ++i) word += decomposed("ᾠδῇᾳῳ") + std::string(std::size_t(i % 3), 'x');
    const Case cases[] = {{"small capitals", greek + "</p>", true},
                          {"a word wrapped anywhere", "<p class=\"v1\"><propername>" + word + "</propername></p>", true},
                          {"U+034F and U+200C", plain + "</p>", false},
                          {"a mark after a space", spaced + "</p>", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown shown(page(c.body, c.edel), QSize(250, 200));
        PageView* view = shown.view.get();
        const std::set<qsizetype> stops = clusterBoundaries(*shown->page());
        int inside = 0;
        qsizetype example = -1;
        const auto check = [&](qsizetype pos) {
            if (stops.count(pos)) return;
            ++inside;
            example = pos;
        };
        // Every x across every row (the page scrolls: each row is brought into view).
        std::vector<qsizetype> rowStarts;
        for (std::size_t l = 0; l < shown->page()->lines.size(); ++l) {
            const QTextLayout& layout = shown->layoutOf(l);
            for (int i = 0; i < layout.lineCount(); ++i)
                rowStarts.push_back(shown->page()->lines[l].start + layout.lineAt(i).textStart());
        }
        ASSERT_GT(rowStarts.size(), 8u);  // rows wrapped, and more than the view holds
        if (c.name == std::string("a mark after a space"))
            ASSERT_TRUE(std::any_of(rowStarts.begin(), rowStarts.end(), [&](qsizetype at) { return shown.text()[at].isMark(); }));
        for (const qsizetype rowStart : rowStarts) {
            shown->setSelection(rowStart, rowStart);
            const qreal y = shown->cursorRect(rowStart).center().y();
            for (int x = -4; x <= shown->viewport()->width() + 4; ++x) check(shown->offsetAt(QPointF(x, y)));
        }
        // Up, Down, Page Up, Page Down, Home and End from every boundary.
        for (const qsizetype from : stops)
            for (const Qt::Key key :
                 {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End}) {
                shown->setSelection(from, from);
                QTest::keyClick(view, key, Qt::ShiftModifier);
                check(shown->selectionEnd());
            }
        EXPECT_EQ(inside, 0) << "e.g. at " << example << " in \""
                             << shown.text().mid(example - 3, 6).toStdString() << "\"";
    }
}

TEST(PageView, AClickInALetterWithMarksSelectsFromOneOfItsEdges) {
    // "ὦ" decomposed (ω, psili, perispomeni) in small capitals: a click in
    // its left half then Shift+End copy it whole, a click in its right half
    // what follows it; never its marks without the letter.
    const QString name = QString::fromUtf8("ὦ φίλε").normalized(QString::NormalizationForm_D);
    ASSERT_EQ(name.indexOf(u' '), 3);
    Shown shown(styledPage("<p class=\"v1\">Li <propername>" + name.toStdString() + "</propername> dist</p>",
                           "Helvetica", "28", true));
    PageView* view = shown.view.get();
    const qsizetype at = shown.text().indexOf(name);
    const QRectF before = shown->cursorRect(at), after = shown->cursorRect(at + 3);
    ASSERT_GT(after.left() - before.left(), 8);
    for (const auto& [part, copied] : {std::pair{0.25, name + " dist"}, std::pair{0.75, name.mid(3) + " dist"}}) {
        const QPointF click(before.left() + (after.left() - before.left()) * part, before.center().y());
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, click.toPoint());
        QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
        QApplication::clipboard()->clear();
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), copied.toStdString()) << part;
    }
}

TEST(PageView, AnEmptyPageAndAPageOfOneEmptyLineTakeEveryInput) {
    // Pages without a character: keys, clicks, copy, find and resizes change
    // nothing and select nothing.
    const std::vector<std::pair<std::string, std::size_t>> pages = {{std::string(), 0}, {page(""), 0}, {page("<br>"), 1}};
    for (const auto& [html, lines] : pages) {
        Shown shown(html);
        ASSERT_EQ(shown->page()->lines.size(), lines);
        PageView* view = shown.view.get();
        for (const auto modifiers : {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::NoModifier)})
            for (const int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End,
                                  Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Space})
                QTest::keyClick(view, Qt::Key(key), modifiers);
        for (const QPoint at : {QPoint(2, 2), QPoint(300, 200), QPoint(700, 900)}) {
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
        }
        QApplication::clipboard()->setText("kept");
        view->selectAll();
        view->copy();
        EXPECT_EQ(QApplication::clipboard()->text(), "kept");
        EXPECT_FALSE(view->find("a"));
        EXPECT_TRUE(view->cursorRect(0).isEmpty() == (lines == 0));
        shown->resize(200, 100);
        pumpEvents();
        EXPECT_FALSE(view->hasSelection());
        EXPECT_EQ(view->offsetAt(QPointF(100, 50)), 0);
    }
}

TEST(PageView, KeysWheelAndScrollBarScrollTheView) {
    Shown shown(page(longBody(3000)));
    const std::size_t lines = shown->page()->lines.size();
    QTest::keyClick(shown.view.get(), Qt::Key_PageDown);
    const std::size_t afterPage = shown->topLine();
    EXPECT_GT(afterPage, 10u);
    QTest::keyClick(shown.view.get(), Qt::Key_Down);
    EXPECT_GT(shown->topLine() * 1000 + shown->topOffset(), afterPage * 1000.0);
    QTest::keyClick(shown.view.get(), Qt::Key_PageUp);
    QTest::keyClick(shown.view.get(), Qt::Key_Up);
    EXPECT_EQ(shown->topLine(), 0u);
    EXPECT_EQ(shown->topOffset(), 0);
    // End shows the last lines filling the view; the last line is on screen.
    QTest::keyClick(shown.view.get(), Qt::Key_End);
    EXPECT_GT(shown->topLine(), lines - 40);
    EXPECT_FALSE(shown->cursorRect(shown.text().size()).isEmpty());
    EXPECT_EQ(shown->verticalScrollBar()->value(), shown->verticalScrollBar()->maximum());
    QTest::keyClick(shown.view.get(), Qt::Key_Home);
    EXPECT_EQ(shown->topLine(), 0u);
    // The wheel, and the scroll bar (which counts lines here: none is long).
    QWheelEvent wheel(QPointF(50, 50), shown->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120), Qt::NoButton,
                      {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(shown->viewport(), &wheel);
    EXPECT_GT(shown->topLine() + shown->topOffset(), 0);
    shown->verticalScrollBar()->setValue(5000);
    EXPECT_EQ(shown->topLine(), 5000u);
    EXPECT_EQ(shown->verticalScrollBar()->value(), 5000);
    // A drag that leaves the view at the bottom scrolls on and selects on.
    QWidget* vp = shown->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(30, 30));
    const qsizetype anchor = shown->selectionStart();
    const QPoint below(30, vp->height() + 60);
    QMouseEvent move(QEvent::MouseMove, below, vp->mapToGlobal(below), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &move);
    pumpEvents(400);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, below);
    EXPECT_GT(shown->topLine(), 5010u);
    EXPECT_EQ(shown->selectionStart(), anchor);
    EXPECT_GT(shown->selectionEnd(), shown->page()->lines[shown->topLine()].start);
}

TEST(PageView, TargetsTitlesAndLineNumbersArePaintedInTheirColours) {
    Shown shown(page("<p><articletitle>\xC2\xAB" "Karles\xC2\xBB in Roland</articletitle></p>1 cases.\n"
                     "<p class=\"p1\"><linenum>12</linenum>\t\t\t\tLi reis <targetstring>WWWWWWWW</targetstring> dulce<br>\n</p>"));
    const QString text = shown.text();
    const QImage img = shown.grab();
    auto wordRect = [&](const QString& word) {
        const qsizetype at = text.indexOf(word);
        const QRectF a = shown->cursorRect(at), b = shown->cursorRect(at + word.size());
        return QRectF(a.topLeft(), QPointF(b.left(), a.bottom())).toRect();
    };
    const QRect target = wordRect("WWWWWWWW");
    ASSERT_FALSE(target.isEmpty());
    EXPECT_GT(pixelsNear(img, target, Qt::red), 20);
    EXPECT_EQ(pixelsNear(img, target, Qt::black), 0);
    const QRect title = wordRect("Karles");
    EXPECT_GT(pixelsNear(img, title, Qt::blue), 20);
    EXPECT_GT(pixelsNear(img, wordRect("12"), QColor(0x80, 0x80, 0x80)), 5);
    EXPECT_GT(pixelsNear(img, wordRect("dulce"), Qt::black), 10);
    // The title is larger and bold: its line is taller than a text line.
    EXPECT_GT(title.height(), wordRect("dulce").height());
}

// n letters without a space (never the word "Zorobabel").
std::string letters(std::size_t n) {
    std::string line;
    for (std::size_t i = 0; i < n; ++i) line += char('a' + i % 25);
    return line;
}

TEST(PageView, ALineOfLettersWithoutASpaceShowsResizesAndFindsAtOnce) {
    const std::string html = page("<p class=\"p1\">" + letters(300000) + "Zorobabel</p>");
    QElapsedTimer t;
    t.start();
    Shown shown(html);
    EXPECT_LT(t.elapsed(), 2000) << "shown";
    t.restart();
    shown->resize(450, 400);
    pumpEvents();
    shown->resize(600, 400);
    pumpEvents();
    EXPECT_LT(t.elapsed(), 2000) << "two resizes";
    t.restart();
    ASSERT_TRUE(shown->find("zorobabel"));
    pumpEvents();
    EXPECT_LT(t.elapsed(), 2000) << "find";
    EXPECT_EQ(shown->selectionStart(), 300000);
    EXPECT_FALSE(shown->cursorRect(300000).isEmpty());
    EXPECT_FALSE(shown->cursorRect(300009).isEmpty());
    // Rows fill the width up to the last; the text runs on without a gap.
    const QRectF first = shown->cursorRect(300000 - 2000), second = shown->cursorRect(300000 - 1000);
    EXPECT_GT(second.top(), first.top());
}

TEST(PageView, ALongLineIsCutIntoPiecesAtBreaksOrBetweenClusters) {
    struct Case {
        const char* name;
        QString unit;  // repeated to a line of 20,000 characters and more
        std::function<bool(const QString& line, qsizetype start)> goodCut;
    };
    const QString fraktur = QString::fromUcs4(U"\U0001D504");
    const std::vector<Case> cases = {
        {"words", "li quens Guillelmes ", [](const QString& l, qsizetype s) { return l[s - 1] == u' ' && l[s] != u' '; }},
        {"letters in surrogate pairs", fraktur, [](const QString& l, qsizetype s) { return l[s].isHighSurrogate(); }},
        {"letters with combining accents", QString::fromUtf8("e\xCC\x81"), [](const QString& l, qsizetype s) { return l[s] == u'e'; }},
        {"japanese", QString::fromUtf8("先生の"), [](const QString&, qsizetype) { return true; }},
    };
    for (const Case& c : cases) {
        QString line;
        while (line.size() < 20000) line += c.unit;
        line = line.trimmed();
        Shown shown(page("<p class=\"p1\">" + line.toStdString() + "</p>"));
        ASSERT_EQ(shown.text(), line) << c.name;
        // The pieces, in order, hold the line's text exactly (as laid out: a
        // cluster that the face has composed only is laid out composed, as
        // long as it was, the rest filled with U+034F).
        const auto asLaidOut = [](QString s) { return s.normalized(QString::NormalizationForm_C).remove(QChar(0x034F)); };
        QString joined;
        int pieces = 0;
        for (qsizetype pos = 0; pos < line.size();) {
            qsizetype start = -1;
            const QTextLayout& layout = shown->layoutAt(pos, &start);
            ASSERT_EQ(start, pos) << c.name;
            if (start > 0) {
                EXPECT_TRUE(c.goodCut(line, start)) << c.name << " at " << start;
            }
            EXPECT_LE(layout.text().size(), 7000) << c.name;
            joined += layout.text();
            const qsizetype size = layout.text().size();
            // Its last character is in it too, not in the next piece.
            qsizetype lastStart = -1;
            shown->layoutAt(pos + size - 1, &lastStart);
            EXPECT_EQ(lastStart, start) << c.name;
            pos += size;
            ++pieces;
        }
        EXPECT_EQ(joined.size(), line.size()) << c.name;
        EXPECT_EQ(asLaidOut(joined), asLaidOut(line)) << c.name;
        EXPECT_GT(pieces, 2) << c.name;
        // The line's end is in its last piece.
        qsizetype end = -1;
        const QString last = shown->layoutAt(line.size(), &end).text();
        EXPECT_EQ(asLaidOut(last), asLaidOut(line.mid(end))) << c.name;
    }
}

TEST(PageView, ShiftKeysCrossTheSeamsOfALongLine) {
    QString line;
    while (line.size() < 20000) line += "li quens Guillelmes ";
    line = line.trimmed();
    Shown shown(page("<p class=\"p1\">" + line.toStdString() + "</p>"));
    PageView* view = shown.view.get();
    qsizetype second = -1;
    shown->layoutAt(8000, &second);
    ASSERT_GT(second, 0);
    // The last row of the first piece, then Shift+Down: into the second
    // piece's first row, at about the same x.
    qsizetype firstStart = -1;
    const QTextLayout& first = shown->layoutAt(second - 1, &firstStart);
    const QTextLine lastRow = first.lineAt(first.lineCount() - 1);
    const qsizetype from = firstStart + lastRow.textStart() + 1;
    shown->setSelection(from, from);
    const QRectF start = shown->cursorRect(from);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(shown->selectionStart(), from);
    EXPECT_GE(shown->selectionEnd(), second);
    const QRectF below = shown->cursorRect(shown->selectionEnd());
    EXPECT_NEAR(below.left(), start.left(), 12);
    EXPECT_NEAR(below.top() - start.top(), start.height(), 1);
    // Back up, and Shift+End on the seam's row ends at the piece's end.
    QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_FALSE(shown->hasSelection());
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(shown->selectedText(), line.mid(from, second - from).trimmed());
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);  // stays
    EXPECT_EQ(shown->selectedText(), line.mid(from, second - from).trimmed());
}

TEST(PageView, TheScrollBarStopsInsideALongLineAndASelectionIsPaintedAcrossItsPieces) {
    // A line of words between short lines, after a top long enough to come first.
    const std::string words = [] {
        std::string w;
        while (w.size() < 100000) w += "Li empereres Karles de France dulce ";
        return w;
    }();
    PageViewer viewer;
    viewer.resize(600, 400);
    viewer.show();
    viewer.showPage(page(longBody(3000) + "<p class=\"p1\">" + words + "</p>" + longBody(200)));
    QElapsedTimer t;
    t.start();
    while (!viewer.isWhole() && t.elapsed() < 60000) pumpEvents(10);
    ASSERT_TRUE(viewer.isWhole());
    PageView* view = viewer.pageView();
    const QString text = view->page()->text;
    const std::size_t longLine = pagemodel::lineAt(*view->page(), text.indexOf("Li empereres"));
    const pagemodel::Line line = view->page()->lines[longLine];
    ASSERT_EQ(line.length, words.size() - 1);  // the last space collapses
    // The scroll bar counts the pieces: a value halfway through the line's
    // shows text from its middle; a value past it the line after the pieces.
    QScrollBar* bar = view->verticalScrollBar();
    const int lineValue = [&] {
        for (int v = int(longLine);; ++v) {
            bar->setValue(v);
            if (view->topLine() == longLine) return v;
        }
    }();
    int pieces = 0;
    while (bar->setValue(lineValue + pieces + 1), view->topLine() == longLine) ++pieces;
    ++pieces;
    EXPECT_GT(pieces, 10);
    EXPECT_EQ(view->topLine(), longLine + 1);
    bar->setValue(lineValue + pieces / 2);
    EXPECT_EQ(view->topLine(), longLine);
    const qsizetype top = view->offsetAt(QPointF(20, 5)) - line.start;
    EXPECT_GT(top, line.length * 2 / 5);
    EXPECT_LT(top, line.length * 3 / 5);
    bar->setValue(lineValue + pieces + 10);
    EXPECT_EQ(view->topLine(), longLine + 11);
    // End shows the page's end.
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_FALSE(view->cursorRect(text.size()).isEmpty());

    // A selection over the seam of two pieces is painted on both sides.
    bar->setValue(lineValue + pieces / 2);
    qsizetype seam = -1;
    view->layoutAt(line.start + top, &seam);
    view->setSelection(seam - 30, seam + 30);
    view->setFocus();
    pumpEvents();
    const QImage img = view->viewport()->grab().toImage();
    const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
    for (const qsizetype at : {seam - 20, seam + 20}) {
        const QRect r = view->cursorRect(at).toRect().adjusted(-3, 0, 3, 0);
        ASSERT_FALSE(r.isEmpty()) << at - seam;
        EXPECT_GT(pixelsNear(img, r, highlight), 10) << at - seam;
    }
}

TEST(PageView, TheLayoutsKeptOfALongLineStayFewWhereverItIsScrolledTo) {
    // A line of 2,400,000 characters: some 400 pieces of 6,000, each laid
    // out where the scroll bar stops. What stays laid out is held to about a
    // million characters (some 35 MB), not kept for 1,500 pieces.
    Shown shown(page("<p class=\"p1\">" + letters(2400000) + "</p>"));
    QScrollBar* bar = shown->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 350);
    for (int v = 0; v <= bar->maximum(); ++v) {
        bar->setValue(v);
        shown->viewport()->repaint();
    }
    EXPECT_LE(shown->cachedCharacters(), 1000000);
    // What is on screen is still laid out and shown.
    const qsizetype top = shown->offsetAt(QPointF(20, 5));
    EXPECT_GT(top, 2000000);
    EXPECT_FALSE(shown->cursorRect(top).isEmpty());
}

TEST(PageView, AResizeKeepsTheTextAtTheTopOfTheView) {
    // Inside a long line, and inside a wrapped paragraph of an ordinary page.
    QString japanese;
    while (japanese.size() < 3000) japanese += QString::fromUtf8("春はあけぼの。やうやう白くなりゆく山ぎは、少しあかりて、");
    const std::vector<std::string> bodies = {
        "<p class=\"p1\">" + letters(300000) + "</p>",
        [&] {
            std::string b;
            for (int i = 0; i < 20; ++i) b += "<p class=\"v1\">" + japanese.toStdString() + "</p>";
            return b;
        }(),
    };
    for (const std::string& body : bodies) {
        Shown shown(page(body));
        shown->scrollByPixels(5000.5);
        const qsizetype top = shown->offsetAt(QPointF(10, 1));
        const qreal y = shown->cursorRect(top).top();
        for (const int width : {450, 700, 600}) {
            shown->resize(width, 400);
            pumpEvents();
            // The row that held the top's first character is still at the top.
            const QRectF r = shown->cursorRect(top);
            ASSERT_FALSE(r.isEmpty()) << width;
            EXPECT_NEAR(r.top(), y, 1.5) << width;
            EXPECT_LT(shown->offsetAt(QPointF(10, 1)), top + 1) << width;
        }
    }
}

// Where the character at a text offset begins, across its line.
qreal xAt(Shown& shown, qsizetype pos) { return shown->cursorRect(pos).left(); }

// The advance of a space as a browser takes it: the face's advance in
// design units scaled to the size (Qt's font engine truncates it to the
// 1/64 px below).
qreal browserSpace(const QFont& font) {
    QRawFont raw = QRawFont::fromFont(font);
    const qreal size = raw.pixelSize();
    raw.setPixelSize(raw.unitsPerEm());
    return raw.advancesForGlyphIndexes(raw.glyphIndexesForString(" "))[0].x() * size / raw.unitsPerEm();
}

TEST(PageView, ProperNamesAreInSmallCapitalsWithTheEditionStyle) {
    // Sizes whose small letters round differently (14: 9.8, 16: 11.2, 17: 11.9).
    for (const char* size : {"14", "16", "17"}) {
        SCOPED_TRACE(size);
        const std::string body = "<p class=\"v1\">Set anz tuz pleins ad estet en <propername>Espaigne</propername> .</p>";
        Shown edel(styledPage(body, "Helvetica", size, true));
        Shown plain(styledPage(body, "Helvetica", size, false));
        const qsizetype at = edel.text().indexOf("Espaigne");
        const qreal scWidth = xAt(edel, at + 8) - xAt(edel, at);
        const qreal plainWidth = xAt(plain, at + 8) - xAt(plain, at);
        EXPECT_GT(std::abs(scWidth - plainWidth), 3);
        // As wide as the name in a small-caps font; what comes before it stays.
        QFont smallCaps = edel->layoutOf(0).font();
        smallCaps.setCapitalization(QFont::SmallCaps);
        QTextLayout reference("Espaigne", smallCaps);
        reference.beginLayout();
        reference.createLine().setLineWidth(1000);
        reference.endLayout();
        EXPECT_NEAR(scWidth, reference.lineAt(0).naturalTextWidth(), 0.02);
        EXPECT_EQ(xAt(edel, at), xAt(plain, at));
        // The page's text keeps the letters as written (copy, find).
        edel->setSelection(at, at + 8);
        EXPECT_EQ(edel->selectedText(), "Espaigne");
    }
}

TEST(PageView, ATabThatWouldEndNearItsStopGoesOnToTheNext) {
    // Hit lines of the exhaustive search and plain lines, stops every 8
    // spaces: a TAB that begins less than half a space before a stop puts the
    // next text at the stop after, as a browser does. In DejaVu Sans the hit
    // lines' "==>" ends that near the first stop; in the windows' default
    // "Helvetica" (Liberation Sans, as a browser draws it) well before it.
    struct Case {
        const char* family;
        const char* size;
        const char* before;  // the markup before the TAB
        bool near;           // it ends less than half a space before a stop
        int stop;            // where the next text is (1 = 8 spaces)
    };
    const bool liberation = browserFontsInstalled();
    std::vector<Case> cases = {
        {"DejaVu Sans", "14", "<targetstring>==></targetstring>", true, 2},
        {"DejaVu Sans", "12", "<targetstring>==></targetstring>", true, 2},
        {"DejaVu Sans", "16", "<targetstring>==></targetstring>", true, 2},
        {"DejaVu Sans", "20", "<targetstring>==></targetstring>", true, 2},
        {"DejaVu Sans", "12", "li tuz", true, 2},
        {"DejaVu Sans", "16", "Karles tuz", true, 3},
        {"DejaVu Sans", "14", "li", false, 1},
        {"DejaVu Sans", "14", "", false, 1},
    };
    if (liberation)
        for (const char* size : {"12", "14", "16"})
            cases.push_back({"Helvetica", size, "<targetstring>==></targetstring>", false, 1});
    else
        std::cout << "[  NOTE    ] fonts-liberation is not installed: the default style's hit lines are not checked\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + c.size + " " + c.before);
        Shown shown(styledPage(std::string("<p class=\"v1\">") + c.before +
                                   "<span class=\"Apple-tab-span\">\t</span>0001 Karles</p>",
                               c.family, c.size));
        const qsizetype tab = shown.text().indexOf('\t');
        const qreal space = browserSpace(shown->layoutOf(0).font());
        const qreal stop = 8 * space;
        // Where the text before the TAB ends (the view makes its last
        // character wider, so that Qt's stops fall where a browser's do).
        const qreal begins = xAt(shown, tab) - xAt(shown, 0) - (tab > 0 ? tabGrid(shown->layoutOf(0).font()).push : 0);
        const qreal next = xAt(shown, tab + 1) - xAt(shown, 0);
        const qreal toStop = (std::floor(begins / stop) + 1) * stop - begins;
        ASSERT_EQ(toStop < space / 2, c.near) << "the case is not what it says: it begins " << toStop
                                              << " px before a stop, a space is " << space;
        EXPECT_NEAR(next, c.stop * stop, 0.1) << begins;
    }
    // A hit line that wraps: the wrap counts the TAB to the stop after.
    Shown narrow(styledPage("<p class=\"v1\"><targetstring>==></targetstring><span class=\"Apple-tab-span\">\t</span>"
                            "Carles li reis , nostre emperere magnes , </p>",
                            "DejaVu Sans", "12"),
                 {300, 400});
    // A viewport of 300 px: the line fits with the TAB taken as Qt's own stop
    // would have it, not with the TAB to the stop after.
    narrow->resize(300 + narrow->width() - narrow->viewport()->width(), 400);
    pumpEvents();
    const QTextLayout& wrapped = narrow->layoutOf(0);
    ASSERT_GT(wrapped.lineCount(), 1);
    EXPECT_NEAR(wrapped.lineAt(0).cursorToX(4),
                2 * 8 * browserSpace(wrapped.font()), 0.1);
    for (int i = 0; i < wrapped.lineCount(); ++i) {
        const QTextLine tl = wrapped.lineAt(i);
        int end = tl.textStart() + tl.textLength();
        while (end > tl.textStart() && wrapped.text()[end - 1] == ' ') --end;  // a line's last blank may hang
        EXPECT_LE(tl.cursorToX(end), narrow->viewport()->width() - 16 + 0.5) << i;
    }

    // The hit lines in DejaVu Math TeX Gyre at 10 px, whose "==>" ends 1.65
    // px before the first stop, just more than half a space (1.585 px; Qt's
    // truncated advances made it 1.5625 of 1.578): the text is at the first
    // stop, 25.375 px from the line's start in Chromium, whatever the
    // target's style.
    if (QFontDatabase::hasFamily("DejaVu Math TeX Gyre")) {
        for (const auto& [bold, italic] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
            resultpage::PageStyle style;
            style.font = "DejaVu Math TeX Gyre";
            style.size = "10";
            style.bold = bold;
            style.italic = italic;
            Shown hit(resultpage::quotationPage(pages::pageHead(style),
                                                "<p class=\"v1\"><targetstring>==></targetstring>"
                                                "<span class=\"Apple-tab-span\">\t</span>0001 Karles</p>"));
            const qsizetype tab = hit.text().indexOf('\t');
            EXPECT_NEAR(xAt(hit, tab + 1) - xAt(hit, 0), 25.375, 0.05) << "bold " << bold << ", italic " << italic;
        }
    } else {
        std::cout << "[  NOTE    ] DejaVu Math TeX Gyre is not installed; its hit lines are not checked\n";
    }

    // Two TABs in a line, the first near its stop: each on its own stop.
    Shown two(styledPage("<p class=\"v1\">li tuz<span class=\"Apple-tab-span\">\t</span>li"
                         "<span class=\"Apple-tab-span\">\t</span>Karles</p>",
                         "DejaVu Sans", "12"));
    const qreal stop = 8 * browserSpace(two->layoutOf(0).font());
    const qsizetype second = two.text().lastIndexOf('\t');
    EXPECT_NEAR(xAt(two, second - 2) - xAt(two, 0), 2 * stop, 0.1);
    EXPECT_NEAR(xAt(two, second + 1) - xAt(two, 0), 3 * stop, 0.1);
}

// The stops of a row as QTextLayout gave them before each TAB was placed on
// its own: the layout begun again without each stop a TAB came too near
// (skippedStops, when given, is set to how many stops were so left out).
std::vector<qreal> stopsLaidOutAgain(const QString& text, const QFont& font, std::size_t* skippedStops = nullptr) {
    const qreal space = browserSpace(font);
    const qreal distance = std::max<qreal>(1, std::round(8 * space * 64)) / 64;
    std::set<int> skipped;
    QTextLayout layout(text, font);
    for (bool again = true; again;) {
        again = false;
        QTextOption option;
        option.setTabStopDistance(distance);
        QList<QTextOption::Tab> stops;
        for (int k = 1; !skipped.empty() && k <= *skipped.rbegin() + 1; ++k)
            if (!skipped.count(k)) stops.append(QTextOption::Tab(k * distance, QTextOption::LeftTab));
        option.setTabs(stops);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
        for (qsizetype t = text.indexOf('\t'); t >= 0 && !again; t = text.indexOf('\t', t + 1)) {
            const qreal from = line.cursorToX(int(t)), to = line.cursorToX(int(t) + 1);
            if (to - from < space / 2) again = skipped.insert(int(std::lround(to / distance))).second;
        }
    }
    std::vector<qreal> ends;
    for (qsizetype t = text.indexOf('\t'); t >= 0; t = text.indexOf('\t', t + 1))
        ends.push_back(layout.lineAt(0).cursorToX(int(t) + 1));
    if (skippedStops) *skippedStops = skipped.size();
    return ends;
}

TEST(PageView, ALineOfManyTabsKeepsItsStops) {
    // A pre-formatted line of words, spaces and TABs (a page the windows do
    // not write, but the view shows any page): one row, each TAB where the
    // layout begun again for each stop it skipped put it. In the default
    // "Helvetica" (Liberation Sans) no TAB of the line comes near a stop; in
    // DejaVu Sans many do (a shorter line: the layout begun again for each
    // of them costs the square of their number).
    const char* const pieces[] = {"li", "\t", "Karles", " ", "==>", "\t\t", "a", " \t", "tuz", "\t", "Rollant,", "\t"};
    struct Case {
        const char* family;
        std::vector<const char*> sizes;
        int pieces;
        bool nearStops;  // some TAB of the line comes near a stop
    };
    const Case cases[] = {{"Helvetica", {"12", "14", "16"}, 240, false}, {"DejaVu Sans", {"14"}, 48, true}};
    for (const Case& c : cases) {
        std::string words;
        for (int i = 0; i < c.pieces; ++i) words += pieces[(i * 7) % 12];
        for (const char* size : c.sizes) {
            SCOPED_TRACE(std::string(c.family) + " " + size);
            Shown shown(styledPage("<p class=\"v1\" style=\"white-space: pre\"><span class=\"Apple-tab-span\">" +
                                       words + "</span></p>",
                                   c.family, size),
                        {20000, 200});
            const QTextLayout& laid = shown->layoutOf(0);
            ASSERT_EQ(laid.lineCount(), 1);
            std::size_t skipped = 0;
            const std::vector<qreal> before = stopsLaidOutAgain(laid.text(), laid.font(), &skipped);
            EXPECT_EQ(skipped > 0, c.nearStops) << skipped << " stops skipped";
            std::vector<qreal> now;
            for (qsizetype t = laid.text().indexOf('\t'); t >= 0; t = laid.text().indexOf('\t', t + 1))
                now.push_back(laid.lineAt(0).cursorToX(int(t) + 1) - laid.lineAt(0).cursorToX(0));
            ASSERT_EQ(now.size(), before.size());
            for (std::size_t i = 0; i < now.size(); ++i) EXPECT_NEAR(now[i], before[i], 0.02) << "TAB " << i;
        }
    }
}

TEST(PageView, EveryTabEndsWhereTheLayoutBegunAgainPutsIt) {
    // The everyday families and those whose hit lines' "==>" ends near a stop
    // (the CJK faces, DejaVu Math TeX Gyre), at the windows' sizes, with text
    // of growing width before each TAB: a TAB that begins just short of a
    // stop is where the layout begun again puts it (the stop after it when
    // less than half a space is left, else that stop), never a stop further,
    // and the text before it is as wide as that layout's unbroken run.
    std::vector<const char*> families = {"Helvetica", "Times", "Courier"};  // as a browser draws them
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Nimbus Sans", "Noto Sans CJK JP",
                               "Noto Sans CJK SC", "DejaVu Math TeX Gyre"}) {
        if (QFontDatabase::hasFamily(family)) families.push_back(family);
        else std::cout << "[  NOTE    ] " << family << " is not installed; its stops are not checked\n";
    }
    const char* const sizes[] = {"9", "10", "12", "14", "16", "18", "20", "22", "24", "26", "28", "30"};
    const QString words = QString::fromUtf8("==> AVATo Karles li reis, \xC2\xABWa Ty\xC2\xBB 0001 Yvon fist Rollant");
    const int n = int(words.size());
    std::string css, body;
    int styles = 0;
    for (const char* family : families) {
        for (const char* size : sizes) {
            std::string cls = "c";
            cls += std::to_string(styles++);
            css += "p." + cls + " {font-family: '" + family + "'; font-size: " + size + "px; white-space: pre}\n";
            // Four TABs a line, the first after prefixes of the words two
            // characters longer each line, the others after prefixes of
            // them taken in other orders.
            for (int i = 1; i <= n; i += 2) {
                body += "<p class=\"" + cls + "\">";
                for (int step : {1, 7, 13, 5}) body += words.left(1 + (i * step) % n).toStdString() + "\t";
                body += "x</p>\n";
            }
        }
    }
    ASSERT_GT(styles, 0);
    Shown shown("<html><head><style>" + css + "</style></head><body>" + body + "</body></html>", {20000, 200});
    const std::size_t lines = shown->page()->lines.size();
    ASSERT_EQ(lines, std::size_t(styles * ((n + 1) / 2)));
    int off = 0;
    for (std::size_t l = 0; l < lines; ++l) {
        const QTextLayout& laid = shown->layoutOf(l);
        ASSERT_EQ(laid.lineCount(), 1);
        const std::vector<qreal> expected = stopsLaidOutAgain(laid.text(), laid.font());
        std::size_t k = 0;
        for (qsizetype t = laid.text().indexOf('\t'); t >= 0; t = laid.text().indexOf('\t', t + 1), ++k) {
            const qreal x = laid.lineAt(0).cursorToX(int(t) + 1) - laid.lineAt(0).cursorToX(0);
            if (std::abs(x - expected[k]) > 0.02 && ++off <= 10)
                ADD_FAILURE() << laid.font().family().toStdString() << " " << laid.font().pixelSize() << " px, \""
                              << laid.text().left(t).toStdString() << "\": TAB " << k << " ends at " << x
                              << ", laid out again at " << expected[k];
        }
    }
    EXPECT_EQ(off, 0) << "TABs a stop off";
}

TEST(PageView, TheTextBeforeATabKeepsItsKerning) {
    // The cluster before a TAB is shaped on its own (it is made wider for
    // the tab stops); the pairs before it keep their kerning, so the text is
    // drawn where the whole run puts it and ends where it ends.
    for (const char* family : {"Helvetica", "DejaVu Sans", "Times"}) {
        SCOPED_TRACE(family);
        Shown shown(styledPage("<p class=\"v1\">AVATo<span class=\"Apple-tab-span\">\t</span>Karles<br>\n"
                               "li To<span class=\"Apple-tab-span\">\t</span>x</p>",
                               family, "20"));
        const QFont font = shown->layoutOf(0).font();
        const QFontMetricsF metrics(font);
        ASSERT_LT(metrics.horizontalAdvance("To"), metrics.horizontalAdvance("T") + metrics.horizontalAdvance("o") - 0.5)
            << "the face does not kern \"To\"";
        const qreal push = tabGrid(font).push;
        for (const pagemodel::Line& line : shown->page()->lines) {
            const QString before = shown.text().mid(line.start, shown.text().indexOf('\t', line.start) - line.start);
            SCOPED_TRACE(before.toStdString());
            QTextLayout whole(before, font);
            whole.beginLayout();
            whole.createLine().setLineWidth(1000);
            whole.endLayout();
            for (int i = 1; i <= before.size(); ++i)
                EXPECT_NEAR(xAt(shown, line.start + i) - xAt(shown, line.start) - (i == before.size() ? push : 0),
                            whole.lineAt(0).cursorToX(i), 0.02)
                    << i;
        }
    }
}

TEST(PageView, LinesAreAsTallAsABrowserMakesThem) {
    // Pixel heights of a line of text at line-height: normal, as a browser
    // gives them (the URW fonts from their OpenType faces, whatever file Qt
    // draws them from).
    struct Case {
        const char* family;
        int px12, px16;
    };
    const Case cases[] = {
        {"Nimbus Sans", 14, 19}, {"Nimbus Roman", 14, 19}, {"Nimbus Mono PS", 14, 19}, {"URW Bookman", 14, 19},
        {"DejaVu Sans", 14, 19}, {"C059", 14, 19},         {"P052", 14, 19},           {"URW Gothic", 14, 19},
        {"Noto Sans CJK JP", 17, 24},
    };
    int checked = 0;
    for (const Case& c : cases) {
        if (!QFontDatabase::hasFamily(c.family)) {
            std::cout << "[  NOTE    ] " << c.family << " is not installed (fonts-urw-base35, fonts-dejavu-core, "
                      << "fonts-noto-cjk); its line height is not checked\n";
            continue;
        }
        for (const auto& [size, expected] : {std::pair{"12", c.px12}, std::pair{"16", c.px16}}) {
            SCOPED_TRACE(std::string(c.family) + " " + size);
            Shown shown(styledPage("<p class=\"v1\">Ag<br>\nAg<br>\nAg</p>", c.family, size));
            ASSERT_EQ(shown->page()->lines.size(), 3u);
            const qreal first = shown->cursorRect(shown->page()->lines[0].start).top();
            const qreal second = shown->cursorRect(shown->page()->lines[1].start).top();
            const qreal third = shown->cursorRect(shown->page()->lines[2].start).top();
            EXPECT_EQ(second - first, expected);
            EXPECT_EQ(third - second, expected);
            ++checked;
        }
    }
    if (checked == 0) GTEST_SKIP() << "none of the fonts is installed";
}

TEST(PageView, AFamilyIsDrawnInTheFaceABrowserDrawsItInAndAsTall) {
    if (!browserFontsInstalled()) GTEST_SKIP() << "fonts-liberation is not installed (scripts/install-deps installs it)";
    // Line pitches of three lines of text at line-height: normal, measured in
    // a browser (Chromium) with the fonts of scripts/install-deps.
    struct Case {
        const char* family;  // as the page names it; "" for none
        int px12, px14, px16;
    };
    const Case cases[] = {
        {"Helvetica", 14, 16, 18}, {"Arial", 14, 16, 18},   {"Times", 15, 16, 18},
        {"Courier", 14, 16, 18},   {"NoSuchFamily", 15, 16, 18}, {"", 15, 16, 18},
    };
    for (const Case& c : cases) {
        for (const auto& [size, expected] : {std::pair{12, c.px12}, std::pair{14, c.px14}, std::pair{16, c.px16}}) {
            SCOPED_TRACE(std::string(c.family) + " " + std::to_string(size));
            const std::string family = *c.family ? std::string("font-family: ") + c.family + ";" : "";
            Shown shown("<html><head><style>p.x {font-size: " + std::to_string(size) + "px; " + family +
                        "}</style></head><body><p class=\"x\">Ag<br>\nAg<br>\nAg</p></body></html>");
            const auto& lines = shown->page()->lines;
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_EQ(shown->cursorRect(lines[1].start).top() - shown->cursorRect(lines[0].start).top(), expected);
            EXPECT_EQ(shown->cursorRect(lines[2].start).top() - shown->cursorRect(lines[1].start).top(), expected);
            const Face& face = faceFor(c.family, false, false);
            EXPECT_EQ(runFamilies(shown->layoutOf(0).lineAt(0), 0, 2), QStringList{face.qtFamily});
        }
    }
}

TEST(PageView, AFamilyIsDrawnInTheVeryFaceChosenWithItsWidthAndWeight) {
    // A family named by a face's second name is that face ("DejaVu Sans
    // Condensed" is the Condensed face of DejaVu Sans for fontconfig and for
    // Qt), not the family's regular face: the raw font of the laid-out run,
    // and the line as wide as a browser (Chromium) draws it at 16 px.
    struct Case {
        const char* family;
        bool bold;
        const char* drawnFamily;
        const char* drawnStyle;
        qreal browserWidth;  // of kText, measured in Chromium
    };
    const char* kText = "The quick brown fox jumps over the lazy dog";
    const Case cases[] = {
        {"DejaVu Sans Condensed", false, "DejaVu Sans", "Condensed", 323.641},
        {"DejaVu Sans Condensed", true, "DejaVu Sans", "Condensed Bold", 364.750},
        {"DejaVu Serif Condensed", false, "DejaVu Serif", "Condensed", 328.016},
        {"DejaVu Sans Light", false, "DejaVu Sans", "ExtraLight", 359.313},
        {"DejaVu Sans", false, "DejaVu Sans", "Book", 359.875},
    };
    int checked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + (c.bold ? " bold" : ""));
        if (!QFontDatabase::styles(c.drawnFamily).contains(c.drawnStyle)) {
            std::cout << "[  NOTE    ] " << c.family << " is not installed (fonts-dejavu-extra); not checked\n";
            continue;
        }
        Shown shown(std::string("<html><head><style>p.x {font-size: 16px; font-family: ") + c.family + ";" +
                    (c.bold ? " font-weight: bold;" : "") + "}</style></head><body><p class=\"x\">" + kText +
                    "</p></body></html>");
        const QTextLine line = shown->layoutOf(0).lineAt(0);
        const QList<QGlyphRun> runs = line.glyphRuns();
        ASSERT_EQ(runs.size(), 1);
        EXPECT_EQ(runs[0].rawFont().familyName().toStdString(), c.drawnFamily);
        EXPECT_EQ(runs[0].rawFont().styleName().toStdString(), c.drawnStyle);
        EXPECT_NEAR(line.naturalTextWidth(), c.browserWidth, 1.0);
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "the DejaVu fonts are not installed";
}

TEST(PageView, BoldIsMadeUpWhereABrowserMakesItUp) {
    // A browser emboldens a face when bold is asked for more than 200 above
    // the face's weight: Z003 (Medium Italic, its only face) is drawn as it
    // is, the extra-light DejaVu Sans Light emboldened, and so is a regular
    // fallback face (DejaVu Sans, not DejaVu Sans Bold, for polytonic Greek
    // in Liberation Sans: Chromium's getPlatformFontsForNode).
    struct Case {
        const char* family;
        const char* face;  // the family's own face
        const char* text;
        const char* drawnFamily;  // in bold
        const char* drawnStyle;
        bool madeUp;
    };
    const Case cases[] = {
        {"Z003", "Z003", "Hello world", "Z003", "Medium Italic", false},
        {"DejaVu Sans Light", "DejaVu Sans", "Hello world", "DejaVu Sans", "ExtraLight", true},
        {"Liberation Sans", "Liberation Sans", "ῆῆῆῆ ἄἄἄἄ", "DejaVu Sans", "Book", true},
    };
    int checked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        const Face& face = faceFor(c.family, false, false);
        const char32_t first = QString::fromUtf8(c.text).toUcs4()[0];
        const Face* drawn = face.has(first) ? &face : fallbackFace(first);
        if (face.family != c.face || !drawn || drawn->family != c.drawnFamily) {
            std::cout << "[  NOTE    ] the fonts of " << c.family << " are not installed; not checked\n";
            continue;
        }
        int ink[2] = {};
        for (const bool bold : {false, true}) {
            Shown shown(std::string("<html><head><style>p.x {font-size: 30px; font-family: ") + c.family + ";" +
                        (bold ? " font-weight: bold;" : "") + "}</style></head><body><p class=\"x\">" + c.text +
                        "</p></body></html>");
            ink[bold] = pixelsNear(shown.grab(), QRect(0, 0, 600, 60), Qt::black);
            const QList<QGlyphRun> runs = shown->layoutOf(0).lineAt(0).glyphRuns(0, 1);
            ASSERT_EQ(runs.size(), 1);
            EXPECT_EQ(runs[0].rawFont().familyName().toStdString(), drawn->qtFamily.toStdString());
            EXPECT_EQ(runs[0].rawFont().styleName().toStdString(), c.drawnStyle);
        }
        ASSERT_GT(ink[0], 100);
        if (c.madeUp) EXPECT_GT(ink[1], ink[0] * 1.2) << ink[0] << " " << ink[1];
        else EXPECT_EQ(ink[1], ink[0]);
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "none of the fonts is installed";
}

TEST(PageView, TextThatNamesNoFontIsInTheBrowsersStandardSerif) {
    if (!browserFontsInstalled()) GTEST_SKIP() << "fonts-liberation is not installed (scripts/install-deps installs it)";
    // A text window's page: the title stands outside the quotation
    // paragraph, so no font-family reaches it.
    const std::string html = resultpage::textWindowPage(
        pages::pageHead(resultpage::PageStyle{}),
        "<p><Articletitle>\xC2\xABLI\xC2\xBB in Aimeri: 1-4707</Articletitle></p>\n"
        "<p class=\"v1\"><targetstring>==></targetstring><span class=\"Apple-tab-span\">\t</span>0010\tDel plus "
        "preudome</p>");
    Shown shown(html, {1000, 400});
    const QTextLine title = shown->layoutOf(0).lineAt(0);
    EXPECT_EQ(runFamilies(title, 0, title.textLength()), QStringList{faceFor("", true, false).qtFamily});
    // As wide as a browser draws it (Liberation Serif Bold, 24 px: 234 px).
    EXPECT_NEAR(title.naturalTextWidth(), 234.0, 1.0);
    // The hit line in the default "Helvetica" 14: its text at the first
    // tab stop, as in a browser (39.13 px from the page's edge, 8 of them the
    // margin).
    const qsizetype tab = shown.text().indexOf('\t');
    EXPECT_NEAR(xAt(shown, tab + 1) - xAt(shown, shown->page()->lines[1].start), 31.13, 0.5);
}

TEST(PageView, CharactersTheFaceLacksAreInTheBrowsersFallbackFace) {
    struct Case {
        const char* family;
        int size;
        const char* text;
        // Characters and the family each is drawn in (a browser's choice:
        // all of Japanese in one face, whatever the family; only the
        // polytonic letters of Greek outside Nimbus Sans).
        std::vector<std::pair<char16_t, const char*>> drawnIn;
        int pitch;  // measured in a browser
    };
    const Case cases[] = {
        {"DejaVu Serif", 28, "春はあけぼの。やうやう白く",
         {{u'春', "Noto Sans CJK JP"}, {u'は', "Noto Sans CJK JP"}, {u'。', "Noto Sans CJK JP"}, {u'や', "Noto Sans CJK JP"}},
         40},
        {"Nimbus Sans", 28, "Μῆνιν ἄειδε θεὰ",
         {{u'Μ', "Nimbus Sans"}, {u'ῆ', "DejaVu Sans"}, {u'ν', "Nimbus Sans"}, {u'ἄ', "DejaVu Sans"}, {u'ὰ', "DejaVu Sans"}},
         37},
    };
    int checked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        bool installed = QFontDatabase::hasFamily(c.family);
        for (const auto& [ch, family] : c.drawnIn) installed = installed && QFontDatabase::hasFamily(family);
        if (!installed) {
            std::cout << "[  NOTE    ] the fonts of the " << c.family << " case are not installed (fonts-noto-cjk, "
                      << "fonts-dejavu-core, fonts-urw-base35)\n";
            continue;
        }
        const std::string line = c.text;
        Shown shown(styledPage("<p class=\"v1\">" + line + "<br>\n" + line + "<br>\n" + line + "</p>", c.family,
                               std::to_string(c.size)));
        const QTextLine first = shown->layoutOf(0).lineAt(0);
        for (const auto& [ch, family] : c.drawnIn) {
            const int at = int(shown.text().indexOf(QChar(ch)));
            ASSERT_GE(at, 0);
            const QStringList families = runFamilies(first, at, 1);
            ASSERT_EQ(families.size(), 1);
            EXPECT_EQ(faceFor(QString::fromUtf8(family), false, false).qtFamily, families[0])
                << QString(QChar(ch)).toStdString();
        }
        // The line is as tall as the faces it uses make it.
        const auto& lines = shown->page()->lines;
        EXPECT_EQ(shown->cursorRect(lines[1].start).top() - shown->cursorRect(lines[0].start).top(), c.pitch);
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "none of the fonts is installed";
}

TEST(PageView, InvisibleCharactersTakeNoRoomInALine) {
    // Lines that begin with U+FEFF (a text's byte-order marks, kept in its
    // lines) or hold U+200B, U+2060, U+200E or U+00AD are as tall as the
    // others: a browser gives them no face and no line box (Qt draws them as
    // nothing in a fallback font of its own, taller than Liberation Sans).
    const std::string lines[] = {
        "\xEF\xBB\xBF\xC2\xAB Que ferai , dolerose ? \xC2\xBB",
        "Et si ne morez mie .",
        "\xEF\xBB\xBF\xC2\xAB Et demenoient joie . \xC2\xBB",
        "En\xE2\x80\x8B perdurable\xE2\x81\xA0 vie\xE2\x80\x8E . de\xC2\xADmenoient",
        "Par lui avrez a\xC3\xAF" "e .",
        "\xEF\xBB\xBF" "0010\tDel plus preudome",
        "Aymeri de Nerbone",
    };
    std::string body = "<p class=\"v1\">";
    for (const std::string& line : lines) body += line + "<br>\n";
    resultpage::PageStyle style;
    style.size = "16";
    Shown shown(resultpage::textWindowPage(pages::pageHead(style), body + "</p>"));
    const auto& l = shown->page()->lines;
    ASSERT_EQ(l.size(), std::size(lines));
    // Liberation Sans at 16 px, as a browser makes its lines (DejaVu Sans's
    // are a pixel taller).
    const qreal pitch = browserFontsInstalled() ? 18 : shown->cursorRect(l[2].start).top() - shown->cursorRect(l[1].start).top();
    for (std::size_t i = 1; i < std::size(lines); ++i)
        EXPECT_EQ(shown->cursorRect(l[i].start).top() - shown->cursorRect(l[i - 1].start).top(), pitch) << "line " << i;
}

TEST(PageView, ASelectedRowIsHighlightedAsTallAsItsLineAndNoTaller) {
    // Qt reckons the URW fonts' Type 1 faces taller than the lines a browser
    // makes: the highlight of a row must keep to the row's line box, else it
    // covers the descenders of the row above.
    if (!QFontDatabase::hasFamily("Nimbus Sans")) GTEST_SKIP() << "Nimbus Sans is not installed (fonts-urw-base35)";
    for (const char* size : {"12", "14", "16"}) {
        SCOPED_TRACE(size);
        Shown shown(styledPage("<p class=\"v1\">gypq gypq<br>\ngypq gypq<br>\ngypq gypq</p>", "Nimbus Sans", size));
        const auto& lines = shown->page()->lines;
        ASSERT_EQ(lines.size(), 3u);
        const QRectF first = shown->cursorRect(lines[0].start), second = shown->cursorRect(lines[1].start);
        const qreal pitch = second.top() - first.top();
        EXPECT_EQ(second.height(), pitch);
        shown->setSelection(lines[1].start, lines[1].start + lines[1].length);
        const QImage img = shown.grab();
        const QColor highlight =
            shown->palette().color(shown->hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
        int top = -1, bottom = -1;
        const int x = int(shown->cursorRect(lines[1].start + 2).center().x());
        for (int y = 0; y < img.height(); ++y) {
            if (pixelsNear(img, QRect(x - 3, y, 7, 1), highlight) == 0) continue;
            if (top < 0) top = y;
            bottom = y;
        }
        ASSERT_GE(top, 0);
        EXPECT_EQ(top, int(std::lround(second.top())));
        EXPECT_EQ(bottom - top + 1, int(std::lround(pitch)));
    }
}

TEST(PageViewer, ALongPageShowsItsTopAtOnceAndTheWholeLater) {
    PageViewer viewer;
    viewer.resize(600, 400);
    viewer.show();
    const std::string html = page(longBody(20000, "Aymeri de <targetstring>Nerbone</targetstring>"));
    bool loaded = false, answered = false, found = false, loadedFirst = false;
    QObject::connect(&viewer, &ResultViewer::pageLoaded, [&](bool) { loaded = true; });
    viewer.showPage(html);
    // The top is there at once, byte for byte the page as given is kept.
    ASSERT_FALSE(viewer.isWhole());
    EXPECT_FALSE(viewer.pageView()->page()->complete);
    EXPECT_TRUE(viewer.pageView()->page()->text.startsWith("0 E li quens Guillelmes"));
    EXPECT_EQ(viewer.shownPage().toStdString(), html);
    // A find, a select all and a copy asked now see the whole page.
    QApplication::clipboard()->clear();
    viewer.pageView()->selectAll();
    viewer.pageView()->copy();
    viewer.findText("nerbone", [&](bool f) { answered = true, found = f, loadedFirst = loaded; });
    EXPECT_FALSE(answered);
    QElapsedTimer t;
    t.start();
    while (!answered && t.elapsed() < 60000) pumpEvents(10);
    EXPECT_TRUE(found);
    EXPECT_TRUE(loadedFirst);
    EXPECT_TRUE(viewer.pageView()->page()->complete);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("0 E li quens Guillelmes")) << copied.left(40).toStdString();
    EXPECT_TRUE(copied.endsWith("Aymeri de Nerbone")) << copied.right(40).toStdString();
    EXPECT_EQ(viewer.pageView()->selectedText(), "Nerbone");
}

TEST(PageView, ACopyAskedBeforeTheWholePageIsThereCopiesOnlyTheSelectionItWasAskedFor) {
    // Select all or Ctrl+Shift+End on the top of a page, then Ctrl+C: the
    // copy is made when the whole arrives, unless the selection changed in
    // between; then what another program put on the clipboard meanwhile
    // stays.
    const std::string html = page(longBody(3000, "Aymeri de Nerbone"));
    const auto top = std::make_shared<const pagemodel::Page>(pagemodel::parsePageTop(html));
    ASSERT_FALSE(top->complete);
    const auto whole = std::make_shared<const pagemodel::Page>(pagemodel::parsePage(html));
    using Act = std::function<void(PageView*)>;
    const Act selectAll = [](PageView* v) { QTest::keyClick(v, Qt::Key_A, Qt::ControlModifier); };
    const Act toEnd = [](PageView* v) {
        v->setSelection(5, 5);
        QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    };
    // A drag and a double click on the text near the view's top, wherever it is scrolled.
    const QPoint from(40, 30), to(200, 30);
    struct Case {
        const char* name;
        Act ask;   // the selection the copy is asked for
        Act then;  // before the whole page arrives
        qsizetype copiedFrom;  // -1: nothing is copied
    };
    const Case cases[] = {
        {"select all", selectAll, [](PageView*) {}, 0},
        {"Ctrl+Shift+End", toEnd, [](PageView*) {}, 5},
        {"select all twice", selectAll, selectAll, 0},
        {"Ctrl+Shift+End twice", toEnd,
         [](PageView* v) { QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier); }, 5},
        {"then a drag", toEnd,
         [&](PageView* v) {
             QTest::mousePress(v->viewport(), Qt::LeftButton, {}, from);
             QMouseEvent move(QEvent::MouseMove, to, v->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
             QApplication::sendEvent(v->viewport(), &move);
             QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, to);
         },
         -1},
        {"then a double click", selectAll,
         [&](PageView* v) {
             QMouseEvent dbl(QEvent::MouseButtonDblClick, from, v->viewport()->mapToGlobal(from), Qt::LeftButton,
                             Qt::LeftButton, {});
             QApplication::sendEvent(v->viewport(), &dbl);
         },
         -1},
        {"then Shift+Left", toEnd, [](PageView* v) { QTest::keyClick(v, Qt::Key_Left, Qt::ShiftModifier); }, -1},
        // The moving end cannot go on, but no longer stands for the page's end.
        {"then Shift+Right", toEnd, [](PageView* v) { QTest::keyClick(v, Qt::Key_Right, Qt::ShiftModifier); }, -1},
        {"then a selection", selectAll, [](PageView* v) { v->setSelection(10, 20); }, -1},
        {"then a selection and select all again", selectAll,
         [&](PageView* v) {
             v->setSelection(10, 20);
             selectAll(v);
         },
         -1},
        {"then a find", selectAll, [](PageView* v) { v->find("quens"); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageView view;
        view.resize(600, 400);
        view.setPage(top);
        view.show();
        pumpEvents();
        c.ask(&view);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QApplication::clipboard()->setText("kept");
        c.then(&view);
        ASSERT_TRUE(view.hasSelection());  // something a copy would put on the clipboard
        view.extendPage(whole);
        pumpEvents();
        const QString clipboard = QApplication::clipboard()->text();
        if (c.copiedFrom < 0) {
            EXPECT_EQ(clipboard, "kept");
        } else {
            EXPECT_EQ(clipboard, pagemodel::selectionText(*whole, c.copiedFrom, whole->text.size()))
                << clipboard.right(40).toStdString();
        }
    }
}

// The blocks of every line, in order, tile its text: each piece begins where
// the one before it ended, and the last ends at the line's end.
void expectBlocksTile(PageView* view) {
    BlockMap& map = view->blockMap();
    const std::vector<pagemodel::Line>& lines = view->page()->lines;
    std::size_t block = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        qsizetype at = lines[l].start;
        for (bool last = false; !last; ++block) {
            ASSERT_LT(block, map.blockCount());
            const Piece piece = map.pieceOf(block);
            ASSERT_EQ(piece.line, l) << "block " << block;
            ASSERT_EQ(piece.start, at) << "block " << block << " of line " << l;
            ASSERT_TRUE(piece.end > piece.start || lines[l].length == 0) << "block " << block;
            at = piece.end;
            last = piece.last;
        }
        ASSERT_EQ(at, qsizetype(lines[l].start + lines[l].length)) << "line " << l;
    }
    EXPECT_EQ(block, map.blockCount());
}

TEST(PageViewer, APageOfOneHugeLineShowsItsTopAtOnceAndKeepsTheTopTextWhenTheWholeArrives) {
    // A text without line ends shown whole: one line of some 4 MB. Its top
    // is cut inside the line; when the whole arrives, the line's pieces
    // move, and the text at the top of the view, the selection, a waiting
    // find and a waiting copy are as they would be on the whole page.
    std::string words;
    while (words.size() < 4'000'000) words += "Li empereres Karles de France dulce ";
    const std::string html = page("<p class=\"p1\">" + words + "Zorobabel</p>");
    PageViewer viewer;
    viewer.resize(600, 400);
    viewer.show();
    pumpEvents();
    QElapsedTimer t;
    t.start();
    viewer.showPage(html);
    EXPECT_LT(t.elapsed(), 1000) << "shown";
    ASSERT_FALSE(viewer.isWhole());
    PageView* view = viewer.pageView();
    ASSERT_TRUE(view->page()->lastLineCut);
    ASSERT_EQ(view->page()->lines.size(), 1u);
    EXPECT_LT(view->page()->text.size(), 1'000'000);

    // A selection, then the view scrolled into the line, a row's middle at its top.
    view->setSelection(1000, 1010);
    view->verticalScrollBar()->setValue(40);
    view->scrollByPixels(25);
    ASSERT_EQ(view->topLine(), 0u);
    const qsizetype atTop = view->offsetAt(QPointF(1, 1));
    ASSERT_GT(atTop, 40 * 5000);
    const qreal rowTop = view->cursorRect(atTop).top();
    bool loaded = false, found = false, answered = false;
    const QMetaObject::Connection checked = QObject::connect(&viewer, &ResultViewer::pageLoaded, [&](bool) {
        loaded = true;
        EXPECT_TRUE(view->page()->complete);
        EXPECT_FALSE(view->page()->lastLineCut);
        EXPECT_EQ(view->topLine(), 0u);
        EXPECT_GT(view->verticalScrollBar()->value(), 0);
        const QRectF at = view->cursorRect(atTop);
        ASSERT_FALSE(at.isEmpty());
        EXPECT_NEAR(at.top(), rowTop, 1.0);
        EXPECT_EQ(view->selectionStart(), 1000);
        EXPECT_EQ(view->selectionEnd(), 1010);
    });
    viewer.findText("zorobabel", [&](bool f) { answered = true, found = f; });
    t.restart();
    while (!answered && t.elapsed() < 60000) pumpEvents(10);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(found);
    EXPECT_EQ(view->selectedText(), "Zorobabel");
    EXPECT_FALSE(view->cursorRect(view->selectionStart()).isEmpty());
    QObject::disconnect(checked);
    // The grown line is cut into pieces anew, end to end, and End shows its end.
    expectBlocksTile(view);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_FALSE(view->cursorRect(view->page()->text.size()).isEmpty());

    // Select all and copy asked on the top copy the whole line.
    viewer.showPage(html);
    ASSERT_FALSE(viewer.isWhole());
    QApplication::clipboard()->clear();
    view->selectAll();
    view->copy();
    t.restart();
    while (!viewer.isWhole() && t.elapsed() < 60000) pumpEvents(10);
    ASSERT_TRUE(viewer.isWhole());
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied.size(), qsizetype(words.size()) + 9);
    EXPECT_TRUE(copied.endsWith("dulce Zorobabel"));

    // Ctrl+Shift+End on the top selects to the end of the whole page, and a
    // copy asked meanwhile copies all of it; a move after it on the top
    // stays where it put the moving end.
    for (const bool thenLeft : {false, true}) {
        SCOPED_TRACE(thenLeft ? "then Shift+Left" : "Ctrl+Shift+End");
        viewer.showPage(html);
        ASSERT_FALSE(viewer.isWhole());
        const qsizetype top = view->page()->text.size();
        view->setSelection(5, 5);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(view->selectionEnd(), top);
        if (thenLeft) QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
        QApplication::clipboard()->clear();
        view->copy();
        t.restart();
        while (!viewer.isWhole() && t.elapsed() < 60000) pumpEvents(10);
        ASSERT_TRUE(viewer.isWhole());
        const qsizetype end = thenLeft ? top - 1 : view->page()->text.size();
        EXPECT_EQ(view->selectionStart(), 5);
        EXPECT_EQ(view->selectionEnd(), end);
        pumpEvents();
        EXPECT_EQ(QApplication::clipboard()->text().size(), end - 5);
        if (!thenLeft) {
            EXPECT_FALSE(view->cursorRect(end).isEmpty());
        }
    }
}

TEST(PageView, WhenALineCutAtTheTopGrowsEveryBlockShowsItsOwnPiece) {
    // The top ends inside a line of some 3 MB, and the view has laid out
    // that line's first pieces and those it was scrolled to when the whole
    // arrives: the line's pieces move then, and no layout of the top's
    // pieces may stand for the whole's.
    std::string words;
    for (int i = 0; words.size() < 3'000'000; ++i) words += "Karles" + std::to_string(i) + " ";
    const std::string html = page("<p class=\"p1\">" + words + "</p>");
    const auto top = std::make_shared<const pagemodel::Page>(pagemodel::parsePageTop(html));
    ASSERT_TRUE(top->lastLineCut);
    const auto whole = std::make_shared<const pagemodel::Page>(pagemodel::parsePage(html));
    PageView view;
    view.resize(600, 400);
    view.setPage(top);
    view.show();
    pumpEvents();
    view.verticalScrollBar()->setValue(40);
    view.scrollByPixels(25);
    view.viewport()->repaint();
    view.extendPage(whole);
    view.viewport()->repaint();
    BlockMap& blocks = view.blockMap();
    const std::size_t shown = blocks.blockOf(view.offsetAt(QPointF(1, 1)));
    ASSERT_GE(shown, 35u);
    for (std::size_t b = 0; b < shown + 30; ++b) {
        const Piece piece = blocks.pieceOf(b);
        qsizetype start = -1;
        const QTextLayout& layout = view.layoutAt(piece.start, &start);
        ASSERT_EQ(start, piece.start);
        EXPECT_EQ(layout.text(), whole->text.mid(piece.start, piece.end - piece.start)) << "block " << b;
    }
}

TEST(PageViewer, ANewerPageDropsTheParseOfAnOlderOneAndDeletionDuringAParseIsSafe) {
    const std::string older = page(longBody(20000, "older end"));
    const std::string newer = page(longBody(20000, "newer end"));
    {
        PageViewer viewer;
        int loads = 0;
        QObject::connect(&viewer, &ResultViewer::pageLoaded, [&](bool) { ++loads; });
        viewer.showPage(older);
        viewer.showPage(newer);
        QElapsedTimer t;
        t.start();
        while (!viewer.isWhole() && t.elapsed() < 60000) pumpEvents(10);
        pumpEvents(500);  // an older result, had it come, would come by now
        EXPECT_EQ(loads, 1);
        EXPECT_TRUE(viewer.pageView()->page()->text.endsWith("newer end"));
        EXPECT_EQ(viewer.shownPage().toStdString(), newer);
        // A short page is whole at once.
        viewer.showPage(page("<p class=\"p1\">Karles</p>"));
        EXPECT_TRUE(viewer.isWhole());
        EXPECT_EQ(loads, 2);
    }
    for (int i = 0; i < 3; ++i) {
        auto* viewer = new PageViewer;
        viewer->showPage(older);
        delete viewer;
    }
    pumpEvents(1500);
}

// Run in a process of its own by the next test: the program ends while a
// long page is still being parsed.
TEST(PageViewer, DISABLED_TheProgramEndsDuringAParse) {
    auto* viewer = new PageViewer;  // still there when the program ends
    viewer->showPage(page(longBody(150000)));
}

TEST(PageViewer, TheProgramEndsCleanlyWhileAPageIsParsed) {
    for (int run = 0; run < 3; ++run) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests",
                     "--gtest_filter=PageViewer.DISABLED_TheProgramEndsDuringAParse"});
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    }
}

namespace {

// The rows of every line of a shown page: each has a height, and the rows
// hold the whole line, one after the other.
void expectEveryLineLaidOut(Shown& shown) {
    const auto& lines = shown->page()->lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QTextLayout& layout = shown->layoutOf(i);
        ASSERT_GT(layout.lineCount(), 0) << "line " << i;
        int end = 0;
        for (int r = 0; r < layout.lineCount(); ++r) {
            const QTextLine row = layout.lineAt(r);
            EXPECT_GT(row.height(), 0) << "line " << i << " row " << r;
            EXPECT_EQ(row.textStart(), end) << "line " << i << " row " << r;
            end = row.textStart() + row.textLength();
            if (r > 0) EXPECT_GT(row.y(), layout.lineAt(r - 1).y()) << "line " << i << " row " << r;
        }
        EXPECT_EQ(end, layout.text().size()) << "line " << i;
    }
}

} // namespace

TEST(PageView, ALetterNoInstalledFaceCoversIsLaidOutAndCopied) {
    // Scripts that Qt shapes through OpenType and that no face installed
    // here covers: Qt draws them with a raw font that names no family.
    const char32_t letters[] = {0x0905, 0x0985, 0x0B85, 0x0D85, 0x1780, 0x0710, 0x0701, 0x0780};
    struct Style {
        const char* name;
        bool bold, italic;
    };
    const Style styles[] = {{"bold", true, false}, {"italic", false, true}};
    for (const char32_t letter : letters) {
        const QString ch = QString::fromUcs4(&letter, 1);
        const std::string c = ch.toStdString();
        SCOPED_TRACE(QString::number(uint(letter), 16).toStdString());
        for (const Style& s : styles) {
            SCOPED_TRACE(s.name);
            resultpage::PageStyle style;
            style.bold = s.bold;
            style.italic = s.italic;
            style.edel = true;
            // Plain; emphasised as the style says; in small capitals; and
            // beside Latin letters on one row.
            const auto body = [](const std::string& c) {
                return "<p class=\"p1\">" + c + "<br>\n<targetstring>" + c + "</targetstring><br>\n" + "<propername>" +
                       c + "a" + c + "</propername><br>\n" + "Li " + c + " reis " + c + c + "</p>";
            };
            Shown shown(resultpage::quotationPage(pages::pageHead(style), body(c)));
            Shown latin(resultpage::quotationPage(pages::pageHead(style), body("e")));
            expectEveryLineLaidOut(shown);
            // Drawn as the missing-glyph box of the face that draws the
            // text around it, in a row as tall as any other.
            const auto& lines = shown->page()->lines;
            ASSERT_EQ(lines.size(), 4u);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                SCOPED_TRACE(i);
                qsizetype start = 0;
                const qsizetype at = shown.text().indexOf(ch, lines[i].start);
                const QTextLayout& layout = shown->layoutAt(at, &start);
                const QList<QGlyphRun> runs = layout.lineForTextPosition(int(at - start)).glyphRuns(int(at - start), 1);
                ASSERT_EQ(runs.size(), 1);
                ASSERT_TRUE(isFace(runs[0].rawFont()));
                EXPECT_EQ(runs[0].rawFont().familyName(), faceFor("Helvetica", s.bold && i == 1, s.italic && i == 1).qtFamily);
                EXPECT_EQ(runs[0].glyphIndexes(), QList<quint32>{0});
                const auto& latinLines = latin->page()->lines;
                EXPECT_EQ(shown->cursorRect(lines[i].start), latin->cursorRect(latinLines[i].start));
            }
            // The box has ink.
            const QRect box =
                shown->cursorRect(lines[0].start).united(shown->cursorRect(lines[0].start + ch.size())).toAlignedRect();
            EXPECT_LT(pixelsNear(shown.grab(), box, Qt::white), box.width() * box.height());
            shown->selectAll();
            EXPECT_EQ(shown->selectedText(), ch + "\n" + ch + "\n" + ch + "a" + ch + "\nLi " + ch + " reis " + ch + ch);
            QApplication::clipboard()->clear();
            shown->copy();
            EXPECT_EQ(QApplication::clipboard()->text(), shown->selectedText());
            // Found as itself; painted without ending the program.
            shown->clearSelection();
            EXPECT_TRUE(shown->find(ch));
            EXPECT_EQ(shown->selectedText(), ch);
            EXPECT_FALSE(shown.grab().isNull());
        }
    }
}

TEST(PageView, APageOfACharacterFromEveryBlockIsLaidOutWhole) {
    // The first assigned character of every block of Unicode (no surrogate
    // and no control), ten to a line, in plain and in small capitals.
    std::string lines;
    int inLine = 0;
    for (int block = 1; block < UBLOCK_COUNT; ++block) {
        for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
            if (ublock_getCode(c) != block) continue;
            const int8_t type = u_charType(c);
            if (type == U_UNASSIGNED || type == U_SURROGATE || type == U_CONTROL_CHAR) continue;
            if (c == '<' || c == '>' || c == '&') continue;
            lines += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1).toStdString() + " ";
            if (++inLine % 10 == 0) lines += "<br>\n";
            break;
        }
    }
    ASSERT_GT(inLine, 300);
    for (const bool edel : {false, true}) {
        SCOPED_TRACE(edel ? "small capitals" : "plain");
        const std::string body = edel ? "<p class=\"v1\"><propername>" + lines + "</propername></p>"
                                      : "<p class=\"v1\">" + lines + "</p>";
        Shown shown(styledPage(body, "Helvetica", "14", edel));
        expectEveryLineLaidOut(shown);
        shown->selectAll();
        EXPECT_FALSE(shown.grab().isNull());
        for (const qsizetype width : {120, 300}) {
            shown->resize(int(width), 400);
            pumpEvents();
            expectEveryLineLaidOut(shown);
        }
    }
}

TEST(PageView, AFontThatIsNoFaceTakesNoRoomInARow) {
    // A QTextLayout of its own, which draws U+0905 as Qt does when it is
    // left to itself: in a font that is none.
    QFont font;
    setFace(font, faceFor("Helvetica", false, false), false, false);
    font.setPixelSize(14);
    const QString text = QString::fromUtf8("Li \xE0\xA4\x85 reis"), latin = QStringLiteral("Li a reis");
    const BoxMetrics strut = boxMetrics(QRawFont::fromFont(font));
    qreal heights[2] = {};
    int noFace = 0;
    for (int i = 0; i < 2; ++i) {
        QTextLayout layout(i == 0 ? text : latin, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(600);
        layout.endLayout();
        for (const QGlyphRun& run : line.glyphRuns())
            if (!isFace(run.rawFont())) {
                ++noFace;
                const BoxMetrics m = boxMetrics(run.rawFont());
                EXPECT_GE(m.above + m.below, 0);
                EXPECT_FALSE(fileMetrics(run.rawFont()).has_value());
            }
        heights[i] = placeLine(line, layout.text(), strut, 0);
    }
    if (noFace == 0) GTEST_SKIP() << "an installed face covers Devanagari: Qt takes no font of its own";
    EXPECT_EQ(heights[0], heights[1]);
    EXPECT_EQ(heights[1], strut.above + strut.below);
}

TEST(PageView, InvisibleCharactersTakeNoWidthInAnyFace) {
    // As a browser draws them: nothing, whatever the face (Qt gives them a
    // space's width in a symbol face).
    const char16_t ignorables[] = {0xFEFF, 0x200B, 0x2060, 0x200E, 0x00AD};
    const char* families[] = {"Helvetica", "DejaVu Sans", "Nimbus Sans", "Standard Symbols PS", "Noto Sans CJK JP",
                              "D050000L"};
    for (const char* family : families) {
        if (!QFontDatabase::hasFamily(family)) continue;
        SCOPED_TRACE(family);
        for (const char16_t ignorable : ignorables) {
            const QString ch{QChar(ignorable)};  // (fromUcs4 drops a U+FEFF)
            SCOPED_TRACE(QString::number(uint(ignorable), 16).toStdString());
            const std::string i = ch.toStdString();
            // At the start of a line, inside a word, after a space.
            Shown shown(
                styledPage("<p class=\"v1\">" + i + "abc<br>\na" + i + "bc<br>\nab " + i + "cd</p>", family, "20"));
            const QString text = shown.text();
            int found = 0;
            for (qsizetype at = text.indexOf(ch); at >= 0; at = text.indexOf(ch, at + 1), ++found)
                EXPECT_EQ(xAt(shown, at + 1), xAt(shown, at)) << "at " << at;
            EXPECT_EQ(found, 3);
        }
    }
}
