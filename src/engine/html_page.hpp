#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the listing and album pages of the album site say, read from their HTML. Every function
// drops the non-ASCII bytes of the text first, then parses it leniently; character references
// survive because the parser decodes them after the filter. Class matching is by word.
namespace fy::engine::html {

struct ListingFacts {
    bool empty = false;                      // a div.empty_emptymain is present
    bool has_pagination = false;             // form.pagination__jumpwrap input[name=page]
    std::optional<std::string> max;          // that input's "max", as written
    std::optional<std::string> alert_title;  // text of the first .alert__title
};

struct ListingEntry {
    std::optional<std::string> href;
    std::optional<std::string> title;
};

struct AlbumItem {
    bool video = false;                     // first .image__imagewrap has data-type="video"
    std::optional<std::string> origin_src;  // first img's "data-origin-src"
};

struct AlbumPage {
    std::optional<std::string> cover_src;  // first .showalbumheader__gallerycover > img, "src"
    std::vector<AlbumItem> items;          // every div.showalbum__children
    std::optional<std::string> title;      // text of the first span.showalbumheader__gallerytitle
};

ListingFacts read_listing_facts(std::string_view page_text);
// Every a.album__main in document order.
std::vector<ListingEntry> read_listing_entries(std::string_view page_text);
AlbumPage read_album_page(std::string_view page_text);

}  // namespace fy::engine::html
