#pragma once

#include <exception>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fy {

// Every error of the program remembers where it was raised, so the failure entry of the run log
// can name each error of a chain (std::throw_with_nested) with its place.
class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& message,
                   std::source_location where = std::source_location::current());

    const std::source_location& where() const noexcept { return where_; }
    virtual std::string_view kind() const noexcept { return "Error"; }

  private:
    std::source_location where_;
};

// Ends the whole run; the text shown to the user is the engine's run error, not this message.
class FatalException : public Error {
  public:
    using Error::Error;
    std::string_view kind() const noexcept override { return "FatalException"; }
};

// Ctrl+C: every layer lets it through, and main() clears the console and exits 0.
class Interrupted : public Error {
  public:
    explicit Interrupted(std::source_location where = std::source_location::current())
        : Error("interrompido", where) {}
    std::string_view kind() const noexcept override { return "Interrupted"; }
};

// The console input ended (EOF) at a prompt.
class InputEnded : public Error {
  public:
    explicit InputEnded(std::source_location where = std::source_location::current())
        : Error("entrada encerrada", where) {}
    std::string_view kind() const noexcept override { return "InputEnded"; }
};

// The error and the chain of nested errors that led to it, innermost cause first, each line
// naming the kind, the message and where it was raised; the last line names the error itself.
std::string format_trace(const std::exception_ptr& error);

}  // namespace fy
