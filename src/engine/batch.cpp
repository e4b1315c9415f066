/*
 * Runs a batch of download tasks concurrently and waits for all of them. Each task is spawned as
 * its own coroutine bound to a cancellation signal held in a shared BatchState, and the batch
 * waits on a timer that never expires. Completion handlers cancel that timer when the last task
 * ends, or at the first failure, which also cancels every task still running. After waking, the
 * batch tells apart full completion, a failed task and cancellation of the batch itself.
 */
#include <memory>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "engine/scheduler.hpp"
#include "engine/yupoo_downloader.hpp"

namespace asio = boost::asio;

namespace fy::engine {

namespace {

// Shared by the batch and its tasks: a task may still be finishing after the batch has given up
// on it (cancelled after a fatal error), so neither outlives the other.
struct BatchState {
    BatchState(asio::any_io_executor executor, std::size_t count)
        : done(executor, asio::steady_timer::time_point::max()),
          signals(count),
          finished(count, false),
          pending(count) {}

    void cancel_unfinished() {
        // Emitting only once also keeps task_ended from recording errors of tasks that were just
        // cancelled.
        if (cancelling) {
            return;
        }
        cancelling = true;
        for (std::size_t i = 0; i < signals.size(); ++i) {
            if (!finished[i]) {
                signals[i].emit(asio::cancellation_type::terminal);
            }
        }
    }

    void task_ended(std::size_t i, std::exception_ptr error) {
        finished[i] = true;
        --pending;
        // Only the first error before cancellation is kept; errors from tasks that end afterwards
        // are ignored.
        if (error && !cancelling) {
            first_error = error;
            cancel_unfinished();
            done.cancel();
        }
        // After a failure this may cancel the timer a second time, when nothing is waiting any
        // more.
        if (pending == 0) {
            done.cancel();
        }
    }

    asio::steady_timer done;
    std::vector<asio::cancellation_signal> signals;
    std::vector<bool> finished;
    std::size_t pending;
    bool cancelling = false;
    std::exception_ptr first_error;
};

}  // namespace

asio::awaitable<void> YupooDownloader::_(std::vector<Task> tasks) {
    // start_batch runs even for an empty batch.
    scheduler_->start_batch();
    if (tasks.empty()) {
        co_return;
    }
    const auto executor = co_await asio::this_coro::executor;
    // Each completion handler holds a copy of this pointer, so the state outlives this coroutine
    // if it throws or is cancelled first.
    auto state = std::make_shared<BatchState>(executor, tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        asio::co_spawn(executor, tasks[i](),
                       asio::bind_cancellation_slot(
                           state->signals[i].slot(),
                           [state, i](std::exception_ptr error) { state->task_ended(i, error); }));
    }
    tasks.clear();

    // as_tuple stops the wait from throwing operation_aborted, which is how the timer normally
    // wakes.
    co_await state->done.async_wait(asio::as_tuple(asio::use_awaitable));
    // Waking with no error and tasks still pending can only come from cancellation of this
    // coroutine's own wait.
    if (!state->first_error && state->pending > 0) {
        // The batch itself was cancelled (Ctrl+C): every request goes with it.
        state->cancel_unfinished();
        throw boost::system::system_error(asio::error::operation_aborted);
    }
    if (!state->first_error) {
        co_return;
    }
    // A FatalException is rethrown nested inside Error(error_); any other exception type is not
    // caught and leaves unchanged.
    try {
        std::rethrow_exception(state->first_error);
    } catch (const FatalException&) {
        std::throw_with_nested(Error(error_));
    }
}

}  // namespace fy::engine
