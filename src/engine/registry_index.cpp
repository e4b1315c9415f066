/*
 * Keeps, for each value string, a vector of Occurrences sorted by Occurrence's defaulted
 * comparison. add and remove keep that order, and find hands out a view of it.
 */
#include "engine/registry_index.hpp"

#include <algorithm>
#include <array>

namespace fy::engine {

// The enum value is used as the array index, so this array must list names in Field's enumerator
// order.
std::string_view field_name(Field field) {
    static constexpr std::array<std::string_view, 4> names = {"album_link", "category_title",
                                                              "category_id", "imgs"};
    return names[static_cast<std::size_t>(field)];
}

// The transparent hash lets the lookup use the string_view without allocating; a std::string is
// built only for a new value. upper_bound places an equal occurrence after existing copies, so
// adding the same occurrence twice stores it twice.
void ValueIndex::add(std::string_view value, Occurrence at) {
    auto it = places_.find(value);
    if (it == places_.end()) {
        it = places_.emplace(std::string(value), std::vector<Occurrence>{}).first;
    }
    auto& places = it->second;
    // Albums are mostly added at the end of the walk, so this is usually an append.
    places.insert(std::upper_bound(places.begin(), places.end(), at), at);
}

// equal_range removes every copy of an equal occurrence. A value with nothing left is erased, so
// find returns empty for it. An unknown value is a no-op.
void ValueIndex::remove(std::string_view value, const Occurrence& at) {
    const auto it = places_.find(value);
    if (it == places_.end()) {
        return;
    }
    auto& places = it->second;
    const auto [first, last] = std::equal_range(places.begin(), places.end(), at);
    places.erase(first, last);
    if (places.empty()) {
        places_.erase(it);
    }
}

// The span points into the stored vector, so any later add or remove of the same value can
// invalidate it.
std::span<const Occurrence> ValueIndex::find(std::string_view value) const {
    const auto it = places_.find(value);
    if (it == places_.end()) {
        return {};
    }
    return it->second;
}

}  // namespace fy::engine
