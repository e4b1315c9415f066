/*
 * Turns listing pages into page links and album entries. read_listing_pages reads a first page's
 * facts and expands its page count into one link per page, adding the title for category listings.
 * get_albums reads a page's entries and inserts each album into the registry, under the catalog
 * named in the page's link. Malformed input throws Error, except an entry without href, which is
 * logged and skipped.
 */
#include "engine/listing.hpp"

#include <charconv>
#include <utility>

#include "engine/html_page.hpp"
#include "engine/links.hpp"
#include "engine/run_log.hpp"
#include "errors.hpp"

namespace fy::engine {

namespace {

constexpr std::string_view kBlankTitle = "blank";

long page_count(const html::ListingFacts& facts) {
    // No "max" means a single page.
    if (!facts.max) {
        return 1;
    }
    const std::string& text = *facts.max;
    long count = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    // The whole text must parse as a number: "12" gives 12, while "12a" or an empty string throws.
    // A zero or negative count yields no page links.
    if (ec != std::errc() || end != text.data() + text.size()) {
        throw Error("listing page count is not a number: \"" + text + "\"");
    }
    return count;
}

std::string without_quotes(std::string text) {
    // Both single and double quotes are removed anywhere in the title.
    std::erase_if(text, [](char c) { return c == '\'' || c == '"'; });
    return text;
}

std::string catalog_of(std::string_view link) {
    auto catalog = catalog_name(link);
    if (!catalog) {
        throw Error("link without a catalog name: " + std::string(link));
    }
    return *catalog;
}

std::string album_title(const AlbumRegistry& albums, const std::optional<std::string>& title,
                        std::string_view catalog) {
    // An absent title is parsed as "blank", and a title that parses to empty text falls back to
    // the parse of "blank".
    std::string chosen = albums.parse_title(title.value_or(std::string(kBlankTitle)), catalog);
    if (chosen.empty()) {
        chosen = albums.parse_title(kBlankTitle, catalog);
    }
    return chosen;
}

AlbumEntry entry_for(std::string album_link) {
    AlbumEntry entry;
    entry.album_link = std::move(album_link);
    return entry;
}

AlbumEntry chosen_link_entry(const Response& page, std::string_view path) {
    const auto host = catalog_host(page.url);
    if (!host) {
        throw Error("listing page link without a catalog host: " + page.url);
    }
    // The album link takes its host from the listing page's own link; the category fields come
    // from the page when it carries one.
    AlbumEntry entry = entry_for("https://" + *host + std::string(path));
    if (page.category) {
        entry.category_title = page.category->title;
        entry.category_id = page.category->id;
    }
    return entry;
}

}  // namespace

std::optional<ListingPages> read_listing_pages(std::string_view first_page_link, bool category,
                                               std::string_view page_text) {
    const html::ListingFacts facts = html::read_listing_facts(page_text);
    if (facts.empty) {
        return std::nullopt;
    }
    ListingPages result;
    // The count is parsed before the title check, so a bad "max" throws even on a category page
    // that also lacks its title.
    const long count = page_count(facts);
    for (long n = 1; n <= count; ++n) {
        result.pages.push_back(page_link(first_page_link, n));
    }
    if (category) {
        if (!facts.alert_title) {
            throw Error("category listing without a title: " + std::string(first_page_link));
        }
        result.category_title = without_quotes(*facts.alert_title);
    }
    return result;
}

void get_albums(AlbumRegistry& albums, const Response& page, bool all_albums,
                std::string_view catalog_link) {
    const std::vector<html::ListingEntry> entries = html::read_listing_entries(page.body);
    const std::string catalog = catalog_of(page.url);
    // The catalog is registered even when the page lists no album.
    albums.ensure_catalog(catalog);
    for (const html::ListingEntry& listed : entries) {
        if (!listed.href) {
            run_log::info("album entry without href skipped: " + page.url);
            continue;
        }
        const std::string path = album_path(*listed.href);
        std::string title = album_title(albums, listed.title, catalog);
        // A whole-catalog run prefixes the given catalog link, while a chosen-link run rebuilds
        // the host from the page link and copies the page's category.
        AlbumEntry entry = all_albums ? entry_for(std::string(catalog_link) + path)
                                      : chosen_link_entry(page, path);
        albums.insert(catalog, std::move(title), std::move(entry));
    }
}

}  // namespace fy::engine
