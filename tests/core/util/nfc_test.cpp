// Composed form (NFC) of text entering the system.
#include "core/util/folding.h"
#include "core/util/nfc.h"
#include "core/util/utf8.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

using namespace tarsivel;

namespace {

// ICU's NFC over UTF-16: the reference the UTF-8 routine must agree with.
std::string icuNfc(const std::string& s) {
    UErrorCode error = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(error);
    EXPECT_TRUE(U_SUCCESS(error));
    icu::UnicodeString u = n->normalize(icu::UnicodeString::fromUTF8(s), error);
    EXPECT_TRUE(U_SUCCESS(error));
    std::string out;
    return u.toUTF8String(out);
}

} // namespace

TEST(Nfc, ComposesWhatNeedsItAndLeavesTheRest) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"", ""},
        {"Li rois est venuz.", "Li rois est venuz."},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},                       // été, composed
        {"e\xCC\x81", "\xC3\xA9"},                                         // e + U+0301
        {"\xCC\x81" "a", "\xCC\x81" "a"},                                  // a mark with nothing before it
        {"\xCE\xB8\xCE\xB5\xCE\xBF\xCC\x81\xCF\x82", "\xCE\xB8\xCE\xB5\xCF\x8C\xCF\x82"},  // θεο´ς: θεός
        {"\xCE\xB1\xCC\x93\xCF\x81", "\xE1\xBC\x80\xCF\x81"},             // α + psili: ἀ
        {"\xCE\xB1\xCC\x93\xCC\x81", "\xE1\xBC\x84"},                     // α + psili + acute: ἄ
        {"\xCE\xB1\xCD\x85\xCC\x93", "\xE1\xBE\x80"},                     // α + ypogegrammeni + psili: ᾀ (reordered)
        {"\xE1\xBD\xB1", "\xCE\xAC"},                                     // ά with oxia: with tonos
        {"\xE2\x84\xAB", "\xC3\x85"},                                     // Angstrom sign: Å
        {"\xE1\x84\x80\xE1\x85\xA1", "\xEA\xB0\x80"},                     // Hangul jamo: 가
        {"\xE3\x81\x8B\xE3\x82\x99", "\xE3\x81\x8C"},                     // か + voicing mark: が
        // The eight-byte scan, and a mark after a two-byte letter.
        {"0123456789abcdefe\xCC\x81", "0123456789abcdef\xC3\xA9"},
        {"01234567\xC3\xA7\xCC\x81", "01234567\xE1\xB8\x89"},            // ç + U+0301: ḉ
        {"ab\xC3\xA7\xCC\x81", "ab\xE1\xB8\x89"},
        // Text that is not valid UTF-8 is left as it is.
        {"e\xCC\x81\xFF", "e\xCC\x81\xFF"},
        {"\xFF" "e\xCC\x81", "\xFF" "e\xCC\x81"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const std::string out = utf8::composed(c.in);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(utf8::isComposed(c.in), out == c.in);
        std::string inPlace = c.in;
        EXPECT_EQ(utf8::compose(inPlace), out != c.in);
        EXPECT_EQ(inPlace, out);
    }
}

// Every character below U+0300 followed by a combining mark, at the start
// and after eight bytes, agrees with ICU's own composition.
TEST(Nfc, AgreesWithIcuAtTheStartOfTheFirstMark) {
    for (char32_t c = 1; c < 0x300; ++c) {
        for (const char* mark : {"\xCC\x81", "\xCC\xA7", "\xCD\x82", "\xE3\x82\x99"}) {
            for (const std::string& before : {std::string(), std::string("abcdefgh"), std::string("\xC3\xBC")}) {
                const std::string s = before + utf8::encode(c) + mark + "x";
                ASSERT_EQ(utf8::composed(s), icuNfc(s)) << std::hex << uint32_t(c);
            }
        }
    }
}

// Composing is for text entering the system; the folding routines leave a
// decomposed letter as it is.
TEST(Nfc, FoldingLeavesCombiningMarks) {
    EXPECT_EQ(mStrMod_RemoveAccents("e\xCC\x81"), "e\xCC\x81");
    EXPECT_EQ(mStrMod_RemoveAccents("\xC3\xA9"), "e");
    EXPECT_EQ(foldWidthAndKana("e\xCC\x81"), "e\xCC\x81");
}
