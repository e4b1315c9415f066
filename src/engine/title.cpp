/*
 * Turns site titles into names Windows accepts that fit a byte limit. clean_title and
 * windows_safe_name change bytes one at a time, and every character they replace or remove is
 * ASCII, so the bytes of multi-byte UTF-8 characters pass untouched. Trimming and cutting decode
 * UTF-8, so white space is recognised beyond ASCII and no character is split. fit cuts to the
 * limit and then drops trailing dots and spaces, so its result never exceeds the limit.
 */
#include "engine/title.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/utf8.hpp"

namespace fy::engine {

namespace {

constexpr std::string_view removed_chars = ":\"'*";
constexpr std::string_view refused_chars = "<>:\"/\\|?*";
constexpr std::array<std::string_view, 4> plain_devices = {"CON", "PRN", "AUX", "NUL"};
constexpr std::array<std::string_view, 2> numbered_devices = {"COM", "LPT"};

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

std::size_t leading_space_bytes(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto cp = utf8::decode(text, pos);
        if (!cp.valid || !utf8::is_space(cp.value)) {
            break;
        }
        pos += cp.length;
    }
    return pos;
}

// Where the text ends once trailing characters accepted by `drop` are gone.
template <class Drop>
std::size_t end_without_trailing(std::string_view text, Drop drop) {
    // end marks the byte after the last kept character, and a stray byte is always kept: for "ab.
    // ." with dots and spaces dropped, it stops after "b" and returns 2.
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto cp = utf8::decode(text, pos);
        pos += cp.length;
        if (!cp.valid || !drop(cp.value)) {
            end = pos;
        }
    }
    return end;
}

std::string_view trim_spaces(std::string_view text) {
    text.remove_prefix(leading_space_bytes(text));
    return text.substr(0, end_without_trailing(text, utf8::is_space));
}

// Windows drops trailing dots and spaces from names, so two titles could meet on disk.
std::string_view strip_trailing_dots_and_spaces(std::string_view text) {
    return text.substr(
        0, end_without_trailing(text, [](char32_t c) { return c == '.' || utf8::is_space(c); }));
}

std::string fit(std::string_view name, std::size_t max_bytes) {
    return std::string(strip_trailing_dots_and_spaces(utf8::cut(name, max_bytes)));
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

bool is_device_name(std::string_view stem) {
    for (auto device : plain_devices) {
        if (equals_ignoring_case(stem, device)) {
            return true;
        }
    }
    // COM and LPT count only with one digit from 1 to 9 after them: "com1" and "LPT9" match,
    // "com0" and "com10" do not. The comparison ignores ASCII case and needs equal lengths.
    if (stem.size() != 4 || stem[3] < '1' || stem[3] > '9') {
        return false;
    }
    for (auto device : numbered_devices) {
        if (equals_ignoring_case(stem.substr(0, 3), device)) {
            return true;
        }
    }
    return false;
}

// "nul" and "nul.txt" both open the device, so the stem before the first dot decides.
std::string without_device_name(std::string name) {
    // find returns npos when there is no dot, and min turns that into the full length.
    const auto stem_end = std::min(name.find('.'), name.size());
    auto stem = std::string_view(name).substr(0, stem_end);
    while (!stem.empty() && stem.back() == ' ') {
        stem.remove_suffix(1);  // "nul .txt" names the device too
    }
    if (is_device_name(stem)) {
        // The mark goes after the stem and any spaces that follow it: "nul.txt" becomes "nul_.txt"
        // and "Com1" becomes "Com1_".
        name.insert(stem_end, "_");
    }
    return name;
}

}  // namespace

std::string clean_title(std::string_view title) {
    std::string cleaned;
    cleaned.reserve(title.size());
    for (char c : title) {
        if (c == '.' || c == '/') {
            cleaned += '_';
        } else if (removed_chars.find(c) == std::string_view::npos) {
            cleaned += c;
        }
    }
    return std::string(trim_spaces(cleaned));
}

std::string windows_safe_name(std::string_view name, std::size_t max_bytes) {
    std::string safe(name);
    for (char& c : safe) {
        if (is_control(static_cast<unsigned char>(c)) ||
            refused_chars.find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    // The device suffix adds a byte, so fit again afterwards; it cannot bring a device back.
    return fit(without_device_name(fit(safe, max_bytes)), max_bytes);
}

std::string numbered_name(std::string_view base, int n, std::size_t max_bytes) {
    const std::string suffix = " - " + std::to_string(n);
    // With max_bytes 120 and n 12 the suffix " - 12" takes 5 bytes, so base is fitted to 115
    // bytes; a suffix longer than max_bytes leaves no room for base.
    const std::size_t room = max_bytes > suffix.size() ? max_bytes - suffix.size() : 0;
    return fit(base, room) + suffix;
}

}  // namespace fy::engine
