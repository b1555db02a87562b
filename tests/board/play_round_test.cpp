// A whole round for the own chair, driven by notification records and the recording connection:
// the opening ting, draws and discards, peng, chi, the three gangs, hu, the win and the result.
#include "board/play_fixture.h"

namespace playtest {
namespace {

constexpr uint32_t kTingPhase = 80001110, kGangReplacement = 80001111;

// A wall position that still holds a tile, from the far end.
int WallLeft(CKwzpBoard* b, int skip = 0) {
    for (int p = 135; p >= 0; --p)
        if (b->Wall().WallTile(p) && skip-- == 0) return p;
    return -1;
}

void Replacement(CKwzpBoard* b) {
    const ObjectEvent ev =
        MakeObjectEvent(b->GetId(), kGangReplacement, reinterpret_cast<intptr_t>(b->m_gangReply.data()), 0);
    b->OnPlayCommand(&ev);
}

bool Contains(const std::vector<int32_t>& v, std::initializer_list<int32_t> tiles) {
    for (int32_t t : tiles)
        if (std::find(v.begin(), v.end(), t) == v.end()) return false;
    return true;
}

TEST_F(PlayTest, WholeRoundForTheOwnChair) {
    // m1 x4, m2, m3, m5 x2, m7 x3, p1 x3.
    DealRound({0, 9, 18, 27, 1, 2, 4, 13, 6, 15, 24, 36, 45, 54});
    const auto dealt = OwnRow();
    ASSERT_EQ(std::count(dealt.begin(), dealt.end(), -1), 0);

    // Opening ting: the client declines at once; nothing is played before every chair decided.
    const ObjectEvent ting = MakeObjectEvent(board->GetId(), kTingPhase, 0, 0);
    board->OnPlayCommand(&ting);
    ASSERT_EQ(conn->Of(229810).size(), 1u);
    EXPECT_EQ(conn->Of(229810)[0].bytes.size(), 64u);
    EXPECT_EQ(conn->Of(229810)[0].Word(3), kOwnChair);
    EXPECT_EQ(conn->Of(229810)[0].Word(9), 0);
    Click(Wire(BoardEvent::OwnDiscard), OwnTile(54));
    EXPECT_TRUE(conn->Of(222080).empty());
    board->OnTingResult(Rec(10).W(6, 0).W(7, 0).W(8, -1).W(9, 1).data(), 40);
    EXPECT_EQ(board->m_openingTingDone, 0);
    EXPECT_EQ(board->Declare().Declared(CKwzpBoard::DECL_EARLY_TING, 3), 1);
    board->OnTingResult(Rec(10).W(6, 0).W(7, 0).W(8, 0).W(9, 1).data(), 40);
    EXPECT_EQ(board->m_openingTingDone, 1);
    EXPECT_EQ(board->playStarted, 1);

    // Concealed gang of m1, with its replacement tile 200 ms later.
    board->CheckConcealedGang();
    EXPECT_EQ(Enabled(), "G");
    const int rep1 = WallLeft(board);
    conn->On(229047, 10, {0, 100, rep1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Press(80001131);
    ASSERT_EQ(conn->Of(229047).size(), 1u);
    EXPECT_EQ(conn->Of(229047)[0].bytes.size(), 80u);
    EXPECT_TRUE(Contains(OwnMeldTiles(), {0, 9, 18, 27}));
    Replacement(board);
    ASSERT_NE(OwnTile(100), nullptr);
    EXPECT_EQ(board->Hand().HandTile(3, 0), OwnTile(100));

    // Discard the replacement: 108 bytes, one tile; the echo of the own discard changes nothing.
    Click(Wire(BoardEvent::OwnDiscard), OwnTile(100));
    ASSERT_EQ(conn->Of(222080).size(), 1u);
    EXPECT_EQ(conn->Of(222080)[0].bytes.size(), 108u);
    EXPECT_EQ(conn->Of(222080)[0].Word(21), 0);
    EXPECT_EQ(conn->Of(222080)[0].Word(25), 1);
    EXPECT_EQ(conn->Of(222080)[0].Word(26), 100);
    ASSERT_NE(board->Discards().ThrownTile(3), nullptr);
    EXPECT_EQ(board->Discards().ThrownTile(3)->m_tile, 100);
    const auto before = OwnRow();
    Thrown(kOwnChair, 100);
    EXPECT_EQ(OwnRow(), before);

    // Chair 0 draws and throws m5: peng and pass are open.
    Caught(0, 0, WallLeft(board));
    EXPECT_EQ(board->Discards().ThrownTile(3), nullptr);
    Thrown(0, 22, {0, 0x01 | 0x20, 0, 0});
    EXPECT_EQ(Enabled(), "PX");
    Press(80001130);
    ASSERT_EQ(conn->Of(229010).size(), 1u);
    EXPECT_EQ(conn->Of(229010)[0].Word(5), 22);
    ASSERT_EQ(conn->Of(229025).size(), 1u);
    EXPECT_TRUE(Contains(OwnMeldTiles(), {4, 13, 22}));
    EXPECT_EQ(Enabled(), "");
    EXPECT_EQ(board->Clock().GetClockTarget(), 6);
    // The server's own peng record does not lay it twice.
    const auto melds = OwnMeldTiles();
    const auto row = OwnRow();
    board->OnPengLaid(Rec(9).W(3, kOwnChair).W(4, 0).W(5, 22).W(6, 4).W(7, 13).data(), 36);
    EXPECT_EQ(OwnMeldTiles(), melds);
    EXPECT_EQ(OwnRow(), row);
    ASSERT_TRUE(board->HandTiles().IsDrawnTilePresent(3));
    Click(Wire(BoardEvent::OwnDiscard), OwnTile(54));
    EXPECT_EQ(conn->Of(222080).size(), 2u);

    // Round to chair 2, whose m4 the own chair may chi (it plays next).
    Caught(0, 0, WallLeft(board));
    Thrown(0, 70);
    EXPECT_EQ(Enabled(), "");
    Caught(3, 0, WallLeft(board));
    Thrown(3, 71);
    Caught(2, 0, WallLeft(board));
    // This game's rules forbid chi: the chi is played on a table whose rules allow it (the round's
    // chi word set, the row with its chi button).
    board->ruleFlags = 0;
    plat::StoreLe32(app->GetGameData()->GetTableSnapshot() + 4 * kwzp_record::RI_CHI_ALLOWED, 1);
    board->ClaimRow().ShowClaimButtonRow(1);
    Thrown(2, 3, {0, 0x04 | 0x20, 0, 0});
    EXPECT_EQ(Enabled(), "CX");
    Press(80001129);
    EXPECT_EQ(conn->Of(229020).size(), 1u);
    EXPECT_EQ(board->GetSelectionMode(), 3);
    Click(Wire(BoardEvent::OwnChiPick), OwnTile(1));
    EXPECT_TRUE(conn->Of(229030).empty());
    Click(Wire(BoardEvent::OwnChiPick), OwnTile(2));
    ASSERT_EQ(conn->Of(229030).size(), 1u);
    EXPECT_EQ(conn->Of(229030)[0].Word(6) + conn->Of(229030)[0].Word(7), 3);
    EXPECT_TRUE(Contains(OwnMeldTiles(), {1, 2, 3}));
    EXPECT_EQ(board->GetSelectionMode(), 0);
    board->ruleFlags = 0xB001272Bu;
    plat::StoreLe32(app->GetGameData()->GetTableSnapshot() + 4 * kwzp_record::RI_CHI_ALLOWED, 0);
    Click(Wire(BoardEvent::OwnDiscard), OwnTile(36));
    EXPECT_EQ(conn->Of(222080).size(), 3u);

    // Chair 0 throws m7: a gang on the thrown tile, whose replacement is the fourth m5.
    Caught(0, 0, WallLeft(board));
    Thrown(0, 33, {0, 0x02 | 0x20, 0, 0});
    EXPECT_EQ(Enabled(), "GX");
    const int rep2 = WallLeft(board, 1);
    conn->On(229015, 10, std::vector<int32_t>(12, 0));
    conn->On(229045, 10, {0, 31, rep2, 0, 1, 2, 3, 4, 0, 0, 0, 0});
    Press(80001131);
    ASSERT_EQ(conn->Of(229045).size(), 1u);
    EXPECT_EQ(conn->Of(229045)[0].bytes.size(), 80u);
    EXPECT_EQ(conn->Of(229045)[0].Word(5), 33);
    EXPECT_TRUE(Contains(OwnMeldTiles(), {6, 15, 24, 33}));
    Replacement(board);
    ASSERT_NE(OwnTile(31), nullptr);
    EXPECT_EQ(Enabled(), "G");

    // The fourth m5 joins the peng; its replacement completes the hand.
    const int rep3 = WallLeft(board, 2);
    conn->On(229049, 10, {0, 63, rep3, 8, 0, 0, 0, 0, 0, 0, 0, 0});
    Press(80001131);
    const auto gangs = conn->Of(229015);
    ASSERT_EQ(gangs.size(), 2u);
    EXPECT_EQ(gangs[1].Word(9), 2);
    ASSERT_EQ(conn->Of(229049).size(), 1u);
    EXPECT_EQ(conn->Of(229049)[0].Word(5), 31);
    EXPECT_TRUE(Contains(OwnMeldTiles(), {4, 13, 22, 31}));
    EXPECT_EQ(board->m_gangTile, -1);
    Replacement(board);
    ASSERT_NE(OwnTile(63), nullptr);
    EXPECT_EQ(Enabled(), "H");

    // Hu, self-drawn; then the win and the result.
    Press(80001132);
    ASSERT_EQ(conn->Of(229080).size(), 1u);
    EXPECT_EQ(conn->Of(229080)[0].bytes.size(), 48u);
    EXPECT_EQ(conn->Of(229080)[0].Word(5), 63);
    EXPECT_EQ(conn->Of(229080)[0].Word(6), 2);
    Rec win(71);
    win.W(2, 3).W(3, kOwnChair).W(4, kOwnChair).W(5, 2).W(6, 63);
    for (int i = 7; i < 71; ++i) win.W(i, -1);
    board->OnWin(win.data(), win.size());
    EXPECT_EQ(board->m_winKind[kOwnChair], 2);
    EXPECT_EQ(board->m_winTile[kOwnChair], 63);
    ASSERT_FALSE(app->chat.empty());
    EXPECT_NE(app->chat.back().find("自摸胡"), std::string::npos);
    // A second win record for the same chair changes nothing.
    const size_t lines = app->chat.size();
    board->OnWin(win.W(5, 1).data(), win.size());
    EXPECT_EQ(app->chat.size(), lines);
    EXPECT_EQ(board->m_winKind[kOwnChair], 2);

    Rec result(kwzp_record::RESULT_BASE_BYTES / 4);
    ASSERT_EQ(app->GetGameData()->StoreResultRecord(result.data(), result.size()), 1);
    board->OnGameResult(result.data(), result.size());
    EXPECT_EQ(board->m_openingTingDone, 0);
}

TEST_F(PlayTest, TheResultFilesTheLastThrownTileAmongTheDiscards) {
    StartPlaying({0, 9, 18, 4, 13, 6, 15, 36, 45, 38, 40, 72, 74, 76});
    Caught(2, 0, WallLeft(board));
    Thrown(2, 37, {0, 0x20, 0, 0});
    const int seat = board->Seats().ChairToSeat(2);
    CKwzpCardLayer* thrown = board->Discards().ThrownTile(seat);
    ASSERT_NE(thrown, nullptr);
    ASSERT_EQ(thrown->m_place, PLACE_THROWN);

    Rec result(kwzp_record::RESULT_BASE_BYTES / 4);
    ASSERT_EQ(app->GetGameData()->StoreResultRecord(result.data(), result.size()), 1);
    board->OnGameResult(result.data(), result.size());
    // No enlarged tile stays on the table over the result: it lies in its seat's row, face up.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(board->Discards().ThrownTile(s), nullptr) << s;
    EXPECT_EQ(thrown->m_place, PLACE_DISCARD);
    EXPECT_EQ(thrown->m_present, 1);
    EXPECT_EQ(thrown->m_tile, 37);
}

}  // namespace
}  // namespace playtest
