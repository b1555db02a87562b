#include "board/kwzp_board.h"

#include <algorithm>
#include <string>

#include "app/core/game_app.h"
#include "board/tiles/table_snapshot.h"
#include "net/qfx_log.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace {

constexpr uint32_t kGameMsgRebuild = 19840325;

}  // namespace

CKwzpBoard::CKwzpBoard()
{
    m_chairCount = 4;
    m_winTile.fill(-1);
    m_forbiddenTiles.fill(-1);
}

void CKwzpBoard::OnCreate()
{
    // The board's other controls come with the later layers; the tiles and the wall are here.
    SetMetrics(0, 0);
    CreateTileObjects();
    PrepareWall();
}

void CKwzpBoard::OnLayout()
{
    SetMetrics(0, 0);
    for (CKwzpCardLayer* t : m_tilePool)
        if (t && t->m_place != PLACE_FREE) t->Apply();
}

uint32_t CKwzpBoard::HandleEvent(const ObjectEvent* ev)
{
    if (!ev) return 1;
    switch (ev->code) {
    case EVT_DEAL_SEAT:
    case EVT_CLOCK_STEP: OnTimedCommand(ev); return 1;
    case EVT_DEAL_DONE: FinishDeal(); return 1;
    case EVT_DICE_FIRST_PAIR:
    case EVT_DICE_DONE:
    case EVT_JOKER_SHOWN: OnHudEvent(ev); return 1;
    default: break;
    }
    CMahjongBoard::HandleEvent(ev);
    return 1;
}

void CKwzpBoard::SetMetrics(int width, int height)
{
    SetConfigInt(50013, 0x408000);
    SetConfigInt(50014, 0xF67130);
    SetConfigInt(50015, 0x404040);
    CMahjongBoard::SetMetrics(width, height);
}

void CKwzpBoard::ClearTable()
{
    m_voiceDialect = -1;
    m_gangTile = -1;
    // Every sprite in use goes back to the pool and every array forgets it.
    for (CKwzpCardLayer* t : m_tilePool)
        if (t && t->m_place != PLACE_FREE) ReturnToPool(t);
    m_wall.fill(nullptr);
    for (auto& seat : m_handSlots) std::fill(std::begin(seat), std::end(seat), nullptr);
    for (auto& seat : m_discards) std::fill(std::begin(seat), std::end(seat), nullptr);
    m_thrown.fill(nullptr);
    PrepareWall();
    ShowClaimButtonRow(0);
}

