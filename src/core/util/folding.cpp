#include "core/util/folding.h"

#include "core/util/utf8.h"

#include <initializer_list>
#include <vector>

// Each folding table is applied in one pass over the characters through a
// lookup from character to replacement. No replacement of a table holds a
// character that the same table replaces, so this gives exactly what the
// pair-by-pair replace-all in table order gives. Bytes that are not valid
// UTF-8 are copied unchanged.

namespace tarsivel {

namespace {

// Appends the replacement of c to out and returns true, or returns false when
// the table has no pair for c.
using Lookup = bool (*)(char32_t c, std::string& out);

// Katakana ァ (U+30A1) .. ヴ (U+30F4) to the hiragana 0x60 lower, except セ
// (U+30BB) and ヮ (U+30EE), which the table leaves out.
bool katakana(char32_t c, std::string& out) {
    if (c < 0x30A1 || c > 0x30F4 || c == 0x30BB || c == 0x30EE) return false;
    utf8::append(out, c - 0x60);
    return true;
}

bool fullWidthLetter(char32_t c, std::string& out) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        utf8::append(out, c + 0xFEE0);
        return true;
    }
    return false;
}

bool halfWidthLetter(char32_t c, std::string& out) {
    if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)) {
        out.push_back(static_cast<char>(c - 0xFEE0));
        return true;
    }
    return false;
}

// The symbol table: right quotation marks, minus sign, wave dash and the
// full-width forms listed; the left quotation marks and the full-width
// ＂ ＇ ＠ ｀ －(U+FF0D) ～(U+FF5E) are not in it.
bool halfWidthSymbol(char32_t c, std::string& out) {
    char r = 0;
    switch (c) {
    case 0xFF01: r = '!'; break;
    case 0x201D: r = '"'; break;
    case 0xFF03: r = '#'; break;
    case 0xFF04: r = '$'; break;
    case 0xFF05: r = '%'; break;
    case 0xFF06: r = '&'; break;
    case 0x2019: r = '\''; break;
    case 0xFF08: r = '('; break;
    case 0xFF09: r = ')'; break;
    case 0xFF1D: r = '='; break;
    case 0xFF3E: r = '^'; break;
    case 0xFF0B: r = '+'; break;
    case 0x2212: r = '-'; break;
    case 0x301C: r = '~'; break;
    case 0xFF5C: r = '|'; break;
    case 0xFF3C: r = '\\'; break;
    case 0xFF5B: r = '{'; break;
    case 0xFF5D: r = '}'; break;
    case 0xFF3B: r = '['; break;
    case 0xFF3D: r = ']'; break;
    case 0xFF0A: r = '*'; break;
    case 0xFF1C: r = '<'; break;
    case 0xFF1E: r = '>'; break;
    case 0xFF0F: r = '/'; break;
    case 0xFF3F: r = '_'; break;
    case 0xFF1F: r = '?'; break;
    case 0xFF1A: r = ':'; break;
    case 0xFF1B: r = ';'; break;
    case 0xFF0E: r = '.'; break;
    case 0xFF0C: r = ','; break;
    default: return false;
    }
    out.push_back(r);
    return true;
}

bool halfWidthDigit(char32_t c, std::string& out) {
    if (c >= 0xFF10 && c <= 0xFF19) {
        out.push_back(static_cast<char>(c - 0xFEE0));
        return true;
    }
    if (c == 0xFF0C) {
        out.push_back(',');
        return true;
    }
    if (c == 0xFF0E) {
        out.push_back('.');
        return true;
    }
    return false;
}

bool halfWidthSpace(char32_t c, std::string& out) {
    if (c != 0x3000) return false;
    out.push_back(' ');
    return true;
}

// The accent and ligature table (byte-wise, so capitals need their own pairs).
const char* accentReplacement(char32_t c) {
    switch (c) {
    // lower-case block
    case 0x00E0: case 0x00E1: case 0x00E2: case 0x00E4: return "a";
    case 0x00EC: case 0x00ED: case 0x00EE: case 0x00EF: return "i";
    case 0x00F9: case 0x00FA: case 0x00FB: case 0x00FC: return "u";
    case 0x00E8: case 0x00E9: case 0x00EA: case 0x00EB: return "e";
    case 0x00F2: case 0x00F3: case 0x00F4: case 0x00F6: return "o";
    case 0x00FF: return "y";
    case 0x00E7: return "c";
    case 0x00F1: return "n";
    case 0x00DF: return "ss";
    case 0x00E6: return "ae";
    case 0x0153: return "oe";
    case 0x0101: case 0x0103: case 0x00E3: return "a";
    case 0x012B: case 0x012D: case 0x0129: return "i";
    case 0x016B: case 0x016D: case 0x0169: return "u";
    case 0x0113: case 0x0115: case 0x1EBD: return "e";
    case 0x014D: case 0x014F: case 0x00F5: return "o";
    // upper-case block
    case 0x00C0: case 0x00C1: case 0x00C2: case 0x00C4: return "A";
    case 0x00CC: case 0x00CD: case 0x00CE: case 0x00CF: return "I";
    case 0x00D9: case 0x00DA: case 0x00DB: case 0x00DC: return "U";
    case 0x00C8: case 0x00C9: case 0x00CA: case 0x00CB: return "E";
    case 0x00D2: case 0x00D3: case 0x00D4: case 0x00D6: return "O";
    case 0x0178: return "Y";
    case 0x00C7: return "C";
    case 0x00D1: return "N";
    case 0x00C6: return "AE";
    case 0x0152: return "OE";
    case 0x0100: case 0x0102: case 0x00C3: return "A";
    case 0x012A: case 0x012C: case 0x0128: return "I";
    case 0x016A: case 0x016C: case 0x0168: return "U";
    case 0x0112: case 0x0114: case 0x1EBC: return "E";
    case 0x014C: case 0x014E: case 0x00D5: return "O";
    default: return nullptr;
    }
}

