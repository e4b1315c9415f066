#pragma once

#include <string>

#include <curl/curl.h>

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

// Sets one option of an easy handle; a refusal is an error, never ignored.
template <typename Value>
void set_option(CURL* easy, CURLoption option, Value value) {
    if (const CURLcode code = curl_easy_setopt(easy, option, value); code != CURLE_OK) {
        throw HttpError(HttpFailure::other,
                        std::string("opção do cliente HTTP recusada: ") + curl_easy_strerror(code));
    }
}

// Server certificates and host names are checked against `ca_file` and nothing else.
void trust_only(CURL* easy, const std::string& ca_file);

}  // namespace fy::platform
