#pragma once

#include <optional>
#include <string>
#include <string_view>

// The output tree under the save folder, built as text with "/" separators.
namespace fy::engine::image_paths {

inline constexpr std::string_view root_folder = "fotos_yupoo";
inline constexpr std::string_view albums_folder = "albuns";
inline constexpr std::string_view shortcuts_folder = "categorias";
inline constexpr std::string_view no_category_folder = "sem categoria";
inline constexpr std::string_view image_extension = ".jpeg";
inline constexpr std::string_view shortcut_extension = ".lnk";
// What an album's imgs hold in place of a video item.
inline constexpr std::string_view video_marker = "video";

// The image id of the link (see links.hpp) made safe as a Windows file name; nothing without "/".
std::optional<std::string> image_file_id(std::string_view link);

struct AlbumPaths {
    std::string albums;                // fotos_yupoo/{catalog}/albuns
    std::string album;                 // .../albuns/{album}
    std::string shortcut_folder;       // categorias/{category title} or categorias/sem categoria
    std::string shortcut;              // {shortcut_folder}/{album}.lnk
    std::string no_category_folder;    // categorias/sem categoria
    std::string no_category_shortcut;  // categorias/sem categoria/{album}.lnk

    std::string image(std::string_view id) const;
};

AlbumPaths album_paths(std::string_view output_path, std::string_view catalog,
                       std::string_view album, const std::optional<std::string>& category_title);

// An image is written under a temporary name in its album folder and renamed when complete;
// what a killed run leaves behind is recognised by its name.
std::string temporary_image_name(std::string_view id, unsigned long long unique);
bool is_temporary_image_name(std::string_view file_name);

}  // namespace fy::engine::image_paths
