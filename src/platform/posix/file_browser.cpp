#include "platform/file_browser.hpp"

#include <filesystem>

#include "platform/posix/child_process.hpp"

namespace fy::platform {

void explore(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path folder = path;
    if (!fs::is_directory(folder, error)) {
        if (!fs::exists(folder, error)) {
            return;
        }
        folder = fs::absolute(folder).parent_path();
    }
    const auto opener = posix::find_graphical_program("xdg-open");
    if (!opener) {
        return;
    }
    // The browser reports its own trouble in its window; its exit status adds nothing here.
    posix::run_child({*opener, folder.string()}, posix::Output::discard);
}

}  // namespace fy::platform
