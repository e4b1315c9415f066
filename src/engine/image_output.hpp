#pragma once

#include <filesystem>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/image_paths.hpp"
#include "errors.hpp"

// The file work of the output tree, shared by the pre-download pass and the image handler.
namespace fy::engine::image_output {

// A file could not be created or written. The message carries the system's own text, so a
// full disk reads "No space left on device".
class FileWriteError : public fy::Error {
  public:
    FileWriteError(std::string_view action, const std::filesystem::path& path, int error_number,
                   std::source_location where = std::source_location::current());
    std::error_code code() const noexcept { return code_; }
    std::string_view kind() const noexcept override { return "FileWriteError"; }

  private:
    std::error_code code_;
};

// Paths are built as UTF-8 text; this makes them paths on every system.
std::filesystem::path to_path(std::string_view utf8);

// Creates the shortcut folder when missing and writes (or replaces) the album shortcut in it.
void file_album_shortcut(const image_paths::AlbumPaths& paths);

// For an album now filed under a category: a shortcut left in "sem categoria" moves to the
// category's folder, and "sem categoria" goes when that empties it.
void move_out_of_no_category(const image_paths::AlbumPaths& paths);

// Deletes the temporary files that a run killed while writing left in the album folder.
void remove_leftovers(const std::string& album_folder);

// Writes the image under a temporary name and renames it into place, so the final name never
// holds a partial file. Throws FileWriteError or std::filesystem::filesystem_error.
void write_image(const std::string& album_folder, std::string_view id,
                 std::span<const unsigned char> bytes);

}  // namespace fy::engine::image_output
