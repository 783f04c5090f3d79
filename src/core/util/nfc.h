#pragma once
// Unicode's composed form (NFC, by ICU). Canonically equal texts must be one
// text: a letter followed by combining accents (as many Greek texts are
// stored) and the same letter typed composed. Text is composed where it
// enters the system and nowhere else: the builder's reading of a source text
// or record file, and every term a user gives (the lookups' term normaliser,
// the narrowing term, the text window's search terms, the find text of find
// in page). The folding routines leave combining marks as they are.
//
// Text without a byte of a code point U+0300 or above (ASCII, Latin-1) is
// composed already and costs one pass over its bytes; other text is checked
// by ICU, which rewrites only what needs it.
#include <string>
#include <string_view>

namespace tarsivel::utf8 {

// True when s is in composed form. Text that is not valid UTF-8 counts as
// composed: composition leaves it as it is.
bool isComposed(std::string_view s);
// s in composed form (s itself when composed or not valid UTF-8).
std::string composed(std::string_view s);
// Brings s to composed form in place; true when it changed.
bool compose(std::string& s);

} // namespace tarsivel::utf8
