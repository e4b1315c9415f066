#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// config.json in the program folder: {"path_to_save": "..."} on one ASCII line.
namespace fy::config_file {

std::filesystem::path path_in(const std::filesystem::path& program_folder);

// The stored save folder; nothing when the file does not exist. Throws fy::Error when the file
// cannot be read or is not a JSON object holding a text "path_to_save".
std::optional<std::string> read_path_to_save(const std::filesystem::path& file);

// Replaces the file whole, atomically, with the written form of `path_to_save`.
void write_path_to_save(const std::filesystem::path& file, std::string_view path_to_save);

// The written form: one line, plain ASCII, lowercase \u escapes and surrogate pairs.
std::string written_form(std::string_view path_to_save);

}  // namespace fy::config_file
