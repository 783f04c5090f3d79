// The text window's search lines and its full-text search.
#include "core/textwin/textwin.h"

#include "core/search/store.h"
#include "core/util/casefold.h"
#include "core/util/files.h"
#include "core/util/folding.h"
#include "core/util/nfc.h"
#include "core/util/regex.h"
#include "core/util/services.h"
#include "core/util/utf8.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tarsivel::textwin {

namespace fs = std::filesystem;

namespace {

inline void hookEvery(std::size_t pass) {
    if ((pass & 1023) == 0) backgroundTask();
}

// The search form of one character.
void appendFoldedChar(std::string& out, std::string_view ch) {
    const unsigned char b = static_cast<unsigned char>(ch[0]);
    if (b < 0x80) {
        out.push_back(static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b));
        return;
    }
    out += casefold::upper(mStrMod_RemoveAccents(ch));
}

// Byte offsets of the third TAB-separated field of line, when it has one.
std::optional<std::pair<std::size_t, std::size_t>> thirdField(std::string_view line) {
    const std::size_t t1 = line.find('\t');
    if (t1 == std::string_view::npos) return std::nullopt;
    const std::size_t t2 = line.find('\t', t1 + 1);
    if (t2 == std::string_view::npos) return std::nullopt;
    std::size_t t3 = line.find('\t', t2 + 1);
    if (t3 == std::string_view::npos) t3 = line.size();
    return std::make_pair(t2 + 1, t3);
}

// Upper case (into upper, when given) and the case-folded form of that
// (into folded, when given; of the text itself without upper) of a valid UTF-8 text, in one pass with the
// casefold module's character mappings; ASCII runs take a shortcut.
void upperAndFold(std::string_view in, std::string* upper, std::string* folded) {
    if (upper) upper->reserve(upper->size() + in.size());
    if (folded) folded->reserve(folded->size() + in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const unsigned char b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            if (upper) upper->push_back(static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b));
            if (folded) folded->push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b));
            ++i;
            continue;
        }
        const char32_t c = utf8::decode(in, i);
        const char32_t u = upper ? casefold::upperChar(c) : c;
        if (upper) utf8::append(*upper, u);
        if (folded) utf8::append(*folded, casefold::foldChar(u));
    }
}

} // namespace

void appendEscaped(std::string& out, std::string_view s) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c != '<' && c != '>' && c != '&') continue;
        out.append(s.data() + run, i - run);
        out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : "&amp;";
        run = i + 1;
    }
    out.append(s.data() + run, s.size() - run);
}

std::string mMakeFindWord(std::string_view s) { return casefold::upper(mStrMod_RemoveAccents(s)); }

std::string thirdFieldSearchForm(std::string_view line) {
    auto f = thirdField(line);
    if (!f) return std::string(line);
    std::string out(line.substr(0, f->first));
    out += mMakeFindWord(line.substr(f->first, f->second - f->first));
    out += line.substr(f->second);
    return out;
}

// ---------------------------------------------------------------------------
// Preparing the search lines

namespace {

// Whether folder can be listed and holds no item named name (ignoring case).
bool surelyAbsent(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    const bool exists = fs::exists(fs::symlink_status(findChildIgnoringCase(folder, name), ec));
    return !ec && !exists;
}

} // namespace

