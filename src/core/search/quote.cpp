// Quotation HTML, the markup of text lines, and the result-page head.
//
// The text of a dictionary must never become markup: a line (and the term)
// first goes through markupProtect, which hides "<" and ">" behind two
// private characters; the markup steps then run exactly as they would on the
// raw text; markupFinish finally escapes "&" and turns the private characters
// into "&lt;" and "&gt;". The markup's own tags are never escaped.
#include "core/search/search.h"
#include "core/search/state.h"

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

// Every non-empty match of pattern wrapped in open and close; empty matches
// are passed over (a term such as "x*" would otherwise put empty tags
// everywhere, also inside other tags). A pattern that does not compile
// leaves the text as it is.
std::string wrapMatches(std::string_view text, const std::string& pattern, std::string_view open,
                        std::string_view close) {
    if (text.empty()) return {};
    thread_local SharedRegEx matcher;
    if (!matcher.compile(pattern)) return std::string(text);
    const std::string subject = toLf(text);
    std::string out;
    out.reserve(subject.size() + 64);
    std::size_t copied = 0, pos = 0;
    while (pos <= subject.size()) {
        if (matcher.execute(subject, pos) < 1) break;
        const std::string match = matcher.substring0();
        const std::size_t start = utf8::byteOffset(subject, matcher.offsetCharacters0());
        if (match.empty()) {
            if (start >= subject.size()) break;
            pos = start + utf8::sequenceLength(static_cast<unsigned char>(subject[start]));
            continue;
        }
        out.append(subject, copied, start - copied);
        out += open;
        out += match;
        out += close;
        copied = pos = start + match.size();
    }
    out.append(subject, copied, std::string::npos);
    return out;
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
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            out += "&amp;";
        } else if (text.compare(i, kLt.size(), kLt) == 0) {
            out += "&lt;";
            i += kLt.size() - 1;
        } else if (text.compare(i, kGt.size(), kGt) == 0) {
            out += "&gt;";
            i += kGt.size() - 1;
        } else {
            out.push_back(text[i]);
        }
    }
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
    if (!hasNameLetter(line)) return std::string(line);
    // The first pattern needs a backslash in the line.
    std::string s = line.find('\\') == std::string_view::npos
                        ? std::string(line)
                        : mStrMod_RegexChangeCase(line, kBackslashName, "<propername>", "</propername>", 0);
    s = mStrMod_RegexChangeCase(s, kCapitalName, "<propername>", "</propername>", 0);
    return casefold::ciReplaceAll(s, "==AOI==", "AOI");
}

std::string mSrcMod_TitleCaseAllCaps(std::string_view term) {
    if (term.empty()) return {};
    if (utf8::length(mStrMod_RegexReplaceAll(term, kNotNameLetter, "")) < 2) return std::string(term);
    if (casefold::upper(term) == term) return mStrMod_Capitalize(term);
    return std::string(term);
}

std::string mSrcMod_MarkTargetString(std::string_view term, std::string_view line) {
    std::string t = mSrcMod_TitleCaseAllCaps(term);
    t = replaced(t, "\\", "-@-");
    t = replaced(t, "|", "\\|");
    t = replaced(t, "[", "\\[");
    t = replaced(t, "]", "\\]");
    t = replaced(t, "(", "\\(");
    t = replaced(t, ")", "\\)");
    const std::string pattern = std::string("(?<![") + kWordLetters + "])(" + t + ")(?![" + kWordLetters + "])";
    std::string s = replaced(line, "\\", "-@-");
    s = wrapMatches(s, pattern, "<targetstring>", "</targetstring>");
    return replaced(s, "-@-", "\\");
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
    out.reserve(line.size() + 24);
    std::size_t pos = 0;
    while (true) {
        std::size_t tab = line.find('\t', pos);
        std::string_view field = line.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos);
        if (numbers::leadingInt(field) != 0) {
            out += "<linenum>";
            out += field;
            out += "</linenum>";
        } else {
            out += field;
        }
        backgroundTask();
        if (tab == std::string_view::npos) break;
        out.push_back('\t');
        pos = tab + 1;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Quotations

std::string mSrcMod_GetQtxHtml(SearchState& state, const SearchFolders& folders,
                               const std::string& dicName, const std::string& term,
                               const std::vector<int32_t>& lineNumbers, int context, bool /*edEl*/) {
    LineCache& cache = state.impl().qtx;
    const fs::path file = mSrcMod_GetQtxFi(folders, dicName);
    if (file.empty()) {
        showMessage("mSrcMod_GetQtxHtml: no dictionary named \"" + dicName + "\" was found.");
        return {};
    }
    std::string error;
    if (!state.impl().fillLines(cache, dicName, file, error)) {
        showMessage("mSrcMod_GetQtxHtml: cannot read \"" + file.string() + "\": " + error);
        return {};
    }
    const int64_t lastLine = static_cast<int64_t>(cache.lineCount());
    std::string scratch;
    const std::string protectedTerm = markupProtect(term);
    const std::string closing = "<span class=\"Apple-tab-span\">\t</span> <poemtitle>(" + htmlEscape(dicName) +
                                "</poemtitle>)</p>\n";
    std::string out;
    for (int32_t n : lineNumbers) {
        const int64_t first = std::max<int64_t>(1, int64_t(n) - context);
        const int64_t last = std::min<int64_t>(int64_t(n) + context, lastLine);
        out += "<p class=\"p1\">";
        for (int64_t j = first; j <= last; ++j) {
            std::string s = markupProtect(cache.line(static_cast<std::size_t>(j), scratch));
            s = mSrcMod_MarkProperName(s);
            s = mSrcMod_MarkTargetString(protectedTerm, s);
            s = mSrcMod_MarkAbb(s);
            s = mSrcMod_MarkLineNum(s);
            out += markupFinish(s);
            out += "<br>\n";
            backgroundTask();
        }
        out += closing;
        backgroundTask();
    }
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
