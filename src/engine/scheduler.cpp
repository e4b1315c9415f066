/*
 * Runs each download request of a run through a fixed number of slots, a gate on how many distinct
 * links may be in flight, and a retry loop. async_req takes a slot from a bounded channel, then
 * Impl::run loops: each pass is counted in TimeoutControl, waits when the gate is full, and
 * otherwise makes one GET through attempt. attempt hands a status-200 body to the caller's
 * handler. Any other outcome goes through classify, which ends the run by FatalException, rethrows
 * cancellation, or returns a failed pass that retry_policy turns into a wait or a given-up link.
 * The time-out setting, the in-flight list and run_error are shared by all requests of one
 * scheduler.
 */
#include "engine/scheduler.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "engine/retry_policy.hpp"
#include "engine/run_log.hpp"
#include "engine/timeout_control.hpp"
#include "errors.hpp"
#include "platform/http.hpp"
#include "settings.hpp"

namespace fy::engine {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Sent as the User-Agent header on every request, paired with the site home page as referer.
constexpr std::string_view user_agent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/101.0.4951.54 Safari/537.36";
// Capacity of the slot channel: at most this many requests are between take_slot and the end of
// their SlotHold at once.
constexpr std::size_t slot_count = 120;
// Number of distinct links allowed in connections_alive; when the list is full, a request whose
// link is not listed sleeps gate_wait and tries again.
constexpr std::size_t in_flight_limit = 120;
constexpr auto gate_wait = 300ms;
constexpr long status_ok = 200;

// Texts stored in run_error and carried by FatalException; disk_full_text is searched for in an
// exception's message when no error code reports a full device.
constexpr std::string_view invalid_link_error = "link inválido!\"";
constexpr std::string_view disk_full_error = "sem espaço no computador para baixar as imagens!\"";
constexpr std::string_view disk_full_text = "No space left on device";

using Slots = asio::experimental::channel<void(boost::system::error_code)>;

// A slot is held from the moment it is granted until the request ends, however it ends.
class SlotHold {
  public:
    explicit SlotHold(Slots& slots) : slots_(slots) {}
    // Removes one buffered element, which makes room for one waiting async_send; try_receive does
    // not wait, so the destructor never suspends.
    ~SlotHold() {
        slots_.try_receive([](boost::system::error_code) {});
    }
    SlotHold(const SlotHold&) = delete;
    SlotHold& operator=(const SlotHold&) = delete;

  private:
    Slots& slots_;
};

// snapshot is the time-out setting at the call to async_req, taken before any slot wait, and it
// stays fixed for every pass of the request.
struct Request {
    std::string url;
    Handler handler;
    std::optional<CategoryPair> category;
    TimeoutPair snapshot;
};

// How one pass went, when it did not end the request.
struct PassOutcome {
    bool done = false;
    retry_policy::FailedPass failure;
    std::string reason;  // why the link is given up, if it comes to that
};

asio::awaitable<void> sleep_for(std::chrono::milliseconds duration) {
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(asio::use_awaitable);
}

// The channel reports a cancelled wait in its own words; callers see one kind of cancellation.
asio::awaitable<void> take_slot(Slots& slots) {
    // The channel works as a counting semaphore: async_send completes at once while fewer than
    // slot_count elements are buffered and waits otherwise; SlotHold removes each element again.
    const auto [ec] =
        co_await slots.async_send(boost::system::error_code{}, asio::as_tuple(asio::use_awaitable));
    if (ec) {
        throw boost::system::system_error(asio::error::operation_aborted);
    }
}

bool is_cancellation(const boost::system::system_error& error) {
    return error.code() == asio::error::operation_aborted;
}

bool is_disk_full(const std::exception& error) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&error);
        system != nullptr && system->code() == std::errc::no_space_on_device) {
        return true;
    }
    return std::string_view(error.what()).find(disk_full_text) != std::string_view::npos;
}

bool is_os_timeout(const std::exception& error) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        return system->code() == std::errc::timed_out;
    }
    if (const auto* system = dynamic_cast<const boost::system::system_error*>(&error)) {
        return system->code() == boost::system::errc::timed_out;
    }
    return false;
}

}  // namespace

struct RequestScheduler::Impl {
    Impl(std::string& run_error, GivenUpLinks& given_up)
        : run_error(run_error), given_up(given_up) {}

