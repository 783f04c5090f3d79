#include "core/util/nfc.h"

#include "core/util/utf8.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace tarsivel::utf8 {

namespace {

const icu::Normalizer2& nfc() {
    static const icu::Normalizer2* const instance = [] {
        UErrorCode error = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(error);
        if (U_FAILURE(error) || !n)
            throw std::runtime_error(std::string("Unicode composition is not available: ") +
                                     u_errorName(error));
        return n;
    }();
    return *instance;
}

// Every code point below U+0300 is a starter that nothing before it composes
// with and that is composed itself, so composition can change a text only
// from the character before its first lead byte of U+0300 or above (0xCC
// and up). Returns the offset of that character, or npos when there is no
// such byte.
std::size_t firstCandidate(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    // Eight bytes at a time: a byte b is 0xCC or above when its top bit is
    // set and (b & 0x7F) + 0x34 reaches 0x80 (no carry crosses a byte).
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full, add = 0x3434343434343434ull,
                       top = 0x8080808080808080ull;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (((w & low7) + add) & w & top) break;
    }
    for (; i < n && p[i] < 0xCC; ++i) {}
    if (i == n) return std::string_view::npos;
    if (i > 0) {
        --i;
        if (i > 0 && (p[i] & 0xC0) == 0x80) --i;  // the characters before are at most two bytes
    }
    return i;
}

icu::StringPiece piece(std::string_view s) {
    return icu::StringPiece(s.data(), static_cast<int32_t>(s.size()));
}

// Whether the tail from firstCandidate on needs composing.
bool needsComposing(std::string_view tail) {
    UErrorCode error = U_ZERO_ERROR;
    const bool yes = nfc().isNormalizedUTF8(piece(tail), error);
    return U_SUCCESS(error) && !yes && isValid(tail);
}

// out = the prefix as it stands, then the composed tail.
bool composeTail(std::string_view s, std::size_t from, std::string& out) {
    out.assign(s.data(), from);
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(s.size() - from));
    UErrorCode error = U_ZERO_ERROR;
    nfc().normalizeUTF8(0, piece(s.substr(from)), sink, nullptr, error);
    return U_SUCCESS(error);
}

} // namespace

bool isComposed(std::string_view s) {
    const std::size_t from = firstCandidate(s);
    return from == std::string_view::npos || !needsComposing(s.substr(from));
}

std::string composed(std::string_view s) {
    const std::size_t from = firstCandidate(s);
    std::string out;
    if (from == std::string_view::npos || !needsComposing(s.substr(from)) || !composeTail(s, from, out))
        out.assign(s);
    return out;
}

bool compose(std::string& s) {
    const std::size_t from = firstCandidate(s);
    if (from == std::string_view::npos || !needsComposing(std::string_view(s).substr(from))) return false;
    std::string out;
    if (!composeTail(s, from, out)) return false;
    s.swap(out);
    return true;
}

} // namespace tarsivel::utf8
