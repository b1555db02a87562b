// A match round as the recorder wrote it in a played match (user 10001 at chair 0, the dealer),
// opened the way `kwzp --replay FILE` opens it: the start-up is done before the file is read, then
// its records go through the real dispatcher to the board. The round must be seen from the
// recording user's chair: the own plate and hand at the bottom, the hand face up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "replay_spies.h"
#include "board/hud/mahjong_player_board.h"
#include "replay/game_replay.h"

namespace {

const std::string kFile = std::string(KWZP_TEST_DATA_DIR) + "/replay/match_round.lmrep";
constexpr int kUser = 10001, kChair = 0;

using replaytest::ReplayView;

class MatchRoundReplay : public replaytest::RecordedReplay {
protected:
    MatchRoundReplay() : RecordedReplay(kFile) {}
    int PlateChair(int seat) {
        auto* plate = dynamic_cast<CMahjongPlayerBoard*>(board->GetPlayerBoard(seat));
        return plate ? plate->GetChair() : -2;
    }
    // The own seat's standing tiles: how many are present, and how many of them show a known face.
    void OwnHand(int* present, int* faceUp) {
        *present = *faceUp = 0;
        for (int k = 0; k < 14; ++k) {
            const CKwzpCardLayer* t = board->Hand().HandTile(3, k);
            if (!t || !t->m_present || t->m_place != PLACE_HAND) continue;
            ++*present;
            if (t->m_faceShown && t->m_tile >= 0 && t->m_tile < 144) ++*faceUp;
        }
    }
};

}  // namespace

TEST_F(MatchRoundReplay, TheRoundIsSeenFromTheRecordingUsersChairWithItsHandFaceUp) {
    ASSERT_NE(replay, nullptr);
    ASSERT_NE(dynamic_cast<CGameMatchReplay*>(replay), nullptr);
    // The start-up runs before the file is read, with whatever chair the launch left.
    for (const int launchChair : {-1, 1}) {
        SCOPED_TRACE(launchChair);
        app->Launch().chair = launchChair;
        board->OnInitDone();
        if (launchChair == -1) {
            Run(50);  // the board opens the command line's file
        } else {
            ASSERT_TRUE(replay->LoadFile(kFile));
        }
        ASSERT_TRUE(replay->Image().IsLoaded());
        EXPECT_EQ(app->GetUserId(), kUser);
        EXPECT_EQ(app->GetMyChair(), kChair);
        EXPECT_EQ(board->Seats().ChairToSeat(kChair), 3);
        // Every plate sits at its chair's seat: the user at the bottom, not at the side.
        for (int chair = 0; chair < 4; ++chair)
            EXPECT_EQ(PlateChair(board->Seats().ChairToSeat(chair)), chair) << chair;
        ASSERT_NE(app->SeatRecord(kChair), nullptr);
        EXPECT_EQ(app->SeatRecord(kChair)->userId, kUser);

        // The dice and the deal, then a few of the round's moves.
        Run(8000);
        int present = 0, faceUp = 0;
        OwnHand(&present, &faceUp);
        EXPECT_EQ(present, 14);  // the dealer's
        EXPECT_EQ(faceUp, present);
        EXPECT_TRUE(board->HandTiles().IsHandFaceKnown(3));
        for (int i = 0; i < 12; ++i) replay->OnNextStep();
        Run(2000);
        OwnHand(&present, &faceUp);
        EXPECT_GE(present, 13);
        EXPECT_EQ(faceUp, present);
        // The other hands stay what the file cannot know: their backs.
        for (int seat = 0; seat < 3; ++seat)
            for (int k = 0; k < 14; ++k) {
                const CKwzpCardLayer* t = board->Hand().HandTile(seat, k);
                if (t && t->m_present && t->m_place == PLACE_HAND) {
                    EXPECT_FALSE(t->m_faceShown && t->m_tile >= 0 && t->m_tile < 144) << seat << " " << k;
                }
            }
    }
}
