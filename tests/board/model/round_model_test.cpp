// The round model's declaration tables read from table snapshots the tests write word by word:
// what the restore takes, what a short or missing record leaves, the marks' bounds, and the chairs
// still in play once some have won.
#include <gtest/gtest.h>

#include <vector>

#include "board/model/round_model.h"
#include "platform/bytes.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace {

using namespace kwzp_record;

// Each test starts from fresh tables. Those that load first store chosen words into a zeroed
// buffer and then pass it with a size, which may be smaller than the buffer itself. Declarations
// and wins are loaded by separate calls over the same bytes, so a test can see that one leaves the
// other's fields alone. The remaining tests skip the buffer, set marks or winners directly and
// check the answers derived from them.
struct Snapshot {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(SNAPSHOT_BYTES, 0);
    // Takes a byte offset, so callers multiply word indexes by 4; the four bytes must lie inside
    // the buffer. The cast keeps the bit pattern, so -1 can be stored.
    void At(size_t byte, int32_t value) { plat::StoreLe32(bytes.data() + byte, static_cast<uint32_t>(value)); }
};

TEST(DeclarationTables, ANewModelHasNoWinnersNorForbiddenTiles) {
    const RoundModel m;
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(m.declarations.winKind[size_t(c)], 0);
        // Tile numbers start at 0, so "no tile" has to be -1; zeroed fields would name a real
        // tile.
        EXPECT_EQ(m.declarations.winTile[size_t(c)], -1);
    }
    for (int32_t t : m.declarations.forbiddenTiles) EXPECT_EQ(t, -1);
    EXPECT_EQ(m.hiddenWallPos, -1);
}

TEST(DeclarationTables, LoadTakesMarksForbiddenTilesCountsAndWins) {
    Snapshot s;
    const size_t markAt[4] = {SN_AUTO_DISCARD, SN_FIRST_READY, SN_SECOND_READY, SN_CHAIR_MARKS};
    // Each word tells where it came from: mark 2 of chair 3 holds 23, so a mixed-up table or chair
    // shows in the value.
    for (int m = 0; m < 4; ++m)
        for (int c = 0; c < 4; ++c) s.At(markAt[m] + 4 * size_t(c), 10 * m + c);
    for (size_t i = 0; i < 64; ++i) s.At(SN_KEEP_LIST + 4 * i, int32_t(i) - 1);
    // The counts are one run of 64 words per chair: [0][6] is word 6, and [3][63] is word 3 * 64 +
    // 63 = 255, the last.
    for (size_t i = 0; i < 256; ++i) s.At(SN_CHECK_COUNTS + 4 * i, int32_t(i % 5));
    s.At(SN_OUT_KINDS + 4 * 2, 2);
    s.At(SN_WIN_TILES + 4 * 2, 77);

    DeclarationTables d;
    d.LoadDeclarations(s.bytes.data(), s.bytes.size());
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(DeclarationTables::MarkByte(m), markAt[m]);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(d.Mark(m, c), 10 * m + c) << m << "/" << c;
    }
    EXPECT_EQ(d.forbiddenTiles[0], -1);
    EXPECT_EQ(d.forbiddenTiles[63], 62);
    EXPECT_EQ(d.revealedCounts[0][6], 1);
    EXPECT_EQ(d.revealedCounts[3][63], 255 % 5);
    EXPECT_EQ(d.winKind[2], 0) << "wins come with their own load";

    d.LoadWins(s.bytes.data(), s.bytes.size());
    EXPECT_EQ(d.winKind[2], 2);
    EXPECT_EQ(d.winTile[2], 77);
    // Chair 0's word was never written, so the load replaces the initial -1 with the buffer's 0;
    // only ClearWins brings -1 back.
    EXPECT_EQ(d.winTile[0], 0);
    d.ClearWins();
    EXPECT_EQ(d.winKind[2], 0);
    EXPECT_EQ(d.winTile[2], -1);
}

