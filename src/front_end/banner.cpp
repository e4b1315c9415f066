#include "front_end/header.hpp"

namespace fy::front_end {

namespace {

// "morvik" in slanted letters; the last line has no line break.
constexpr std::string_view morvik_drawing =
    "                                  _    __\n"
    "   ____ ___  ____  _____ _   __  (_)  / /__\n"
    "  / __ `__ \\/ __ \\/ ___/| | / / / /  / //_/\n"
    " / / / / / / /_/ / /    | |/ / / /  / ,<\n"
    "/_/ /_/ /_/\\____/_/     |___/ /_/  /_/|_|";

constexpr std::string_view base_style = "bold #4912ff";

// Light tops and feet...
constexpr std::string_view light_style = "b #baa6ff";
const std::vector<std::string> light_strokes{"__", "/_/", "\\____/", "|___/"};

// ...except where "__" reached into the inner strokes of m, o and k.
constexpr std::string_view restored_style = "b #4912ff";
const std::vector<std::string> restored_strokes{"`__ \\", "/ __ ", "//_/", "/__"};

}  // namespace

void change_color(platform::StyledText& text, const std::vector<std::string>& fragments,
                  std::string_view style) {
    for (const auto& fragment : fragments) {
        if (fragment.empty()) {
            continue;
        }
        // Every occurrence, overlapping ones included, so no stroke is left half restyled.
        for (auto at = text.text().find(fragment); at != std::string::npos;
             at = text.text().find(fragment, at + 1)) {
            text.stylize(at, at + fragment.size(), style);
        }
    }
}

platform::StyledText parse_nick() {
    platform::StyledText morvik(std::string(morvik_drawing), base_style);
    change_color(morvik, light_strokes, light_style);
    change_color(morvik, restored_strokes, restored_style);
    return morvik;
}

}  // namespace fy::front_end
