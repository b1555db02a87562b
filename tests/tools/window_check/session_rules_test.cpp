// The long session's judgements: a stale table, a dead claim button, a client that lost track of its
// draws (as the server's log tells it), and memory growth in a client left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/window_check/play_scenarios.h"
#include "tools/window_check/session_rules.h"

using namespace wcheck;

namespace {

// The header that the parser is given first is put in here, so a body holds just the lines under
// test; each must end in a newline because bodies are joined end to end.
WindowMap MapOf(const std::string& body) {
    WindowMap map;
    std::string error;
    // EXPECT, since a gtest ASSERT cannot be used in a function that returns a value: a body that
    // does not parse marks the test failed, yet the map is still returned.
    EXPECT_TRUE(ParseWindowMap("seq 1\nview 1280 800\n" + body, &map, &error)) << error;
    return map;
}

// The bottom seat's standing tiles with ids first, first + 1, ...; covered ones too.
std::string Hand(int first, int count) {
    std::string text;
    // Odd indexes get the place -1 -1, which stands for a covered tile. Hand(0, 13) gives ids 0 to
    // 12: seven tiles at x 300, 380 up to 780, and six covered.
    for (int i = 0; i < count; ++i)
        text += "tile 3 " + std::to_string(i) + " " + std::to_string(first + i) + " " +
                (i % 2 ? "-1 -1" : std::to_string(300 + 40 * i) + " 715") + "\n";
    return text;
}

}  // namespace

TEST(SessionRules, ServerLogTellsTheUsersStartsTimeOutsAndUnaskedDraws) {
    const std::string log = "kwzp_server: listening on 127.0.0.1:4000\n"
                            "kwzp_server: table 2: round 1 started, user 10009 at chair 1\n"
                            "kwzp_server: table 1: round 1 started, user 10001 at chair 0\n"
                            "kwzp_server: table 1: chair 0's turn timed out\n"
                            "kwzp_server: table 1: chair 0's turn timed out (its draw not asked for)\n"
                            "kwzp_server: table 1: chair 0's claim timed out\n"
                            // another chair and another table are not the user's
                            "kwzp_server: table 1: chair 2's turn timed out (its draw not asked for)\n"
                            "kwzp_server: table 2: chair 0's turn timed out (its draw not asked for)\n"
                            "kwzp_server: table 1: round 2 started, user 10001 at chair 0\n"
                            // a draw the server told at last, without a time-out
                            "kwzp_server: table 1: chair 0's draw told unasked (its draw not asked for)\n"
                            "kwzp_server: table 1: chair 0's turn timed out (its draw not";  // still being written
    // The offset, the table and the chair are carried from one read to the next. The reads below
    // depend on what the earlier ones left in them.
    size_t offset = 0;
    // Both start at -1 and are filled in by the start line that names user 10001; the start of
    // user 10009 at table 2 must leave them alone.
    int table = -1, chair = -1;
    ServerLogNews news;
    ReadServerLog(log, &offset, 10001, &table, &chair, &news);
    EXPECT_EQ(news.roundStarts, (std::vector<int>{1, 2}));
    // Chair 0 at table 1 has three: a turn, a turn with its draw not asked for, and a claim. The
    // draw told unasked is no time-out.
    EXPECT_EQ(news.timeouts, 3);
    // One comes from the time-out line and one from the draw told unasked, so this count is not a
    // subset of the time-outs.
    EXPECT_EQ(news.drawsNotAskedFor, 2);
    EXPECT_EQ(table, 1);
    EXPECT_EQ(chair, 0);
    // The torn line is read once it is whole, and nothing twice.
    ServerLogNews more;
    // The whole log is passed again, not just the new part, so the offset has to stand at the
    // start of the torn line, not at the end of the text read before.
    ReadServerLog(log + " asked for)\n", &offset, 10001, &table, &chair, &more);
    EXPECT_TRUE(more.roundStarts.empty());
    EXPECT_EQ(more.timeouts, 1);
    EXPECT_EQ(more.drawsNotAskedFor, 1);
    // A match moves the user to another table and chair.
    ReadServerLog(log + " asked for)\nkwzp_server: table 5: round 1 started, user 10001 at chair 3\n"
                        "kwzp_server: table 5: chair 3's turn timed out (its draw not asked for)\n",
                  &offset, 10001, &table, &chair, &more);
    EXPECT_EQ(more.roundStarts, (std::vector<int>{1}));
    // The news adds up over calls: the draw from the read before and the one at table 5 make two.
    // The second is counted by the new chair, set from the start line just above it.
    EXPECT_EQ(more.drawsNotAskedFor, 2);
    EXPECT_EQ(table, 5);
    EXPECT_EQ(chair, 3);
}

