// Fetching web pages and files over HTTP(S) with a time-out and a size cap. Any thread may call;
// the call blocks until the answer, the time-out, the cap or the abort flag ends it.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plat {

struct HttpRequest {
    std::string url;             // http:// or https:// only
    std::string method = "GET";  // "GET" or "POST"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;                          // POST data
    uint32_t timeoutMs = 10000;                // the whole transfer
    size_t maxBytes = 1 << 20;                 // a longer body fails with kTooLarge
    int maxRedirects = 5;                      // redirects stay on http/https
    const std::atomic<bool>* abort = nullptr;  // set by another thread to end the call
};

enum class HttpStatus {
    kOk,      // a complete answer arrived (any HTTP status code; see code)
    kBadUrl,  // not an http/https URL, or a method other than GET/POST
    kTimeout,
    kTooLarge,
    kAborted,
    kFailed,  // could not connect, protocol error, ...
};

struct HttpResponse {
    HttpStatus status = HttpStatus::kFailed;
    long code = 0;     // the HTTP status code when status is kOk
    std::string body;  // empty unless kOk
    std::string contentType;
    std::string finalUrl;     // after redirects
    std::string redirectUrl;  // with maxRedirects 0: where a 3xx answer points (absolute), else empty
    std::string error;        // a short text for the log when not kOk
};

HttpResponse HttpFetch(const HttpRequest& request);

// The common case: GET, and true only for a complete 2xx answer.
bool HttpGet(const std::string& url, uint32_t timeoutMs, size_t maxBytes, std::string* body);

}  // namespace plat
