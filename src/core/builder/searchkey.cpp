/*
 * Finds, splits at and replaces the dictionary files' delimiter texts while ignoring letter case,
 * and builds from a headword its search key and its display with superscript homograph digits.
 * Each delimiter routine first looks for a plain "_" byte and returns at once without one, so
 * casefold's case-ignoring search runs only when a match is possible; the two headword routines
 * locate "__NUM__" through findDelimiter.
 */
#include "core/builder/searchkey.h"

#include "core/util/casefold.h"
#include "core/util/folding.h"

#include <cstring>

namespace tarsivel {

std::size_t findDelimiter(std::string_view text, std::string_view delimiter, std::size_t from) {
    // A start at or past the end finds nothing; this also keeps the memchr length below from
    // wrapping round.
    if (from >= text.size()) return std::string_view::npos;
    // No character but "_" itself folds to "_", so without one there is no match.
    if (std::memchr(text.data() + from, '_', text.size() - from) == nullptr)
        return std::string_view::npos;
    return casefold::ciFind(text, delimiter, from);
}

// Example: "a__DLM__b__dlm__c" with kDLM gives "a", "b" and "c"; a text with no match, the empty
// text included, gives itself as the one piece. The pieces are views into text.
std::vector<std::string_view> splitAtDelimiter(std::string_view text, std::string_view delimiter) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (true) {
        std::size_t len = 0;
        std::size_t hit = std::string_view::npos;
        if (pos < text.size() && std::memchr(text.data() + pos, '_', text.size() - pos) != nullptr)
            hit = casefold::ciFind(text, delimiter, pos, len);
        // A zero-length match would never move pos on, so it ends the loop like no match.
        if (hit == std::string_view::npos || len == 0) break;
        out.push_back(text.substr(pos, hit - pos));
        pos = hit + len;
    }
    out.push_back(text.substr(pos));
    return out;
}

std::string replaceDelimiter(std::string_view text, std::string_view delimiter,
                             std::string_view replacement) {
    if (text.find('_') == std::string_view::npos) return std::string(text);
    return casefold::ciReplaceAll(text, delimiter, replacement);
}

std::string mDDMod_MakeSearchKey(std::string_view headword) {
    if (headword.empty()) return {};
    // Example: "Bank__NUM__2" is cut to "Bank" before any folding, so the homograph number never
    // reaches the key.
    std::size_t cut = findDelimiter(headword, delim::kNUM);
    if (cut != std::string_view::npos) headword = headword.substr(0, cut);
    std::string s = foldWidthAndKana(headword);
    s = casefold::lower(s);
    s = mStrMod_RemoveAccents(s);
    // ι, μ and ς become Ι, Μ and Σ, as the upper-casing below makes them
    // anyway; ϛ (U+03DB) becomes Σ (U+03A3) instead of its capital Ϛ.
    if (s.find("\xCF\x9B") != std::string::npos) s = casefold::replaceAll(s, "\xCF\x9B", "\xCE\xA3");
    return casefold::upper(s);
}

std::string mDDMod_NumToSuperscript(std::string_view text) {
    static const char* const kSuperscripts[10] = {nullptr,        "\xC2\xB9",     "\xC2\xB2",
                                                  "\xC2\xB3",     "\xE2\x81\xB4", "\xE2\x81\xB5",
                                                  "\xE2\x81\xB6", "\xE2\x81\xB7", "\xE2\x81\xB8",
                                                  "\xE2\x81\xB9"};
    std::size_t hit = findDelimiter(text, delim::kNUM);
    if (hit == std::string_view::npos) return std::string(text);
    // The nine marks cannot overlap one another, so one left-to-right pass
    // gives what nine replace-alls in turn give.
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (hit != std::string_view::npos) {
        std::size_t len = 0;
        // Called again only for len, the byte length of the mark as matched ignoring case; hit is
        // already known.
        casefold::ciFind(text, delim::kNUM, hit, len);
        std::size_t after = hit + len;
        // Only a digit 1 to 9 right after the mark is taken, so slot 0 of the table is never read.
        // Example: "bank__NUM__2" gives "bank" plus the superscript two, and pos moves past the
        // digit.
        if (after < text.size() && text[after] >= '1' && text[after] <= '9') {
            out.append(text.substr(pos, hit - pos));
            out.append(kSuperscripts[text[after] - '0']);
            pos = after + 1;
            hit = findDelimiter(text, delim::kNUM, pos);
        } else {
            // A mark with no digit after it, such as "__NUM__0" or one at the end, stays as text,
            // and the search resumes one byte past its start.
            hit = findDelimiter(text, delim::kNUM, hit + 1);
        }
    }
    out.append(text.substr(pos));
    return out;
}

} // namespace tarsivel
