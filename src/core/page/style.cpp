// The style sheet of a page and the cascade: the rules of the head's
// <style> elements, read into selectors and declarations, and the computed
// style of each element from them, its style attribute and the HTML
// defaults.
#include "core/page/style.h"

#include "core/page/chars.h"

#include <charconv>
#include <cmath>

namespace tarsivel::pagemodel {

namespace {

// CSS named colours.
struct NamedColour {
    std::string_view name;
    // The colour packed as 0xRRGGBB, red in the high byte, the same layout parseColour builds for
    // hex and rgb() values.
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
// The table must stay sorted by name because parseColour finds names with a binary search
// (std::lower_bound); adding an entry out of order fails this check at compile time.
static_assert(std::is_sorted(std::begin(kColours), std::end(kColours),
                             [](const NamedColour& a, const NamedColour& b) { return a.name < b.name; }));

} // namespace

// Returns the digit's value 0 to 15, either case accepted, or -1 for any other character, which
// callers use to reject a whole colour.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

namespace {

// Splits a trimmed value into a leading number and the rest as its unit, e.g. "1.5em" gives v =
// 1.5 and unit "em"; false if no number starts the value, so an empty string fails.
bool parseNumber(std::string_view s, double& v, std::string_view& unit) {
    s = trim(s);
    const char* b = s.data();
    const char* e = b + s.size();
    // std::from_chars does not accept a leading '+', so it is stepped over here; a leading '-' is
    // left for from_chars.
    if (b != e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc()) return false;
    // The unit is everything after the number, with no separator allowed: "12 px" gives the unit "
    // px", which callers reject.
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
        // Three or four digits: each digit is widened by 17, e.g. 'a' is 10 * 17 = 170 = 0xaa, so
        // "#fa0" becomes 0xffaa00; a fourth (alpha) digit is not read.
        if (hex.size() == 3 || hex.size() == 4) {
            rgb = 0;
            for (int k = 0; k < 3; ++k) rgb = (rgb << 8) | std::uint32_t(hexValue(hex[k]) * 17);
            return true;
        }
        // Six or eight digits: the first six are shifted in four bits at a time, so any alpha pair
        // is dropped.
        if (hex.size() == 6 || hex.size() == 8) {
            rgb = 0;
            for (int k = 0; k < 6; ++k) rgb = (rgb << 4) | std::uint32_t(hexValue(hex[k]));
            return true;
        }
        return false;
    }
    if (v.starts_with("rgb(") || v.starts_with("rgba(")) {
        // Both prefixes contain '(', so open is always found; a missing or misplaced ')' makes the
        // colour invalid.
        const std::size_t open = v.find('('), close = v.rfind(')');
        if (close == std::string_view::npos || close < open) return false;
        std::string_view args = v.substr(open + 1, close - open - 1);
        std::uint32_t out = 0;
        for (int k = 0; k < 3; ++k) {
            // Components may be separated by commas, spaces or '/', so "rgb(1 2 3)" and
            // "rgb(1,2,3)" both work.
            const std::size_t cut = args.find_first_of(", /");
            std::string_view a = trim(args.substr(0, cut));
            double x = 0;
            std::string_view unit;
            if (!parseNumber(a, x, unit)) return false;
            // Percentages scale to 0..255, e.g. 50% gives 127.5, which the clamp and +0.5 round to
            // 128 = 0x80.
            if (unit == "%") x = x * 255 / 100;
            else if (!unit.empty()) return false;
            out = (out << 8) | std::uint32_t(std::clamp(x, 0.0, 255.0) + 0.5);
            // Running out of separators before the third component means too few values; after the
            // third the loop ends, so a fourth (alpha) value is ignored.
            if (cut == std::string_view::npos) {
                if (k < 2) return false;
                break;
            }
            // Skips the separator run, so ", " between values does not leave an empty component.
            args = args.substr(cut + 1);
            while (!args.empty() && (args.front() == ',' || isSpace(static_cast<unsigned char>(args.front()))))
                args.remove_prefix(1);
        }
        rgb = out;
        return true;
    }
    const auto* it = std::lower_bound(std::begin(kColours), std::end(kColours), v,
                                      [](const NamedColour& c, std::string_view n) { return c.name < n; });
    // lower_bound finds the first name not below v; only an exact match counts, so a prefix such
    // as "dark" is rejected.
    if (it == std::end(kColours) || it->name != v) return false;
    rgb = it->rgb;
    return true;
}

// A length: px, pt, em, rem or a bare 0. emOut tells whether it is in em.
bool parseLength(std::string_view v, float& out, bool& em) {
    double x = 0;
    std::string_view unit;
    // "auto" is taken as a zero length in px.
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
    // em values come back as a factor, e.g. "1.5em" gives 1.5 with em set, and are scaled by the
    // caller; pt converts at 4/3, so 12pt is 16px, and rem uses a fixed 16px. The range check
    // rejects infinities and huge values.
    return std::isfinite(out) && std::abs(out) < 1e6f;
}

// Splits a declaration block at ';' outside quotes and parentheses.
void readDeclarations(std::string_view block, std::vector<Decl>& out) {
    std::size_t i = 0;
    // The condition is <=, so the text after the last ';' is read too; empty pieces have no ':'
    // and are dropped.
    while (i <= block.size()) {
        std::size_t j = i;
        char quote = 0;
        int depth = 0;
        // A ';' inside quotes or parentheses does not end the declaration, so a value such as
        // url("a;b") stays whole; an unclosed quote runs to the end of the block.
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
            // A trailing "!important", in any case, is removed from the value; the declaration
            // then applies at its rule's place like any other.
            if (value.size() >= 10) {
                const std::string tail = lowered(value.substr(value.size() - 10));
                if (tail == "!important") value = trim(value.substr(0, value.size() - 10));
            }
            // Both the lower-cased and the as-written value are kept; raw is a view into block, so
            // block must outlive the Decl.
            if (!prop.empty() && !value.empty()) out.push_back({lowered(prop), lowered(value), value});
        }
        // j is block.size() after the last piece, so i goes past the end and the loop stops.
        i = j + 1;
    }
}

// Bytes from 0x80 up are accepted, so UTF-8 encoded names pass as name characters.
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
    // A leading '*' matches any element; a selector starting with '.' also gets an empty tag,
    // since no name characters are read.
    if (s[0] == '*') i = 1;
    else
        while (i < s.size() && isNameChar(s[i])) ++i;
    // The tag is lower-cased to match the lower-case tag given to computeStyle; class names keep
    // their case and are compared exactly.
    r.tag = s[0] == '*' ? std::string() : lowered(s.substr(0, i));
    while (i < s.size()) {
        // Any character other than '.' after the tag, such as '#', ':', '[' or a space before
        // another name, rejects the selector.
        if (s[i] != '.') return false;
        std::size_t j = ++i;
        while (j < s.size() && isNameChar(s[j])) ++j;
        if (j == i) return false;
        r.classes.emplace_back(s.substr(i, j - i));
        i = j;
    }
    // Classes weigh 256 each and a tag weighs 1, e.g. "p.note.big" gives 2 * 256 + 1 = 513 and
    // ".x" gives 256, so any class outranks a bare tag.
    r.specificity = int(r.classes.size()) * 256 + (r.tag.empty() ? 0 : 1);
    return true;
}

} // namespace


