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

// Runs `arguments` (the first is the program's path) with standard input and error on
// /dev/null, waits for it and gives its exit status and standard output.
ChildResult run_child(const std::vector<std::string>& arguments);

}  // namespace fy::platform::posix
