#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.hpp"

// Pasted links: rewritten from their photos-path form, checked, gathered.
namespace fy::front_end {

// The link unchanged, a rebuilt catalog-host link, or nothing (invalid).
std::optional<std::string> parse_url(std::string_view link);

// Checks what parse_url gave and prints why a link is rejected. Options "1"/"2": gives the
// accepted link. Options "3"/"4": adds an accepted link to `urls` (once) and gives nothing.
std::optional<std::string> verify_url(const std::optional<std::string>& url, std::string_view opt,
                                      std::vector<std::string>& urls, platform::Console& console);

// The catalog-link dialogue (options 1 and 2).
std::string ask_catalog_link(platform::Console& console, std::string_view opt);

// The link-list dialogue (options 3 and 4), ended by "ok" with at least one link.
std::vector<std::string> ask_link_list(platform::Console& console, std::string_view opt);

}  // namespace fy::front_end
