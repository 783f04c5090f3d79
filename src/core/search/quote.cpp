// Quotation HTML, the markup of text lines, and the result-page head.
//
// The text of a dictionary must never become markup: a line (and the term)
// first goes through markupProtect, which hides "<" and ">" behind two
// private characters; the markup steps then run exactly as they would on the
// raw text; markupFinish finally escapes "&" and turns the private characters
// into "&lt;" and "&gt;". The markup's own tags are never escaped.
#include "core/search/search.h"
#include "core/search/state.h"
#include "core/search/store.h"

#include "core/util/casefold.h"
#include "core/util/matcher.h"
#include "core/util/numbers.h"
#include "core/util/services.h"
#include "core/util/utf8.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace tarsivel {

using namespace search;

namespace {

// Everything but the letters that can make up a proper name.
constexpr const char* kNotNameLetter =
    "[^A-Za-zàìùèòáíúéóäïüëöâîûêôœæçÿñßÀÌÙÈÒÁÍÚÉÓÄÏÜËÖÂÎÛÊÔŒÆÇŸÑS]";

// A name marked by a backslash in front of it.
constexpr const char* kBackslashName =
    R"RE((?<=[\t \'«_])(\\)([A-ZÉÈËÊÁÀÄÂÍÌÏÎÓÒÖÔÚÙÜÛŒÆÇÑŸ\[\(])([A-ZÉÈËÊÁÀÄÂÍÌÏÎÓÒÖÔÚÙÜÛŒÆÇÑŸ\(\]\)\]\\\|][A-ZÉÈËÊÁÀÄÂÍÌÏÎÓÒÖÔÚÙÜÛŒÆÇÑŸ123456789\(\]\)\]\\\|]*)(?=[\.\,\t\n »&_]))RE";

// A word written in capitals.
constexpr const char* kCapitalName =
    R"RE((?<=[\t \'«_])([A-ZÉÈËÊÁÀÄÂÍÌÏÎÓÒÖÔÚÙÜÛŒÆÇÑŸ\(\[\)\]])([A-ZÉÈËÊÁÀÄÂÍÌÏÎÓÒÖÔÚÙÜÛŒÆÇÑŸ\(\[\)\]\\\|][A-ZÉÈËÊÁÀÄÂÍÌÏÎÓÒÖÔÚÙÜÛŒÆÇÑŸ123456789\(\[\)\]\\\|]*)(?=[\.\,\t\n\]\) »&_]))RE";

// The letters that may not stand directly before or after a marked term.
constexpr const char* kWordLetters = "a-zA-Zàìùèòáíúéóäïüëöâîûêôãõæœÿçñ_ÀÌÙÈÒÁÍÚÉÓÄÏÜËÖÂÎÛÊÔÃÕÆŒŸÇÑ";

// The private characters that stand for "<" and ">" while a line is marked.
constexpr std::string_view kLt = "\xEF\xB7\x90";  // U+FDD0
constexpr std::string_view kGt = "\xEF\xB7\x91";  // U+FDD1

std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
    return casefold::replaceAll(text, from, to);
}

// CR LF and CR to LF, as the replace-all of the shared matcher reads a text.
std::string toLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Every non-empty match of the compiled pattern wrapped in <targetstring>
// tags; empty matches are passed over (a term such as "x*" would otherwise
// put empty tags everywhere, also inside other tags).
std::string wrapTargets(SharedRegEx& matcher, std::string_view text) {
    if (text.empty()) return {};
    // One pass over the line, however many hits it holds (a text without
    // line ends is one line); an empty match marks nothing.
    return matcher.replaceAllBy(toLf(text), [](std::string_view match) {
        std::string wrapped;
        if (match.empty()) return wrapped;
        wrapped.reserve(match.size() + 29);
        wrapped.append("<targetstring>").append(match).append("</targetstring>");
        return wrapped;
    });
}

// Marks the target pattern in a line (mSrcMod_MarkTargetString): backslashes
// are hidden as "-@-" while the pattern runs, and every "-@-" becomes a
// backslash afterwards. A pattern that does not compile (compiled false)
// marks nothing.
std::string markTarget(SharedRegEx& matcher, bool compiled, std::string_view line) {
    if (line.empty()) return {};
    std::string s = line.find('\\') != std::string_view::npos ? replaced(line, "\\", "-@-") : std::string(line);
    if (compiled) s = wrapTargets(matcher, s);
    if (s.find("-@-") == std::string::npos) return s;
    return replaced(s, "-@-", "\\");
}

