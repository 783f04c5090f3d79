#include "core/util/textbreak.h"

#include "core/util/utf16.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace tarsivel::textbreak {

namespace {

enum class Kind { Character, Word, Line };

// One iterator of each kind per thread (an iterator is not shared between
// threads; making one costs more than a use). Null when ICU has no data.
icu::BreakIterator* iteratorOver(Kind kind, std::u16string_view text) {
    thread_local std::unique_ptr<icu::BreakIterator> made[3];
    thread_local bool tried[3] = {false, false, false};
    const int k = static_cast<int>(kind);
    if (!tried[k]) {
        tried[k] = true;
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale& root = icu::Locale::getRoot();
        switch (kind) {
        case Kind::Word: made[k].reset(icu::BreakIterator::createWordInstance(root, status)); break;
        case Kind::Character: made[k].reset(icu::BreakIterator::createCharacterInstance(root, status)); break;
        // CSS's line-break: normal (the root rules are strict: no small
        // kana at a row's start).
        case Kind::Line: made[k].reset(icu::BreakIterator::createLineInstance(icu::Locale("@lb=normal"), status)); break;
        }
        if (U_FAILURE(status)) made[k].reset();
    }
    icu::BreakIterator* it = made[k].get();
    if (!it) return nullptr;
    // The iterator reads the caller's characters in place (it keeps a
    // shallow clone of the UText), so a long line is not copied.
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUChars(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_SUCCESS(status)) it->setText(&ut, status);
    utext_close(&ut);
    return U_SUCCESS(status) ? it : nullptr;
}

// Without ICU's data: one code point.
std::size_t nextCodePoint(std::u16string_view text, std::size_t at) {
    return at + utf16::unitsAt(text.data(), text.size(), at);
}

char32_t codePointAt(std::u16string_view text, std::size_t at) { return utf16::codePointAt(text.data(), text.size(), at); }

// The code point that ends at offset at (> 0), and where it begins.
char32_t codePointBefore(std::u16string_view text, std::size_t at, std::size_t* begins = nullptr) {
    const std::size_t from = utf16::startBefore(text.data(), at);
    if (begins) *begins = from;
    return codePointAt(text, from);
}

bool isBreakableSpace(char16_t c) { return c == u' ' || c == u'\n'; }
bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isAsciiAlnum(char16_t c) { return isAsciiDigit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool oneOf(char16_t c, std::u16string_view set) { return set.find(c) != std::u16string_view::npos; }

// Chromium's table for two ASCII characters (measured pair by pair): whether
// a row may begin at c after b, with bb before b.
bool asciiBreak(char16_t bb, char16_t b, char16_t c) {
    if (oneOf(b, u"!\"#%&)*+,.:;=>\\]|}~")) return oneOf(c, u"(<[{");
    // "ABCD-1234" and "1234-5678" may break after the hyphen, a minus "-1" not.
    if (b == u'-') return isAsciiDigit(c) ? isAsciiAlnum(bb) : isAsciiAlnum(c) || oneOf(c, u"\"#%&'(*+-<=>@[\\^_`{|~");
    if (b == u'?') return isAsciiAlnum(c) || oneOf(c, u"#$%&(*+-<=>@[\\^_`{|~");
    return false;
}

// A letter of the East Asian scripts, full or half width.
bool eastAsianLetter(char32_t c) {
    switch (u_getIntPropertyValue(UChar32(c), UCHAR_LINE_BREAK)) {
    case U_LB_IDEOGRAPHIC: case U_LB_CONDITIONAL_JAPANESE_STARTER: case U_LB_H2: case U_LB_H3:
    case U_LB_JL: case U_LB_JV: case U_LB_JT:
        break;
    default:
        return false;
    }
    const int width = u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_FULLWIDTH || width == U_EA_WIDE || width == U_EA_HALFWIDTH;
}

bool quotationMark(char32_t c, int8_t type) {
    return u_getIntPropertyValue(UChar32(c), UCHAR_LINE_BREAK) == U_LB_QUOTATION && u_charType(UChar32(c)) == type;
}

// Unicode 15.1 (newer than the ICU here): an opening quotation mark between
// two East Asian letters may begin a row ("一|“一"), a closing one end it.
bool quoteBetweenEastAsian(std::u16string_view text, std::size_t at) {
    const char32_t c = codePointAt(text, at);
    const std::size_t after = at + utf16::unitsAt(text.data(), text.size(), at);
    if (quotationMark(c, U_INITIAL_PUNCTUATION))
        return after < text.size() && eastAsianLetter(codePointBefore(text, at)) && eastAsianLetter(codePointAt(text, after));
    std::size_t quote = 0;
    if (!quotationMark(codePointBefore(text, at, &quote), U_FINAL_PUNCTUATION) || quote == 0) return false;
    return eastAsianLetter(c) && eastAsianLetter(codePointBefore(text, quote));
}

// Whether c continues the grapheme cluster before it.
bool extendsCluster(char32_t c) {
    if (c < 0x300) return false;
    switch (u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_EXTEND: case U_GCB_SPACING_MARK: case U_GCB_ZWJ: return true;
    default: return false;
    }
}

} // namespace

void lineBreaks(std::u16string_view text, std::vector<std::size_t>& breaks) {
    breaks.clear();
    icu::BreakIterator* it = nullptr;
    bool opened = false;
    std::size_t nextIcu = 0;  // ICU's next break at or after the place looked at
    auto icuBreaks = [&](std::size_t at) {
        if (!opened) {
            opened = true;
            it = iteratorOver(Kind::Line, text);
        }
        if (!it) return false;
        if (nextIcu < at) {
            const int32_t next = it->following(static_cast<int32_t>(at - 1));
            nextIcu = next == icu::BreakIterator::DONE ? text.size() : std::size_t(next);
        }
        return nextIcu == at;
    };
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char16_t b = text[i - 1], c = text[i];
        if (isBreakableSpace(c) || c == u'\t' || b == u'\t' || utf16::isLowSurrogate(c)) continue;
        bool opportunity = false;
        if (isBreakableSpace(b)) {
            // Also before a mark that a space carries (the Greek texts' " ̓Α"):
            // the browser puts the mark at the next row's start.
            opportunity = true;
        } else if (c >= 0x300 && extendsCluster(codePointAt(text, i))) {
            continue;
        } else if (b >= 0x21 && b <= 0x7F && c >= 0x21 && c <= 0x7F) {
            opportunity = asciiBreak(i >= 2 ? text[i - 2] : u'\0', b, c);
        } else if ((b > 0x7F && b != 0xA0) || (c > 0x7F && c != 0xA0)) {
            opportunity = icuBreaks(i) || quoteBetweenEastAsian(text, i);
        }
        if (opportunity) breaks.push_back(i);
    }
}

