/*
 * Tests how AlbumRegistry::parse_title turns a scraped title into a folder name. It drops quotes,
 * colons and stars, and turns dots, slashes, other characters Windows forbids and control bytes
 * into underscores. It also trims Unicode spaces, guards reserved device names, cuts long titles
 * on a character boundary and appends " - N" when the name is taken. Album mode compares against
 * album titles of the same catalog, while category mode (third argument true) compares only
 * against category titles. windows_safe_name is tested separately, for names that keep an
 * extension.
 */
#include <gtest/gtest.h>

#include "engine/registry.hpp"
#include "engine/title.hpp"

namespace fy::engine {
namespace {

struct TitleCase {
    std::string title;
    std::string expected;
};

TEST(ParseTitle, CleansAndMakesWindowsSafe) {
    AlbumRegistry reg;
    // The catalog has to exist before parse_title can compare against its titles.
    reg.ensure_catalog("loja");
    // A device name gets "_" only when it is the whole name ("COM0" and "CONSOLE" stay as they
    // are). A dot becomes "_" before trailing spaces are trimmed, so "Fim. " keeps its underscore.
    const TitleCase cases[] = {
        {"A.B/C", "A_B_C"},
        {"Bolsa: Nova", "Bolsa Nova"},
        {"10:30", "1030"},
        {"\"Aspas\" 'simples' *estrela*", "Aspas simples estrela"},
        {"  \t Bolsa \n ", "Bolsa"},
        {"\xc2\xa0\xe3\x80\x80 Bolsa \xe2\x80\x83\xc2\xa0", "Bolsa"},  // U+00A0, U+3000, U+2003
        {" : ' \" * ", ""},
        {"", ""},
        {"a<b>c\\d|e?f", "a_b_c_d_e_f"},
        {"tab\x01"
         "ctl\x7f",
         "tab_ctl_"},
        {"Fim. ", "Fim_"},  // the dot is already an underscore
        {"Caf\xc3\xa9", "Caf\xc3\xa9"},
        {"CON", "CON_"},
        {"nul", "nul_"},
        {"Com1", "Com1_"},
        {"LPT9", "LPT9_"},
        {"COM0", "COM0"},
        {"CONSOLE", "CONSOLE"},
        {"nul.txt", "nul_txt"},  // dots never survive into a title
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reg.parse_title(c.title, "loja"), c.expected) << c.title;
    }
}

// Unlike parse_title, windows_safe_name keeps dots and applies the device guard to the part before
// the first dot ("AUX.tar.gz" becomes "AUX_.tar.gz"). It strips trailing dots and spaces, and can
// leave nothing at all.
TEST(WindowsSafeName, HandlesDevicesWithExtensionsAndTrailingDots) {
    const TitleCase cases[] = {
        {"nul.txt", "nul_.txt"}, {"AUX.tar.gz", "AUX_.tar.gz"}, {"prn", "prn_"},
        {"nome...", "nome"},     {"nome . .", "nome"},          {"...", ""},
        {"a:b*c", "a_b_c"},      {"img.jpeg", "img.jpeg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windows_safe_name(c.title), c.expected) << c.title;
    }
}

// The title is 1 + 160 = 161 bytes; the first result is 119 bytes because cutting at 120 would end
// in the middle of a character.
TEST(ParseTitle, LongTitlesAreCutOnCharacterBoundaries) {
    AlbumRegistry reg;
    reg.ensure_catalog("loja");
    // 'e' then 80 two-byte letters: the cut must not split the character at byte 120.
    std::string title = "e";
    for (int i = 0; i < 80; ++i) {
        title += "\xc3\xa9";
    }
    const std::string first = reg.parse_title(title, "loja");
    EXPECT_EQ(first, title.substr(0, 119));
    reg.insert("loja", first, {.album_link = "L"});

    // Once the cut name is taken, the suffix " - 2" has to fit as well, so the name is cut
    // further, still on a whole character.
    const std::string second = reg.parse_title(title, "loja");
    EXPECT_LE(second.size(), max_name_bytes);
    EXPECT_TRUE(second.ends_with("\xc3\xa9 - 2")) << second;

    // Spaces left at the cut are stripped.
    const std::string spaced = std::string(115, 'x') + std::string(10, ' ') + "y";
    EXPECT_EQ(reg.parse_title(spaced, "loja"), std::string(115, 'x'));
}

// The cleaned title is compared case-sensitively, so "bolsa" is free. Numbering starts at 2 and
// skips numbers already taken: "Bolsa" becomes "Bolsa - 3" because "Bolsa - 2" exists. " Bolsa. "
// cleans to "Bolsa_", which is free, and a title in another catalog does not count.
TEST(ParseTitle, AlbumModeNumbersFromTwoAfterTheCleanedTitle) {
    AlbumRegistry reg;
    reg.ensure_catalog("loja");
    reg.ensure_catalog("outra");
    reg.insert("loja", "Bolsa", {.album_link = "1"});
    reg.insert("loja", "Bolsa - 2", {.album_link = "2"});
    reg.insert("loja", "Mala_1", {.album_link = "3"});
    reg.insert("outra", "Tenis", {.album_link = "4"});

    const TitleCase cases[] = {
        {"Bolsa", "Bolsa - 3"},   {" Bolsa. ", "Bolsa_"}, {"bolsa", "bolsa"},
        {"Mala.1", "Mala_1 - 2"}, {"Tenis", "Tenis"},     {"Bolsa - 2", "Bolsa - 2 - 2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reg.parse_title(c.title, "loja"), c.expected) << c.title;
    }
}

// A title that cleans to nothing comes back as "" without a number; the caller then asks again
// with "blank", and that call does the numbering.
TEST(ParseTitle, BlankAlbumsAreNumberedByTheCallersRetry) {
    AlbumRegistry reg;
    reg.ensure_catalog("loja");
    for (const char* expected : {"blank", "blank - 2", "blank - 3"}) {
        std::string title = reg.parse_title("::", "loja");
        ASSERT_EQ(title, "");
        title = reg.parse_title("blank", "loja");
        EXPECT_EQ(title, expected);
        reg.insert("loja", title, {.album_link = title});
    }
}

TEST(ParseTitle, CategoryModeLooksOnlyAtCategoryTitlesOfThatCatalog) {
    AlbumRegistry reg;
    reg.ensure_catalog("loja");
    reg.ensure_catalog("outra");
    reg.insert("loja", "Sapatos", {.album_link = "1"});
    reg.insert("loja", "A1",
               {.album_link = "Botas", .category_title = "Bolsas", .category_id = "Malas"});
    reg.insert("loja", "A2", {.album_link = "2", .category_title = "Bolsas - 2"});
    reg.insert("outra", "B1", {.album_link = "3", .category_title = "Tenis"});

    // "Bolsas" gets " - 3" because both "Bolsas" and "Bolsas - 2" are category titles in this
    // catalog.
    const TitleCase cases[] = {
        {"Sapatos", "Sapatos"},  // an album title is no obstacle
        {"Bolsas", "Bolsas - 3"},
        {"Botas", "Botas"},  // a link or an id with that text is no obstacle either
        {"Malas", "Malas"},
        {"Tenis", "Tenis"},  // another catalog's category
        {"Bol.sas", "Bol_sas"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reg.parse_title(c.title, "loja", true), c.expected) << c.title;
    }
}

}  // namespace
}  // namespace fy::engine
