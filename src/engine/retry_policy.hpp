#pragma once

#include <chrono>
#include <optional>

// How long a request waits before its next pass after a failed one, and when it gives up. A
// short hiccup of the site must never lose an item: the passes of one request span at least
// about half a minute before it is given up.
namespace fy::engine::retry_policy {

inline constexpr int max_failed_passes = 8;        // non-200 answers and errors; gate waits aside
inline constexpr int immediate_error_retries = 3;  // errors retry at once this many times
inline constexpr std::chrono::milliseconds first_wait{500};
inline constexpr std::chrono::milliseconds longest_wait{8000};
inline constexpr std::chrono::seconds longest_retry_after{60};

struct FailedPass {
    bool is_error = false;  // an error rather than a non-200 status
    long status = 0;
    std::optional<std::chrono::seconds> retry_after;
};

// The wait after the `failures`-th failed pass of a request (counted from 1).
std::chrono::milliseconds wait_after(int failures, const FailedPass& pass);

inline bool gives_up(int failures) {
    return failures >= max_failed_passes;
}

}  // namespace fy::engine::retry_policy
