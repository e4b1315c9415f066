/*
 * Runs many HTTP GETs at once on one Asio executor through libcurl's multi socket interface.
 * HttpClient::get builds a Transfer in its coroutine frame; the Transfer takes a pooled easy
 * handle and configures it, and async_perform stores the completion handler and adds the handle to
 * the multi. Curl names sockets and a timeout through on_socket and on_timer, and their readiness
 * runs act. collect_done passes each finished transfer to complete, which posts its handler.
 * finish then yields the response or throws, and the Transfer's destructor returns its handle to
 * the pool.
 */
#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "platform/curl_error.hpp"
#include "platform/http.hpp"
#include "platform/socket_watch.hpp"

namespace fy::platform {

namespace {

using boost::system::error_code;

constexpr long max_redirects = 10;
constexpr std::size_t max_idle_handles = 256;
constexpr char allowed_protocols[] = "http,https";

// Owns one easy handle; a moved-from object holds null, so each handle is cleaned up once. Move
// assignment swaps, leaving the target's old handle to be cleaned up with the source.
class EasyHandle {
  public:
    EasyHandle() : handle_(curl_easy_init()) {
        if (handle_ == nullptr) {
            throw HttpError(HttpFailure::other, "curl_easy_init failed");
        }
    }
    ~EasyHandle() {
        if (handle_ != nullptr) {
            curl_easy_cleanup(handle_);
        }
    }
    EasyHandle(EasyHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    EasyHandle& operator=(EasyHandle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    CURL* get() const { return handle_; }

  private:
    CURL* handle_;
};

class CurlMulti;

struct FreeHeaders {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, FreeHeaders>;

// One get() under way. It lives in the frame of the coroutine that awaits it, so its address is
// stable while curl holds it.
struct Transfer {
    Transfer(CurlMulti& owner, const HttpRequest& request);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CurlMulti* owner;  // null once the client has let go of it
    EasyHandle easy;
    HeaderList headers;
    std::string url;
    std::optional<std::chrono::seconds> total;
    HttpResponse response;
    char error_text[CURL_ERROR_SIZE] = {};
    // Set by on_request_ready once a connection is up; finish uses it to tell a connect timeout
    // from the others.
    bool connected = false;
    // True from start until completion, abort or forget; abort and forget touch curl only while it
    // is set.
    bool running = false;
    CURLcode result = CURLE_OK;
    // Only ever emplaced and moved from: its move assignment recurses forever in Boost 1.81.
    std::optional<boost::asio::any_completion_handler<void(error_code)>> handler;
};

// A socket curl asked us to watch.
struct WatchedSocket {
    WatchedSocket(boost::asio::any_io_executor executor, curl_socket_t socket)
        : watch(std::make_unique<SocketWatch>(std::move(executor), socket)) {}
    std::unique_ptr<SocketWatch> watch;  // reset when curl lets go of the socket
    int wanted = CURL_POLL_NONE;
    // A readiness wait is pending in that direction, and arm starts no second one while it is.
    bool reading = false;
    bool writing = false;
};

// Cuts spaces, tabs, CR and LF from both ends: "  3 \r\n" gives "3", and an all-blank text gives
// an empty one.
std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool has_web_scheme(std::string_view url) {
    const auto colon = url.find("://");
    return colon != std::string_view::npos &&
           (iequals(url.substr(0, colon), "http") || iequals(url.substr(0, colon), "https"));
}

// Retry-After in its seconds form; the date form is ignored.
std::optional<std::chrono::seconds> retry_after_of(std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || !iequals(trim(line.substr(0, colon)), "retry-after")) {
        return std::nullopt;
    }
    const auto value = trim(line.substr(colon + 1));
    // Nine digits at most keeps stol within a 32-bit long (999999999 < 2^31). Anything but digits,
    // such as "-1", "1.5" or a date, is ignored.
    if (value.empty() || value.size() > 9 ||
        value.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    return std::chrono::seconds(std::stol(std::string(value)));
}

// An exception such as bad_alloc must not cross back into curl's C code, so it becomes a short
// count instead.
size_t on_body(char* data, size_t size, size_t count, void* user) {
    try {
        static_cast<Transfer*>(user)->response.body.append(data, size * count);
        return size * count;
    } catch (...) {
        return 0;  // curl ends the transfer with a write error
    }
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& response = static_cast<Transfer*>(user)->response;
    const std::string_view line(data, size * count);
    // Each status line starts a new response, so only the last response of a redirect chain can
    // leave a Retry-After. A 301 with "Retry-After: 5" followed by a 429 without one leaves none.
    if (line.starts_with("HTTP/")) {
        response.retry_after.reset();  // a new response of a redirect chain
    } else if (auto seconds = retry_after_of(line)) {
        response.retry_after = seconds;
    }
    // Curl fails the transfer when the count returned differs from the bytes given.
    return size * count;
}

// Curl calls it once the connection is set up, just before the request is sent, so connected marks
// that the connect phase was over.
int on_request_ready(void* user, char*, char*, int, int) {
    static_cast<Transfer*>(user)->connected = true;
    return CURL_PREREQFUNC_OK;
}

void set_timeouts(CURL* easy, const HttpTimeouts& timeouts) {
    set_option(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeouts.connect.count()));
    // "No data for `read` seconds": less than one byte per second over that span.
    set_option(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    set_option(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.read.count()));
    // A missing total becomes 0, which curl takes as no overall limit.
    set_option(easy, CURLOPT_TIMEOUT,
               static_cast<long>(timeouts.total ? timeouts.total->count() : 0));
}

void set_tls(CURL* easy, const std::string& ca_file) {
    trust_only(easy, ca_file);
}

void set_callbacks(CURL* easy, Transfer& transfer) {
    set_option(easy, CURLOPT_PRIVATE, static_cast<void*>(&transfer));
    set_option(easy, CURLOPT_WRITEFUNCTION, &on_body);
    set_option(easy, CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    set_option(easy, CURLOPT_HEADERFUNCTION, &on_header);
    set_option(easy, CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
    set_option(easy, CURLOPT_PREREQFUNCTION, &on_request_ready);
    set_option(easy, CURLOPT_PREREQDATA, static_cast<void*>(&transfer));
    // The buffer lives in the Transfer, so curl's text for a failure is still there when finish
    // reads it.
    set_option(easy, CURLOPT_ERRORBUFFER, transfer.error_text);
}

void set_request(CURL* easy, const HttpRequest& request, HeaderList& headers) {
    for (const auto& [name, value] : request.headers) {
        const std::string line = name + ": " + value;
        // On success the list's head comes back; on failure the old list is untouched and still
        // owned by headers.
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (grown == nullptr) {
            throw HttpError(HttpFailure::other, "curl_slist_append failed");
        }
        // release comes first because grown is usually the same head: reset with the pointer still
        // held would free the very list it keeps.
        headers.release();
        headers.reset(grown);
    }
    set_option(easy, CURLOPT_URL, request.url.c_str());
    set_option(easy, CURLOPT_HTTPGET, 1L);
    set_option(easy, CURLOPT_HTTPHEADER, headers.get());
    set_option(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Plain and TLS links only, and the same for any location a redirect names.
    set_option(easy, CURLOPT_PROTOCOLS_STR, allowed_protocols);
    set_option(easy, CURLOPT_REDIR_PROTOCOLS_STR, allowed_protocols);
    set_option(easy, CURLOPT_FOLLOWLOCATION, 1L);
    set_option(easy, CURLOPT_MAXREDIRS, max_redirects);
    // Keeps curl from using signals, such as for name-lookup timeouts.
    set_option(easy, CURLOPT_NOSIGNAL, 1L);
}

}  // namespace

namespace {

// libcurl's multi socket interface on the Asio loop: curl says which sockets to watch and when
// its timer is due, the loop calls back with curl_multi_socket_action. Single thread, no locks.
class CurlMulti {
  public:
    CurlMulti(boost::asio::any_io_executor executor, std::string ca_file);
    ~CurlMulti() { close(); }

    bool is_open() const { return multi_ != nullptr; }
    EasyHandle take_handle();
    void configure(Transfer& transfer, const HttpRequest& request);
    void start(Transfer& transfer);
    void abort(Transfer& transfer);
    void forget(Transfer& transfer);
    HttpResponse finish(Transfer& transfer);
    void close();

  private:
    static int on_socket(CURL*, curl_socket_t socket, int what, void* self, void*);
    static int on_timer(CURLM*, long timeout_ms, void* self);

    void watch(curl_socket_t socket, int what);
    void unwatch(curl_socket_t socket);
    void arm(curl_socket_t socket, const std::shared_ptr<WatchedSocket>& watched);
    void on_ready(curl_socket_t socket, const std::shared_ptr<WatchedSocket>& watched, int event,
                  error_code ec);
    void act(curl_socket_t socket, int events);
    void collect_done();
    void complete(Transfer& transfer, error_code ec);

    boost::asio::any_io_executor executor_;
    std::string ca_file_;
    CURLM* multi_ = nullptr;
    // The one timer curl asks for through on_timer; setting a new expiry cancels the wait before.
    boost::asio::steady_timer timer_;
    // Keyed by socket; pending wait handlers also hold the shared WatchedSocket, so it can outlive
    // its entry.
    std::unordered_map<curl_socket_t, std::shared_ptr<WatchedSocket>> sockets_;
    std::unordered_set<Transfer*> transfers_;  // every live one, running or not
    std::vector<EasyHandle> idle_;
    // Handlers already queued on the loop check it before touching this object.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace

// The handle is taken before configure runs, and configure registers the Transfer in transfers_
// only after every option is set. A throw therefore leaves no entry behind, and the handle is
// cleaned up with the half-built object.
Transfer::Transfer(CurlMulti& owner, const HttpRequest& request)
    : owner(&owner), easy(owner.take_handle()), url(request.url), total(request.timeouts.total) {
    owner.configure(*this, request);
}

Transfer::~Transfer() {
    // owner is null after close, so a Transfer outliving its client leaves the closed client
    // alone.
    if (owner != nullptr) {
        owner->forget(*this);
    }
}

CurlMulti::CurlMulti(boost::asio::any_io_executor executor, std::string ca_file)
    : executor_(executor), ca_file_(std::move(ca_file)), timer_(executor) {
    // Static: the global init runs for the first CurlMulti built in the process, and later ones
    // reuse its result.
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (global != CURLE_OK || (multi_ = curl_multi_init()) == nullptr) {
        throw HttpError(HttpFailure::other, "curl_multi_init failed");
    }
    // From here curl calls back with this address, so the object must stay in place; it lives
    // inside HttpClient's heap-held Impl.
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMulti::on_socket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMulti::on_timer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

EasyHandle CurlMulti::take_handle() {
    if (idle_.empty()) {
        return EasyHandle();
    }
    EasyHandle handle = std::move(idle_.back());
    idle_.pop_back();
    return handle;
}

void CurlMulti::configure(Transfer& transfer, const HttpRequest& request) {
    CURL* easy = transfer.easy.get();
    set_request(easy, request, transfer.headers);
    set_timeouts(easy, request.timeouts);
    set_tls(easy, ca_file_);
    set_callbacks(easy, transfer);
    transfers_.insert(&transfer);
}

void CurlMulti::start(Transfer& transfer) {
    // Set first, so that the failure path below, through complete, leaves it cleared again.
    transfer.running = true;
    if (const CURLMcode code = curl_multi_add_handle(multi_, transfer.easy.get());
        code != CURLM_OK) {
        // This result reaches finish, where CURLE_FAILED_INIT maps to HttpFailure::other with
        // curl's multi error as detail.
        transfer.result = CURLE_FAILED_INIT;
        std::snprintf(transfer.error_text, sizeof transfer.error_text, "%s",
                      curl_multi_strerror(code));
        complete(transfer, {});
    }
}

void CurlMulti::abort(Transfer& transfer) {
    // Nothing to do for a transfer not added or already completed. Otherwise the handler completes
    // with operation_aborted, which use_awaitable raises as an exception in get.
    if (!transfer.running) {
        return;
    }
    curl_multi_remove_handle(multi_, transfer.easy.get());
    complete(transfer, boost::asio::error::operation_aborted);
}

// The awaiting frame is going away: curl must let go of the handle, which then serves again.
void CurlMulti::forget(Transfer& transfer) {
    transfers_.erase(&transfer);
    if (transfer.running) {
        curl_multi_remove_handle(multi_, transfer.easy.get());
        transfer.running = false;
    }
    // Resetting drops every option, including the callbacks and pointers aimed at the dying
    // Transfer, before the handle can serve another one.
    curl_easy_reset(transfer.easy.get());
    // Past the cap the handle stays in the Transfer and is cleaned up with it.
    if (idle_.size() < max_idle_handles) {
        idle_.push_back(std::move(transfer.easy));
    }
}

HttpResponse CurlMulti::finish(Transfer& transfer) {
    CURL* easy = transfer.easy.get();
    if (transfer.result != CURLE_OK) {
        TransferFacts facts;
        facts.code = transfer.result;
        facts.url = transfer.url;
        facts.detail = transfer.error_text[0] != '\0' ? transfer.error_text
                                                      : curl_easy_strerror(transfer.result);
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &facts.os_errno);
        facts.connected = transfer.connected;
        curl_off_t elapsed_us = 0;
        curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME_T, &elapsed_us);
        // With a total of 30 s, a failure after 30.2 s counts as an overall timeout. A read
        // timeout after 12 s does not, and with no total nothing does.
        facts.total_elapsed =
            transfer.total && std::chrono::microseconds(elapsed_us) >= *transfer.total;
        throw transfer_error(facts);
    }
    // The status of the last response, after any redirects curl followed.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    return std::move(transfer.response);
}

void CurlMulti::close() {
    if (multi_ == nullptr) {
        return;
    }
    // Each transfer still added completes with operation_aborted; its handler runs later from the
    // loop.
    for (Transfer* transfer : transfers_) {
        abort(*transfer);
        transfer->owner = nullptr;  // its handle is cleaned up with it, not kept for reuse
    }
    transfers_.clear();
    idle_.clear();
    timer_.cancel();
    curl_multi_cleanup(multi_);  // may still report sockets to unwatch
    multi_ = nullptr;
    // Sockets are cleared only after the cleanup, so the unwatch calls it makes still find them;
    // the watches let go without closing.
    for (auto& [socket, watched] : sockets_) {
        watched->watch.reset();
    }
    sockets_.clear();
    // Expires every weak copy held by pending timer and socket handlers, so they return without
    // touching this object.
    alive_.reset();
}

// The handler runs from the loop, never inside curl's callbacks, and its cancellation slot is
// cleared there: the slot's function may be the caller of this one.
void CurlMulti::complete(Transfer& transfer, error_code ec) {
    transfer.running = false;
    // A transfer already completed has no handler left, so a later abort or failure cannot
    // complete it twice.
    if (!transfer.handler) {
        return;
    }
    auto handler = std::move(*transfer.handler);
    transfer.handler.reset();
    // One loop, one thread: the client's executor is the awaiting coroutine's too.
    boost::asio::post(executor_, [handler = std::move(handler), ec]() mutable {
        handler.get_cancellation_slot().clear();
        std::move(handler)(ec);
    });
}

int CurlMulti::on_socket(CURL*, curl_socket_t socket, int what, void* self, void*) {
    auto& multi = *static_cast<CurlMulti*>(self);
    try {
        // CURL_POLL_REMOVE ends the watch; IN, OUT or INOUT set what arm waits for.
        what == CURL_POLL_REMOVE ? multi.unwatch(socket) : multi.watch(socket, what);
        return 0;
    } catch (...) {
        return -1;  // curl fails the transfers on this socket
    }
}

int CurlMulti::on_timer(CURLM*, long timeout_ms, void* self) {
    auto& multi = *static_cast<CurlMulti*>(self);
    // A negative timeout means curl wants no timer at all.
    if (timeout_ms < 0) {
        multi.timer_.cancel();
        return 0;
    }
    // Even 0 ms goes through the loop, so act never runs inside this curl callback. Setting the
    // expiry cancels the previous wait, whose handler then sees an error and does nothing.
    multi.timer_.expires_after(std::chrono::milliseconds(timeout_ms));
    multi.timer_.async_wait([&multi, alive = std::weak_ptr<int>(multi.alive_)](error_code ec) {
        if (!ec && !alive.expired()) {
            multi.act(CURL_SOCKET_TIMEOUT, 0);
        }
    });
    return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what) {
    auto& watched = sockets_[socket];
    if (!watched) {
        watched = std::make_shared<WatchedSocket>(executor_, socket);
    }
    // An existing entry just takes the new mask; arm starts waits only for directions not already
    // pending.
    watched->wanted = what;
    arm(socket, watched);
}

// Curl tells before it closes a socket; the watch lets go of it without closing it.
void CurlMulti::unwatch(curl_socket_t socket) {
    const auto found = sockets_.find(socket);
    if (found != sockets_.end()) {
        found->second->watch.reset();
        sockets_.erase(found);
    }
}

void CurlMulti::arm(curl_socket_t socket, const std::shared_ptr<WatchedSocket>& watched) {
    // Each handler holds a copy of the shared WatchedSocket, so the flags stay valid after unwatch
    // has erased the entry.
    auto waiter = [this, socket, watched, alive = std::weak_ptr<int>(alive_)](int event) {
        // The pending flag is cleared before anything else, even when the client is gone, so a
        // later arm can start a new wait.
        return [this, socket, watched, alive, event](error_code ec) {
            (event == CURL_CSELECT_IN ? watched->reading : watched->writing) = false;
            if (!alive.expired()) {
                on_ready(socket, watched, event, ec);
            }
        };
    };
    if ((watched->wanted & CURL_POLL_IN) != 0 && !watched->reading) {
        watched->reading = true;
        watched->watch->wait_readable(waiter(CURL_CSELECT_IN));
    }
    if ((watched->wanted & CURL_POLL_OUT) != 0 && !watched->writing) {
        watched->writing = true;
        watched->watch->wait_writable(waiter(CURL_CSELECT_OUT));
    }
}

void CurlMulti::on_ready(curl_socket_t socket, const std::shared_ptr<WatchedSocket>& watched,
                         int event, error_code ec) {
    // An aborted wait, or a watch already let go, ends here with no action and no re-arm.
    if (ec == boost::asio::error::operation_aborted || !watched->watch) {
        return;
    }
    const int wanted_bit = event == CURL_CSELECT_IN ? CURL_POLL_IN : CURL_POLL_OUT;
    // The mask may have changed while waiting, for example from IN to OUT, and readiness curl no
    // longer wants is not reported. A wait error is passed on as CURL_CSELECT_ERR.
    if ((watched->wanted & wanted_bit) != 0) {
        act(socket, ec ? CURL_CSELECT_ERR : event);
    }
    // act may have made curl let go of the socket; otherwise the one-shot wait is renewed so the
    // socket stays watched.
    if (watched->watch) {
        arm(socket, watched);
    }
}

void CurlMulti::act(curl_socket_t socket, int events) {
    if (multi_ == nullptr) {
        return;
    }
    int still_running = 0;
    // still_running is not needed: finished transfers are found through the message queue below.
    curl_multi_socket_action(multi_, socket, events, &still_running);
    collect_done();
}

void CurlMulti::collect_done() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        void* transfer = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
        curl_multi_remove_handle(multi_, easy);  // invalidates `message`
        static_cast<Transfer*>(transfer)->result = result;
        complete(*static_cast<Transfer*>(transfer), {});
    }
}

namespace {

// Completes when curl reports the transfer done; a cancellation through the caller's slot takes
// the transfer out of curl and completes with operation_aborted.
template <typename Token>
auto async_perform(CurlMulti& multi, Transfer& transfer, Token&& token) {
    return boost::asio::async_initiate<Token, void(error_code)>(
        [&multi, &transfer](auto handler) {
            // Stored before start, so a failure to add the handle already finds the handler to
            // complete.
            transfer.handler.emplace(std::move(handler));
            auto slot = transfer.handler->get_cancellation_slot();
            if (slot.is_connected()) {
                slot.assign([&multi, &transfer](boost::asio::cancellation_type type) {
                    // Any cancellation type other than none aborts the transfer.
                    if (type != boost::asio::cancellation_type::none) {
                        multi.abort(transfer);
                    }
                });
            }
            multi.start(transfer);
        },
        token);
}

}  // namespace

struct HttpClient::Impl {
    Impl(boost::asio::any_io_executor executor, std::string ca_file)
        : multi(std::move(executor), std::move(ca_file)) {}
    CurlMulti multi;
};

HttpClient::HttpClient(boost::asio::any_io_executor executor, std::string ca_file)
    : impl_(std::make_unique<Impl>(std::move(executor), std::move(ca_file))) {}

HttpClient::~HttpClient() {
    close();
}

boost::asio::awaitable<HttpResponse> HttpClient::get(HttpRequest request) {
    CurlMulti& multi = impl_->multi;
    if (!multi.is_open()) {
        throw HttpError(HttpFailure::other, "the HTTP client is closed");
    }
    if (!has_web_scheme(request.url)) {
        // curl would guess a scheme; a link without one is malformed here.
        throw HttpError(HttpFailure::malformed_url, request.url);
    }
    // Lives in this frame: on return or on any exception its destructor calls forget, taking the
    // handle back out of curl.
    Transfer transfer(multi, request);
    co_await async_perform(multi, transfer, boost::asio::use_awaitable);
    // The response is moved out before the frame's Transfer is destroyed.
    co_return multi.finish(transfer);
}

void HttpClient::close() {
    impl_->multi.close();
}

}  // namespace fy::platform
