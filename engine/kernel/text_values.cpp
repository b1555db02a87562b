/*
 * Turns setting and list text into numbers, flags and parts, and formats a play time. Both list
 * splitters share SplitCommas and differ only in the entry they append.
 */
#include "engine/kernel/text_values.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

int32_t ParseInt(const char* text) {
    if (!text) return 0;
    // strtol rather than atoi: atoi is undefined on overflow; clamp like a 32-bit reader.
    long long v = std::strtoll(text, nullptr, 10);
    // "3000000000" becomes INT32_MAX; text beyond 64 bits is already held at the long long limits
    // by strtoll and clamps the same way.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

std::string UnquoteString(const std::string& text) {
    size_t first = text.find('"');
    size_t last = text.rfind('"');
    // One quote makes first equal last, so the text comes back unchanged; two adjacent quotes give
    // an empty string.
    if (first == std::string::npos || first == last) return text;
    return text.substr(first + 1, last - first - 1);
}

int32_t StringValue::AsBool() const {
    if (m_text == "TRUE") return 1;
    if (m_text == "FALSE") return 0;
    return AsInt();
}

namespace {
template <class F>
void SplitCommas(const char* text, F add) {
    // Null adds nothing. "a,,b," adds "a", "" and "b"; "," adds one empty part.
    if (!text) return;
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p == ',') {
            add(std::string(start, p));
            start = p + 1;
        } else if (*p == 0) {
            if (p != start) add(std::string(start, p));
            return;
        }
    }
}
}  // namespace

size_t SplitTextList(const char* text, std::vector<std::string>& list) {
    SplitCommas(text, [&](std::string s) { list.push_back(std::move(s)); });
    return list.size();
}

size_t SplitValueList(const char* text, std::vector<StringValue>& list) {
    SplitCommas(text, [&](std::string s) { list.emplace_back(std::move(s), 5, 0); });
    return list.size();
}

std::string FormatPlayTime(uint32_t ms) {
    char buf[32];
    // Part seconds are cut off: 3600000 gives "60:00" and 3661000 gives "01:01:01".
    if (ms <= 3600000u)
        std::snprintf(buf, sizeof buf, "%02u:%02u", ms / 60000u, ms / 1000u % 60u);
    else
        std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", ms / 3600000u, ms / 60000u % 60u, ms / 1000u % 60u);
    return buf;
}
