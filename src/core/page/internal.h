#pragma once
// What the files of the page model share: small text helpers, computed
// styles and the style sheet, tags, and the threads the model runs on.
#include "core/page/page.h"
#include "core/util/casefold.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>


namespace tarsivel::pagemodel {

// ---------------------------------------------------------------------------
// Small helpers

constexpr bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
constexpr bool isAlpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr char lowerAscii(char c) { return char(casefold::asciiLower(static_cast<unsigned char>(c))); }

inline bool ciEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

inline std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && isSpace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

inline std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

// A tag delimiter after a tag name.
constexpr bool endsName(unsigned char c) { return isSpace(c) || c == '/' || c == '>'; }

// Vertical margins that meet collapse: the largest positive one plus the
// most negative one. Joining is idempotent, so a margin counted twice (once
// by a slice and once by the carry of the joiner) changes nothing.
struct Margin {
    float pos = 0, neg = 0;
    void add(float v) {
        if (v > 0) pos = std::max(pos, v);
        else neg = std::min(neg, v);
    }
    void add(const Margin& m) {
        pos = std::max(pos, m.pos);
        neg = std::min(neg, m.neg);
    }
    float value() const { return pos + neg; }
    bool operator==(const Margin&) const = default;
};

// ---------------------------------------------------------------------------
// Styles

// The computed style of an element. The family is a view into the page or
// its style sheet, which outlive the parse.
struct Computed {
    std::string_view family;
    float size = 16;
    std::uint32_t rgb = 0;
    float marginTop = 0, marginBottom = 0;
    bool bold = false, italic = false, underline = false, smallCaps = false;
    bool pre = false;     // white-space: pre / pre-wrap / break-spaces
    bool hidden = false;  // content never shown (display: none, <object> ...)
    Align align = Align::Left;
    bool operator==(const Computed&) const = default;
};

// What makes two runs look the same: the TextStyle of a Computed.
struct StyleKey {
    std::string_view family;
    float size = 16;
    std::uint32_t rgb = 0;
    std::uint8_t flags = 0;
    bool operator==(const StyleKey&) const = default;
};

inline StyleKey keyOf(const Computed& c) {
    return {c.family, c.size, c.rgb,
            std::uint8_t((c.bold ? 1 : 0) | (c.italic ? 2 : 0) | (c.underline ? 4 : 0) | (c.smallCaps ? 8 : 0))};
}

struct StyleKeyHash {
    std::size_t operator()(const StyleKey& k) const {
        std::size_t h = std::hash<std::string_view>{}(k.family);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &k.size, sizeof bits);
        h ^= (std::size_t(bits) * 0x9E3779B97F4A7C15ull) ^ (std::size_t(k.rgb) << 8) ^ k.flags;
        return h * 0xff51afd7ed558ccdull;
    }
};

inline TextStyle textStyleOf(const StyleKey& k) {
    TextStyle t;
    t.family = QString::fromUtf8(k.family.data(), qsizetype(k.family.size()));
    t.sizePx = k.size;
    t.rgb = k.rgb;
    t.bold = k.flags & 1;
    t.italic = k.flags & 2;
    t.underline = k.flags & 4;
    t.smallCaps = k.flags & 8;
    return t;
}

// The value of a hex digit, -1 for any other character.
int hexValue(char c);

// A declaration of a rule or a style attribute: property lower-cased, value trimmed.
struct Decl {
    std::string prop;
    std::string value;       // lower-cased
    std::string_view raw;    // as written (font-family), into the sheet or the page
};

struct Rule {
    std::string tag;                   // empty: any element
    std::vector<std::string> classes;  // every one must be present
    int specificity = 0;
    int order = 0;
    std::vector<Decl> decls;
};

struct Sheet {
    std::string text;  // the head's style text; declarations point into it
    std::vector<Rule> rules;

    // Reads text into rules, in cascade order.
    void build();

    // The position of the '}' that closes the block opened at open (or the end).
    static std::size_t skipBlock(std::string_view t, std::size_t open);
};

// The computed style of an element named tag (lower case) under parent.
Computed computeStyle(const Sheet& sheet, const Computed& parent, std::string_view tag, std::string_view classAttr,
                      std::string_view styleAttr, bool isBody);

// ---------------------------------------------------------------------------
// Tags

// A parsed tag.
struct Tag {
    bool complete = false;  // false: the page ends inside it (dropped)
    std::size_t end = 0;    // just after its '>'
    std::string_view name;  // as written
    std::string_view cls, style;
};

// Reads the tag whose name starts at h[i] (after "<" or "</").
Tag readTag(std::string_view h, std::size_t i);

// Is there a "<p" start tag (p followed by a delimiter) at h[i]? A "</p"
// end tag, a "<br" tag?
bool pStartAt(std::string_view h, std::size_t i);
bool pEndAt(std::string_view h, std::size_t i);
bool brAt(std::string_view h, std::size_t i);

// ---------------------------------------------------------------------------
// Threads and memory
//
// A page's tables are large (a 100 MB page makes about 170 MB of text,
// lines and runs) and memory the process touches for the first time costs
// far more than copying it: the page's memory is first touched on several
// threads, and the text is written by the parsers straight into the page's
// buffer.

// The threads of the page model (starting threads anew for each page
// costs milliseconds).
QThreadPool& pool();

// threads, or one per core when it is 0 or less.
int threadCount(int threads);

// Runs work() on the calling thread and on up to helpers threads of the
// pool (work() takes its share of a common job until none is left), and
// returns when every thread that began it has returned. A helper that gets
// a thread only later (the pool busy with another page) does nothing, so
// the caller never waits for the pool.
template <typename F>
void onThreads(int helpers, F&& work) {
    struct Team {
        std::mutex m;
        std::condition_variable cv;
        int active = 0;
        bool closed = false;
        std::function<void()> work;
    };
    auto team = std::make_shared<Team>();
    team->work = [&work] { work(); };  // called only while the caller waits
    for (int t = 0; t < helpers; ++t) {
        pool().start([team] {
            {
                std::lock_guard lock(team->m);
                if (team->closed) return;
                ++team->active;
            }
            team->work();
            {
                std::lock_guard lock(team->m);
                --team->active;
            }
            team->cv.notify_all();
        });
    }
    work();
    std::unique_lock lock(team->m);
    team->closed = true;
    team->cv.wait(lock, [&] { return team->active == 0; });
}

// Runs f(k) for k in [0, n) on up to threads threads.
template <typename F>
void parallelFor(std::size_t n, int threads, F&& f) {
    const std::size_t workers = std::min<std::size_t>(std::size_t(std::max(threads, 1)), n);
    if (workers <= 1) {
        for (std::size_t k = 0; k < n; ++k) f(k);
        return;
    }
    std::atomic<std::size_t> next{0};
    onThreads(int(workers) - 1, [&] {
        for (std::size_t k; (k = next.fetch_add(1)) < n;) f(k);
    });
}

// Touches every memory page of [p, p + bytes) once, on several threads (a
// write that keeps the byte as it is).
void prefault(void* p, std::size_t bytes, int threads);

// Gives back the memory pages that hold only [p, p + bytes).
void release(void* p, std::size_t bytes);

// The code point at s[i] (a lone surrogate stands for itself); i is advanced.
inline char32_t codePointAt(const char16_t* s, qsizetype n, qsizetype& i) {
    const char16_t u = s[i++];
    if (u >= 0xD800 && u <= 0xDBFF && i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
        return 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(s[i++]) - 0xDC00);
    return u;
}

} // namespace tarsivel::pagemodel
