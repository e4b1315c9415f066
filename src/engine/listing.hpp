#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "engine/registry.hpp"
#include "engine/response.hpp"

namespace fy::engine {

struct ListingPages {
    std::vector<std::string> pages;  // page 1 first
    std::string category_title;      // category listings only
};

// The listing probe: reads the first page of a listing (its own HTTP client, 15 s per attempt)
// and gives every page link, or nothing for an empty listing. Bounded: a listing that never
// becomes readable is recorded in `given_up` and gives nothing.
boost::asio::awaitable<std::optional<ListingPages>> get_pages(std::string first_page_link,
                                                              bool category, std::string ca_file,
                                                              GivenUpLinks& given_up);

// The probe's reading of a listing's first page (the text as received): every page link, or
// nothing for an empty listing. Throws Error for a "max" that is not a whole number and, for a
// category, for a page without its title.
std::optional<ListingPages> read_listing_pages(std::string_view first_page_link, bool category,
                                               std::string_view page_text);

// Registers every album of one listing page. `catalog_link` is the catalog link of a
// whole-catalog run, empty for a run over chosen links (where `page.category` is set).
void get_albums(AlbumRegistry& albums, const Response& page, bool all_albums,
                std::string_view catalog_link);

}  // namespace fy::engine
