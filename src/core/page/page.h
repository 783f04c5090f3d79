#pragma once
// The page model of a result page: what the result windows show, made from
// the page's HTML (the pages the core writes: the head of
// mSrcMod_GetHtmlHead, quotation paragraphs, text-window lines and search
// lines), with no widgets. The view lays out and paints only the lines on
// screen from it; find and copy work on it directly.
//
// A page becomes one text (its lines joined by LF), a table of lines and a
// table of style runs over that text. Offsets are UTF-16 code units of
// `text` (what QTextLayout and the clipboard take).
//
// The parser never fails: an unknown element is dropped and its text kept,
// an unclosed inline element ends with its paragraph, a stray end tag is
// ignored, invalid UTF-8 reads as U+FFFD (one for each maximal invalid
// sequence, as a browser decodes it) and a NUL is dropped. Nothing in a
// page is run or loaded: the content of <script> and <style> is never
// text, elements such as <img>, <iframe> or <link> are dropped, and no
// reference is followed.
//
// Whitespace is treated as HTML treats it: outside pre-formatted spans
// (`white-space: pre`, the page's span.Apple-tab-span) every run of spaces,
// TABs, CRs and LFs is one space, dropped at the start and end of a line;
// inside them TABs and spaces stay (a line end there ends the line).
// Entities: &lt; &gt; &amp; &quot; &apos; &nbsp; and numeric ones (decimal
// and hex; an invalid one reads as U+FFFD); an unknown one stays as written.
//
// The style sheet is that of the head's <style> elements: rules `tag`,
// `.class` and `tag.class`, with margins, font size, family, colour,
// weight, style, underline, small caps, text-align and white-space; a
// <style> inside the body is skipped like a <script>.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarsivel::pagemodel {

// What one run of text looks like: the computed style of the innermost
// element around it, from the page's style sheet and the HTML defaults
// (body 16 px, black, the default family).
struct TextStyle {
    QString family;           // first family of font-family; empty = the view's default
    double sizePx = 16;       // font-size in pixels (x-large = 24, large = 18, ...)
    std::uint32_t rgb = 0;    // colour, 0xRRGGBB (CSS names and #rgb / #rrggbb)
    bool bold = false;        // font-weight bold or >= 600
    bool italic = false;      // font-style italic or oblique
    bool underline = false;   // text-decoration underline
    bool smallCaps = false;   // font-variant small-caps
    bool operator==(const TextStyle&) const = default;
};

enum class Align : std::uint8_t { Left, Center, Right };

// One line of the page: the text between two line ends (a <br>, or the
// start or end of a paragraph). Empty paragraphs give no line; an empty
// line between two <br> is a line of length 0.
struct Line {
    std::uint32_t start = 0;   // offset of its first character in text
    std::uint32_t length = 0;  // without the LF that follows it
    float gapBefore = 0;       // vertical space in px above the line: the
                               // collapsed margins of the paragraphs that
                               // end and begin here; 0 inside a paragraph.
                               // The first line's includes the body's top
                               // margin (8 px) as it collapses in HTML; the
                               // body's left and right margins (8 px) are
                               // the view's.
    std::uint16_t style = 0;   // the paragraph's own style (height of an
                               // empty line, tab stops); styles[0] for text
                               // straight inside the body
    Align align = Align::Left; // text-align of the paragraph
    bool blankBefore = false;  // the line follows the end of a paragraph that
                               // had a line: a copy puts a blank line before
                               // it, as a browser's does
    bool operator==(const Line&) const = default;
};

// Style runs: runs[k].style holds from runs[k].start up to runs[k + 1].start
// (the last up to the end of text). Ordered by start, no two with the same
// start, never two neighbours with the same style; runs[0].start == 0
// whenever text is not empty. The LF between lines belongs to the run
// around it.
struct Run {
    std::uint32_t start = 0;
    std::uint16_t style = 0;
    bool operator==(const Run&) const = default;
};

struct Page {
    QString text;                  // the lines joined by LF (no LF after the last)
    std::vector<Line> lines;       // in page order; empty for a page without text
    std::vector<Run> runs;
    std::vector<TextStyle> styles; // styles[0] is the body's; the others in order of first use
    float gapAfter = 0;            // margin below the last line (with the body's)
    bool complete = true;          // false: only the top of a longer page
    bool lastLineCut = false;      // the top ends inside its last line: the
                                   // whole page's line is longer
    bool operator==(const Page&) const = default;
};

// The whole page. Large pages are parsed in slices on up to `threads`
// threads (0: one per core); the result equals the one-thread parse of the
// same page, whatever the page holds.
Page parsePage(std::string_view html, int threads = 0);

// parsePage with slices of about sliceBytes (for tests and measurements: tiny
// slices cut a page at many awkward places).
Page parsePageInSlices(std::string_view html, int threads, std::size_t sliceBytes);

// The top of the page, quickly: the head and about `bodyBytes` of the body
// (more when the line there is longer), ending where a line of the whole
// page ends (after a <br> or at the end of a paragraph). A line that runs
// on past twice the budget (a text without line ends) is cut there, between
// two characters of its text (never inside a tag, a character reference or
// a UTF-8 sequence), and `lastLineCut` is set. A prefix of parsePage(html):
// its styles and runs are the first ones of the whole page's, equal member
// by member, and so are its lines, but for a cut last line, which is
// shorter than the whole page's (same start, gap, style and alignment); its
// text begins the whole page's. A view can show it and later swap in the
// whole page without a jump.
// `complete` is true when that was the whole page.
Page parsePageTop(std::string_view html, std::size_t bodyBytes = 256 * 1024);

// Find in page: the first match of needle in text at or after offset from,
// letter case ignored (the case module's simple folding, code point by code
// point), wrapping from the end of the text to its start. A match never
// starts inside a surrogate pair. {-1, -1} when the needle is empty or
// nowhere in the text.
struct Match {
    qsizetype start = -1;
    qsizetype end = -1;
    bool found() const { return start >= 0; }
};
Match find(const Page& page, QStringView needle, qsizetype from);

// The text of [start, end) as the clipboard's plain text: as it stands,
// but with a blank line before each line that follows a paragraph's end
// (Line::blankBefore) when the LF before it is selected, as a browser's
// copy has it. Offsets are clamped.
QString selectionText(const Page& page, qsizetype start, qsizetype end);

// The text of [start, end) as HTML for the clipboard:
//   <html><head><style>
//   .s1 { font-family: 'F'; font-size: 14px; color: #000000; white-space: pre-wrap }
//   ...
//   </style></head><body><span class="s1">...</span>...</body></html>
// a class sN for each style N the selection uses (family, size, colour;
// weight, style, underline, small caps when set; spaces and TABs kept),
// each style run as a span of its class, characters escaped, each LF as
// <br> (two where the plain text has a blank line). No head for an empty
// selection. Offsets are clamped. In UTF-8, or in UTF-16 for a QString.
QByteArray selectionHtml(const Page& page, qsizetype start, qsizetype end);
QString selectionHtmlUtf16(const Page& page, qsizetype start, qsizetype end);

// Index of the line holding text offset pos (the line whose text or
// following LF holds it); lines.size() - 1 at or past the end; 0 when there
// are no lines.
std::size_t lineAt(const Page& page, qsizetype pos);
// Index of the run holding text offset pos.
std::size_t runAt(const Page& page, qsizetype pos);

} // namespace tarsivel::pagemodel