bool mMakeTextArraySearch(LoadedText& text, const SearchFolders& folders, PrepareProgress* progress) {
    if (!text.pTextArray_Search.empty()) return true;
    bool reported = false;  // an unclear name has been reported
    const fs::path qtx = search::locateDictionaryFile(folders, text.pCurrentTextTitle, "Qtx", &reported);
    if (qtx.empty()) {
        if (!reported) showMessage("mMakeTextArraySearch: qtxfi is not found.");
        // A plain text's search lines are made from the lines in memory (only
        // the cache is lost); an edition text's display lines are in its folder.
        if (text.pEdEl) return false;
    }
    const fs::path folder = qtx.empty() ? fs::path() : qtx.parent_path();
    const std::size_t n = text.pTextArray.size();

    // The display lines of an edition text are its "FindQtx" lines; without
    // a "FindQtx" of one line per text line the "Qtx" lines are shown, and a
    // "FindQtxS" (made for the edition lines) is neither read nor written.
    // A "FindQtx" that may be there but cannot be read stops the preparation.
    LineStore edEl;
    bool edElShown = false;
    if (text.pEdEl) {
        if (readLineFile(findChildIgnoringCase(folder, "FindQtx"), edEl)) {
            edElShown = edEl.size() == n;
        } else if (!surelyAbsent(folder, "FindQtx")) {
            showMessage("mMakeTextArraySearch: FindQtx cannot be read.");
            return false;
        }
        if (!edElShown) edEl.clear();
    }
    const bool useCache = !folder.empty() && (!text.pEdEl || edElShown);
    const FoldKind kind = edElShown ? FoldKind::ThirdField : FoldKind::WholeLine;
    const fs::path cache = useCache ? findChildIgnoringCase(folder, "FindQtxS") : fs::path();

    LineStore search;
    std::string cacheError;
    std::string foldedOut;  // the case-folded search lines, when made here
    if (!(useCache && readLineFile(cache, search) && search.size() == n)) {
        // Build the search lines, 500 lines at a time for the progress bar.
        const LineStore& from = edElShown ? edEl : text.pTextArray;
        const int64_t last = static_cast<int64_t>(n) - 1;
        if (progress) progress->start(last);
        std::string out;
        out.reserve(from.byteSize() + from.byteSize() / 16);
        foldedOut.reserve(out.capacity());
        for (std::size_t i = 0; i < n; i += 500) {
            if (progress) progress->value(static_cast<int64_t>(i));
            const std::size_t j = std::min(n, i + 500);
            if (kind == FoldKind::WholeLine) {
                // Folding never makes or removes a line end, so a run of lines folds at once.
                const std::size_t b = from.lineStart(i);
                const std::size_t e = j < n ? from.lineStart(j) : from.byteSize();
                upperAndFold(mStrMod_RemoveAccents(std::string_view(from.buffer()).substr(b, e - b)), &out, &foldedOut);
            } else {
                for (std::size_t k = i; k < j; ++k) {
                    out += thirdFieldSearchForm(from[k]);
                    out.push_back('\n');
                }
            }
            backgroundTask();
        }
        if (progress) progress->finish();
        // The search goes on with the lines made in memory when the cache
        // cannot be written.
        if (useCache) writeFileAtomically(cache, out, cacheError);
        else if (folder.empty()) cacheError = "No dictionary folder holds \"" + text.pCurrentTextTitle + "\".";
        search.assignText(std::move(out));
        if (kind == FoldKind::ThirdField) upperAndFold(search.buffer(), nullptr, &foldedOut);
    } else {
        upperAndFold(search.buffer(), nullptr, &foldedOut);
    }
    // Folding keeps every line end, so both stores have the same lines.
    LineStore folded;
    folded.assignText(std::move(foldedOut));

    text.pTextArray_Search = std::move(search);
    text.pTextArray_EdEl = std::move(edEl);
    text.foldedSearch = std::move(folded);
    text.edElShown = edElShown;
    text.foldKind = kind;
    text.cacheWriteError = cacheError;
    return true;
}

// ---------------------------------------------------------------------------
// Ranges and marking

bool mCalculateBoolean(const std::vector<bool>& flags, bool orMode) {
    if (flags.empty()) return false;
    if (orMode) return std::find(flags.begin(), flags.end(), true) != flags.end();
    return std::find(flags.begin(), flags.end(), false) == flags.end();
}

void mergeRanges(std::vector<Range>& ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.start < b.start || (a.start == b.start && a.end < b.end); });
    std::vector<Range> out;
    for (const Range& r : ranges) {
        if (r.end <= r.start) continue;
        if (!out.empty() && r.start < out.back().end)
            out.back().end = std::max(out.back().end, r.end);
        else
            out.push_back(r);
    }
    ranges = std::move(out);
}

std::string mGetTargetStr(std::vector<Range> ranges, std::string_view line) {
    mergeRanges(ranges);
    std::string out;
    out.reserve(line.size() + ranges.size() * 31 + 16);
    std::size_t pos = 0;
    for (const Range& r : ranges) {
        const std::size_t s = std::min(r.start, line.size()), e = std::min(r.end, line.size());
        if (s < pos || e <= s) continue;
        appendEscaped(out, line.substr(pos, s - pos));
        out += "<targetstring>";
        appendEscaped(out, line.substr(s, e - s));
        out += "</targetstring>";
        pos = e;
    }
    appendEscaped(out, line.substr(pos));
    return out;
}

namespace {

// The byte offset at which each character of s begins, then s.size().
std::vector<std::size_t> charStarts(std::string_view s) {
    std::vector<std::size_t> starts;
    std::size_t i = 0;
    while (i < s.size()) {
        starts.push_back(i);
        utf8::decode(s, i);
    }
    starts.push_back(s.size());
    return starts;
}

// The number of characters that begin before byte offset b, with the
// character starts of charStarts (utf8::charOffset without going through
// the text again).
std::size_t charIndex(const std::vector<std::size_t>& starts, std::size_t b) {
    return static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), std::min(b, starts.back())) -
                                    starts.begin());
}

}  // namespace

