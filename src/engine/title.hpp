#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Titles from the site made into names for folders and shortcuts.
namespace fy::engine {

// Longest name, in bytes, that a title or image id may take on disk; keeps whole paths within
// the Windows limits with room for the save folder.
inline constexpr std::size_t max_name_bytes = 120;

// The site title cleaned: "." and "/" become "_"; ":", quotes and "*" go; white space (Unicode
// too) is trimmed from both ends. May be empty.
std::string clean_title(std::string_view title);

// A name Windows accepts as a file or folder name: reserved characters and control characters
// become "_", trailing dots and spaces go, device names (CON, NUL, COM1...) get "_" after their
// stem, and the name is cut to `max_bytes` on a character boundary. May be empty.
std::string windows_safe_name(std::string_view name, std::size_t max_bytes = max_name_bytes);

// `base` + " - " + n, with `base` shortened so the whole still fits in `max_bytes`.
std::string numbered_name(std::string_view base, int n, std::size_t max_bytes = max_name_bytes);

}  // namespace fy::engine
