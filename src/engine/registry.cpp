/*
 * Stores albums grouped by catalog and keeps every stored value in a ValueIndex, so searches by
 * value never walk the registry. Catalogs and albums are addressed by their position in catalogs_
 * and order_. The by_name_ and by_title_ maps give that position, and each Occurrence records it.
 * Because this code only appends, a position never changes once it is assigned. insert and
 * set_imgs are the only write paths, and each updates the maps and the index together. find_key
 * turns occurrences back into names, and parse_title uses find_key or contains to choose a free
 * title. A catalog must exist, via ensure_catalog, before insert accepts albums for it.
 */
#include "engine/registry.hpp"

#include <algorithm>

#include "engine/registry_index.hpp"
#include "engine/title.hpp"
#include "errors.hpp"

namespace fy::engine {

// Defined here rather than in the header, which only declares it, so that the header need not
// include ValueIndex; the registry reaches it through the unique_ptr index_.
struct AlbumRegistry::Index {
    ValueIndex values;
};

namespace {

// `at` is a copy, so overwriting its position does not affect the caller; catalog, album and field
// stay as given. For example, imgs {"a", "b"} add occurrences at positions 0 and 1.
void index_imgs(ValueIndex& index, const std::vector<std::string>& imgs, Occurrence at) {
    for (std::uint32_t i = 0; i < imgs.size(); ++i) {
        at.position = i;
        index.add(imgs[i], at);
    }
}

// Removes what index_imgs added, position by position; it finds those occurrences only when called
// with the same list and the same catalog, album and field used when they were added.
void unindex_imgs(ValueIndex& index, const std::vector<std::string>& imgs, Occurrence at) {
    for (std::uint32_t i = 0; i < imgs.size(); ++i) {
        at.position = i;
        index.remove(imgs[i], at);
    }
}

// Both failure paths of set_imgs use this message, so an unknown catalog and an unknown title
// inside a known catalog are reported the same way.
std::string no_album_message(std::string_view catalog, std::string_view title) {
    return "album registry: no album '" + std::string(title) + "' in " + std::string(catalog);
}

}  // namespace

bool AlbumMap::contains(std::string_view title) const {
    return by_title_.contains(std::string(title));
}

// by_title_ holds an index into order_. Each Item lives on the heap behind a unique_ptr, so the
// returned pointer survives later growth of order_.
const AlbumEntry* AlbumMap::find(std::string_view title) const {
    const auto it = by_title_.find(std::string(title));
    return it == by_title_.end() ? nullptr : &order_[it->second]->entry;
}

// The special members are defaulted here, where Index is complete, because unique_ptr needs the
// complete type to destroy it.
AlbumRegistry::AlbumRegistry() : index_(std::make_unique<Index>()) {}
AlbumRegistry::~AlbumRegistry() = default;
AlbumRegistry::AlbumRegistry(AlbumRegistry&&) noexcept = default;
AlbumRegistry& AlbumRegistry::operator=(AlbumRegistry&&) noexcept = default;

// Calling this again with a known name returns the same map and adds nothing; a new catalog is
// appended after all existing ones.
AlbumMap& AlbumRegistry::ensure_catalog(std::string_view catalog) {
    const std::string name(catalog);
    if (const auto it = by_name_.find(name); it != by_name_.end()) {
        return catalogs_[it->second]->albums;
    }
    // The size is taken before push_back, so it equals the new catalog's index: with two catalogs,
    // the new one gets position 2.
    by_name_.emplace(name, catalogs_.size());
    catalogs_.push_back(std::make_unique<Catalog>(Catalog{name, {}}));
    return catalogs_.back()->albums;
}

const AlbumMap* AlbumRegistry::catalog(std::string_view catalog) const {
    const auto it = by_name_.find(std::string(catalog));
    return it == by_name_.end() ? nullptr : &catalogs_[it->second]->albums;
}

// Checks the catalog and the title, indexes every present field of the entry at the album's future
// position, then records the album. Field order in the index follows the Field enum, not the order
// of these calls.
void AlbumRegistry::insert(std::string_view catalog, std::string title, AlbumEntry entry) {
    const auto at_catalog = by_name_.find(std::string(catalog));
    if (at_catalog == by_name_.end()) {
        throw Error("album registry: no catalog " + std::string(catalog));
    }
    AlbumMap& albums = catalogs_[at_catalog->second]->albums;
    // An empty title is rejected like a duplicate one, with the same "title not free" message.
    if (title.empty() || albums.contains(title)) {
        throw Error("album registry: title not free in " + std::string(catalog) + ": '" + title +
                    "'");
    }
    // order_.size() before the push at the end of this method is the new album's index; the third
    // album in a catalog gets 2.
    Occurrence at{static_cast<std::uint32_t>(at_catalog->second),
                  static_cast<std::uint32_t>(albums.order_.size()), Field::album_link, 0};
    auto& index = index_->values;
    index.add(entry.album_link, at);
    if (entry.category_title) {
        index.add(*entry.category_title, {at.catalog, at.album, Field::category_title, 0});
    }
    if (entry.category_id) {
        index.add(*entry.category_id, {at.catalog, at.album, Field::category_id, 0});
    }
    if (entry.imgs) {
        index_imgs(index, *entry.imgs, {at.catalog, at.album, Field::imgs, 0});
    }
    // emplace copies title because it is an lvalue. The move into the Item must come after this
    // line, or the map key would be empty.
    albums.by_title_.emplace(title, albums.order_.size());
    albums.order_.push_back(
        std::make_unique<AlbumMap::Item>(AlbumMap::Item{std::move(title), std::move(entry)}));
}

// Replaces the album's image list in place: the old values are unindexed at the same catalog,
// album and field, then the new ones are indexed. For example, old {"a", "b"} and new {"b"} remove
// a@0 and b@1, then add b@0.
void AlbumRegistry::set_imgs(std::string_view catalog, std::string_view title,
                             std::vector<std::string> imgs) {
    const auto at_catalog = by_name_.find(std::string(catalog));
    if (at_catalog == by_name_.end()) {
        throw Error(no_album_message(catalog, title));
    }
    AlbumMap& albums = catalogs_[at_catalog->second]->albums;
    const auto at_album = albums.by_title_.find(std::string(title));
    if (at_album == albums.by_title_.end()) {
        throw Error(no_album_message(catalog, title));
    }
    const Occurrence at{static_cast<std::uint32_t>(at_catalog->second),
                        static_cast<std::uint32_t>(at_album->second), Field::imgs, 0};
    auto& entry = albums.order_[at_album->second]->entry;
    // This runs before the move on the next step, while entry.imgs still holds the old values that
    // must be found and removed.
    if (entry.imgs) {
        unindex_imgs(index_->values, *entry.imgs, at);
    }
    entry.imgs = std::move(imgs);
    index_imgs(index_->values, *entry.imgs, at);
}

// Each occurrence becomes (catalog name, album title, field name), in index order. The image
// position is dropped, so imgs {"x", "x"} produce two identical paths for "x".
std::optional<std::vector<KeyPath>> AlbumRegistry::find_key(std::string_view value) const {
    const auto places = index_->values.find(value);
    if (places.empty()) {
        return std::nullopt;
    }
    std::vector<KeyPath> paths;
    paths.reserve(places.size());
    for (const auto& at : places) {
        const auto& cat = *catalogs_[at.catalog];
        paths.push_back(
            {cat.name, cat.albums.order_[at.album]->title, std::string(field_name(at.field))});
    }
    return paths;
}

// Filters the value's occurrences across all catalogs down to one catalog's position and returns
// (title, field) pairs. An unknown catalog, or no match in it, gives nullopt.
std::optional<std::vector<KeyPath>> AlbumRegistry::find_key(std::string_view catalog,
                                                            std::string_view value) const {
    const auto at_catalog = by_name_.find(std::string(catalog));
    if (at_catalog == by_name_.end()) {
        return std::nullopt;
    }
    const auto& albums = catalogs_[at_catalog->second]->albums;
    std::vector<KeyPath> paths;
    for (const auto& at : index_->values.find(value)) {
        if (at.catalog == at_catalog->second) {
            paths.push_back({albums.order_[at.album]->title, std::string(field_name(at.field))});
        }
    }
    if (paths.empty()) {
        return std::nullopt;
    }
    return paths;
}

// Returns an empty cleaned title unchanged. Otherwise it tries the base, then numbered_name(base,
// 2), 3 and so on, until one is free. Album mode treats a title as taken when an album already
// uses it. Category mode treats it as taken when it stands as a category_title value in the
// catalog. For an unknown catalog, nothing is taken and the base is returned.
std::string AlbumRegistry::parse_title(std::string_view title, std::string_view catalog,
                                       bool category) const {
    const std::string base = windows_safe_name(clean_title(title));
    if (base.empty()) {
        return base;
    }
    const AlbumMap* albums = this->catalog(catalog);
    const auto taken = [&](const std::string& candidate) {
        if (!albums) {
            return false;
        }
        if (!category) {
            return albums->contains(candidate);
        }
        const auto paths = find_key(catalog, candidate);
        // The last element of a two-element path is the field name, so this matches only
        // category_title occurrences.
        return paths && std::any_of(paths->begin(), paths->end(), [](const KeyPath& path) {
                   return path.back() == field_name(Field::category_title);
               });
    };
    if (!taken(base)) {
        return base;
    }
    // No upper bound: the loop ends at the first free candidate. If base and numbered 2 are both
    // taken, numbered_name(base, 3) is returned.
    for (int n = 2;; ++n) {
        std::string candidate = numbered_name(base, n);
        if (!taken(candidate)) {
            return candidate;
        }
    }
}

}  // namespace fy::engine
