#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

// The process-wide run log info.log: opened once for appending, UTF-8 with CRLF line ends, one
// line per report: "05/03/2024 09:07:41 - INFO - start v1.4.2".
namespace fy::engine::run_log {

void open(const std::filesystem::path& file);
bool is_open();

// Writes one report at level INFO; a message of several lines is written unchanged after the
// prefix. Before open() it is dropped.
void info(std::string_view message);

// The line for a report, without its line end: the local time, level and message.
std::string format_line(const std::tm& local_time, std::string_view level,
                        std::string_view message);

// Appends text as it is (the failure entry), with "\n" turned into CRLF.
void append_raw(const std::filesystem::path& file, std::string_view text);

}  // namespace fy::engine::run_log
