// The character set of a fetched web page: what the answer's Content-Type header says, else what a
// <meta> near the top of the page says. Pages of the Chinese platform come as GBK (or GB2312/GB18030)
// as often as UTF-8; the page drawing works on UTF-8. Safe to call from any thread.
#pragma once
#include <string>

namespace plat {

// The declared charset, lower-cased ("gbk", "utf-8"); empty when neither declares one.
std::string DeclaredCharset(const std::string& contentType, const std::string& html);
// The page as UTF-8: a GBK-family page converted (a bad byte becomes U+FFFD); any other page as it is.
std::string PageToUtf8(const std::string& contentType, const std::string& html);

}  // namespace plat
