#pragma once

#include <string>
#include <vector>

// The adaptive connect and read time-outs of a run: every 10th attempt over all requests checks
// how many of them timed out and lengthens the kind that times out too often.
namespace fy::engine {

// Connect and read time-outs in whole seconds; never a total limit.
struct TimeoutPair {
    int connect = 30;
    int read = 30;
    friend bool operator==(const TimeoutPair&, const TimeoutPair&) = default;
};

enum class TimeoutKind { connect, read };

class TimeoutControl {
  public:
    static constexpr int check_every = 10;  // attempts between two checks of a kind
    static constexpr int threshold = 4;     // attempts per error at or below which a kind steps
    static constexpr int step_seconds = 8;

    // The setting every attempt uses now.
    TimeoutPair timeout() const { return timeout_; }
    TimeoutPair oldtimeout() const { return oldtimeout_; }

    // One pass of a request whose time-out snapshot is `snapshot`: counts the attempt and runs
    // the checks that are due, connect first. Returns the setting after each step made.
    std::vector<TimeoutPair> count_attempt(TimeoutPair snapshot);

    void count_error(TimeoutKind kind);

    struct Counters {
        int control = 0;
        int errors = 0;
    };
    Counters counters(TimeoutKind kind) const;

  private:
    struct Kind {
        int timeout = 30;
        Counters counters;
    };

    bool auto_timeout(Kind& kind, int snapshot_value, int old_value);

    Kind connect_;
    Kind read_;
    TimeoutPair timeout_;
    TimeoutPair oldtimeout_;
};

// The text of a setting in the run log line "timeout: {timeout}".
std::string format_timeout(TimeoutPair timeout);

}  // namespace fy::engine
