/*
 * Tests two text helpers used for run output: one formats seconds and one formats a list of links.
 */
#include <gtest/gtest.h>

#include "engine/yupoo_downloader.hpp"

namespace {

// The value is rounded to two decimals, trailing zeros are dropped, and one digit always stays
// after the point: 2.999 rounds to 3.00 and prints "3.0", and 0.004 prints "0.0".
TEST(FormatSeconds, ShortestTwoDecimalFormWithAtLeastOneDigit) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{100.0, "100.0"}, {12.5, "12.5"}, {3.14, "3.14"}, {3.07, "3.07"},
                 {0.0, "0.0"},     {0.004, "0.0"}, {2.999, "3.0"}, {59.999, "60.0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(fy::engine::format_seconds(c.seconds), c.text) << c.seconds;
    }
}

// Each link is quoted as quote_text does, so "b'c" gets double quotes; an empty list gives "[]".
TEST(FormatLinkList, QuotesEachLink) {
    EXPECT_EQ(fy::engine::format_link_list({"https://a.x.yupoo.com/albums/1?uid=1", "b'c"}),
              R"(['https://a.x.yupoo.com/albums/1?uid=1', "b'c"])");
    EXPECT_EQ(fy::engine::format_link_list({}), "[]");
}

}  // namespace
