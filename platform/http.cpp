#include "platform/http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <mutex>

#include "platform/shell.h"

namespace plat {
namespace {

// libcurl is opened with the first fetch, not with the program: it and the two dozen libraries
// it pulls in would otherwise be mapped and relocated before main() on every start.
struct CurlLibrary {
    decltype(&curl_global_init) globalInit;
    decltype(&curl_easy_init) init;
    decltype(&curl_easy_setopt) setopt;
    decltype(&curl_easy_perform) perform;
    decltype(&curl_easy_getinfo) getinfo;
    decltype(&curl_easy_strerror) strerror;
    decltype(&curl_easy_cleanup) cleanup;
    decltype(&curl_slist_append) slistAppend;
    decltype(&curl_slist_free_all) slistFreeAll;
};

template <typename Fn>
bool Find(void* lib, const char* name, Fn* out) {
    *out = reinterpret_cast<Fn>(dlsym(lib, name));
    return *out != nullptr;
}

// Loaded and initialised once per process (it stays loaded); null when it cannot be.
const CurlLibrary* EnsureCurl() {
    static const CurlLibrary* const api = []() -> const CurlLibrary* {
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return nullptr;
        static CurlLibrary c;
        const bool ok = Find(lib, "curl_global_init", &c.globalInit) && Find(lib, "curl_easy_init", &c.init) &&
                        Find(lib, "curl_easy_setopt", &c.setopt) && Find(lib, "curl_easy_perform", &c.perform) &&
                        Find(lib, "curl_easy_getinfo", &c.getinfo) && Find(lib, "curl_easy_strerror", &c.strerror) &&
                        Find(lib, "curl_easy_cleanup", &c.cleanup) && Find(lib, "curl_slist_append", &c.slistAppend) &&
                        Find(lib, "curl_slist_free_all", &c.slistFreeAll);
        if (!ok || c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
        return &c;
    }();
    return api;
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
    if (t->body->size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    t->body->append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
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
    const CurlLibrary* api = EnsureCurl();
    if (!api) {
        out.error = "the web library (libcurl) cannot be loaded";
        return out;
    }
    CURL* curl = api->init();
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
        headers = api->slistAppend(headers, (name + ": " + value).c_str());
    }
    api->setopt(curl, CURLOPT_URL, request.url.c_str());
    api->setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    api->setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api->setopt(curl, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
    api->setopt(curl, CURLOPT_MAXREDIRS, long(request.maxRedirects));
    api->setopt(curl, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
    api->setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    api->setopt(curl, CURLOPT_WRITEDATA, &t);
    api->setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    api->setopt(curl, CURLOPT_XFERINFODATA, &t);
    api->setopt(curl, CURLOPT_NOPROGRESS, 0L);
    api->setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBytes));
    if (headers) api->setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (post) {
        api->setopt(curl, CURLOPT_POST, 1L);
        api->setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        api->setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }

    CURLcode rc = api->perform(curl);
    if (rc == CURLE_OK) {
        out.status = HttpStatus::kOk;
        api->getinfo(curl, CURLINFO_RESPONSE_CODE, &out.code);
        const char* type = nullptr;
        if (api->getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) out.contentType = type;
        const char* redirect = nullptr;
        if (request.maxRedirects <= 0 && api->getinfo(curl, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
            out.redirectUrl = redirect;
        const char* final = nullptr;
        if (api->getinfo(curl, CURLINFO_EFFECTIVE_URL, &final) == CURLE_OK && final) out.finalUrl = final;
        out.body = std::move(body);
    } else if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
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
        out.error = api->strerror(rc);
    }
    api->slistFreeAll(headers);
    api->cleanup(curl);
    return out;
}

bool HttpGet(const std::string& url, uint32_t timeoutMs, size_t maxBytes, std::string* body) {
    HttpRequest req;
    req.url = url;
    req.timeoutMs = timeoutMs;
    req.maxBytes = maxBytes;
    HttpResponse r = HttpFetch(req);
    if (r.status != HttpStatus::kOk || r.code < 200 || r.code > 299) return false;
    if (body) *body = std::move(r.body);
    return true;
}

}  // namespace plat
