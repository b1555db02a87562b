// The built-in player's discard choice over the tiles on the table: the board fills the
// evaluator's tables from its tile objects and throws the best-scored candidate.
#include <algorithm>
#include <random>
#include <vector>

#include "board/board_fixture.h"
#include "rules/analysis/discard_evaluator.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace boardtest {
namespace {

using discard_eval::Weights;

class DiscardChoiceTest : public BoardTest {
protected:
    // Own standing tiles at hand slots 0.. (slot 0 the drawn tile).
    void Own(const std::vector<int32_t>& tiles) {
        for (size_t i = 0; i < tiles.size(); ++i) Put(3, static_cast<int>(i), tiles[i], 1);
    }
    CKwzpCardLayer* Put(int seat, int slot, int tile, int standing) {
        CKwzpCardLayer** slots = board->Hand().HandSlotsForTest(seat);
        CKwzpCardLayer* t = board->TakeFreeTile();
        if (!t) return nullptr;
        t->m_tile = tile;
        t->m_present = 1;
        t->m_standing = standing;
        t->m_faceShown = 1;
        t->m_place = PLACE_HAND;
        slots[slot] = t;
        return t;
    }
    void SetUp() override {
        BoardTest::SetUp();
        // No joker unless a test names one.
        SetJoker(-1);
    }
    void SetJoker(int tile) {
        Snapshot s = SampleTable();
        s.Word(kwzp_record::RI_JOKER1, tile);
        ASSERT_NE(Store(s), 0);
    }
    // Tile ids of a kind index (suits 1-9, 11-19, 21-29: four copies each).
    int Tile(int kind, int copy = 0) {
        for (int t = 0; t < 136; ++t)
            if (board->Tiles().TileToIndex(t) == kind && copy-- == 0) return t;
        return -1;
    }
};

TEST_F(DiscardChoiceTest, ThrowsTheLoneTileAndKeepsTheShapes) {
    board->m_aiWeights = Weights{};
    // 1-2-3, 5-6-7 and 4-4 of one suit, 1-2-3 of another, 5-5 of a third, and a lone east wind.
    Own({Tile(31), Tile(1), Tile(2), Tile(3), Tile(5), Tile(6), Tile(7), Tile(4, 0), Tile(4, 1), Tile(11), Tile(12),
         Tile(13), Tile(25, 0), Tile(25, 1)});
    EXPECT_EQ(board->ChooseDiscard(), 0);

    int32_t candidates[32];
    std::fill(std::begin(candidates), std::end(candidates), -1);
    for (int p = 0; p < 14; ++p) candidates[p] = board->Hand().HandTile(3, p)->m_tile;
    int32_t unseen[49];
    std::fill(std::begin(unseen), std::end(unseen), 4);
    const int32_t melds[5] = {};
    // Two live pairs (one the eyes) 205; runs 1-2-3, 4-5-6 and 11-12-13 300 (a 4 and the 7 are
    // left); shape 8² + 3² + 2² = 77.
    EXPECT_EQ(board->EvaluateDiscard(candidates, unseen, melds, 0), 205 + 300 + 77);
}

TEST_F(DiscardChoiceTest, SeenTilesMakeAShapeDeadAndJokersStay) {
    board->m_aiWeights = Weights{0, 50, 100, 200, 5};
    // Two-tile runs 5-6 (suit 0) and 15-16 (suit 1); the 7s of suit 0 are all on the table, so
    // 5-6 is dead and its tiles are the ones to go. Slot 0 holds a joker with a lower position.
    SetJoker(Tile(31));
    Own({Tile(31), Tile(5), Tile(6), Tile(15), Tile(16)});
    ASSERT_TRUE(board->Tiles().IsJoker(Tile(31)));
    // Every 7 of suit 0 lies in other seats' melds.
    for (int i = 0; i < 3; ++i) Put(1, 3 + i, Tile(7, i), 0);
    Put(0, 3, Tile(7, 3), 0);
    const int chosen = board->ChooseDiscard();
    EXPECT_TRUE(chosen == 1 || chosen == 2) << chosen;
    EXPECT_EQ(chosen, 1) << "equal scores: the lower position";
}

TEST_F(DiscardChoiceTest, NoCandidateAboveZero) {
    Own({Tile(1), Tile(9), Tile(17), Tile(25), Tile(33)});
    board->m_aiWeights = Weights{0, 0, 0, 0, 0};
    EXPECT_EQ(board->ChooseDiscard(), 0) << "all scores 0: position 0";
    board->m_aiWeights = Weights{-1, 0, 0, 0, 0};
    EXPECT_EQ(board->ChooseDiscard(), 5) << "all below 0: the lowest position without a candidate";
}

TEST_F(DiscardChoiceTest, ASeededRunNeverProposesATileNotInTheHand) {
    std::mt19937 rng(20261215);
    for (int round = 0; round < 200; ++round) {
        board->ClearTable();
        std::vector<int> ids(136);
        for (int i = 0; i < 136; ++i) ids[i] = i;
        std::shuffle(ids.begin(), ids.end(), rng);
        const int handSize = 1 + static_cast<int>(rng() % 14);
        std::vector<int32_t> hand(ids.begin(), ids.begin() + handSize);
        Own(hand);
        // Some own meld tiles above the standing ones, some tiles at the other seats.
        int next = handSize;
        for (int k = 0; k < static_cast<int>(rng() % 4); ++k) Put(3, 15 + k, ids[next++], 0);
        for (int seat = 0; seat < 3; ++seat)
            for (int k = 0; k < static_cast<int>(rng() % 5); ++k) Put(seat, 3 + k, ids[next++], 0);
        board->m_aiWeights = Weights{static_cast<int32_t>(rng() % 5), 50, 100, 200, 5};
        const int chosen = board->ChooseDiscard();
        ASSERT_GE(chosen, 0);
        ASSERT_LT(chosen, handSize) << "round " << round;
        CKwzpCardLayer* t = board->Hand().HandTile(3, chosen);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->m_standing && t->m_present);
        EXPECT_NE(std::find(hand.begin(), hand.end(), t->m_tile), hand.end());
    }
}

}  // namespace
}  // namespace boardtest
