#pragma once

#include <chrono>

// Ctrl+C from anywhere: the handler only records the request; whoever waits checks it.
namespace fy::platform {

void install_interrupt_handler();

bool interrupt_requested();

// Sleeps up to `period`, returning early when Ctrl+C arrives.
void wait_for_interrupt(std::chrono::milliseconds period);

}  // namespace fy::platform
