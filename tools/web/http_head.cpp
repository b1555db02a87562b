/*
 * Reads a request head line by line into a method, a target and a header map, then judges whether
 * it can be served. The headers are all read before the first check, since the length and the
 * coding have to be judged together. The checks run in a fixed order, and the first that fails
 * decides the status.
 */
#include "tools/web/http_head.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace webtool {

RequestHead ParseRequestHead(const std::string& head, size_t maxBodyBytes) {
    RequestHead out;
    SeenRequest& req = out.request;
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    {
        std::istringstream first(line);
        first >> req.method >> req.target;
    }
    std::string length, coding;
    bool lengthsDiffer = false;
    while (std::getline(lines, line)) {
        // getline removes only the '\n', so the '\r' of the line ending is still there.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        for (auto& c : name) c = char(std::tolower((unsigned char)c));
        size_t v = line.find_first_not_of(" \t", colon + 1);
        std::string value = v == std::string::npos ? "" : line.substr(v);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
        if (name == "content-length") {
            // Each copy must say the same: which one a peer would believe is anyone's guess.
            if (req.headers.count(name) != 0 && value != length) lengthsDiffer = true;
            length = value;
        }
        if (name == "transfer-encoding") coding = value;
        // Stored only now, because the count above must tell whether an earlier copy exists; a
        // repeated name keeps its last value.
        req.headers[name] = value;
    }
    if (req.method.empty() || req.target.empty()) {
        out.refusal = 400;
        return out;
    }
    if (!coding.empty()) {
        std::string lower = coding;
        for (auto& c : lower) c = char(std::tolower((unsigned char)c));
        out.refusal = req.headers.count("content-length") != 0 ? 400 : lower == "chunked" ? 411 : 501;
        return out;
    }
    if (lengthsDiffer) {
        out.refusal = 400;
        return out;
    }
    if (req.headers.count("content-length") != 0) {
        // Only digits pass, because strtoul would also accept a sign or leading blanks. The limit
        // of 12 digits keeps the number within a 64-bit unsigned long.
        if (length.empty() || length.size() > 12 || length.find_first_not_of("0123456789") != std::string::npos) {
            out.refusal = 413;
            return out;
        }
        out.bodyLength = std::strtoul(length.c_str(), nullptr, 10);
        if (out.bodyLength > maxBodyBytes) out.refusal = 413;
    }
    return out;
}

const char* ReasonPhrase(int code) {
    switch (code) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    }
    return code < 400 ? "OK" : "Error";
}

}  // namespace webtool
