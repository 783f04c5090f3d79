// The clipboard's flavours of a selection: its plain text and its HTML.
//
// Both are made for a whole page of a hundred megabytes as well: the plain
// text is the page's own (shared) when no paragraph ends inside the
// selection, else copied in pieces on several threads; the HTML is first
// measured and then written, in pieces on several threads, straight into
// the string asked for (UTF-8 bytes or UTF-16), each style once as a class
// in a <style> block and each run as a <span> of its class.
#include "core/page/chars.h"
#include "core/page/page.h"
#include "core/page/threads.h"

#include "core/util/utf16.h"
#include "core/util/utf8.h"

#include <QList>

#include <charconv>
#include <cstdio>

namespace tarsivel::pagemodel {

namespace {

// Selections longer than this are made on several threads.
constexpr qsizetype kParallelFrom = 1 << 20;

int threadsFor(qsizetype length) { return length > kParallelFrom ? threadCount(0) : 1; }

// The offsets clamped to the text: 0 <= start <= end <= size.
void clamp(const Page& page, qsizetype& start, qsizetype& end) {
    const qsizetype n = page.text.size();
    start = std::clamp<qsizetype>(start, 0, n);
    end = std::clamp<qsizetype>(end, start, n);
}

// The LF between line k - 1 and line k.
qsizetype lineEndBefore(const Page& page, std::size_t k) { return qsizetype(page.lines[k].start) - 1; }

// ---------------------------------------------------------------------------
// HTML

// Where the HTML goes, in units U (char: UTF-8, char16_t: UTF-16): Count
// only counts them, Write writes them.
template <typename U>
struct Count {
    std::size_t n = 0;
    void put(char) { ++n; }
    void put(std::string_view ascii) { n += ascii.size(); }
    // The character at t[i] (i is advanced; a lone surrogate is U+FFFD).
    void character(const char16_t* t, qsizetype& i, qsizetype end) {
        const char32_t cp = utf16::next(t, end, i);
        if constexpr (sizeof(U) == 1) {
            char b[4];
            n += utf8::encodeTo(cp, b);
        } else {
            n += cp >= 0x10000 ? 2 : 1;
        }
    }
};
template <typename U>
struct Write {
    U* p;
    void put(char c) { *p++ = U(c); }
    void put(std::string_view ascii) {
        for (char c : ascii) *p++ = U(c);
    }
    void character(const char16_t* t, qsizetype& i, qsizetype end) {
        const char16_t u = t[i];
        if constexpr (sizeof(U) == 1) {
            char b[4];
            const std::size_t len = utf8::encodeTo(utf16::next(t, end, i), b);
            std::memcpy(p, b, len);
            p += len;
        } else if (!utf16::isSurrogate(u)) {
            *p++ = u;
            ++i;
        } else {
            const char32_t cp = utf16::next(t, end, i);
            if (cp >= 0x10000) p += utf16::encode(cp, p);
            else *p++ = char16_t(utf8::kReplacement);  // a lone surrogate
        }
    }
};

std::string formatPx(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr).append("px");
}

// A CSS string in single quotes, safe inside a <style> element.
std::string cssString(const QString& s) {
    std::string out = "'";
    for (const char32_t c : s.toUcs4()) {
        if (c == '\'' || c == '\\') {
            out.push_back('\\');
            out.push_back(char(c));
        } else if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '&') {
            char hex[16];
            std::snprintf(hex, sizeof hex, "\\%x ", unsigned(c));
            out += hex;
        } else {
            utf8::append(out, c);
        }
    }
    return out.append("'");
}

// The declarations of a style's class: family, size and colour, weight,
// style, underline and small caps when set; spaces and TABs as they are
// (the page's text is already what a browser shows).
std::string classStyle(const TextStyle& t) {
    std::string s;
    if (!t.family.isEmpty()) s.append("font-family: ").append(cssString(t.family)).append("; ");
    char colour[16];
    std::snprintf(colour, sizeof colour, "#%06x", unsigned(t.rgb & 0xFFFFFF));
    s.append("font-size: ").append(formatPx(t.sizePx)).append("; color: ").append(colour);
    if (t.bold) s += "; font-weight: bold";
    if (t.italic) s += "; font-style: italic";
    if (t.underline) s += "; text-decoration: underline";
    if (t.smallCaps) s += "; font-variant: small-caps";
    return s.append("; white-space: pre-wrap");
}

std::string className(std::size_t style) { return std::string("s").append(std::to_string(style)); }

// The text [from, to) of one run as a span of its class. line is the line
// that holds from; it follows the LFs passed.
template <typename Sink>
void putRun(Sink& out, const Page& page, qsizetype from, qsizetype to, std::string_view open, std::size_t& line) {
    const char16_t* t = reinterpret_cast<const char16_t*>(page.text.utf16());
    out.put(open);
    for (qsizetype i = from; i < to;) {
        const char16_t u = t[i];
        if (u < 0x80) {
            switch (u) {
            case '&': out.put("&amp;"); break;
            case '<': out.put("&lt;"); break;
            case '>': out.put("&gt;"); break;
            case '"': out.put("&quot;"); break;
            case '\n':
                ++line;
                out.put(line < page.lines.size() && page.lines[line].blankBefore ? "<br><br>" : "<br>");
                break;
            default: out.put(char(u));
            }
            ++i;
            continue;
        }
        out.character(t, i, to);
    }
    out.put("</span>");
}

