/*
 * Turns SIGINT into a flag and a byte on a non-blocking pipe, so code can either check the flag or
 * sleep in poll() and wake at once on Ctrl+C. install_interrupt_handler must run before the waits:
 * it makes the pipe, then registers the handler, and does nothing on later calls. The handler and
 * the waits share the atomic flag and both pipe ends.
 */
#include "platform/interrupt.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "errors.hpp"
#include "platform/posix/interrupt_pipe.hpp"

namespace fy::platform {

namespace {

std::atomic<bool> requested{false};
int pipe_read = -1;
int pipe_write = -1;

extern "C" void on_sigint(int) {
    // Restoring errno keeps a failed write() in the handler from changing the errno that the
    // interrupted code may be about to read.
    const int saved_errno = errno;
    requested.store(true);
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(pipe_write, &byte, 1);
    errno = saved_errno;
}

}  // namespace

namespace posix {

int interrupt_pipe_read_end() {
    return pipe_read;
}

}  // namespace posix

void install_interrupt_handler() {
    if (pipe_read != -1) {
        return;
    }
    int ends[2];
    // O_NONBLOCK keeps the handler's write from blocking on a full pipe; the byte is then lost but
    // the flag is still set.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw Error(std::string("pipe2: ") + std::strerror(errno));
    }
    pipe_read = ends[0];
    pipe_write = ends[1];

    struct sigaction action {};
    action.sa_handler = on_sigint;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, nullptr) != 0) {
        throw Error(std::string("sigaction: ") + std::strerror(errno));
    }
}

bool interrupt_requested() {
    return requested.load();
}

void wait_for_interrupt(std::chrono::milliseconds period) {
    const auto deadline = std::chrono::steady_clock::now() + period;
    while (!interrupt_requested()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return;
        }
        pollfd watched{pipe_read, POLLIN, 0};
        // EINTR is not an error here: the loop checks the flag and the time left again.
        if (::poll(&watched, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            throw Error(std::string("poll: ") + std::strerror(errno));
        }
    }
}

}  // namespace fy::platform
