// Code points of UTF-16 text: pairs put together and taken apart, lone
// surrogates standing for themselves.
#include "core/util/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarsivel;

TEST(Utf16, CodePointsPairsAndLoneSurrogates) {
    // "a", U+1F600 (a pair), a lone high surrogate before "b", a lone low
    // surrogate, and a high surrogate at the very end.
    const std::u16string text = u"a\U0001F600\xD83D" u"b\xDE00\xD83D";
    std::vector<char32_t> points;
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size();) {
        starts.push_back(i);
        points.push_back(utf16::next(text.data(), text.size(), i));
    }
    EXPECT_EQ(points, (std::vector<char32_t>{U'a', 0x1F600, 0xD83D, U'b', 0xDE00, 0xD83D}));
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 1, 3, 4, 5, 6}));
    // Only the offset between the halves of the pair splits one.
    for (std::size_t i = 0; i <= text.size(); ++i)
        EXPECT_EQ(utf16::splitsPair(text.data(), text.size(), i), i == 2) << i;
    EXPECT_EQ(utf16::startBefore(text.data(), std::size_t(3)), 1u);  // before the pair
    EXPECT_EQ(utf16::startBefore(text.data(), std::size_t(6)), 5u);  // before the lone low one

    char16_t out[2] = {};
    EXPECT_EQ(utf16::encode(0x1F600, out), 2u);
    EXPECT_EQ(std::u16string(out, 2), u"\U0001F600");
    EXPECT_EQ(utf16::encode(0x10FFFF, out), 2u);
    EXPECT_EQ(utf16::codePointAt(out, 2, 0), char32_t(0x10FFFF));
    EXPECT_EQ(utf16::encode(U'é', out), 1u);
    EXPECT_EQ(out[0], u'é');
    EXPECT_EQ(utf16::encode(0x110000, out), 0u);
}
