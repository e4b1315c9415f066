/*
 * Checks what Console writes when standard output is a file rather than a terminal, captured
 * through with_console. Panels are boxes whose width is counted in code points, with markup tags
 * taking no room. A ProgressBar off a terminal prints just one finished line. The two helpers
 * split the captured text into lines and count UTF-8 code points, so a box-drawing character of
 * several bytes counts once.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console_redirect.hpp"
#include "platform/console.hpp"

namespace fy::platform {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Counts every byte except UTF-8 continuation bytes, whose top two bits are 10; for example, "╭"
// is three bytes but adds 1.
std::size_t code_points(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text) {
        count += (c & 0xC0) != 0x80;
    }
    return count;
}

// Passes the title twice, and the expected boxes show it on both the top and the bottom border.
std::string panel_of(const std::string& content, const std::string& title) {
    return with_console("", [&] {
        Console console;
        console.panel(content, title, title);
    });
}

TEST(Panel, FitsTheWidestLineCountingLettersNotBytes) {
    // "[#ffffff]Ação[/] longa" must count as the ten letters of "Ação longa", with no width for
    // its tags and one unit for each accented letter.
    const auto lines = lines_of(panel_of("[#ffffff]Ação[/] longa\nxy", "[blink #4912ff]AVISO[/]"));
    EXPECT_THAT(lines, testing::ElementsAre("╭── AVISO ───╮", "│ Ação longa │", "│ xy         │",
                                            "╰── AVISO ───╯"));
}

TEST(Panel, WidensForATitleLongerThanTheContent) {
    // Here the title, "*** AVISO" without its tags, is wider than the content, so the border line
    // sets the width and the body line is padded to match.
    const auto lines = lines_of(panel_of("x", "[blink #4912ff]***[/] AVISO"));
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
        EXPECT_EQ(code_points(line), code_points(lines[0])) << line;
    }
    EXPECT_EQ(lines[0], "╭─ *** AVISO ─╮");
    EXPECT_EQ(lines[1], "│ x           │");
}

// After 1 of 4 steps, 8 of the 35 cells are filled and 27 are empty. The pattern matches one line
// only, so the second close() adds nothing.
TEST(ProgressBar, OffATerminalPrintsOnlyTheFinalLine) {
    const auto output = with_console("", [] {
        Console console;
        ProgressBar bar(console, 4);
        bar.advance();
        bar.close();
        bar.close();
    });
    EXPECT_THAT(output, testing::MatchesRegex("\\|(■){8}(□){27}\\| . 1/4 [0-9.]+ it/s, restam "
                                              "[0-9:-]+, em [0-9]+:[0-9]{2}\n"));
}

// With a total of 0, the bar is drawn full at 0/0 with a rate of 0.0. The line comes from the
// destructor alone, since close() is never called.
TEST(ProgressBar, DestructorClosesAndAnEmptyPhaseIsComplete) {
    const auto output = with_console("", [] {
        Console console;
        ProgressBar bar(console, 0);
    });
    EXPECT_THAT(output, testing::MatchesRegex("\\|(■){35}\\| - 0/0 0.0 it/s, restam 00:00, em "
                                              "[0-9]+:[0-9]{2}\n"));
}

}  // namespace
}  // namespace fy::platform