// The fields of a line (at TAB) whose leading number is not 0 wrapped in
// <linenum> tags, into out; yield runs the hook after each field.
void markLineNumbers(std::string_view line, std::string& out, bool yield) {
    out.clear();
    out.reserve(line.size() + 24);
    std::size_t pos = 0;
    while (true) {
        const std::size_t tab = line.find('\t', pos);
        const std::string_view field = line.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos);
        if (numbers::leadingInt(field) != 0) {
            out += "<linenum>";
            out += field;
            out += "</linenum>";
        } else {
            out += field;
        }
        if (yield) backgroundTask();
        if (tab == std::string_view::npos) break;
        out.push_back('\t');
        pos = tab + 1;
    }
}

// markupFinish, appended to out.
void appendFinished(std::string_view text, std::string& out) {
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '&' && c != '\xEF') continue;
        std::string_view with;
        std::size_t len = 1;
        if (c == '&') {
            with = "&amp;";
        } else if (text.compare(i, kLt.size(), kLt) == 0) {
            with = "&lt;";
            len = kLt.size();
        } else if (text.compare(i, kGt.size(), kGt) == 0) {
            with = "&gt;";
            len = kGt.size();
        } else {
            continue;
        }
        out.append(text, copied, i - copied);
        out += with;
        i += len - 1;
        copied = i + 1;
    }
    out.append(text, copied, std::string_view::npos);
}

// The letters of kNotNameLetter's class outside ASCII.
constexpr std::string_view kNameLettersBeyondAscii = "àìùèòáíúéóäïüëöâîûêôœæçÿñßÀÌÙÈÒÁÍÚÉÓÄÏÜËÖÂÎÛÊÔŒÆÇŸÑ";

// Whether deleting everything matched by kNotNameLetter would leave
// anything, that is whether the text holds one of the name letters (checked
// directly: this runs for every quoted line).
bool hasNameLetter(std::string_view text) {
    static const std::u32string others = utf8::toU32(kNameLettersBeyondAscii);
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return true;
            ++i;
            continue;
        }
        if (others.find(utf8::decode(text, i)) != std::u32string::npos) return true;
    }
    return false;
}

// Marks proper names (mSrcMod_MarkProperName): every match of the two name
// patterns wrapped in "<propername>" and "</propername>" and capitalised by
// the function given. The names are marked in one pass from left to right,
// which gives what marking the first name and searching the whole line
// again, name after name, gives: a marked name is preceded by ">" and
// followed by what followed it, and neither the patterns' look-behind nor
// their letters take "<" or ">", so no name can begin before the end of one
// just marked. (Searching again from the start made a long line with many
// names take time growing with the square of its length.)
class ProperNames {
public:
    using Capitalize = std::string (*)(std::string_view);
    ProperNames() {
        // A second compile of the same pattern switches on its JIT code.
        for (int k = 0; k < 2; ++k) {
            backslashName_.compile(kBackslashName);
            capitalName_.compile(kCapitalName);
        }
    }

    std::string mark(std::string s, Capitalize capitalize) {
        if (!hasNameLetter(s)) return s;
        // The first pattern needs a backslash in the line.
        if (s.find('\\') != std::string::npos) s = wrap(backslashName_, s, capitalize);
        s = wrap(capitalName_, s, capitalize);
        // Only "=" folds to "=": without "==" there is no "==AOI==".
        if (s.find("==") == std::string::npos) return s;
        return casefold::ciReplaceAll(s, "==AOI==", "AOI");
    }

private:
    static std::string wrap(SharedRegEx& re, std::string_view line, Capitalize capitalize) {
        return re.replaceAllBy(line, [capitalize](std::string_view name) {
            std::string wrapped = "<propername>";
            wrapped += capitalize(name);
            wrapped += "</propername>";
            return wrapped;
        });
    }

    SharedRegEx backslashName_, capitalName_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Escaping

std::string markupProtect(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '<')
            out += kLt;
        else if (c == '>')
            out += kGt;
        else
            out.push_back(c);
    }
    return out;
}

std::string markupFinish(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    appendFinished(text, out);
    return out;
}

std::string htmlEscape(std::string_view text) { return markupFinish(markupProtect(text)); }

std::string markupTextLine(std::string_view line) {
    std::string s = markupProtect(line);
    s = mSrcMod_MarkProperName(s);
    s = mSrcMod_MarkAbb(s);
    s = mSrcMod_MarkLineNum(s);
    return markupFinish(s);
}

// ---------------------------------------------------------------------------
// Markup

std::string mSrcMod_MarkProperName(std::string_view line) {
    thread_local ProperNames names;
    return names.mark(std::string(line), &mStrMod_Capitalize);
}

