/*
 * Performs the file work of the output tree: converting UTF-8 path text, filing album shortcuts,
 * clearing leftover temporaries and writing images. write_image writes under a unique temporary
 * name and renames it into place. On any failure it removes the temporary and rethrows the
 * original error. FileWriteError keeps the errno value as a generic-category error_code, so
 * callers can compare it with std::errc.
 */
#include "engine/image_output.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>

#include "platform/shortcut.hpp"

namespace fy::engine::image_output {

namespace fs = std::filesystem;

namespace {

// Copies the path's UTF-8 bytes into a plain string for messages and name checks.
std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

// With action "cannot write" and errno ENOSPC, the message is "cannot write", the path, ": " and
// the system's text, and code() == std::errc::no_space_on_device holds.
FileWriteError::FileWriteError(std::string_view action, const fs::path& path, int error_number,
                               std::source_location where)
    : fy::Error(std::string(action) + " " + utf8(path) + ": " + std::strerror(error_number), where),
      code_(error_number, std::generic_category()) {}

fs::path to_path(std::string_view utf8) {
    // Going through std::u8string makes the path read the text as UTF-8, not in the system's
    // narrow encoding.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

void file_album_shortcut(const image_paths::AlbumPaths& paths) {
    fs::create_directories(to_path(paths.shortcut_folder));
    platform::write_shortcut(to_path(paths.shortcut), to_path(paths.album), to_path(paths.albums));
}

void move_out_of_no_category(const image_paths::AlbumPaths& paths) {
    const fs::path old_shortcut = to_path(paths.no_category_shortcut);
    // symlink_status: a shortcut counts even when the folder it points at is gone.
    if (!fs::exists(fs::symlink_status(old_shortcut))) {
        return;
    }
    // The old shortcut is removed first, so the emptiness check that follows sees the folder
    // without it; removing the last shortcut then removes the folder too.
    fs::remove(old_shortcut);
    const fs::path no_category = to_path(paths.no_category_folder);
    if (fs::is_empty(no_category)) {
        fs::remove(no_category);
    }
    file_album_shortcut(paths);
}

void remove_leftovers(const std::string& album_folder) {
    const fs::path folder = to_path(album_folder);
    if (!fs::is_directory(folder)) {
        return;
    }
    // Only direct entries are checked; subfolders are not entered.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (image_paths::is_temporary_image_name(utf8(entry.path().filename()))) {
            fs::remove(entry.path());
        }
    }
}

namespace {

// The stream keeps no error code of its own; errno holds the system's reason.
int last_error() {
    return errno ? errno : EIO;
}

void write_all(const fs::path& file, std::span<const unsigned char> bytes) {
    // errno is cleared first so a value left by an earlier call is not reported; if the stream
    // fails without setting it, last_error falls back to EIO.
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw FileWriteError("cannot create", file, last_error());
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // close flushes the buffer, so a failure on the last bytes, such as a full disk, shows only
    // after it; that is why the state is checked after close.
    out.close();
    if (!out) {
        throw FileWriteError("cannot write", file, last_error());
    }
}

unsigned long long next_unique() {
    // The counter starts from random_device so separate runs begin at different values, and it is
    // atomic because pool threads call it concurrently.
    static std::atomic<unsigned long long> next{std::random_device{}()};
    return next++;
}

}  // namespace

void write_image(const std::string& album_folder, std::string_view id,
                 std::span<const unsigned char> bytes) {
    const fs::path folder = to_path(album_folder);
    const fs::path temporary =
        folder / to_path(image_paths::temporary_image_name(id, next_unique()));
    try {
        write_all(temporary, bytes);
        // rename replaces a file already at the final name.
        fs::rename(temporary,
                   folder / to_path(std::string(id) + std::string(image_paths::image_extension)));
    } catch (...) {
        std::error_code ignored;  // the failure that got us here is the one to report
        fs::remove(temporary, ignored);
        throw;
    }
}

}  // namespace fy::engine::image_output
