#include <algorithm>
#include <array>
#include <cstdio>

#include "engine/registry.hpp"
#include "engine/utf8.hpp"

// The registry written the way Python writes a dict of str: the failure entry of the run log
// shows it in that form.
namespace fy::engine {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Non-ASCII code points Python does not print as they are: controls, separators, format
// characters, private use and the non-characters (unassigned code points are not tracked).
constexpr std::array<Range, 39> unprintable = {{
    {0x80, 0xA0},       {0xAD, 0xAD},       {0x600, 0x605},       {0x61C, 0x61C},
    {0x6DD, 0x6DD},     {0x70F, 0x70F},     {0x890, 0x891},       {0x8E2, 0x8E2},
    {0x1680, 0x1680},   {0x180E, 0x180E},   {0x2000, 0x200F},     {0x2028, 0x202F},
    {0x205F, 0x206F},   {0x3000, 0x3000},   {0xD800, 0xF8FF},     {0xFDD0, 0xFDEF},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0xFFFE, 0xFFFF},     {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},   {0x1D173, 0x1D17A},
    {0x1FFFE, 0x1FFFF}, {0x2FFFE, 0x2FFFF}, {0x3FFFE, 0x3FFFF},   {0x4FFFE, 0x4FFFF},
    {0x5FFFE, 0x5FFFF}, {0x6FFFE, 0x6FFFF}, {0x7FFFE, 0x7FFFF},   {0x8FFFE, 0x8FFFF},
    {0x9FFFE, 0x9FFFF}, {0xAFFFE, 0xAFFFF}, {0xE0001, 0xE0001},   {0xE0020, 0xE007F},
    {0xEFFFE, 0xEFFFF}, {0xF0000, 0xFFFFF}, {0x100000, 0x10FFFF},
}};

// ASCII is printable from space to tilde; beyond ASCII, a code point is printable unless it lies
// in one of the ranges above.
bool is_printable(char32_t c) {
    if (c < 0x80) {
        return c >= 0x20 && c != 0x7F;
    }
    return std::none_of(unprintable.begin(), unprintable.end(),
                        [c](const Range& r) { return c >= r.first && c <= r.last; });
}

void append_escape(std::string& out, char32_t c) {
    char buffer[12];
    if (c < 0x100) {
        std::snprintf(buffer, sizeof buffer, "\\x%02x", unsigned(c));
    } else if (c < 0x10000) {
        std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(c));
    } else {
        std::snprintf(buffer, sizeof buffer, "\\U%08x", unsigned(c));
    }
    out += buffer;
}

void append_char(std::string& out, utf8::CodePoint cp, char quote) {
    if (!cp.valid) {
        append_escape(out, cp.value);  // a stray byte has no character to show
        return;
    }
    switch (cp.value) {
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\r':
            out += "\\r";
            return;
        default:
            break;
    }
    // Only the quote chosen by quote_text is escaped; the other kind is copied as it is.
    if (cp.value == char32_t(quote)) {
        out += '\\';
        out += quote;
    } else if (is_printable(cp.value)) {
        utf8::append(out, cp.value);
    } else {
        append_escape(out, cp.value);
    }
}

void append_list(std::string& out, const std::vector<std::string>& items) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += i ? ", " : "";
        out += quote_text(items[i]);
    }
    out += ']';
}

void append_pair(std::string& out, bool& first, std::string_view key, std::string_view value) {
    out += first ? "" : ", ";
    first = false;
    out += quote_text(key);
    out += ": ";
    out += quote_text(value);
}

// Keys come in a fixed order and absent optional fields are left out; album_link is always written
// first, so imgs can always be preceded by a comma.
void append_entry(std::string& out, const AlbumEntry& entry) {
    bool first = true;
    out += '{';
    append_pair(out, first, "album_link", entry.album_link);
    if (entry.category_title) {
        append_pair(out, first, "category_title", *entry.category_title);
    }
    if (entry.category_id) {
        append_pair(out, first, "category_id", *entry.category_id);
    }
    if (entry.imgs) {
        out += ", " + quote_text("imgs") + ": ";
        append_list(out, *entry.imgs);
    }
    out += '}';
}

void append_albums(std::string& out, const AlbumMap& albums) {
    out += '{';
    bool first = true;
    for (const auto& item : albums.items()) {
        out += first ? "" : ", ";
        first = false;
        out += quote_text(item->title) + ": ";
        append_entry(out, item->entry);
    }
    out += '}';
}

}  // namespace

std::string quote_text(std::string_view text) {
    const bool has_single = text.find('\'') != std::string_view::npos;
    const bool has_double = text.find('"') != std::string_view::npos;
    // Double quotes are used only when the text has a single quote and no double quote: "it's" is
    // written in double quotes. Text with both kinds keeps single quotes and escapes each single
    // quote.
    const char quote = has_single && !has_double ? '"' : '\'';
    std::string out(1, quote);
    // pos advances by each decoded length, so a stray byte advances by one and is written as a \x
    // escape.
    for (std::size_t pos = 0; pos < text.size();) {
        const auto cp = utf8::decode(text, pos);
        append_char(out, cp, quote);
        pos += cp.length;
    }
    out += quote;
    return out;
}

std::string AlbumRegistry::text_form() const {
    std::string out = "{";
    bool first = true;
    for (const auto& catalog : catalogs_) {
        out += first ? "" : ", ";
        first = false;
        out += quote_text(catalog->name) + ": ";
        append_albums(out, catalog->albums);
    }
    out += '}';
    return out;
}

}  // namespace fy::engine
