#include "engine/run_log.hpp"

#include <chrono>
#include <fstream>
#include <mutex>

#include "errors.hpp"

namespace fy::engine::run_log {

namespace {

constexpr std::string_view info_level = "INFO";
constexpr std::string_view line_end = "\r\n";

// Platform components may report from their own threads, hence the lock.
struct OpenLog {
    std::mutex lock;
    std::filesystem::path file;
    std::ofstream stream;
};

OpenLog& the_log() {
    static OpenLog log;
    return log;
}

std::ofstream open_for_appending(const std::filesystem::path& file) {
    // Binary, so the CRLF line ends are written as they are on every system.
    std::ofstream stream(file, std::ios::out | std::ios::app | std::ios::binary);
    if (!stream) {
        throw Error("cannot open the run log " + file.string());
    }
    return stream;
}

// Flushed after every write: a killed process must not lose what it already logged.
void write_flushed(std::ofstream& stream, std::string_view text,
                   const std::filesystem::path& file) {
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream.flush();
    if (!stream) {
        throw Error("cannot write to the run log " + file.string());
    }
}

std::tm local_now() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    return *std::localtime(&now);  // called under the log's lock only
}

std::string with_crlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

}  // namespace

void open(const std::filesystem::path& file) {
    auto& log = the_log();
    std::lock_guard guard(log.lock);
    log.stream = open_for_appending(file);
    log.file = file;
}

bool is_open() {
    auto& log = the_log();
    std::lock_guard guard(log.lock);
    return log.stream.is_open();
}

void info(std::string_view message) {
    auto& log = the_log();
    std::lock_guard guard(log.lock);
    if (!log.stream.is_open()) {
        return;
    }
    std::string line = format_line(local_now(), info_level, message);
    line += line_end;
    write_flushed(log.stream, line, log.file);
}

std::string format_line(const std::tm& local_time, std::string_view level,
                        std::string_view message) {
    char stamp[32];
    const auto length = std::strftime(stamp, sizeof stamp, "%d/%m/%Y %H:%M:%S", &local_time);
    std::string line(stamp, length);
    line += " - ";
    line += level;
    line += " - ";
    line += message;
    return line;
}

void append_raw(const std::filesystem::path& file, std::string_view text) {
    const std::string converted = with_crlf(text);
    auto& log = the_log();
    std::lock_guard guard(log.lock);
    // Through the open stream when it is the same file, so the entry lands after every line
    // already logged.
    if (log.stream.is_open() && log.file == file) {
        write_flushed(log.stream, converted, file);
        return;
    }
    std::ofstream stream = open_for_appending(file);
    write_flushed(stream, converted, file);
}

}  // namespace fy::engine::run_log
