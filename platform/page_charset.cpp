/*
 * Finds the charset a web page declares and turns GBK-family pages into UTF-8. PageToUtf8 asks
 * DeclaredCharset, which searches the header text first and the page's meta tags only when the
 * header names none; both searches go through CharsetAfter on lower-cased text. No state is
 * shared, and a page that declares nothing is returned unchanged.
 */
#include "platform/page_charset.h"

#include <algorithm>
#include <cctype>

#include "platform/textcodec.h"

namespace plat {

namespace {

// Browsers look for the meta declaration in the first 1024 bytes only.
constexpr size_t kMetaScanBytes = 1024;

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The value after "charset=" in s (already lower-cased), ended by a quote, ';', '>', '/' or blank.
std::string CharsetAfter(const std::string& s, size_t from) {
    size_t at = s.find("charset", from);
    while (at != std::string::npos) {
        size_t p = at + 7;
        while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p]))) ++p;
        if (p < s.size() && s[p] == '=') {
            ++p;
            while (p < s.size() && (std::isspace(static_cast<unsigned char>(s[p])) || s[p] == '"' || s[p] == '\'')) ++p;
            size_t end = p;
            while (end < s.size() && (std::isalnum(static_cast<unsigned char>(s[end])) || s[end] == '-' ||
                                      s[end] == '_' || s[end] == ':' || s[end] == '.'))
                ++end;
            // An empty value, as in "charset=;", is passed over and the search goes on to the next
            // "charset".
            if (end > p) return s.substr(p, end - p);
        }
        at = s.find("charset", at + 7);
    }
    return {};
}

// Matches exact lower-case names, so it relies on DeclaredCharset having folded "GBK" to "gbk".
bool IsGbkFamily(const std::string& charset) {
    return charset == "gbk" || charset == "gb2312" || charset == "gb18030" || charset == "cp936" ||
           charset == "x-gbk" || charset == "euc-cn" || charset == "windows-936";
}

}  // namespace

std::string DeclaredCharset(const std::string& contentType, const std::string& html) {
    std::string fromHeader = CharsetAfter(Lower(contentType), 0);
    if (!fromHeader.empty()) return fromHeader;
    const std::string head = Lower(html.substr(0, std::min(html.size(), kMetaScanBytes)));
    size_t meta = head.find("<meta");
    while (meta != std::string::npos) {
        const size_t end = head.find('>', meta);
        // When no '>' falls within the scanned bytes, the tag runs to the end of head, so a
        // charset before the cut is still found.
        const std::string tag = head.substr(meta, end == std::string::npos ? std::string::npos : end - meta);
        std::string found = CharsetAfter(tag, 0);
        if (!found.empty()) return found;
        meta = head.find("<meta", meta + 5);
    }
    return {};
}

std::string PageToUtf8(const std::string& contentType, const std::string& html) {
    return IsGbkFamily(DeclaredCharset(contentType, html)) ? GbkToUtf8(html) : html;
}

}  // namespace plat