// Comments are blanked in place rather than cut out, so positions in text do not shift, and
// Decl.raw views keep pointing into text; text must not be changed or reallocated once rules
// exist. An unclosed comment blanks the rest of the text.
void Sheet::build() {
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
        // Stray '}' and ';' between rules were skipped above, so leftover closers do not start a
        // selector.
        if (i >= t.size()) break;
        if (t[i] == '@') {  // at-rules: up to ';' or over their block
            std::size_t j = i;
            while (j < t.size() && t[j] != ';' && t[j] != '{') ++j;
            // An at-rule with a block, such as @media, is skipped whole, rules inside included.
            if (j < t.size() && t[j] == '{') j = skipBlock(t, j);
            i = j + 1;
            continue;
        }
        // Text with no further '{' cannot hold a rule, so reading stops.
        const std::size_t open = t.find('{', i);
        if (open == std::string_view::npos) break;
        const std::size_t close = skipBlock(t, open);
        const std::string_view selectors = t.substr(i, open - i);
        // An unclosed block makes close t.size(), so the block runs to the end and the outer loop
        // ends after it.
        const std::string_view block = t.substr(open + 1, std::min(close, t.size()) - open - 1);
        std::vector<Decl> decls;
        readDeclarations(block, decls);
        std::size_t s = 0;
        // Each comma-separated selector becomes its own Rule with a copy of the declarations; a
        // selector that cannot be read drops only itself, not its neighbours.
        while (s <= selectors.size()) {
            std::size_t comma = selectors.find(',', s);
            if (comma == std::string_view::npos) comma = selectors.size();
            Rule r;
            if (readSelector(selectors.substr(s, comma - s), r)) {
                // order counts accepted selectors across the sheet and is the tie-breaker between
                // rules of equal specificity.
                r.order = order++;
                r.decls = decls;
                rules.push_back(std::move(r));
            }
            s = comma + 1;
        }
        i = close + 1;
    }
    // Sorting by specificity, then order, puts the rules in the order computeStyle applies them,
    // so later entries win. For ".a{color:red} p{color:blue}" the p rule (1) sorts before .a
    // (256), and an element p class="a" ends up red.
    std::stable_sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) {
        return a.specificity != b.specificity ? a.specificity < b.specificity : a.order < b.order;
    });
}

