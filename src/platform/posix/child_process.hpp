#pragma once

#include <optional>
#include <string>
#include <vector>

// Starting helper programs (folder chooser, file browser) without a shell.
namespace fy::platform::posix {

// The program's full path when a display is set and it is found on PATH.
std::optional<std::string> find_graphical_program(const std::string& name);

struct ChildResult {
    int exit_status;  // -1 when the child did not exit normally
    std::string output;
};

enum class Output { capture, discard };

// Runs `arguments` (the first is the program's path) with standard input and error on
// /dev/null, waits for it and gives its exit status and, when captured, its standard output.
// A program that leaves others running (a launcher) must not be captured: they would hold the
// pipe open long after it exits.
ChildResult run_child(const std::vector<std::string>& arguments, Output output);

}  // namespace fy::platform::posix
