// Which claim buttons a discard opens, the claims on a robbed gang, and the records they send.
#include "board/play_fixture.h"

namespace playtest {
namespace {

// m1 x3, m5 x2, m7 x2, p1 x2, p3, p5, s1, s3, s5.
const std::vector<int32_t> kClaimHand = {0, 9, 18, 4, 13, 6, 15, 36, 45, 38, 40, 72, 74, 76};

TEST_F(PlayTest, ClaimButtonsFollowTheDiscardFlagsAndTheOwnDeclaration) {
    struct Case {
        const char* name;
        int32_t ownFlags;
        int declared;  // -1 none, else the own declaration mark
        bool emptyWall;
        const char* enabled;  // P G C H X
        bool passSent;
    };
    const Case cases[] = {
        {"peng and pass", 0x01 | 0x20, -1, false, "PX", false},
        {"gang, peng and pass", 0x02 | 0x01 | 0x20, -1, false, "PGX", false},
        {"hu and pass", 0x08 | 0x20, -1, false, "HX", false},
        {"chi as the server offers it", 0x04 | 0x20, -1, false, "CX", false},
        {"nothing", 0, -1, false, "", false},
        {"no gang from an empty wall", 0x02 | 0x20, -1, true, "X", false},
        {"declared ting with only pass passes at once", 0x01 | 0x20, CKwzpBoard::DECL_TING, false, "", true},
        {"declared ting keeps hu, never peng or pass", 0x08 | 0x01 | 0x20, CKwzpBoard::DECL_TING, false, "H", false},
        {"declared koudajiang keeps pass beside hu", 0x08 | 0x01 | 0x20, CKwzpBoard::DECL_TING_TABLE, false, "HX",
         false},
        {"declared dance keeps a gang", 0x02 | 0x20, CKwzpBoard::DECL_DANCE, false, "GX", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The claim row shows chi only on a table whose rules allow it.
        board->ruleFlags = (c.ownFlags & 0x04) ? 0u : 0xB001272Bu;
        StartPlaying(kClaimHand);
        if (c.declared >= 0) board->Declare().SetDeclared(c.declared, kOwnChair, 1);
        if (c.emptyWall)
            for (int p = 0; p < kWallEntries; ++p)
                if (CKwzpCardLayer* t = board->Wall().WallTile(p)) t->m_present = 0;
        Thrown(0, 22, {0, c.ownFlags, 0, 0});
        EXPECT_EQ(Enabled(), c.enabled);
        EXPECT_EQ(conn->Of(229005).size(), c.passSent ? 1u : 0u);
        // The options name the thrown tile and the own tiles that claim it.
        EXPECT_EQ(board->m_claimOptions[1].tile, 22);
        EXPECT_EQ(board->m_claimOptions[1].chair, 0);
        EXPECT_EQ(board->m_claimOptions[1].count, 2);
        board->ClaimRow().SetAllClaimButtons(0);
    }
}

TEST_F(PlayTest, ChiIsComputedOnlyForTheDiscardOfThePlayerBefore) {
    board->ruleFlags = 0;  // a table whose rules allow chi
    StartPlaying(kClaimHand);
    Thrown(0, 37, {0, 0x04 | 0x20, 0, 0});  // chair 0 plays after the own chair
    EXPECT_EQ(board->m_claimOptions[3].count, 0);
    Thrown(2, 37, {0, 0x04 | 0x20, 0, 0});  // chair 2 plays before it
    EXPECT_GT(board->m_claimOptions[3].count, 0);
    // This game's own rules never list a chi.
    board->ruleFlags = 0xB001272Bu;
    Thrown(2, 37, {0, 0x04 | 0x20, 0, 0});
    EXPECT_EQ(board->m_claimOptions[3].count, 0);
}

TEST_F(PlayTest, ChiClickedTwiceReturnsToNormalPlay) {
    board->ruleFlags = 0;  // a table whose rules allow chi
    StartPlaying(kClaimHand);
    Thrown(2, 1, {0, 0x04 | 0x01 | 0x20, 0, 0});
    ASSERT_EQ(board->Clock().GetClockTarget(), 6);
    EXPECT_EQ(Enabled(), "PCX");
    Press(80001129);
    EXPECT_EQ(Enabled(), "C");
    EXPECT_EQ(board->GetSelectionMode(), 3);
    EXPECT_EQ(board->m_chiOffer, 0);
    EXPECT_EQ(conn->Of(229020).size(), 1u);
    Press(80001129);
    EXPECT_EQ(Enabled(), "PCX");
    EXPECT_EQ(board->GetSelectionMode(), 0);
    EXPECT_EQ(board->m_chiOffer, 1);
}

TEST_F(PlayTest, SkipClaimWaitWithoutClaimsEndsTheClaimPhase) {
    for (int skip : {0, 1}) {
        SCOPED_TRACE(skip);
        StartPlaying(kClaimHand);
        uint8_t* snap = app->GetGameData()->GetTableSnapshot();
        kwzp_record::WriteWord(snap, kwzp_record::SNAPSHOT_BYTES, 4 * kwzp_record::RI_ANY_OPTION1, skip);
        Thrown(2, 100);
        EXPECT_EQ(board->GetClaimPhase(), skip ? 0 : 1);
        EXPECT_EQ(Enabled(), "");
    }
}

TEST_F(PlayTest, RobbingAGangSendsTheGangKind) {
    struct Case {
        int gangKind;
        int declared;
        const char* enabled;
    };
    for (const Case& c : {Case{2, -1, "HX"}, Case{1, -1, "HX"}, Case{2, CKwzpBoard::DECL_TING, "H"}}) {
        SCOPED_TRACE(c.gangKind * 10 + c.declared);
        StartPlaying(kClaimHand);
        board->ClaimRow().SetAllClaimButtons(0);
        if (c.declared >= 0) board->Declare().SetDeclared(c.declared, kOwnChair, 1);
        Rec gang(8);
        gang.W(0, 2).W(1, 2).W(2, 22).W(3, c.gangKind).W(4 + kOwnChair, 0x08);
        board->OnGang(gang.data(), gang.size());
        EXPECT_EQ(Enabled(), c.enabled);
        // Hu on the robbed tile (no drawn tile in the own hand).
        board->Hand().TakeTileFromHand(3, board->Hand().HandTile(3, 0)->m_tile);
        TilePool::Return(nullptr);
        conn->On(229080, 10);
        board->DeclareHu();
        const auto hu = conn->Of(229080);
        ASSERT_FALSE(hu.empty());
        EXPECT_EQ(hu.back().Word(4), 2);
        EXPECT_EQ(hu.back().Word(5), 22);
        EXPECT_EQ(hu.back().Word(6), 4);
        EXPECT_EQ(hu.back().Word(7), c.gangKind);
    }
    // A hu on a thrown tile with no gang robbed: kind 1, word 7 zero.
    StartPlaying(kClaimHand);
    board->Hand().TakeTileFromHand(3, board->Hand().HandTile(3, 0)->m_tile);
    Thrown(2, 22, {0, 0x08 | 0x20, 0, 0});
    Press(80001132);
    ASSERT_FALSE(conn->Of(229080).empty());
    EXPECT_EQ(conn->Of(229080).back().Word(6), 1);
    EXPECT_EQ(conn->Of(229080).back().Word(7), 0);
}

TEST_F(PlayTest, ClaimWaitResendsTheOwnPendingClaim) {
    StartPlaying(kClaimHand);
    Caught(0, 0, 120);
    Thrown(0, 22, {0, 0x01 | 0x20, 0, 0});
    conn->On(229025, 210050);
    conn->On(229025, 10);
    const auto before = OwnHand();
    Press(80001130);
    EXPECT_EQ(board->m_turnPending, 1);
    EXPECT_EQ(board->GetSelectionMode(), 1);
    EXPECT_EQ(OwnHand(), before);
    // Another chair still deciding: nothing is sent again.
    board->OnClaimWait(Rec(10).W(6 + 3, 1).data(), 40);
    EXPECT_EQ(conn->Of(229025).size(), 1u);
    board->OnClaimWait(Rec(10).W(6 + kOwnChair, 1).data(), 40);
    EXPECT_EQ(conn->Of(229025).size(), 2u);
    EXPECT_EQ(board->m_turnPending, 0);
    EXPECT_EQ(OwnMeldTiles(), (std::vector<int32_t>{4, 13, 22}));
}

TEST_F(PlayTest, FlowerLaidOutWithAndWithoutAReplacement) {
    StartPlaying(kClaimHand);
    const int slot = 5;
    const int tile = board->Hand().HandTile(3, slot)->m_tile;
    conn->On(229060, 10, {0, -1, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(board->LayOutFlower(slot), 0);
    ASSERT_EQ(conn->Of(229060).size(), 1u);
    EXPECT_EQ(conn->Of(229060)[0].bytes.size(), 44u);
    EXPECT_EQ(conn->Of(229060)[0].Word(4), tile);
    EXPECT_EQ(OwnTile(tile), nullptr);
    EXPECT_EQ(board->Clock().GetClockTarget(), 4);

    StartPlaying(kClaimHand);
    const int tile2 = board->Hand().HandTile(3, slot)->m_tile;
    int position = -1;
    for (int p = 135; p >= 0 && position < 0; --p)
        if (board->Wall().WallTile(p)) position = p;
    conn->On(229060, 10, {0, 110, position, 0, 0, 0, 0, 0});
    EXPECT_EQ(board->LayOutFlower(slot), 1);
    EXPECT_EQ(OwnTile(tile2), nullptr);
    const ObjectEvent ev =
        MakeObjectEvent(board->GetId(), 80001112, reinterpret_cast<intptr_t>(board->m_flowerReply.data()), 0);
    board->OnPlayCommand(&ev);
    ASSERT_NE(OwnTile(110), nullptr);
    EXPECT_EQ(board->Hand().HandTile(3, 0), OwnTile(110));
    // Another player's flower leaves their row and draws a replacement.
    const int before = board->Pool().CountInUse();
    board->OnHua(Rec(7).W(3, 0).W(4, 120).W(5, 121).W(6, position - 1).data(), 28);
    EXPECT_EQ(board->Pool().CountInUse(), before);
    EXPECT_EQ(board->Wall().WallTile(position - 1), nullptr);
}

}  // namespace
}  // namespace playtest
