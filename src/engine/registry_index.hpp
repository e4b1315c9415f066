#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Where each value of the album registry stands, so a search by value needs no walk.
namespace fy::engine {

enum class Field : std::uint8_t { album_link, category_title, category_id, imgs };

std::string_view field_name(Field field);

// One place a value stands. Ordered as the depth-first walk meets them: catalog, album, field,
// then position in the imgs list.
struct Occurrence {
    std::uint32_t catalog = 0;
    std::uint32_t album = 0;
    Field field = Field::album_link;
    std::uint32_t position = 0;

    auto operator<=>(const Occurrence&) const = default;
};

class ValueIndex {
  public:
    void add(std::string_view value, Occurrence at);
    void remove(std::string_view value, const Occurrence& at);

    // Walk order; empty when the value stands nowhere.
    std::span<const Occurrence> find(std::string_view value) const;

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_map<std::string, std::vector<Occurrence>, Hash, std::equal_to<>> places_;
};

}  // namespace fy::engine
