/*
 * Checks reading and writing of INI files against exact bytes, in a temporary home folder that Put
 * fills and Get reads back. Reads go through ReadProfileString and ReadProfileInt, through
 * GetProfileString and GetProfileInt with their C-style arguments, and through ReadProfileSection
 * for whole sections. Write tests compare the complete file afterwards, so a change to an
 * unrelated line or line end shows up. Names match without regard to ASCII case, but GBK trail
 * bytes must stay exact, which is why many cases use raw byte escapes.
 */
#include "platform/profile.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Profile = testutil::TempHomeTest;

// Texts are GBK bytes in this build, and so is the file.
const std::string kIni = "Loose=before any section\r\n"
                         "; comment\r\n"
                         "[GAMESET]\r\n"
                         "  Volume = 80 \t\r\n"
                         "Name=  \"  quoted  \" \r\n"
                         "Half=\"abc\r\n"
                         "Empty=\r\n"
                         "Neg=-12abc\r\n"
                         "Plus=+7\r\n"
                         "Hex=0x10\r\n"
                         "Big=99999999999\r\n"
                         "Small=-99999999999\r\n"
                         "Word=abcdef\r\n"
                         "QuotedInt=\"5\"\r\n"
                         "Dup=first\r\n"
                         "Dup=second\r\n"
                         "\r\n"
                         "[gameset]\r\n"
                         "Other=1\r\n"
                         "[ Skin ]\r\n"
                         "Path=skins\\skin.ini\r\n"
                         "名字=确定\r\n"
                         "\x81\x41=trail byte A\r\n"
                         "[AI]\n"
                         "weight_shape=3\n";

