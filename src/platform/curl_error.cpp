/*
 * Turns what is known about a failed libcurl transfer into an HttpError for both HTTP clients, and
 * limits certificate trust to one bundle file. failure_of picks the HttpFailure kind from the
 * CURLcode. A timeout is refined by whether a connection was made, and a socket error by its errno
 * and curl's text. message_of then chooses the message for that kind.
 */
#include "platform/curl_error.hpp"

#include <curl/curl.h>

#include "platform/socket_watch.hpp"

namespace fy::platform {

namespace {

// Not connected gives a connect timeout, and connected past the overall bound gives a total
// timeout. Connected within that bound leaves the read timeout as the only cause.
HttpFailure timeout_kind(const TransferFacts& facts) {
    if (!facts.connected) {
        return HttpFailure::connect_timeout;
    }
    return facts.total_elapsed ? HttpFailure::total_timeout : HttpFailure::read_timeout;
}

// A broken socket: reset by the peer, a broken chunked body, or the server went away.
HttpFailure socket_failure(const TransferFacts& facts) {
    if (is_connection_reset(facts.os_errno)) {
        return HttpFailure::connection_reset;
    }
    // Matching "hunked" finds both "Chunked" and "chunked" without folding case.
    if (facts.detail.find("hunked") != std::string::npos) {
        return HttpFailure::payload;
    }
    return HttpFailure::server_disconnected;
}

HttpFailure failure_of(const TransferFacts& facts) {
    switch (static_cast<CURLcode>(facts.code)) {
        case CURLE_OPERATION_TIMEDOUT:
            return timeout_kind(facts);
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return HttpFailure::connect_failed;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            return socket_failure(facts);
        case CURLE_GOT_NOTHING:
            return HttpFailure::server_disconnected;
        case CURLE_PARTIAL_FILE:
        case CURLE_BAD_CONTENT_ENCODING:
            return HttpFailure::payload;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return HttpFailure::malformed_url;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED:
            return HttpFailure::tls;
        // Codes not listed, a write-callback failure for example, become HttpFailure::other.
        default:
            return HttpFailure::other;
    }
}

std::string message_of(HttpFailure failure, const TransferFacts& facts) {
    switch (failure) {
        case HttpFailure::connect_failed:
            return "Connect call failed: " + facts.detail;
        case HttpFailure::connection_reset:
            return "Connection reset by peer: " + facts.detail;
        case HttpFailure::malformed_url:
            // The link alone, as the client that refused it would name it.
            return facts.url;
        default:
            return facts.detail;
    }
}

}  // namespace

HttpError transfer_error(const TransferFacts& facts) {
    const HttpFailure failure = failure_of(facts);
    return HttpError(failure, message_of(failure, facts));
}

void trust_only(CURL* easy, const std::string& ca_file) {
    set_option(easy, CURLOPT_CAINFO, ca_file.c_str());
    // With CAPATH cleared no certificate directory is searched, and VERIFYHOST 2 below also
    // requires the certificate to name the host.
    set_option(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));  // no system store
    set_option(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    set_option(easy, CURLOPT_SSL_VERIFYHOST, 2L);
}

}  // namespace fy::platform
