#include "core/util/textbreak.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace tarsivel::textbreak {

namespace {

enum class Kind { Character, Word };

// One iterator of each kind per thread (an iterator is not shared between
// threads; making one costs more than a use). Null when ICU has no data.
icu::BreakIterator* iteratorOver(Kind kind, std::u16string_view text) {
    thread_local std::unique_ptr<icu::BreakIterator> made[2];
    thread_local bool tried[2] = {false, false};
    const int k = kind == Kind::Word;
    if (!tried[k]) {
        tried[k] = true;
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale& root = icu::Locale::getRoot();
        made[k].reset(kind == Kind::Word ? icu::BreakIterator::createWordInstance(root, status)
                                         : icu::BreakIterator::createCharacterInstance(root, status));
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

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Without ICU's data: one code point.
std::size_t nextCodePoint(std::u16string_view text, std::size_t at) {
    return at + 1 < text.size() && isHighSurrogate(text[at]) && isLowSurrogate(text[at + 1]) ? at + 2 : at + 1;
}

} // namespace

Span wordAt(std::u16string_view text, std::size_t at) {
    if (text.empty()) return {};
    at = std::min(at, text.size() - 1);
    icu::BreakIterator* it = iteratorOver(Kind::Word, text);
    if (!it) {
        if (at > 0 && isLowSurrogate(text[at]) && isHighSurrogate(text[at - 1])) --at;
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
    if (at < text.size() && isLowSurrogate(text[at]) && isHighSurrogate(text[at - 1])) ++at;
    icu::BreakIterator* it = iteratorOver(Kind::Character, text);
    if (!it) return at >= 2 && isLowSurrogate(text[at - 1]) && isHighSurrogate(text[at - 2]) ? at - 2 : at - 1;
    const int32_t previous = it->preceding(static_cast<int32_t>(at));
    return previous == icu::BreakIterator::DONE ? 0 : std::size_t(previous);
}

bool isCharacterBoundary(std::u16string_view text, std::size_t at) {
    if (at == 0 || at == text.size()) return true;
    if (at > text.size()) return false;
    icu::BreakIterator* it = iteratorOver(Kind::Character, text);
    if (!it) return !(isLowSurrogate(text[at]) && isHighSurrogate(text[at - 1]));
    return it->isBoundary(static_cast<int32_t>(at));
}

} // namespace tarsivel::textbreak
