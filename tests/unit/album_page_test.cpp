/*
 * Unit tests for get_album, which reads an album page into an AlbumRegistry. Pages are built from
 * small HTML helpers for photo items, video items, the header cover and the title. Each test
 * checks which entry receives the image list, what run_error holds, and which exception is thrown.
 */
#include "engine/album_page.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors.hpp"

namespace fy::engine {
namespace {

using Links = std::vector<std::string>;

const std::string kAlbum = "https://loja.x.yupoo.com/albums/1?uid=1";

// A photo item with a scheme-relative data-origin-src; link() below gives the absolute form the
// tests expect to be stored for it.
std::string photo(const std::string& key, const std::string& name) {
    return "<div class='showalbum__children'><div class='image__imagewrap' data-type='photo'>"
           "<img data-origin-src='//photo.yupoo.com/loja/" +
           key + "/" + name + ".jpg'></div></div>";
}

std::string video() {
    // A video item carries only a small src image; the tests expect it to be stored as the word
    // "video".
    return "<div class='showalbum__children'><div class='image__imagewrap' data-type='video'>"
           "<img src='//photo.yupoo.com/loja/v/small.jpg'></div></div>";
}

std::string cover(const std::string& src) {
    return "<div class='showalbumheader__gallerycover'><img src='" + src + "'></div>";
}

std::string title(const std::string& text) {
    return "<span class='showalbumheader__gallerytitle'>" + text + "</span>";
}

std::string link(const std::string& key, const std::string& name) {
    return "https://photo.yupoo.com/loja/" + key + "/" + name + ".jpg";
}

AlbumEntry entry_for(const std::string& album_link) {
    AlbumEntry entry;
    entry.album_link = album_link;
    return entry;
}

// A whole-catalog registry holding the album under two titles.
AlbumRegistry registry_with_album() {
    AlbumRegistry albums;
    albums.ensure_catalog("loja");
    albums.insert("loja", "Primeiro", entry_for(kAlbum));
    albums.insert("loja", "Segundo", entry_for(kAlbum));
    return albums;
}

std::optional<Links> imgs_of(const AlbumRegistry& albums, const std::string& title) {
    const AlbumEntry* entry = albums.catalog("loja")->find(title);
    // nullopt both when the title is absent and when its entry has no image list yet.
    return entry ? entry->imgs : std::nullopt;
}

TEST(GetAlbumTest, ImageListsByMode) {
    const std::string medium = "//photo.yupoo.com/loja/k2/medium.jpg";
    const std::string items =
        photo("k1", "a") + video() + photo("k2", "b") + video() + photo("k3", "c");
    struct Case {
        const char* name;
        std::string page;
        bool cover;
        Links expected;
    };
    // In cover mode the expected list stops at the photo whose key matches the cover's medium
    // image (k2 here) and keeps the videos met before it, but no other photo. Without a match, or
    // with a cover that is not a medium image, only the two videos remain.
    const Case cases[] = {
        {"every photo, videos marked",
         cover(medium) + items,
         false,
         {link("k1", "a"), "video", link("k2", "b"), "video", link("k3", "c")}},
        {"cover stops at its photo", cover(medium) + items, true, {"video", link("k2", "b")}},
        {"cover without match keeps the videos",
         cover("//photo.yupoo.com/loja/zz/medium.jpg") + items,
         true,
         {"video", "video"}},
        {"cover src without /medium matches nothing",
         cover("//photo.yupoo.com/loja/k2/small.jpg") + items,
         true,
         {"video", "video"}},
        {"no cover picture matches nothing", items, true, {"video", "video"}},
        {"items without image link skipped",
         photo("k1", "a") + "<div class='showalbum__children'><img src='x'></div>" +
             "<div class='showalbum__children'><p>text</p></div>",
         false,
         {link("k1", "a")}},
    };
    for (const auto& c : cases) {
        AlbumRegistry albums = registry_with_album();
        std::string run_error;
        // all_albums is true. Segundo has the same album link, yet it must stay without images
        // while Primeiro gets the list.
        get_album(albums, Response{c.page, 200, kAlbum, {}}, c.cover, true, run_error);
        EXPECT_EQ(imgs_of(albums, "Primeiro"), c.expected) << c.name;
        EXPECT_EQ(imgs_of(albums, "Segundo"), std::nullopt) << c.name;
        EXPECT_TRUE(run_error.empty()) << c.name;
    }
}

TEST(GetAlbumTest, PageWithoutItemsEndsTheRun) {
    // Every mode combination must fail the same way on a page that has a cover and a title but no
    // items.
    for (const bool all_albums : {true, false}) {
        for (const bool cover_mode : {true, false}) {
            AlbumRegistry albums = registry_with_album();
            std::string run_error;
            const Response page{cover("//p/k/medium.jpg") + title("Vazio"), 200, kAlbum, {}};
            // The failure must be a FatalException, and the message must also be left in
            // run_error.
            EXPECT_THROW(get_album(albums, page, cover_mode, all_albums, run_error),
                         FatalException);
            EXPECT_EQ(run_error, "não encontrado imagens no álbum, link potencialmente inválido!");
        }
    }
}

TEST(GetAlbumTest, WholeCatalogAlbumNotRegisteredIsRetried) {
    AlbumRegistry albums;
    std::string run_error;
    // In whole-catalog mode an album link that is not registered is expected to raise a plain
    // Error, and run_error stays empty, unlike the empty-page case.
    EXPECT_THROW(
        get_album(albums, Response{photo("k", "a"), 200, kAlbum, {}}, false, true, run_error),
        Error);
    EXPECT_TRUE(run_error.empty());
}

TEST(GetAlbumTest, DirectlyGivenAlbumsRegisteredUnderPageTitle) {
    struct Given {
        std::string link;
        std::string page;
        std::string title;
    };
    const std::string base = "https://loja.x.yupoo.com/albums/";
    // Expected titles: a dot becomes an underscore, a repeated title gets " - 2", a title that
    // reduces to nothing and a missing title both become "blank" with the same numbering, and in
    // the fifth the entity is replaced while the trailing bytes of the second word are dropped.
    const std::vector<Given> given{
        {base + "1?uid=1", title("Bolsa. Nova") + photo("k1", "a"), "Bolsa_ Nova"},
        {base + "2?uid=1", title("Bolsa. Nova") + photo("k2", "b"), "Bolsa_ Nova - 2"},
        {base + "3?uid=1", title(" :\xE4\xB8\xAD* ") + photo("k3", "c"), "blank"},
        {base + "4?uid=1", photo("k4", "d"), "blank - 2"},
        {base + "5?uid=1", title("Caf&eacute; caf\xC3\xA9") + photo("k5", "e"), "Caf\xC3\xA9 caf"},
    };
    AlbumRegistry albums;
    std::string run_error;
    for (const auto& g : given) {
        get_album(albums, Response{g.page, 200, g.link, {}}, false, false, run_error);
    }
    const AlbumMap* map = albums.catalog("loja");
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->size(), given.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
        // Indexing items() assumes the entries are listed in the order the pages were given.
        const auto& item = map->items()[i];
        EXPECT_EQ(item->title, given[i].title);
        EXPECT_EQ(item->entry.album_link, given[i].link);
        ASSERT_TRUE(item->entry.imgs);
        EXPECT_EQ(item->entry.imgs->size(), 1u);
    }
}

TEST(GetAlbumTest, ChosenLinkFromCategoryKeepsItsEntry) {
    AlbumRegistry albums;
    albums.ensure_catalog("loja");
    AlbumEntry listed = entry_for(kAlbum);
    listed.category_title = "Tenis";
    listed.category_id = "77";
    albums.insert("loja", "Da Categoria", std::move(listed));
    std::string run_error;
    // The link is already registered under a category title. The entry keeps that title and its
    // category fields, and only its image list is filled; the page title "Outro Nome" is not used.
    get_album(albums, Response{title("Outro Nome") + photo("k1", "a"), 200, kAlbum, {}}, false,
              false, run_error);
    const AlbumMap* map = albums.catalog("loja");
    ASSERT_EQ(map->size(), 1u);
    const AlbumEntry* entry = map->find("Da Categoria");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->category_title, "Tenis");
    EXPECT_EQ(entry->imgs, (Links{link("k1", "a")}));
}

}  // namespace
}  // namespace fy::engine