TEST(SessionRules, ARoundStartShowsAFreshTable) {
    // Ids 40 to 52 are the hand of the round before. A case with these same ids must be called
    // stale even when its wall figure is that of a new deal.
    const std::vector<int> previous = OwnHandIds(MapOf(Hand(40, 13)));
    ASSERT_EQ(previous.size(), 13u);
    const struct {
        std::string body;
        bool fresh;
        const char* why;
    } cases[] = {
        {"wall 83\n" + Hand(0, 13), true, "a new deal, covered tiles counted"},
        {"wall 82\n" + Hand(0, 14), true, "the dealer's fourteen"},
        {"wall 0\n" + Hand(0, 13), false, "no wall (剩牌 0)"},
        {"wall 12\n" + Hand(0, 13), false, "the last round's leftover figure"},
        {Hand(0, 13), false, "no wall figure at all"},
        {"wall 83\n" + Hand(40, 13), false, "the last round's hand"},
        {"wall 83\n" + Hand(0, 4), false, "a hand still being dealt"},
        {"wall 83\ntile 1 0 5 100 100\n", false, "no hand at the bottom"},
    };
    // An empty problem means a fresh table.
    for (const auto& c : cases) EXPECT_EQ(StaleTableProblem(MapOf(c.body), previous).empty(), c.fresh) << c.why;
}

