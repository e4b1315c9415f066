#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The album registry: catalog name -> album title -> album entry, every map in insertion order.
// Lookups by value (find_key) are served from an index kept up to date on every write, so they
// never walk the registry; results are exactly those of a depth-first walk, repeats included.
namespace fy::engine {

struct AlbumEntry {
    std::string album_link;
    std::optional<std::string> category_title{};
    std::optional<std::string> category_id{};
    std::optional<std::vector<std::string>> imgs{};
};

// The keys leading to a value: (catalog, album title, field) over the registry, (album title,
// field) over one album map. The field is "album_link", "category_title", "category_id" or "imgs".
using KeyPath = std::vector<std::string>;

class AlbumRegistry;

// One catalog's albums. Changed only through AlbumRegistry so the index stays right.
class AlbumMap {
  public:
    bool contains(std::string_view title) const;
    const AlbumEntry* find(std::string_view title) const;
    std::size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }

    // (title, entry) pairs in insertion order.
    struct Item {
        std::string title;
        AlbumEntry entry;
    };
    const std::vector<std::unique_ptr<Item>>& items() const { return order_; }

  private:
    friend class AlbumRegistry;
    std::vector<std::unique_ptr<Item>> order_;
    std::unordered_map<std::string, std::size_t> by_title_;
};

class AlbumRegistry {
  public:
    AlbumRegistry();
    ~AlbumRegistry();
    AlbumRegistry(AlbumRegistry&&) noexcept;
    AlbumRegistry& operator=(AlbumRegistry&&) noexcept;

    // The catalog's album map, created empty (at the end) when missing.
    AlbumMap& ensure_catalog(std::string_view catalog);
    const AlbumMap* catalog(std::string_view catalog) const;

    struct Catalog {
        std::string name;
        AlbumMap albums;
    };
    const std::vector<std::unique_ptr<Catalog>>& catalogs() const { return catalogs_; }
    bool empty() const { return catalogs_.empty(); }

    // Adds an album under a title not yet used in the catalog (the catalog must exist).
    void insert(std::string_view catalog, std::string title, AlbumEntry entry);

    // Sets or replaces the album's imgs; the field keeps its place.
    void set_imgs(std::string_view catalog, std::string_view title, std::vector<std::string> imgs);

    // Every key path at which `value` stands, in walk order; nothing (never an empty list) when
    // it stands nowhere.
    std::optional<std::vector<KeyPath>> find_key(std::string_view value) const;
    std::optional<std::vector<KeyPath>> find_key(std::string_view catalog,
                                                 std::string_view value) const;

    // The title to store an album (category == false) or file a category (category == true)
    // under: cleaned, safe as a Windows name, unique by " - 2", " - 3"... May be empty.
    std::string parse_title(std::string_view title, std::string_view catalog,
                            bool category = false) const;

    // One line: {'loja': {'Bolsa 1': {'album_link': 'L', 'imgs': ['I', 'video']}}}
    std::string text_form() const;

  private:
    struct Index;
    std::vector<std::unique_ptr<Catalog>> catalogs_;
    std::unordered_map<std::string, std::size_t> by_name_;
    std::unique_ptr<Index> index_;
};

// A text quoted as in the registry's text form: single quotes (double when it holds a single
// quote and no double quote), backslash escapes for the quote, backslash and unprintables.
std::string quote_text(std::string_view text);

}  // namespace fy::engine
