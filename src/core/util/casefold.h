#pragma once
// Letter case, the one way for the whole system.
//
// upper/lower: the simple one-to-one Unicode mappings (ICU's), code point by
// code point; ASCII takes a fast path of its own.
// "Ignoring letter case": compare after simple case folding per code point,
// code point by code point; a string sorts before any longer string that
// begins with it. orderCompare breaks ties between strings equal ignoring
// case by the raw code points, so every sort is total and reproducible.
// The builder's sorts, its letter-block headers and the search all use this.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarsivel::casefold {

// ASCII letters only; what upperChar/lowerChar/foldChar give below U+0080.
constexpr char32_t asciiUpper(char32_t c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
constexpr char32_t asciiLower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

char32_t foldChar(char32_t c);
char32_t upperChar(char32_t c);
char32_t lowerChar(char32_t c);

std::string upper(std::string_view s);
std::string lower(std::string_view s);
// The case-folded form; comparing folded forms byte by byte is ciCompare.
std::string fold(std::string_view s);

// -1, 0 or 1, ignoring letter case.
int ciCompare(std::string_view a, std::string_view b);
bool ciEquals(std::string_view a, std::string_view b);
// Total order: ciCompare, then raw code points (= raw bytes of valid UTF-8).
int orderCompare(std::string_view a, std::string_view b);
inline bool orderLess(std::string_view a, std::string_view b) { return orderCompare(a, b) < 0; }

// Byte offset of the first occurrence of needle in hay at or after byte
// offset from (a character boundary), ignoring case; npos when none.
// An empty needle is found at from.
std::size_t ciFind(std::string_view hay, std::string_view needle, std::size_t from = 0);
// Like ciFind; matchLen receives the byte length of the matched stretch of hay.
std::size_t ciFind(std::string_view hay, std::string_view needle, std::size_t from,
                   std::size_t& matchLen);
bool ciStartsWith(std::string_view s, std::string_view prefix);
bool ciEndsWith(std::string_view s, std::string_view suffix);
// Replaces every occurrence of from (ignoring case), left to right, without overlap.
std::string ciReplaceAll(std::string_view text, std::string_view from, std::string_view to);
// Byte-wise (exact) replace-all.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

} // namespace tarsivel::casefold
