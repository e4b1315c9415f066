#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "engine/response.hpp"

// Every request of a run: 120 slots, the in-flight gate, retries with bounds, the error policy and
// the adaptive connect/read time-outs.
namespace fy::engine {

class RequestScheduler {
  public:
    // `run_error` is the engine's run error, set before FatalException is raised.
    RequestScheduler(std::string& run_error, GivenUpLinks& given_up);
    ~RequestScheduler();

    // The run's one HTTP client and connection pool, on the run's loop.
    void open_session(boost::asio::any_io_executor executor, const std::string& ca_file);
    void close_session();

    // Empties the in-flight list; the batch runner calls it at the start of each batch.
    void start_batch();

    // One request: waits for a slot, fetches until a status-200 answer that `handler` accepts,
    // or gives the link up after bounded attempts (logged and recorded in GivenUpLinks). Ends by
    // FatalException when the run must stop; cancellation ends it where it waits.
    boost::asio::awaitable<void> async_req(std::string url, Handler handler,
                                           std::optional<CategoryPair> category = std::nullopt);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fy::engine