    asio::awaitable<void> run(const Request& request);
    asio::awaitable<PassOutcome> attempt(const Request& request);
    void count_attempt(TimeoutPair snapshot);
    bool pass_gate(const std::string& url);
    void leave_in_flight(const std::string& url);
    PassOutcome classify(std::exception_ptr error, const std::string& url);
    PassOutcome on_http_error(const platform::HttpError& error);
    PassOutcome on_other_error(const std::exception& error, const std::string& url);
    [[noreturn]] void fatal(std::string_view text);

    std::string& run_error;
    GivenUpLinks& given_up;
    const std::vector<std::pair<std::string, std::string>> headers{
        {"User-Agent", std::string(user_agent)}, {"referer", std::string(settings::site_home_url)}};
    TimeoutControl control;
    // Links of the current batch that hold a place at the gate, one entry per distinct link, so
    // retries of a link pass without taking a second place.
    std::vector<std::string> connections_alive;
    std::unique_ptr<Slots> slots;
    std::unique_ptr<platform::HttpClient> session;
};

RequestScheduler::RequestScheduler(std::string& run_error, GivenUpLinks& given_up)
    : impl_(std::make_unique<Impl>(run_error, given_up)) {}

RequestScheduler::~RequestScheduler() = default;

void RequestScheduler::open_session(asio::any_io_executor executor, const std::string& ca_file) {
    // The slot channel is made only on the first open, so a later open_session keeps the same
    // channel and the slots held in it; only the HTTP client is replaced.
    if (!impl_->slots) {
        impl_->slots = std::make_unique<Slots>(executor, slot_count);
    }
    impl_->session = std::make_unique<platform::HttpClient>(executor, ca_file);
}

// The client stays allocated: requests ended by the close may still be unwinding.
void RequestScheduler::close_session() {
    if (impl_->session) {
        impl_->session->close();
    }
}

void RequestScheduler::start_batch() {
    impl_->connections_alive.clear();
}

asio::awaitable<void> RequestScheduler::async_req(std::string url, Handler handler,
                                                  std::optional<CategoryPair> category) {
    Impl& self = *impl_;
    // The snapshot is taken before the slot wait, so a request that waited long may carry a
    // setting older than the current one.
    Request request{std::move(url), std::move(handler), std::move(category),
                    self.control.timeout()};
    co_await take_slot(*self.slots);
    // Constructed only after the slot is granted: a cancelled take_slot throws before this line,
    // so no slot is released that was never taken.
    const SlotHold hold(*self.slots);
    co_await self.run(request);
}

asio::awaitable<void> RequestScheduler::Impl::run(const Request& request) {
    // failures counts only passes that reached attempt and failed; gate waits loop without raising
    // it.
    int failures = 0;
    for (;;) {
        count_attempt(request.snapshot);
        if (!pass_gate(request.url)) {
            co_await sleep_for(gate_wait);
            continue;
        }
        const PassOutcome outcome = co_await attempt(request);
        if (outcome.done) {
            co_return;
        }
        // The reason of the last failed pass is the one recorded with the given-up link, and the
        // link's gate place is freed so another link can enter.
        if (retry_policy::gives_up(++failures)) {
            leave_in_flight(request.url);
            given_up.add(request.url, outcome.reason);
            co_return;
        }
        // retry_policy picks the pause from the failure count and the failed pass; a zero wait
        // retries at once.
        if (const auto wait = retry_policy::wait_after(failures, outcome.failure); wait > 0ms) {
            co_await sleep_for(wait);
        }
    }
}

asio::awaitable<PassOutcome> RequestScheduler::Impl::attempt(const Request& request) {
    try {
        // Named first: GCC 12 destroys braced temporaries of a co_await expression twice.
        const TimeoutPair timeout = control.timeout();
        // Each pass uses the current setting and not the request's snapshot, so a step made by any
        // request applies from the next pass on.
        platform::HttpRequest http_request{
            request.url,
            headers,
            {std::chrono::seconds(timeout.connect), std::chrono::seconds(timeout.read), {}}};
        platform::HttpResponse response = co_await session->get(std::move(http_request));
        // A non-200 answer is not an exception: its status and retry-after value go into the
        // failed pass, and the link keeps its gate place for the retry.
        if (response.status != status_ok) {
            co_return PassOutcome{false,
                                  {false, response.status, response.retry_after},
                                  "status " + std::to_string(response.status)};
        }
        // The gate place is freed before the handler runs. If the handler throws, the catch below
        // classifies that like a fetch error, and the next pass must pass the gate again.
        leave_in_flight(request.url);
        Response handed{std::move(response.body), status_ok, request.url, request.category};
        co_await request.handler(std::move(handed));
        co_return PassOutcome{true, {}, {}};
    } catch (...) {
        co_return classify(std::current_exception(), request.url);
    }
}

