// The marks the round's notifications leave on the table: the seat effect of a declaration, the
// ting picture of the round's result, and the marks on each player's name board (ready, offline,
// auto-play, flowers, the two ting marks, the dance badge, the badge at the result).
#include <cstring>
#include <functional>

#include "app/core/ui_events.h"
#include "app/notifications/visit_data.h"
#include "board/hud/kwzp_player_board.h"
#include "board/play_fixture.h"
#include "engine/core/picture_entity.h"

namespace playtest {
namespace {

const std::vector<int32_t> kMarksHand = {0, 9, 18, 4, 13, 6, 15, 36, 45, 38, 40, 72, 74, 76};

class MarksTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        board->realAutoNotices = true;
    }
    CKwzpPlayerBoard* Plate(int chair) {
        return dynamic_cast<CKwzpPlayerBoard*>(board->GetPlayerBoard(board->Seats().ChairToSeat(chair)));
    }
    static bool Shown(SceneEntity* e) { return e && e->IsActive(); }
    void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            clock.Advance(10);
            core->Tick();
        }
    }
    // A game message of a type for a chair, sent by a user.
    void GameMessage(uint32_t type, int chair, int sender) {
        Rec r(6);
        r.W(1, sender).W(2, static_cast<int32_t>(type)).W(4, 4).W(5, chair);
        board->OnGameMessageReply(r.data(), r.size());
    }
    // The round's result; status 32 for the chairs given.
    void Result(std::initializer_list<int> tingChairs) {
        Rec r(146);
        for (int c : tingChairs) r.W(140 + c, 32);
        board->OnGameResult(r.data(), r.size());
    }
};

TEST_F(MarksTest, ADeclarationPlaysItsEffectAtTheSeat) {
    StartPlaying(kMarksHand);
    const int chair = 0, seat = board->Seats().ChairToSeat(chair);
    PictureEntity* backdrop = board->m_seatObjects[0][seat];
    PictureEntity* ting = board->m_seatObjects[3][seat];
    ASSERT_NE(backdrop, nullptr);
    ASSERT_NE(ting, nullptr);
    EXPECT_FALSE(Shown(ting));
    Caught(chair, 0, 110);
    Thrown(chair, 100, {}, 7);
    int x = 0, y = 0;
    board->Declare().GetDeclareEffectPoint(seat, &x, &y);
    EXPECT_DOUBLE_EQ(ting->GetX(), x);
    EXPECT_DOUBLE_EQ(backdrop->GetY(), y);
    EXPECT_GT(ting->GetZ(), backdrop->GetZ());
    // Shown at once, the backdrop turns, then both fade and the backdrop stands straight again.
    Run(30);
    EXPECT_TRUE(Shown(ting));
    EXPECT_TRUE(Shown(backdrop));
    Run(40);
    EXPECT_GT(backdrop->GetAngle(), 0.0);
    Run(2000);
    EXPECT_LT(ting->GetAlpha(), 0.05);
    EXPECT_LT(backdrop->GetAlpha(), 0.05);
    EXPECT_DOUBLE_EQ(backdrop->GetAngle(), 0.0);
    // The other kinds have their own pictures; a chair off the table plays nothing.
    PictureEntity* peng = board->m_seatObjects[1][board->Seats().ChairToSeat(2)];
    board->Declare().PlayDeclareEffect(2, 1);
    Run(30);
    EXPECT_TRUE(Shown(peng));
    board->Declare().PlayDeclareEffect(5, 3);
    board->Declare().PlayDeclareEffect(2, 9);
}

TEST_F(MarksTest, TingMarksFollowTheDeclarationsAndGoWithTheRound) {
    StartPlaying(kMarksHand);
    // The opening ting of chair 2: the mark inside its plate.
    {
        Rec r(10);
        for (int c = 0; c < 4; ++c) r.W(6 + c, c == 2 ? 1 : 0);
        board->OnTingResult(r.data(), r.size());
    }
    EXPECT_TRUE(Shown(Plate(2)->GetTingMark()));
    EXPECT_FALSE(Shown(Plate(2)->GetOuterTingMark()));
    // A ting discard of chair 0 and a dance discard of chair 3: the marks beside their plates.
    Caught(0, 0, 110);
    Thrown(0, 100, {}, 7);
    EXPECT_TRUE(Shown(Plate(0)->GetOuterTingMark()));
    EXPECT_FALSE(Shown(Plate(0)->GetTingMark()));
    Caught(3, 1, 109);
    Thrown(3, 101, {}, 8);
    EXPECT_TRUE(Shown(Plate(3)->GetDanceBadge()));
    EXPECT_FALSE(Shown(Plate(3)->GetOuterTingMark()));
    // The own ting declaration by a discard of the drawn tile.
    board->SetSelectionMode(7);
    ASSERT_EQ(board->DiscardAt(0), 1);
    EXPECT_TRUE(Shown(Plate(kOwnChair)->GetOuterTingMark()));

    // The result: the "ting" picture at the seats whose status is 32, not at the others.
    Result({0, 2});
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        SceneEntity* effect = board->m_seatEffects[board->Seats().ChairToSeat(c)];
        EXPECT_EQ(Shown(effect), c == 0 || c == 2);
        if (c != 0) continue;
        int x = 0, y = 0;
        board->GetSeatEffectPoint(board->Seats().ChairToSeat(c), &x, &y);
        EXPECT_DOUBLE_EQ(effect->GetX(), x);
        EXPECT_DOUBLE_EQ(effect->GetY(), y);
    }
    // The result's OK takes the inner marks; the next round's table the rest.
    const ObjectEvent ok = MakeObjectEvent(board->GetId(), Wire(UiEvent::BoardResultOk), 0, 0);
    board->HandleEvent(&ok);
    EXPECT_FALSE(Shown(Plate(2)->GetTingMark()));
    board->ClearTable();
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(Shown(Plate(c)->GetOuterTingMark()));
        EXPECT_FALSE(Shown(Plate(c)->GetDanceBadge()));
        EXPECT_EQ(board->m_seatEffects[board->Seats().ChairToSeat(c)], nullptr);
    }
}

