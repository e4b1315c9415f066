#include <unistd.h>

#include "platform/shortcut.hpp"

namespace fy::platform {

namespace fs = std::filesystem;

// A relative link keeps the tree valid when it is moved or seen through another mount.
void write_shortcut(const fs::path& link, const fs::path& target, const fs::path& /*working_dir*/) {
    const fs::path folder = fs::absolute(link).parent_path().lexically_normal();
    const fs::path relative_target =
        fs::absolute(target).lexically_normal().lexically_relative(folder);

    // Written for every photo of an album: a link already pointing there stays as it is.
    std::error_code unreadable;
    if (fs::read_symlink(link, unreadable) == relative_target && !unreadable) {
        return;
    }

    // Made beside the link and renamed over it, so the link is never missing or half made.
    const fs::path temporary =
        folder / ("." + link.filename().string() + "." + std::to_string(::getpid()) + ".part");
    fs::remove(temporary);
    fs::create_directory_symlink(relative_target, temporary);
    std::error_code renamed;
    fs::rename(temporary, link, renamed);
    if (renamed) {
        std::error_code ignored;  // the rename error is the one worth reporting
        fs::remove(temporary, ignored);
        throw fs::filesystem_error("cannot write shortcut", link, renamed);
    }
}

}  // namespace fy::platform