Span wordAt(std::u16string_view text, std::size_t at) {
    if (text.empty()) return {};
    at = std::min(at, text.size() - 1);
    icu::BreakIterator* it = iteratorOver(Kind::Word, text);
    if (!it) {
        if (utf16::splitsPair(text.data(), text.size(), at)) --at;
        return {at, nextCodePoint(text, at)};
    }
    const int32_t end = it->following(static_cast<int32_t>(at));
    const std::size_t stop = end == icu::BreakIterator::DONE ? text.size() : std::size_t(end);
    const int32_t start = it->preceding(static_cast<int32_t>(stop));
    return {start == icu::BreakIterator::DONE ? 0 : std::size_t(start), stop};
}

std::size_t nextCharacter(std::u16string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    icu::BreakIterator* it = iteratorOver(Kind::Character, text);
    if (!it) return nextCodePoint(text, at);
    const int32_t next = it->following(static_cast<int32_t>(at));
    return next == icu::BreakIterator::DONE ? text.size() : std::size_t(next);
}

std::size_t previousCharacter(std::u16string_view text, std::size_t at) {
    if (at == 0 || text.empty()) return 0;
    at = std::min(at, text.size());
    // From inside a surrogate pair: to the start of the character it is in.
    if (utf16::splitsPair(text.data(), text.size(), at)) ++at;
    icu::BreakIterator* it = iteratorOver(Kind::Character, text);
    if (!it) return utf16::startBefore(text.data(), at);
    const int32_t previous = it->preceding(static_cast<int32_t>(at));
    return previous == icu::BreakIterator::DONE ? 0 : std::size_t(previous);
}

bool isCharacterBoundary(std::u16string_view text, std::size_t at) {
    if (at == 0 || at == text.size()) return true;
    if (at > text.size()) return false;
    icu::BreakIterator* it = iteratorOver(Kind::Character, text);
    if (!it) return !utf16::splitsPair(text.data(), text.size(), at);
    return it->isBoundary(static_cast<int32_t>(at));
}

} // namespace tarsivel::textbreak
