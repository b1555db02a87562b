// The discards that open or make a declaration: the dance throw (no reply, made only once sent),
// and the declaration throw with the revealed tiles' counts.
#include "board/play_fixture.h"

namespace playtest {
namespace {

const std::vector<int32_t> kDeclareHand = {0, 9, 18, 4, 13, 6, 15, 36, 45, 38, 40, 72, 74, 76};

TEST_F(PlayTest, DanceThrowIsMadeOnlyOnceSent) {
    struct Case {
        bool sent;
        uint32_t result;
    };
    for (const Case& c : {Case{true, 0}, Case{true, 1031}, Case{false, 10100}}) {
        SCOPED_TRACE(c.result);
        StartPlaying(kDeclareHand);
        board->waitingDiscard = 1;
        if (c.sent)
            conn->On(229811, c.result);
        else
            conn->FailOn(229811);
        const auto before = OwnHand();
        Click(Wire(BoardEvent::OwnDiscard), board->Hand().HandTile(3, 5));
        const auto sent = conn->Of(229811);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].bytes.size(), 108u);
        EXPECT_EQ(sent[0].Word(21), 8);
        EXPECT_EQ(sent[0].Word(26), 6);
        EXPECT_TRUE(conn->Of(222080).empty());
        if (c.result == 0 && c.sent) {
            EXPECT_EQ(board->m_declareTile, 6);
            EXPECT_EQ(board->GetSelectionMode(), 6);
            ASSERT_NE(board->Discards().ThrownTile(3), nullptr);
            EXPECT_EQ(board->Discards().ThrownTile(3)->m_tile, 6);
        } else {
            EXPECT_EQ(OwnHand(), before);
            EXPECT_EQ(board->GetSelectionMode(), 0);
        }
        conn->answers.clear();
        conn->last.clear();
    }
}

TEST_F(PlayTest, DeclarationThrowCarriesTheShownCounts) {
    struct Case {
        int mode;
        size_t bytes;
        int mark;
    };
    for (const Case& c : {Case{6, 616u, CKwzpBoard::DECL_DANCE}, Case{10, 616u, CKwzpBoard::DECL_TING_TABLE},
                          Case{7, 108u, CKwzpBoard::DECL_TING}}) {
        SCOPED_TRACE(c.mode);
        StartPlaying(kDeclareHand);
        board->SetSelectionMode(c.mode);
        // Marked: the drawn tile (never counted) and two m5.
        board->m_shownFlags[0] = 1;
        for (int k = 1; k < 14; ++k)
            if (board->Hand().HandTile(3, k)->m_tile == 4 || board->Hand().HandTile(3, k)->m_tile == 13)
                board->m_shownFlags[k] = 1;
        EXPECT_EQ(board->DiscardTile(76, 1), 1);
        const auto sent = conn->Of(222080);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].bytes.size(), c.bytes);
        EXPECT_EQ(sent[0].Word(21), c.mode);
        const int m5 = 5, m1 = 1;
        EXPECT_EQ(sent[0].Word(90 + m5), c.bytes == 616u ? 2 : 0);
        EXPECT_EQ(sent[0].Word(90 + m1), 0);
        EXPECT_EQ(board->Declare().Declared(c.mark, kOwnChair), 1);
        EXPECT_EQ(board->GetSelectionMode(), 0);
        // The own row of the revealed counts is the one sent, in the board and in the game data.
        EXPECT_EQ(board->m_revealedCounts[kOwnChair][m5], c.bytes == 616u ? 2 : 0);
        EXPECT_EQ(kwzp_record::ReadWord(app->GetGameData()->GetTableSnapshot(), kwzp_record::SNAPSHOT_BYTES,
                                        kwzp_record::SN_CHECK_COUNTS + 4 * (64 * kOwnChair + m5)),
                  c.bytes == 616u ? 2 : 0);
    }
}

TEST_F(PlayTest, DeclarationDiscardsOfOtherPlayersMarkTheirChair) {
    StartPlaying(kDeclareHand);
    struct Case {
        int kind;
        int chair;
        int mark;
    };
    for (const Case& c : {Case{7, 0, CKwzpBoard::DECL_TING}, Case{8, 3, CKwzpBoard::DECL_DANCE},
                          Case{10, 2, CKwzpBoard::DECL_TING_TABLE}}) {
        SCOPED_TRACE(c.kind);
        Caught(c.chair, 0, 120 - c.kind);
        Rec r(213);
        r.W(1, c.chair).W(16, c.kind).W(21, 100 + c.kind).W(149 + 5, 2);
        board->OnCardsThrown(r.data(), r.size());
        EXPECT_EQ(board->Declare().Declared(c.mark, c.chair), 1);
        ASSERT_NE(board->Discards().ThrownTile(board->Seats().ChairToSeat(c.chair)), nullptr);
        // The same mark in the game data's table snapshot.
        static const size_t at[4] = {kwzp_record::SN_AUTO_DISCARD, kwzp_record::SN_FIRST_READY,
                                     kwzp_record::SN_SECOND_READY, kwzp_record::SN_CHAIR_MARKS};
        EXPECT_EQ(kwzp_record::ReadWord(app->GetGameData()->GetTableSnapshot(), kwzp_record::SNAPSHOT_BYTES,
                                        at[c.mark] + 4 * c.chair),
                  1);
    }
}

}  // namespace
}  // namespace playtest

namespace playtest {
namespace {

// The declaration group and the claim row share one line above the hand: a new round must not
// bring the group back over the row because the last round had it open.
TEST_F(PlayTest, NextRoundDoesNotBringTheDeclarationGroupOverTheClaimRow) {
    Button** group[] = {&board->m_btnTing2, &board->m_btnCancelTing2, &board->m_btnTiaowuAuto,
                        &board->m_btnTiaowuManual, &board->m_btnKouDaJiang};
    for (Button** b : group) {
        if (*b) continue;
        *b = new Button;
        board->AddChild(*b);
        (*b)->Create(PictureInfo{}, nullptr, 0, 0);
        (*b)->Deactivate();
    }
    auto groupShown = [&] {
        for (Button** b : group)
            if ((*b)->IsActive()) return true;
        return false;
    };
    board->realStartPlay = true;
    StartPlaying(kDeclareHand);
    EXPECT_FALSE(groupShown());
    EXPECT_TRUE(board->m_btnGuo->IsActive());
    Rec result(kwzp_record::RESULT_BASE_BYTES / 4);
    ASSERT_EQ(app->GetGameData()->StoreResultRecord(result.data(), result.size()), 1);
    board->OnGameResult(result.data(), result.size());
    EXPECT_FALSE(groupShown());
    EXPECT_FALSE(board->m_btnGuo->IsActive());
    // The next round (the result window may still be up): the row alone.
    StartPlaying(kDeclareHand);
    EXPECT_FALSE(groupShown());
    EXPECT_TRUE(board->m_btnGuo->IsActive());
}

}  // namespace
}  // namespace playtest
