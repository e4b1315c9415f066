/*
 * Turns a fetched album page into registry data. get_album parses the page with
 * html::read_album_page, collects links through image_links, either every item or only the one
 * matching the cover, and stores them with set_imgs. When the run covers all albums, the album
 * must already be registered under find_key; otherwise the catalog is ensured and the album is
 * inserted under its registered title or one derived from the page. A page with no items sets
 * run_error and raises FatalException.
 */
#include "engine/album_page.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/html_page.hpp"
#include "engine/image_paths.hpp"
#include "engine/links.hpp"
#include "engine/run_log.hpp"
#include "errors.hpp"

namespace fy::engine {

namespace {

constexpr std::string_view kNoItems =
    "não encontrado imagens no álbum, link potencialmente inválido!";
constexpr std::string_view kBlankTitle = "blank";

// The text after the last "/" (all of it without one).
std::string last_segment(std::string_view text) {
    // When there is no "/", rfind gives npos and npos + 1 wraps to 0, so the whole text is
    // returned.
    return std::string(text.substr(text.rfind('/') + 1));
}

// The path segment right before the first "/medium" of the cover's src.
std::optional<std::string> cover_key(const std::optional<std::string>& cover_src) {
    if (!cover_src) {
        return std::nullopt;
    }
    // For a cover src "//host/abc/KEY/medium.jpg" the text before "/medium" is "//host/abc/KEY",
    // whose last segment is KEY.
    const auto medium = cover_src->find("/medium");
    if (medium == std::string::npos) {
        return std::nullopt;
    }
    return last_segment(std::string_view(*cover_src).substr(0, medium));
}

// The segment before the file name: ".../KEY/name.jpg" gives KEY.
std::optional<std::string> item_key(std::string_view origin_src) {
    // "//host/KEY/big.jpg" is cut to "//host/KEY", giving KEY; a src without any "/" has no key.
    const auto last = origin_src.rfind('/');
    if (last == std::string_view::npos) {
        return std::nullopt;
    }
    return last_segment(origin_src.substr(0, last));
}

std::vector<std::string> image_links(const html::AlbumPage& page, bool cover,
                                     const std::string& album_link) {
    std::optional<std::string> wanted;
    if (cover) {
        wanted = cover_key(page.cover_src);
        if (!wanted) {
            run_log::info("album cover not found: " + album_link);
        }
    }
    std::vector<std::string> links;
    for (const html::AlbumItem& item : page.items) {
        if (item.video) {
            // Video items keep their place as a marker instead of being dropped, in cover mode
            // too.
            links.emplace_back(image_paths::video_marker);
            continue;
        }
        if (!item.origin_src) {
            run_log::info("album item without image link skipped: " + album_link);
            continue;
        }
        if (!cover) {
            // The src is taken to start with "//", so prefixing "https:" makes it a full link.
            links.push_back("https:" + *item.origin_src);
        } else if (wanted && item_key(*item.origin_src) == wanted) {
            links.push_back("https:" + *item.origin_src);
            break;
        }
    }
    return links;
}

std::string title_from_page(const AlbumRegistry& albums, const html::AlbumPage& page,
                            std::string_view catalog) {
    // A page without a title is parsed as "blank", and if parse_title still yields nothing,
    // "blank" is parsed again as the fallback.
    std::string title = albums.parse_title(page.title.value_or(std::string(kBlankTitle)), catalog);
    if (title.empty()) {
        title = albums.parse_title(kBlankTitle, catalog);
    }
    return title;
}

}  // namespace

void get_album(AlbumRegistry& albums, const Response& r, bool cover, bool all_albums,
               std::string& run_error) {
    const auto catalog = catalog_name(r.url);
    if (!catalog) {
        throw Error("album link without a catalog name: " + r.url);
    }
    const auto paths = albums.find_key(r.url);
    const html::AlbumPage page = html::read_album_page(r.body);
    // A page without items ends the whole run, not just this album.
    if (page.items.empty()) {
        run_error = std::string(kNoItems);
        throw FatalException(run_error);
    }
    std::vector<std::string> links = image_links(page, cover, r.url);

    // In an all-albums run the album was registered beforehand, so the first key path gives its
    // catalog and title.
    if (all_albums) {
        if (!paths) {
            throw Error("album page of an album not in the registry: " + r.url);
        }
        const KeyPath& first = paths->front();
        albums.set_imgs(first[0], first[1], std::move(links));
        return;
    }
    albums.ensure_catalog(*catalog);
    // A directly given album keeps a title it is already registered under and otherwise takes one
    // from the page.
    const std::string title = paths ? paths->front()[1] : title_from_page(albums, page, *catalog);
    // Inserting only when absent leaves an existing entry untouched; catalog() is dereferenced
    // right after ensure_catalog has made sure it exists.
    if (!albums.catalog(*catalog)->contains(title)) {
        AlbumEntry entry;
        entry.album_link = r.url;
        albums.insert(*catalog, title, std::move(entry));
    }
    albums.set_imgs(*catalog, title, std::move(links));
}

}  // namespace fy::engine
