/*
 * Tests the engine's pure link helpers: catalog name and host extraction, category ids, first-page
 * and numbered listing links, album paths given a uid query, image ids, ASCII filtering and
 * category-link detection. The expectations pin exact string behaviour, including the doubled
 * slash produced when a catalog link ends in '/', so any change in how these helpers build or cut
 * strings shows up here.
 */
#include "engine/links.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace fy::engine {
namespace {

// An empty optional means the helper must return nullopt for that link.
struct CatalogCase {
    const char* link;
    std::optional<std::string> name;
    std::optional<std::string> host;
};

// A name exists only for https hosts of the form <name>.x.<site>; the image host gives a host but
// no name, and http or a different top-level domain gives neither.
TEST(LinksTest, CatalogNameAndHost) {
    const CatalogCase cases[] = {
        {"https://loja.x.yupoo.com", "loja", "loja.x.yupoo.com"},
        {"https://loja.x.yupoo.com/", "loja", "loja.x.yupoo.com"},
        {"https://loja.x.yupoo.com/albums/1?uid=1", "loja", "loja.x.yupoo.com"},
        {"https://loja.x.yupoo.com/categories/9?isSubCate=false", "loja", "loja.x.yupoo.com"},
        {"https://photo.yupoo.com/a/b.jpg", std::nullopt, "photo.yupoo.com"},
        {"http://loja.x.yupoo.com", std::nullopt, std::nullopt},
        {"https://loja.x.yupoo.net", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(catalog_name(c.link), c.name) << c.link;
        EXPECT_EQ(catalog_host(c.link), c.host) << c.link;
    }
}

// The id is read from categories/ or collections/ paths with or without a query; the gallery
// listing yields an empty string rather than an error.
TEST(LinksTest, CategoryIdFromFirstPageLink) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://loja.x.yupoo.com/categories/4521?page=1", "4521"},
        {"https://loja.x.yupoo.com/collections/77?page=1", "77"},
        {"https://loja.x.yupoo.com/categories/4521", "4521"},
        {"https://loja.x.yupoo.com/albums?tab=gallery&page=1", ""},
    };
    for (const auto& [link, id] : cases) {
        EXPECT_EQ(category_id(link), id) << link;
    }
}

// Catalog first-page links are plain concatenation, so a trailing slash gives //albums. Category
// links get page=1 after ? or &, depending on whether a query is already present.
// category_link_without_query cuts at the first ? and leaves query-less links unchanged.
TEST(LinksTest, FirstPageLinks) {
    EXPECT_EQ(first_catalog_page_link("https://loja.x.yupoo.com"),
              "https://loja.x.yupoo.com/albums?tab=gallery&page=1");
    EXPECT_EQ(first_catalog_page_link("https://loja.x.yupoo.com/"),
              "https://loja.x.yupoo.com//albums?tab=gallery&page=1");
    EXPECT_EQ(first_category_page_link("https://loja.x.yupoo.com/categories/9"),
              "https://loja.x.yupoo.com/categories/9?page=1");
    EXPECT_EQ(first_category_page_link("https://loja.x.yupoo.com/categories/9?a=b"),
              "https://loja.x.yupoo.com/categories/9?a=b&page=1");
    EXPECT_EQ(category_link_without_query("https://loja.x.yupoo.com/categories/9?a=b&c=d"),
              "https://loja.x.yupoo.com/categories/9");
    EXPECT_EQ(category_link_without_query("https://loja.x.yupoo.com/collections/9"),
              "https://loja.x.yupoo.com/collections/9");
}

// Page 1 leaves the link unchanged, and page 12 replaces the trailing 1 with 12, so the input must
// be a first-page link ending in page=1.
TEST(LinksTest, PageLinkReplacesTheLastCharacter) {
    const std::string first = "https://loja.x.yupoo.com/albums?tab=gallery&page=1";
    EXPECT_EQ(page_link(first, 1), first);
    EXPECT_EQ(page_link(first, 12), "https://loja.x.yupoo.com/albums?tab=gallery&page=12");
}

// Any query, even a bare '?', is replaced by uid=1, while a path without '?' is left as is; the
// full-link form follows the same rule.
TEST(LinksTest, AlbumPathAndDirectLinkGetUid) {
    const std::pair<const char*, const char*> cases[] = {
        {"/albums/123?a=1&b=2", "/albums/123?uid=1"},
        {"/albums/123?", "/albums/123?uid=1"},
        {"/albums/123", "/albums/123"},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(album_path(given), expected) << given;
        EXPECT_EQ(album_link_with_uid(std::string("https://loja.x.yupoo.com") + given),
                  std::string("https://loja.x.yupoo.com") + expected)
            << given;
    }
}

// The id is the last path segment up to its first dot, so f00d.big.jpg gives f00d; a string with
// no slash has no id.
TEST(LinksTest, ImageId) {
    EXPECT_EQ(image_id("https://photo.yupoo.com/loja/abc123/f00d.jpg"), "f00d");
    EXPECT_EQ(image_id("https://photo.yupoo.com/loja/abc123/f00d.big.jpg"), "f00d");
    EXPECT_EQ(image_id("https://photo.yupoo.com/loja/abc123/noext"), "noext");
    EXPECT_EQ(image_id("no-slash.jpg"), std::nullopt);
}

// Every byte from 0x80 upward is removed, here a two-byte and a three-byte UTF-8 sequence, while
// 0x7F stays.
TEST(LinksTest, AsciiFilterDropsEveryNonAsciiByte) {
    EXPECT_EQ(ascii_filter("Caf\xC3\xA9 \xE4\xB8\xAD ok\x7F"), "Caf  ok\x7F");
}

// An albums link is not a category link, even with a query.
TEST(LinksTest, CategoryLinkDetection) {
    EXPECT_TRUE(is_category_link("https://loja.x.yupoo.com/categories/9"));
    EXPECT_TRUE(is_category_link("https://loja.x.yupoo.com/collections/9"));
    EXPECT_FALSE(is_category_link("https://loja.x.yupoo.com/albums/9?uid=1"));
}

}  // namespace
}  // namespace fy::engine