// Every pass counts, also one that only waits at the gate; the checks run on every 10th.
void RequestScheduler::Impl::count_attempt(TimeoutPair snapshot) {
    // Each step made returns the new setting, so one pass logs two lines when both kinds step.
    for (const TimeoutPair& step : control.count_attempt(snapshot)) {
        run_log::info("timeout: " + format_timeout(step));
    }
}

bool RequestScheduler::Impl::pass_gate(const std::string& url) {
    // A link already listed passes without using room; only a new link needs the list to be below
    // in_flight_limit.
    if (std::find(connections_alive.begin(), connections_alive.end(), url) !=
        connections_alive.end()) {
        return true;
    }
    if (connections_alive.size() < in_flight_limit) {
        connections_alive.push_back(url);
        return true;
    }
    return false;
}

void RequestScheduler::Impl::leave_in_flight(const std::string& url) {
    if (auto found = std::find(connections_alive.begin(), connections_alive.end(), url);
        found != connections_alive.end()) {
        connections_alive.erase(found);
    }
}

// The kind of error decides: end the run, count a time-out, log and retry, or just retry.
PassOutcome RequestScheduler::Impl::classify(std::exception_ptr error, const std::string& url) {
    // Errors are sorted by rethrowing the stored exception; an exception of a type not caught
    // below leaves classify unchanged.
    try {
        std::rethrow_exception(error);
    } catch (const FatalException&) {
        // Caught before std::exception so these are passed on instead of becoming a failed pass;
        // the gate place is not freed here.
        throw;
    } catch (const Interrupted&) {
        throw;
    } catch (const boost::system::system_error& e) {
        if (is_cancellation(e)) {
            leave_in_flight(url);  // no longer under way, so it must not hold a place at the gate
            throw;
        }
        return on_other_error(e, url);
    } catch (const platform::HttpError& e) {
        return on_http_error(e);
    } catch (const std::exception& e) {
        return on_other_error(e, url);
    }
}

PassOutcome RequestScheduler::Impl::on_http_error(const platform::HttpError& error) {
    using platform::HttpFailure;
    // Only read and connect time-outs feed TimeoutControl, and a total time-out is only logged.
    // Every case except malformed_url returns a failed pass with the error text as its reason.
    switch (error.failure()) {
        case HttpFailure::total_timeout:
            run_log::info("error: TimeoutError");
            break;
        case HttpFailure::server_disconnected:
            run_log::info("error: ServerDisconnectedError");
            break;
        case HttpFailure::payload:
            run_log::info("error: ClientPayloadError");
            break;
        case HttpFailure::read_timeout:
            control.count_error(TimeoutKind::read);
            break;
        case HttpFailure::connect_timeout:
            control.count_error(TimeoutKind::connect);
            break;
        case HttpFailure::connect_failed:
        case HttpFailure::connection_reset:
            run_log::info(error.what());
            break;
        case HttpFailure::malformed_url:
            // fatal never returns, so this case cannot fall into the next one.
            fatal(invalid_link_error);
        case HttpFailure::tls:
        case HttpFailure::other:
            break;
    }
    return PassOutcome{false, {true, 0, {}}, error.what()};
}

PassOutcome RequestScheduler::Impl::on_other_error(const std::exception& error,
                                                   const std::string& url) {
    // An error whose message is exactly the requested link is taken as a rejected link and ends
    // the run, as does a full disk; every other error becomes a failed pass.
    if (is_os_timeout(error)) {
        run_log::info("error: TimeoutError");
    } else if (error.what() == url) {
        fatal(invalid_link_error);
    } else if (is_disk_full(error)) {
        fatal(disk_full_error);
    }
    return PassOutcome{false, {true, 0, {}}, error.what()};
}

void RequestScheduler::Impl::fatal(std::string_view text) {
    // run_error is set before the throw, so the engine already holds the text when FatalException
    // reaches it.
    run_error = text;
    throw FatalException(run_error);
}

}  // namespace fy::engine
