// Throughput of the request scheduler over local plain HTTP.
//   scheduler_bench serve            serves small pages on 127.0.0.1, prints the port
//   scheduler_bench fetch PORT N     fetches N distinct pages through the scheduler (120 slots)
// bench/scheduler_bench.sh runs both beside curl --parallel.
#include <chrono>
#include <ctime>
#include <iostream>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "../tests/unit/test_http_server.hpp"
#include "engine/response.hpp"
#include "engine/scheduler.hpp"

namespace {

namespace asio = boost::asio;

// Every page served has this size, and fetch counts a response as handled only when its body is
// exactly this long.
constexpr std::size_t page_size = 512;

int serve() {
    asio::io_context io;
    fy::test::TestHttpServer server(io.get_executor(), [](const fy::test::ReceivedRequest&) {
        return fy::test::Reply{200, std::string(page_size, 'x'), {}};
    });
    // The port is printed and flushed before io.run blocks serving, so a driving script can read
    // it first.
    std::cout << server.port() << std::endl;
    io.run();
    return 0;
}

int fetch(const std::string& port, int count) {
    asio::io_context io;
    std::string run_error;
    fy::engine::GivenUpLinks given_up;
    fy::engine::RequestScheduler scheduler(run_error, given_up);
    // open_session takes the CA bundle path even though this bench only fetches plain HTTP.
    scheduler.open_session(io.get_executor(), "/etc/ssl/certs/ca-certificates.crt");
    scheduler.start_batch();

    int handled = 0;
    int failed = 0;
    const auto handler = [&](fy::engine::Response response) -> asio::awaitable<void> {
        handled += response.body.size() == page_size ? 1 : 0;
        co_return;
    };
    // std::clock gives process CPU time, reported beside wall time to show what the scheduler
    // costs.
    const std::clock_t cpu_start = std::clock();
    const auto wall_start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        const std::string url = "http://127.0.0.1:" + port + "/page/" + std::to_string(i);
        // All requests are spawned up front and the scheduler decides how many run at once; io.run
        // returns once every spawned coroutine has finished.
        asio::co_spawn(io, scheduler.async_req(url, handler),
                       [&](std::exception_ptr e) { failed += e ? 1 : 0; });
    }
    io.run();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    const double cpu = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    scheduler.close_session();
    // The failure count adds coroutines that ended in an exception to the links the scheduler gave
    // up on.
    std::cout << "scheduler: " << handled << " pages (" << failed + given_up.size()
              << " failed) in " << wall << " s, " << handled / wall << " req/s, CPU " << cpu << " s"
              << std::endl;
    // The exit status is 0 only when every page came back at full size.
    return handled == count ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve") {
        return serve();
    }
    // fetch needs exactly PORT and N; std::stoi throws when N is not a number.
    if (mode == "fetch" && argc == 4) {
        return fetch(argv[2], std::stoi(argv[3]));
    }
    std::cerr << "usage: scheduler_bench serve | scheduler_bench fetch PORT N\n";
    return 2;
}
