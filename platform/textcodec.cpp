#include "platform/textcodec.h"

#include <cerrno>
#include <iconv.h>

namespace plat {
namespace {

enum class From { Gbk, Utf8 };

bool IsGbkTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// Bytes to skip past one bad input character, so the rest stays in step.
size_t BadGbkLength(const unsigned char* p, size_t left) {
    if (left >= 2 && IsGbkLeadByte(p[0]) && IsGbkTrailByte(p[1])) return 2;  // well formed but unmapped
    return 1;
}

size_t BadUtf8Length(const unsigned char* p, size_t left) {
    size_t n = 1;
    if (p[0] >= 0xC2 && p[0] <= 0xDF)
        n = 2;
    else if (p[0] >= 0xE0 && p[0] <= 0xEF)
        n = 3;
    else if (p[0] >= 0xF0 && p[0] <= 0xF4)
        n = 4;
    if (n > left) return 1;
    for (size_t i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) return 1;
    return n;  // a whole character that the target cannot hold
}

// One iconv descriptor per direction and thread: descriptors carry state and are not shareable.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (Valid()) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts `in` into `out`. Strict: false at the first bad character. Lenient: replaces it.
    bool Run(std::string_view in, std::string& out, From from, bool strict) {
        out.clear();
        const std::string_view replacement = from == From::Gbk ? "\xEF\xBF\xBD" : "?";
        if (!Valid()) {
            if (strict) return false;
            for (unsigned char c : in) out += c < 0x80 ? static_cast<char>(c) : '?';
            return true;
        }
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* inp = const_cast<char*>(in.data());  // iconv does not write through it
        size_t inLeft = in.size();
        char buf[1024];
        while (inLeft > 0) {
            char* outp = buf;
            size_t outLeft = sizeof buf;
            const size_t r = iconv(m_cd, &inp, &inLeft, &outp, &outLeft);
            out.append(buf, static_cast<size_t>(outp - buf));
            if (r != static_cast<size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            if (strict) return false;
            out += replacement;
            if (errno == EINVAL) break;  // truncated character at the end of the input
            const auto* p = reinterpret_cast<const unsigned char*>(inp);
            const size_t skip = from == From::Gbk ? BadGbkLength(p, inLeft) : BadUtf8Length(p, inLeft);
            inp += skip;
            inLeft -= skip;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return true;
    }

private:
    iconv_t m_cd;
};

Converter& GbkToUtf8Converter() {
    thread_local Converter c("UTF-8", "CP936");
    return c;
}

Converter& Utf8ToGbkConverter() {
    thread_local Converter c("CP936", "UTF-8");
    return c;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
    std::string out;
    GbkToUtf8Converter().Run(gbk, out, From::Gbk, false);
    return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
    std::string out;
    Utf8ToGbkConverter().Run(utf8, out, From::Utf8, false);
    return out;
}

std::optional<std::string> GbkToUtf8Strict(std::string_view gbk) {
    std::string out;
    if (!GbkToUtf8Converter().Run(gbk, out, From::Gbk, true)) return std::nullopt;
    return out;
}

std::optional<std::string> Utf8ToGbkStrict(std::string_view utf8) {
    std::string out;
    if (!Utf8ToGbkConverter().Run(utf8, out, From::Utf8, true)) return std::nullopt;
    return out;
}

std::size_t GbkFitLength(std::string_view gbk, std::size_t maxBytes) {
    std::size_t i = 0;
    while (i < gbk.size()) {
        const std::size_t n = IsGbkLeadByte(static_cast<unsigned char>(gbk[i])) ? 2 : 1;
        // A lone lead byte at the end would make a GBK walker step over the terminator.
        if (i + n > maxBytes || i + n > gbk.size()) break;
        i += n;
    }
    return i;
}

}  // namespace plat
