#pragma once

#include <string>

#include "platform/http.hpp"

// The one place where libcurl's result codes become HttpFailure kinds.
namespace fy::platform {

// What is known about a failed transfer when it ends.
struct TransferFacts {
    int code = 0;  // CURLcode
    std::string url;
    std::string detail;      // curl's own description of the failure
    long os_errno = 0;       // CURLINFO_OS_ERRNO
    bool connected = false;  // the request was sent on a set-up connection
    bool total_elapsed = false;
};

HttpError transfer_error(const TransferFacts& facts);

}  // namespace fy::platform
