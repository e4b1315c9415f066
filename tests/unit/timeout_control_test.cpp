/*
 * Tests TimeoutControl's time-out stepping. The window helper feeds count_attempt a snapshot of
 * the pair a request started under and counts errors just before the last pass. The cases assert
 * that checks run only on every check_every-th attempt, that three or more errors of one kind
 * raise that limit by 8 (30 to 38), and that counters reset after a check. They also check that
 * oldtimeout keeps the pair replaced by the latest step and that a request whose snapshot does not
 * match that replaced value causes no step. format_timeout's text is checked at the end.
 */
#include "engine/timeout_control.hpp"

#include <ostream>

#include <gtest/gtest.h>

namespace fy::engine {
namespace {

// Runs one check window: `attempts` passes with `snapshot`, the given time-outs counted before
// the last pass (the one that runs the checks).
std::vector<TimeoutPair> window(TimeoutControl& control, TimeoutPair snapshot, int connect_errors,
                                int read_errors, int attempts = TimeoutControl::check_every) {
    std::vector<TimeoutPair> steps;
    for (int i = 0; i < attempts; ++i) {
        // Errors are counted just before the final pass so that they fall in the same window as
        // the check that pass runs.
        if (i == attempts - 1) {
            for (int e = 0; e < connect_errors; ++e) {
                control.count_error(TimeoutKind::connect);
            }
            for (int e = 0; e < read_errors; ++e) {
                control.count_error(TimeoutKind::read);
            }
        }
        // Steps made on any pass are appended, so a window that changes nothing returns an empty
        // vector.
        auto made = control.count_attempt(snapshot);
        steps.insert(steps.end(), made.begin(), made.end());
    }
    return steps;
}

std::vector<TimeoutPair> steps(TimeoutPair only) {
    return {only};
}

struct WindowCase {
    const char* name;
    int connect_errors;
    int read_errors;
    std::vector<TimeoutPair> steps;
    TimeoutPair timeout;
    TimeoutPair oldtimeout;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(FirstWindow, StepsOnlyFromThreeErrorsOfAKind) {
    const auto& c = GetParam();
    TimeoutControl control;
    EXPECT_EQ(window(control, {30, 30}, c.connect_errors, c.read_errors), c.steps);
    EXPECT_EQ(control.timeout(), c.timeout);
    EXPECT_EQ(control.oldtimeout(), c.oldtimeout);
    // A check clears both kinds' counters whether or not a step was made, including with zero
    // errors.
    for (auto kind : {TimeoutKind::connect, TimeoutKind::read}) {
        EXPECT_EQ(control.counters(kind).control, 0);
        EXPECT_EQ(control.counters(kind).errors, 0);
    }
}

// In BothKindsConnectFirst, connect steps first to (38, 30) and then read to (38, 38), so
// oldtimeout ends as (38, 30), the pair before the last step.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstWindow,
    testing::Values(WindowCase{"NoErrors", 0, 0, {}, {30, 30}, {30, 30}},
                    WindowCase{"TwoReadErrors", 0, 2, {}, {30, 30}, {30, 30}},
                    WindowCase{"ThreeReadErrors", 0, 3, {{30, 38}}, {30, 38}, {30, 30}},
                    WindowCase{"ThreeConnectErrors", 3, 0, {{38, 30}}, {38, 30}, {30, 30}},
                    WindowCase{"TenReadErrors", 0, 10, {{30, 38}}, {30, 38}, {30, 30}},
                    WindowCase{
                        "BothKindsConnectFirst", 3, 4, {{38, 30}, {38, 38}}, {38, 38}, {38, 30}}),
    [](const auto& info) { return info.param.name; });

TEST(TimeoutControl, ChecksRunOnEveryTenthAttemptOnly) {
    TimeoutControl control;
    for (int i = 0; i < 3; ++i) {
        control.count_error(TimeoutKind::read);
    }
    // Nine passes stay below the check, so the three errors and nine attempts remain counted; the
    // tenth attempt below runs the check.
    EXPECT_TRUE(window(control, {30, 30}, 0, 0, 9).empty());
    EXPECT_EQ(control.counters(TimeoutKind::read).control, 9);
    EXPECT_EQ(control.counters(TimeoutKind::read).errors, 3);
    EXPECT_EQ(control.count_attempt({30, 30}), steps({30, 38}));
}

// Request A started under (30, 30), request B after the first connect step under (38, 30).
TEST(TimeoutControl, OnlyRequestsThatSawTheReplacedValueStepAgain) {
    const TimeoutPair a{30, 30};
    const TimeoutPair b{38, 30};
    TimeoutControl control;
    // Later expectations all build on this first step, so the test stops here if it fails.
    ASSERT_EQ(window(control, a, 3, 0), steps({38, 30}));

    EXPECT_TRUE(window(control, b, 3, 0).empty()) << "B saw 38, oldtimeout holds 30";
    EXPECT_EQ(control.counters(TimeoutKind::connect).errors, 0);
    EXPECT_EQ(control.timeout(), (TimeoutPair{38, 30}));

    // timeout is (38, 30) and oldtimeout still holds (30, 30), which matches A's snapshot, so
    // connect steps to 46 and oldtimeout takes (38, 30).
    EXPECT_EQ(window(control, a, 3, 0), steps({46, 30}));
    EXPECT_EQ(control.oldtimeout(), (TimeoutPair{38, 30}));

    EXPECT_TRUE(window(control, a, 3, 0).empty()) << "A saw 30, oldtimeout now holds 38";
    EXPECT_EQ(window(control, b, 3, 0), steps({54, 30}));

    // Both saw read 30 and no read step happened yet.
    EXPECT_EQ(window(control, a, 0, 3), steps({54, 38}));
}

TEST(TimeoutControl, FormatShowsBothLimitsAndNoTotal) {
    // No total limit exists, so the text always ends with "total=None".
    EXPECT_EQ(format_timeout({38, 30}), "connect=38, read=30, total=None");
}

}  // namespace
}  // namespace fy::engine
