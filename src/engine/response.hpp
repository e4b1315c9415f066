#pragma once

#include <functional>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace fy::engine {

// The category a listing page was requested for: (category title, category id).
struct CategoryPair {
    std::string title;
    std::string id;
};

// What the scheduler hands to a handler for a status-200 answer.
struct Response {
    std::string body;  // raw bytes; page handlers read it as text
    long status = 200;
    std::string url;  // the link exactly as requested
    std::optional<CategoryPair> category;
};

// A handler may raise FatalException (after setting the run error) to end the run; any other
// error makes the scheduler fetch the link again.
using Handler = std::function<boost::asio::awaitable<void>(Response)>;

}  // namespace fy::engine

#include <string_view>
#include <vector>

namespace fy::engine {

// Links whose answer never became usable and were given up after bounded attempts. Each is
// written to the run log when added; the completion screen reports how many there were.
class GivenUpLinks {
  public:
    void add(std::string link, std::string_view reason);
    std::size_t size() const { return links_.size(); }
    const std::vector<std::string>& links() const { return links_; }

  private:
    std::vector<std::string> links_;
};

}  // namespace fy::engine
