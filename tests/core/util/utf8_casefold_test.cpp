#include "core/util/casefold.h"
#include "core/util/lines.h"
#include "core/util/numbers.h"
#include "core/util/paths.h"
#include "core/util/utf8.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace tarsivel;

TEST(Utf8, ValidationAndOffsets) {
    EXPECT_TRUE(utf8::isValid("é𝄞a"));
    EXPECT_FALSE(utf8::isValid("\xC3"));
    EXPECT_FALSE(utf8::isValid("\xED\xA0\x80"));  // surrogate
    EXPECT_FALSE(utf8::isValid("\xC0\xAF"));      // overlong
    EXPECT_EQ(utf8::firstInvalid("ab\xFF"), 2u);
    EXPECT_EQ(utf8::firstInvalid("0123456789abcdefé\xFF"), 18u);  // past the ASCII fast path
    EXPECT_EQ(utf8::firstInvalid("0123456789abcdef\xC3"), 16u);
    EXPECT_EQ(utf8::sanitize("a\xFFz"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(utf8::length("é𝄞a"), 3u);
    EXPECT_EQ(utf8::charOffset("éab", 2), 1u);
    EXPECT_EQ(utf8::byteOffset("éab", 1), 2u);
    EXPECT_EQ(utf8::lastChar("ab𝄞"), "𝄞");
    EXPECT_EQ(utf8::firstChar("𝄞b"), "𝄞");
    EXPECT_EQ(utf8::stripBom("\xEF\xBB\xBFx"), "x");
}

TEST(CaseFold, OrderIsByFoldedCodePointPrefixFirst) {
    struct Case { const char* a; const char* b; int ci; int total; };
    const Case cases[] = {
        {"abc", "ABC", 0, 1},      // equal ignoring case; raw "A" < "a"
        {"AB", "ABC", -1, -1},     // prefix first
        {"AB\t", "ABC", -1, -1},   // TAB before every printable character
        {"_", "a", -1, -1},        // folded (lower) forms are compared
        {"é", "f", 1, 1},          // by code point, not by alphabet
        {"Σ", "σ", 0, -1},
        {"ς", "σ", 0, -1},         // final sigma folds to sigma; U+03C2 < U+03C3
        {"𝐀", "\xEF\xBF\xBF", 1, 1},  // beyond the BMP by code point
    };
    for (const auto& c : cases) {
        EXPECT_EQ(casefold::ciCompare(c.a, c.b), c.ci) << c.a << " vs " << c.b;
        EXPECT_EQ(casefold::orderCompare(c.a, c.b), c.total) << c.a << " vs " << c.b;
        EXPECT_EQ(casefold::orderCompare(c.b, c.a), -c.total);
    }
}

TEST(CaseFold, SimpleMappingsAndSearch) {
    EXPECT_EQ(casefold::upper("straße éa"), "STRAßE ÉA");  // simple mapping keeps ß
    EXPECT_EQ(casefold::lower("ÉTÉ"), "été");
    EXPECT_EQ(casefold::ciFind("xaBy", "Ab"), 1u);
    EXPECT_EQ(casefold::ciFind("xaBy", "zz"), std::string_view::npos);
    EXPECT_TRUE(casefold::ciStartsWith("Chevalier", "CHE"));
    EXPECT_TRUE(casefold::ciEndsWith("Chevalier", "IER"));
    EXPECT_EQ(casefold::ciReplaceAll("aXbxc", "x", "-"), "a-b-c");
    EXPECT_EQ(casefold::replaceAll("aXbxc", "x", "-"), "aXb-c");
}

// Unicode's simple mappings where they differ from what QChar gives (a
// character with a one-to-many mapping there keeps its own form), and where
// Unicode has no one-to-one mapping at all.
TEST(CaseFold, SimpleMappingsOfEveryCharacter) {
    struct Case { const char* lower; const char* upper; };
    const Case pairs[] = {
        {"ῳ", "ῼ"}, {"ᾀ", "ᾈ"}, {"ᾅ", "ᾍ"}, {"ᾧ", "ᾯ"}, {"ᾳ", "ᾼ"}, {"ῃ", "ῌ"},  // iota subscript
        {"ǆ", "Ǆ"}, {"ꞵ", "Ꞵ"}, {"𐐨", "𐐀"},
    };
    for (const auto& c : pairs) {
        EXPECT_EQ(casefold::upper(c.lower), c.upper) << c.lower;
        EXPECT_EQ(casefold::lower(c.upper), c.lower) << c.upper;
        EXPECT_TRUE(casefold::ciEquals(c.lower, c.upper)) << c.lower;
        EXPECT_EQ(casefold::fold(c.upper), casefold::fold(c.lower)) << c.upper;
    }
    EXPECT_EQ(casefold::lower("İ"), "i");    // U+0130
    EXPECT_EQ(casefold::fold("İ"), "İ");     // no simple case folding
    EXPECT_EQ(casefold::upper("ǅ"), "Ǆ");    // title case
    EXPECT_EQ(casefold::lower("ǅ"), "ǆ");
    // Only a one-to-many upper-case form: unchanged.
    for (const char* same : {"ᾶ", "ῷ", "ὐ", "ΐ", "ß", "ŉ"}) EXPECT_EQ(casefold::upper(same), same) << same;
    EXPECT_EQ(casefold::ciFind("τῷ λόγῼ", "ΛΌΓῳ"), 6u);
    EXPECT_EQ(casefold::ciCompare("ΛΌΓῳ", "λόγῼ"), 0);

    // The module's lookup tables give ICU's mappings for every code point.
    int wrong = 0;
    for (char32_t c = 0; c <= 0x10FFFF && wrong < 5; ++c) {
        const auto u = static_cast<UChar32>(c);
        if (casefold::upperChar(c) != char32_t(u_toupper(u)) || casefold::lowerChar(c) != char32_t(u_tolower(u)) ||
            casefold::foldChar(c) != char32_t(u_foldCase(u, U_FOLD_CASE_DEFAULT))) {
            ADD_FAILURE() << "U+" << std::hex << unsigned(c);
            ++wrong;
        }
    }
}

TEST(Numbers, TwoRulesKeptApart) {
    EXPECT_EQ(numbers::leadingInt("12abc"), 12);
    EXPECT_EQ(numbers::leadingInt("abc"), 0);
    EXPECT_EQ(numbers::leadingInt("-3"), -3);
    EXPECT_EQ(numbers::leadingInt("99999999999"), 0);
    EXPECT_EQ(numbers::wholeItemInt("12"), 12);
    EXPECT_EQ(numbers::wholeItemInt("12x"), std::nullopt);
    EXPECT_EQ(numbers::wholeItemInt(""), std::nullopt);
    EXPECT_EQ(numbers::wholeItemInt("7\n"), std::nullopt);
    EXPECT_EQ(numbers::wholeItemInt("3000000000"), std::nullopt);
}

TEST(Paths, OnlySingleSafeComponents) {
    for (const char* bad : {"", ".", "..", "a/b", ".hidden", "a\tb", "a\\b"})
        EXPECT_FALSE(paths::isSafeComponent(bad)) << bad;
    for (const char* good : {"Demo", "Chansons de geste", "坊っちゃん", "a..b"})
        EXPECT_TRUE(paths::isSafeComponent(good)) << good;
}

TEST(LineReader, AllLineEndsAndBufferBoundaries) {
    namespace fs = std::filesystem;
    fs::path p = fs::temp_directory_path() / "tarsivel_lines_test.txt";
    auto readBack = [&](const std::string& bytes) {
        { std::ofstream(p, std::ios::binary) << bytes; }
        std::vector<std::string> lines;
        EXPECT_TRUE(readAllLines(p, lines));
        return lines;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(readBack(""), V{});
    EXPECT_EQ(readBack("\n"), V{""});
    EXPECT_EQ(readBack("a\nb"), (V{"a", "b"}));
    EXPECT_EQ(readBack("a\r\nb\rc\n"), (V{"a", "b", "c"}));
    EXPECT_EQ(readBack("a\r\r\nb"), (V{"a", "", "b"}));
    // A CR LF split across the 1 MiB buffer boundary is one line end.
    std::string big((1 << 20) - 1, 'x');
    V lines = readBack(big + "\r\nz");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), big.size());
    EXPECT_EQ(lines[1], "z");
    // A line longer than the buffer.
    lines = readBack(std::string(3 << 20, 'y') + "\nq");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), size_t(3 << 20));
    fs::remove(p);
}
