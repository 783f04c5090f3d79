// The page from its HTML: the whole of it in slices on threads, or its top.
//
// Large bodies are cut into slices at paragraph starts ("<p") or after line
// breaks ("<br>") and parsed on several threads, each slice from the state
// a one-thread parse would be in there (an empty inline stack, at the start
// of a line; after a <br> inside the paragraph found by looking back). The
// joiner then checks each slice against the end state of the one before it:
// when they agree the slice's output is appended (texts, lines and runs
// shifted, style ids mapped to the page's table in order of first use);
// when they do not (the cut was inside a comment, a script, a tag or an
// inline element) the previous parser simply goes on over the slice, so the
// result is always the one-thread result.
#include "core/page/reader.h"
#include "core/page/threads.h"

#include <exception>

namespace tarsivel::pagemodel {

// Pages have millions of lines: the table of lines stays at 16 bytes a line.
static_assert(sizeof(Line) == 16);

namespace {

// ---------------------------------------------------------------------------
// Joining the parsers' output into the page

// One parser's output and where its text was written: region units at
// text buffer offset `offset`, then the parser's spill.
struct Batch {
    std::unique_ptr<Parser> parser;
    std::size_t offset = 0;
};

// The page from the batches in order. text holds the regions the batches
// wrote their text into; it is moved down in place.
Page assemble(std::vector<Batch>& batches, QString& text, bool complete, int threads) {
    Page page;
    // Styles: each parser's in its order of first use, the page's in the
    // order of the batches; ids past the 16-bit range read as the body's.
    std::vector<StyleKey> keys;
    std::unordered_map<StyleKey, std::uint32_t, StyleKeyHash> ids;
    std::vector<std::vector<std::uint16_t>> remaps(batches.size());
    for (std::size_t b = 0; b < batches.size(); ++b) {
        for (const StyleKey& k : batches[b].parser->styles()) {
            auto [it, added] = ids.try_emplace(k, std::uint32_t(keys.size()));
            if (added) {
                if (keys.size() > std::numeric_limits<std::uint16_t>::max()) it->second = 0;
                else keys.push_back(k);
            }
            remaps[b].push_back(std::uint16_t(it->second));
        }
    }

    // Where each batch's text, lines and runs go; the gap above its first
    // line (with the margins carried from before it).
    struct Place {
        std::size_t text = 0, line = 0, run = 0;
        float firstGap = 0;
        bool firstBlank = false;  // a paragraph of a batch before ended since its last line
        bool dropFirstRun = false;
    };
    std::vector<Place> places(batches.size());
    std::size_t textLen = 0, lineCount = 0, runCount = 0;
    Margin carry;
    bool carryBlank = false;
    int lastRun = -1;
    bool remapsMerge = keys.size() < ids.size();  // ids past the range share the body's
    for (std::size_t b = 0; b < batches.size(); ++b) {
        const Parser& p = *batches[b].parser;
        if (p.lines().empty()) {
            carry.add(p.pending());
            carryBlank = carryBlank || p.blankPending();
            continue;
        }
        Place& at = places[b];
        if (lineCount) ++textLen;  // the LF before this batch
        at.text = textLen;
        textLen += p.outLen();
        Margin first = carry;
        first.add(p.firstPending());
        at.firstGap = first.value();
        carry = p.pending();
        at.firstBlank = carryBlank;
        carryBlank = p.blankPending();
        at.line = lineCount;
        lineCount += p.lines().size();
        at.run = runCount;
        if (!p.runs().empty()) {
            at.dropFirstRun = lastRun == remaps[b][p.runs().front().style];
            runCount += p.runs().size() - (at.dropFirstRun ? 1 : 0);
            lastRun = remaps[b][p.runs().back().style];
        }
    }

    // The text: each batch moved down to its place, in order (a batch's
    // place never lies past its region, nor its end past the next batch's
    // region; checked, and else copied into a new string).
    bool inPlace = true;
    for (std::size_t b = 0, last = std::size_t(-1); b < batches.size(); ++b) {
        if (batches[b].parser->lines().empty()) continue;
        if (places[b].text > batches[b].offset) inPlace = false;
        if (last != std::size_t(-1) && places[last].text + batches[last].parser->outLen() + 1 > batches[b].offset)
            inPlace = false;
        last = b;
    }
    QString fresh;
    char16_t* src = reinterpret_cast<char16_t*>(text.data());
    char16_t* dst = src;
    if (!inPlace) {
        fresh = QString(qsizetype(textLen), Qt::Uninitialized);
        dst = reinterpret_cast<char16_t*>(fresh.data());
    }
    prefault(dst, textLen * sizeof(char16_t), threads);
    bool first = true;
    for (std::size_t b = 0; b < batches.size(); ++b) {
        const Parser& p = *batches[b].parser;
        if (p.lines().empty()) continue;
        if (!first) dst[places[b].text - 1] = u'\n';
        first = false;
        char16_t* to = dst + places[b].text;
        if (to != src + batches[b].offset) std::memmove(to, src + batches[b].offset, p.regionLen() * sizeof(char16_t));
        if (p.spill())
            std::memcpy(to + p.regionLen(), p.spill(), (p.outLen() - p.regionLen()) * sizeof(char16_t));
    }
    if (inPlace) {
        release(src + textLen + 1, std::size_t(text.capacity() - qsizetype(textLen) - 1) * sizeof(char16_t));
        text.resize(qsizetype(textLen));
        page.text = std::move(text);
    } else {
        page.text = std::move(fresh);
        text = QString();
    }

    // Lines and runs, batch by batch on several threads.
    page.lines.reserve(lineCount);
    page.runs.reserve(runCount);
    prefault(page.lines.data(), lineCount * sizeof(Line), threads);
    prefault(page.runs.data(), runCount * sizeof(Run), threads);
    page.lines.resize(lineCount);
    page.runs.resize(runCount);
    parallelFor(batches.size(), threads, [&](std::size_t b) {
        Parser& p = *batches[b].parser;
        if (p.lines().empty()) return;
        const Place& at = places[b];
        const std::vector<std::uint16_t>& remap = remaps[b];
        const auto base = std::uint32_t(at.text);
        Line* l = page.lines.data() + at.line;
        for (const LocalLine& x : p.lines())
            *l++ = {base + x.start, x.length, x.gap, remap[x.style], x.align, x.blankBefore};
        page.lines[at.line].gapBefore = at.firstGap;
        page.lines[at.line].blankBefore = page.lines[at.line].blankBefore || at.firstBlank;
        Run* r = page.runs.data() + at.run;
        for (std::size_t k = at.dropFirstRun ? 1 : 0; k < p.runs().size(); ++k)
            *r++ = {base + p.runs()[k].start, remap[p.runs()[k].style]};
        batches[b].parser.reset();  // its tables are no longer needed
    });
    if (remapsMerge) {  // neighbours that now have the same style become one
        std::size_t w = 0;
        for (std::size_t k = 0; k < page.runs.size(); ++k)
            if (w == 0 || page.runs[w - 1].style != page.runs[k].style) page.runs[w++] = page.runs[k];
        page.runs.resize(w);
    }
    if (!page.text.isEmpty() && (page.runs.empty() || page.runs.front().start != 0)) {
        // Text that begins with empty lines: their line ends take the first line's style.
        const std::uint16_t s = page.lines.front().style;
        if (!page.runs.empty() && page.runs.front().style == s) page.runs.front().start = 0;
        else page.runs.insert(page.runs.begin(), Run{0, s});
    }
    page.styles.reserve(keys.size());
    for (const StyleKey& k : keys) page.styles.push_back(textStyleOf(k));
    page.gapAfter = carry.value();
    page.complete = complete;
    return page;
}

// ---------------------------------------------------------------------------
// Slices

struct Slice {
    std::size_t start = 0, end = 0;
    std::size_t offset = 0;     // where its text goes in the page's buffer
    std::size_t brTag = 0;      // a slice after a line break: where its "<br" is
    bool atParagraph = false;   // begins with a "<p" start tag
    std::unique_ptr<Parser> parser;
    // The paragraph open at the slice's start, as guessed by looking back:
    // the position of its "<p" tag, npos for none.
    std::size_t paraTag = std::string_view::npos;
    std::atomic<bool> guessed{false};
};

// The first '<' at or after from, before limit, at which is(h, i) holds; npos when none.
template <typename Is>
std::size_t findTag(std::string_view h, std::size_t from, std::size_t limit, Is is) {
    limit = std::min(limit, h.size());
    while (from < limit) {
        const void* lt = std::memchr(h.data() + from, '<', limit - from);
        if (!lt) return std::string_view::npos;
        const std::size_t i = std::size_t(static_cast<const char*>(lt) - h.data());
        if (is(h, i)) return i;
        from = i + 1;
    }
    return std::string_view::npos;
}

// Slack of each slice's region (units a slice may write past its bytes).
constexpr std::size_t kSlack = 16;

// Cut points of the body [from, h.size()): about every sliceBytes, at a
// paragraph start, else just after a line break.
std::vector<std::unique_ptr<Slice>> cutSlices(std::string_view h, std::size_t from, std::size_t sliceBytes) {
    std::vector<std::unique_ptr<Slice>> slices;
    auto first = std::make_unique<Slice>();
    first->start = from;
    first->guessed = true;
    slices.push_back(std::move(first));
    const std::size_t n = h.size();
    const std::size_t window = std::max<std::size_t>(sliceBytes / 2, 64);
    std::size_t target = from + sliceBytes;
    while (target < n) {
        auto s = std::make_unique<Slice>();
        const std::size_t at = findTag(h, target, target + std::min<std::size_t>(window, 64 * 1024), pStartAt);
        if (at != std::string_view::npos) {
            s->start = at;
            s->atParagraph = true;
        } else {
            const std::size_t br = findTag(h, target, target + window, brAt);
            const std::size_t gt = br == std::string_view::npos ? br : h.find('>', br);
            if (gt == std::string_view::npos || gt + 1 >= n) {
                target += window;
                continue;
            }
            s->start = gt + 1;
            s->brTag = br;
        }
        slices.back()->end = s->start;
        target = s->start + sliceBytes;
        slices.push_back(std::move(s));
    }
    slices.back()->end = n;
    for (std::size_t k = 0; k < slices.size(); ++k) slices[k]->offset = slices[k]->start + k * kSlack;
    return slices;
}

// The last "<p" start or "</p" end tag in [from, to); npos when none. A
// "</p" gives npos too (no paragraph open) but found = true.
std::size_t lastParagraphTag(std::string_view h, std::size_t from, std::size_t to, bool& found) {
    found = false;
    std::size_t i = to;
    while (i > from) {
        --i;
        if (h[i] != '<') continue;
        if (pStartAt(h, i)) {
            found = true;
            return i;
        }
        if (pEndAt(h, i)) {
            found = true;
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

// Offsets are 32-bit: a page is read up to 4 GB.
std::string_view capped(std::string_view html) { return html.substr(0, std::min<std::size_t>(html.size(), 0xFFFF0000u)); }

Page parse(std::string_view html, int threads, std::size_t sliceBytes) {
    html = capped(html);
    threads = threadCount(threads);
    Shared shared;
    shared.html = html;
    const std::size_t n = html.size();
    // Whatever the slicing, the buffer holds the page's bytes in units plus
    // the regions' slack (a few hundred units).
    QString text(qsizetype(n + kSlack * (n / std::max<std::size_t>(sliceBytes, 1) + 4)), Qt::Uninitialized);
    char16_t* buffer = reinterpret_cast<char16_t*>(text.data());
    std::vector<Batch> batches;

    auto first = std::make_unique<Parser>(shared, buffer, n + kSlack);
    first->runPrologue();
    const std::size_t bodyStart = first->pos();
    if (threads <= 1 || n - bodyStart < 2 * sliceBytes) {
        first->reserveTables(n - bodyStart);
        first->run(n);
        first->finish();
        batches.push_back({std::move(first), 0});
        return assemble(batches, text, true, 1);
    }

    std::vector<std::unique_ptr<Slice>> slices = cutSlices(html, bodyStart, sliceBytes);
    const std::size_t count = slices.size();
    const auto room = [&](std::size_t k) {  // of slice k's region, to the next one's
        return (k + 1 < count ? slices[k + 1]->offset : n + kSlack * (count + 1)) - slices[k]->offset;
    };
    first->setRegionRoom(room(0));
    // Each thread takes the next slice: the first is this thread's reading
    // of the page so far, on; any other starts with a guess of the paragraph
    // open at its start (looking back to the slice before, else taking that
    // slice's guess).
    std::atomic<std::size_t> next{0};
    std::exception_ptr failed;  // of the first slice, which no other parser can read again
    onThreads(int(std::min<std::size_t>(std::size_t(threads), count)) - 1, [&] {
        for (std::size_t k; (k = next.fetch_add(1)) < count;) {
            Slice& s = *slices[k];
            if (k == 0) {
                try {
                    first->reserveTables(s.end - bodyStart);
                    first->run(s.end);
                } catch (...) {
                    failed = std::current_exception();
                }
                continue;
            }
            if (s.atParagraph) {
                s.paraTag = s.start;
            } else {
                bool found = false;
                const std::size_t tag = lastParagraphTag(html, slices[k - 1]->start, s.brTag, found);
                if (found) {
                    s.paraTag = tag;
                } else {
                    slices[k - 1]->guessed.wait(false);
                    s.paraTag = slices[k - 1]->paraTag;
                }
            }
            s.guessed = true;
            s.guessed.notify_all();
            try {
                s.parser = std::make_unique<Parser>(shared, s.start, s.atParagraph ? std::string_view::npos : s.paraTag,
                                                    buffer + s.offset, room(k));
                s.parser->reserveTables(s.end - s.start);
                s.parser->run(s.end);
            } catch (...) {
                s.parser.reset();  // read below by the parser before it
            }
        }
    });

    if (failed) std::rethrow_exception(failed);

    // Then, in order: a slice that starts in the state the one before it
    // ended in is taken as it is; any other is read again by the parser
    // before it.
    Batch cur{std::move(first), 0};
    for (std::size_t k = 1; k < count; ++k) {
        Slice& s = *slices[k];
        if (s.parser && s.parser->continues(*cur.parser, s.atParagraph)) {
            if (s.atParagraph) cur.parser->closeBlock();
            batches.push_back(std::move(cur));
            cur = {std::move(s.parser), s.offset};
        } else {
            s.parser.reset();
            cur.parser->setRegionRoom(s.offset + room(k) - cur.offset);
            cur.parser->run(s.end);
        }
    }
    cur.parser->finish();
    batches.push_back(std::move(cur));
    return assemble(batches, text, true, threads);
}

std::size_t defaultSliceBytes(std::size_t bytes, int threads) {
    const std::size_t per = bytes / (std::size_t(threadCount(threads)) * 4);
    return std::clamp<std::size_t>(per, 1u << 20, 4u << 20);
}


} // namespace

Page parsePage(std::string_view html, int threads) {
    return parse(html, threads, defaultSliceBytes(html.size(), threads));
}

Page parsePageInSlices(std::string_view html, int threads, std::size_t sliceBytes) {
    return parse(html, threads, std::max<std::size_t>(sliceBytes, 1));
}

Page parsePageTop(std::string_view html, std::size_t bodyBytes) {
    html = capped(html);
    Shared shared;
    shared.html = html;
    QString text(qsizetype(html.size() + kSlack), Qt::Uninitialized);
    auto p = std::make_unique<Parser>(shared, reinterpret_cast<char16_t*>(text.data()), html.size() + kSlack);
    p->runPrologue();
    const std::size_t n = html.size();
    // Up to the first line end past the budget; a line still open at twice
    // the budget is cut there.
    const std::size_t target = p->pos() + std::min(bodyBytes, n - p->pos());
    const std::size_t cutFrom = target + std::min(std::max<std::size_t>(bodyBytes, 1), n - target);
    bool cut = false;
    while (p->pos() < n) {
        const std::size_t at = p->pos();
        if (at >= target && !p->lineOpen()) break;
        if (at >= cutFrom) {
            cut = p->lineOpen();
            break;
        }
        if (html[at] != '<' && !std::memchr(html.data() + at, '<', cutFrom - at)) {
            // Text that runs on past the cut: read up to a place to cut it.
            const std::size_t end = p->textCutAt(cutFrom, n);
            if (end != std::string_view::npos) {
                p->stepTextTo(end);
                continue;
            }
        }
        p->step();
    }
    const bool complete = p->pos() >= n;
    if (complete) p->finish();
    if (cut) p->cutLine();
    std::vector<Batch> batches;
    batches.push_back({std::move(p), 0});
    Page page = assemble(batches, text, complete, 1);
    page.lastLineCut = cut;
    return page;
}

} // namespace tarsivel::pagemodel
