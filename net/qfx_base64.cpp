/*
 * Converts bytes to Base64 text and back. The Encode overloads share one template, so string and
 * vector output follow the same steps, while the Decode overloads end in the pointer version,
 * which classifies each byte through a 256-entry table built at compile time. Input must not lie
 * in the output container, which is cleared before the input is read. Running out of memory is
 * caught here and answered with 0 and an empty output.
 */
#include "net/qfx_base64.h"

#include <array>
#include <new>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// These markers lie above 63, the highest symbol value, so one table lookup tells a symbol from
// the special cases.
constexpr uint8_t kInvalid = 255;
constexpr uint8_t kSpace = 254;
constexpr uint8_t kPad = 253;

constexpr std::array<uint8_t, 256> MakeDecodeTable() {
    std::array<uint8_t, 256> t{};
    for (auto& v : t) v = kInvalid;
    for (int i = 0; i < 64; ++i) t[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
    t['\t'] = t['\n'] = t['\r'] = t[' '] = kSpace;
    t['='] = kPad;
    return t;
}

constexpr std::array<uint8_t, 256> kDecode = MakeDecodeTable();

template <typename Out>
void EncodeInto(const uint8_t* in, size_t n, Out& out) {
    out.clear();
    // Rounds up to whole groups: 4 input bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((n + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    const size_t rest = n - i;
    // One leftover byte fills two symbols, the second padded with zero bits: "M" (0x4D) becomes
    // "TQ==".
    if (rest == 1) {
        const uint32_t v = uint32_t(in[i]) << 16;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back('=');
        out.push_back('=');
    } else if (rest == 2) {
        const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back('=');
    }
}

// Emits the bytes of a group of `count` symbols (2..4) held in the top bits of v.
void FlushGroup(uint32_t v, int count, std::vector<uint8_t>& out) {
    if (count >= 2) out.push_back(static_cast<uint8_t>(v >> 16));
    if (count >= 3) out.push_back(static_cast<uint8_t>(v >> 8));
    if (count >= 4) out.push_back(static_cast<uint8_t>(v));
}

}  // namespace

int QfxBase64::Encode(const void* data, size_t length, std::string& text) {
    try {
        EncodeInto(static_cast<const uint8_t*>(data), length, text);
        return 1;
    } catch (const std::bad_alloc&) {
        text.clear();
        return 0;
    }
}

int QfxBase64::Encode(const std::vector<uint8_t>& bytes, std::string& text) {
    return Encode(bytes.data(), bytes.size(), text);
}

int QfxBase64::Encode(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out) {
    try {
        EncodeInto(bytes.data(), bytes.size(), out);
        return 1;
    } catch (const std::bad_alloc&) {
        out.clear();
        return 0;
    }
}

int QfxBase64::Decode(const void* data, size_t length, std::vector<uint8_t>& bytes) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    try {
        bytes.clear();
        bytes.reserve(1 + length * 3 / 4);
        uint32_t v = 0;
        int count = 0;
        for (size_t i = 0; i < length; ++i) {
            const uint8_t c = kDecode[in[i]];
            if (c == kSpace) continue;
            if (c == kPad) {
                // A lone symbol holds no whole byte: the data was cut.
                if (count == 1) break;
                // Moves a short group to the top of the 24 bits, where FlushGroup expects it.
                // "QUI=" has count 3, so v shifts by 6 and yields 0x41 0x42. With count 0 nothing
                // is emitted. Whatever follows the "=" is not looked at.
                FlushGroup(v << (6 * (4 - count)), count, bytes);
                return 1;
            }
            if (c == kInvalid) {
                // Any nonzero count makes the check after the loop fail, even if the bad byte came
                // right after a complete group.
                count = -1;
                break;
            }
            v = (v << 6) | c;
            if (++count == 4) {
                FlushGroup(v, 4, bytes);
                v = 0;
                count = 0;
            }
        }
        // Input without "=" succeeds only on a group boundary, so "QUI" fails where "QUI="
        // decodes.
        if (count == 0) return 1;
        bytes.clear();
        return 0;
    } catch (const std::bad_alloc&) {
        bytes.clear();
        return 0;
    }
}

int QfxBase64::Decode(const std::string& text, std::vector<uint8_t>& bytes) {
    return Decode(text.data(), text.size(), bytes);
}

int QfxBase64::Decode(const std::vector<uint8_t>& in, std::vector<uint8_t>& bytes) {
    return Decode(in.data(), in.size(), bytes);
}
