#pragma once

#include <string>

#include "platform/console.hpp"

namespace fy::platform {

// Lets the user pick a folder; an empty text means the choice was cancelled. The folder exists
// afterwards and is given absolute, with "/" separators.
std::string choose_folder(Console& console);

}  // namespace fy::platform
