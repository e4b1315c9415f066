/*
 * Runs HttpClient against local TestHttpServer instances and against an openssl s_server over TLS.
 * Every client coroutine runs to completion on the fixture's io_context through test::run_task or
 * test::run_until. The tests check response fields, how each server fault maps to an HttpFailure
 * and its text, cancellation and close() while a transfer is under way, and that only the given CA
 * file is trusted. A client stays usable after a cancelled transfer.
 */
#include <ostream>

#include <gtest/gtest.h>

#include <unistd.h>

#include <signal.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include "platform/http.hpp"
#include "test_http_server.hpp"

namespace fy::platform {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using test::Fault;
using test::Reply;
using test::TestHttpServer;

// The system CA bundle, which does not vouch for the self-signed certificate made by TlsServer.
const std::string system_ca = "/etc/ssl/certs/ca-certificates.crt";

class HttpClientTest : public testing::Test {
  protected:
    // Every request carries X-Test: 1, so the server side can check that headers reach it.
    HttpRequest request(const std::string& url, HttpTimeouts timeouts = {}) {
        return HttpRequest{url, {{"X-Test", "1"}}, timeouts};
    }
    HttpResponse get(HttpRequest r) { return test::run_task(io, client.get(std::move(r))); }
    // Returns the HttpError a request raises. If none is raised, it records a failure and returns
    // a placeholder, so the calling test keeps going.
    HttpError get_error(HttpRequest r) {
        try {
            get(std::move(r));
        } catch (const HttpError& e) {
            return e;
        }
        ADD_FAILURE() << "no HttpError for " << r.url;
        return HttpError(HttpFailure::other, "none");
    }

    // Members are built in declaration order, so io exists before client takes its executor.
    asio::io_context io;
    HttpClient client{io.get_executor(), system_ca};
};

TEST_F(HttpClientTest, ReturnsStatusBodyBytesAndRetryAfter) {
    // The explicit length of 11 keeps the embedded NUL and the bytes after it. They check that the
    // body comes back byte for byte.
    const std::string bytes("\xff\xd8\0binary\r\n", 11);
    TestHttpServer server(io.get_executor(), [&](const test::ReceivedRequest& r) {
        if (r.target == "/busy") {
            return Reply{503, "later", {{"Retry-After", "7"}}};
        }
        return Reply{200, bytes, {}};
    });
    const HttpResponse ok = get(request(server.url("/img")));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, bytes);
    EXPECT_FALSE(ok.retry_after);
    const HttpResponse busy = get(request(server.url("/busy")));
    EXPECT_EQ(busy.status, 503);
    // A Retry-After header of "7" comes back as a duration of 7 s; without the header, retry_after
    // stays empty.
    EXPECT_EQ(busy.retry_after, 7s);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].values("X-Test"), std::vector<std::string>{"1"});
    // The client sends no Accept-Encoding, so the server has no reason to compress the body it
    // returns.
    EXPECT_TRUE(server.requests()[0].values("Accept-Encoding").empty());
}

struct FaultCase {
    const char* name;
    Fault fault;
    HttpTimeouts timeouts;
    HttpFailure failure;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class HttpClientFaults : public HttpClientTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(HttpClientFaults, MapToTheirKind) {
    const auto& c = GetParam();
    TestHttpServer server(io.get_executor(), [&](const test::ReceivedRequest&) {
        // A 4000-byte body gives close_mid_body a transfer it can cut short partway through.
        return Reply{200, std::string(4000, 'x'), {}, c.fault};
    });
    EXPECT_EQ(get_error(request(server.url("/"), c.timeouts)).failure(), c.failure);
}

// The two hang cases differ only in which timeout slot holds 1 s: the second slot gives
// read_timeout and the third gives total_timeout. The last lambda names each instance after its
// case.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpClientFaults,
    testing::Values(
        FaultCase{
            "ClosedBeforeAnswer", Fault::close_before_answer, {}, HttpFailure::server_disconnected},
        FaultCase{"ClosedMidBody", Fault::close_mid_body, {}, HttpFailure::payload},
        FaultCase{"Reset", Fault::reset, {}, HttpFailure::connection_reset},
        FaultCase{"NoDataForReadTimeout", Fault::hang, {30s, 1s, {}}, HttpFailure::read_timeout},
        FaultCase{"TotalLimit", Fault::hang, {30s, 30s, 1s}, HttpFailure::total_timeout}),
    [](const auto& info) { return info.param.name; });

TEST_F(HttpClientTest, ResetAndRefusedCarryTheirTexts) {
    TestHttpServer server(io.get_executor(), [](const test::ReceivedRequest&) {
        return Reply{200, "", {}, Fault::reset};
    });
    EXPECT_NE(
        std::string(get_error(request(server.url("/"))).what()).find("Connection reset by peer"),
        std::string::npos);

    // Taken before stop(), so the URL points at a port that then has no listener.
    const std::string closed_port_url = server.url("/");
    server.stop();
    const HttpError refused = get_error(request(closed_port_url));
    EXPECT_EQ(refused.failure(), HttpFailure::connect_failed);
    EXPECT_NE(std::string(refused.what()).find("Connect call failed"), std::string::npos);
}

