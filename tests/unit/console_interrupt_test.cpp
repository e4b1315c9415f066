#include <gtest/gtest.h>

#include <csignal>

#include "console_redirect.hpp"
#include "errors.hpp"
#include "platform/interrupt.hpp"
#include "platform/terminal.hpp"

namespace fy::platform {
namespace {

// One test: the request is process-wide and never undone.
TEST(Interrupt, CtrlCEndsWaitsAndWinsOverReadyInput) {
    install_interrupt_handler();
    wait_for_interrupt(std::chrono::milliseconds(1));
    ASSERT_FALSE(interrupt_requested());

    std::string read;
    with_console("linha\r\n", [&] { read = terminal::read_line().value(); });
    EXPECT_EQ(read, "linha");

    std::raise(SIGINT);
    EXPECT_TRUE(interrupt_requested());
    wait_for_interrupt(std::chrono::hours(1));  // returns at once, or the test hangs
    EXPECT_THROW(with_console("pronta\n", [] { terminal::read_line(); }), Interrupted);
    EXPECT_THROW(with_console("", [] { terminal::read_line(); }), Interrupted);
}

}  // namespace
}  // namespace fy::platform