bool accent(char32_t c, std::string& out) {
    const char* r = accentReplacement(c);
    if (!r) return false;
    out.append(r);
    return true;
}

// The five foldings of the search key and the search term, in one lookup.
bool widthAndKana(char32_t c, std::string& out) {
    return halfWidthLetter(c, out) || halfWidthSymbol(c, out) || halfWidthDigit(c, out) ||
           halfWidthSpace(c, out) || katakana(c, out);
}

// The lead bytes of the UTF-8 forms of a table's sources. Only a character
// that starts with one of them is decoded and looked up; every other byte is
// copied as it is (a lead byte never occurs inside another sequence).
struct LeadBytes {
    bool lead[256] = {};
    constexpr LeadBytes(std::initializer_list<unsigned char> bytes) {
        for (unsigned char b : bytes) lead[b] = true;
    }
};

constexpr LeadBytes kKatakanaLeads{0xE3};                  // U+30A1..U+30F4
constexpr LeadBytes kHalfLetterLeads{0xEF};                // U+FF21..U+FF5A
constexpr LeadBytes kSymbolLeads{0xE2, 0xE3, 0xEF};        // U+2019 U+201D U+2212 U+301C U+FFxx
constexpr LeadBytes kDigitLeads{0xEF};                     // U+FF0C U+FF0E U+FF10..U+FF19
constexpr LeadBytes kSpaceLeads{0xE3};                     // U+3000
constexpr LeadBytes kAccentLeads{0xC3, 0xC4, 0xC5, 0xE1};  // U+00C0..U+0178, U+1EBC U+1EBD
constexpr LeadBytes kWidthAndKanaLeads{0xE2, 0xE3, 0xEF};

// Runs a table whose sources are all outside ASCII.
std::string foldNonAscii(std::string_view text, Lookup lookup, const LeadBytes& leads) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        std::size_t run = i;
        while (run < n && !leads.lead[static_cast<unsigned char>(text[run])]) ++run;
        if (run > i) {
            out.append(text, i, run - i);
            i = run;
            if (i >= n) break;
        }
        std::size_t begin = i;
        char32_t c = utf8::decode(text, i);
        bool valid = !(c == utf8::kReplacement && i - begin == 1);
        if (!valid || !lookup(c, out)) out.append(text, begin, i - begin);
    }
    return out;
}

} // namespace

std::string mStrMod_KatakanaToHiragana(std::string_view text) {
    return foldNonAscii(text, katakana, kKatakanaLeads);
}

std::string mStrMod_ToFullWidthLetters(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        unsigned char b = static_cast<unsigned char>(ch);
        if (!fullWidthLetter(b, out)) out.push_back(ch);
    }
    return out;
}

std::string mStrMod_ToHalfWidthLetters(std::string_view text) {
    return foldNonAscii(text, halfWidthLetter, kHalfLetterLeads);
}
std::string mStrMod_ToHalfWidthSymbols(std::string_view text) {
    return foldNonAscii(text, halfWidthSymbol, kSymbolLeads);
}
std::string mStrMod_ToHalfWidthDigits(std::string_view text) {
    return foldNonAscii(text, halfWidthDigit, kDigitLeads);
}
std::string mStrMod_ToHalfWidthSpace(std::string_view text) {
    return foldNonAscii(text, halfWidthSpace, kSpaceLeads);
}
std::string mStrMod_RemoveAccents(std::string_view text) {
    return foldNonAscii(text, accent, kAccentLeads);
}
std::string foldWidthAndKana(std::string_view text) {
    return foldNonAscii(text, widthAndKana, kWidthAndKanaLeads);
}

std::string mStrMod_ReverseString(std::string_view text) {
    // The characters are the code points; a byte that is not part of a valid
    // sequence counts as one character of its own, so the bytes are kept.
    std::vector<std::pair<std::size_t, std::size_t>> chars;  // (offset, length)
    chars.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t begin = i;
        if (static_cast<unsigned char>(text[i]) < 0x80)
            ++i;
        else
            utf8::decode(text, i);
        chars.emplace_back(begin, i - begin);
    }
    std::string out;
    out.reserve(text.size());
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) out.append(text, it->first, it->second);
    return out;
}

} // namespace tarsivel
