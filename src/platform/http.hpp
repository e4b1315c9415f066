#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "errors.hpp"

// HTTPS over libcurl. Server certificates and host names are checked against one CA file and
// nothing else.
namespace fy::platform {

// What went wrong with a transfer, by what happened rather than by the library's code.
enum class HttpFailure {
    connect_timeout,      // the connection was not set up within the connect time-out
    read_timeout,         // no data arrived for the read time-out
    total_timeout,        // the whole transfer exceeded its total limit
    connect_failed,       // refused, unreachable, name not resolved
    connection_reset,     // the peer reset the connection
    server_disconnected,  // the server closed the connection before the response was complete
    payload,              // the body was cut short or its transfer/content encoding is broken
    malformed_url,        // the client refused the link itself
    tls,                  // certificate or handshake failure
    other,
};

class HttpError : public Error {
  public:
    HttpError(HttpFailure failure, const std::string& message,
              std::source_location where = std::source_location::current())
        : Error(message, where), failure_(failure) {}

    HttpFailure failure() const noexcept { return failure_; }
    std::string_view kind() const noexcept override { return "HttpError"; }

  private:
    HttpFailure failure_;
};

struct HttpTimeouts {
    std::chrono::seconds connect{30};
    std::chrono::seconds read{30};              // longest wait for the next piece of data
    std::optional<std::chrono::seconds> total;  // none: a transfer that keeps flowing never ends
};

struct HttpRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    HttpTimeouts timeouts;
};

struct HttpResponse {
    long status = 0;
    std::string body;                                 // raw bytes
    std::optional<std::chrono::seconds> retry_after;  // from a Retry-After header in seconds
};

// One connection pool driven on the caller's single-threaded Asio loop (libcurl multi socket
// interface). Every request can be cancelled through Asio's per-operation cancellation.
class HttpClient {
  public:
    HttpClient(boost::asio::any_io_executor executor, std::string ca_file);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Throws HttpError for a failed transfer; any status is a response.
    boost::asio::awaitable<HttpResponse> get(HttpRequest request);

    // Ends every transfer still under way and releases the pool. Safe to call twice.
    void close();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A blocking GET (the notice check at start-up). Throws HttpError.
HttpResponse blocking_get(const std::string& url, const std::string& ca_file,
                          std::chrono::seconds connect_timeout,
                          std::chrono::seconds answer_timeout);

}  // namespace fy::platform