std::vector<Range> carryRanges(const std::vector<Range>& ranges, std::string_view searchLine,
                               std::string_view displayLine, FoldKind kind) {
    // Fold the display line character by character, noting where each
    // character starts on both lines.
    std::vector<std::size_t> dStart, sStart;
    std::string folded;
    folded.reserve(searchLine.size());
    std::optional<std::pair<std::size_t, std::size_t>> field;
    if (kind == FoldKind::ThirdField) field = thirdField(displayLine);
    std::size_t i = 0;
    while (i < displayLine.size()) {
        const std::size_t b = i;
        utf8::decode(displayLine, i);
        dStart.push_back(b);
        sStart.push_back(folded.size());
        const bool fold = kind == FoldKind::WholeLine || (field && b >= field->first && b < field->second);
        if (fold)
            appendFoldedChar(folded, displayLine.substr(b, i - b));
        else
            folded.append(displayLine.substr(b, i - b));
    }
    dStart.push_back(displayLine.size());
    sStart.push_back(folded.size());

    std::vector<Range> out;
    if (folded != searchLine) {
        // Not this line's fold: keep the character offsets.
        const std::vector<std::size_t> searchStarts = charStarts(searchLine);
        const auto onDisplay = [&](std::size_t b) { return dStart[std::min(charIndex(searchStarts, b), dStart.size() - 1)]; };
        for (const Range& r : ranges) out.push_back({onDisplay(r.start), onDisplay(r.end)});
        return out;
    }
    const std::size_t chars = dStart.size() - 1;
    for (const Range& r : ranges) {
        if (r.end <= r.start || chars == 0) continue;
        // First character whose folded form ends after the start; last whose
        // folded form starts before the end.
        std::size_t k1 = static_cast<std::size_t>(std::upper_bound(sStart.begin(), sStart.end() - 1, r.start) - sStart.begin());
        k1 = k1 == 0 ? 0 : k1 - 1;
        std::size_t k2 = static_cast<std::size_t>(std::lower_bound(sStart.begin(), sStart.end() - 1, r.end) - sStart.begin());
        if (k2 == 0) continue;
        out.push_back({dStart[k1], dStart[k2]});
    }
    return out;
}

// ---------------------------------------------------------------------------
// The search

namespace {

constexpr const char* kRegexError = "There is some error in your regular expression!";

struct Hit {
    std::size_t line;  // index into the lines searched
    Range range;       // on that line
};

// Every occurrence of term in the lines first..last of store, left to right
// without overlap (no occurrence spans a line end): sets the term's flag bit
// of each line (flags indexed from first) and keeps the ranges. With a
// required mask only the lines whose flags hold all its bits are searched.
void scanPlain(const LineStore& store, std::string_view term, std::size_t first, std::size_t last,
               unsigned bit, unsigned required, std::vector<unsigned char>& flags, std::vector<Hit>& hits) {
    if (term.empty() || term.find_first_of("\r\n") != std::string_view::npos) return;
    const std::string& buf = store.buffer();
    auto lineEnd = [&](std::size_t i) { return i + 1 < store.size() ? store.lineStart(i + 1) : buf.size(); };
    auto scan = [&](std::size_t pos, std::size_t end, std::size_t line) {
        std::size_t passes = 0;
        while (pos < end) {
            const void* p = memmem(buf.data() + pos, end - pos, term.data(), term.size());
            if (!p) break;
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(p) - buf.data());
            while (line + 1 < store.size() && store.lineStart(line + 1) <= at) ++line;
            flags[line - first] |= static_cast<unsigned char>(bit);
            const std::size_t ls = store.lineStart(line);
            hits.push_back({line, {at - ls, at - ls + term.size()}});
            pos = at + term.size();
            hookEvery(++passes);
        }
    };
    if (!required) {
        scan(store.lineStart(first), lineEnd(last), first);
        return;
    }
    for (std::size_t i = first; i <= last; ++i) {
        if ((flags[i - first] & required) == required) scan(store.lineStart(i), lineEnd(i) - 1, i);
        hookEvery(i - first + 1);
    }
}

