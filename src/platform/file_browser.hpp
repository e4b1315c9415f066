#pragma once

#include <string>

namespace fy::platform {

// Opens the system file browser on a folder (or with a file selected) and waits for it to exit.
// Does nothing when the path is neither, or when no file browser is available.
void explore(const std::string& path);

}  // namespace fy::platform