std::string mSrcMod_TitleCaseAllCaps(std::string_view term) {
    if (term.empty()) return {};
    if (utf8::length(mStrMod_RegexReplaceAll(term, kNotNameLetter, "")) < 2) return std::string(term);
    if (casefold::upper(term) == term) return mStrMod_Capitalize(term);
    return std::string(term);
}

std::string mSrcMod_MarkTargetString(std::string_view term, std::string_view line) {
    thread_local SharedRegEx matcher;
    const bool compiled = !line.empty() && matcher.compile(targetPatternFor(term));
    return markTarget(matcher, compiled, line);
}

std::string mSrcMod_MarkAbb(std::string_view line) {
    // Without a "|" (and a CR, which the replace-all would turn into LF) the
    // pattern changes nothing.
    std::string s = line.find_first_of("|\r") == std::string_view::npos
                        ? std::string(line)
                        : mStrMod_RegexReplaceAll(line, "\\d\\|", "|");
    s = replaced(s, "\\", "<abb>");
    return replaced(s, "|", "</abb>");
}

std::string mSrcMod_MarkLineNum(std::string_view line) {
    std::string out;
    markLineNumbers(line, out, true);
    return out;
}

// ---------------------------------------------------------------------------
// Quotations
//
// The paragraphs are marked by a LineMarker: the same steps as the public
// routines above, with matchers of its own (one per pattern, compiled once),
// the target pattern made once per term rather than once per line, and no
// call to the services, so that worker threads can mark lines too (the
// shared matcher and the hook belong to the calling thread).

namespace {

// The capitalisation of mStrMod_Capitalize, without the hook.
std::string capitalizeQuiet(std::string_view text) {
    const std::u32string up = utf8::toU32(casefold::upper(text));
    std::u32string low = utf8::toU32(casefold::lower(text));
    const std::size_t n = std::min(up.size(), low.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (up[i] != low[i]) {
            low[i] = up[i];
            break;
        }
    }
    return utf8::fromU32(low);
}

class LineMarker {
public:
    LineMarker() {
        // A second compile of the same pattern switches on its JIT code.
        for (int k = 0; k < 2; ++k) digitBar_.compile("\\d\\|");
    }

    // One line of the text: protect, proper names, target, abbreviations,
    // line numbers, finish, then "<br>" and LF, appended to out.
    void markLine(std::string_view line, const std::string& targetPattern, std::string& out) {
        std::string s = markupProtect(line);
        s = names_.mark(std::move(s), &capitalizeQuiet);
        s = target(s, targetPattern);
        s = abbreviations(std::move(s));
        markLineNumbers(s, lineBuf_, false);
        appendFinished(lineBuf_, out);
        out += "<br>\n";
    }

private:
    // mSrcMod_MarkTargetString with the pattern made by targetPatternFor.
    std::string target(const std::string& line, const std::string& pattern) {
        if (pattern != targetPattern_) {
            targetOk_ = target_.compile(pattern) && target_.compile(pattern);
            targetPattern_ = pattern;
        }
        return markTarget(target_, targetOk_, line);
    }

    // mSrcMod_MarkAbb.
    std::string abbreviations(std::string s) {
        if (s.find_first_of("|\r") != std::string::npos && !s.empty()) s = digitBar_.replaceAll(toLf(s), "|");
        if (s.find_first_of("\\|") == std::string::npos) return s;
        s = replaced(s, "\\", "<abb>");
        return replaced(s, "|", "</abb>");
    }

    ProperNames names_;
    SharedRegEx digitBar_, target_;
    std::string targetPattern_;
    bool targetOk_ = false;
    std::string lineBuf_;
};

LineMarker& lineMarker() {
    thread_local LineMarker marker;
    return marker;
}

}  // namespace

