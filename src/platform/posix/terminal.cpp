#include "platform/terminal.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "errors.hpp"
#include "platform/interrupt.hpp"
#include "platform/posix/interrupt_pipe.hpp"

namespace fy::platform::terminal {

namespace {

// Screen, cursor home, scrollback.
constexpr std::string_view clear_sequence = "\x1b[H\x1b[2J\x1b[3J";

[[noreturn]] void fail(const char* what) {
    throw Error(std::string(what) + ": " + std::strerror(errno));
}

// Waits until standard input can be read; Ctrl+C wins over a ready input.
void wait_for_input() {
    while (true) {
        if (interrupt_requested()) {
            throw Interrupted();
        }
        pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0},
                             {posix::interrupt_pipe_read_end(), POLLIN, 0}};
        const int ready = ::poll(watched, 2, -1);
        if (ready < 0 && errno != EINTR) {
            fail("poll");
        }
        if (interrupt_requested()) {
            throw Interrupted();
        }
        if (ready > 0 && watched[0].revents != 0) {
            return;
        }
    }
}

}  // namespace

void init() {
    // A POSIX terminal takes UTF-8 and ANSI escapes as they are.
}

bool stdout_is_terminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

void write(std::string_view text) {
    while (!text.empty()) {
        const auto written = ::write(STDOUT_FILENO, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("write");
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Byte by byte, so nothing after the line is taken from the input (a restarted program reads on).
std::optional<std::string> read_line() {
    std::string line;
    while (true) {
        wait_for_input();
        char byte;
        const auto count = ::read(STDIN_FILENO, &byte, 1);
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            if (errno == EBADF && line.empty()) {
                return std::nullopt;  // no standard input at all reads as an ended one
            }
            fail("read");
        }
        if (count == 0) {
            if (line.empty()) {
                return std::nullopt;
            }
            break;
        }
        if (byte == '\n') {
            break;
        }
        line += byte;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

void clear() {
    if (stdout_is_terminal()) {
        write(clear_sequence);
    }
}

}  // namespace fy::platform::terminal
