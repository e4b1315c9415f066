#pragma once

#include <optional>
#include <string>
#include <string_view>

// The raw terminal under the styled console, one implementation per system.
namespace fy::platform::terminal {

// Prepares the console once at start (UTF-8 output, virtual-terminal escapes on Windows).
void init();

bool stdout_is_terminal();

void write(std::string_view text);

// One line without its line end; nothing at end of input. Throws Interrupted on Ctrl+C.
std::optional<std::string> read_line();

void clear();

}  // namespace fy::platform::terminal
