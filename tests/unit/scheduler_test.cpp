/*
 * Tests RequestScheduler against a local TestHttpServer on a single io_context. async_req fetches
 * a link, passes the Response to a coroutine handler, and fetches again after a non-200 status, a
 * broken transfer or a handler error, until retry_policy gives up and the link goes to
 * GivenUpLinks. Fatal problems set run_error and end the request with FatalException. The fixture
 * opens the log, the session and a batch in its constructor. run_task and run_until drive io until
 * a task finishes or a condition holds.
 */
#include "engine/scheduler.hpp"

#include <ostream>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include "engine/retry_policy.hpp"
#include "engine/run_log.hpp"
#include "errors.hpp"
#include "test_http_server.hpp"

namespace fy::engine {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using test::Fault;
using test::ReceivedRequest;
using test::Reply;
using test::TestHttpServer;

class SchedulerTest : public testing::Test {
  protected:
    // The log is opened first, before the scheduler can write to it; then the session is opened
    // with the executor and the CA file, and start_batch is called before any async_req.
    SchedulerTest() {
        std::filesystem::remove(log_file);
        run_log::open(log_file);
        scheduler.open_session(io.get_executor(), "/etc/ssl/certs/ca-certificates.crt");
        scheduler.start_batch();
    }
    // Closes the session opened in the constructor.
    ~SchedulerTest() override { scheduler.close_session(); }

    // A handler that keeps what it was given.
    Handler recording() {
        // Keeps each Response in handled, in the order the handler ran.
        return [this](Response response) -> asio::awaitable<void> {
            handled.push_back(std::move(response));
            co_return;
        };
    }
    void request(const std::string& url, Handler handler) {
        test::run_task(io, scheduler.async_req(url, std::move(handler)));
    }
    std::string log_text() const {
        std::ifstream in(log_file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The process id in the file name keeps test processes that run at the same time off each
    // other's log.
    const std::filesystem::path log_file = std::filesystem::temp_directory_path() /
                                           ("fy-scheduler-" + std::to_string(::getpid()) + ".log");
    asio::io_context io;
    std::string run_error;
    GivenUpLinks given_up;
    // Members are built in declaration order, so run_error and given_up already exist when the
    // scheduler is built from them.
    RequestScheduler scheduler{run_error, given_up};
    std::vector<Response> handled;
};

// Checks that path and query reach the server unchanged, that exactly one of each header is sent,
// that the category pair is carried into the Response, and that a success logs nothing.
TEST_F(SchedulerTest, SendsTheTwoHeadersAndHandsTheAnswerOverOnce) {
    TestHttpServer server(io.get_executor(), [](const ReceivedRequest&) {
        return Reply{200, "página", {}};
    });
    const std::string url = server.url("/albums/1?uid=1");
    test::run_task(io, scheduler.async_req(url, recording(), CategoryPair{"Tênis", "42"}));

    ASSERT_EQ(server.requests().size(), 1u);
    const ReceivedRequest& sent = server.requests()[0];
    EXPECT_EQ(sent.target, "/albums/1?uid=1");
    EXPECT_EQ(sent.values("User-Agent"),
              std::vector<std::string>{
                  "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                  "Gecko) Chrome/101.0.4951.54 Safari/537.36"});
    EXPECT_EQ(sent.values("referer"), std::vector<std::string>{"https://yupoo.com/"});
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].body, "página");
    EXPECT_EQ(handled[0].status, 200);
    EXPECT_EQ(handled[0].url, url);
    ASSERT_TRUE(handled[0].category);
    EXPECT_EQ(handled[0].category->title, "Tênis");
    EXPECT_EQ(handled[0].category->id, "42");
    EXPECT_EQ(log_text(), "");
}

// A 404 followed by a 200 is fetched again without a log line and is not given up.
TEST_F(SchedulerTest, OtherStatusIsAskedAgainSilently) {
    int asked = 0;
    TestHttpServer server(io.get_executor(), [&](const ReceivedRequest&) {
        return ++asked == 1 ? Reply{404, "no", {}} : Reply{200, "yes", {}};
    });
    request(server.url("/a"), recording());
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].body, "yes");
    EXPECT_EQ(log_text(), "");
    EXPECT_EQ(given_up.size(), 0u);
}

