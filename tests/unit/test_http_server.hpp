/*
 * Runs a loopback HTTP/1.1 server on a port the system picks. Each test scripts the replies
 * through a responder and can read back every request head it received. The constructor starts an
 * accept coroutine, and each accepted socket gets its own serve coroutine that reads a request
 * head up to the blank line, parses the target and headers, records them, asks the responder for a
 * Reply, then writes it or carries out its fault. All coroutines share one State through
 * shared_ptr, and stop() ends them by closing sockets and cancelling the stopped timer. run_until
 * and run_task drive the io_context handler by handler, because the listening server never runs
 * out of work.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

// A plain-HTTP/1.1 server on 127.0.0.1 with keep-alive, for tests and benchmarks: every request is
// answered by a function that may also choose how the answer goes wrong. Temporaries are named
// before each co_await: GCC 12 may destroy braced ones twice.
namespace fy::test {

enum class Fault {
    none,
    close_before_answer,  // read the request, close without a byte
    close_mid_body,       // announce the whole body, send half, close
    reset,                // read the request, reset the connection
    hang,                 // read the request, never answer
};

struct Reply {
    int status = 200;
    std::string body = "ok";
    std::vector<std::pair<std::string, std::string>> headers;
    Fault fault = Fault::none;
};

struct ReceivedRequest {
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order

    // Every value sent under `name`, compared exactly.
    std::vector<std::string> values(std::string_view name) const {
        std::vector<std::string> found;
        for (const auto& [key, value] : headers) {
            if (key == name) {
                found.push_back(value);
            }
        }
        return found;
    }
};

class TestHttpServer {
  public:
    using Responder = std::function<Reply(const ReceivedRequest&)>;

    TestHttpServer(boost::asio::any_io_executor executor, Responder responder)
        : state_(std::make_shared<State>(executor, std::move(responder))) {
        using boost::asio::ip::tcp;
        // Port 0 lets the system choose a free port, which port() later reads back from the
        // acceptor.
        tcp::endpoint local(boost::asio::ip::make_address("127.0.0.1"), 0);
        state_->acceptor.open(local.protocol());
        state_->acceptor.set_option(tcp::acceptor::reuse_address(true));
        state_->acceptor.bind(local);
        state_->acceptor.listen(1024);
        // The coroutine holds its own shared_ptr to State, so the acceptor and records stay alive
        // while it runs, even after this object is gone.
        boost::asio::co_spawn(executor, accept_loop(state_), boost::asio::detached);
    }
    ~TestHttpServer() { stop(); }

    unsigned short port() const { return state_->acceptor.local_endpoint().port(); }
    std::string url(std::string_view target) const {
        return "http://127.0.0.1:" + std::to_string(port()) + std::string(target);
    }
    const std::vector<ReceivedRequest>& requests() const { return state_->requests; }
    // Counts exact matches only, so "/a?x=1" is not counted under "/a".
    std::size_t count(std::string_view target) const {
        std::size_t n = 0;
        for (const auto& r : state_->requests) {
            n += r.target == target ? 1 : 0;
        }
        return n;
    }

    // Closes the listener and every connection; hanging answers end.
    void stop() {
        boost::system::error_code ignored;
        state_->acceptor.close(ignored);
        // Cancelling completes every pending wait on the timer, so each coroutine parked in the
        // hang case returns false and finishes.
        state_->stopped.cancel();
        for (const auto& socket : state_->sockets) {
            socket->close(ignored);
        }
        // This drops only the server's references; each serve coroutine still holds its own socket
        // pointer until it returns.
        state_->sockets.clear();
    }

  private:
    using tcp = boost::asio::ip::tcp;

    struct State {
        State(boost::asio::any_io_executor executor, Responder responder)
            : acceptor(executor), stopped(executor), responder(std::move(responder)) {
            // At time_point::max the timer never fires by itself; only the cancel in stop() ends
            // waits on it.
            stopped.expires_at(boost::asio::steady_timer::time_point::max());
        }
        tcp::acceptor acceptor;
        boost::asio::steady_timer stopped;
        Responder responder;
        std::vector<ReceivedRequest> requests;
        std::vector<std::shared_ptr<tcp::socket>> sockets;
    };

    static boost::asio::awaitable<void> accept_loop(std::shared_ptr<State> state) {
        for (;;) {
            // When stop() closes the acceptor, async_accept throws and the loop ends; detached
            // discards that exception.
            auto socket = std::make_shared<tcp::socket>(
                co_await state->acceptor.async_accept(boost::asio::use_awaitable));
            // Disabling Nagle's algorithm sends small replies at once instead of holding them back
            // for more data.
            socket->set_option(tcp::no_delay(true));
            // Kept so stop() can close live connections; entries are removed only by stop().
            state->sockets.push_back(socket);
            boost::asio::co_spawn(state->acceptor.get_executor(), serve(state, socket),
                                  boost::asio::detached);
        }
    }

    static ReceivedRequest parse(std::string_view head) {
        ReceivedRequest request;
        // For "GET /a HTTP/1.1", first_space is 3 and rfind(' ') is 6, so the target is substr(4,
        // 2), "/a".
        auto line_end = head.find("\r\n");
        const auto request_line = head.substr(0, line_end);
        const auto first_space = request_line.find(' ');
        request.target = std::string(
            request_line.substr(first_space + 1, request_line.rfind(' ') - first_space - 1));
        // Each pass starts just after a CRLF. For a head ending "Host: x\r\n\r\n", the empty line
        // between the last two CRLFs has no colon and is skipped, and the loop stops once the next
        // start would reach the end.
        while (line_end != std::string_view::npos && line_end + 2 < head.size()) {
            const auto start = line_end + 2;
            line_end = head.find("\r\n", start);
            const auto line = head.substr(start, line_end - start);
            if (const auto colon = line.find(':'); colon != std::string_view::npos) {
                auto value = line.substr(colon + 1);
                // Only leading spaces are removed; an all-space value makes find return npos,
                // which min clamps to size, leaving it empty.
                value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
                // Names keep their original case, which is why values() compares them exactly.
                request.headers.emplace_back(line.substr(0, colon), value);
            }
        }
        return request;
    }

    static std::string head_of(const Reply& reply) {
        // Content-Length always states the full body size, so under close_mid_body the client is
        // promised more bytes than arrive.
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\n" +
                           "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        for (const auto& [name, value] : reply.headers) {
            head += name + ": " + value + "\r\n";
        }
        return head + "\r\n";
    }

    static boost::asio::awaitable<void> serve(std::shared_ptr<State> state,
                                              std::shared_ptr<tcp::socket> socket) {
        std::string buffer;
        try {
            for (;;) {
                // The read may pull bytes past the blank line into buffer. head_size counts only
                // through "\r\n\r\n", so a pipelined next request stays in buffer for the next
                // pass.
                const std::size_t head_size = co_await boost::asio::async_read_until(
                    *socket, boost::asio::dynamic_buffer(buffer), "\r\n\r\n",
                    boost::asio::use_awaitable);
                ReceivedRequest request = parse(std::string_view(buffer).substr(0, head_size));
                buffer.erase(0, head_size);
                // Recorded before answering, so requests() also holds requests that were answered
                // with a fault or never answered.
                state->requests.push_back(request);
                const Reply reply = state->responder(request);
                // A false result means a fault closed or abandoned the connection, so this
                // coroutine ends instead of reading again.
                if (!co_await answer(*state, *socket, reply)) {
                    co_return;
                }
            }
        } catch (const boost::system::system_error&) {
            // The client went away or the server stopped.
        }
    }

    // False when the connection ended on purpose.
    static boost::asio::awaitable<bool> answer(State& state, tcp::socket& socket,
                                               const Reply& reply) {
        using boost::asio::use_awaitable;
        boost::system::error_code ignored;
        switch (reply.fault) {
            case Fault::none: {
                // Head and body go out in one buffer, so a single write sends the whole reply.
                const std::string whole = head_of(reply) + reply.body;
                co_await boost::asio::async_write(socket, boost::asio::buffer(whole),
                                                  use_awaitable);
                co_return true;
            }
            case Fault::close_before_answer:
                socket.close(ignored);
                co_return false;
            case Fault::close_mid_body: {
                const std::string half =
                    head_of(reply) + reply.body.substr(0, reply.body.size() / 2);
                co_await boost::asio::async_write(socket, boost::asio::buffer(half), use_awaitable);
                socket.close(ignored);
                co_return false;
            }
            case Fault::reset:
                // Linger on with a zero timeout makes close send a TCP reset instead of a normal
                // shutdown.
                socket.set_option(tcp::socket::linger(true, 0), ignored);
                socket.close(ignored);
                co_return false;
            case Fault::hang:
                // redirect_error turns the cancellation from stop() into an error code, so the
                // coroutine returns false instead of throwing.
                co_await state.stopped.async_wait(
                    boost::asio::redirect_error(use_awaitable, ignored));
                co_return false;
        }
        // Reached only for a Fault value that matches none of the listed cases.
        co_return false;
    }

    std::shared_ptr<State> state_;
};

// Runs handlers until `ready` holds; a loop with nothing left to do fails the test run.
template <typename Predicate>
void run_until(boost::asio::io_context& io, Predicate ready) {
    // Each pass runs at most one handler before checking ready again. A zero result means no
    // handler ran within 120 seconds.
    while (!ready()) {
        if (io.stopped()) {
            io.restart();  // an earlier task left the loop without work
        }
        if (io.run_one_for(std::chrono::seconds(120)) == 0) {
            throw std::runtime_error("the loop went idle before the test's condition held");
        }
    }
}

// Runs the loop until `task` ends and gives back its result or its error. The server keeps the
// loop busy, so io_context::run() would never return.
template <typename T>
T run_task(boost::asio::io_context& io, boost::asio::awaitable<T> task) {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    // The handler runs inside run_one_for on this thread, so the captured locals are still alive
    // when it writes to them.
    boost::asio::co_spawn(io, std::move(task), [&](std::exception_ptr e, T value) {
        error = e;
        if (!e) {
            result = std::move(value);
        }
        done = true;
    });
    run_until(io, [&] { return done; });
    if (error) {
        std::rethrow_exception(error);
    }
    // result is set whenever no exception came back, so this dereference follows the error check.
    return std::move(*result);
}

inline void run_task(boost::asio::io_context& io, boost::asio::awaitable<void> task) {
    // The template needs a value for its completion handler, so the void task is wrapped in one
    // that yields true.
    run_task(io, [](boost::asio::awaitable<void> inner) -> boost::asio::awaitable<bool> {
        co_await std::move(inner);
        co_return true;
    }(std::move(task)));
}

}  // namespace fy::test
