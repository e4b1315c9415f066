/*
 * Runs get_pages against a local plain-HTTP server to check retrying and page discovery end to
 * end. ScriptedServer accepts connections on an OS-chosen loopback port, reads each request header
 * and answers from its script in order, repeating the last answer after that; served() counts
 * answered connections. probe() spawns get_pages on the same io_context, runs it until the
 * completion handler stops the context, and rethrows any exception so failures reach the test.
 */
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "engine/listing.hpp"

namespace asio = boost::asio;

namespace fy::engine {
namespace {

struct Answer {
    int status;
    std::string body;
};

// Plain HTTP on a loopback port, one scripted answer per connection (the last one repeats).
class ScriptedServer {
  public:
    // Port 0 lets the OS pick a free port; the detached serve loop only makes progress while the
    // test runs the context.
    ScriptedServer(asio::io_context& context, std::vector<Answer> answers)
        : acceptor_(context, {asio::ip::address_v4::loopback(), 0}), answers_(std::move(answers)) {
        asio::co_spawn(context, serve(), asio::detached);
    }

    std::string link(const std::string& target) const {
        return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + target;
    }
    int served() const { return served_; }

  private:
    asio::awaitable<void> serve() {
        for (;;) {
            auto socket = co_await acceptor_.async_accept(asio::use_awaitable);
            std::string request;
            co_await asio::async_read_until(socket, asio::dynamic_buffer(request), "\r\n\r\n",
                                            asio::use_awaitable);
            // served_ is post-incremented, so the first connection gets answers_[0]; min clamps
            // the index, so with three answers the fourth and later connections all get
            // answers_[2]. answers_ must not be empty.
            const Answer& answer = answers_[std::min<std::size_t>(served_++, answers_.size() - 1)];
            // Content-Length together with Connection: close lets the client read exactly the
            // body; the reason phrase is never checked.
            const std::string reply =
                "HTTP/1.1 " + std::to_string(answer.status) +
                " X\r\nContent-Length: " + std::to_string(answer.body.size()) +
                "\r\nConnection: close\r\n\r\n" + answer.body;
            co_await asio::async_write(socket, asio::buffer(reply), asio::use_awaitable);
        }
    }

    asio::ip::tcp::acceptor acceptor_;
    std::vector<Answer> answers_;
    int served_ = 0;
};

std::optional<ListingPages> probe(asio::io_context& context, const std::string& link, bool category,
                                  GivenUpLinks& given_up) {
    std::optional<ListingPages> result;
    std::exception_ptr failure;
    asio::co_spawn(context,
                   get_pages(link, category, "/etc/ssl/certs/ca-certificates.crt", given_up),
                   [&](std::exception_ptr e, std::optional<ListingPages> pages) {
                       failure = e;
                       result = std::move(pages);
                       // Stopping the context ends run() even though the accept loop is still
                       // waiting for another connection.
                       context.stop();
                   });
    context.run();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return result;
}

const char* const kThreePages =
    "<h2 class='alert__title'>Bolsas 'top'</h2>"
    "<form class='pagination__jumpwrap'><input name='page' max='3'></form>";

// The 503 and the page without a title each fail an attempt, so the third connection succeeds.
// Quotes are dropped from the title, max='3' yields three links derived from the first one, and
// given_up stays empty because the link finally worked.
TEST(GetPagesTest, RetriesUntilAnswerAndReadsPages) {
    asio::io_context context;
    ScriptedServer server(context, {{503, "busy"}, {200, "<p>"}, {200, kThreePages}});
    GivenUpLinks given_up;
    const std::string first = server.link("/categories/7?page=1");
    // The second answer is not a category page (no title): an error inside the attempt.
    const auto result = probe(context, first, true, given_up);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->pages, (std::vector<std::string>{first, server.link("/categories/7?page=2"),
                                                       server.link("/categories/7?page=3")}));
    EXPECT_EQ(result->category_title, "Bolsas top");
    EXPECT_EQ(server.served(), 3);
    EXPECT_EQ(given_up.size(), 0u);
}

// The empty-listing marker yields nullopt from a single answer and is not counted as giving up.
TEST(GetPagesTest, EmptyListingGivesNothing) {
    asio::io_context context;
    ScriptedServer server(context, {{200, "<div class='empty_emptymain'></div>"}});
    GivenUpLinks given_up;
    EXPECT_EQ(probe(context, server.link("/albums?tab=gallery&page=1"), false, given_up),
              std::nullopt);
    EXPECT_EQ(given_up.size(), 0u);
}

}  // namespace
}  // namespace fy::engine