TEST_F(HttpClientTest, MalformedLinkIsTheErrorText) {
    // The cases are a space in the host, an unclosed bracket, a scheme other than http, and no
    // scheme at all; each error's text is the link itself.
    for (const std::string link :
         {"http://exa mple.com/", "http://[::1/", "ftp://127.0.0.1/x", "notalink"}) {
        const HttpError error = get_error(request(link));
        EXPECT_EQ(error.failure(), HttpFailure::malformed_url) << link;
        EXPECT_EQ(error.what(), link);
    }
}

// Waits until the server has the request, then cancels the awaiting coroutine.
TEST_F(HttpClientTest, CancellationEndsTheTransferAndTheClientGoesOn) {
    TestHttpServer server(io.get_executor(), [](const test::ReceivedRequest& r) {
        // Only /hang stalls, so the later request to /after can finish.
        return Reply{200, "ok", {}, r.target == "/hang" ? Fault::hang : Fault::none};
    });
    asio::cancellation_signal cancel;
    std::exception_ptr error;
    bool done = false;
    asio::co_spawn(
        io, client.get(request(server.url("/hang"))),
        asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr e, HttpResponse) {
            error = e;
            done = true;
        }));
    // Cancelling only once the server has the request makes the signal hit a transfer in progress
    // rather than the connect step.
    test::run_until(io, [&] { return server.requests().size() == 1; });
    cancel.emit(asio::cancellation_type::terminal);
    test::run_until(io, [&] { return done; });
    try {
        std::rethrow_exception(error);
    } catch (const boost::system::system_error& e) {
        EXPECT_EQ(e.code(), asio::error::operation_aborted);
    }
    // The same client must still complete a normal request after the cancelled one.
    EXPECT_EQ(get(request(server.url("/after"))).body, "ok");
}

TEST_F(HttpClientTest, CloseAbortsTransfersUnderWay) {
    TestHttpServer server(io.get_executor(), [](const test::ReceivedRequest&) {
        return Reply{200, "", {}, Fault::hang};
    });
    std::exception_ptr error;
    bool done = false;
    asio::co_spawn(io, client.get(request(server.url("/"))),
                   [&](std::exception_ptr e, HttpResponse) {
                       error = e;
                       done = true;
                   });
    test::run_until(io, [&] { return server.requests().size() == 1; });
    // close() runs while the transfer hangs. The second call, with nothing left under way, must
    // not throw.
    client.close();
    test::run_until(io, [&] { return done; });
    EXPECT_THROW(std::rethrow_exception(error), boost::system::system_error);
    client.close();
}

// An HTTPS server whose certificate is trusted only through the CA file given to the client.
class TlsServer {
  public:
    // Makes a key and a self-signed certificate in a per-process temporary folder. It then starts
    // s_server in the background, reads its pid from the shell's echo, and waits until the port
    // accepts connections.
    TlsServer() {
        const auto dir =
            std::filesystem::temp_directory_path() / ("fy-tls-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        cert = (dir / "cert.pem").string();
        key = (dir / "key.pem").string();
        run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
            "-addext subjectAltName=IP:127.0.0.1 -keyout " +
            key + " -out " + cert + " >/dev/null 2>&1");
        port = free_port();
        // The trailing "& echo $!" backgrounds the server and prints its pid, which fscanf reads.
        // With -www, s_server answers a GET with status 200.
        const std::string command =
            "openssl s_server -quiet -www -accept 127.0.0.1:" + std::to_string(port) + " -cert " +
            cert + " -key " + key + " >/dev/null 2>&1 & echo $!";
        FILE* shell = ::popen(command.c_str(), "r");
        if (shell == nullptr || std::fscanf(shell, "%d", &pid) != 1) {
            throw std::runtime_error("cannot start openssl s_server");
        }
        ::pclose(shell);
        wait_listening();
    }
    ~TlsServer() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
        }
    }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port) + "/"; }

    std::string cert;
    std::string key;
    unsigned short port = 0;
    int pid = 0;

  private:
    static void run(const std::string& command) {
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("failed: " + command);
        }
    }
    // Binds port 0 so the system picks a free port, reads it back, and releases it when the
    // acceptor goes out of scope.
    static unsigned short free_port() {
        asio::io_context io;
        asio::ip::tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
        return probe.local_endpoint().port();
    }
    void wait_listening() const {
        asio::io_context io;
        // Up to 200 tries 50 ms apart, which is about 10 s, before giving up.
        for (int tries = 0; tries < 200; ++tries) {
            asio::ip::tcp::socket socket(io);
            boost::system::error_code ec;
            socket.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
            if (!ec) {
                return;
            }
            ::usleep(50'000);
        }
        throw std::runtime_error("openssl s_server did not start");
    }
};

TEST(HttpClientTls, TrustsTheGivenCaFileAndNothingElse) {
    TlsServer server;
    asio::io_context io;
    {
        HttpClient untrusting(io.get_executor(), system_ca);
        try {
            test::run_task(io, untrusting.get({server.url(), {}, {}}));
            ADD_FAILURE() << "a self-signed server was trusted";
        } catch (const HttpError& e) {
            EXPECT_EQ(e.failure(), HttpFailure::tls) << e.what();
        }
    }
    HttpClient trusting(io.get_executor(), server.cert);
    EXPECT_EQ(test::run_task(io, trusting.get({server.url(), {}, {}})).status, 200);
}

}  // namespace
}  // namespace fy::platform
