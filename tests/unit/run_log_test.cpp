/*
 * Tests run_log, a log shared by the whole process. format_line builds a line of date and time,
 * level and message; info writes such a line only after open; append_raw adds text to any file.
 * Every line end written to a file is CRLF.
 */
#include "engine/run_log.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/response.hpp"

namespace fy::engine {
namespace {

std::string read_all(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// tm_mon counts from zero and tm_year from 1900, so the line shows month + 1 and year + 1900, with
// fields padded to two digits. format_line leaves newlines inside the message as they are.
TEST(RunLog, FormatsTheLinePrefix) {
    std::tm t{};
    t.tm_mday = 5;
    t.tm_mon = 2;
    t.tm_year = 124;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 41;
    EXPECT_EQ(run_log::format_line(t, "INFO", "start v1.4.2"),
              "05/03/2024 09:07:41 - INFO - start v1.4.2");
    t.tm_hour = 23;
    t.tm_mday = 31;
    t.tm_mon = 11;
    EXPECT_EQ(run_log::format_line(t, "INFO", "a\nb"), "31/12/2024 23:07:41 - INFO - a\nb");
}

// One test for the whole life of the process-wide log: it cannot be closed again.
TEST(RunLog, AppendsCrlfLinesAndRawEntries) {
    const auto dir = std::filesystem::temp_directory_path() / "fy_run_log_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "info.log";
    { std::ofstream(file, std::ios::binary) << "old line\r\n"; }

    // A message sent before open is dropped, not kept for later.
    run_log::info("dropped before open");
    EXPECT_FALSE(run_log::is_open());
    run_log::open(file);
    ASSERT_TRUE(run_log::is_open());
    run_log::info("start v1.4.2");
    // Besides keeping the link, add writes an info line "given up: link (reason)" to the open log.
    GivenUpLinks given_up;
    given_up.add("https://x/1", "status 404");
    EXPECT_EQ(given_up.links(), std::vector<std::string>{"https://x/1"});
    // append_raw turns "\n" into "\r\n" but leaves an existing "\r\n" alone; it also writes to,
    // and creates, a file the log never opened.
    run_log::append_raw(file, "Traceback\n  line\r\nend\n");
    const auto other = dir / "other.log";
    run_log::append_raw(other, "a\nb");

    const std::string text = read_all(file);
    ASSERT_TRUE(text.starts_with("old line\r\n")) << text;
    // 10 is the length of "old line\r\n". The first 19 characters of the new line are the
    // timestamp, so only the text after it is compared exactly, plus the two slashes.
    const std::string rest = text.substr(10);
    const std::string first = "dd/mm/yyyy HH:MM:SS - INFO - start v1.4.2\r\n";
    ASSERT_GE(rest.size(), first.size());
    EXPECT_EQ(rest.substr(19, first.size() - 19), first.substr(19));
    EXPECT_EQ(rest[2], '/');
    EXPECT_EQ(rest[5], '/');
    EXPECT_TRUE(
        rest.ends_with(" - INFO - given up: https://x/1 (status 404)\r\n"
                       "Traceback\r\n  line\r\nend\r\n"))
        << rest;
    EXPECT_EQ(read_all(other), "a\r\nb");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace fy::engine
