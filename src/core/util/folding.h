#pragma once
// Character folding of mStrMod: seven fixed tables applied in one pass over
// the characters, and the string reversal. Every routine returns a new text.
#include <string>
#include <string_view>

namespace tarsivel {

std::string mStrMod_KatakanaToHiragana(std::string_view text);
std::string mStrMod_ToFullWidthLetters(std::string_view text);
std::string mStrMod_ToHalfWidthLetters(std::string_view text);
std::string mStrMod_ToHalfWidthSymbols(std::string_view text);
std::string mStrMod_ToHalfWidthDigits(std::string_view text);
std::string mStrMod_ToHalfWidthSpace(std::string_view text);
std::string mStrMod_RemoveAccents(std::string_view text);
// The characters (code points) of the text in reverse order.
std::string mStrMod_ReverseString(std::string_view text);

// The five width/kana foldings in the order the search key and the search
// term use them (half-width letters, symbols, digits, space, katakana), in a
// single pass. Same result as calling the five routines in turn.
std::string foldWidthAndKana(std::string_view text);

} // namespace tarsivel
