#pragma once

#include <optional>
#include <string>
#include <string_view>

// Link forms of the album site: catalog, category, listing pages, albums and images.
namespace fy::engine {

// Text between "https://" and the first ".com" after it, cut before the first ".x" in it.
// Nothing when the link has no such part.
std::optional<std::string> catalog_name(std::string_view link);

// Text between "https://" and the first ".com" after it, with that ".com".
std::optional<std::string> catalog_host(std::string_view link);

// From a category's first page link: between "categories/" (else "collections/") and the next "?".
std::string category_id(std::string_view first_page_link);

std::string first_catalog_page_link(std::string_view catalog_link);
std::string first_category_page_link(std::string_view category_link);
// The first page link without its last character, followed by n.
std::string page_link(std::string_view first_page_link, long n);

// An href cut after its first "?" and followed by "uid=1"; unchanged without "?".
std::string album_path(std::string_view href);
// A directly given album link, same rule as album_path.
std::string album_link_with_uid(std::string_view link);
// A category link cut before its first "?".
std::string category_link_without_query(std::string_view link);

// Drops every byte above 127 (every non-ASCII character of a UTF-8 page).
std::string ascii_filter(std::string_view text);

// The part after the last "/", cut before its first "."; nothing when the link holds no "/".
std::optional<std::string> image_id(std::string_view image_link);

bool is_category_link(std::string_view link);  // contains "categories" or "collections"

}  // namespace fy::engine
