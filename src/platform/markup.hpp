#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The parsed form of styled text, shared by the renderers of the console (messages, panels,
// prompts, prepared texts).
namespace fy::platform::markup {

struct Style {
    enum class Colour { none, terminal_default, rgb };

    bool bold = false;
    bool underline = false;
    bool blink = false;
    Colour colour = Colour::none;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const Style&) const = default;
    bool plain() const { return *this == Style{}; }
};

// A run of text in one style.
struct Segment {
    std::string text;
    Style style;
};

// `inner` inside `outer`: attributes add up, the inner colour replaces the outer one.
Style combine(const Style& outer, const Style& inner);

// The words of a tag ("b #6149ab"), in any order; nothing when a word is not a style word.
std::optional<Style> parse_style(std::string_view words);

// Like parse_style for styles written in code: empty is plain, anything invalid throws.
Style style_from_words(std::string_view words);

std::vector<Segment> parse(std::string_view markup);

// The segments split at each line break, styles carried over to the next line.
std::vector<std::vector<Segment>> split_lines(const std::vector<Segment>& segments);

// Escapes only when `colour`; a styled result always ends with a reset.
std::string render(const std::vector<Segment>& segments, bool colour);

// Columns the text takes: UTF-8 code points.
std::size_t visible_width(std::string_view text);
std::size_t visible_width(const std::vector<Segment>& segments);

}  // namespace fy::platform::markup
