// Find in page, and the line and run at an offset.
#include "core/page/chars.h"
#include "core/page/page.h"
#include "core/util/casefold.h"
#include "core/util/utf16.h"

#include <vector>

namespace tarsivel::pagemodel {

namespace {

// Simple case folding of the Basic Multilingual Plane, from the case module.
const std::vector<char32_t>& bmpFold() {
    // Built once, on the first call, with 65536 entries indexed by UTF-16 unit, so each BMP
    // character folds with one lookup. Surrogate units map to themselves, so half of a pair never
    // folds into a letter.
    static const std::vector<char32_t> table = [] {
        std::vector<char32_t> t(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c)
            t[c] = utf16::isSurrogate(char16_t(c)) ? c : casefold::foldChar(c);
        return t;
    }();
    return table;
}

} // namespace

Match find(const Page& page, QStringView needle, qsizetype from) {
    std::vector<char32_t> folded;
    {
        // The needle is folded code point by code point, so a surrogate pair in it becomes one
        // supplementary code point.
        const auto* s = reinterpret_cast<const char16_t*>(needle.utf16());
        for (qsizetype i = 0; i < needle.size();) folded.push_back(casefold::foldChar(utf16::next(s, needle.size(), i)));
    }
    if (folded.empty()) return {};
    const auto* t = reinterpret_cast<const char16_t*>(page.text.utf16());
    const qsizetype n = page.text.size();
    // A start outside the text is clamped. A from past the end scans nothing in the first pass and
    // the whole text in the wrap-around pass.
    from = std::clamp<qsizetype>(from, 0, n);
    const std::vector<char32_t>& fold = bmpFold();
    const auto foldOf = [&](char32_t c) { return c < 0x10000 ? fold[c] : casefold::foldChar(c); };

    // The match that starts at i, or -1.
    const auto matchAt = [&](qsizetype i) -> qsizetype {
        // Returns the offset just after the last matched unit. For example, needle "Ab" folds to
        // a, b; against text "xAB" at i = 1 both units fold equal, and it returns 3.
        for (char32_t want : folded) {
            if (i >= n) return -1;
            if (foldOf(utf16::next(t, n, i)) != want) return -1;
        }
        return i;
    };
    const char32_t first = folded.front();
    const auto scan = [&](qsizetype a, qsizetype b) -> Match {
        // A BMP first character lets each unit be screened by one table lookup before the full
        // compare. A supplementary one can only start at a high surrogate.
        if (first < 0x10000) {
            const char32_t* f = fold.data();
            for (qsizetype i = a; i < b; ++i) {
                if (f[t[i]] != first) continue;
                // A unit that folds to the first character but is the low half of a pair is
                // skipped, so no match starts inside a pair.
                if (utf16::splitsPair(t, n, i)) continue;
                const qsizetype e = matchAt(i);
                if (e >= 0) return {i, e};
            }
        } else {
            for (qsizetype i = a; i < b; ++i) {
                if (!utf16::isHighSurrogate(t[i])) continue;
                const qsizetype e = matchAt(i);
                if (e >= 0) return {i, e};
            }
        }
        return {};
    };
    // First from the offset to the end, then from the start up to it. A match found in the second
    // pass can still end past from.
    Match m = scan(from, n);
    if (!m.found()) m = scan(0, from);
    return m;
}

std::size_t lineAt(const Page& page, qsizetype pos) {
    if (page.lines.empty() || pos <= 0) return 0;
    // upper_bound finds the first line that starts after pos, and the line before it holds pos.
    // For example, with lines starting at 0, 5 and 9 and pos 7, the search stops at index 2 and 1
    // is returned.
    const auto it = std::upper_bound(page.lines.begin(), page.lines.end(), pos,
                                     [](qsizetype p, const Line& l) { return p < qsizetype(l.start); });
    return std::size_t(it - page.lines.begin()) - 1;
}

std::size_t runAt(const Page& page, qsizetype pos) {
    if (page.runs.empty() || pos <= 0) return 0;
    // Same search over run starts. For example, with runs at 0 and 4, pos 4 gives run 1 and pos 3
    // gives run 0.
    const auto it = std::upper_bound(page.runs.begin(), page.runs.end(), pos,
                                     [](qsizetype p, const Run& r) { return p < qsizetype(r.start); });
    return std::size_t(it - page.runs.begin()) - 1;
}

} // namespace tarsivel::pagemodel
