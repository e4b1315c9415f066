/*
 * Draws a one-line progress bar of 35 squares with the count, the rate, the time left and the time
 * spent. advance() counts one item and redraws at most every 100 ms, or on the last item. close()
 * draws once more and ends the line, and the destructor calls it and swallows write errors. When
 * stdout is not a terminal, only that final line is written, without the clear-line prefix.
 */
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "platform/console.hpp"
#include "platform/terminal.hpp"

namespace fy::platform {

namespace {

constexpr std::size_t bar_length = 35;
constexpr std::string_view done_square = "■";
constexpr std::string_view todo_square = "□";
constexpr std::string_view spinner_frames[] = {"-", "\\", "|", "/"};
constexpr std::string_view done_style = "#6149ab";
constexpr auto redraw_period = std::chrono::milliseconds(100);
// Return to the line start and wipe it, so a shorter line leaves nothing behind.
constexpr std::string_view redraw_prefix = "\r\x1b[2K";

std::string minutes_seconds(double seconds) {
    const auto whole = static_cast<long long>(seconds);
    char text[32];
    // Whole seconds only, and minutes never roll into hours: 125.7 gives "02:05" and 3725 gives
    // "62:05".
    std::snprintf(text, sizeof text, "%02lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::string one_decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string squares(std::string_view square, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += square;
    }
    return out;
}

}  // namespace

ProgressBar::ProgressBar(Console& console, std::size_t total)
    : console_(console), total_(total), opened_(std::chrono::steady_clock::now()) {
    if (terminal::stdout_is_terminal()) {
        draw(false);
    }
}

ProgressBar::~ProgressBar() {
    try {
        close();
    } catch (const std::exception&) {
        // The output is gone (closed terminal or pipe): there is nowhere left to report it.
    }
}

void ProgressBar::advance() {
    if (closed_) {
        return;
    }
    ++done_;
    // The spinner steps once per item, not once per redraw, and wraps over its four frames.
    spinner_ = (spinner_ + 1) % std::size(spinner_frames);
    const auto now = std::chrono::steady_clock::now();
    if (terminal::stdout_is_terminal() && (now - last_draw_ >= redraw_period || done_ == total_)) {
        draw(false);
    }
}

void ProgressBar::close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    draw(true);
}

void ProgressBar::draw(bool final) {
    last_draw_ = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(last_draw_ - opened_).count();
    // done_ may pass total_; clamping keeps filled within bar_length and keeps total_ - done from
    // wrapping around below zero.
    const std::size_t done = std::min(done_, total_);
    // Integer division: 7 of 20 done gives 7*35/20 = 12 filled squares; a total of zero shows a
    // full bar.
    const std::size_t filled = total_ == 0 ? bar_length : done * bar_length / total_;
    const double rate = elapsed > 0 ? static_cast<double>(done_) / elapsed : 0.0;
    // Time left is the items left divided by the mean rate since opening: 5 left at 2.5 it/s gives
    // "00:02".
    const std::string left = done == total_ ? minutes_seconds(0)
                             : rate > 0     ? minutes_seconds((total_ - done) / rate)
                                            : "--:--";

    std::string line =
        "|" + render_styled(squares(done_square, filled), done_style, console_.colour()) +
        squares(todo_square, bar_length - filled) + "| " + std::string(spinner_frames[spinner_]) +
        " " + std::to_string(done_) + "/" + std::to_string(total_) + " " + one_decimal(rate) +
        " it/s, restam " + left + ", em " + minutes_seconds(elapsed);
    const bool terminal = terminal::stdout_is_terminal();
    terminal::write((terminal ? std::string(redraw_prefix) : "") + line + (final ? "\n" : ""));
}

}  // namespace fy::platform
