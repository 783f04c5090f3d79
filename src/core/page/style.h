#pragma once
// Computed styles and the style sheet of a page (see style.cpp), and how
// vertical margins collapse.
#include "core/page/page.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarsivel::pagemodel {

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

} // namespace tarsivel::pagemodel