// Counts braces from the '{' at open, which takes depth to 1, and returns the '}' that brings it
// back to 0; braces inside quotes do not count. An unclosed block returns t.size().
std::size_t Sheet::skipBlock(std::string_view t, std::size_t open) {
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

namespace {

// Tests whether cls is one of the whitespace-separated tokens of classAttr, compared exactly and
// case-sensitively, so "note" does not match "notes".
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
    // A px value, or an em factor when em is set.
    float v = 0;
    bool em = false;
};

// Gathers one element's style while declarations are applied: margins stay as declared until the
// final font size is known, and the element's own underline is kept apart from the inherited one.
struct Cascade {
    Computed c;
    Len top, bottom;
    // computeStyle ORs this with the parent's underline, so "text-decoration: none" clears only
    // the element's own underline, not an inherited one.
    bool ownUnderline = false;
};

// Keywords map to fixed px sizes; larger and smaller scale the parent's size by 1.2, e.g. 16 gives
// 19.2 or about 13.3. ok false means the value is not a keyword and the returned parent size is
// not used.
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

// Applies one declaration to k; values it cannot read are ignored and leave the earlier value, and
// properties not listed here are ignored.
void applyDecl(const Decl& d, const Computed& parent, Cascade& k) {
    Computed& c = k.c;
    const std::string& p = d.prop;
    const std::string& v = d.value;
    // k.c starts as a copy of the parent, so skipping "inherit" keeps the parent's value for
    // inherited properties; margins keep the element's defaults.
    if (v == "inherit") return;  // the inherited ones already are; margins are rare
    if (p == "font-size") {
        bool ok = false;
        // em and % are relative to the parent's size: 1.5em under 16px gives 24px and 50% gives
        // 8px; a bare number without a unit is rejected.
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
        // Zero, negative and NaN sizes are dropped; large sizes are capped at 2000px.
        if (!(size > 0) || !std::isfinite(size)) return;
        c.size = std::min(size, 2000.0f);
    } else if (p == "font-family") {
        // The as-written text is used so the family keeps its case; c.family then views the sheet
        // text or the style attribute.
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
        // Only the first family counts, e.g. "\"Times New Roman\", serif" gives Times New Roman; a
        // lone opening quote is also removed.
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
            // A numeric weight of 600 or more is bold, e.g. 550 is not; bolder and lighter set a
            // fixed value, not one relative to the parent.
            if (parseNumber(v, x, unit) && unit.empty() && x >= 1 && x <= 1000) c.bold = x >= 600;
        }
    } else if (p == "font-style") {
        if (v.starts_with("italic") || v.starts_with("oblique")) c.italic = true;
        else if (v == "normal") c.italic = false;
    } else if (p == "text-decoration" || p == "text-decoration-line") {
        // Any value containing "underline", such as "underline dotted", sets it; only "none"
        // clears it.
        if (v.find("underline") != std::string::npos) k.ownUnderline = true;
        else if (v == "none") k.ownUnderline = false;
    } else if (p == "font-variant" || p == "font-variant-caps") {
        if (v.find("small-caps") != std::string::npos) c.smallCaps = true;
        else if (v == "normal") c.smallCaps = false;
    } else if (p == "text-align") {
        // justify is drawn as left alignment.
        if (v == "left" || v == "start" || v == "justify") c.align = Align::Left;
        else if (v == "center" || v == "-webkit-center") c.align = Align::Center;
        else if (v == "right" || v == "end") c.align = Align::Right;
    } else if (p == "white-space") {
        if (v == "pre" || v == "pre-wrap" || v == "break-spaces") c.pre = true;
        else if (v == "normal" || v == "nowrap" || v == "pre-line") c.pre = false;
    } else if (p == "display") {
        // Only "none" is acted on; other display values leave hidden as it was.
        if (v == "none") c.hidden = true;
    } else if (p == "margin" || p == "margin-top" || p == "margin-bottom") {
        // Every whitespace-separated token must parse as a length, or the whole declaration is
        // dropped.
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
            // margin-top and margin-bottom take exactly one value; more are ignored.
            if (vals.size() == 1) k.top = vals[0];
        } else if (p == "margin-bottom") {
            if (vals.size() == 1) k.bottom = vals[0];
        } else if (vals.size() <= 4) {
            k.top = vals[0];
            // In the shorthand the third value is the bottom, and with one or two values the first
            // serves for both: "1em 2px 3px" gives top 1em, bottom 3px, and "1px 2px" gives 1px
            // for both. More than four values are ignored.
            k.bottom = vals.size() >= 3 ? vals[2] : vals[0];
        }
    }
}

} // namespace

