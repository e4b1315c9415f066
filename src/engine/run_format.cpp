/*
 * Formats run-log values: seconds with at most two decimals and trailing zeros trimmed, and a
 * bracketed list of quoted links. It also reads the steady clock, whose readings only make sense
 * as differences.
 */
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/yupoo_downloader.hpp"

namespace fy::engine {

std::string format_seconds(double seconds) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", seconds);
    std::string text = buffer;
    // Trailing zeros are trimmed but one digit stays after the point: "3.50" becomes "3.5", and
    // "2.00" becomes "2.0".
    while (text.size() > 1 && text.back() == '0' && text[text.size() - 2] != '.') {
        text.pop_back();
    }
    return text;
}

std::string format_link_list(const std::vector<std::string>& links) {
    std::string text = "[";
    for (std::size_t i = 0; i < links.size(); ++i) {
        text += (i ? ", " : "") + quote_text(links[i]);
    }
    return text + "]";
}

double monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace fy::engine
