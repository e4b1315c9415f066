#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Just enough UTF-8 for titles and their quoted text form.
namespace fy::engine::utf8 {

struct CodePoint {
    char32_t value = 0;
    std::size_t length = 1;  // bytes taken from the text
    bool valid = true;       // false: a stray byte, `value` holds it
};

// The code point starting at `pos` (pos < text.size()).
CodePoint decode(std::string_view text, std::size_t pos);

void append(std::string& out, char32_t value);

// White space as Python's str.strip() sees it.
bool is_space(char32_t value);

// The longest prefix of at most `max_bytes` bytes that does not split a character.
std::string_view cut(std::string_view text, std::size_t max_bytes);

}  // namespace fy::engine::utf8
