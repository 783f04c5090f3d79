/*
 * Builds the two result columns of a regular-expression test window from a typed pattern and a
 * sample text. regexTestPattern rewrites the pattern first; regexTestSharedMatcher then passes it
 * to the shared matcher's find and last-match calls, and regexTestFramework compiles it with Regex
 * and searches from offset 0. Both columns report the start and length in characters through utf8.
 */
#include "core/search/regextest.h"

#include "core/util/matcher.h"
#include "core/util/regex.h"
#include "core/util/services.h"
#include "core/util/utf8.h"

namespace tarsivel {

std::string regexTestPattern(std::string_view typed) {
    static constexpr std::string_view kYen = "\xC2\xA5";
    std::string out;
    out.reserve(typed.size());
    for (std::size_t i = 0; i < typed.size();) {
        // The yen sign is the two-byte UTF-8 sequence C2 A5. Near the end of the input, substr
        // returns fewer bytes, so the comparison fails. For example, "¥d+" (4 bytes) becomes
        // "\d+".
        if (typed.substr(i, kYen.size()) == kYen) {
            out += '\\';
            i += kYen.size();
        } else {
            out += typed[i++];
        }
    }
    return out;
}

RegexTestResult regexTestSharedMatcher(std::string_view text, std::string_view typedPattern) {
    const std::string pattern = regexTestPattern(typedPattern);
    RegexTestResult r;
    // This is set whatever find returns, so this column always replaces its label and selection.
    r.changed = true;
    r.start = mStrMod_RegexFind(0, text, pattern);
    r.match = mStrMod_RegexLastMatch();
    // The length is counted in characters, not bytes.
    r.length = static_cast<int32_t>(utf8::length(r.match));
    return r;
}

RegexTestResult regexTestFramework(std::string_view text, std::string_view typedPattern) {
    const std::string pattern = regexTestPattern(typedPattern);
    RegexTestResult r;
    try {
        const Regex re(pattern);
        RegexMatch m;
        // When nothing matches, r keeps changed false.
        if (!re.search(text, 0, m)) return r;
        r.changed = true;
        r.match = std::string(text.substr(m.start, m.end - m.start));
        // m.start is a byte offset: searching "é1" for "1" gives byte 2, which becomes character
        // 1.
        r.start = static_cast<int32_t>(utf8::charOffset(text, m.start));
        r.length = static_cast<int32_t>(utf8::length(r.match));
    } catch (const RegexError& e) {
        showMessage(e.what());
        // This returns a fresh default, not the partly filled r.
        return RegexTestResult{};
    }
    return r;
}

const std::string& regexTestSampleText() {
    // The lambda runs only on the first call; later calls return the same string.
    static const std::string text = [] {
        static const char* const verses[] = {
            "CARLES li reis, nostre em\\per|[er]e magnes,",
            "Set anz tuz pleins ad estét en ESPAIGNE:",
            "Tresqu'en la mer \\cun|quist la tere altaigne.",
            "N'i ad castel ki devant lui remaigne;",
            "Mur ne citét n'i est remés a fraindre,",
            "Fors SARRAGUCE, ki est en une muntaigne.",
            "Li reis MARSILIE la tient, ki Deu nen aimet;",
            "MAHUMET sert \\e1| APOLLIN recleimet:",
            "Nes poet guarder que mals ne l'i a[(t)]eignet. AOI.",
            "Li reis MARSILIE esteit en SARRAGUCE;",
            "Alez en est en un verger suz l'umbre;",
            "Sur un perrun de marbre bloi se culchet,",
            "Envirun lui plus de vint milie humes.",
            "Il en apelet \\e1| ses dux \\e1| ses \\cun|tes:",
        };
        std::string t;
        int n = 0;
        for (const char* v : verses) {
            const std::string num = std::to_string(++n);
            // Each number is zero-padded to four digits, so verse 7 becomes "0007\t…\r".
            t += std::string(4 - num.size(), '0') + num + '\t' + v + '\r';
        }
        return t;
    }();
    return text;
}

} // namespace tarsivel
