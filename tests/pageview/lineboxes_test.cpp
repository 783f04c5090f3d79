// Line boxes from a face's design metrics, without the fonts: the heights a
// browser gives a line of text at line-height: normal, and where the
// baseline sits in it.
#include "pageview/lineboxes.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tarsivel::ui;

TEST(LineBoxes, ScaledMetricsAreRoundedPartByPartAsABrowserRoundsThem) {
    struct Case {
        const char* face;
        DesignMetrics design;  // units per em, ascender, descender, height (hhea)
        qreal px;
        qreal above, below;    // the baseline's place and the rest of the box
    };
    const Case cases[] = {
        // Ascent and descent each rounded: 11.1 + 2.8 and 14.9 + 3.8.
        {"DejaVu Sans", {2048, 1901, -483, 2384}, 12, 11, 3},
        {"DejaVu Sans", {2048, 1901, -483, 2384}, 16, 15, 4},
        // 18.56 + 4.61: 24 px, where the rounded sum would be 23.
        {"Noto Sans CJK JP", {1000, 1160, -288, 1448}, 16, 19, 5},
        {"Noto Sans CJK JP", {1000, 1160, -288, 1448}, 12, 14, 3},
        // A line gap of 3.2 px, rounded to 3: 1 above, 2 below.
        {"Nimbus Sans", {1000, 729, -271, 1200}, 16, 13, 6},
        {"Nimbus Sans", {1000, 729, -271, 1200}, 12, 10, 4},
        // A height below ascender + descender is no negative gap.
        {"a face with a negative line gap", {1000, 800, -200, 900}, 10, 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " at " + std::to_string(int(c.px)) + " px");
        const std::optional<BoxMetrics> m = scaled(c.design, c.px);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->above, c.above);
        EXPECT_EQ(m->below, c.below);
    }
    // Metrics that cannot be scaled leave the face to Qt's own.
    EXPECT_FALSE(scaled({0, 800, -200, 1000}, 16).has_value()) << "no units per em";
    EXPECT_FALSE(scaled({1000, 0, 0, 0}, 16).has_value()) << "no height";
}
