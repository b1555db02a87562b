// The launch line: field counts, quoting, the default port and the relaunch line's round trip.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/core/launch_params.h"

namespace {

// The expected columns follow fixed places in the line, counted from 0: gameId 0, server 1, userId
// 5, table 6, chair 7, title 10, port 11 and roomType 13. A row with stored false is compared only
// on its field count, userId and table, so its other columns have no effect.
struct LaunchCase {
    const char* name;
    std::string line;
    int fields;   // what ParseLaunchLine answers
    bool stored;  // at least 9 fields: the values were taken
    int gameId;
    const char* server;
    int userId, table, chair;
    const char* title;
    int port;
    int roomType;
};

TEST(LaunchLine, ParsesTheTableOfLines) {
    // Fifteen fields to start with. The loop adds the 16 numbers 15 to 30, which makes 31 fields
    // and 30 separators, yet the row expects the answer 30. The fields in front must still be read
    // as usual.
    std::string thirtyOne = "30|10.0.0.7|2|4660|1|777|5|2|0|0|麻将|3000|7|8|9";
    for (int i = 15; i < 31; ++i) {
        thirtyOne += '|';
        thirtyOne += std::to_string(i);
    }
    thirtyOne += "|tail|more";  // beyond the 30th separator: not split further

    const LaunchCase cases[] = {
        {"double-click start: only the quoted program path", "\"/opt/kwzp/kwzp\"", 1, false, 0, "", 0, -1, -1, "", 0,
         0},
        {"empty command line", "", 1, false, 0, "", 0, -1, -1, "", 0, 0},
        {"eight fields are too few", "30|h|2|3|4|5|6|7", 8, false, 0, "", 0, -1, -1, "", 0, 0},
        {"exactly nine fields", "30|game.example|2|4660|1|777|5|2|0", 9, true, 30, "game.example", 777, 5, 2, "",
         kDefaultServerPort, 0},
        {"full line with title and port", "31|10.0.0.7|2|4660|1|778|6|3|1|0|开心麻将|3000|7|8|9", 15, true, 31,
         "10.0.0.7", 778, 6, 3, "开心麻将", 3000, 8},
        {"port 0 takes the default", "31|h|2|3|4|5|6|1|0|0|t|0", 12, true, 31, "h", 5, 6, 1, "t", kDefaultServerPort,
         0},
        {"quoted line", "\"32|h|2|3|4|9|1|0|0|0|t|1234\"", 12, true, 32, "h", 9, 1, 0, "t", 1234, 0},
        {"quoted line that lost its closing quote loses its last character", "\"32|h|2|3|4|9|1|0|0|0|t|12345", 12, true,
         32, "h", 9, 1, 0, "t", 1234, 0},
        {"not a number reads as 0", "x|h|2|3|4|abc|1|0|0", 9, true, 0, "h", 0, 1, 0, "", kDefaultServerPort, 0},
        {"more than 30 parts", thirtyOne, 30, true, 30, "10.0.0.7", 777, 5, 2, "麻将", 3000, 8},
    };
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameLaunchParams p;
        EXPECT_EQ(ParseLaunchLine(c.line, p), c.fields);
        // p is new for each row, so 0 and -1 here show that a line with too few fields put nothing
        // into these two members, even though the eight-field row has a 5 and a 6 in their places.
        if (!c.stored) {
            EXPECT_EQ(p.userId, 0);
            EXPECT_EQ(p.table, -1);
            continue;
        }
        EXPECT_EQ(p.gameId, c.gameId);
        EXPECT_STREQ(p.serverAddress, c.server);
        EXPECT_EQ(p.userId, c.userId);
        EXPECT_EQ(p.table, c.table);
        EXPECT_EQ(p.chair, c.chair);
        EXPECT_STREQ(p.title, c.title);
        EXPECT_EQ(p.serverPort, c.port);
        EXPECT_EQ(p.roomType, c.roomType);
    }
}

