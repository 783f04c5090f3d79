/*
 * Tests the character-folding routines, each of which takes a string view and returns a new UTF-8
 * string: katakana to hiragana, full and half width letters, half-width symbols, digits and space,
 * accent removal, reversal by code point, and the combined foldWidthAndKana. Table cases pin the
 * edges of each mapping. Sweeps over whole code-point ranges count how many characters each
 * routine changes, so a pair added to or lost from a table shows up as a changed count. A further
 * test requires foldWidthAndKana to give the same result as five of the routines applied in a
 * fixed order.
 */
#include "core/util/folding.h"
#include "core/util/casefold.h"
#include "core/util/utf8.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarsivel;

namespace {

using Fold = std::string (*)(std::string_view);

// Encodes one code point as UTF-8, so that the sweeps can feed a routine a single character and
// compare what comes back.
std::string u(char32_t c) { return utf8::encode(c); }

} // namespace

TEST(Folding, EdgeCasesOfEachTable) {
    // The name only labels a failing case in the output, next to its input.
    struct Case { Fold f; const char* name; std::string in; std::string out; };
    const Case cases[] = {
        // katakana: the gaps of the table stay
        {mStrMod_KatakanaToHiragana, "kana", "セ", "セ"},
        {mStrMod_KatakanaToHiragana, "kana", "カセ", "かセ"},
        {mStrMod_KatakanaToHiragana, "kana", "ゼヮヵヶヷヺ・ーヽヾヿ", "ぜヮヵヶヷヺ・ーヽヾヿ"},
        {mStrMod_KatakanaToHiragana, "kana", "ｱカー", "ｱかー"},
        {mStrMod_KatakanaToHiragana, "kana", "カ\u3099", "か\u3099"},
        {mStrMod_KatakanaToHiragana, "kana", "ァアヴッ\u31F0", "ぁあゔっ\u31F0"},
        // letters
        {mStrMod_ToFullWidthLetters, "full", "Ab1", "Ａｂ1"},
        {mStrMod_ToFullWidthLetters, "full", "Ａb", "Ａｂ"},
        {mStrMod_ToHalfWidthLetters, "half", "Ａｂ", "Ab"},
        {mStrMod_ToHalfWidthLetters, "half", "ＡＺａｚ＠", "AZaz＠"},
        // symbols: right quotes only, minus sign and wave dash only
        {mStrMod_ToHalfWidthSymbols, "sym", "“a”", "“a\""},
        {mStrMod_ToHalfWidthSymbols, "sym", "‘a’", "‘a'"},
        {mStrMod_ToHalfWidthSymbols, "sym", "\uFF0D\uFF5E\u2212\u301C", "\uFF0D\uFF5E-~"},
        {mStrMod_ToHalfWidthSymbols, "sym", "！＃＄％＆（）＝＾＋｜＼｛｝［］＊＜＞／＿？：；．，",
         "!#$%&()=^+|\\{}[]*<>/_?:;.,"},
        {mStrMod_ToHalfWidthSymbols, "sym", "＂＇＠｀１", "＂＇＠｀１"},
        // digits with the comma and full stop
        {mStrMod_ToHalfWidthDigits, "dig", "１，２．", "1,2."},
        {mStrMod_ToHalfWidthDigits, "dig", "０９！", "09！"},
        {mStrMod_ToHalfWidthSpace, "space", "a\u3000b\u00A0", "a b\u00A0"},
        // accents: 1 -> 2 pairs, capitals on their own, marks kept
        {mStrMod_RemoveAccents, "acc", "Straße", "Strasse"},
        {mStrMod_RemoveAccents, "acc", "Æneas", "AEneas"},
        {mStrMod_RemoveAccents, "acc", "cœur Œuvre", "coeur OEuvre"},
        {mStrMod_RemoveAccents, "acc", "Ångström", "Ångstrom"},
        {mStrMod_RemoveAccents, "acc", "e\u0301", "e\u0301"},
        {mStrMod_RemoveAccents, "acc", "àáâäÀÁÂÄāăãĀĂÃ", "aaaaAAAAaaaAAA"},
        {mStrMod_RemoveAccents, "acc", "ẽẼĭĬŭŬŏŎÿŸçÇñÑ", "eEiIuUoOyYcCnN"},
        {mStrMod_RemoveAccents, "acc", "åøýðþěęėőÅ", "åøýðþěęėőÅ"},
        // reversal by code point
        {mStrMod_ReverseString, "rev", "", ""},
        {mStrMod_ReverseString, "rev", "abc", "cba"},
        {mStrMod_ReverseString, "rev", "éa", "aé"},
        {mStrMod_ReverseString, "rev", "a𝄞か", "か𝄞a"},
    };
    // EXPECT_EQ does not stop the test, so every case runs and each failure is reported with its
    // routine name and input.
    for (const auto& c : cases) EXPECT_EQ(c.f(c.in), c.out) << c.name << ": " << c.in;
}

