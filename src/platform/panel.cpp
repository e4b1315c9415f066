/*
 * Draws a rounded box around markup content, with an optional title in the top border and a
 * subtitle in the bottom one, and sends it to the terminal in a single write. The box is as wide
 * as the widest content line plus a blank and a stroke on each side, or wider when a label needs
 * more room. Content lines are padded with blanks to the inner width.
 */
#include <algorithm>

#include "platform/console.hpp"
#include "platform/markup.hpp"
#include "platform/terminal.hpp"

namespace fy::platform {

namespace {

// Multi-byte UTF-8 strokes. repeat appends whole pieces, so each one still takes one column.
constexpr std::string_view horizontal = "─";
constexpr std::string_view vertical = "│";

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// A border line of `width` columns with the label centred in it, set off by a blank each side.
std::string border(std::string_view left, std::string_view right, std::string_view label,
                   std::size_t width, bool colour) {
    const auto segments = markup::parse(label);
    const auto label_width = markup::visible_width(segments);
    if (label_width == 0) {
        return std::string(left) + repeat(horizontal, width - 2) + std::string(right);
    }
    // The caller's width is at least label_width + 6, so dashes is at least 2. With width 20 and a
    // label of 5, dashes is 11: 5 go before the label and the odd one goes after.
    const auto dashes = width - 2 - (label_width + 2);
    const auto before = dashes / 2;
    return std::string(left) + repeat(horizontal, before) + " " + markup::render(segments, colour) +
           " " + repeat(horizontal, dashes - before) + std::string(right);
}

// Room for a label: the label, a blank each side, a stroke each side and the corners.
std::size_t width_for_label(std::string_view label) {
    const auto width = markup::visible_width(markup::parse(label));
    return width == 0 ? 0 : width + 6;
}

}  // namespace

void Console::panel(std::string_view content, std::string_view title, std::string_view subtitle) {
    const auto lines = markup::split_lines(markup::parse(content));
    std::size_t inner = 0;
    for (const auto& line : lines) {
        inner = std::max(inner, markup::visible_width(line));
    }
    // Example: a longest line of 10 columns needs 14, while a 12-column title needs 18. The width
    // is then 18, and lines are padded to an inner width of 14.
    const auto width = std::max({inner + 4, width_for_label(title), width_for_label(subtitle)});
    inner = width - 4;

    std::string out = border("╭", "╮", title, width, colour_) + "\n";
    for (const auto& line : lines) {
        // Never negative, since inner is at least the widest line's width.
        const auto padding = inner - markup::visible_width(line);
        out += std::string(vertical) + " " + markup::render(line, colour_) +
               std::string(padding, ' ') + " " + std::string(vertical) + "\n";
    }
    out += border("╰", "╯", subtitle, width, colour_) + "\n";
    terminal::write(out);
}

}  // namespace fy::platform
