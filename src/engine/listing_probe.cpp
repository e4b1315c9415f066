/*
 * Fetches a listing's first page with retries and turns it into page links. get_pages opens an
 * HTTP client and calls attempt_once repeatedly, waiting by kBackOff between attempts. An
 * exception outside an attempt, such as from building or closing the client, costs one attempt too
 * and starts a fresh client after a short pause. After eight failures in all, the link and the
 * last reason go into given_up and nothing is returned. Cancellation is rethrown at every level
 * instead of being counted.
 */
#include <array>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "engine/listing.hpp"
#include "engine/run_log.hpp"
#include "errors.hpp"
#include "platform/http.hpp"

namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace fy::engine {

namespace {

// Failed attempts are counted across all clients of one call, not per client.
constexpr int kMaxAttempts = 8;
// Wait before attempt n + 2 after n + 1 failed ones; the first retry stays immediate.
constexpr std::array<std::chrono::milliseconds, kMaxAttempts - 1> kBackOff{
    0ms, 500ms, 1000ms, 2000ms, 4000ms, 8000ms, 8000ms};
// This is the wait before a fresh client is built after a failure outside attempt_once.
constexpr auto kRestartPause = 200ms;
const platform::HttpTimeouts kProbeTimeouts{15s, 15s, 15s};

bool is_cancellation(const std::exception& e) {
    // Interrupted and an aborted asio operation both count as cancellation; they pass through
    // instead of being counted as failures.
    if (dynamic_cast<const Interrupted*>(&e) != nullptr) {
        return true;
    }
    const auto* system = dynamic_cast<const boost::system::system_error*>(&e);
    return system != nullptr && system->code() == asio::error::operation_aborted;
}

asio::awaitable<void> pause(std::chrono::milliseconds duration) {
    // A zero wait returns without a timer, so the first retry follows at once.
    if (duration == 0ms) {
        co_return;
    }
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(asio::use_awaitable);
}

struct Attempt {
    // done is set only after a 200 reply was read. pages can still be empty for an empty listing,
    // which is a result, not a failure.
    bool done = false;
    std::optional<ListingPages> pages;
    std::string failure;
};

// Temporaries are kept out of the co_await expressions: GCC 12 can destroy them twice.
asio::awaitable<Attempt> attempt_once(platform::HttpClient& client, const std::string& link,
                                      bool category) {
    run_log::info("getting pages");
    Attempt attempt;
    try {
        platform::HttpRequest request;
        request.url = link;
        request.timeouts = kProbeTimeouts;
        const platform::HttpResponse response = co_await client.get(std::move(request));
        if (response.status != 200) {
            run_log::info("getting pages again");
            // A non-200 status is a failure with the status as its reason; this path returns
            // before the "again 2" log.
            attempt.failure = "status " + std::to_string(response.status);
            co_return attempt;
        }
        run_log::info("pages 200");
        // A read error, such as a "max" that is not a number, is caught below and counted as a
        // failed attempt, so it is retried.
        attempt.pages = read_listing_pages(link, category, response.body);
        attempt.done = true;
        co_return attempt;
    } catch (const std::exception& e) {
        if (is_cancellation(e)) {
            throw;
        }
        attempt.failure = e.what();
    }
    run_log::info("getting pages again 2: " + attempt.failure);
    co_return attempt;
}

}  // namespace

asio::awaitable<std::optional<ListingPages>> get_pages(std::string first_page_link, bool category,
                                                       std::string ca_file,
                                                       GivenUpLinks& given_up) {
    const auto executor = co_await asio::this_coro::executor;
    int failed = 0;
    std::string reason;
    while (failed < kMaxAttempts) {
        std::optional<std::string> outside_error;
        try {
            platform::HttpClient client(executor, ca_file);
            while (failed < kMaxAttempts) {
                Attempt attempt = co_await attempt_once(client, first_page_link, category);
                if (attempt.done) {
                    client.close();
                    co_return std::move(attempt.pages);
                }
                reason = std::move(attempt.failure);
                if (++failed < kMaxAttempts) {
                    // failed runs from 1 to 7 here, so the waits are 0, 0.5, 1, 2, 4, 8 and 8 s;
                    // no wait follows the eighth failure.
                    co_await pause(kBackOff[failed - 1]);
                }
            }
            client.close();
        } catch (const std::exception& e) {
            if (is_cancellation(e)) {
                throw;
            }
            outside_error = e.what();
        }
        // Without an outside error, the inner loop ran out of attempts, so no new client is built.
        if (!outside_error) {
            break;
        }
        co_await pause(kRestartPause);
        run_log::info("pages exception: " + *outside_error);
        reason = std::move(*outside_error);
        // The outside failure counts toward the eight: three attempt failures followed by a client
        // error leave failed at 4, and the fresh client gets the remaining four.
        ++failed;
    }
    given_up.add(first_page_link, reason);
    co_return std::nullopt;
}

}  // namespace fy::engine