// Two concurrent requests for the same link are not merged: the server answers twice and each
// handler gets a different body. A failure adds 100, so any exception makes done differ from 2.
TEST_F(SchedulerTest, SameLinkTwiceInOneBatchHandsEachItsOwnAnswer) {
    int asked = 0;
    TestHttpServer server(io.get_executor(), [&](const ReceivedRequest&) {
        return Reply{200, std::to_string(++asked), {}};
    });
    int done = 0;
    for (int i = 0; i < 2; ++i) {
        asio::co_spawn(io, scheduler.async_req(server.url("/same"), recording()),
                       [&](std::exception_ptr e) { done += e ? 100 : 1; });
    }
    test::run_until(io, [&] { return done >= 2; });
    EXPECT_EQ(done, 2);
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_NE(handled[0].body, handled[1].body);
}

struct FaultCase {
    const char* name;
    Fault fault;
    const char* logged;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class SchedulerFaults : public SchedulerTest, public testing::WithParamInterface<FaultCase> {};

// The first reply breaks with the case's fault after part of a 5000-byte body; the request is
// logged with an error line and fetched again.
TEST_P(SchedulerFaults, BrokenTransferIsLoggedAndFetchedAgain) {
    int asked = 0;
    TestHttpServer server(io.get_executor(), [&](const ReceivedRequest&) {
        return ++asked == 1 ? Reply{200, std::string(5000, 'x'), {}, GetParam().fault}
                            : Reply{200, "whole", {}};
    });
    request(server.url("/img.jpg"), recording());
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].body, "whole");
    EXPECT_NE(log_text().find(GetParam().logged), std::string::npos) << log_text();
}

INSTANTIATE_TEST_SUITE_P(Cases, SchedulerFaults,
                         testing::Values(FaultCase{"ClosedMidBody", Fault::close_mid_body,
                                                   " - INFO - error: ClientPayloadError\r\n"},
                                         FaultCase{"ClosedBeforeAnswer", Fault::close_before_answer,
                                                   " - INFO - error: ServerDisconnectedError\r\n"},
                                         FaultCase{"Reset", Fault::reset,
                                                   " - INFO - Connection reset by peer"}),
                         [](const auto& info) { return info.param.name; });

// An Error thrown by the handler counts like a failed pass: the link is fetched again and nothing
// is logged.
TEST_F(SchedulerTest, HandlerErrorFetchesTheLinkAgain) {
    TestHttpServer server(io.get_executor(), [](const ReceivedRequest&) { return Reply{}; });
    int calls = 0;
    request(server.url("/album"), [&](Response) -> asio::awaitable<void> {
        if (++calls == 1) {
            throw Error("página ilegível");
        }
        co_return;
    });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(log_text(), "");
}

struct FatalCase {
    const char* name;
    const char* link;  // empty: the test server's link
    std::function<void(std::string& run_error)> handler_work;
    const char* run_error;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FatalCase& c, std::ostream* os) {
    *os << c.name;
}

class SchedulerFatal : public SchedulerTest, public testing::WithParamInterface<FatalCase> {};

