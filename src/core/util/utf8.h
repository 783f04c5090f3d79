#pragma once
// UTF-8 helpers. A "character" is one Unicode code point everywhere in the core.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarsivel::utf8 {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at s[i] and advances i past it. An invalid or
// truncated sequence decodes as U+FFFD and advances by one byte.
char32_t decode(std::string_view s, std::size_t& i);

// Appends the UTF-8 form of c (surrogates and values past U+10FFFF become U+FFFD).
void append(std::string& out, char32_t c);
// Writes that form to out (room for 4 bytes); returns its length.
std::size_t encodeTo(char32_t c, char* out);
std::string encode(char32_t c);

// True when s is well-formed UTF-8 (no overlongs, no surrogates).
bool isValid(std::string_view s);
// Byte offset of the first invalid sequence, or npos when valid.
std::size_t firstInvalid(std::string_view s);
// s with every invalid sequence replaced by U+FFFD.
std::string sanitize(std::string_view s);

// Number of code points.
std::size_t length(std::string_view s);
// Byte offset of the character with index charIndex (s.size() when past the end).
std::size_t byteOffset(std::string_view s, std::size_t charIndex);
// Number of characters in the first byteOffset bytes.
std::size_t charOffset(std::string_view s, std::size_t byteOffset);

// First / last character as UTF-8 ("" for an empty text).
std::string_view firstChar(std::string_view s);
std::string_view lastChar(std::string_view s);
// Byte length of the sequence that starts with lead byte b (1 for invalid leads).
std::size_t sequenceLength(unsigned char b);

// Code points of s, and back.
std::u32string toU32(std::string_view s);
std::string fromU32(std::u32string_view s);

// Drops one leading byte-order mark, if present.
std::string_view stripBom(std::string_view s);

} // namespace tarsivel::utf8
