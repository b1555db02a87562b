#include "net/qfx_base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> TextBytes(const std::string& s) { return {s.begin(), s.end()}; }

struct Vector {
    const char* plain;
    const char* encoded;
};

// RFC 4648 section 10, plus the three lengths of a short login.
const Vector kVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {"a", "YQ=="},
    {"ab", "YWI="},
    {"abc", "YWJj"},
};

TEST(Base64, EncodesAndDecodesRfcVectors) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.plain);
        std::string text;
        ASSERT_EQ(QfxBase64::Encode(TextBytes(v.plain), text), 1);
        EXPECT_EQ(text, v.encoded);

        std::vector<uint8_t> asBytes;
        ASSERT_EQ(QfxBase64::Encode(TextBytes(v.plain), asBytes), 1);
        EXPECT_EQ(std::string(asBytes.begin(), asBytes.end()), v.encoded);

        std::vector<uint8_t> back;
        EXPECT_EQ(QfxBase64::Decode(std::string(v.encoded), back), 1);
        EXPECT_EQ(back, TextBytes(v.plain));
        EXPECT_EQ(QfxBase64::Decode(TextBytes(v.encoded), back), 1);
        EXPECT_EQ(back, TextBytes(v.plain));
    }
}

TEST(Base64, LongInputHasNoLineBreaksAndRoundTrips) {
    std::vector<uint8_t> all;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
    std::string text;
    ASSERT_EQ(QfxBase64::Encode(all, text), 1);
    EXPECT_EQ(text.size(), (all.size() + 2) / 3 * 4);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    std::vector<uint8_t> back;
    ASSERT_EQ(QfxBase64::Decode(text, back), 1);
    EXPECT_EQ(back, all);
}

struct DecodeCase {
    const char* name;
    const char* text;
    int result;
    const char* plain;  // expected output (empty on failure)
};

const DecodeCase kDecodeCases[] = {
    {"white space is skipped", " Zm9v\r\nYmFy\t", 1, "foobar"},
    {"padding ends the data", "Zm8=Zm9v", 1, "fo"},
    {"a lone trailing pad after a whole group", "YWJj=", 1, "abc"},
    {"invalid byte", "Zm9*", 0, ""},
    {"invalid byte after good groups", "Zm9vYm*y", 0, ""},
    {"group cut short at the end", "Zm9vY", 0, ""},
    {"group of three without padding", "Zm8", 0, ""},
    {"pad after a single symbol", "Z===", 0, ""},
};

TEST(Base64, DecodeEdgeCases) {
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out = TextBytes("stale");
        EXPECT_EQ(QfxBase64::Decode(std::string(c.text), out), c.result);
        EXPECT_EQ(out, TextBytes(c.plain));
    }
}

}  // namespace
