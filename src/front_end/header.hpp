#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.hpp"

// The header printed at every stage, and the notice asked of the maker's server at start.
namespace fy::front_end {

// Asks notice_base_url + "/api/avisos" once (10 s to connect, 10 s for the answer): the update
// notice, the warning notice, or nothing on any failure.
std::optional<std::string> search_for_updates(const std::string& ca_file);

// The notice that a notice-server answer body calls for; nothing when the body is unusable.
std::optional<std::string> notice_from_answer(std::string_view body);

// "1.4.2" -> 142, "1.4.10" -> 150, "2.0" -> 20. Throws when a part is not a whole number.
long long version_to_num(std::string_view version);

// The signature banner: five lines of slanted ASCII art spelling morvik.
platform::StyledText parse_nick();

// Gives every occurrence of each fragment in the banner the style.
void change_color(platform::StyledText& text, const std::vector<std::string>& fragments,
                  std::string_view style);

// Prints the header: notice panel, banner, version, channel and support lines, donation panel.
void default_header(platform::Console& console, const std::optional<std::string>& update_message,
                    const platform::StyledText& morvik);

}  // namespace fy::front_end
