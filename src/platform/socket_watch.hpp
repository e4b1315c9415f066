#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/system/error_code.hpp>

// Readiness of a socket that another library owns, watched on the Asio loop. One implementation
// per system.
namespace fy::platform {

class SocketWatch {
  public:
    using Native = std::intptr_t;
    using Callback = std::function<void(boost::system::error_code)>;

    SocketWatch(boost::asio::any_io_executor executor, Native socket);
    // Stops watching and cancels the waits; the socket itself stays open for its owner.
    ~SocketWatch();
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

    void wait_readable(Callback done);
    void wait_writable(Callback done);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Whether a system error number reported for a socket means that the peer reset the connection.
bool is_connection_reset(long os_errno);

}  // namespace fy::platform