TEST(SessionRules, AClaimClickMustChangeTheScreen) {
    // Both buttons are lit before the click. The map is a temporary that ends with this statement,
    // so the look must not depend on it afterwards.
    const ClaimLook before = ClaimLook::Of(MapOf("button 80001130 500 600\nbutton 80001133 560 600\n" + Hand(0, 13)));
    const struct {
        ClaimKind kind;
        std::string after;
        bool changed;
        const char* why;
    } cases[] = {
        {ClaimKind::Peng, Hand(0, 11), true, "a peng takes two tiles"},
        {ClaimKind::Peng, Hand(0, 10), true, "and the discard after it"},
        {ClaimKind::Peng, Hand(0, 13), false, "the button went grey, nothing else"},
        {ClaimKind::Peng, Hand(0, 14), false, "the next draw is not the claim"},
        {ClaimKind::Peng, Hand(0, 12), false, "a discard alone is not the claim"},
        {ClaimKind::Gang, Hand(0, 11), true, "an exposed gang with its replacement"},
        {ClaimKind::Gang, Hand(1, 13), true, "an added gang: one tile out, the replacement in"},
        {ClaimKind::Gang, Hand(0, 13), false, "a dead gang"},
        {ClaimKind::Hu, "named GameResult 600 300\n" + Hand(0, 13), true, "the round's result"},
        {ClaimKind::Hu, Hand(0, 13), false, "a dead hu"},
        {ClaimKind::Hu, Hand(0, 13) + "chat 0 41\n", true, "a refusal in the chat"},
        {ClaimKind::Hu, Hand(0, 13) + "button 80001177 500 600\n", true, "a new choice offered"},
        {ClaimKind::Hu, "button 80001130 500 600\n" + Hand(0, 13), false, "the same button still lit"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClaimChangedScreen(c.kind, before, ClaimLook::Of(MapOf(c.after))), c.changed) << c.why;
}

TEST(SessionRules, MemoryGrowthIsJudgedOnMedians) {
    const struct {
        std::vector<double> samples;
        // A negative limit turns the check off: the samples that fail at 4 pass at -1.
        double maxMb;
        bool grew;
        const char* why;
    } cases[] = {
        {{100, 101, 100, 101, 100, 100, 101, 100, 101, 100}, 4, false, "flat"},
        {{100, 110, 120, 130, 140, 150, 160, 170, 180, 190}, 4, true, "a leak of 10 MB a round"},
        {{100, 101, 100, 140, 100, 100, 101, 100, 101, 100}, 4, false, "one sample at the result board"},
        {{100, 200, 300}, 4, false, "too few rounds to judge"},
        {{100, 110, 120, 130, 140, 150, 160, 170, 180, 190}, -1, false, "not asked for"},
    };
    for (const auto& c : cases) {
        std::string report;
        // The single 140 lifts the mean of its ten samples to 104.3, while their median stays at
        // 100, so a passing peak is not taken for a leak.
        EXPECT_EQ(!GrowthProblem(c.samples, c.maxMb, &report).empty(), c.grew) << c.why;
    }
}

// A client left alone was never checked for memory growth: the left-alone play must fail on it.
TEST(SessionRules, TheLeftAlonePlayChecksMemory) {
    for (const bool leaking : {false, true}) {
        WindowMap map = MapOf("autoplay 1\n");
        // Shared by the two hooks below, so that memory rises with the rounds the play has seen
        // settled.
        int settled = 0;
        std::string failure;
        IdleHooks h;
        h.refresh = [] { return true; };
        // Without the written return type the lambda would return a copy of the map instead of a
        // reference to this one.
        h.map = [&map]() -> const WindowMap& { return map; };
        h.clickButton = [](uint32_t) { return true; };
        h.shot = [](const std::string&) {};
        h.fail = [&failure](const std::string& why) {
            failure = why;
            return false;
        };
        // The value before the increment is returned: the first look sees 0, the next 1.
        h.roundsSettled = [&settled] { return settled++; };  // a round settles at each look
        // When leaking, memory reads 110 after the first look at the rounds and 120 after the
        // second; otherwise it stays at 100.
        h.memoryMb = [&settled, leaking] { return 100.0 + (leaking ? 10.0 * settled : 0.0); };
        // No real waiting, so the play runs through at once.
        h.sleepMs = [](int) {};
        const bool ok = PlayLeftAlone(h, 80001127, 10, 60, 4.0);
        EXPECT_EQ(ok, !leaking) << failure;
        // The reason is checked as well as the result, so a play that fails for some other cause
        // does not pass for one that found the leak.
        EXPECT_EQ(failure.find("memory") != std::string::npos, leaking) << failure;
    }
}

TEST(SessionRules, APlayerThrowsALoneHonourOrTheDrawnTileButNeverAJoker) {
    // Tiles as "tile 3 INDEX ID X Y FACE JOKER" lines, left to right on the screen.
    const struct {
        const char* name;
        const char* hand;
        // How many throws were refused so far. With the joker 110 in hand, 4 gives tile 11 and 5
        // gives tile 40: the choice moves on among the others and passes over the joker.
        int refused;
        int expected;  // the tile id thrown
    } cases[] = {
        {"the drawn tile", "tile 3 0 40 900 715 1 0\ntile 3 1 10 700 715 1 0\ntile 3 2 11 740 715 1 0\n", 0, 40},
        {"a lone honour before the drawn tile",
         "tile 3 0 40 900 715 1 0\ntile 3 1 110 700 715 1 0\ntile 3 2 11 740 715 1 0\n", 0, 110},
        {"a pair of honours is kept", "tile 3 0 40 900 715 1 0\ntile 3 1 110 700 715 1 0\ntile 3 2 117 740 715 1 0\n",
         0, 40},
        {"a lone honour that is the joker is kept",
         "tile 3 0 40 900 715 1 0\ntile 3 1 110 700 715 1 1\ntile 3 2 11 740 715 1 0\n", 0, 40},
        {"a drawn joker is kept: the rightmost other tile",
         "tile 3 0 110 900 715 1 1\ntile 3 1 10 700 715 1 0\ntile 3 2 11 740 715 1 0\n", 0, 11},
        {"after refusals another tile, never the joker",
         "tile 3 0 40 900 715 1 0\ntile 3 1 110 700 715 1 1\ntile 3 2 11 740 715 1 0\n", 4, 11},
        {"after more refusals the next one",
         "tile 3 0 40 900 715 1 0\ntile 3 1 110 700 715 1 1\ntile 3 2 11 740 715 1 0\n", 5, 40},
    };
    for (const auto& c : cases) {
        const WindowMap map = MapOf(c.hand);
        const std::vector<MapTile> own = map.OwnTiles();
        // ASSERT, because the choice below is used as an index into these tiles and a short list
        // could be read past its end.
        ASSERT_EQ(own.size(), 3u) << c.name;
        // The choice is a position in the list, not a tile id, so the id is looked up before it is
        // compared.
        EXPECT_EQ(own[DiscardChoice(own, c.refused)].tile, c.expected) << c.name;
    }
}
