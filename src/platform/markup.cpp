/*
 * Parses bracket markup such as "[b #6149ab]text[/]" into runs of styled text, splits them into
 * lines, measures them and renders them with ANSI escapes. parse keeps a stack of effective
 * styles: each tag pushes its style combined with the enclosing one, and "[/]" pops. Text between
 * tags is flushed as a segment in the style on top of the stack. Brackets that do not form a valid
 * tag stay as literal text. render writes escapes only when the style changes, and resets first,
 * so each segment's escapes start from a plain terminal.
 */
#include "platform/markup.hpp"

#include <charconv>

#include "errors.hpp"

namespace fy::platform::markup {

namespace {

// SGR 0 clears every attribute and colour.
constexpr std::string_view reset = "\x1b[0m";

bool parse_colour(std::string_view word, Style& style) {
    // Only the exact form "#rrggbb" of seven characters is accepted.
    if (word.size() != 7 || word[0] != '#') {
        return false;
    }
    std::uint8_t* channels[] = {&style.red, &style.green, &style.blue};
    for (int i = 0; i < 3; ++i) {
        const char* first = word.data() + 1 + 2 * i;
        // Reads two hex digits into one channel, so "#6149ab" gives 97, 73 and 171. The end check
        // rejects a non-hex second digit, as in "#6g49ab".
        auto [end, error] = std::from_chars(first, first + 2, *channels[i], 16);
        if (error != std::errc{} || end != first + 2) {
            return false;
        }
    }
    style.colour = Style::Colour::rgb;
    return true;
}

// Any word that is not a keyword goes to colour parsing. A word that is neither a keyword nor
// #rrggbb makes the whole tag invalid.
bool apply_word(std::string_view word, Style& style) {
    if (word == "b" || word == "bold") {
        style.bold = true;
    } else if (word == "u") {
        style.underline = true;
    } else if (word == "blink") {
        style.blink = true;
    } else if (word == "default") {
        style.colour = Style::Colour::terminal_default;
    } else {
        return parse_colour(word, style);
    }
    return true;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The escapes that turn a plain terminal into `style`.
std::string escapes(const Style& style) {
    std::string out;
    if (style.bold) {
        out += "\x1b[1m";
    }
    if (style.underline) {
        out += "\x1b[4m";
    }
    if (style.blink) {
        out += "\x1b[5m";
    }
    // Colour none adds no escape. After render's reset, that leaves the terminal's own colour.
    if (style.colour == Style::Colour::terminal_default) {
        out += "\x1b[39m";
    } else if (style.colour == Style::Colour::rgb) {
        out += "\x1b[38;2;" + std::to_string(style.red) + ";" + std::to_string(style.green) + ";" +
               std::to_string(style.blue) + "m";
    }
    return out;
}

// A tag at `markup[at]` ("[...]" without another "[" inside): its inside, or nothing.
std::optional<std::string_view> tag_at(std::string_view markup, std::size_t at) {
    if (markup[at] != '[') {
        return std::nullopt;
    }
    // A "[" before the "]" means this bracket is literal text. In "[a[b]" the tag is tried again
    // at the second "[".
    const auto close = markup.find(']', at + 1);
    const auto next_open = markup.find('[', at + 1);
    if (close == std::string_view::npos || next_open < close) {
        return std::nullopt;
    }
    return markup.substr(at + 1, close - at - 1);
}

}  // namespace

// Attributes are OR-ed, so an inner tag cannot switch one off. The colour is replaced unless the
// inner one is none, so "[default]" inside a coloured tag goes back to the terminal colour.
Style combine(const Style& outer, const Style& inner) {
    Style out = outer;
    out.bold = outer.bold || inner.bold;
    out.underline = outer.underline || inner.underline;
    out.blink = outer.blink || inner.blink;
    if (inner.colour != Style::Colour::none) {
        out.colour = inner.colour;
        out.red = inner.red;
        out.green = inner.green;
        out.blue = inner.blue;
    }
    return out;
}

// An empty or blank tag such as "[]" or "[ ]" gives nothing, so it stays as literal text.
std::optional<Style> parse_style(std::string_view words) {
    Style style;
    bool any = false;
    std::size_t i = 0;
    while (i < words.size()) {
        if (is_blank(words[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < words.size() && !is_blank(words[end])) {
            ++end;
        }
        if (!apply_word(words.substr(i, end - i), style)) {
            return std::nullopt;
        }
        any = true;
        i = end;
    }
    if (!any) {
        return std::nullopt;
    }
    return style;
}

Style style_from_words(std::string_view words) {
    // Blank-only input means plain here, where parse_style would give nothing.
    if (words.find_first_not_of(" \t") == std::string_view::npos) {
        return Style{};
    }
    auto style = parse_style(words);
    if (!style) {
        throw Error("invalid style: \"" + std::string(words) + "\"");
    }
    return *style;
}

std::vector<Segment> parse(std::string_view markup) {
    std::vector<Segment> segments;
    std::vector<Style> open;  // the effective style inside each open tag
    std::string text;
    // Top of the stack, or plain when no tag is open.
    auto current = [&] { return open.empty() ? Style{} : open.back(); };
    auto flush = [&] {
        if (!text.empty()) {
            segments.push_back({std::move(text), current()});
            text.clear();
        }
    };
    std::size_t i = 0;
    while (i < markup.size()) {
        if (auto tag = tag_at(markup, i)) {
            // "[/]" with nothing open is not a close. parse_style("/") also fails, so it stays as
            // literal text.
            const bool closes = *tag == "/" && !open.empty();
            const auto style = closes ? std::nullopt : parse_style(*tag);
            if (closes || style) {
                // Flushes before the stack changes, so the text before the tag keeps the old
                // style.
                flush();
                if (closes) {
                    open.pop_back();
                } else {
                    open.push_back(combine(current(), *style));
                }
                // Skips the "[", the inside and the "]".
                i += tag->size() + 2;
                continue;
            }
        }
        text += markup[i++];
    }
    flush();
    return segments;
}

std::vector<std::vector<Segment>> split_lines(const std::vector<Segment>& segments) {
    // Starts with one empty line: "a\nb" gives [[a],[b]], and "a\n" gives [[a],[]] with a final
    // empty line.
    std::vector<std::vector<Segment>> lines(1);
    for (const auto& segment : segments) {
        std::size_t start = 0;
        while (true) {
            const auto line_end = segment.text.find('\n', start);
            // When line_end is npos, the count still exceeds what remains, so substr takes the
            // rest of the text.
            auto piece = segment.text.substr(start, line_end - start);
            if (!piece.empty()) {
                lines.back().push_back({std::move(piece), segment.style});
            }
            if (line_end == std::string::npos) {
                break;
            }
            lines.emplace_back();
            start = line_end + 1;
        }
    }
    return lines;
}

std::string render(const std::vector<Segment>& segments, bool colour) {
    std::string out;
    Style shown;
    for (const auto& segment : segments) {
        if (segment.text.empty()) {
            continue;
        }
        // shown starts plain, so a plain first segment writes nothing. A change from styled to
        // plain writes only the reset, because escapes of a plain style is empty.
        if (colour && segment.style != shown) {
            if (!shown.plain()) {
                out += reset;
            }
            out += escapes(segment.style);
            shown = segment.style;
        }
        out += segment.text;
    }
    // Without colour, shown stays plain, so no reset is added.
    if (!shown.plain()) {
        out += reset;
    }
    return out;
}

std::size_t visible_width(std::string_view text) {
    std::size_t width = 0;
    for (unsigned char c : text) {
        // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), one per code point:
        // "é" is two bytes but counts as 1.
        if ((c & 0xC0) != 0x80) {
            ++width;
        }
    }
    return width;
}

std::size_t visible_width(const std::vector<Segment>& segments) {
    std::size_t width = 0;
    for (const auto& segment : segments) {
        width += visible_width(segment.text);
    }
    return width;
}

}  // namespace fy::platform::markup