// Offsets on a folded search line carried back to the search line itself
// (case folding keeps the characters but may change their byte lengths).
// The characters of the two lines are gone through once for all the ranges
// of the line: a long line may hold thousands of hits.
void unfoldRanges(std::vector<Range>& ranges, std::string_view folded, std::string_view searchLine) {
    if (ranges.empty() || (folded.size() == searchLine.size() && utf8::length(folded) == folded.size()))
        return;  // ASCII
    const std::vector<std::size_t> foldedStarts = charStarts(folded), searchStarts = charStarts(searchLine);
    const auto onSearch = [&](std::size_t b) {
        return searchStarts[std::min(charIndex(foldedStarts, b), searchStarts.size() - 1)];
    };
    for (Range& r : ranges) r = {onSearch(r.start), onSearch(r.end)};
}

void appendHtmlRangeTitle(std::string& body, const LoadedText& text, const std::vector<std::string>& shown,
                          const char* tag) {
    body += "<p><";
    body += tag;
    body += ">\xC2\xAB";
    for (std::size_t k = 0; k < shown.size(); ++k) {
        if (k) body += ", ";
        appendEscaped(body, shown[k]);
    }
    body += "\xC2\xBB in ";
    appendEscaped(body, text.pCurrentTextTitle);
    body += ": " + std::to_string(text.pRange[0] + 1) + "-" + std::to_string(text.pRange[1] + 1);
    body += "</";
    body += tag;
    body += "></p>\n";
}

} // namespace

bool isPrepared(const LoadedText& text) {
    const std::size_t n = text.pTextArray.size();
    return text.pTextArray_Search.size() == n && text.foldedSearch.size() == n &&
           (!text.edElShown || text.pTextArray_EdEl.size() == n);
}

bool refuseUnprepared(const LoadedText& text) {
    if (isPrepared(text)) return false;
    showMessage("The search did not run: the search lines of " + text.pCurrentTextTitle +
                " could not be prepared, since its dictionary folder cannot be read.");
    return true;
}