// Each case goes through both string readers, which must agree. The key Other stands only in the
// second [gameset], so finding the default there shows that sections of the same name are not
// merged. The bytes 81 41 and 81 61 differ as 'A' and 'a' do, so folding case byte by byte would
// wrongly match them.
TEST_F(Profile, ReadsStringsWithDefaults) {
    Put("kwzp.ini", kIni);
    const struct {
        const char* name;
        const char* file;
        const char* section;
        const char* key;
        std::string want;
    } cases[] = {
        {"missing_file", "none.ini", "GAMESET", "Volume", "dflt"},
        {"missing_section", "kwzp.ini", "NOPE", "Volume", "dflt"},
        {"missing_key", "kwzp.ini", "GAMESET", "Nope", "dflt"},
        {"empty_file_name", "", "GAMESET", "Volume", "dflt"},
        {"trimmed", "kwzp.ini", "GAMESET", "Volume", "80"},
        {"names_ignore_case", "kwzp.ini", "gameSet", "VOLUME", "80"},
        {"file_name_ignores_case", "KWZP.INI", "GAMESET", "Volume", "80"},
        {"quotes_removed_inner_blanks_kept", "kwzp.ini", "GAMESET", "Name", "  quoted  "},
        {"lone_quote_kept", "kwzp.ini", "GAMESET", "Half", "\"abc"},
        {"empty_value_is_not_missing", "kwzp.ini", "GAMESET", "Empty", ""},
        {"first_duplicate_key_wins", "kwzp.ini", "GAMESET", "Dup", "first"},
        {"first_duplicate_section_wins", "kwzp.ini", "GAMESET", "Other", "dflt"},
        {"section_name_trimmed", "kwzp.ini", "skin", "path", "skins\\skin.ini"},
        {"gbk_key_and_value", "kwzp.ini", "Skin", "名字", "确定"},
        {"gbk_trail_byte_not_folded", "kwzp.ini", "Skin", "\x81\x61", "dflt"},
        {"gbk_trail_byte_exact", "kwzp.ini", "Skin", "\x81\x41", "trail byte A"},
        {"lf_only_lines", "kwzp.ini", "ai", "Weight_Shape", "3"},
        {"keys_before_sections_ignored", "kwzp.ini", "", "Loose", "dflt"},
        {"comment_is_not_a_key", "kwzp.ini", "", "; comment", "dflt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plat::ReadProfileString(c.section, c.key, "dflt", c.file), c.want);
        char buf[64];
        const uint32_t n = plat::GetProfileString(c.section, c.key, "dflt", buf, sizeof buf, c.file);
        EXPECT_EQ(std::string(buf), c.want);
        // The count leaves out the closing NUL. The wanted texts are all shorter than the 64-byte
        // buffer, so nothing is cut here.
        EXPECT_EQ(n, c.want.size());
    }
}

// Files written by other editors: a UTF-8 byte-order mark, lone-CR line ends, and UTF-8 names
// whose bytes do not pair up as GBK characters.
TEST_F(Profile, ReadsFilesFromOtherEditors) {
    // A mark that is not at the start of the file belongs to its line, so that line does not begin
    // with '[' and opens no section: k then falls under A, and asking for it in B gives the
    // default. In E4 B8 AD the first two bytes pair up and AD is left as a lead byte. Were '='
    // taken as its trail, the line would have no separator.
    const struct {
        const char* name;
        std::string file;
        const char* section;
        const char* key;
        std::string want;
    } cases[] = {
        {"bom_before_first_section", "\xEF\xBB\xBF[A]\r\nk=1\r\n", "A", "k", "1"},
        {"bom_only_at_the_start", "[A]\r\n\xEF\xBB\xBF[B]\r\nk=1\r\n", "B", "k", "dflt"},
        {"cr_only_lines", "[A]\rx=1\r[B]\rk=2\r", "B", "k", "2"},
        {"cr_only_lines_keep_sections_apart", "[A]\rx=1\r[B]\rk=2\r", "A", "k", "dflt"},
        {"mixed_line_ends", "[A]\r\nx=1\ry=2\nz=3", "A", "y", "2"},
        {"crlf_not_a_blank_line_between", "[A]\r\nx=1\r\n", "A", "x", "1"},
        // The last byte of a three-byte UTF-8 character is a GBK lead byte; '=' is no trail.
        {"odd_utf8_name_keeps_its_equals", "[A]\r\n\xE4\xB8\xAD=v\r\n", "A", "\xE4\xB8\xAD", "v"},
        {"lead_byte_before_7f_is_alone", "[A]\r\n\x81\x7F=v\r\n", "A", "\x81\x7F", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put("e.ini", c.file);
        EXPECT_EQ(plat::ReadProfileString(c.section, c.key, "dflt", "e.ini"), c.want);
    }
    // The same odd name again, now through the section reader, with a second key to show that the
    // line after it is still read separately.
    Put("e.ini", "[A]\r\n\xE4\xB8\xAD=v\r\nk=2\r\n");
    const std::vector<std::pair<std::string, std::string>> want = {{"\xE4\xB8\xAD", "v"}, {"k", "2"}};
    EXPECT_EQ(plat::ReadProfileSection("a", "e.ini"), want);
}

// A settings file of 16 MiB that is all blank lines and comments but for one key at its end:
// read in one pass with nothing kept per line.
TEST_F(Profile, BlankLinesAndCommentsCostNothing) {
    std::string block = "; comment\r\n";
    // Keeps the 11 bytes of comment and fills the rest of the 4096 with line feeds, so nearly
    // every byte of the file is a blank line of its own.
    block.resize(4096, '\n');
    std::string text;
    text.reserve(16u << 20);
    while (text.size() + block.size() < (16u << 20) - 64) text += block;
    // The loop stops more than 64 bytes short of 16 MiB, so these 14 bytes fit and the file stays
    // within the size that reads accept.
    text += "[S]\r\nk=found\r\n";
    Put("big.ini", text);
    EXPECT_EQ(plat::ReadProfileString("S", "k", "d", "big.ini"), "found");
    EXPECT_EQ(plat::ReadProfileSection("S", "big.ini").size(), 1u);
}

// Files read in blocks: lines cut between blocks, a comment or a value longer than a block,
// and a byte-order mark only at the very start.
TEST_F(Profile, LinesAcrossBlocksReadWhole) {
    // Offsets at which the line "Key=value across" begins, chosen around 65536. With 65536 - 7 the
    // boundary falls after "Key=val", with 65536 - 1 after "K", with 65536 right before the line
    // and with 65536 + 3 shortly ahead of it.
    for (const size_t before : {size_t{65536 - 7}, size_t{65536 - 1}, size_t{65536}, size_t{65536 + 3}}) {
        SCOPED_TRACE(before);
        std::string text = "[S]\r\n";
        // The text so far is 5 bytes long, so adding before - 5 line feeds makes the next line
        // start exactly at the offset under test.
        text += std::string(before - text.size(), '\n');
        text += "Key=value across\r\n; ";
        text.append(200000, 'c');
        // The long comment ends in "=no" on purpose: a reader that took a later piece of it for a
        // new line would report an extra key, and the count of 3 below would fail.
        text += "=no\r\nLong=";
        text.append(100000, 'v');
        // The last line has no line end, so the reader must also deliver what is left when the
        // file runs out.
        text += "\r\nLast=1";
        Put("blocks.ini", text);
        EXPECT_EQ(plat::ReadProfileString("S", "key", "d", "blocks.ini"), "value across");
        EXPECT_EQ(plat::ReadProfileString("S", "Long", "d", "blocks.ini"), std::string(100000, 'v'));
        EXPECT_EQ(plat::ReadProfileInt("S", "Last", 0, "blocks.ini"), 1);
        EXPECT_EQ(plat::ReadProfileSection("s", "blocks.ini").size(), 3u);
    }
    // A mark after the first block is no mark: the line holding it is no section header.
    std::string text = "[A]\r\n";
    // 70000 line feeds push the mark past offset 65536. A reader that looked for a mark at the
    // start of each block, or of each line, would find section B.
    text.append(70000, '\n');
    text += "\xEF\xBB\xBF[B]\r\nk=1\r\n";
    Put("blocks.ini", text);
    EXPECT_EQ(plat::ReadProfileString("B", "k", "d", "blocks.ini"), "d");
}

// The default -5 tells two outcomes apart: a missing or empty value gives -5, while text without a
// leading number gives 0. Reading stops at the first character that is not a digit, so "0x10"
// gives 0 and "-12abc" gives -12. Numbers too large for an int stop at its limits instead of
// wrapping.
TEST_F(Profile, ReadsLeadingDecimals) {
    Put("kwzp.ini", kIni);
    const struct {
        const char* key;
        int want;
    } cases[] = {
        {"Volume", 80}, {"Neg", -12},    {"Plus", 7},      {"Hex", 0},       {"Word", 0},
        {"Empty", -5},  {"Missing", -5}, {"QuotedInt", 5}, {"Big", INT_MAX}, {"Small", INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(plat::ReadProfileInt("GAMESET", c.key, -5, "kwzp.ini"), c.want);
        EXPECT_EQ(plat::GetProfileInt("GAMESET", c.key, -5, "kwzp.ini"), c.want);
    }
    EXPECT_EQ(plat::GetProfileInt("GAMESET", "Volume", 9, "missing.ini"), 9);
    // A null section name gives the default, even though the key exists in the file.
    EXPECT_EQ(plat::GetProfileInt(nullptr, "Volume", 9, "kwzp.ini"), 9);
}

// The size counts the closing NUL, so size 4 leaves 3 bytes of text. For two GBK characters that
// is one and a half, and the half is dropped, leaving 2 bytes. In "Mixed" size 5 leaves 4 bytes,
// which hold 'a', one whole character and half of the next, so 3 remain. Defaults are cut by the
// same rules.
TEST_F(Profile, BufferReadsCutToTheBufferSize) {
    Put("kwzp.ini", "[S]\r\nWord=abcdef\r\nGbk=确定\r\nMixed=a确定\r\nLone=ab\xC8\r\n");
    const struct {
        const char* name;
        const char* key;
        const char* dflt;
        uint32_t size;
        std::string want;
    } cases[] = {
        {"fits", "Word", "", 7, "abcdef"},
        {"cut_to_size_minus_one", "Word", "", 4, "abc"},
        {"size_one_gives_empty", "Word", "", 1, ""},
        {"gbk_fits", "Gbk", "", 5, "确定"},
        {"gbk_pair_not_split", "Gbk", "", 4, "确"},
        {"gbk_pair_not_split_after_ascii", "Mixed", "", 5, "a确"},
        {"default_cut", "Missing", "defaults", 4, "def"},
        {"default_trailing_blanks_dropped", "Missing", "dflt  \t", 16, "dflt"},
        {"null_default_is_empty", "Missing", nullptr, 16, ""},
        // A file's value ending in a lone lead byte: the buffer never ends in one before the NUL.
        {"lone_lead_byte_at_end_left_out", "Lone", "", 16, "ab"},
        {"lone_lead_byte_in_default_left_out", "Missing", "xy\xC8", 16, "xy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char buf[32];
        // A known fill makes a stray write visible. The largest size used is 16, so buf[c.size]
        // below stays inside the 32 bytes.
        std::memset(buf, 'Z', sizeof buf);
        const uint32_t n = plat::GetProfileString("S", c.key, c.dflt, buf, c.size, "kwzp.ini");
        EXPECT_EQ(std::string(buf), c.want);
        EXPECT_EQ(n, c.want.size());
        EXPECT_EQ(buf[c.size], 'Z');  // nothing written past the buffer
    }
    char buf[4] = {'Z', 'Z', 'Z', 'Z'};
    // With size 0 there is no room even for the NUL, so the buffer must stay untouched.
    EXPECT_EQ(plat::GetProfileString("S", "Word", "", buf, 0, "kwzp.ini"), 0u);
    EXPECT_EQ(buf[0], 'Z');
    // A null buffer is refused with a count of 0, even when the size claims room.
    EXPECT_EQ(plat::GetProfileString("S", "Word", "", nullptr, 4, "kwzp.ini"), 0u);
}

TEST_F(Profile, ReadsAWholeSection) {
    Put("kwzp.ini", kIni);
    // The pairs come in file order with names spelled as in the file, though the section is asked
    // for in lower case.
    const auto keys = plat::ReadProfileSection("skin", "kwzp.ini");
    const std::vector<std::pair<std::string, std::string>> want = {
        {"Path", "skins\\skin.ini"}, {"名字", "确定"}, {"\x81\x41", "trail byte A"}};
    EXPECT_EQ(keys, want);
    const auto dups = plat::ReadProfileSection("GAMESET", "kwzp.ini");
    // The file has Dup twice, but the list keeps one, in line with single reads that return the
    // first.
    EXPECT_EQ(std::count_if(dups.begin(), dups.end(), [](auto& kv) { return kv.first == "Dup"; }), 1);
    EXPECT_TRUE(plat::ReadProfileSection("none", "kwzp.ini").empty());
    EXPECT_TRUE(plat::ReadProfileSection("skin", "missing.ini").empty());
}

TEST_F(Profile, SectionKeepsTheFirstOfKeysThatDifferOnlyInAsciiCase) {
    // KEY and key repeat Key and are dropped, as is the second 81 41. The name 81 61 is a
    // different character, so its value b stays.
    Put("kwzp.ini", "[D]\r\nKey=1\r\nKEY=2\r\n\x81\x41=a\r\n\x81\x61=b\r\n\x81\x41=c\r\nkey=3\r\n");
    const std::vector<std::pair<std::string, std::string>> want = {
        {"Key", "1"}, {"\x81\x41", "a"}, {"\x81\x61", "b"}};  // a trail byte is never folded
    EXPECT_EQ(plat::ReadProfileSection("d", "kwzp.ini"), want);
}

// One write and the whole file before and after it. In the refused cases both texts are equal.
struct WriteCase {
    const char* name;
    std::string before;  // empty: no file
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

// Lines that are not the target keep their bytes, including blanks around values and their own
// line ends. A replaced line keeps its line end too, while an added line uses CR LF even in a file
// with lone CRs. If the last line lacks a break, one is put before the new key but none after it:
// "[A]\r\nx=1" becomes "[A]\r\nx=1\r\nk=v". A new section in a file with content is set off by a
// blank line.
TEST_F(Profile, WritesKeepTheRestOfTheFile) {
    const WriteCase cases[] = {
        {"creates_file_and_section", "", "GAMESET", "Volume", "80", "[GAMESET]\r\nVolume=80\r\n"},
        {"replaces_value_only", "; top\r\n[A]\r\nx = 1 \r\nVolume=80\r\ny=2\r\n[B]\r\nVolume=1\r\n", "a", "VOLUME",
         "90", "; top\r\n[A]\r\nx = 1 \r\nVolume=90\r\ny=2\r\n[B]\r\nVolume=1\r\n"},
        {"replace_keeps_lf_line_end", "[A]\nk=1\nz=2\n", "A", "k", "22", "[A]\nk=22\nz=2\n"},
        {"adds_key_before_blank_lines", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "New", "v",
         "[A]\r\nx=1\r\nNew=v\r\n\r\n[B]\r\ny=2\r\n"},
        {"adds_key_to_last_section_without_final_break", "[A]\r\nx=1", "A", "k", "v", "[A]\r\nx=1\r\nk=v"},
        {"adds_key_to_empty_section", "[A]\r\n[B]\r\n", "A", "k", "v", "[A]\r\nk=v\r\n[B]\r\n"},
        {"adds_section_after_blank_line", "[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
        {"adds_section_to_file_without_final_break", "[A]\r\nx=1", "B", "k", "v", "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
        {"gbk_bytes_written_as_is", "", "游戏", "名字", "确定", "[游戏]\r\n名字=确定\r\n"},
        {"empty_value", "[A]\r\nk=1\r\n", "A", "k", "", "[A]\r\nk=\r\n"},
        {"names_trimmed", "[A]\r\nk=1\r\n", " A ", " k\t", "2", "[A]\r\nk=2\r\n"},
        {"only_first_duplicate_changed", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "3", "[A]\r\nk=3\r\nk=2\r\n"},
        {"section_after_bom_found", "\xEF\xBB\xBF[A]\r\nx=1\r\n", "A", "k", "v", "\xEF\xBB\xBF[A]\r\nx=1\r\nk=v\r\n"},
        {"bom_only_file", "\xEF\xBB\xBF", "A", "k", "v", "\xEF\xBB\xBF[A]\r\nk=v\r\n"},
        {"cr_only_key_replaced", "[A]\rk=1\r[B]\rk=2\r", "B", "k", "3", "[A]\rk=1\r[B]\rk=3\r"},
        {"cr_only_key_added_in_its_section", "[A]\rx=1\r[B]\ry=2\r", "A", "k", "v", "[A]\rx=1\rk=v\r\n[B]\ry=2\r"},
        {"cr_only_section_added", "[A]\rx=1\r", "B", "k", "v", "[A]\rx=1\r\r\n[B]\r\nk=v\r\n"},
        {"odd_utf8_name_replaced", "[A]\r\n\xE4\xB8\xAD=1\r\n", "A", "\xE4\xB8\xAD", "2", "[A]\r\n\xE4\xB8\xAD=2\r\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the previous case must go first, because an empty before stands for a
        // missing file, not for an empty one.
        std::filesystem::remove(Home() / "w.ini");
        if (!c.before.empty()) Put("w.ini", c.before);
        ASSERT_TRUE(plat::WriteProfileString(c.section, c.key, c.value, "w.ini"));
        EXPECT_EQ(Get("w.ini"), c.after);
        // Reads back with the names exactly as written, so " A " and " k\t" show that reader and
        // writer trim alike.
        EXPECT_EQ(plat::ReadProfileString(c.section, c.key, "dflt", "w.ini"), c.value);
    }
}

// Each refused text would change the structure of the file if written: a line break in a value
// could start a new section, and a key such as "k=j" would read back as key k with another value.
TEST_F(Profile, RefusedWritesLeaveTheFileAlone) {
    const std::string before = "[A]\r\nk=1\r\n";
    const WriteCase cases[] = {
        {"value_with_line_break", before, "A", "k", "1\r\n[X]\r\ny=2", before},
        {"value_with_lf", before, "A", "k", "1\ny=2", before},
        {"key_with_equals", before, "A", "k=j", "1", before},
        {"key_like_a_section", before, "A", "[X]", "1", before},
        {"key_like_a_comment", before, "A", ";k", "1", before},
        {"section_with_bracket", before, "A]x", "k", "1", before},
        {"empty_key", before, "A", " ", "1", before},
        {"empty_section", before, "", "k", "1", before},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Put("w.ini", c.before);
        EXPECT_FALSE(plat::WriteProfileString(c.section, c.key, c.value, "w.ini"));
        EXPECT_EQ(Get("w.ini"), c.after);
    }
    // A null value is refused. It does not delete the key, as a null string does in the Windows
    // call WritePrivateProfileString.
    EXPECT_FALSE(plat::WriteProfileString("A", "k", nullptr, "w.ini"));
    // The missing folder is not created on the way; the write simply fails.
    EXPECT_FALSE(plat::WriteProfileString("A", "k", "1", "no-folder\\w.ini"));
    // A relative name may not climb out of the program folder.
    EXPECT_FALSE(plat::WriteProfileString("A", "k", "1", "..\\w.ini"));
    // Goes down one folder and up two, so a check of only the start of the path would miss it.
    EXPECT_FALSE(plat::WriteProfileString("A", "k", "1", "skins\\..\\..\\w.ini"));
    EXPECT_FALSE(std::filesystem::exists(Home().parent_path() / "w.ini"));
    // A folder under the wanted name can be neither read nor replaced as a file, so the write has
    // to fail.
    std::filesystem::create_directories(Home() / "dir.ini");
    EXPECT_FALSE(plat::WriteProfileString("A", "k", "1", "dir.ini"));
}

TEST_F(Profile, NeverReplacesAFileItCouldNotRead) {
    // Larger than a profile may be: reads give defaults and writes refuse.
    const std::string huge(16u * 1024 * 1024 + 1, 'x');
    Put("huge.ini", huge);
    EXPECT_EQ(plat::ReadProfileString("A", "k", "d", "huge.ini"), "d");
    EXPECT_FALSE(plat::WriteProfileString("A", "k", "1", "huge.ini"));
    // A writer that took the unreadable file for an empty one would have left only a few bytes
    // here.
    EXPECT_EQ(std::filesystem::file_size(Home() / "huge.ini"), huge.size());
}

// Each write reads the file, changes it and stores it whole. If two threads started from the same
// content, the later store would erase the other's key. Four threads with ten keys each, from k0_0
// to k3_9, must therefore leave 40.
TEST_F(Profile, ConcurrentWritesLoseNoKey) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 10; ++i) {
                std::string key = "k";
                key += std::to_string(t);
                key += '_';
                key += std::to_string(i);
                // The result is not checked in the thread. A failed write shows up as a missing
                // key in the count at the end.
                plat::WriteProfileString("S", key, std::to_string(i), "c.ini");
            }
        });
    }
    // The threads must be done before the file is counted.
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(plat::ReadProfileSection("S", "c.ini").size(), 40u);
}

TEST_F(Profile, WindowsStylePathsAreMapped) {
    Put("Skins/Skin.ini", "[CommColors]\r\nWaitBarfg=123\r\n");
    // Backslashes and a different case must lead to the existing Skins/Skin.ini, also where file
    // names are case-sensitive.
    EXPECT_EQ(plat::GetProfileInt("CommColors", "WaitBarfg", 0, "skins\\SKIN.INI"), 123);
    ASSERT_TRUE(plat::WriteProfileString("CommColors", "WaitBarbg", "7", "SKINS\\skin.ini"));
    // Read under the original spelling: the write must have changed this file, not created a
    // second one spelled as in the call.
    EXPECT_EQ(Get("Skins/Skin.ini"), "[CommColors]\r\nWaitBarfg=123\r\nWaitBarbg=7\r\n");
    // An absolute path may mix the system's own form of the home folder with a Windows-style tail,
    // and that tail is matched without regard to case as well.
    const std::string absolute = Home().string() + "\\skins\\skin.ini";
    EXPECT_EQ(plat::ReadProfileInt("commcolors", "waitbarbg", 0, absolute), 7);
}

}  // namespace
