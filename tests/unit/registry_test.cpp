/*
 * Tests AlbumRegistry, which keeps catalogs of titled album entries in insertion order and an
 * index of field values used by find_key. find_key reports each place a value appears as catalog,
 * title and field name, in walk order over catalogs, albums and fields. A seeded random test
 * checks the index against a plain walk after mixed inserts and set_imgs calls. Other tests cover
 * refused writes and text_form, a dump in the style of Python repr built on quote_text.
 */
#include "engine/registry.hpp"

#include <gtest/gtest.h>

#include <random>

#include "errors.hpp"

namespace fy::engine {
namespace {

using Paths = std::vector<KeyPath>;

// Two catalogs; "shared" stands in two albums, "twice" twice in one list, and the second catalog
// gets its album after the first catalog's last one so walk order differs from insert order.
class RegistryTest : public ::testing::Test {
  protected:
    // Insert order is loja/Bolsa, loja/Tenis, outra/Bolsa, loja/Mochila, but walk order is
    // loja/Bolsa, loja/Tenis, loja/Mochila, outra/Bolsa.
    void SetUp() override {
        reg.ensure_catalog("loja");
        reg.ensure_catalog("outra");
        reg.insert("loja", "Bolsa", {.album_link = "L1", .imgs = {{"I1", "shared", "video"}}});
        reg.insert("loja", "Tenis",
                   {.album_link = "L2",
                    .category_title = "Calcados",
                    .category_id = "77",
                    .imgs = {{"twice", "shared", "twice"}}});
        reg.insert("outra", "Bolsa", {.album_link = "L3", .imgs = {{"shared"}}});
        reg.insert("loja", "Mochila", {.album_link = "L4", .imgs = {{"shared"}}});
    }
    AlbumRegistry reg;
};

// A value appearing twice in one list gives one path per occurrence. Titles, catalog names and
// field names are never searched, matching is case-sensitive, and no match gives nullopt rather
// than an empty vector.
TEST_F(RegistryTest, FindKeyGivesEveryPlaceInWalkOrder) {
    struct Case {
        std::string value;
        std::optional<Paths> expected;
    };
    const Case cases[] = {
        {"L2", Paths{{"loja", "Tenis", "album_link"}}},
        {"Calcados", Paths{{"loja", "Tenis", "category_title"}}},
        {"77", Paths{{"loja", "Tenis", "category_id"}}},
        {"twice", Paths{{"loja", "Tenis", "imgs"}, {"loja", "Tenis", "imgs"}}},
        {"shared", Paths{{"loja", "Bolsa", "imgs"},
                         {"loja", "Tenis", "imgs"},
                         {"loja", "Mochila", "imgs"},
                         {"outra", "Bolsa", "imgs"}}},
        {"video", Paths{{"loja", "Bolsa", "imgs"}}},
        // Keys are never values.
        {"Bolsa", std::nullopt},
        {"loja", std::nullopt},
        {"imgs", std::nullopt},
        {"", std::nullopt},
        {"l1", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reg.find_key(c.value), c.expected) << c.value;
    }
}

// The two-argument form searches one catalog and returns only title and field; an unknown catalog
// gives nullopt, not an error.
TEST(Registry, EmptyRegistryFindsNothing) {
    AlbumRegistry reg;
    EXPECT_EQ(reg.find_key("x"), std::nullopt);
    reg.ensure_catalog("loja");
    EXPECT_EQ(reg.find_key("loja", "x"), std::nullopt);
    EXPECT_EQ(reg.find_key("nenhuma", "x"), std::nullopt);
}

TEST_F(RegistryTest, FindKeyOverOneAlbumMap) {
    EXPECT_EQ(reg.find_key("loja", "shared"),
              (Paths{{"Bolsa", "imgs"}, {"Tenis", "imgs"}, {"Mochila", "imgs"}}));
    EXPECT_EQ(reg.find_key("outra", "shared"), (Paths{{"Bolsa", "imgs"}}));
    EXPECT_EQ(reg.find_key("outra", "Calcados"), std::nullopt);
    EXPECT_EQ(reg.find_key("loja", "Calcados"), (Paths{{"Tenis", "category_title"}}));
}

// set_imgs replaces the whole list. "twice" leaves the index, while "shared" still has 4 places
// because the new list keeps it. An empty list removes every image value, leaving 3.
TEST_F(RegistryTest, ReplacedImgsAreSearchedByTheirNewLinks) {
    reg.set_imgs("loja", "Tenis", {"N1", "shared"});
    EXPECT_EQ(reg.find_key("twice"), std::nullopt);
    EXPECT_EQ(reg.find_key("N1"), (Paths{{"loja", "Tenis", "imgs"}}));
    EXPECT_EQ(reg.find_key("shared")->size(), 4u);

    reg.set_imgs("loja", "Tenis", {});
    EXPECT_EQ(reg.find_key("N1"), std::nullopt);
    EXPECT_EQ(reg.find_key("shared")->size(), 3u);

    // A first list on an album that had none, and the field keeps its place in the walk.
    reg.insert("outra", "Nova", {.album_link = "L5"});
    reg.set_imgs("outra", "Nova", {"shared"});
    EXPECT_EQ(reg.find_key("shared")->back(), (KeyPath{"outra", "Nova", "imgs"}));
    // catalog(name) returns a pointer to the album map, whose find returns a pointer to the entry.
    const auto* entry = reg.catalog("outra")->find("Nova");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->imgs, std::vector<std::string>{"shared"});
}

TEST_F(RegistryTest, SearchesLeaveTheRegistryAsItWas) {
    // text_form is compared before and after, so any search, including parse_title in category
    // mode, that changed the registry would fail here.
    const std::string before = reg.text_form();
    for (const char* value : {"shared", "twice", "L1", "nada", "Bolsa"}) {
        reg.find_key(value);
        reg.find_key("loja", value);
        reg.parse_title(value, "loja", true);
    }
    EXPECT_EQ(reg.text_form(), before);
}

TEST_F(RegistryTest, KeepsInsertionOrder) {
    // items() and catalogs() return elements in insertion order, and ensure_catalog returns the
    // existing album map unchanged.
    const auto& albums = reg.catalog("loja")->items();
    ASSERT_EQ(albums.size(), 3u);
    EXPECT_EQ(albums[0]->title, "Bolsa");
    EXPECT_EQ(albums[2]->title, "Mochila");
    EXPECT_EQ(reg.catalogs()[1]->name, "outra");
    // ensure_catalog on an existing catalog keeps it and its albums.
    EXPECT_EQ(reg.ensure_catalog("loja").size(), 3u);
    EXPECT_EQ(reg.catalogs().size(), 2u);
}

// A duplicate title, an empty title, an unknown catalog and set_imgs on an unknown title all throw
// Error, and the rejected "X" never reaches the index.
TEST_F(RegistryTest, RejectsWritesThatWouldBreakTheRegistry) {
    EXPECT_THROW(reg.insert("loja", "Bolsa", {.album_link = "X"}), Error);
    EXPECT_THROW(reg.insert("loja", "", {.album_link = "X"}), Error);
    EXPECT_THROW(reg.insert("nenhuma", "A", {.album_link = "X"}), Error);
    EXPECT_THROW(reg.set_imgs("loja", "Nenhum", {}), Error);
    EXPECT_EQ(reg.find_key("X"), std::nullopt);
}

// The walk itself, over the public view: what the index must agree with.
std::optional<Paths> walk(const AlbumRegistry& reg, const std::string& value) {
    // Visits the same order the index must reproduce: catalogs, then albums, then album_link,
    // category_title, category_id, then each image in list order.
    Paths found;
    for (const auto& cat : reg.catalogs()) {
        for (const auto& item : cat->albums.items()) {
            const auto& e = item->entry;
            const auto at = [&](const char* field) {
                found.push_back({cat->name, item->title, field});
            };
            if (e.album_link == value)
                at("album_link");
            if (e.category_title == value)
                at("category_title");
            if (e.category_id == value)
                at("category_id");
            // An absent imgs list is searched as an empty one.
            for (const auto& img : e.imgs.value_or(std::vector<std::string>{})) {
                if (img == value)
                    at("imgs");
            }
        }
    }
    // An empty result becomes nullopt, mirroring find_key.
    return found.empty() ? std::nullopt : std::optional(found);
}

TEST(Registry, IndexAgreesWithTheWalkAfterMixedWrites) {
    AlbumRegistry reg;
    // The fixed seed makes the run repeatable. Values are drawn from only 30 ("v0" to "v29"), so
    // the same value often lands in many fields.
    std::mt19937 rng(7);
    const auto pick = [&](int n) { return "v" + std::to_string(rng() % n); };
    for (int step = 0; step < 400; ++step) {
        const std::string catalog = "c" + std::to_string(rng() % 4);
        auto& albums = reg.ensure_catalog(catalog);
        // A catalog with no albums always gets an insert; otherwise about one step in three
        // replaces the image list of a random album with 0 to 4 values.
        if (albums.empty() || rng() % 3 != 0) {
            AlbumEntry entry{.album_link = pick(30)};
            if (rng() % 2) {
                entry.category_title = pick(30);
                entry.category_id = pick(30);
            }
            reg.insert(catalog, "t" + std::to_string(step), std::move(entry));
        } else {
            std::vector<std::string> imgs(rng() % 5);
            for (auto& img : imgs) {
                img = pick(30);
            }
            reg.set_imgs(catalog, albums.items()[rng() % albums.size()]->title, imgs);
        }
    }
    // The loop also checks "v30", which is never drawn, so both sides must give nullopt.
    for (int v = 0; v <= 30; ++v) {
        const std::string value = "v" + std::to_string(v);
        ASSERT_EQ(reg.find_key(value), walk(reg, value)) << value;
    }
}

TEST(RegistryTextForm, WritesMapsListsAndOnlyPresentFields) {
    AlbumRegistry reg;
    // Catalogs and albums print as maps and absent fields are left out. Vazio's imgs is present
    // but empty and prints as [], while an absent imgs prints nothing. A title containing ' is
    // quoted with double quotes.
    EXPECT_EQ(reg.text_form(), "{}");
    reg.ensure_catalog("loja");
    EXPECT_EQ(reg.text_form(), "{'loja': {}}");
    reg.insert("loja", "Bolsa 1", {.album_link = "L", .imgs = {{"I", "video"}}});
    EXPECT_EQ(reg.text_form(),
              "{'loja': {'Bolsa 1': {'album_link': 'L', 'imgs': ['I', 'video']}}}");
    reg.insert("loja", "Ana's", {.album_link = "M", .category_title = "C", .category_id = "9"});
    reg.insert("loja", "Vazio", {.album_link = "N", .imgs = {{}}});
    EXPECT_EQ(reg.text_form(),
              "{'loja': {'Bolsa 1': {'album_link': 'L', 'imgs': ['I', 'video']}, "
              "\"Ana's\": {'album_link': 'M', 'category_title': 'C', 'category_id': '9'}, "
              "'Vazio': {'album_link': 'N', 'imgs': []}}}");
}

TEST(RegistryTextForm, QuotesLikePythonRepr) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"", "''"},
        {"plain", "'plain'"},
        {"it's", "\"it's\""},
        {"say \"hi\"", "'say \"hi\"'"},
        {"both ' and \"", "'both \\' and \"'"},
        {"back\\slash", "'back\\\\slash'"},
        {"a\nb\tc\rd", "'a\\nb\\tc\\rd'"},
        {std::string("nul\0bel\x07"
                     "del\x7f",
                     12),
         "'nul\\x00bel\\x07del\\x7f'"},
        {"caf\xc3\xa9 \xe6\x97\xa5", "'caf\xc3\xa9 \xe6\x97\xa5'"},  // printable, kept as UTF-8
        {"nb\xc2\xa0sp", "'nb\\xa0sp'"},                             // U+00A0
        {"c1\xc2\x85", "'c1\\x85'"},                                 // U+0085
        {"wide\xe3\x80\x80", "'wide\\u3000'"},                       // U+3000
        {"zw\xe2\x80\x8b", "'zw\\u200b'"},                           // U+200B
        {"bom\xef\xbb\xbf", "'bom\\ufeff'"},                         // U+FEFF
        {"stray\xff", "'stray\\xff'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quote_text(c.text), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace fy::engine