SearchOutcome runSearch(const LoadedText& text, const SearchOptions& o) {
    SearchOutcome result;
    if (refuseUnprepared(text)) return result;
    const bool pattern = o.regex || o.word;
    const bool cs = o.caseSensitive;
    const std::size_t n = text.pTextArray.size();
    const LineStore& display = text.edElShown ? text.pTextArray_EdEl : text.pTextArray;

    // The terms, as searched and as the title shows them.
    std::vector<std::string> shown;
    std::vector<std::string> searched;
    for (const std::string& raw : o.terms) {
        if (raw.empty()) continue;
        const std::string t = utf8::composed(utf8::isValid(raw) ? raw : utf8::sanitize(raw));
        if (pattern) {
            const std::string affix = o.word ? "\\b" : "";
            std::string p = affix + (cs ? t : mStrMod_RemoveAccents(t)) + affix;
            p = casefold::replaceAll(p, "\xC2\xA5", "\\");
            shown.push_back(p);
            searched.push_back(p);
        } else {
            shown.push_back(cs ? t : mMakeFindWord(t));
            searched.push_back(cs ? t : casefold::fold(shown.back()));
        }
    }
    std::vector<Regex> regexes;
    if (pattern) {
        try {
            for (const std::string& p : searched) regexes.emplace_back(p, cs);
        } catch (const RegexError&) {
            showMessage(kRegexError);
            return result;
        }
    }

    const int64_t first = std::max<int64_t>(0, text.pRange[0]);
    const int64_t last = std::min<int64_t>(text.pRange[1], static_cast<int64_t>(n) - 1);
    const std::size_t count = first <= last ? static_cast<std::size_t>(last - first + 1) : 0;
    std::vector<unsigned char> flags(count, 0);
    std::vector<std::vector<Hit>> hits(searched.size());  // per term, ranges on the searched lines

    if (count) {
        if (!pattern) {
            const LineStore& store = cs ? display : text.foldedSearch;
            // Under AND a term is looked for only in the lines that hold the ones before it.
            for (std::size_t k = 0; k < searched.size(); ++k)
                scanPlain(store, searched[k], static_cast<std::size_t>(first), static_cast<std::size_t>(last),
                          1u << k, o.orMode ? 0u : (1u << k) - 1, flags, hits[k]);
        } else {
            const LineStore& store = cs ? display : text.pTextArray_Search;
            try {
                for (std::size_t i = static_cast<std::size_t>(first); i <= static_cast<std::size_t>(last); ++i) {
                    const std::string_view line = store[i];
                    for (std::size_t k = 0; k < regexes.size(); ++k) {
                        // Under AND a line is decided by its first missing term.
                        if (!o.orMode && k > 0 && !(flags[i - first] & (1u << (k - 1)))) break;
                        RegexMatch m;
                        if (!regexes[k].searchValidated(line, 0, m)) continue;
                        flags[i - first] |= static_cast<unsigned char>(1u << k);
                        if (cs) {
                            // Every exact copy of the first match's text.
                            const std::string_view found = line.substr(m.start, m.end - m.start);
                            if (found.empty()) continue;
                            std::size_t pos = 0;
                            while ((pos = line.find(found, pos)) != std::string_view::npos) {
                                hits[k].push_back({i, {pos, pos + found.size()}});
                                pos += found.size();
                            }
                            continue;
                        }
                        // Every match, each further one searched in the rest
                        // of the line as a text of its own.
                        std::size_t offset = 0;
                        std::string_view rest = line;
                        while (true) {
                            if (m.end > m.start) {
                                hits[k].push_back({i, {offset + m.start, offset + m.end}});
                                offset += m.end;
                                rest = rest.substr(m.end);
                            } else {
                                if (m.start >= rest.size()) break;  // an empty match marks nothing
                                const std::size_t next = m.start + utf8::sequenceLength(static_cast<unsigned char>(rest[m.start]));
                                offset += next;
                                rest = rest.substr(std::min(next, rest.size()));
                            }
                            if (!regexes[k].searchValidated(rest, 0, m)) break;
                        }
                    }
                    hookEvery(i - static_cast<std::size_t>(first) + 1);
                }
            } catch (const RegexError&) {
                showMessage(kRegexError);
                return result;
            }
        }
    }

    // The page body.
    // Room for the whole body at once: a page of the whole text is large,
    // and growing it step by step would copy and touch it several times.
    std::string& body = result.body;
    {
        std::size_t bytes = 256;
        if (count) {
            const std::size_t b = display.lineStart(static_cast<std::size_t>(first));
            const std::size_t e = static_cast<std::size_t>(last) + 1 < n ? display.lineStart(static_cast<std::size_t>(last) + 1)
                                                                      : display.byteSize();
            bytes += (e - b) + (e - b) / 32 + count * 50;
        }
        for (std::size_t k = 0; k < hits.size(); ++k) bytes += hits[k].size() * 31;
        for (unsigned char f : flags) bytes += f ? 32 : 0;
        body.reserve(bytes);
    }
    appendHtmlRangeTitle(body, text, shown, pattern ? "head2" : "Articletitle");
    std::vector<std::size_t> h(searched.size(), 0);
    std::vector<bool> termFlags(searched.size());
    std::vector<Range> ranges;
    for (std::size_t c = 0; c < count; ++c) {
        const std::size_t i = static_cast<std::size_t>(first) + c;
        for (std::size_t k = 0; k < searched.size(); ++k) termFlags[k] = (flags[c] >> k) & 1u;
        const std::string_view shownLine = display[i];
        if (mCalculateBoolean(termFlags, o.orMode)) {
            ranges.clear();
            for (std::size_t k = 0; k < hits.size(); ++k) {
                while (h[k] < hits[k].size() && hits[k][h[k]].line < i) ++h[k];
                for (; h[k] < hits[k].size() && hits[k][h[k]].line == i; ++h[k]) ranges.push_back(hits[k][h[k]].range);
            }
            result.hitLines.push_back(static_cast<int64_t>(i));
            if (!cs) {
                if (!pattern) unfoldRanges(ranges, text.foldedSearch[i], text.pTextArray_Search[i]);
                ranges = carryRanges(ranges, text.pTextArray_Search[i], shownLine, text.foldKind);
            }
            body += "<p class=\"v1\"><targetstring>==></targetstring><span class=\"Apple-tab-span\">\t</span>";
            body += mGetTargetStr(std::move(ranges), shownLine);
            body += "</p>";
            ranges = {};
        } else if (!o.hitLinesOnly) {
            body += "<p class=\"v1\"><span class=\"Apple-tab-span\">\t</span>";
            appendEscaped(body, shownLine);
            body += "</p>\n";
        }
        hookEvery(c + 1);
    }
    result.ok = true;
    return result;
}

std::string revertBody(const LoadedText& text) {
    const LineStore& display = text.edElShown ? text.pTextArray_EdEl : text.pTextArray;
    const int64_t first = std::max<int64_t>(0, text.pRange[0]);
    const int64_t last = std::min<int64_t>(text.pRange[1], static_cast<int64_t>(display.size()) - 1);
    std::string body;
    for (int64_t i = first; i <= last; ++i) {
        body += "<p class=\"v1\">";
        appendEscaped(body, display[static_cast<std::size_t>(i)]);
        body += "</p>";
        hookEvery(static_cast<std::size_t>(i - first + 1));
    }
    return body;
}

} // namespace tarsivel::textwin