// The selection's HTML in units U, as a string of type S (QByteArray or QString).
template <typename S, typename U>
S html(const Page& page, qsizetype start, qsizetype end) {
    clamp(page, start, end);
    const std::size_t firstRun = runAt(page, start);
    const std::size_t lastRun = end > start ? runAt(page, end - 1) + 1 : firstRun;
    const auto runStart = [&](std::size_t r) { return std::max(start, qsizetype(page.runs[r].start)); };
    const auto runEnd = [&](std::size_t r) {
        return std::min(end, r + 1 < page.runs.size() ? qsizetype(page.runs[r + 1].start) : page.text.size());
    };
    // A run's style, the body's for an id outside the table.
    const auto runStyle = [&](std::size_t r) -> std::size_t {
        return page.runs[r].style < page.styles.size() ? page.runs[r].style : 0;
    };

    // The head: a class for each style the selection uses.
    std::vector<std::string> opens(page.styles.size());
    for (std::size_t r = firstRun; r < lastRun; ++r) {
        const std::size_t s = runStyle(r);
        if (opens[s].empty()) opens[s] = std::string("<span class=\"").append(className(s)).append("\">");
    }
    std::string head = "<html>";
    std::string sheet;
    for (std::size_t s = 0; s < opens.size(); ++s)
        if (!opens[s].empty())
            sheet.append(".").append(className(s)).append(" { ").append(classStyle(page.styles[s])).append(" }\n");
    if (!sheet.empty()) head.append("<head><style>\n").append(sheet).append("</style></head>");
    head += "<body>";
    static constexpr std::string_view close = "</body></html>";
    const S headText = [&] {
        if constexpr (sizeof(U) == 1) return QByteArray::fromStdString(head);
        else return QString::fromStdString(head);
    }();

    // In pieces of about 256 K characters, each measured and then written
    // into its place on several threads.
    std::vector<std::size_t> cuts{firstRun};
    for (std::size_t r = firstRun; r < lastRun; ++r)
        if (runStart(r) - runStart(cuts.back()) >= (256 << 10)) cuts.push_back(r);
    cuts.push_back(lastRun);
    const std::size_t pieces = cuts.size() - 1;
    const int threads = threadsFor(end - start);
    std::vector<std::size_t> at(pieces + 1, std::size_t(headText.size()));
    const auto piece = [&](std::size_t k, auto& sink) {
        std::size_t line = cuts[k] < cuts[k + 1] ? lineAt(page, runStart(cuts[k])) : 0;
        for (std::size_t r = cuts[k]; r < cuts[k + 1]; ++r)
            putRun(sink, page, runStart(r), runEnd(r), opens[runStyle(r)], line);
    };
    parallelFor(pieces, threads, [&](std::size_t k) {
        Count<U> c;
        piece(k, c);
        at[k + 1] = c.n;
    });
    for (std::size_t k = 1; k <= pieces; ++k) at[k] += at[k - 1];
    const std::size_t size = at[pieces] + close.size();
    S out(qsizetype(size), Qt::Uninitialized);
    U* data = reinterpret_cast<U*>(out.data());
    prefault(data, size * sizeof(U), threads);
    std::memcpy(data, headText.constData(), std::size_t(headText.size()) * sizeof(U));
    Write<U>{data + at[pieces]}.put(close);
    parallelFor(pieces, threads, [&](std::size_t k) {
        Write<U> w{data + at[k]};
        piece(k, w);
    });
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Public

QString selectionText(const Page& page, qsizetype start, qsizetype end) {
    clamp(page, start, end);
    if (start == end) return QString();
    // The lines after the selection's LFs that take a blank line before them
    // (each line after the one holding start begins past it, so its LF is
    // never before start).
    std::vector<std::size_t> blanks;
    for (std::size_t k = lineAt(page, start) + 1; k < page.lines.size() && lineEndBefore(page, k) < end; ++k)
        if (page.lines[k].blankBefore) blanks.push_back(k);
    if (blanks.empty()) return page.text.mid(start, end - start);

    // Pieces: before the first of them, between two, after the last; piece
    // j goes to (its start - start) + j, after the j LFs added before it.
    const qsizetype size = end - start + qsizetype(blanks.size());
    QString out(size, Qt::Uninitialized);
    const int threads = threadsFor(size);
    prefault(out.data(), std::size_t(size) * sizeof(char16_t), threads);
    const std::size_t pieces = blanks.size() + 1;
    const std::size_t groups = std::min<std::size_t>(pieces, std::size_t(threads) * 16);
    const char16_t* t = reinterpret_cast<const char16_t*>(page.text.utf16());
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    parallelFor(groups, threads, [&](std::size_t g) {
        for (std::size_t j = pieces * g / groups; j < pieces * (g + 1) / groups; ++j) {
            const qsizetype from = j == 0 ? start : qsizetype(page.lines[blanks[j - 1]].start);
            const qsizetype to = j < blanks.size() ? qsizetype(page.lines[blanks[j]].start) : end;
            char16_t* dst = o + (from - start) + qsizetype(j);
            std::memcpy(dst, t + from, std::size_t(to - from) * sizeof(char16_t));
            if (j < blanks.size()) dst[to - from] = u'\n';
        }
    });
    return out;
}

QByteArray selectionHtml(const Page& page, qsizetype start, qsizetype end) {
    return html<QByteArray, char>(page, start, end);
}

QString selectionHtmlUtf16(const Page& page, qsizetype start, qsizetype end) {
    return html<QString, char16_t>(page, start, end);
}

} // namespace tarsivel::pagemodel