TEST(DeclarationTables, AShortOrMissingRecordReadsZeros) {
    Snapshot s;
    for (size_t i = 0; i < 256; ++i) s.At(SN_CHECK_COUNTS + 4 * i, 3);
    // The buffer really holds a 1 here, so the 0 read below shows that the size passed in sets the
    // limit.
    s.At(SN_CHAIR_MARKS + 12, 1);
    DeclarationTables d;
    // The record ends inside the revealed counts: the words past its end read 0.
    const size_t size = SN_CHECK_COUNTS + 4 * 10;
    d.LoadDeclarations(s.bytes.data(), size);
    EXPECT_EQ(d.revealedCounts[0][9], 3);
    EXPECT_EQ(d.revealedCounts[0][10], 0);
    EXPECT_EQ(d.Mark(3, 3), 0);
    // The same tables still hold 3 at [0][9], so a null record must overwrite old values, not keep
    // them.
    d.LoadDeclarations(nullptr, SNAPSHOT_BYTES);
    EXPECT_EQ(d.revealedCounts[0][9], 0);
    d.LoadWins(nullptr, SNAPSHOT_BYTES);
    EXPECT_EQ(d.winTile[1], 0);
}

TEST(DeclarationTables, MarksOutsideTheTablesChangeNothing) {
    DeclarationTables d;
    struct Case {
        int mark, chair;
        bool taken;
    };
    const Case cases[] = {{0, 0, true}, {3, 3, true}, {-1, 0, false}, {4, 0, false}, {1, -1, false}, {1, 4, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(d.SetMark(c.mark, c.chair, 5), c.taken) << c.mark << "/" << c.chair;
        EXPECT_EQ(d.Mark(c.mark, c.chair), c.taken ? 5 : 0) << c.mark << "/" << c.chair;
    }
}

TEST(DeclarationTables, AnyDeclaredCountsTheEarlyTingOnlyWhenAsked) {
    struct Case {
        int mark;
        bool withEarly, declared;
    };
    // Mark 0 is the one that depends on withEarly. Mark -1 is refused by SetMark, so nothing is
    // declared even when early ones count.
    const Case cases[] = {{0, false, false}, {0, true, true},  {1, false, true},
                          {2, false, true},  {3, false, true}, {-1, true, false}};
    for (const Case& c : cases) {
        DeclarationTables d;
        d.SetMark(c.mark, 2, 1);
        EXPECT_EQ(d.AnyDeclared(2, c.withEarly), c.declared) << c.mark << " " << c.withEarly;
        EXPECT_FALSE(d.AnyDeclared(1, true)) << "another chair";
    }
}

TEST(DeclarationTables, ChairsInPlaySkipTheWinners) {
    struct Case {
        const char* what;
        std::vector<int> winners;
        int chairs, chair, next, prev;
    };
    // The search wraps and skips winners: with 0 and 2 out, chair 1 finds 3 both ways. It never
    // answers the asking chair itself, giving -1 when no other is left. Chair 9 of four counts as
    // 1, and -1 as 3.
    const Case cases[] = {
        {"nobody has won", {}, 4, 1, 2, 0},
        {"the next chair has won", {2}, 4, 1, 3, 0},
        {"around the table", {0}, 4, 3, 1, 2},
        {"two winners of four", {0, 2}, 4, 1, 3, 3},
        {"three chairs, one winner: one left besides", {1}, 3, 0, 2, 2},
        {"all but one have won", {0, 1, 2}, 4, 3, -1, -1},
        {"one left of three", {0, 2}, 3, 1, -1, -1},
        {"no chairs", {}, 0, 0, -1, -1},
        {"a chair number beyond the table wraps", {}, 4, 9, 2, 0},
        {"a negative chair wraps", {}, 4, -1, 0, 2},
    };
    for (const Case& c : cases) {
        DeclarationTables d;
        for (int w : c.winners) d.winKind[size_t(w)] = 1;
        EXPECT_EQ(d.CountWinners(c.chairs), c.chairs > 0 ? int(c.winners.size()) : 0) << c.what;
        EXPECT_EQ(d.NextChairInPlay(c.chair, c.chairs), c.next) << c.what;
        EXPECT_EQ(d.PrevChairInPlay(c.chair, c.chairs), c.prev) << c.what;
    }
}

TEST(RoundModel, ClearRoundStateZeroesEveryWord) {
    RoundModel m;
    // Starts at 1 so that no word is already zero before the clear.
    for (int i = 0; i < RoundModel::kRoundStateWords; ++i) m.roundState[i] = i + 1;
    m.chairCount = 4;
    m.ClearRoundState();
    for (int32_t w : m.roundState) EXPECT_EQ(w, 0);
    EXPECT_EQ(m.chairCount, 4) << "the chairs are no turn word";
}

}  // namespace
