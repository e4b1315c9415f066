#pragma once

#include <filesystem>

namespace fy::platform {

// Writes (or replaces) the shortcut at `link` to the folder `target`, opening in `working_dir`.
// Windows: a shell link. Elsewhere: a relative symbolic link, so the tree stays valid when moved.
void write_shortcut(const std::filesystem::path& link, const std::filesystem::path& target,
                    const std::filesystem::path& working_dir);

}  // namespace fy::platform
