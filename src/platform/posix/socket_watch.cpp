/*
 * Watches a socket owned by another library by wrapping its descriptor in an Asio
 * stream_descriptor. Each wait_readable or wait_writable call starts one async_wait, whose
 * callback gets the error code. The destructor releases the descriptor instead of closing it.
 */
#include "platform/socket_watch.hpp"

#include <cerrno>

#include <boost/asio/posix/stream_descriptor.hpp>

namespace fy::platform {

struct SocketWatch::Impl {
    boost::asio::posix::stream_descriptor descriptor;
};

SocketWatch::SocketWatch(boost::asio::any_io_executor executor, Native socket)
    : impl_(std::make_unique<Impl>(Impl{
          boost::asio::posix::stream_descriptor(std::move(executor), static_cast<int>(socket))})) {}

SocketWatch::~SocketWatch() {
    // release() cancels the pending waits and leaves the descriptor open.
    impl_->descriptor.release();
}

void SocketWatch::wait_readable(Callback done) {
    impl_->descriptor.async_wait(boost::asio::posix::stream_descriptor::wait_read, std::move(done));
}

void SocketWatch::wait_writable(Callback done) {
    impl_->descriptor.async_wait(boost::asio::posix::stream_descriptor::wait_write,
                                 std::move(done));
}

bool is_connection_reset(long os_errno) {
    return os_errno == ECONNRESET;
}

}  // namespace fy::platform