Computed computeStyle(const Sheet& sheet, const Computed& parent, std::string_view tag, std::string_view classAttr,
                      std::string_view styleAttr, bool isBody) {
    Cascade k;
    // Starting from the parent's style gives inheritance of every field, including hidden, which
    // is then overwritten only where the element says otherwise.
    k.c = parent;  // the inherited properties
    // Margins are not inherited, so they start at zero before the element's defaults.
    k.c.marginTop = k.c.marginBottom = 0;
    // Built-in defaults come first so that sheet rules and the style attribute can override them:
    // body gets 8px, p gets 1em above and below.
    if (isBody) k.top = k.bottom = {8, false};
    if (tag == "p") k.top = k.bottom = {1, true};
    else if (tag == "b" || tag == "strong") k.c.bold = true;
    else if (tag == "i" || tag == "em") k.c.italic = true;
    else if (tag == "u" || tag == "ins") k.ownUnderline = true;
    // Rules are in ascending specificity and order, so a later matching rule overwrites an earlier
    // one; a rule matches when its tag is empty or equal and every one of its classes is present.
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
    // The style attribute is applied after all sheet rules, so it wins over them.
    if (!styleAttr.empty()) {
        std::vector<Decl> decls;
        readDeclarations(styleAttr, decls);
        for (const Decl& d : decls) applyDecl(d, parent, k);
    }
    // Underline and hidden are ORed with the parent's, so a child can never turn off either one
    // once an ancestor sets it.
    k.c.underline = parent.underline || k.ownUnderline;
    k.c.hidden = parent.hidden || k.c.hidden;
    // em margins use the element's final font size, e.g. a p with font-size 20px gets 20px
    // margins.
    k.c.marginTop = k.top.em ? k.top.v * k.c.size : k.top.v;
    k.c.marginBottom = k.bottom.em ? k.bottom.v * k.c.size : k.bottom.v;
    return k.c;
}

} // namespace tarsivel::pagemodel
