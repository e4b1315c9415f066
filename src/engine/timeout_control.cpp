/*
 * Counts request passes and time-out errors for each kind. At each due check it lengthens a kind's
 * time-out by step_seconds when errors are frequent enough, and records the setting it replaced.
 */
#include "engine/timeout_control.hpp"

namespace fy::engine {

std::vector<TimeoutPair> TimeoutControl::count_attempt(TimeoutPair snapshot) {
    std::vector<TimeoutPair> steps;
    ++connect_.counters.control;
    ++read_.counters.control;
    if (connect_.counters.control >= check_every &&
        auto_timeout(connect_, snapshot.connect, oldtimeout_.connect)) {
        steps.push_back(timeout_);
    }
    if (read_.counters.control >= check_every &&
        auto_timeout(read_, snapshot.read, oldtimeout_.read)) {
        steps.push_back(timeout_);
    }
    return steps;
}

void TimeoutControl::count_error(TimeoutKind kind) {
    ++(kind == TimeoutKind::connect ? connect_ : read_).counters.errors;
}

TimeoutControl::Counters TimeoutControl::counters(TimeoutKind kind) const {
    return (kind == TimeoutKind::connect ? connect_ : read_).counters;
}

// A request that started under an older setting than the one the last step replaced must not
// step again: its time-outs say nothing about the current values.
bool TimeoutControl::auto_timeout(Kind& kind, int snapshot_value, int old_value) {
    const Counters seen = kind.counters;
    // The counters reset at every due check, whether or not it steps, so each check sees only what
    // happened since the previous one.
    kind.counters = {};
    if (seen.errors == 0 || snapshot_value != old_value) {
        return false;
    }
    // Integer division: 10 attempts with 3 errors gives 3, at or below threshold, so 30 seconds
    // becomes 38; with 2 errors it gives 5 and nothing changes.
    if (seen.control / seen.errors > threshold) {
        return false;
    }
    oldtimeout_ = timeout_;
    kind.timeout += step_seconds;
    timeout_ = {connect_.timeout, read_.timeout};
    return true;
}

std::string format_timeout(TimeoutPair timeout) {
    return "connect=" + std::to_string(timeout.connect) + ", read=" + std::to_string(timeout.read) +
           ", total=None";
}

}  // namespace fy::engine