TEST_F(MarksTest, EachPlateMarkComesAndGoesWithItsNotification) {
    StartPlaying(kMarksHand);
    const int chair = 2;
    CKwzpPlayerBoard* plate = Plate(chair);
    ASSERT_NE(plate, nullptr);
    struct Case {
        const char* what;
        std::function<void()> on, off;
        std::function<bool()> shown;
    };
    const std::vector<Case> cases = {
        {"ready", [&] { board->OnPlayerStarted(chair); }, [&] { board->OnReadyReset(); },
         [&] { return Shown(plate->GetAnimation()); }},
        {"offline", [&] { board->OnPlayerOffline(kUserBase + chair); },
         [&] { GameMessage(19840324, chair, kUserBase + chair); },
         [&] { return plate->IsOffline() == 1 && Shown(plate->GetBadge()); }},
        {"auto-play", [&] { GameMessage(19840329, chair, kUserBase + chair); },
         [&] { GameMessage(19840330, chair, kUserBase + chair); }, [&] { return Shown(plate->GetBadge()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.shown());
        c.on();
        EXPECT_TRUE(c.shown());
        Run(9000);  // a pulse of three cycles ends shown, at full opacity
        EXPECT_TRUE(c.shown());
        EXPECT_DOUBLE_EQ(plate->GetBadge()->GetAlpha(), 1.0);
        c.off();
        EXPECT_FALSE(c.shown());
    }
    // A player back who was never shown gone is not announced.
    app->chat.clear();
    GameMessage(19840324, chair, kUserBase + chair);
    EXPECT_TRUE(app->chat.empty());
    // The own chair gone: the client asks for its table again and marks nothing.
    board->OnPlayerOffline(kUserBase + kOwnChair);
    EXPECT_EQ(Plate(kOwnChair)->IsOffline(), 0);
    EXPECT_TRUE(app->chat.empty());

    // Flowers: another chair's counts on its plate; the own flower already laid out (no longer
    // in the hand) is not counted a second time.
    Caught(chair, 2, 107);
    Rec hua(7);
    hua.W(3, chair).W(4, 120).W(5, 3).W(6, 106);
    board->OnHua(hua.data(), hua.size());
    EXPECT_EQ(plate->GetFlowerCount(), 1);
    hua.W(3, kOwnChair).W(4, 121).W(5, -1);
    board->OnHua(hua.data(), hua.size());
    EXPECT_EQ(Plate(kOwnChair)->GetFlowerCount(), 0);

    // The badge goes at the result.
    GameMessage(19840329, chair, kUserBase + chair);
    Result({});
    for (int c = 0; c < 4; ++c) EXPECT_FALSE(Shown(Plate(c)->GetBadge())) << c;
}

TEST_F(MarksTest, TheTablesPlayersSeatTheirPlatesWithTheirReadyMarks) {
    // Entries of chairs 0 and 2; chair 2 has started.
    Rec r(static_cast<size_t>(kTablePlayersBriefsAt / 4) + 2 * sizeof(GamePlayerBrief) / 4);
    r.W(4, 2).W(5 + 2, 0x2);
    for (int i = 0; i < 2; ++i) {
        GamePlayerBrief brief{};
        brief.chair = i * 2;
        std::memcpy(r.b.data() + kTablePlayersBriefsAt + i * sizeof brief, &brief, sizeof brief);
    }
    Plate(3)->SetChair(3);
    board->OnTablePlayers(r.data(), r.size());
    EXPECT_EQ(Plate(0)->GetChair(), 0);
    EXPECT_EQ(Plate(2)->GetChair(), 2);
    EXPECT_FALSE(Shown(Plate(0)->GetAnimation()));
    EXPECT_TRUE(Shown(Plate(2)->GetAnimation()));
    EXPECT_EQ(app->GetGameData()->IsChairMarked(2), 1);
    // Chair 3 is not in the list any more: its plate is emptied.
    EXPECT_EQ(Plate(3)->GetChair(), -1);
    EXPECT_FALSE(Plate(3)->IsActive());
}

}  // namespace
}  // namespace playtest
