/*
 * Turns an exception into the text of the run log's failure entry. It rethrows the pointer and
 * records one line per error of a std::throw_with_nested chain, outermost first. It then prints
 * them in reverse, so the innermost cause comes first and the outermost error closes the text.
 */
#include "errors.hpp"

#include <filesystem>
#include <vector>

namespace fy {

Error::Error(const std::string& message, std::source_location where)
    : std::runtime_error(message), where_(where) {}

namespace {

struct TraceLine {
    std::string place;
    std::string kind_and_message;
};

// Only fy::Error carries a source location and a kind, so any other std::exception gets a fixed
// place and kind and the trace still has one line per error.
TraceLine describe(const std::exception& e) {
    TraceLine line;
    if (const auto* own = dynamic_cast<const Error*>(&e)) {
        const auto& at = own->where();
        line.place = std::filesystem::path(at.file_name()).filename().string() + ":" +
                     std::to_string(at.line()) + " in " + at.function_name();
        line.kind_and_message = std::string(own->kind()) + ": " + own->what();
    } else {
        line.place = "(library)";
        line.kind_and_message = std::string("std::exception: ") + e.what();
    }
    return line;
}

// Recurses once per nesting level; a payload that is not a std::exception ends the chain with an
// unknown line, since nothing more can be read from it.
void collect(const std::exception_ptr& error, std::vector<TraceLine>& chain) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        chain.push_back(describe(e));
        if (const auto* nested = dynamic_cast<const std::nested_exception*>(&e);
            nested && nested->nested_ptr()) {
            collect(nested->nested_ptr(), chain);
        }
    } catch (...) {
        chain.push_back({"(unknown)", "unknown error"});
    }
}

}  // namespace

std::string format_trace(const std::exception_ptr& error) {
    std::vector<TraceLine> chain;
    collect(error, chain);
    std::string out = "Traceback (most recent error last):";
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        out += "\n  raised at " + it->place + "\n    " + it->kind_and_message;
    }
    if (!chain.empty()) {
        // chain.front() is the outermost error, because collect pushed it before any nested cause.
        out += "\n" + chain.front().kind_and_message;
    }
    return out;
}

}  // namespace fy