namespace search {

std::string targetPatternFor(std::string_view term) {
    std::string t = mSrcMod_TitleCaseAllCaps(term);
    t = replaced(t, "\\", "-@-");
    t = replaced(t, "|", "\\|");
    t = replaced(t, "[", "\\[");
    t = replaced(t, "]", "\\]");
    t = replaced(t, "(", "\\(");
    t = replaced(t, ")", "\\)");
    return std::string("(?<![") + kWordLetters + "])(" + t + ")(?![" + kWordLetters + "])";
}

std::string qtxClosing(std::string_view dicName) {
    return "<span class=\"Apple-tab-span\">\t</span> <poemtitle>(" + htmlEscape(dicName) + "</poemtitle>)</p>\n";
}

const LineCache* loadQtxLines(SearchState& state, const SearchFolders& folders, const std::string& dicName) {
    LineCache& cache = state.impl().qtx;
    bool reported = false;
    const fs::path file = locateDictionaryFile(folders, dicName, "Qtx", &reported);
    if (file.empty()) {
        if (!reported) showMessage("mSrcMod_GetQtxHtml: no dictionary named \"" + dicName + "\" was found.");
        return nullptr;
    }
    std::string error;
    if (!state.impl().fillLines(cache, dicName, file, error)) {
        showMessage("mSrcMod_GetQtxHtml: cannot read \"" + file.string() + "\": " + error);
        return nullptr;
    }
    return &cache;
}

void appendQtxParagraphs(std::string& out, const LineCache& cache, const QtxParagraphs& what, const int32_t* hits,
                         std::size_t count, bool yield) {
    LineMarker& marker = lineMarker();
    const int64_t lastLine = static_cast<int64_t>(cache.lineCount());
    std::string scratch;
    for (std::size_t h = 0; h < count; ++h) {
        const int64_t n = hits[h];
        const int64_t first = std::max<int64_t>(1, n - what.context);
        const int64_t last = std::min<int64_t>(n + what.context, lastLine);
        out += "<p class=\"p1\">";
        for (int64_t j = first; j <= last; ++j) {
            marker.markLine(cache.line(static_cast<std::size_t>(j), scratch), what.targetPattern, out);
            if (yield) backgroundTask();
        }
        out += what.closing;
        if (yield) backgroundTask();
    }
}

bool appendQtxHtml(std::string& out, SearchState& state, const SearchFolders& folders, const std::string& dicName,
                   const std::string& term, const std::vector<int32_t>& lineNumbers, int context) {
    const LineCache* cache = loadQtxLines(state, folders, dicName);
    if (!cache) return false;
    const QtxParagraphs what{targetPatternFor(markupProtect(term)), qtxClosing(dicName), context};
    appendQtxParagraphs(out, *cache, what, lineNumbers.data(), lineNumbers.size(), true);
    return true;
}

}  // namespace search

std::string mSrcMod_GetQtxHtml(SearchState& state, const SearchFolders& folders,
                               const std::string& dicName, const std::string& term,
                               const std::vector<int32_t>& lineNumbers, int context, bool /*edEl*/) {
    std::string out;
    appendQtxHtml(out, state, folders, dicName, term, lineNumbers, context);
    return out;
}

// ---------------------------------------------------------------------------
// The page head

std::string mSrcMod_GetHtmlHead(const std::string& font, const std::string& fontSize,
                                const std::string& targetColor, const std::string& targetStyle,
                                bool edEl) {
    static constexpr const char* kTemplate =
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\r"
        "<html>\r"
        "<head>\r"
        "\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r"
        "\t<meta http-equiv=\"Content-Style-Type\" content=\"text/css\">\r"
        "\t<title></title>\r"
        "\t<style type=\"text/css\">\r"
        "\t\tp.p1 {margin: 0.0px 0.0px 10.0px 0.0px; font-size: MERVANEFONTSIZEpx; font-family: MERVANEFONT;}\r"
        "\t\tp.v1 {margin: 0.0px 0.0px 2.0px 0.0px; font-size: MERVANEFONTSIZEpx; font-family: MERVANEFONT;}\r"
        "\t\tspan.Apple-tab-span {white-space:pre}\r"
        "\t\tabb{text-decoration: MERVANEABB}\r"
        "\t\ttargetstring{MERVANETARGETSTYLE; color: MERVANETARGETCOLOR;}\r"
        "\t\tpoemtitle{font-size: MERVANEFONTSIZESmallpx; color: gray;}\r"
        "\t\tarticletitle{font-weight: bold;text-align: center; font-size: x-large; color: blue;}\r"
        "\t\tpropername{font-variant: MERVANEPN;}\r"
        "\t\tlinenum{font-size: MERVANEFONTSIZESmallpx; color: gray;}\r"
        "\t</style>\r"
        "</head>\r"
        "<body>";
    const std::string small = std::to_string(int64_t(numbers::leadingInt(fontSize)) - 2);
    std::string head = kTemplate;
    head = replaced(head, "MERVANEFONTSIZESmall", small);
    head = replaced(head, "MERVANEFONTSIZE", fontSize);
    head = replaced(head, "MERVANEFONT", font);
    head = replaced(head, "MERVANETARGETCOLOR", targetColor);
    head = replaced(head, "MERVANETARGETSTYLE", targetStyle);
    head = replaced(head, "MERVANEABB", edEl ? "underline" : "none");
    head = replaced(head, "MERVANEPN", edEl ? "small-caps" : "normal");
    return head;
}

}  // namespace tarsivel
