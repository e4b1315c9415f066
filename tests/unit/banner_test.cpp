/*
 * Tests change_color and parse_nick on StyledText by reading the style back for each character: B
 * for the bold base style, L for the light restyle, R for any other style.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "front_end/header.hpp"

namespace fy::front_end {
namespace {

// The style that shows at a position: the last span that covers it.
std::string style_at(const platform::StyledText& text, std::size_t position) {
    std::string style;
    for (const auto& span : text.spans()) {
        // A later span overrides an earlier one, so the last span that covers the position wins.
        if (span.begin <= position && position < span.end) {
            style = span.style;
        }
    }
    return style;
}

std::string styles_of(const platform::StyledText& text) {
    std::string letters;
    for (std::size_t i = 0; i < text.text().size(); ++i) {
        const auto style = style_at(text, i);
        letters += style == "bold #4912ff" ? 'B' : style == "b #baa6ff" ? 'L' : 'R';
    }
    return letters;
}

TEST(ChangeColor, LaterListWinsWhereFragmentsOverlap) {
    platform::StyledText text("x__y__z___", "bold #4912ff");
    change_color(text, {"__"}, "b #baa6ff");
    // Tracing "x__y__z___": the first call marks 1-2, 4-5 and 7-9 as L. "y_" then covers 3-4 with
    // a style that is neither B nor L, so position 4 turns from L to R.
    change_color(text, {"y_", "absent"}, "b #4912ff");
    // Overlapping occurrences ("___") are all marked, so no underscore keeps the base style.
    EXPECT_EQ(styles_of(text), "BLLRRLBLLL");
}

TEST(ParseNick, FiveLinesWithBothRestylingsApplied) {
    const auto morvik = parse_nick();
    const auto& text = morvik.text();
    // Four line breaks and no trailing one mean exactly five lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
    EXPECT_NE(text.back(), '\n');
    const std::string styles = styles_of(morvik);
    EXPECT_NE(styles.find('B'), std::string::npos);
    EXPECT_NE(styles.find('L'), std::string::npos);
    EXPECT_NE(styles.find('R'), std::string::npos);
    for (const auto& span : morvik.spans()) {
        EXPECT_LT(span.begin, span.end);
        EXPECT_LE(span.end, text.size());
    }
}

}  // namespace
}  // namespace fy::front_end
