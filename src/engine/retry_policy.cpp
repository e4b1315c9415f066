/*
 * Computes the pause before a failed request's next pass. The first errors retry at once, a 429 or
 * 503 with Retry-After waits that long up to 60 s, and everything else doubles from first_wait.
 */
#include "engine/retry_policy.hpp"

#include <algorithm>

namespace fy::engine::retry_policy {

std::chrono::milliseconds wait_after(int failures, const FailedPass& pass) {
    if (pass.is_error && failures <= immediate_error_retries) {
        return std::chrono::milliseconds::zero();
    }
    if (!pass.is_error && (pass.status == 429 || pass.status == 503) && pass.retry_after) {
        return std::min<std::chrono::milliseconds>(*pass.retry_after, longest_retry_after);
    }
    // failures 3 doubles twice: 500, then 1000, then 2000 ms. A 4th error gets 4000 ms, and from 5
    // on the wait stays at 8000.
    auto wait = first_wait;
    for (int i = 1; i < failures && wait < longest_wait; ++i) {
        wait *= 2;
    }
    return std::min(wait, longest_wait);
}

}  // namespace fy::engine::retry_policy
