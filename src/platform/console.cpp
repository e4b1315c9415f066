/*
 * Turns the console's three kinds of text into terminal text through the markup module: tag
 * markup, plain text in one style, and StyledText with spans. The result is written followed by a
 * line break. Colour is decided once, when a Console is built.
 */
#include "platform/console.hpp"

#include <algorithm>
#include <cstdlib>

#include "platform/markup.hpp"
#include "platform/terminal.hpp"

namespace fy::platform {

StyledText::StyledText(std::string text, std::string_view style) : text_(std::move(text)) {
    stylize(0, text_.size(), style);
}

void StyledText::stylize(std::size_t begin, std::size_t end, std::string_view style) {
    markup::style_from_words(style);  // a bad style is a mistake in code: fail where it is made
    // Only the end is clamped: on a 5-byte text, stylize(2, 99) stores [2, 5).
    spans_.push_back({begin, std::min(end, text_.size()), std::string(style)});
}

std::string render_markup(std::string_view text, bool colour) {
    return markup::render(markup::parse(text), colour);
}

std::string render_styled(std::string_view text, std::string_view style, bool colour) {
    return markup::render({{std::string(text), markup::style_from_words(style)}}, colour);
}

// Each span's style is looked up once, before the byte loop, which then tests every span at every
// byte.
std::string render_text(const StyledText& text, bool colour) {
    std::vector<markup::Style> span_styles;
    for (const auto& span : text.spans()) {
        span_styles.push_back(markup::style_from_words(span.style));
    }
    // Every byte takes the spans over it in order, so a later span wins where they overlap.
    std::vector<markup::Segment> segments;
    const std::string& whole = text.text();
    for (std::size_t i = 0; i < whole.size(); ++i) {
        markup::Style style;
        for (std::size_t s = 0; s < span_styles.size(); ++s) {
            const auto& span = text.spans()[s];
            if (span.begin <= i && i < span.end) {
                style = markup::combine(style, span_styles[s]);
            }
        }
        // Neighbouring bytes with equal style share one segment: "abc" with a bold span [1, 3)
        // gives "a" plain and "bc" bold.
        if (segments.empty() || segments.back().style != style) {
            segments.push_back({"", style});
        }
        segments.back().text += whole[i];
    }
    return markup::render(segments, colour);
}

Console::Console()
    : colour_(terminal::stdout_is_terminal() && std::getenv("NO_COLOR") == nullptr) {}

void Console::print(std::string_view text) {
    terminal::write(render_markup(text, colour_) + "\n");
}

void Console::print(const StyledText& text) {
    terminal::write(render_text(text, colour_) + "\n");
}

void clear_screen() {
    terminal::clear();
}

}  // namespace fy::platform
