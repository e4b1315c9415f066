/*
 * Builds the text paths of the output tree and the temporary image names, joining parts with "/".
 * With output "out", catalog "c", album "A" and category "Shoes", albums is
 * "out/fotos_yupoo/c/albuns", album is "out/fotos_yupoo/c/albuns/A", and shortcut is
 * "out/fotos_yupoo/c/categorias/Shoes/A.lnk". Without a category, the shortcut is
 * "out/fotos_yupoo/c/categorias/sem categoria/A.lnk".
 */
#include "engine/image_paths.hpp"

#include "engine/links.hpp"
#include "engine/title.hpp"

namespace fy::engine::image_paths {

namespace {

constexpr std::string_view temporary_prefix = ".";
constexpr std::string_view temporary_suffix = ".part";

std::string joined(std::string_view a, std::string_view b) {
    std::string out(a);
    out += '/';
    out += b;
    return out;
}

}  // namespace

std::optional<std::string> image_file_id(std::string_view link) {
    // A link without "/" gives nothing, and the safe-name step is skipped.
    auto id = image_id(link);
    if (id) {
        *id = windows_safe_name(*id);
    }
    return id;
}

std::string AlbumPaths::image(std::string_view id) const {
    return joined(album, std::string(id) + std::string(image_extension));
}

AlbumPaths album_paths(std::string_view output_path, std::string_view catalog,
                       std::string_view album, const std::optional<std::string>& category_title) {
    const std::string catalog_folder = joined(joined(output_path, root_folder), catalog);
    const std::string shortcuts = joined(catalog_folder, shortcuts_folder);
    const std::string shortcut_name = std::string(album) + std::string(shortcut_extension);

    AlbumPaths paths;
    paths.albums = joined(catalog_folder, albums_folder);
    paths.album = joined(paths.albums, album);
    paths.no_category_folder = joined(shortcuts, no_category_folder);
    paths.no_category_shortcut = joined(paths.no_category_folder, shortcut_name);
    paths.shortcut_folder =
        category_title ? joined(shortcuts, *category_title) : paths.no_category_folder;
    paths.shortcut = joined(paths.shortcut_folder, shortcut_name);
    return paths;
}

std::string temporary_image_name(std::string_view id, unsigned long long unique) {
    // id "p1" with unique 42 gives ".p1.jpeg.42.part"; the counter gives two concurrent writes of
    // the same id different names.
    return std::string(temporary_prefix) + std::string(id) + std::string(image_extension) + "." +
           std::to_string(unique) + std::string(temporary_suffix);
}

bool is_temporary_image_name(std::string_view file_name) {
    // The length check keeps prefix and suffix from overlapping: ".p1.jpeg.42.part" matches, while
    // ".part" alone does not.
    return file_name.size() > temporary_prefix.size() + temporary_suffix.size() &&
           file_name.starts_with(temporary_prefix) && file_name.ends_with(temporary_suffix);
}

}  // namespace fy::engine::image_paths
