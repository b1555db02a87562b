/*
 * Checks the conversion between GBK and UTF-8 in both directions, and the two helpers that find
 * character borders in GBK. Each conversion has a lenient form, which replaces what it cannot
 * convert, and a strict form, which gives nullopt for the whole text. The tables are run through
 * both forms, and SCOPED_TRACE names the row that failed.
 */
#include "platform/textcodec.h"

#include <gtest/gtest.h>

#include <string>
#include "support/utf8_text.h"

namespace {

// Narrow literals are GBK in this build; u8 literals stay UTF-8.
struct RoundTripCase {
    const char* name;
    std::string gbk;
    std::string utf8;
};

TEST(TextCodec, ConvertsBothWays) {
    const RoundTripCase cases[] = {
        {"empty", "", ""},
        {"ascii", "skins\\skin.ini", "skins\\skin.ini"},
        {"ok_button", "\xC8\xB7\xB6\xA8", U8(u8"确定")},
        {"literal_is_gbk", "确定", U8(u8"确定")},
        {"mixed", "ab宋体12", U8(u8"ab宋体12")},
        {"euro_single_byte", "\x80", U8(u8"€")},
        {"ideographic_space", "\xA1\xA1", U8(u8"\u3000")},
        {"embedded_nul", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    // Each row is converted in both directions, so the table can hold only texts that map back to
    // exactly the same bytes.
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plat::GbkToUtf8(c.gbk), c.utf8);
        EXPECT_EQ(plat::Utf8ToGbk(c.utf8), c.gbk);
        EXPECT_EQ(plat::GbkToUtf8Strict(c.gbk), c.utf8);
        EXPECT_EQ(plat::Utf8ToGbkStrict(c.utf8), c.gbk);
    }
}

TEST(TextCodec, LongTextCrossesTheInternalBuffer) {
    std::string gbk, utf8;
    for (int i = 0; i < 3000; ++i) {
        // Each turn adds 5 GBK bytes and 7 UTF-8 bytes, 15000 and 21000 in all. The odd lengths
        // shift the characters against any even buffer size, so a border is likely to fall inside
        // one.
        gbk += "确定x";
        utf8 += U8(u8"确定x");
    }
    EXPECT_EQ(plat::GbkToUtf8(gbk), utf8);
    EXPECT_EQ(plat::Utf8ToGbk(utf8), gbk);
}

// The lenient field is the expected output, in UTF-8 for the GBK test and in GBK for the UTF-8
// test.
struct BadCase {
    const char* name;
    std::string input;
    std::string lenient;
};

TEST(TextCodec, BadGbkIsReplacedOrRefused) {
    const std::string rep = U8(u8"\uFFFD");
    // A lead byte with an impossible second byte is replaced alone, so the 0x30 after it survives
    // as "0". A well-formed pair without a mapping is skipped as two bytes and gives one
    // replacement.
    const BadCase cases[] = {
        {"lead_byte_at_end", "ab\xC8", "ab" + rep},
        {"lead_with_ascii_after", "\xC8\x30x", rep + "0x"},
        {"byte_ff",
         "a\xFF"
         "b",
         "a" + rep + "b"},
        {"unmapped_pair_skipped_whole",
         "\xFE\xFE"
         "a确",
         rep + "a" + U8(u8"确")},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plat::GbkToUtf8(c.input), c.lenient);
        EXPECT_EQ(plat::GbkToUtf8Strict(c.input), std::nullopt);
    }
}

TEST(TextCodec, BadUtf8IsReplacedOrRefused) {
    // The number of question marks is part of the rule: a cut-off character or a surrogate half
    // gives one, while the two bytes of the overlong slash give one each.
    const BadCase cases[] = {
        {"truncated_character", "a\xE7\xA1", "a?"},
        {"overlong_slash",
         "\xC0\xAF"
         "b",
         "??b"},
        {"stray_continuation",
         "a\x80"
         "b",
         "a?b"},
        {"not_in_gbk", U8(u8"x😀y"), "x?y"},
        {"surrogate_half", "\xED\xA0\x80z", "?z"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plat::Utf8ToGbk(c.input), c.lenient);
        EXPECT_EQ(plat::Utf8ToGbkStrict(c.input), std::nullopt);
    }
}

TEST(TextCodec, LeadByteRange) {
    // 0x80 is not a lead byte, because it stands alone as the euro sign.
    const struct {
        unsigned char b;
        bool lead;
    } cases[] = {
        {0x00, false}, {0x41, false}, {0x7F, false}, {0x80, false},
        {0x81, true},  {0xC8, true},  {0xFE, true},  {0xFF, false},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::IsGbkLeadByte(c.b), c.lead) << int(c.b);
}

TEST(TextCodec, FitLengthNeverSplitsACharacter) {
    // Sizes are in bytes: "a确定" takes 1 + 2 + 2 = 5, so a limit of 4 would cut the second pair and
    // the answer is 3. A lead byte without its partner is left out even when there is room.
    const struct {
        const char* name;
        std::string text;
        size_t max;
        size_t want;
    } cases[] = {
        {"fits", "a确定", 5, 5},
        {"cut_before_pair", "a确定", 4, 3},
        {"cut_inside_first_pair", "确定", 1, 0},
        {"zero", "abc", 0, 0},
        {"ascii", "abcdef", 4, 4},
        {"lone_lead_at_end_left_out", "ab\xC8", 3, 2},
        {"lone_lead_at_end_with_room", "ab\xC8", 10, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plat::GbkFitLength(c.text, c.max), c.want);
    }
}

}  // namespace
