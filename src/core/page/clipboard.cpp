// The clipboard's flavours of a selection.
#include "core/page/internal.h"

#include "core/util/utf8.h"

#include <charconv>
#include <cstdio>

namespace tarsivel::pagemodel {

namespace {

// Where the HTML goes: Count only counts its bytes, Write writes them.
struct Count {
    std::size_t n = 0;
    void put(char) { ++n; }
    void put(std::string_view s) { n += s.size(); }
};
struct Write {
    char* p;
    void put(char c) { *p++ = c; }
    void put(std::string_view s) {
        std::memcpy(p, s.data(), s.size());
        p += s.size();
    }
};

std::string formatPx(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr) + "px";
}

// The declarations of a run of style t (only what differs from the
// defaults besides family, size and colour).
std::string spanStyle(const TextStyle& t) {
    std::string s;
    if (!t.family.isEmpty()) {
        s += "font-family: '";
        for (char c : t.family.toStdString()) {
            if (c == '\'' || c == '\\') s.push_back('\\');
            if (c == '"') s += "&quot;";
            else if (c == '&') s += "&amp;";
            else if (c == '<') s += "&lt;";
            else s.push_back(c);
        }
        s += "'; ";
    }
    char colour[16];
    std::snprintf(colour, sizeof colour, "#%06x", unsigned(t.rgb & 0xFFFFFF));
    s += "font-size: " + formatPx(t.sizePx) + "; color: " + colour;
    if (t.bold) s += "; font-weight: bold";
    if (t.italic) s += "; font-style: italic";
    if (t.underline) s += "; text-decoration: underline";
    if (t.smallCaps) s += "; font-variant: small-caps";
    return s;
}

// The HTML of text [from, to), which lies in run r, as one span.
template <typename Sink>
void putRun(Sink& out, const char16_t* t, qsizetype from, qsizetype to, const std::string& style) {
    // Spaces and TABs are kept where they would collapse.
    bool keep = false;
    for (qsizetype i = from; i < to && !keep; ++i)
        keep = t[i] == u'\t' || (t[i] == u' ' && (i == from || i + 1 == to || t[i + 1] == u' '));
    out.put("<span style=\"");
    out.put(style);
    if (keep) out.put("; white-space: pre-wrap");
    out.put("\">");
    for (qsizetype i = from; i < to;) {
        const char16_t u = t[i];
        if (u < 0x80) {
            switch (u) {
            case '&': out.put("&amp;"); break;
            case '<': out.put("&lt;"); break;
            case '>': out.put("&gt;"); break;
            case '"': out.put("&quot;"); break;
            case '\n': out.put("<br>"); break;
            default: out.put(char(u));
            }
            ++i;
            continue;
        }
        char b[4];
        out.put(std::string_view(b, utf8::encodeTo(codePointAt(t, to, i), b)));  // a lone surrogate: U+FFFD
    }
    out.put("</span>");
}


} // namespace

std::string selectionHtml(const Page& page, qsizetype start, qsizetype end) {
    static constexpr std::string_view open = "<html><body>", close = "</body></html>";
    const qsizetype n = page.text.size();
    start = std::clamp<qsizetype>(start, 0, n);
    end = std::clamp<qsizetype>(end, start, n);
    std::vector<std::string> styles;
    for (const TextStyle& t : page.styles) styles.push_back(spanStyle(t));
    const auto* t = reinterpret_cast<const char16_t*>(page.text.utf16());
    const std::size_t firstRun = runAt(page, start);
    const std::size_t lastRun = end > start ? runAt(page, end - 1) + 1 : firstRun;
    const auto runStart = [&](std::size_t r) { return std::max(start, qsizetype(page.runs[r].start)); };
    const auto runEnd = [&](std::size_t r) {
        return std::min(end, r + 1 < page.runs.size() ? qsizetype(page.runs[r + 1].start) : n);
    };
    // In pieces of about 256 K characters, each measured and then written
    // into its place on several threads.
    std::vector<std::size_t> cuts{firstRun};
    for (std::size_t r = firstRun; r < lastRun; ++r)
        if (runStart(r) - runStart(cuts.back()) >= (256 << 10)) cuts.push_back(r);
    cuts.push_back(lastRun);
    const std::size_t pieces = cuts.size() - 1;
    const int threads = (end - start) > (1 << 20) ? threadCount(0) : 1;
    std::vector<std::size_t> at(pieces + 1, open.size());
    const auto piece = [&](std::size_t k, auto& sink) {
        for (std::size_t r = cuts[k]; r < cuts[k + 1]; ++r) {
            const std::uint16_t s = page.runs[r].style;
            putRun(sink, t, runStart(r), runEnd(r), s < styles.size() ? styles[s] : styles[0]);
        }
    };
    parallelFor(pieces, threads, [&](std::size_t k) {
        Count c;
        piece(k, c);
        at[k + 1] = c.n;
    });
    for (std::size_t k = 1; k <= pieces; ++k) at[k] += at[k - 1];
    std::string out;
    out.reserve(at[pieces] + close.size());
    prefault(out.data(), at[pieces] + close.size(), threads);
    out.resize(at[pieces] + close.size());
    std::memcpy(out.data(), open.data(), open.size());
    std::memcpy(out.data() + at[pieces], close.data(), close.size());
    parallelFor(pieces, threads, [&](std::size_t k) {
        Write w{out.data() + at[k]};
        piece(k, w);
    });
    return out;
}

} // namespace tarsivel::pagemodel
