// The page model: a small HTML reader for the result pages the core writes.
//
// How it works. The page is read token by token (text up to the next '<',
// tags, comments, raw-text elements as one token each). The head's <style>
// elements are collected and read as a style sheet when the body begins.
// The body is a sequence of blocks: paragraphs (<p>) and anonymous blocks
// (text straight inside the body); inline elements are open only inside a
// block and all close with it. Text becomes lines (a <br>, a pre-formatted
// line end or the end of a block ends one) with whitespace collapsed as
// CSS does; each written character carries the style of the innermost open
// element, interned in the parser's own table.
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
#include "core/util/pagemodel.h"

#include "core/util/casefold.h"
#include "core/util/utf8.h"

#include <QStringView>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <sys/mman.h>

namespace tarsivel::pagemodel {

namespace {

// ---------------------------------------------------------------------------
// Small helpers

constexpr bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
constexpr bool isAlpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr char lowerAscii(char c) { return char(casefold::asciiLower(static_cast<unsigned char>(c))); }

bool ciEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && isSpace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string lowered(std::string_view s) {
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

StyleKey keyOf(const Computed& c) {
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

TextStyle textStyleOf(const StyleKey& k) {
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

// CSS named colours.
struct NamedColour {
    std::string_view name;
    std::uint32_t rgb;
};
constexpr NamedColour kColours[] = {
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff}, {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff}, {"beige", 0xf5f5dc}, {"bisque", 0xffe4c4}, {"black", 0x000000},
    {"blanchedalmond", 0xffebcd}, {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00}, {"chocolate", 0xd2691e},
    {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed}, {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c},
    {"cyan", 0x00ffff}, {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkgrey", 0xa9a9a9}, {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b}, {"darkolivegreen", 0x556b2f}, {"darkorange", 0xff8c00}, {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000}, {"darksalmon", 0xe9967a}, {"darkseagreen", 0x8fbc8f}, {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f}, {"darkslategrey", 0x2f4f4f}, {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3}, {"deeppink", 0xff1493}, {"deepskyblue", 0x00bfff}, {"dimgray", 0x696969},
    {"dimgrey", 0x696969}, {"dodgerblue", 0x1e90ff}, {"firebrick", 0xb22222}, {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22}, {"fuchsia", 0xff00ff}, {"gainsboro", 0xdcdcdc}, {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700}, {"goldenrod", 0xdaa520}, {"gray", 0x808080}, {"green", 0x008000},
    {"greenyellow", 0xadff2f}, {"grey", 0x808080}, {"honeydew", 0xf0fff0}, {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c}, {"indigo", 0x4b0082}, {"ivory", 0xfffff0}, {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa}, {"lavenderblush", 0xfff0f5}, {"lawngreen", 0x7cfc00}, {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6}, {"lightcoral", 0xf08080}, {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3}, {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3}, {"lightpink", 0xffb6c1}, {"lightsalmon", 0xffa07a}, {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de}, {"lightyellow", 0xffffe0}, {"lime", 0x00ff00}, {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6}, {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd}, {"mediumorchid", 0xba55d3}, {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371}, {"mediumslateblue", 0x7b68ee}, {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc}, {"mediumvioletred", 0xc71585}, {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa}, {"mistyrose", 0xffe4e1}, {"moccasin", 0xffe4b5}, {"navajowhite", 0xffdead},
    {"navy", 0x000080}, {"oldlace", 0xfdf5e6}, {"olive", 0x808000}, {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500}, {"orangered", 0xff4500}, {"orchid", 0xda70d6}, {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98}, {"paleturquoise", 0xafeeee}, {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5}, {"peachpuff", 0xffdab9}, {"peru", 0xcd853f}, {"pink", 0xffc0cb},
    {"plum", 0xdda0dd}, {"powderblue", 0xb0e0e6}, {"purple", 0x800080}, {"rebeccapurple", 0x663399},
    {"red", 0xff0000}, {"rosybrown", 0xbc8f8f}, {"royalblue", 0x4169e1}, {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072}, {"sandybrown", 0xf4a460}, {"seagreen", 0x2e8b57}, {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d}, {"silver", 0xc0c0c0}, {"skyblue", 0x87ceeb}, {"slateblue", 0x6a5acd},
    {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xfffafa}, {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4}, {"tan", 0xd2b48c}, {"teal", 0x008080}, {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347}, {"turquoise", 0x40e0d0}, {"violet", 0xee82ee}, {"wheat", 0xf5deb3},
    {"white", 0xffffff}, {"whitesmoke", 0xf5f5f5}, {"yellow", 0xffff00}, {"yellowgreen", 0x9acd32},
};
static_assert(std::is_sorted(std::begin(kColours), std::end(kColours),
                             [](const NamedColour& a, const NamedColour& b) { return a.name < b.name; }));

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool parseNumber(std::string_view s, double& v, std::string_view& unit) {
    s = trim(s);
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc()) return false;
    unit = std::string_view(r.ptr, std::size_t(e - r.ptr));
    return true;
}

// A colour value (lower-cased): a name, #rgb(a), #rrggbb(aa), rgb()/rgba().
bool parseColour(std::string_view v, std::uint32_t& rgb) {
    if (v.empty()) return false;
    if (v.front() == '#') {
        const std::string_view hex = v.substr(1);
        for (char c : hex)
            if (hexValue(c) < 0) return false;
        if (hex.size() == 3 || hex.size() == 4) {
            rgb = 0;
            for (int k = 0; k < 3; ++k) rgb = (rgb << 8) | std::uint32_t(hexValue(hex[k]) * 17);
            return true;
        }
        if (hex.size() == 6 || hex.size() == 8) {
            rgb = 0;
            for (int k = 0; k < 6; ++k) rgb = (rgb << 4) | std::uint32_t(hexValue(hex[k]));
            return true;
        }
        return false;
    }
    if (v.starts_with("rgb(") || v.starts_with("rgba(")) {
        const std::size_t open = v.find('('), close = v.rfind(')');
        if (close == std::string_view::npos || close < open) return false;
        std::string_view args = v.substr(open + 1, close - open - 1);
        std::uint32_t out = 0;
        for (int k = 0; k < 3; ++k) {
            const std::size_t cut = args.find_first_of(", /");
            std::string_view a = trim(args.substr(0, cut));
            double x = 0;
            std::string_view unit;
            if (!parseNumber(a, x, unit)) return false;
            if (unit == "%") x = x * 255 / 100;
            else if (!unit.empty()) return false;
            out = (out << 8) | std::uint32_t(std::clamp(x, 0.0, 255.0) + 0.5);
            if (cut == std::string_view::npos) {
                if (k < 2) return false;
                break;
            }
            args = args.substr(cut + 1);
            while (!args.empty() && (args.front() == ',' || isSpace(static_cast<unsigned char>(args.front()))))
                args.remove_prefix(1);
        }
        rgb = out;
        return true;
    }
    const auto* it = std::lower_bound(std::begin(kColours), std::end(kColours), v,
                                      [](const NamedColour& c, std::string_view n) { return c.name < n; });
    if (it == std::end(kColours) || it->name != v) return false;
    rgb = it->rgb;
    return true;
}

// A length: px, pt, em, rem or a bare 0. emOut tells whether it is in em.
bool parseLength(std::string_view v, float& out, bool& em) {
    double x = 0;
    std::string_view unit;
    if (v == "auto") {
        out = 0;
        em = false;
        return true;
    }
    if (!parseNumber(v, x, unit)) return false;
    em = false;
    if (unit == "px") out = float(x);
    else if (unit == "pt") out = float(x * 4 / 3);
    else if (unit == "rem") out = float(x * 16);
    else if (unit == "em") {
        out = float(x);
        em = true;
    } else if (unit.empty() && x == 0) out = 0;
    else return false;
    return std::isfinite(out) && std::abs(out) < 1e6f;
}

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

// Splits a declaration block at ';' outside quotes and parentheses.
void readDeclarations(std::string_view block, std::vector<Decl>& out) {
    std::size_t i = 0;
    while (i <= block.size()) {
        std::size_t j = i;
        char quote = 0;
        int depth = 0;
        for (; j < block.size(); ++j) {
            const char c = block[j];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') quote = c;
            else if (c == '(') ++depth;
            else if (c == ')') depth = std::max(0, depth - 1);
            else if (c == ';' && depth == 0) break;
        }
        const std::string_view d = block.substr(i, j - i);
        const std::size_t colon = d.find(':');
        if (colon != std::string_view::npos) {
            std::string_view prop = trim(d.substr(0, colon));
            std::string_view value = trim(d.substr(colon + 1));
            if (value.size() >= 10) {
                const std::string tail = lowered(value.substr(value.size() - 10));
                if (tail == "!important") value = trim(value.substr(0, value.size() - 10));
            }
            if (!prop.empty() && !value.empty()) out.push_back({lowered(prop), lowered(value), value});
        }
        i = j + 1;
    }
}

bool isNameChar(char c) {
    return isAlpha(static_cast<unsigned char>(c)) || isDigit(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// A simple selector: an element name or "*", then ".class" parts. Anything
// else (combinators, ids, attributes, pseudo-classes) is not understood:
// false, and the selector is left out.
bool readSelector(std::string_view s, Rule& r) {
    s = trim(s);
    if (s.empty()) return false;
    std::size_t i = 0;
    if (s[0] == '*') i = 1;
    else
        while (i < s.size() && isNameChar(s[i])) ++i;
    r.tag = s[0] == '*' ? std::string() : lowered(s.substr(0, i));
    while (i < s.size()) {
        if (s[i] != '.') return false;
        std::size_t j = ++i;
        while (j < s.size() && isNameChar(s[j])) ++j;
        if (j == i) return false;
        r.classes.emplace_back(s.substr(i, j - i));
        i = j;
    }
    r.specificity = int(r.classes.size()) * 256 + (r.tag.empty() ? 0 : 1);
    return true;
}

struct Sheet {
    std::string text;  // the head's style text; declarations point into it
    std::vector<Rule> rules;

    void build() {
        // Comments out first (blanked, so offsets stay).
        for (std::size_t c = text.find("/*"); c != std::string::npos; c = text.find("/*", c)) {
            std::size_t e = text.find("*/", c + 2);
            e = e == std::string::npos ? text.size() : e + 2;
            std::fill(text.begin() + std::ptrdiff_t(c), text.begin() + std::ptrdiff_t(e), ' ');
            c = e;
        }
        const std::string_view t = text;
        std::size_t i = 0;
        int order = 0;
        while (i < t.size()) {
            while (i < t.size() && (isSpace(static_cast<unsigned char>(t[i])) || t[i] == '}' || t[i] == ';')) ++i;
            if (i >= t.size()) break;
            if (t[i] == '@') {  // at-rules: up to ';' or over their block
                std::size_t j = i;
                while (j < t.size() && t[j] != ';' && t[j] != '{') ++j;
                if (j < t.size() && t[j] == '{') j = skipBlock(t, j);
                i = j + 1;
                continue;
            }
            const std::size_t open = t.find('{', i);
            if (open == std::string_view::npos) break;
            const std::size_t close = skipBlock(t, open);
            const std::string_view selectors = t.substr(i, open - i);
            const std::string_view block = t.substr(open + 1, std::min(close, t.size()) - open - 1);
            std::vector<Decl> decls;
            readDeclarations(block, decls);
            std::size_t s = 0;
            while (s <= selectors.size()) {
                std::size_t comma = selectors.find(',', s);
                if (comma == std::string_view::npos) comma = selectors.size();
                Rule r;
                if (readSelector(selectors.substr(s, comma - s), r)) {
                    r.order = order++;
                    r.decls = decls;
                    rules.push_back(std::move(r));
                }
                s = comma + 1;
            }
            i = close + 1;
        }
        std::stable_sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) {
            return a.specificity != b.specificity ? a.specificity < b.specificity : a.order < b.order;
        });
    }

    // The position of the '}' that closes the block opened at open (or the end).
    static std::size_t skipBlock(std::string_view t, std::size_t open) {
        int depth = 0;
        char quote = 0;
        for (std::size_t j = open; j < t.size(); ++j) {
            const char c = t[j];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') quote = c;
            else if (c == '{') ++depth;
            else if (c == '}' && --depth == 0) return j;
        }
        return t.size();
    }
};

bool hasClass(std::string_view classAttr, std::string_view cls) {
    std::size_t i = 0;
    while (i < classAttr.size()) {
        while (i < classAttr.size() && isSpace(static_cast<unsigned char>(classAttr[i]))) ++i;
        std::size_t j = i;
        while (j < classAttr.size() && !isSpace(static_cast<unsigned char>(classAttr[j]))) ++j;
        if (j > i && classAttr.substr(i, j - i) == cls) return true;
        i = j;
    }
    return false;
}

// A margin as declared: em values wait for the element's own font size.
struct Len {
    float v = 0;
    bool em = false;
};

struct Cascade {
    Computed c;
    Len top, bottom;
    bool ownUnderline = false;
};

float keywordSize(std::string_view v, float parent, bool& ok) {
    ok = true;
    if (v == "xx-small") return 9;
    if (v == "x-small") return 10;
    if (v == "small") return 13;
    if (v == "medium") return 16;
    if (v == "large") return 18;
    if (v == "x-large") return 24;
    if (v == "xx-large") return 32;
    if (v == "xxx-large") return 48;
    if (v == "larger") return parent * 1.2f;
    if (v == "smaller") return parent / 1.2f;
    ok = false;
    return parent;
}

void applyDecl(const Decl& d, const Computed& parent, Cascade& k) {
    Computed& c = k.c;
    const std::string& p = d.prop;
    const std::string& v = d.value;
    if (v == "inherit") return;  // the inherited ones already are; margins are rare
    if (p == "font-size") {
        bool ok = false;
        float size = keywordSize(v, parent.size, ok);
        if (!ok) {
            double x = 0;
            std::string_view unit;
            if (!parseNumber(v, x, unit)) return;
            if (unit == "px") size = float(x);
            else if (unit == "pt") size = float(x * 4 / 3);
            else if (unit == "em") size = float(x * parent.size);
            else if (unit == "rem") size = float(x * 16);
            else if (unit == "%") size = float(x * parent.size / 100);
            else return;
        }
        if (!(size > 0) || !std::isfinite(size)) return;
        c.size = std::min(size, 2000.0f);
    } else if (p == "font-family") {
        std::string_view raw = d.raw;
        // The first family: up to a comma outside quotes.
        std::size_t j = 0;
        char quote = 0;
        for (; j < raw.size(); ++j) {
            if (quote) {
                if (raw[j] == quote) quote = 0;
            } else if (raw[j] == '"' || raw[j] == '\'') quote = raw[j];
            else if (raw[j] == ',') break;
        }
        std::string_view f = trim(raw.substr(0, j));
        if (f.size() >= 2 && (f.front() == '"' || f.front() == '\'') && f.back() == f.front())
            f = trim(f.substr(1, f.size() - 2));
        else if (!f.empty() && (f.front() == '"' || f.front() == '\''))
            f = trim(f.substr(1));
        if (!f.empty()) c.family = f;
    } else if (p == "color") {
        std::uint32_t rgb = 0;
        if (parseColour(v, rgb)) c.rgb = rgb;
    } else if (p == "font-weight") {
        if (v == "bold" || v == "bolder") c.bold = true;
        else if (v == "normal") c.bold = false;
        else if (v == "lighter") c.bold = false;
        else {
            double x = 0;
            std::string_view unit;
            if (parseNumber(v, x, unit) && unit.empty() && x >= 1 && x <= 1000) c.bold = x >= 600;
        }
    } else if (p == "font-style") {
        if (v.starts_with("italic") || v.starts_with("oblique")) c.italic = true;
        else if (v == "normal") c.italic = false;
    } else if (p == "text-decoration" || p == "text-decoration-line") {
        if (v.find("underline") != std::string::npos) k.ownUnderline = true;
        else if (v == "none") k.ownUnderline = false;
    } else if (p == "font-variant" || p == "font-variant-caps") {
        if (v.find("small-caps") != std::string::npos) c.smallCaps = true;
        else if (v == "normal") c.smallCaps = false;
    } else if (p == "text-align") {
        if (v == "left" || v == "start" || v == "justify") c.align = Align::Left;
        else if (v == "center" || v == "-webkit-center") c.align = Align::Center;
        else if (v == "right" || v == "end") c.align = Align::Right;
    } else if (p == "white-space") {
        if (v == "pre" || v == "pre-wrap" || v == "break-spaces") c.pre = true;
        else if (v == "normal" || v == "nowrap" || v == "pre-line") c.pre = false;
    } else if (p == "display") {
        if (v == "none") c.hidden = true;
    } else if (p == "margin" || p == "margin-top" || p == "margin-bottom") {
        std::vector<Len> vals;
        std::size_t i = 0;
        while (i < v.size()) {
            while (i < v.size() && isSpace(static_cast<unsigned char>(v[i]))) ++i;
            std::size_t j = i;
            while (j < v.size() && !isSpace(static_cast<unsigned char>(v[j]))) ++j;
            if (j > i) {
                Len l;
                if (!parseLength(std::string_view(v).substr(i, j - i), l.v, l.em)) return;
                vals.push_back(l);
            }
            i = j;
        }
        if (vals.empty()) return;
        if (p == "margin-top") {
            if (vals.size() == 1) k.top = vals[0];
        } else if (p == "margin-bottom") {
            if (vals.size() == 1) k.bottom = vals[0];
        } else if (vals.size() <= 4) {
            k.top = vals[0];
            k.bottom = vals.size() >= 3 ? vals[2] : vals[0];
        }
    }
}

// The computed style of an element named tag (lower case) under parent.
Computed computeStyle(const Sheet& sheet, const Computed& parent, std::string_view tag, std::string_view classAttr,
                      std::string_view styleAttr, bool isBody) {
    Cascade k;
    k.c = parent;  // the inherited properties
    k.c.marginTop = k.c.marginBottom = 0;
    if (isBody) k.top = k.bottom = {8, false};
    if (tag == "p") k.top = k.bottom = {1, true};
    else if (tag == "b" || tag == "strong") k.c.bold = true;
    else if (tag == "i" || tag == "em") k.c.italic = true;
    else if (tag == "u" || tag == "ins") k.ownUnderline = true;
    for (const Rule& r : sheet.rules) {
        if (!r.tag.empty() && r.tag != tag) continue;
        bool all = true;
        for (const std::string& cls : r.classes)
            if (!hasClass(classAttr, cls)) {
                all = false;
                break;
            }
        if (!all) continue;
        for (const Decl& d : r.decls) applyDecl(d, parent, k);
    }
    if (!styleAttr.empty()) {
        std::vector<Decl> decls;
        readDeclarations(styleAttr, decls);
        for (const Decl& d : decls) applyDecl(d, parent, k);
    }
    k.c.underline = parent.underline || k.ownUnderline;
    k.c.hidden = parent.hidden || k.c.hidden;
    k.c.marginTop = k.top.em ? k.top.v * k.c.size : k.top.v;
    k.c.marginBottom = k.bottom.em ? k.bottom.v * k.c.size : k.bottom.v;
    return k.c;
}

// ---------------------------------------------------------------------------
// Elements

// What an element does besides carrying a style.
enum class Kind : std::uint8_t { Inline, Paragraph, Break, Void, RawText, Hidden, Ignored };

Kind kindOf(std::string_view t) {
    switch (t.size()) {
    case 1:
        if (t == "p") return Kind::Paragraph;
        break;
    case 2:
        if (t == "br") return Kind::Break;
        if (t == "hr") return Kind::Void;
        break;
    case 3:
        if (t == "img" || t == "wbr" || t == "col") return Kind::Void;
        if (t == "xmp") return Kind::RawText;
        if (t == "svg") return Kind::Hidden;
        break;
    case 4:
        if (t == "html" || t == "head" || t == "body") return Kind::Ignored;
        if (t == "meta" || t == "link" || t == "base" || t == "area") return Kind::Void;
        if (t == "math") return Kind::Hidden;
        break;
    case 5:
        if (t == "input" || t == "param" || t == "track" || t == "frame" || t == "image" || t == "embed")
            return Kind::Void;
        if (t == "style" || t == "title") return Kind::RawText;
        if (t == "video" || t == "audio") return Kind::Hidden;
        break;
    case 6:
        if (t == "source" || t == "keygen") return Kind::Void;
        if (t == "script" || t == "iframe") return Kind::RawText;
        if (t == "object" || t == "applet" || t == "canvas" || t == "select") return Kind::Hidden;
        break;
    case 7:
        if (t == "bgsound") return Kind::Void;
        if (t == "noembed") return Kind::RawText;
        break;
    case 8:
        if (t == "basefont") return Kind::Void;
        if (t == "textarea" || t == "noframes") return Kind::RawText;
        if (t == "template" || t == "frameset" || t == "datalist") return Kind::Hidden;
        break;
    default:
        break;
    }
    return Kind::Inline;
}

// A parsed tag.
struct Tag {
    bool complete = false;  // false: the page ends inside it (dropped)
    std::size_t end = 0;    // just after its '>'
    std::string_view name;  // as written
    std::string_view cls, style;
};

// Reads the tag whose name starts at h[i] (after "<" or "</").
Tag readTag(std::string_view h, std::size_t i) {
    Tag t;
    const std::size_t n = h.size();
    const std::size_t nameStart = i;
    while (i < n && !endsName(static_cast<unsigned char>(h[i]))) ++i;
    t.name = h.substr(nameStart, i - nameStart);
    bool haveCls = false, haveStyle = false;
    while (true) {
        while (i < n && (isSpace(static_cast<unsigned char>(h[i])) || h[i] == '/')) ++i;
        if (i >= n) return t;
        if (h[i] == '>') break;
        const std::size_t an = i++;
        while (i < n && !endsName(static_cast<unsigned char>(h[i])) && h[i] != '=') ++i;
        const std::string_view attr = h.substr(an, i - an);
        while (i < n && isSpace(static_cast<unsigned char>(h[i]))) ++i;
        std::string_view value;
        if (i < n && h[i] == '=') {
            ++i;
            while (i < n && isSpace(static_cast<unsigned char>(h[i]))) ++i;
            if (i >= n) return t;
            if (h[i] == '"' || h[i] == '\'') {
                const std::size_t close = h.find(h[i], i + 1);
                if (close == std::string_view::npos) return t;
                value = h.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const std::size_t vs = i;
                while (i < n && !isSpace(static_cast<unsigned char>(h[i])) && h[i] != '>') ++i;
                value = h.substr(vs, i - vs);
            }
        }
        if (!haveCls && ciEqual(attr, "class")) {
            haveCls = true;
            t.cls = value;
        } else if (!haveStyle && ciEqual(attr, "style")) {
            haveStyle = true;
            t.style = value;
        }
    }
    t.complete = true;
    t.end = i + 1;
    return t;
}

// Is there a "<p" start tag (p followed by a delimiter) at h[i]?
bool pStartAt(std::string_view h, std::size_t i) {
    return i + 2 < h.size() && h[i] == '<' && (h[i + 1] | 0x20) == 'p' && endsName(static_cast<unsigned char>(h[i + 2]));
}
bool pEndAt(std::string_view h, std::size_t i) {
    return i + 3 < h.size() && h[i] == '<' && h[i + 1] == '/' && (h[i + 2] | 0x20) == 'p' &&
           endsName(static_cast<unsigned char>(h[i + 3]));
}
bool brAt(std::string_view h, std::size_t i) {
    return i + 3 < h.size() && h[i] == '<' && (h[i + 1] | 0x20) == 'b' && (h[i + 2] | 0x20) == 'r' &&
           endsName(static_cast<unsigned char>(h[i + 3]));
}

// ---------------------------------------------------------------------------
// The parser

constexpr std::uint32_t kNoStyle = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kMaxDepth = 256;  // deeper inline elements are read as text of the deepest
constexpr std::size_t kMaxCached = 4096;

struct Shared {
    std::string_view html;
    Sheet sheet;
    Computed body;
};

struct Elem {
    Computed c;
    std::string_view name;   // as written, for end tags
    std::int32_t cacheId = -1;
    std::uint32_t styleId = kNoStyle;
};

struct LocalLine {
    std::uint32_t start, length;
    float gap;
    std::uint32_t style;
    Align align;
};
struct LocalRun {
    std::uint32_t start, style;
};

class Parser {
public:
    // The parser of a page from its start (head first). Its text goes to
    // region, which has room for room UTF-16 units (see ensure()).
    Parser(Shared& shared, char16_t* region, std::size_t room)
        : sh_(shared), h_(shared.html), buf_(region), bufEnd_(room) {}

    // A parser of a slice of the body that starts at pos in the state of a
    // line start: inside the paragraph whose start tag is at paraTag (npos:
    // no paragraph open).
    Parser(Shared& shared, std::size_t pos, std::size_t paraTag, char16_t* region, std::size_t room)
        : sh_(shared), h_(shared.html), buf_(region), bufEnd_(room) {
        pos_ = start_ = pos;
        enterBodyState();
        if (paraTag != std::string_view::npos) {
            const Tag t = readTag(h_, paraTag + 1);
            para_ = makeElem(body_, "p", t.name, t.cls, t.style);
            pOpen_ = true;
        }
        assumedPOpen_ = pOpen_;
        assumedPara_ = para_.c;
    }

    ~Parser() { std::free(spill_); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Reads the head, up to the first token of the body.
    void runPrologue() {
        while (!inBody_ && pos_ < h_.size()) step();
        if (!inBody_) enterBody({});  // a page with no body: the defaults
    }

    // Reads every token that starts before end.
    void run(std::size_t end) {
        end = std::min(end, h_.size());
        while (pos_ < end) step();
    }

    // The end of the page: the open block closes, the body's bottom margin.
    void finish() {
        closeBlock();
        pending_.add(body_.c.marginBottom);
    }

    // What a "<p" start does before opening its paragraph.
    void closeBlock() {
        if (lineOpen_) endLine();
        stack_.clear();
        pendingSpace_ = false;
        if (pOpen_) {
            if (!para_.c.hidden) pending_.add(para_.c.marginBottom);
            pOpen_ = false;
        }
    }

    // Reads one token.
    void step() {
        const std::size_t n = h_.size();
        if (h_[pos_] != '<') {
            const void* lt = std::memchr(h_.data() + pos_, '<', n - pos_);
            const std::size_t e = lt ? std::size_t(static_cast<const char*>(lt) - h_.data()) : n;
            text(pos_, e);
            pos_ = e;
            return;
        }
        const std::size_t i = pos_;
        if (i + 1 >= n) {
            text(i, n);  // a '<' at the very end is text
            pos_ = n;
            return;
        }
        const unsigned char c = static_cast<unsigned char>(h_[i + 1]);
        if (isAlpha(c)) {
            const Tag t = readTag(h_, i + 1);
            if (!t.complete) {
                pos_ = n;
                return;
            }
            pos_ = t.end;
            startTag(t);
            if (firstToken_) firstTokenWasP_ = lowerName(t.name) == "p";
            firstToken_ = false;
            return;
        }
        firstToken_ = false;
        if (c == '/') {
            if (i + 2 < n && isAlpha(static_cast<unsigned char>(h_[i + 2]))) {
                const Tag t = readTag(h_, i + 2);
                if (!t.complete) {
                    pos_ = n;
                    return;
                }
                pos_ = t.end;
                endTag(t.name);
            } else if (i + 2 < n && h_[i + 2] == '>') {
                pos_ = i + 3;
            } else {
                skipTo(i + 2, '>');
            }
            return;
        }
        if (c == '!') {
            if (h_.compare(i, 4, "<!--") == 0) {
                comment(i + 4);
            } else {
                skipTo(i + 2, '>');
            }
            return;
        }
        if (c == '?') {
            skipTo(i + 2, '>');
            return;
        }
        text(i, i + 1);  // a '<' that starts nothing
        pos_ = i + 1;
    }

    // --- state, for the joiner
    std::size_t pos() const { return pos_; }
    bool lineOpen() const { return lineOpen_; }

    // Whether this slice parser started in the state prev ended in.
    bool continues(const Parser& prev, bool atParagraph) const {
        if (prev.pos_ != start_ || !prev.inBody_) return false;
        if (atParagraph) return firstTokenWasP_;
        return prev.stack_.empty() && !prev.lineOpen_ && !prev.pendingSpace_ && prev.pending_ == Margin{} &&
               prev.pOpen_ == assumedPOpen_ && (!assumedPOpen_ || prev.para_.c == assumedPara_);
    }

    // --- output: outLen() units, the first regionLen() of them in the
    // region, the rest in spill()
    std::size_t outLen() const { return outLen_; }
    std::size_t regionLen() const { return spill_ ? regionLen_ : outLen_; }
    const char16_t* spill() const { return spill_; }
    // The room of the region (more when the slice after it is read again
    // by this parser).
    void setRegionRoom(std::size_t room) {
        if (!spill_) bufEnd_ = std::max(room, outLen_);
    }
    const std::vector<LocalLine>& lines() const { return lines_; }
    const std::vector<LocalRun>& runs() const { return runs_; }
    const std::vector<StyleKey>& styles() const { return styles_; }
    Margin firstPending() const { return firstPending_; }
    Margin pending() const { return pending_; }
    // Room for the lines and runs of about bytes of page.
    void reserveTables(std::size_t bytes) {
        lines_.reserve(bytes / 16 + 16);
        runs_.reserve(bytes / 8 + 16);
    }

private:
    // ---- tokens

    void skipTo(std::size_t from, char c) {
        const std::size_t e = h_.find(c, from);
        pos_ = e == std::string_view::npos ? h_.size() : e + 1;
    }

    void comment(std::size_t from) {
        // "<!-->" and "<!--->" end at once.
        if (h_.compare(from, 1, ">") == 0) {
            pos_ = from + 1;
            return;
        }
        if (h_.compare(from, 2, "->") == 0) {
            pos_ = from + 2;
            return;
        }
        std::size_t e = from;
        while (true) {
            e = h_.find("--", e);
            if (e == std::string_view::npos) {
                pos_ = h_.size();
                return;
            }
            std::size_t k = e + 2;
            while (k < h_.size() && h_[k] == '-') ++k;  // "--->" ends too
            if (k < h_.size() && h_[k] == '>') {
                pos_ = k + 1;
                return;
            }
            if (h_.compare(k, 2, "!>") == 0) {
                pos_ = k + 2;
                return;
            }
            e = k;
        }
    }

    // The content of a raw-text element ends at its end tag; none: at the end.
    std::size_t rawTextEnd(std::size_t from, std::string_view name, std::size_t& contentEnd) const {
        std::size_t i = from;
        while (true) {
            i = h_.find("</", i);
            if (i == std::string_view::npos) break;
            const std::size_t k = i + 2 + name.size();
            if (k <= h_.size() && ciEqual(h_.substr(i + 2, name.size()), name) &&
                (k == h_.size() || endsName(static_cast<unsigned char>(h_[k])))) {
                contentEnd = i;
                const std::size_t gt = h_.find('>', k);
                return gt == std::string_view::npos ? h_.size() : gt + 1;
            }
            i += 2;
        }
        contentEnd = h_.size();
        return h_.size();
    }

    // The lower-cased name (short names in a buffer).
    std::string_view lowerName(std::string_view name) {
        nameBuf_.assign(name);
        for (char& c : nameBuf_) c = lowerAscii(c);
        return nameBuf_;
    }

    void startTag(const Tag& t) {
        const std::string_view name = lowerName(t.name);
        const Kind kind = kindOf(name);
        if (!inBody_) {
            if (kind == Kind::RawText) {
                std::size_t contentEnd = 0;
                const std::size_t end = rawTextEnd(pos_, name, contentEnd);
                if (name == "style") {
                    sh_.sheet.text.append(h_.substr(pos_, contentEnd - pos_));
                    sh_.sheet.text.push_back('\n');
                }
                pos_ = end;
                return;
            }
            if (name == "html" || name == "head" || name == "meta" || name == "link" || name == "base" ||
                name == "basefont" || name == "bgsound" || name == "noscript")
                return;
            if (name == "body") {
                enterBody(t);
                return;
            }
            enterBody({});
        }
        switch (kind) {
        case Kind::Ignored:
        case Kind::Void:
            return;
        case Kind::RawText: {
            std::size_t contentEnd = 0;
            pos_ = rawTextEnd(pos_, lowerName(t.name), contentEnd);
            return;
        }
        case Kind::Break:
            lineBreak();
            return;
        case Kind::Paragraph:
            closeBlock();
            para_ = makeElem(body_, name, t.name, t.cls, t.style);
            pOpen_ = true;
            if (!para_.c.hidden) pending_.add(para_.c.marginTop);
            return;
        case Kind::Hidden:
        case Kind::Inline: {
            if (stack_.size() >= kMaxDepth) return;
            const Elem& parent = current();
            Elem e = makeElem(parent, name, t.name, t.cls, t.style);
            if (kind == Kind::Hidden) e.c.hidden = true;
            stack_.push_back(e);
            return;
        }
        }
    }

    void endTag(std::string_view rawName) {
        const std::string_view name = lowerName(rawName);
        if (name == "br") {  // "</br>" is a line break, as browsers have it
            if (!inBody_) enterBody({});
            lineBreak();
            return;
        }
        if (!inBody_) return;
        if (name == "p") {
            if (pOpen_) closeBlock();
            return;
        }
        for (std::size_t k = stack_.size(); k-- > 0;) {
            if (ciEqual(stack_[k].name, name)) {
                stack_.resize(k);
                return;
            }
        }
    }

    // ---- styles

    Elem& current() { return stack_.empty() ? (pOpen_ ? para_ : body_) : stack_.back(); }
    Elem& block() { return pOpen_ ? para_ : body_; }

    Elem makeElem(const Elem& parent, std::string_view name, std::string_view rawName, std::string_view cls,
                  std::string_view style) {
        Elem e;
        e.name = rawName;
        if (parent.cacheId >= 0) {
            keyBuf_.clear();
            keyBuf_.append(reinterpret_cast<const char*>(&parent.cacheId), sizeof parent.cacheId);
            keyBuf_.append(name).push_back('\0');
            keyBuf_.append(cls).push_back('\0');
            keyBuf_.append(style);
            const auto it = cache_.find(keyBuf_);
            if (it != cache_.end()) {
                e.c = cached_[std::size_t(it->second)];
                e.cacheId = it->second;
                e.styleId = cachedStyle_[std::size_t(it->second)];
                return e;
            }
        }
        e.c = computeStyle(sh_.sheet, parent.c, name, cls, style, false);
        if (parent.cacheId >= 0 && cached_.size() < kMaxCached) {
            e.cacheId = std::int32_t(cached_.size());
            cached_.push_back(e.c);
            cachedStyle_.push_back(kNoStyle);
            cache_.emplace(keyBuf_, e.cacheId);
        }
        return e;
    }

    std::uint32_t intern(const Computed& c) {
        const StyleKey k = keyOf(c);
        const auto [it, added] = styleIds_.try_emplace(k, std::uint32_t(styles_.size()));
        if (added) styles_.push_back(k);
        return it->second;
    }
    std::uint32_t styleOf(Elem& e) {
        if (e.styleId == kNoStyle) {
            e.styleId = intern(e.c);
            if (e.cacheId >= 0 && std::size_t(e.cacheId) < cachedStyle_.size()) cachedStyle_[std::size_t(e.cacheId)] = e.styleId;
        }
        return e.styleId;
    }

    void enterBody(const Tag& bodyTag) {
        sh_.sheet.build();
        Computed root;
        sh_.body = computeStyle(sh_.sheet, root, "body", bodyTag.cls, bodyTag.style, true);
        sh_.body.hidden = false;  // a hidden body would hide the whole page
        enterBodyState();
        pending_.add(body_.c.marginTop);
    }

    void enterBodyState() {
        inBody_ = true;
        body_.c = sh_.body;
        body_.cacheId = 0x7fffffff;  // the body's children are cached under this id
        body_.styleId = intern(body_.c);
    }

    // ---- output

    // Room for more units. The text never has more units than the page has
    // bytes read (an LF between lines stands for the line break's tag, a
    // kept space for its whitespace), so a region as large as the slice's
    // bytes plus a little holds a slice; what still does not fit goes on in
    // a spill buffer (a slice read on past its end, which then is read again).
    void ensure(std::size_t more) {
        if (outLen_ + more <= bufEnd_) return;
        if (!spill_) {
            regionLen_ = outLen_;
            const std::size_t cap = std::max<std::size_t>(more * 2, 64 * 1024);
            spill_ = static_cast<char16_t*>(std::malloc(cap * sizeof(char16_t)));
            if (!spill_) throw std::bad_alloc();
            buf_ = spill_;
            bufStart_ = outLen_;
            bufEnd_ = outLen_ + cap;
            return;
        }
        const std::size_t cap = std::max(outLen_ + more - bufStart_, (bufEnd_ - bufStart_) * 2);
        auto* p = static_cast<char16_t*>(std::realloc(spill_, cap * sizeof(char16_t)));
        if (!p) throw std::bad_alloc();
        spill_ = buf_ = p;
        bufEnd_ = bufStart_ + cap;
    }
    char16_t* at() { return buf_ + (outLen_ - bufStart_); }

    void beginLine() {
        ensure(1);
        if (!lines_.empty()) {
            *at() = u'\n';
            ++outLen_;
        }
        Elem& b = block();
        lineStart_ = outLen_;
        lineStyle_ = styleOf(b);
        lineAlign_ = b.c.align;
        if (!firstLineSeen_) {
            firstLineSeen_ = true;
            firstPending_ = pending_;
        }
        lineGap_ = pending_.value();
        pending_ = {};
        lineOpen_ = true;
    }

    void endLine() {
        lines_.push_back({std::uint32_t(lineStart_), std::uint32_t(outLen_ - lineStart_), lineGap_, lineStyle_,
                          lineAlign_});
        lineOpen_ = false;
        pendingSpace_ = false;
    }

    void lineBreak() {
        if (current().c.hidden) return;
        if (!lineOpen_) beginLine();
        endLine();
    }

    void put(char16_t u, std::uint32_t style) {
        if (style != curRun_) {
            runs_.push_back({std::uint32_t(outLen_), style});
            curRun_ = style;
        }
        *at() = u;
        ++outLen_;
    }

    // Before a character that shows: the line begins, or a pending space is written.
    void beforeContent() {
        if (!lineOpen_) {
            beginLine();
        } else if (pendingSpace_) {
            pendingSpace_ = false;
            if (pendingSpaceStyle_ == kNoStyle) pendingSpaceStyle_ = intern(pendingSpaceComputed_);
            ensure(1);
            put(u' ', pendingSpaceStyle_);
        }
    }

    void collapsibleSpace(Elem& e) {
        if (!lineOpen_ || pendingSpace_) return;
        pendingSpace_ = true;
        pendingSpaceStyle_ = e.styleId;
        if (pendingSpaceStyle_ == kNoStyle) pendingSpaceComputed_ = e.c;
    }

    // A code point that came from a character reference or a multi-byte sequence.
    void putCodePoint(char32_t cp, Elem& e) {
        if (cp < 0x80 && isSpace(static_cast<unsigned char>(cp))) {
            whitespace(static_cast<unsigned char>(cp), e);
            return;
        }
        beforeContent();
        ensure(2);
        const std::uint32_t s = styleOf(e);
        if (cp < 0x10000) {
            put(char16_t(cp), s);
        } else {
            cp -= 0x10000;
            put(char16_t(0xD800 + (cp >> 10)), s);
            put(char16_t(0xDC00 + (cp & 0x3FF)), s);
        }
    }

    // A whitespace character (a CR before an LF has been passed over).
    void whitespace(unsigned char c, Elem& e) {
        if (!e.c.pre || c == '\f') {
            collapsibleSpace(e);
            return;
        }
        if (c == '\n' || c == '\r') {
            lineBreak();
            return;
        }
        beforeContent();
        ensure(1);
        put(char16_t(c), styleOf(e));
    }

    // The text h[a, b) (no '<' in it but maybe at a).
    void text(std::size_t a, std::size_t b) {
        if (!inBody_) {
            bool blank = true;
            for (std::size_t k = a; k < b && blank; ++k) blank = isSpace(static_cast<unsigned char>(h_[k]));
            if (blank) return;
            enterBody({});
        }
        Elem& e = current();
        if (e.c.hidden) return;
        const auto* p = reinterpret_cast<const unsigned char*>(h_.data()) + a;
        const auto* end = reinterpret_cast<const unsigned char*>(h_.data()) + b;
        while (p < end) {
            const unsigned char c = *p;
            if (c < 0x80) {
                if (c > ' ' && c != '&') {
                    beforeContent();
                    const std::uint32_t s = styleOf(e);
                    if (s != curRun_) {
                        runs_.push_back({std::uint32_t(outLen_), s});
                        curRun_ = s;
                    }
                    // The plain ASCII stretch at once.
                    ensure(std::size_t(end - p));
                    char16_t* const w0 = at();
                    char16_t* w = w0;
                    do {
                        *w++ = *p++;
                    } while (p < end && *p > ' ' && *p < 0x80 && *p != '&');
                    outLen_ += std::size_t(w - w0);
                    continue;
                }
                if (c == '&') {
                    p = entity(p, end, e);
                    continue;
                }
                if (isSpace(c)) {
                    if (c == '\r' && e.c.pre && p + 1 < end && p[1] == '\n') ++p;  // CR LF: one line end
                    whitespace(c, e);
                    ++p;
                    continue;
                }
                // Other control characters show as they are; NUL as U+FFFD.
                putCodePoint(c == 0 ? 0xFFFD : c, e);
                ++p;
                continue;
            }
            putCodePoint(decodeUtf8(p), e);
        }
    }

    // One code point of UTF-8 at p (advanced); an invalid byte is U+FFFD. (No
    // sequence holds a '<', so reading on past the text's end changes nothing.)
    char32_t decodeUtf8(const unsigned char*& p) const {
        std::size_t i = std::size_t(p - reinterpret_cast<const unsigned char*>(h_.data()));
        const char32_t cp = utf8::decode(h_, i);
        p = reinterpret_cast<const unsigned char*>(h_.data()) + i;
        return cp;
    }

    // A character reference at p ('&'); returns the position after what was read.
    const unsigned char* entity(const unsigned char* p, const unsigned char* end, Elem& e) {
        const unsigned char* q = p + 1;
        if (q < end && *q == '#') {
            ++q;
            const bool hex = q < end && (*q | 0x20) == 'x';
            if (hex) ++q;
            const unsigned char* digits = q;
            std::uint32_t v = 0;
            while (q < end && (hex ? hexValue(char(*q)) >= 0 : isDigit(*q))) {
                v = std::min<std::uint32_t>(v * (hex ? 16 : 10) + std::uint32_t(hexValue(char(*q))), 0x110000);
                ++q;
            }
            if (q != digits) {
                if (q < end && *q == ';') ++q;
                const bool bad = v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF);
                putCodePoint(bad ? 0xFFFD : char32_t(v), e);
                return q;
            }
        } else {
            while (q < end && q - p <= 8 && (isAlpha(*q) || isDigit(*q))) ++q;
            if (q < end && *q == ';') {
                const std::string_view name(reinterpret_cast<const char*>(p + 1), std::size_t(q - p - 1));
                char32_t cp = 0;
                if (name == "lt") cp = '<';
                else if (name == "gt") cp = '>';
                else if (name == "amp") cp = '&';
                else if (name == "quot") cp = '"';
                else if (name == "apos") cp = '\'';
                else if (name == "nbsp") cp = 0xA0;
                if (cp) {
                    putCodePoint(cp, e);
                    return q + 1;
                }
            }
        }
        putCodePoint('&', e);  // not a reference: the '&' as written, the rest as text
        return p + 1;
    }

    Shared& sh_;
    std::string_view h_;
    std::size_t pos_ = 0, start_ = 0;
    bool inBody_ = false;

    // blocks and elements
    Elem body_, para_;
    bool pOpen_ = false;
    std::vector<Elem> stack_;
    bool assumedPOpen_ = false;
    Computed assumedPara_;
    bool firstToken_ = true, firstTokenWasP_ = false;

    // the line
    bool lineOpen_ = false;
    bool pendingSpace_ = false;
    std::uint32_t pendingSpaceStyle_ = kNoStyle;
    Computed pendingSpaceComputed_;
    std::size_t lineStart_ = 0;
    float lineGap_ = 0;
    std::uint32_t lineStyle_ = 0;
    Align lineAlign_ = Align::Left;
    Margin pending_, firstPending_;
    bool firstLineSeen_ = false;

    // output
    char16_t* buf_ = nullptr;  // holds the units from logical offset bufStart_
    std::size_t bufStart_ = 0, bufEnd_ = 0;
    std::size_t outLen_ = 0;
    std::size_t regionLen_ = 0;   // after a spill: what the region holds
    char16_t* spill_ = nullptr;
    std::vector<LocalLine> lines_;
    std::vector<LocalRun> runs_;
    std::uint32_t curRun_ = kNoStyle;

    // styles
    std::vector<StyleKey> styles_;
    std::unordered_map<StyleKey, std::uint32_t, StyleKeyHash> styleIds_;
    std::unordered_map<std::string, std::int32_t> cache_;
    std::vector<Computed> cached_;
    std::vector<std::uint32_t> cachedStyle_;  // their interned styles, once used
    std::string keyBuf_, nameBuf_;
};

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
QThreadPool& pool() {
    static QThreadPool threads;
    return threads;
}

int threadCount(int threads) { return threads > 0 ? threads : std::max(1, QThread::idealThreadCount()); }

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

constexpr std::size_t kPage = 4096;

// Touches every memory page of [p, p + bytes) once, on several threads (a
// write that keeps the byte as it is).
void prefault(void* p, std::size_t bytes, int threads) {
    if (bytes < (1u << 20) || threads <= 1) return;
    auto* b = static_cast<unsigned char*>(p);
    constexpr std::size_t chunk = 1u << 20;
    parallelFor((bytes + chunk - 1) / chunk, threads, [&](std::size_t k) {
        const std::size_t end = std::min(bytes, (k + 1) * chunk);
        for (std::size_t i = k * chunk; i < end; i += kPage) __atomic_fetch_or(b + i, 0, __ATOMIC_RELAXED);
    });
}

// Gives back the memory pages that hold only [p, p + bytes).
void release(void* p, std::size_t bytes) {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t from = (a + kPage - 1) / kPage * kPage, to = (a + bytes) / kPage * kPage;
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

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
        bool dropFirstRun = false;
    };
    std::vector<Place> places(batches.size());
    std::size_t textLen = 0, lineCount = 0, runCount = 0;
    Margin carry;
    int lastRun = -1;
    bool remapsMerge = keys.size() < ids.size();  // ids past the range share the body's
    for (std::size_t b = 0; b < batches.size(); ++b) {
        const Parser& p = *batches[b].parser;
        if (p.lines().empty()) {
            carry.add(p.pending());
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
        for (const LocalLine& x : p.lines()) *l++ = {base + x.start, x.length, x.gap, remap[x.style], x.align};
        page.lines[at.line].gapBefore = at.firstGap;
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

// ---------------------------------------------------------------------------
// Find

// Simple case folding of the Basic Multilingual Plane, from the case module.
const std::vector<char32_t>& bmpFold() {
    static const std::vector<char32_t> table = [] {
        std::vector<char32_t> t(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c)
            t[c] = (c >= 0xD800 && c <= 0xDFFF) ? c : casefold::foldChar(c);
        return t;
    }();
    return table;
}

// The code point at s[i] (a lone surrogate stands for itself); i is advanced.
inline char32_t codePointAt(const char16_t* s, qsizetype n, qsizetype& i) {
    const char16_t u = s[i++];
    if (u >= 0xD800 && u <= 0xDBFF && i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
        return 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(s[i++]) - 0xDC00);
    return u;
}

// ---------------------------------------------------------------------------
// Clipboard HTML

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

// ---------------------------------------------------------------------------
// Public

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
    const std::size_t target = p->pos() + std::min(bodyBytes, html.size() - p->pos());
    while (p->pos() < html.size()) {
        p->step();
        if (p->pos() >= target && !p->lineOpen()) break;
    }
    const bool complete = p->pos() >= html.size();
    if (complete) p->finish();
    std::vector<Batch> batches;
    batches.push_back({std::move(p), 0});
    return assemble(batches, text, complete, 1);
}

Match find(const Page& page, QStringView needle, qsizetype from) {
    std::vector<char32_t> folded;
    {
        const auto* s = reinterpret_cast<const char16_t*>(needle.utf16());
        for (qsizetype i = 0; i < needle.size();) folded.push_back(casefold::foldChar(codePointAt(s, needle.size(), i)));
    }
    if (folded.empty()) return {};
    const auto* t = reinterpret_cast<const char16_t*>(page.text.utf16());
    const qsizetype n = page.text.size();
    from = std::clamp<qsizetype>(from, 0, n);
    const std::vector<char32_t>& fold = bmpFold();
    const auto foldOf = [&](char32_t c) { return c < 0x10000 ? fold[c] : casefold::foldChar(c); };

    // The match that starts at i, or -1.
    const auto matchAt = [&](qsizetype i) -> qsizetype {
        for (char32_t want : folded) {
            if (i >= n) return -1;
            if (foldOf(codePointAt(t, n, i)) != want) return -1;
        }
        return i;
    };
    const char32_t first = folded.front();
    const auto scan = [&](qsizetype a, qsizetype b) -> Match {
        if (first < 0x10000) {
            const char32_t* f = fold.data();
            for (qsizetype i = a; i < b; ++i) {
                if (f[t[i]] != first) continue;
                const char16_t u = t[i];
                if (u >= 0xDC00 && u <= 0xDFFF && i > 0 && t[i - 1] >= 0xD800 && t[i - 1] <= 0xDBFF) continue;
                const qsizetype e = matchAt(i);
                if (e >= 0) return {i, e};
            }
        } else {
            for (qsizetype i = a; i < b; ++i) {
                if (t[i] < 0xD800 || t[i] > 0xDBFF) continue;
                const qsizetype e = matchAt(i);
                if (e >= 0) return {i, e};
            }
        }
        return {};
    };
    Match m = scan(from, n);
    if (!m.found()) m = scan(0, from);
    return m;
}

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

std::size_t lineAt(const Page& page, qsizetype pos) {
    if (page.lines.empty() || pos <= 0) return 0;
    const auto it = std::upper_bound(page.lines.begin(), page.lines.end(), pos,
                                     [](qsizetype p, const Line& l) { return p < qsizetype(l.start); });
    return std::size_t(it - page.lines.begin()) - 1;
}

std::size_t runAt(const Page& page, qsizetype pos) {
    if (page.runs.empty() || pos <= 0) return 0;
    const auto it = std::upper_bound(page.runs.begin(), page.runs.end(), pos,
                                     [](qsizetype p, const Run& r) { return p < qsizetype(r.start); });
    return std::size_t(it - page.runs.begin()) - 1;
}

} // namespace tarsivel::pagemodel
