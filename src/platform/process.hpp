#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace fy::platform {

// The folder that holds the executable; config.json, info.log and cacert.pem live there.
std::filesystem::path program_folder();

// Lets the allocator keep the multi-megabyte buffers of photo decoding and encoding between
// photos: fresh pages for every photo cost more than the work on them.
void keep_large_buffers();

// Replaces the process by a new start of the same executable with the same command line.
[[noreturn]] void restart(int argc, char** argv);

}  // namespace fy::platform
