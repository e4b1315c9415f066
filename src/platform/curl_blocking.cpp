#include <curl/curl.h>

#include <memory>

#include "platform/curl_error.hpp"
#include "platform/http.hpp"

// The one blocking request of the program (the notice check), on a curl easy handle.
namespace fy::platform {

namespace {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

TransferFacts facts_of(CURLcode code, CURL* handle, const std::string& url,
                       const char* error_text) {
    TransferFacts facts;
    facts.code = code;
    facts.url = url;
    facts.detail = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &facts.os_errno);
    curl_off_t connect_time = 0;
    facts.connected =
        curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connect_time) == CURLE_OK &&
        connect_time > 0;
    // Once connected, only the overall bound is left to run out.
    facts.total_elapsed = facts.connected;
    return facts;
}

void configure(CURL* handle, const std::string& url, const std::string& ca_file,
               std::chrono::seconds connect_timeout, std::chrono::seconds answer_timeout,
               std::string& body, char* error_text) {
    set_option(handle, CURLOPT_URL, url.c_str());
    set_option(handle, CURLOPT_PROTOCOLS_STR, "https");
    set_option(handle, CURLOPT_NOSIGNAL, 1L);
    set_option(handle, CURLOPT_ERRORBUFFER, error_text);
    // Trust the bundle carried with the program and nothing from the system.
    trust_only(handle, ca_file);
    set_option(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connect_timeout.count()));
    // The answer wait starts once connected, so the whole transfer is bounded by both together.
    set_option(handle, CURLOPT_TIMEOUT,
               static_cast<long>((connect_timeout + answer_timeout).count()));
    set_option(handle, CURLOPT_ACCEPT_ENCODING, "");
    set_option(handle, CURLOPT_WRITEFUNCTION, append_body);
    set_option(handle, CURLOPT_WRITEDATA, static_cast<void*>(&body));
}

}  // namespace

HttpResponse blocking_get(const std::string& url, const std::string& ca_file,
                          std::chrono::seconds connect_timeout,
                          std::chrono::seconds answer_timeout) {
    const EasyHandle handle(curl_easy_init());
    if (!handle) {
        throw HttpError(HttpFailure::other, "cliente HTTP indisponível");
    }
    HttpResponse response;
    char error_text[CURL_ERROR_SIZE] = {};
    configure(handle.get(), url, ca_file, connect_timeout, answer_timeout, response.body,
              error_text);
    if (const CURLcode code = curl_easy_perform(handle.get()); code != CURLE_OK) {
        throw transfer_error(facts_of(code, handle.get(), url, error_text));
    }
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

}  // namespace fy::platform
