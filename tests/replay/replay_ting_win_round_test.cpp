// A round as the recorder wrote it against the local server (tools/window_check/first_round.deal,
// its second round): the user (user 10001, chair 0, the dealer) declares ting with its first
// discard and wins on its first draw; two computer players win after it. Played back as
// `kwzp --replay FILE` plays it, the own hand lies face up from the own hu to the end, as on the
// live table, and the result lays every hand down face up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "replay/game_replay.h"
#include "replay_spies.h"

namespace {

const std::string kTingWinFile = std::string(KWZP_TEST_DATA_DIR) + "/replay/ting_win_round.lmrep";
// The own hand at its hu: 1..9 wan, 2 3 4 dots and the pair of 7 dots, the second one drawn.
const std::vector<int> kOwnHand = {3, 7, 8, 10, 11, 18, 24, 31, 32, 42, 47, 60, 64, 66};
constexpr int kWinRecordId = 229800, kResultId = 211080;

class TingWinRoundReplay : public replaytest::RecordedReplay {
protected:
    TingWinRoundReplay() : RecordedReplay(kTingWinFile) {}
    // A seat's laid-down tiles, sorted, -1 for each one whose back shows.
    std::vector<int> Laid(int seat) {
        std::vector<int> tiles;
        for (int k = 0; k < kHandSlots; ++k)
            if (const CKwzpCardLayer* t = board->Hand().HandTile(seat, k);
                t && t->m_present && t->m_place == PLACE_LAID_DOWN)
                tiles.push_back(t->m_faceShown && t->m_tile >= 0 && t->m_tile < 144 ? t->m_tile : -1);
        std::sort(tiles.begin(), tiles.end());
        return tiles;
    }
};

TEST_F(TingWinRoundReplay, TheOwnHandLiesFaceUpFromItsHuToTheEnd) {
    Run(50);  // the board opens the command line's file
    ASSERT_TRUE(replay->Image().IsLoaded());
    ASSERT_EQ(app->GetMyChair(), 0);
    ASSERT_EQ(board->Seats().ChairToSeat(0), 3);
    Run(12000);  // the dice and the deal
    bool ownHu = false;
    while (replay->GetRecordIndex() < replay->Image().RecordCount()) {
        const uint32_t id = replay->Image().Record(replay->GetRecordIndex()).id;
        replay->OnNextStep();
        Run(300);
        if (id == kWinRecordId && !Laid(3).empty()) ownHu = true;
        if (ownHu) {
            EXPECT_EQ(Laid(3), kOwnHand) << "after record " << replay->GetRecordIndex() << " (" << id << ")";
        }
        if (id == kResultId)
            for (int seat = 0; seat < 4; ++seat) {
                const std::vector<int> laid = Laid(seat);
                EXPECT_FALSE(laid.empty()) << seat;
                EXPECT_EQ(std::count(laid.begin(), laid.end(), -1), 0) << seat;
            }
    }
    EXPECT_TRUE(ownHu);
}

}  // namespace
