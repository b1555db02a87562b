// The declaration analysis on its own (no board): the kind index of tiles in and out of range, the
// counts that ignore tiles without a kind, and the discards that leave a waiting hand, checked
// against a table of this game asked the same question hand by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/analysis/declaration_analysis.h"
#include "rules/tables/kwzp_table.h"
#include "tile_notation.h"

namespace {

constexpr int kChair = 1;

TEST(DeclarationAnalysis, KindIndexAndCountsIgnoreTilesWithoutAKind) {
    DeclarationAnalysis a(kChair, -1, -1);
    struct Case {
        const char* what;
        int tile;
        int index;
    };
    const Case cases[] = {
        {"first tile", 0, 1},
        {"a tile of the second suit", tn::Tile("5p"), 15},
        {"an honour", tn::Tile("7z"), 37},
        {"negative id", -1, 0},
        {"far negative id", -1000, 0},
        {"one past the ids", TILE_ID_COUNT, 0},
        {"far past the ids", 1 << 20, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(a.Index(c.tile), c.index) << c.what;
    EXPECT_EQ(a.Shape(0), -1) << "no kind, no shape";
    EXPECT_EQ(a.Shape(15), 1);

    a.Clear();
    a.Add(tn::Tile("5p"), 2);
    a.Add(-1, 3);
    a.Add(TILE_ID_COUNT, 3);
    a.AddAt(0, 5);
    a.AddAt(TILE_COUNTS_SIZE, 5);
    EXPECT_EQ(a.CountAt(15), 2);
    EXPECT_EQ(a.CountAt(0), 0);
    EXPECT_EQ(a.CountAt(-3), 0);
    EXPECT_EQ(a.CountAt(TILE_COUNTS_SIZE), 0);
    int total = 0;
    for (int32_t n : a.Counts()) total += n;
    EXPECT_EQ(total, 2) << "nothing but the one kind counted";
}

// The table's answer for one hand of 13: does it wait (the gates of the analysis's set-up).
bool TableWaits(const std::vector<int32_t>& ids, int joker) {
    DeclarationAnalysis a(kChair, joker, -1);
    a.Prepare(0, 0, 1, 0, 0);
    a.Clear();
    for (int32_t id : ids) a.Add(id);
    int kou = 0, only = 0;
    return a.BestScore(&kou, &only) > 0;
}

TEST(DeclarationAnalysis, WaitingDiscardsAreTheDiscardsWhoseRestWaits) {
    struct Case {
        const char* what;
        const char* hand;  // 14 tiles
        int joker;
        bool someWait;
    };
    const Case cases[] = {
        {"a loose tile beside a waiting hand", "123456789m 1123p 9s", -1, true},
        {"nothing near a wait", "147m 258p 369s 1234z 5z", -1, false},
        {"two suits with a pair each", "12345678m 9p 11p 24p 9m", -1, true},
        {"jokers in the hand", "55s 123m 567m 22p 789p 4p", tn::Tile("5s"), true},
        {"jokers in a hand of three suits", "55s 123m 567m 22p 78p 9m 4p", tn::Tile("5s"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int32_t> hand = tn::Ids(c.hand);
        ASSERT_EQ(hand.size(), 14u);
        DeclarationAnalysis a(kChair, c.joker, -1);
        a.Prepare(0, 0, 1, 0, 0);
        a.Clear();
        const std::vector<int32_t> got = a.WaitingDiscards(hand);
        std::vector<int32_t> want;
        for (size_t i = 0; i < hand.size(); ++i) {
            std::vector<int32_t> rest = hand;
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
            if (TableWaits(rest, c.joker)) want.push_back(hand[i]);
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(!got.empty(), c.someWait);
        int total = 0;
        for (int32_t n : a.Counts()) total += n;
        EXPECT_EQ(total, 0) << "the scan leaves the counts as it found them";
    }
}

}  // namespace