void CKwzpBoard::RestoreTable()
{
    CKwzpGameData* gd = GetGameData();
    if (!gd) return;
    const uint8_t* snap = gd->GetTableSnapshot();
    const int my = MyChair();
    std::string fault = my < 0 || my >= m_chairCount ? std::string("own chair")
                                                      : CheckTableSnapshot(snap, kwzp_record::SNAPSHOT_BYTES,
                                                                           std::min(GetTileIdCount(), kWallEntries),
                                                                           m_chairCount);
    if (!fault.empty()) {
        // Nothing of a bad record is shown; the table stays as it was.
        ++m_rejectedSnapshots;
        QfxLog("table snapshot dropped: %s", fault.c_str());
        return;
    }
    using namespace kwzp_record;
    auto at = [&](size_t byte) { return ReadWord(snap, SNAPSHOT_BYTES, byte); };

    if (!IsLookOn()) SendGameMsg(kGameMsgRebuild, nullptr, 0, 0);
    // A restore always starts from a clean table.
    ClearTable();
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 64; ++i) m_revealedCounts[c][i] = at(SN_CHECK_COUNTS + 4 * (64 * c + i));
    static const size_t markAt[4] = {SN_AUTO_DISCARD, SN_FIRST_READY, SN_SECOND_READY, SN_CHAIR_MARKS};
    for (int m = 0; m < 4; ++m)
        for (int c = 0; c < 4; ++c) m_revealMarks[m][c] = at(markAt[m] + 4 * c);
    for (int i = 0; i < 64; ++i) m_forbiddenTiles[i] = at(SN_KEEP_LIST + 4 * i);

    m_openingTingDone = 1;
    UpdateWall();
    RestoreDiscards();
    CreateHandTiles();
    for (int c = 0; c < 4; ++c) {
        m_winKind[c] = at(SN_OUT_KINDS + 4 * c);
        m_winTile[c] = at(SN_WIN_TILES + 4 * c);
    }
    ShowHands();
    RestoreMelds();
    ShowLastThrown();
    RestoreFlowers();
    ShowInfoPanel(1);
    ShowControlPanel();
    ShowDealerDice();
    SetRoundRunning();
    ShowClock();
    StartTurn();
    SortOwnHand();
    const int32_t faceDown = at(SN_TAIL_POSITION);
    if (CKwzpCardLayer* t = WallTile(faceDown)) {
        t->m_faceShown = 0;
        t->Apply();
    }
    m_shownFlags.fill(0);
    for (int c = 0; c < m_chairCount && c < 4; ++c) {
        if (m_winKind[c] != 0) {
            if (c == my) ShowClaimButtonRow(0);
            LayDownHand(ChairToSeat(c));
            ShowWinEffect(ChairToSeat(c));
        } else if (c == my && m_revealMarks[3][c] && IsHandFaceKnown(3)) {
            GroupRevealedTiles();
        }
    }
    ClearTileMarks();
    for (int s = 0; s < kSeats; ++s) {
        RefreshSeatTiles(s);
        RefreshDiscards(s);
    }
    if (!IsLookOn()) {
        BeginTurnControls();
        if (GetClockTarget() == 6 && IsDrawnTilePresent(3)) {
            int p = 0;
            for (int k = 0; k < std::min(GetHandSlotCount(), kHandSlots); ++k) {
                CKwzpCardLayer* t = m_handSlots[3][k];
                if (t && t->m_standing && t->m_present && !t->m_disabled) {
                    p = k;
                    break;
                }
            }
            DiscardTileAt(p);
        }
    }
}

void CKwzpBoard::AllowOnlyGangTiles() { CMahjongBoard::AllowOnlyGangTiles(); }
void CKwzpBoard::SetTileCursor(CMahjongCardLayer* tile) { CMahjongBoard::SetTileCursor(tile); }
void CKwzpBoard::ApplyOwnTileCursors() { CMahjongBoard::ApplyOwnTileCursors(); }

namespace {

bool HasGangPayments(const int32_t* record)
{
    return record && (record[16] || record[17] || record[18] || record[19]);
}

}  // namespace

void CKwzpBoard::PlaceExposedGang(int seat, const int32_t* record, int restore)
{
    if (HasGangPayments(record)) {
        for (int s = 0; s < kSeats; ++s) {
            const int c = SeatToChair(s);
            MeldChairHook(s, c >= 0 && c < 4 ? record[16 + c] : 0, nullptr);
        }
        if (!restore) MeldPlacedHook(1, record);
    }
    CMahjongBoard::PlaceExposedGang(seat, record, restore);
}

void CKwzpBoard::AddGangTile(int seat, const int32_t* record, int restore)
{
    if (HasGangPayments(record)) {
        for (int s = 0; s < kSeats; ++s) {
            const int c = SeatToChair(s);
            MeldChairHook(s, c >= 0 && c < 4 ? record[16 + c] : 0, nullptr);
        }
        if (!restore) MeldPlacedHook(2, record);
    }
    CMahjongBoard::AddGangTile(seat, record, restore);
}

void CKwzpBoard::PlaceConcealedGang(int seat, const int32_t* record, int restore)
{
    if (HasGangPayments(record)) {
        for (int s = 0; s < kSeats; ++s) {
            const int c = SeatToChair(s);
            MeldChairHook(s, c >= 0 && c < 4 ? record[16 + c] : 0, nullptr);
        }
        if (!restore) MeldPlacedHook(3, record);
    }
    CMahjongBoard::PlaceConcealedGang(seat, record, restore);
}
