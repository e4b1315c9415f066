/*
 * Tests the HTML readers on small snippets. read_listing_facts finds the empty marker, the
 * pagination form with its max and the alert title. read_listing_entries collects album links, and
 * read_album_page collects the cover, title and items. The cases pin down whole-word class
 * matching, the element kind each marker needs, which match wins when several qualify, and
 * document order. They also show that raw non-ASCII bytes are dropped before parsing, while
 * character references still come out as UTF-8.
 */
#include "engine/html_page.hpp"

#include <string>

#include <gtest/gtest.h>

namespace fy::engine::html {
namespace {

TEST(HtmlPageTest, ListingFacts) {
    // One expectation per case; an empty optional means the field must be absent.
    struct Case {
        const char* name;
        const char* html;
        bool empty;
        bool has_pagination;
        std::optional<std::string> max;
        std::optional<std::string> alert_title;
    };
    // Among these, a page input counts only inside a form whose class is pagination__jumpwrap. The
    // first page-named input wins, and inputs with other names are skipped even when they have a
    // max. Only the first alert__title is read, with nested text joined and edge spaces kept.
    const Case cases[] = {
        {"plain page", "<html><body><p>x</p></body></html>", false, false, {}, {}},
        {"empty marker among other classes",
         "<div class='a empty_emptymain b'></div>",
         true,
         false,
         {},
         {}},
        {"class word must match whole",
         "<div class='empty_emptymainx'></div>",
         false,
         false,
         {},
         {}},
        {"empty marker must be a div",
         "<span class='empty_emptymain'></span>",
         false,
         false,
         {},
         {}},
        {"pagination max",
         "<form class='pagination__jumpwrap'><div><input name='page' max='12'></div></form>",
         false,
         true,
         "12",
         {}},
        {"pagination without max",
         "<form class='pagination__jumpwrap'><input name='page'></form>",
         false,
         true,
         {},
         {}},
        {"input outside the form ignored",
         "<input name='page' max='3'><form class='other'><input name='page' max='4'></form>",
         false,
         false,
         {},
         {}},
        {"first matching input wins",
         "<form class='pagination__jumpwrap'><input name='q' max='9'><input name='page' "
         "max='5'><input name='page' max='6'></form>",
         false,
         true,
         "5",
         {}},
        {"alert title text joined",
         "<div class='alert__title'>  Bolsa <b>\"Top\"</b> 'x' </div><div "
         "class='alert__title'>second</div>",
         false,
         false,
         {},
         "  Bolsa \"Top\" 'x' "},
    };
    // Each failure is tagged with the case name, since all cases share one test.
    for (const auto& c : cases) {
        const ListingFacts facts = read_listing_facts(c.html);
        EXPECT_EQ(facts.empty, c.empty) << c.name;
        EXPECT_EQ(facts.has_pagination, c.has_pagination) << c.name;
        EXPECT_EQ(facts.max, c.max) << c.name;
        EXPECT_EQ(facts.alert_title, c.alert_title) << c.name;
    }
}

TEST(HtmlPageTest, ListingEntriesInDocumentOrder) {
    // Only anchors whose class holds album__main as a whole word count, and album__other is
    // skipped. The title comes from the attribute, not the link text. A missing href or title
    // becomes an empty optional, and the query string is kept.
    const auto entries = read_listing_entries(
        "<a class='album__main' href='/albums/1?x=1' title='Um'></a>"
        "<a class='album__other' href='/albums/9' title='No'></a>"
        "<div><a class='x album__main' href='/albums/2'>no title</a></div>"
        "<a class='album__main' title='Sem link'></a>");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].href, "/albums/1?x=1");
    EXPECT_EQ(entries[0].title, "Um");
    EXPECT_EQ(entries[1].href, "/albums/2");
    EXPECT_EQ(entries[1].title, std::nullopt);
    EXPECT_EQ(entries[2].href, std::nullopt);
    EXPECT_EQ(entries[2].title, "Sem link");
}

TEST(HtmlPageTest, AsciiFilterBeforeParsingKeepsCharacterReferences) {
    // Both titles spell the same word. The reference form decodes to UTF-8, while the raw
    // multibyte bytes are stripped, leaving "Caf".
    const auto referenced = read_listing_entries("<a class='album__main' title='Caf&eacute;'></a>");
    const auto raw = read_listing_entries("<a class='album__main' title='Caf\xC3\xA9'></a>");
    ASSERT_EQ(referenced.size(), 1u);
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(referenced[0].title, "Caf\xC3\xA9");
    EXPECT_EQ(raw[0].title, "Caf");

    // The hex reference becomes a two-byte UTF-8 letter, and the raw three-byte sequence vanishes
    // while the space before it stays. The text of the nested <i> is joined in.
    const AlbumPage page = read_album_page(
        "<span class='showalbumheader__gallerytitle'>T&#xEA;nis \xE4\xB8\xAD<i>!</i></span>");
    EXPECT_EQ(page.title, "T\xC3\xAAnis !");
}

TEST(HtmlPageTest, AlbumPageItemsAndCover) {
    // The cover expected is the img placed directly in the cover div, not the one nested a level
    // deeper. Items come one per div carrying showalbum__children, even with extra classes. The
    // span with that class adds none, and data-type video marks an item as video.
    const AlbumPage page = read_album_page(R"(
        <div class="showalbumheader__gallerycover"><div><img src="/deep/medium.jpg"></div>
          <img src="//photo.yupoo.com/loja/k1/medium.jpg"></div>
        <span class="showalbumheader__gallerytitle">Album</span>
        <div class="showalbum__children">
          <div class="image__imagewrap" data-type="photo"><img data-origin-src="//p/k0/a.jpg"></div>
        </div>
        <div class="showalbum__children extra">
          <div class="image__imagewrap" data-type="video"><img src="v.jpg"></div>
        </div>
        <div class="showalbum__children"><img alt="no origin"><img data-origin-src="//p/k9/z.jpg"></div>
        <span class="showalbum__children"><img data-origin-src="//p/ignored/x.jpg"></span>
    )");
    EXPECT_EQ(page.cover_src, "//photo.yupoo.com/loja/k1/medium.jpg");
    EXPECT_EQ(page.title, "Album");
    ASSERT_EQ(page.items.size(), 3u);
    EXPECT_FALSE(page.items[0].video);
    EXPECT_EQ(page.items[0].origin_src, "//p/k0/a.jpg");
    EXPECT_TRUE(page.items[1].video);
    EXPECT_FALSE(page.items[2].video);
    EXPECT_EQ(page.items[2].origin_src, std::nullopt);  // only the first img counts
}

TEST(HtmlPageTest, AlbumPageWithoutMarkers) {
    // With none of the marker classes present, every field is empty and no item is made.
    const AlbumPage page = read_album_page("<html><body><img src='x'></body></html>");
    EXPECT_EQ(page.cover_src, std::nullopt);
    EXPECT_EQ(page.title, std::nullopt);
    EXPECT_TRUE(page.items.empty());
}

}  // namespace
}  // namespace fy::engine::html
