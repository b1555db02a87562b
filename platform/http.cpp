/*
 * Runs one blocking HTTP or HTTPS request on libcurl and reports the outcome as a status plus the
 * answer. HttpFetch turns away a bad request early, makes a handle for this call alone and lets
 * curl call back into OnData and OnProgress. Both work on the Transfer on its stack: one collects
 * the body under a size cap, the other watches the abort flag. HttpGet wraps this for callers that
 * want only the body of a 2xx answer.
 */
#include "platform/http.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <mutex>

#include "platform/shell.h"

namespace plat {
namespace {

// Global set-up must finish before a handle is made; call_once makes other threads wait for the
// first caller.
void EnsureCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    std::string* body;
    size_t maxBytes;
    bool tooLarge = false;
    const std::atomic<bool>* abort;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // A body of exactly maxBytes passes: with a cap of 100 and 90 bytes held, 10 more fit and 11
    // end the transfer.
    if (t->body->size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    t->body->append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // Anything but 0 makes curl_easy_perform return CURLE_ABORTED_BY_CALLBACK. A null flag means
    // the request cannot be aborted.
    return t->abort && t->abort->load() ? 1 : 0;
}

}  // namespace

HttpResponse HttpFetch(const HttpRequest& request) {
    HttpResponse out;
    const bool post = request.method == "POST";
    if (!IsWebUrl(request.url) || (!post && request.method != "GET")) {
        out.status = HttpStatus::kBadUrl;
        out.error = "not an http/https URL or method";
        return out;
    }
    if (request.abort && request.abort->load()) {
        out.status = HttpStatus::kAborted;
        return out;
    }
    EnsureCurl();
    CURL* curl = curl_easy_init();
    if (!curl) {
        out.error = "no transfer handle";
        return out;
    }
    std::string body;
    Transfer t{&body, request.maxBytes, false, request.abort};
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) {
        // A name or value with a line break could smuggle further headers in.
        if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            continue;
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    }
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // With no redirects allowed, a 3xx answer comes back as it is and its target goes to
    // redirectUrl.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(request.maxRedirects));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
    // Timeouts must not rely on signals, which act on the whole process, when fetches run on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // Without this curl would not call OnProgress, and an abort would go unnoticed during the
    // transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // Refuses early when the announced length is over the cap; OnData catches answers that
    // announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBytes));
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // curl keeps this pointer without copying, so request.body must stay unchanged until the
        // transfer ends. The explicit size lets it contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }

    CURLcode rc = curl_easy_perform(curl);
    // A completed exchange counts as kOk even with a 404; callers judge by code.
    if (rc == CURLE_OK) {
        out.status = HttpStatus::kOk;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.code);
        // The strings curl returns belong to the handle, so they are copied before the clean-up.
        const char* type = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) out.contentType = type;
        const char* redirect = nullptr;
        if (request.maxRedirects <= 0 && curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK &&
            redirect)
            out.redirectUrl = redirect;
        const char* final = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &final) == CURLE_OK && final) out.finalUrl = final;
        out.body = std::move(body);
    } else if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        // OnData's refusal reaches here as a plain write error, so tooLarge is what tells it from
        // other failures.
        out.status = HttpStatus::kTooLarge;
        out.error = "answer larger than the cap";
    } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
        out.status = HttpStatus::kAborted;
        out.error = "aborted";
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        out.status = HttpStatus::kTimeout;
        out.error = "timed out";
    } else {
        out.status = HttpStatus::kFailed;
        out.error = curl_easy_strerror(rc);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Fetches run on worker threads that hand their result over and end detached: the thread's
    // TLS library state goes now, not at a thread exit the program may not wait for.
    OPENSSL_thread_stop();
    return out;
}

bool HttpGet(const std::string& url, uint32_t timeoutMs, size_t maxBytes, std::string* body) {
    HttpRequest req;
    req.url = url;
    req.timeoutMs = timeoutMs;
    req.maxBytes = maxBytes;
    HttpResponse r = HttpFetch(req);
    // On failure *body keeps its old content.
    if (r.status != HttpStatus::kOk || r.code < 200 || r.code > 299) return false;
    if (body) *body = std::move(r.body);
    return true;
}

}  // namespace plat
