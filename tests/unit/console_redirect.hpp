#pragma once

#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

// Runs `body` with standard input reading `input` and then its end, and standard output going
// to a file, the way the console meets a pipe; gives back what was written.
template <class Body>
std::string with_console(const std::string& input, Body&& body) {
    int in[2];
    if (::pipe(in) != 0 || ::write(in[1], input.data(), input.size()) != ssize_t(input.size())) {
        throw std::runtime_error("cannot prepare the input pipe");
    }
    ::close(in[1]);
    std::FILE* out = std::tmpfile();
    const int saved_in = ::dup(STDIN_FILENO);
    const int saved_out = ::dup(STDOUT_FILENO);
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(::fileno(out), STDOUT_FILENO);
    auto restore = [&] {
        ::dup2(saved_in, STDIN_FILENO);
        ::dup2(saved_out, STDOUT_FILENO);
        ::close(saved_in);
        ::close(saved_out);
        ::close(in[0]);
    };
    try {
        body();
    } catch (...) {
        restore();
        std::fclose(out);
        throw;
    }
    restore();
    std::string written;
    std::rewind(out);
    for (int c; (c = std::fgetc(out)) != EOF;) {
        written += static_cast<char>(c);
    }
    std::fclose(out);
    return written;
}
