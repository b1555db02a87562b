/*
 * Checks the tile library's mapping from ids to shape, value and index and back again, with input
 * outside the layout as well as inside it. The later cases build on that mapping, going from joker
 * and substitute questions to counting and collecting the tiles of a hand. Hands are written in
 * the `tn` notation, whose ids follow the same wall order. The library reads its layout through
 * callbacks shared by the whole process, so the last test has to put the defaults back.
 */
#include "rules/tiles/tile_ids.h"

#include <gtest/gtest.h>

#include "tile_notation.h"

namespace {

TEST(TileIds, ShapeValueAndIndexOfIds) {
    struct Case {
        int id, shape, value, index;
    };
    // Suits repeat every nine ids, so 35 gives value 35 % 9 + 1 = 9. Flowers run up to value 16,
    // which makes the last index 4 x 10 + 16 = 56. An id outside 0-151 has shape -1 and value 0,
    // hence index -10.
    const Case cases[] = {
        {0, 0, 1, 1},    {27, 0, 1, 1},   {35, 0, 9, 9},    {36, 1, 1, 11},    {71, 1, 9, 19},
        {72, 2, 1, 21},  {107, 2, 9, 29}, {108, 3, 1, 31},  {114, 3, 7, 37},   {115, 3, 1, 31},
        {135, 3, 7, 37}, {136, 4, 1, 41}, {151, 4, 16, 56}, {152, -1, 0, -10}, {-1, -1, 0, -10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetTileShape(c.id, 0), c.shape) << "id " << c.id;
        EXPECT_EQ(GetTileValue(c.id, 0), c.value) << "id " << c.id;
        EXPECT_EQ(TileToIndex(c.id, RULE_FLAGS_DEFAULT), c.index) << "id " << c.id;
    }
    // Each honour kind has four ids seven apart.
    for (int id : {108, 115, 122, 129}) EXPECT_EQ(TileToIndex(id, 0), 31);
}

TEST(TileIds, IndexToTileAndBack) {
    EXPECT_EQ(IndexToTile(37, 0), 114);
    EXPECT_EQ(IndexToTile(11, 0), 36);
    EXPECT_EQ(IndexToTile(56, 0), 151);
    // These indexes have no tile: the tens lack a value, 38 is past the seventh honour and 57 past
    // the sixteenth flower.
    for (int bad : {0, 10, 20, 30, 38, 40, 57, 63, -10, -1}) EXPECT_EQ(IndexToTile(bad, 0), -1) << bad;
    // An index names a kind, so the way back yields its first copy: id 35 becomes index 9, then id
    // 8. The check is therefore for the same kind, not the same id.
    for (int id = 0; id < TILE_ID_COUNT; ++id) EXPECT_TRUE(IsSameKind(IndexToTile(TileToIndex(id, 0), 0), id, 0)) << id;
    EXPECT_EQ(IsSameKind(0, 27, 0), 1);
    EXPECT_EQ(IsSameKind(0, 1, 0), 0);
    EXPECT_EQ(MakeTileIndex(3, 7), 37);
    // A bad shape or value gives 0 here, unlike the -10 that TileToIndex gives for a bad id.
    EXPECT_EQ(MakeTileIndex(-1, 3), 0);
    EXPECT_EQ(MakeTileIndex(2, 0), 0);
}

TEST(TileIds, HonourFlowerAndTwoFiveEightKinds) {
    for (int i = 1; i < 64; ++i) {
        const bool wind = i >= 31 && i <= 34, dragon = i >= 35 && i <= 37;
        // The wind and dragon tests return the index itself on success; the honour, flower and
        // 2-5-8 tests return 1.
        EXPECT_EQ(IsWindIndex(i), wind ? i : 0);
        EXPECT_EQ(IsDragonIndex(i), dragon ? i : 0);
        EXPECT_EQ(IsHonourIndex(i, -1, -1, 0), wind || dragon ? 1 : 0);
        // Flower is a plain range test: 40 and 57-63 pass although no tile has those indexes.
        EXPECT_EQ(IsFlowerIndex(i, -1, -1, 0), i >= 40 ? 1 : 0);
        const bool tfe = i < 30 && (i % 10 == 2 || i % 10 == 5 || i % 10 == 8);
        EXPECT_EQ(IsTwoFiveEight(i), tfe ? 1 : 0) << i;
    }
    EXPECT_EQ(IsFlowerTile(140, -1, -1, 0), 1);
    EXPECT_EQ(IsFlowerTile(135, -1, -1, 0), 0);
    EXPECT_EQ(IsFlowerTile(-1, -1, -1, 0), 0);
}

TEST(TileJokers, JokerKindsNeedTheFlagAndJokerOne) {
    const int fiveM = tn::Tile("5m"), sixM = tn::Tile("6m"), eastZ = tn::Tile("1z");
    struct Case {
        const char* name;
        int index, joker1, joker2;
        uint32_t flags;
        int expected;
    };
    // Joker 1 must be set before either joker counts, and any copy of its kind will do: 27 + 4 =
    // 31 is the fourth 5m, index 5 like id 4.
    const Case cases[] = {
        {"joker 1's kind", 5, fiveM, -1, RULE_FLAG_JOKERS, 1},
        {"another copy of the kind", 5, 27 + 4, -1, RULE_FLAG_JOKERS, 1},
        {"joker 2's kind", 31, fiveM, eastZ, RULE_FLAG_JOKERS, 1},
        {"not a joker kind", 6, fiveM, eastZ, RULE_FLAG_JOKERS, 0},
        {"jokers not in play", 5, fiveM, -1, 0, 0},
        {"joker 2 alone makes no joker", 6, -1, sixM, RULE_FLAG_JOKERS, 0},
        {"index 0", 0, fiveM, -1, RULE_FLAG_JOKERS, 0},
        {"this game's flags", 5, fiveM, -1, RULE_FLAGS_DEFAULT, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(IsJokerIndex(c.index, c.joker1, c.joker2, c.flags), c.expected) << c.name;
    EXPECT_EQ(IsJokerTile(-1, fiveM, -1, RULE_FLAG_JOKERS), 0);
    EXPECT_EQ(IsJokerTile(fiveM + 9, fiveM, -1, RULE_FLAG_JOKERS), 1);
}

TEST(TileJokers, JokerIndexesAndCounts) {
    int i1 = 99, i2 = 99;
    // The result is the number of jokers set, and the output of an unset one is left alone. Id 40
    // is four past the first 1p (36), so its index is 15.
    EXPECT_EQ(GetJokerIndexes(-1, 40, 0, &i1, &i2), 1);
    EXPECT_EQ(i1, 99);  // untouched
    EXPECT_EQ(i2, 15);
    EXPECT_EQ(GetJokerIndexes(108, 0, 0, &i1, &i2), 2);
    EXPECT_EQ(i1, 31);
    EXPECT_EQ(i2, 1);
    EXPECT_EQ(GetJokerIndexes(-1, -1, 0, &i1, &i2), 0);

    const TileCounts counts = tn::Counts("555m 11z 3p");
    int extra = 0;
    // The return value covers joker 1's kind only; copies of joker 2's kind go to `extra`.
    EXPECT_EQ(CountJokersInCounts(counts, tn::Tile("5m"), tn::Tile("1z"), RULE_FLAG_JOKERS, &extra), 3);
    EXPECT_EQ(extra, 2);
    extra = 0;
    EXPECT_EQ(CountJokersInCounts(counts, tn::Tile("5m"), -1, RULE_FLAG_JOKERS, &extra), 3);
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(CountJokersInCounts(counts, -1, tn::Tile("1z"), RULE_FLAG_JOKERS, &extra), 0);
    EXPECT_EQ(CountJokersInCounts(counts, tn::Tile("5m"), -1, 0, &extra), 0);
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(CountJokersInCounts(counts, tn::Tile("5m"), tn::Tile("1z"), RULE_FLAG_JOKERS, nullptr), 3);

    EXPECT_EQ(GetSubstituteIndex(0, -1, 0), JOKER_SUBSTITUTE_INDEX);
    EXPECT_EQ(IsSubstituteIndex(37, 0, -1, 0), 37);
    EXPECT_EQ(IsSubstituteIndex(36, 0, -1, 0), 0);
    EXPECT_EQ(IsSubstituteTile(114, 0, -1, 0), 37);
    EXPECT_EQ(IsSubstituteTile(-1, 0, -1, 0), 0);
}

TEST(TileCounting, CountTilesSkipsEmptyAndForeignIds) {
    int32_t hand[14];
    const auto ids = tn::Ids("123m 456p 789s 11z");
    for (int i = 0; i < 14; ++i) hand[i] = i < 11 ? ids[size_t(i)] : -1;
    TileCounts counts{};
    EXPECT_EQ(CountTiles(hand, 14, counts, 0), 11);
    EXPECT_EQ(counts, tn::Counts("123m 456p 789s 11z"));
    // Counting only adds.
    EXPECT_EQ(CountTiles(hand, 3, counts, 0), 3);
    // Slots 1m, 2m and 3m were added a second time, so a caller who wants a fresh count must clear
    // the array first.
    EXPECT_EQ(counts[1], 2);

    // Ids outside the layout have no kind and must not be written anywhere.
    const int32_t odd[] = {152, 500, 3000000, 35};
    TileCounts c2{};
    EXPECT_EQ(CountTiles(odd, 4, c2, 0), 1);
    EXPECT_EQ(c2, tn::Counts("9m"));

    const TileCounts flowers = tn::Counts("1f 2f 2m");
    EXPECT_EQ(CountFlowerTiles(flowers, -1, -1, 0), 2);
}

TEST(TileCounting, CollectInHandOrderUpToMax) {
    const int32_t hand[] = {5, -1, 14, 23, 32, 6};  // 6m, -, 6m, 6m, 6m, 7m
    int32_t out[4] = {-7, -7, -7, -7};
    // Id 23 is a 6m, held four times, but the limit of 2 stops the search and leaves out[2] as it
    // was.
    EXPECT_EQ(CollectSameKind(hand, 6, 23, out, 2, 0), 2);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 14);
    EXPECT_EQ(out[2], -7);
    EXPECT_EQ(CollectIndexTiles(hand, 6, 6, out, 4, 0), 4);
    EXPECT_EQ(out[3], 32);
    EXPECT_EQ(CollectIndexTiles(hand, 6, 7, out, 4, 0), 1);
    // Searching for -1 finds nothing, even though one slot of the hand holds -1.
    EXPECT_EQ(CollectSameKind(hand, 6, -1, out, 4, 0), 0);
    int32_t four[4] = {1, 2, 3, 4};
    FillFourInvalid(four);
    for (int v : four) EXPECT_EQ(v, -1);
}

TEST(TileCallbacks, InstalledSetIsUsedAndNullsFallBack) {
    // A layout where every id is the first suit's 1: the library must follow it.
    TileCallbacks cb{};
    cb.shape = [](int, uint32_t) { return 0; };
    cb.value = [](int, uint32_t) { return 1; };
    InstallTileCallbacks(cb);
    // Under the default layout 120 is the sixth honour, (120 - 108) % 7 + 1 = 6, so index 36.
    EXPECT_EQ(TileToIndex(120, 0), 1);
    int joker1 = 0, joker2 = 0;
    GetJokerIndexes(120, -1, 0, &joker1, &joker2);
    EXPECT_EQ(joker1, 1);
    EXPECT_NE(CurrentTileCallbacks().honour, nullptr);
    EXPECT_EQ(CurrentTileCallbacks().substitute(0, 0, 0), JOKER_SUBSTITUTE_INDEX);
    // The checks above are EXPECT and not ASSERT, so a failure still reaches this line; an early
    // return would leave every id reading as index 1 in later tests.
    InstallTileCallbacks(DefaultTileCallbacks());
    EXPECT_EQ(TileToIndex(120, 0), 36);
}

}  // namespace