// In FromHandler the handler sets run_error and throws itself. A malformed link and a full-disk
// filesystem_error are turned by the scheduler into run_error text and a FatalException. At most
// one request reaches the server.
TEST_P(SchedulerFatal, EndsTheRequestWithTheRunError) {
    TestHttpServer server(io.get_executor(), [](const ReceivedRequest&) { return Reply{}; });
    const auto& c = GetParam();
    // Checks the first character, so an empty link means the test server's link.
    const std::string url = *c.link ? c.link : server.url("/x");
    EXPECT_THROW(request(url,
                         [&](Response) -> asio::awaitable<void> {
                             c.handler_work(run_error);
                             co_return;
                         }),
                 FatalException);
    EXPECT_EQ(run_error, c.run_error);
    EXPECT_LE(server.requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SchedulerFatal,
    testing::Values(FatalCase{"FromHandler", "",
                              [](std::string& error) {
                                  error = "álbum sem itens";
                                  throw FatalException(error);
                              },
                              "álbum sem itens"},
                    FatalCase{"MalformedLink", "http://exa mple.com/", [](std::string&) {},
                              "link inválido!\""},
                    FatalCase{"DiskFull", "",
                              [](std::string&) {
                                  throw std::filesystem::filesystem_error(
                                      "write", "/tmp/x.jpeg",
                                      std::make_error_code(std::errc::no_space_on_device));
                              },
                              "sem espaço no computador para baixar as imagens!\""}),
    [](const auto& info) { return info.param.name; });

// Starts a request that can be cancelled; `outcome` gets its end.
struct Started {
    // Emitting on this signal cancels the spawned request through the bound slot.
    asio::cancellation_signal cancel;
    bool done = false;
    std::exception_ptr error;
};

// The completion handler holds Started by reference, so Started must outlive the io run; the
// caller keeps it in a unique_ptr so its address stays fixed.
void start(asio::io_context& io, RequestScheduler& scheduler, const std::string& url,
           Handler handler, Started& started) {
    asio::co_spawn(io, scheduler.async_req(url, std::move(handler)),
                   asio::bind_cancellation_slot(started.cancel.slot(), [&](std::exception_ptr e) {
                       started.error = e;
                       started.done = true;
                   }));
}

// True only when the request ended with a system_error of operation_aborted; any other exception
// gives false.
bool ended_by_cancellation(const Started& started) {
    try {
        std::rethrow_exception(started.error);
    } catch (const boost::system::system_error& e) {
        return e.code() == asio::error::operation_aborted;
    } catch (...) {
    }
    return false;
}

// Of 121 hanging requests the server sees exactly 120, so the 121st waits for a slot. Cancelling
// it ends it with operation_aborted. Cancelling an in-flight one frees its slot, so "/free" goes
// through and the server count reaches 121. The rest are then cancelled so io can drain, and
// cancellation logs nothing.
TEST_F(SchedulerTest, CancellationEndsRequestsInFlightAndWaitingForASlot) {
    TestHttpServer server(io.get_executor(), [](const ReceivedRequest& r) {
        return Reply{200, "ok", {}, r.target.starts_with("/hang") ? Fault::hang : Fault::none};
    });
    std::vector<std::unique_ptr<Started>> hanging;
    for (int i = 0; i < 121; ++i) {
        hanging.push_back(std::make_unique<Started>());
        start(io, scheduler, server.url("/hang/" + std::to_string(i)), recording(),
              *hanging.back());
    }
    test::run_until(io, [&] { return server.requests().size() == 120; });

    hanging[120]->cancel.emit(asio::cancellation_type::terminal);  // waits for a slot
    test::run_until(io, [&] { return hanging[120]->done; });
    EXPECT_TRUE(ended_by_cancellation(*hanging[120]));

    hanging[0]->cancel.emit(asio::cancellation_type::terminal);  // holds a slot, in flight
    test::run_until(io, [&] { return hanging[0]->done; });
    EXPECT_TRUE(ended_by_cancellation(*hanging[0]));

    request(server.url("/free"), recording());  // gets the slot given back
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(server.requests().size(), 121u);
    for (int i = 1; i < 120; ++i) {
        hanging[i]->cancel.emit(asio::cancellation_type::terminal);
    }
    test::run_until(io, [&] {
        return std::all_of(hanging.begin(), hanging.end(), [](auto& s) { return s->done; });
    });
    EXPECT_EQ(log_text(), "");
}

// The real waits: about half a minute.
TEST_F(SchedulerTest, LinkThatNeverAnswers200IsGivenUpAndTheRequestEndsNormally) {
    TestHttpServer server(io.get_executor(), [](const ReceivedRequest&) {
        return Reply{404, "missing", {}};
    });
    const std::string url = server.url("/gone");
    request(url, recording());
    EXPECT_EQ(server.requests().size(), std::size_t(retry_policy::max_failed_passes));
    EXPECT_TRUE(handled.empty());
    ASSERT_EQ(given_up.links(), std::vector<std::string>{url});
    EXPECT_NE(log_text().find(url), std::string::npos);
    EXPECT_NE(log_text().find("status 404"), std::string::npos);
}

struct WaitCase {
    int failures;
    retry_policy::FailedPass pass;
    std::chrono::milliseconds wait;
};

TEST(RetryPolicy, WaitsGrowAndHonourRetryAfter) {
    const retry_policy::FailedPass status404{false, 404, {}};
    const retry_policy::FailedPass error{true, 0, {}};
    // A status failure waits 500ms, doubling with each failure up to 8s: 4 failures give 500ms ×
    // 2³ = 4s. An error pass waits nothing for the first three failures, then follows the same
    // doubling. Retry-After is honoured for 429 and 503, capped at 60s, and ignored for 404.
    const WaitCase cases[] = {
        {1, status404, 500ms},
        {2, status404, 1s},
        {3, status404, 2s},
        {4, status404, 4s},
        {5, status404, 8s},
        {7, status404, 8s},
        {1, error, 0ms},
        {3, error, 0ms},
        {4, error, 4s},
        {5, error, 8s},
        {1, {false, 429, 5s}, 5s},
        {2, {false, 503, 0s}, 0s},
        {1, {false, 503, 600s}, 60s},
        {1, {false, 404, 5s}, 500ms},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(retry_policy::wait_after(c.failures, c.pass), c.wait)
            << "failures " << c.failures << " status " << c.pass.status;
    }
    // Giving up starts at eight failures.
    EXPECT_FALSE(retry_policy::gives_up(7));
    EXPECT_TRUE(retry_policy::gives_up(8));
}

}  // namespace
}  // namespace fy::engine
