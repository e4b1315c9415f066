/*
 * Tests listing parsing without any network. read_listing_pages turns a first-page link and its
 * HTML into the list of page links and, for categories, a title. get_albums records a listing
 * page's album anchors in an AlbumRegistry keyed by catalog name. Row and rows() flatten a
 * catalog's registered items into comparable records, and PrintTo lets gtest show them when an
 * expectation fails.
 */
#include "engine/listing.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors.hpp"

namespace fy::engine {
namespace {

const std::string kFirstCatalogPage = "https://loja.x.yupoo.com/albums?tab=gallery&page=1";
const std::string kFirstCategoryPage = "https://loja.x.yupoo.com/categories/77?page=1";

// The max attribute of this page input is what sets the page count.
std::string pagination(const std::string& max_attribute) {
    return "<form class='pagination__jumpwrap'><input name='page' " + max_attribute + "></form>";
}

TEST(ReadListingPagesTest, PageCount) {
    struct Case {
        const char* name;
        std::string html;
        std::size_t count;
    };
    // Without the input, or without max, the count is one; max 0 gives an empty page list, not
    // nullopt.
    const Case cases[] = {
        {"no pagination input", "<p>albums</p>", 1},
        {"input without max", pagination(""), 1},
        {"max 12", pagination("max='12'"), 12},
        {"max 0", pagination("max='0'"), 0},
    };
    for (const auto& c : cases) {
        const auto result = read_listing_pages(kFirstCatalogPage, false, c.html);
        ASSERT_TRUE(result) << c.name;
        ASSERT_EQ(result->pages.size(), c.count) << c.name;
        // Page n must be the first-page link with its final 1 replaced by n.
        for (std::size_t n = 1; n <= c.count; ++n) {
            EXPECT_EQ(result->pages[n - 1],
                      "https://loja.x.yupoo.com/albums?tab=gallery&page=" + std::to_string(n))
                << c.name;
        }
    }
}

// The empty marker yields nullopt for both catalog and category pages, even when pagination is
// present.
TEST(ReadListingPagesTest, EmptyMarkerWinsOverPagination) {
    const std::string html = "<div class='empty_emptymain'></div>" + pagination("max='4'");
    EXPECT_EQ(read_listing_pages(kFirstCatalogPage, false, html), std::nullopt);
    EXPECT_EQ(read_listing_pages(kFirstCategoryPage, true, html), std::nullopt);
}

// The entity is decoded to UTF-8 and the surrounding spaces are kept; only double and single
// quotes are removed.
TEST(ReadListingPagesTest, CategoryTitleLosesOnlyQuotes) {
    const auto result = read_listing_pages(
        kFirstCategoryPage, true,
        "<h1 class='alert__title'> T&ecirc;nis \"Nike\" d'Or </h1>" + pagination("max='2'"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->category_title, " T\xC3\xAAnis Nike dOr ");
    EXPECT_EQ(result->pages,
              (std::vector<std::string>{kFirstCategoryPage,
                                        "https://loja.x.yupoo.com/categories/77?page=2"}));
}

// max must be all digits: a leading letter, a trailing letter or an empty value throws Error, and
// so does a category page with no title element.
TEST(ReadListingPagesTest, UnreadablePagesRaise) {
    EXPECT_THROW(read_listing_pages(kFirstCatalogPage, false, pagination("max='x12'")), Error);
    EXPECT_THROW(read_listing_pages(kFirstCatalogPage, false, pagination("max='12a'")), Error);
    EXPECT_THROW(read_listing_pages(kFirstCatalogPage, false, pagination("max=''")), Error);
    EXPECT_THROW(read_listing_pages(kFirstCategoryPage, true, "<p>no title</p>"), Error);
}

// One registered album, as a flat record for comparison.
struct Row {
    std::string title;
    std::string album_link;
    std::optional<std::string> category_title;
    std::optional<std::string> category_id;
    bool operator==(const Row&) const = default;
};

// An unknown catalog gives an empty vector, so a missing catalog compares equal to one with no
// albums.
std::vector<Row> rows(const AlbumRegistry& albums, const std::string& catalog) {
    std::vector<Row> found;
    const AlbumMap* map = albums.catalog(catalog);
    if (map == nullptr) {
        return found;
    }
    for (const auto& item : map->items()) {
        found.push_back({item->title, item->entry.album_link, item->entry.category_title,
                         item->entry.category_id});
    }
    return found;
}

// gtest finds this through argument-dependent lookup because it sits in Row's namespace.
void PrintTo(const Row& row, std::ostream* out) {
    *out << "{" << row.title << ", " << row.album_link << ", " << row.category_title.value_or("-")
         << ", " << row.category_id.value_or("-") << "}";
}

// The anchors cover a colon in the title, a repeated title, a missing href, a bare '?' query, a
// missing title and a title of only spaces and asterisks.
const char* const kListingPage = R"(
    <a class="album__main" href="/albums/1?uid=1&isSubCate=false" title="Bolsa: Preta"></a>
    <a class="album__main" href="/albums/2" title="Bolsa Preta"></a>
    <a class="album__main" title="sem link"></a>
    <a class="album__main" href="/albums/3?"></a>
    <a class="album__main" href="/albums/4" title=" ** "></a>
)";

// With true, album links are built on the given catalog link, so its trailing slash doubles. The
// colon is dropped, a repeated title gets ' - 2', the anchor without href is skipped, missing and
// star-only titles become blank with the same numbering, and any query becomes uid=1.
TEST(GetAlbumsTest, WholeCatalogRun) {
    struct Case {
        const char* catalog_link;
        const char* prefix;
    };
    const Case cases[] = {
        {"https://loja.x.yupoo.com", "https://loja.x.yupoo.com/albums/"},
        {"https://loja.x.yupoo.com/", "https://loja.x.yupoo.com//albums/"},
    };
    for (const auto& c : cases) {
        AlbumRegistry albums;
        Response page{kListingPage, 200, kFirstCatalogPage, std::nullopt};
        get_albums(albums, page, true, c.catalog_link);
        const std::string p = c.prefix;
        const std::vector<Row> expected{
            {"Bolsa Preta", p + "1?uid=1", {}, {}},
            {"Bolsa Preta - 2", p + "2", {}, {}},
            {"blank", p + "3?uid=1", {}, {}},
            {"blank - 2", p + "4", {}, {}},
        };
        EXPECT_EQ(rows(albums, "loja"), expected) << c.catalog_link;
    }
}

// With false, the catalog name and link host come from the page link, not the empty argument. Each
// album carries its response's category pair, and title numbering continues across calls in the
// same catalog, so the second call's A becomes A - 3. The pre-created catalog stays empty.
TEST(GetAlbumsTest, ChosenLinksCarryTheCategoryPair) {
    AlbumRegistry albums;
    albums.ensure_catalog("outra");
    const char* const listing = R"(<a class="album__main" href="/albums/8?x" title="A"></a>
        <a class="album__main" href="/albums/9" title="A"></a>)";
    get_albums(albums,
               Response{listing, 200, "https://loja.x.yupoo.com/categories/77?page=2",
                        CategoryPair{"Tenis", "77"}},
               false, "");
    get_albums(albums,
               Response{listing, 200, "https://loja.x.yupoo.com/collections/5?page=1",
                        CategoryPair{"Bolsas", "5"}},
               false, "");
    const std::string p = "https://loja.x.yupoo.com/albums/";
    const std::vector<Row> expected{
        {"A", p + "8?uid=1", "Tenis", "77"},
        {"A - 2", p + "9", "Tenis", "77"},
        {"A - 3", p + "8?uid=1", "Bolsas", "5"},
        {"A - 4", p + "9", "Bolsas", "5"},
    };
    EXPECT_EQ(rows(albums, "loja"), expected);
    EXPECT_TRUE(rows(albums, "outra").empty());
}

// get_albums throws Error when the page link's host has no catalog name.
TEST(GetAlbumsTest, PageLinkWithoutCatalogNameRaises) {
    AlbumRegistry albums;
    EXPECT_THROW(get_albums(albums, Response{kListingPage, 200, "https://example.org/x", {}}, true,
                            "https://example.org"),
                 Error);
}

}  // namespace
}  // namespace fy::engine
