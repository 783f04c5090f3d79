// The line index of the search's file caches agrees with the shared line rule.
#include "core/util/lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarsivel;

// Each text is split both ways, and every start and length must cut out exactly the line
// splitLines gives, including the empty-text case.
TEST(LineSpans, SameLinesAsSplitLines) {
    // Covers lone CR and CRLF ends, a CR just before CRLF, a missing or doubled final newline, and
    // a 5000-byte line.
    const std::vector<std::string> texts = {
        "", "a", "a\n", "a\nb", "a\n\nb\n", "\n", "\n\n", "a\rb\r\nc\n", "a\r", "a\r\n", "\r\n\r\n",
        "x\r\r\ny", "no end", std::string(5000, 'x') + "\n" + std::string(3, 'y'),
    };
    for (const std::string& t : texts) {
        std::vector<uint64_t> starts;
        std::vector<uint32_t> lengths;
        lineSpans(t, starts, lengths);
        std::vector<std::string_view> expected = splitLines(t);
        ASSERT_EQ(starts.size(), expected.size()) << t;
        ASSERT_EQ(lengths.size(), expected.size()) << t;
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(std::string_view(t).substr(starts[i], lengths[i]), expected[i]) << t << " line " << i;
    }
}
