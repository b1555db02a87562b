// The head of a request to the page server: what it asks for, and whether it can be served as
// the server serves (one request per connection, a body only with one Content-Length).
#pragma once
#include <cstddef>
#include <map>
#include <string>

namespace webtool {

struct SeenRequest {
    std::string method;
    std::string target;                          // path and query as sent
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

struct RequestHead {
    SeenRequest request;    // without its body
    size_t bodyLength = 0;  // the bytes of body that follow the head
    int refusal = 0;        // 0: to be served; else the status it is answered with
};

// head: the bytes up to and including the blank line. Refused: a request line without a method
// and a target (400); a Transfer-Encoding (chunked 411, as a length is required; any other 501);
// Content-Length headers that disagree or come with a Transfer-Encoding (400); a length that is
// not decimal digits or is past maxBodyBytes (413).
RequestHead ParseRequestHead(const std::string& head, size_t maxBodyBytes);

// The reason phrase of a status the server sends ("OK" or "Error" for others).
const char* ReasonPhrase(int code);

}  // namespace webtool
