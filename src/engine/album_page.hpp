#pragma once

#include <string>

#include "engine/registry.hpp"
#include "engine/response.hpp"

namespace fy::engine {

// Stores one album page's image links ("video" for video items; the cover photo only when
// `cover`) in the album's imgs, registering a directly given album under its page title. Sets
// `run_error` and raises FatalException for a page without items.
void get_album(AlbumRegistry& albums, const Response& r, bool cover, bool all_albums,
               std::string& run_error);

}  // namespace fy::engine