// Sweeps U+3000..U+30FF, which covers both kana blocks.
TEST(Folding, KatakanaTableCoversExactly82Letters) {
    int changed = 0;
    for (char32_t c = 0x3000; c < 0x3100; ++c) {
        std::string out = mStrMod_KatakanaToHiragana(u(c));
        if (out == u(c)) continue;
        ++changed;
        // Every changed character must move down by exactly 0x60. For example, ア U+30A2 becomes あ
        // U+3042.
        EXPECT_EQ(out, u(c - 0x60)) << std::hex << unsigned(c);
        EXPECT_TRUE(c >= 0x30A1 && c <= 0x30F4) << std::hex << unsigned(c);
    }
    // U+30A1..U+30F4 holds 84 code points, so a count of 82 means two of them stay unchanged: セ
    // and ヮ, which the first test keeps.
    EXPECT_EQ(changed, 82);
}

TEST(Folding, HalfWidthLettersUndoFullWidthForEveryAsciiLetter) {
    std::string ascii;
    // Builds every printable ASCII character, 0x20..0x7E, including the digits and symbols that
    // the letter routines must not touch.
    for (int c = 0x20; c < 0x7F; ++c) ascii.push_back(char(c));
    std::string wide = mStrMod_ToFullWidthLetters(ascii);
    // utf8::length counts characters, and for ASCII the byte count equals the character count, so
    // widening gives exactly one character out for each character in.
    EXPECT_EQ(utf8::length(wide), ascii.size());
    EXPECT_EQ(mStrMod_ToHalfWidthLetters(wide), ascii);
    // Widening and upper-casing must commute: upper-casing the widened text equals widening the
    // upper-cased ASCII.
    EXPECT_EQ(casefold::upper(wide), mStrMod_ToFullWidthLetters(casefold::upper(ascii)));
}

TEST(Folding, CombinedFoldEqualsTheFiveRoutinesInTurn) {
    // The samples include a lone invalid byte, a truncated three-byte sequence and an empty
    // string, so the combined fold must also agree on text that is not valid UTF-8.
    const std::string samples[] = {
        "ＡＢｃ！” ’（１２，３．）\u3000カタカナ・セ ー〜−",
        "Ｔｏｋｙｏ　トウキョウ　１９６４",
        "plain ascii, nothing to do",
        "bad \xFF bytes ア\xE3\x82",
        "",
    };
    for (const auto& s : samples) {
        // The order is letters, symbols, digits, space, then kana. The comparison holds
        // foldWidthAndKana to this exact order.
        std::string step = mStrMod_ToHalfWidthLetters(s);
        step = mStrMod_ToHalfWidthSymbols(step);
        step = mStrMod_ToHalfWidthDigits(step);
        step = mStrMod_ToHalfWidthSpace(step);
        step = mStrMod_KatakanaToHiragana(step);
        EXPECT_EQ(foldWidthAndKana(s), step) << s;
    }
}

TEST(Folding, InvalidBytesPassThroughUnchanged) {
    const std::string bad = "\xFF" "é\xC3" "Ａ";
    // Valid characters next to invalid bytes are still converted (é to e, Ａ to A), while each
    // invalid byte is copied as it is.
    EXPECT_EQ(mStrMod_RemoveAccents(bad), "\xFF" "e\xC3" "Ａ");
    EXPECT_EQ(mStrMod_ToHalfWidthLetters(bad), "\xFF" "é\xC3" "A");
    // Reversal treats an invalid byte as one unit and moves it as a whole.
    EXPECT_EQ(mStrMod_ReverseString("a\xFF" "é"), "é\xFF" "a");
}

TEST(Folding, EachTableChangesExactlyItsSourceCharacters) {
    // Every code point of the BMP (and a few beyond) through each routine:
    // the number of characters a table changes is its number of pairs.
    struct Case { Fold f; const char* name; int pairs; };
    // The combined count uses 10 for digits, not 12. The digit table also maps the full-width
    // comma and full stop, and the symbol table already changes those two, so they are counted
    // once, under symbols.
    const Case cases[] = {
        {mStrMod_KatakanaToHiragana, "kana", 82},  {mStrMod_ToFullWidthLetters, "full", 52},
        {mStrMod_ToHalfWidthLetters, "half", 52},  {mStrMod_ToHalfWidthSymbols, "sym", 30},
        {mStrMod_ToHalfWidthDigits, "dig", 12},    {mStrMod_ToHalfWidthSpace, "space", 1},
        {mStrMod_RemoveAccents, "acc", 81},        {foldWidthAndKana, "combined", 52 + 30 + 10 + 1 + 82},
    };
    for (const auto& c : cases) {
        int changed = 0;
        for (char32_t cp = 1; cp < 0x10100; ++cp) {
            // Surrogate code points are skipped because UTF-8 cannot carry them.
            if (cp >= 0xD800 && cp < 0xE000) continue;
            const std::string s = u(cp);
            // A character counts as changed when the routine's output differs from its own
            // encoding, whatever the output is.
            if (c.f(s) != s) ++changed;
        }
        EXPECT_EQ(changed, c.pairs) << c.name;
    }
}