TEST(LaunchLine, TextsLongerThanTheirFieldsAreCutWithinThem) {
    const std::string address(40, 'a');
    const std::string title(200, 'b');
    GameLaunchParams p;
    ASSERT_EQ(ParseLaunchLine("1|" + address + "|2|3|4|5|6|7|8|0|" + title, p), 11);
    // The texts are cut at 31 and 127 bytes, and the count of 11 shows that an overlong field
    // doesn't disturb the splitting of those after it.
    EXPECT_EQ(std::string(p.serverAddress), address.substr(0, 31));
    EXPECT_EQ(std::string(p.title), title.substr(0, 127));

    // A two-byte character that does not fit whole is left out.
    std::string gbkTitle(126, 'c');
    // The 126 bytes leave room for one more below the limit of 127, so a plain byte cut would keep
    // the first byte of 麻 and end the title in half a character.
    gbkTitle += "麻将";
    ASSERT_EQ(ParseLaunchLine("1|h|2|3|4|5|6|7|8|0|" + gbkTitle, p), 11);
    // p still holds the 127-byte title from above, so this also shows that the shorter text is
    // ended properly and no old 'b' is left behind it.
    EXPECT_EQ(std::string(p.title), gbkTitle.substr(0, 126));
}

TEST(LaunchLine, HallWindowIdsUseAllThirtyTwoBits) {
    // A hall whose process id is past 2^21 has window ids above INT32_MAX; the hall writes them
    // unsigned, the relaunch line signed. Both name the same window; numbers past 32 bits clamp.
    const struct {
        const char* field;
        uint32_t window;
    } cases[] = {
        {"4660", 4660u},        {"4294966273", 4294966273u},  {"2147483648", 2147483648u},
        {"-1023", 4294966273u}, {"99999999999", 4294967295u},
    };
    for (const auto& c : cases) {
        GameLaunchParams p;
        // The tested text stands in place 3, the hall window, of a line with nine fields, the
        // fewest that are stored.
        ASSERT_EQ(ParseLaunchLine(std::string("30|h|2|") + c.field + "|4|5|6|7|8", p), 9) << c.field;
        // The signed and unsigned spellings share the same bits: -1023 is 4294967296 - 1023 =
        // 4294966273. 99999999999 doesn't fit in 32 bits and becomes 4294967295.
        EXPECT_EQ(p.hallWindow, c.window) << c.field;
        GameLaunchParams back;
        // BuildLaunchLine writes all 15 fields even though p was read from nine, hence the
        // different count.
        ASSERT_EQ(ParseLaunchLine(BuildLaunchLine(p), back), 15) << c.field;
        EXPECT_EQ(back.hallWindow, c.window) << c.field;
    }
    EXPECT_EQ(LaunchFieldNumber("4294966273"), INT32_MAX);  // other number fields stay signed
}

TEST(LaunchLine, RelaunchLineRoundTrips) {
    GameLaunchParams p;
    ASSERT_EQ(ParseLaunchLine("30|10.1.2.3|-5|4660|77|1234|12|3|1|0|快乐麻将|3001|17|18|19", p), 15);
    // A client that looked on comes back as a player that was relaunched.
    p.lookOn = 0;
    // These two are neighbours in the line, places 8 and 9, so the 1|0 that was read has to come
    // out as 0|1 below.
    p.relaunched = 1;
    const std::string line = BuildLaunchLine(p);
    // The whole text is compared because a round trip alone would miss a mistake that building and
    // parsing share, such as two swapped fields.
    EXPECT_EQ(line, "\"30|10.1.2.3|-5|4660|77|1234|12|3|0|1|快乐麻将|3001|17|18|19\"");

    GameLaunchParams back;
    ASSERT_EQ(ParseLaunchLine(line, back), 15);
    EXPECT_EQ(back.gameId, p.gameId);
    EXPECT_STREQ(back.serverAddress, p.serverAddress);
    EXPECT_EQ(back.hallValue2, p.hallValue2);
    EXPECT_EQ(back.hallWindow, p.hallWindow);
    EXPECT_EQ(back.hallValue4, p.hallValue4);
    EXPECT_EQ(back.userId, p.userId);
    EXPECT_EQ(back.table, p.table);
    EXPECT_EQ(back.chair, p.chair);
    EXPECT_EQ(back.lookOn, 0);
    EXPECT_EQ(back.relaunched, 1);
    EXPECT_STREQ(back.title, p.title);
    EXPECT_EQ(back.serverPort, p.serverPort);
    EXPECT_EQ(back.roomOptions, 17);
    EXPECT_EQ(back.roomType, 18);
    EXPECT_EQ(back.roomFeatures, 19);
}

}  // namespace
