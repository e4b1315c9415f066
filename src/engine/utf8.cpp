/*
 * Decodes and encodes UTF-8 for the title and text-form code. A byte that does not start a
 * well-formed sequence comes back as a one-byte stray, so callers can always advance. decode
 * checks the lead byte, the continuation bytes and the range of the value; cut shortens text on a
 * character boundary.
 */
#include "engine/utf8.hpp"

namespace fy::engine::utf8 {

namespace {

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

struct Lead {
    std::size_t length;
    char32_t bits;
    char32_t min;  // smallest value this length may encode (rejects overlong forms)
};

Lead lead_of(unsigned char byte) {
    if (byte < 0x80) {
        return {1, byte, 0};
    }
    if ((byte & 0xE0) == 0xC0) {
        return {2, char32_t(byte & 0x1F), 0x80};
    }
    if ((byte & 0xF0) == 0xE0) {
        return {3, char32_t(byte & 0x0F), 0x800};
    }
    if ((byte & 0xF8) == 0xF0) {
        return {4, char32_t(byte & 0x07), 0x10000};
    }
    // Continuation bytes and bytes from 0xF8 up cannot start a sequence, and length 0 makes decode
    // return them as stray.
    return {0, byte, 0};
}

}  // namespace

CodePoint decode(std::string_view text, std::size_t pos) {
    // pos must be less than text.size(); the loops that call decode check this before each call.
    const auto first = static_cast<unsigned char>(text[pos]);
    const Lead lead = lead_of(first);
    const CodePoint stray{first, 1, false};
    if (lead.length == 0 || pos + lead.length > text.size()) {
        return stray;
    }
    char32_t value = lead.bits;
    for (std::size_t i = 1; i < lead.length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!is_continuation(byte)) {
            return stray;
        }
        value = (value << 6) | (byte & 0x3F);
    }
    // Overlong forms, values above the Unicode range and surrogates are rejected: C0 AF decodes to
    // 0x2F, which is below the two-byte minimum 0x80, so the C0 byte comes back as a stray.
    if (value < lead.min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return stray;
    }
    return {value, lead.length, true};
}

void append(std::string& out, char32_t value) {
    if (value < 0x80) {
        out += char(value);
    } else if (value < 0x800) {
        out += char(0xC0 | (value >> 6));
        out += char(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += char(0xE0 | (value >> 12));
        out += char(0x80 | ((value >> 6) & 0x3F));
        out += char(0x80 | (value & 0x3F));
    } else {
        out += char(0xF0 | (value >> 18));
        out += char(0x80 | ((value >> 12) & 0x3F));
        out += char(0x80 | ((value >> 6) & 0x3F));
        out += char(0x80 | (value & 0x3F));
    }
}

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view cut(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) {
        return text;
    }
    std::size_t end = max_bytes;
    // text[end] exists because the text is longer than max_bytes. Stepping back over continuation
    // bytes keeps whole the character that starts at end: a two-byte character at bytes 119 and
    // 120 with max_bytes 120 leaves 119 bytes.
    while (end > 0 && is_continuation(static_cast<unsigned char>(text[end]))) {
        --end;
    }
    return text.substr(0, end);
}

}  // namespace fy::engine::utf8
