/*
 * Runs helper programs through posix_spawn with no shell, reading their standard output through a
 * pipe when asked. It finds graphical programs on PATH only when a display variable is set.
 * run_child sets up the descriptors with file actions, spawns the program, closes its own copy of
 * the pipe's write end, reads until end of file and then reaps the child. Failures throw Error
 * with the strerror text.
 */
#include "platform/posix/child_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "errors.hpp"

// The environment the child inherits unchanged.
extern char** environ;

namespace fy::platform::posix {

namespace {

[[noreturn]] void fail(const std::string& what, int code) {
    throw Error(what + ": " + std::strerror(code));
}

bool has_display() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

std::string read_all(int fd) {
    std::string out;
    char buffer[4096];
    while (true) {
        const auto count = ::read(fd, buffer, sizeof buffer);
        // A read cut short by a signal is retried.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            fail("read", errno);
        }
        // End of file comes only after every copy of the write end is closed, including copies
        // held by the child's own children.
        if (count == 0) {
            return out;
        }
        out.append(buffer, static_cast<std::size_t>(count));
    }
}

int wait_for(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            fail("waitpid", errno);
        }
    }
    // -1 when the child was ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Owns the file actions so every exit path releases them.
struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

std::optional<std::string> find_graphical_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!has_display() || path == nullptr) {
        return std::nullopt;
    }
    std::string_view folders = path;
    while (true) {
        const auto end = folders.find(':');
        const auto folder = folders.substr(0, end);
        // Empty PATH entries are skipped rather than taken as the current folder.
        if (!folder.empty()) {
            auto candidate = std::string(folder) + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        folders.remove_prefix(end + 1);
    }
}

ChildResult run_child(const std::vector<std::string>& arguments, Output wanted) {
    int output[2];
    // O_CLOEXEC closes both ends in the child at exec. The copy made by dup2 onto standard output
    // does not carry the flag, so it stays open.
    if (::pipe2(output, O_CLOEXEC) != 0) {
        fail("pipe2", errno);
    }
    FileActions files;
    posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (wanted == Output::capture) {
        posix_spawn_file_actions_adddup2(&files.actions, output[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&files.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&files.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // posix_spawn needs argv to end with a null pointer.
    argv.push_back(nullptr);

    pid_t child = 0;
    // argv[0] is used as a path and is not searched on PATH.
    const int spawned = posix_spawn(&child, argv[0], &files.actions, nullptr, argv.data(), environ);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(output[0]);
        fail("posix_spawn " + arguments[0], spawned);
    }
    std::string text;
    try {
        text = read_all(output[0]);
    } catch (...) {
        ::close(output[0]);
        // Reaps the child even when reading fails, so it does not stay a zombie.
        wait_for(child);
        throw;
    }
    ::close(output[0]);
    return {wait_for(child), std::move(text)};
}

}  // namespace fy::platform::posix
