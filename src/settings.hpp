#pragma once

#include <string_view>

// Built-in settings: the addresses of outside endpoints and the maker's contact details.
namespace fy::settings {

inline constexpr std::string_view version = "1.4.2";
inline constexpr std::string_view catalog_domain = "x.yupoo.com";
inline constexpr std::string_view site_home_url = "https://yupoo.com/";
inline constexpr std::string_view notice_base_url = "https://fotos-yupoo.morvik.dev";
inline constexpr std::string_view channel_url = "https://t.me/fotos_yupoo";
inline constexpr std::string_view contact_number = "+55 11 90000-0000";

// Files of the program folder.
inline constexpr std::string_view config_file_name = "config.json";
inline constexpr std::string_view run_log_file_name = "info.log";
inline constexpr std::string_view ca_file_name = "cacert.pem";

}  // namespace fy::settings
