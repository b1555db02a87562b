// Bringing the table into a known state: the end of start-up (and the replay's seats), clearing
// the table, rebuilding it from the round's snapshot, seating the name boards, and hiding the
// table's controls when the connection is lost.
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <string>

#include "app/core/game_app.h"
#include "app/core/replay_board.h"
#include "board/board_visibility.h"
#include "board/kwzp_board.h"
#include "board/model/table_snapshot.h"
#include "board/view/tile_geometry.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "net/qfx_log.h"
#include "platform/bytes.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace {

constexpr uint32_t kGameMsgRebuild = 19840325;
// Bits of a chair's status byte in the snapshot.
constexpr uint32_t kStatusAway = 0x20, kStatusOffline = 0x08, kStatusAutoPlay = 0x10;
// The replay file's header words and the replay's table block words copied into the snapshot.
constexpr const char* kReplayTitle = "录像回放";

}  // namespace

// ---- OnInitDone ----

void CMahjongBoard::OnInitDone() {
    if (CPlayerBoard* own = GetPlayerBoard(3)) own->SetChair(MyChair());
}

void CKwzpBoard::OnInitDone() {
    CGameApp* app = GetGameApp();
    if (CPlayerBoard* own = GetPlayerBoard(3)) own->SetChair(MyChair());
    if (!app) return;
    if (app->IsReplayMode()) {
        if (!m_replayBoard) return;
        // (100, 100) lies on the top seat's wall and melds at every size: the bar sits in the
        // bottom-left corner instead, 10 px in, its top 1 px below the own wall's lower stacks
        // (the wall is full at a round's start), in the band above the own standing tiles.
        // MoveTo places the centre.
        const EntityRect board = GetLayoutRect();
        TilePlacement margins;
        tilegeo::SetMarginsForViewHeight(margins, GetViewHeight());
        const double wallBottom = board.bottom - 35 - margins.edgeMargin - Geometry().GetMetrics()[1] -
                                  margins.bottomGap + Geometry().GetMetrics()[6];
        m_replayBoard->MoveTo(board.left + 10.0 + m_replayBoard->GetWidth() / 2,
                              wallBottom + 1 + m_replayBoard->GetHeight() / 2);
        m_replayBoard->SetTopMost();
        m_replayBoard->Activate();
        m_replayBoard->SetZ(20000.0);
        m_replayBoard->Refresh();
        size_t size = 0;
        const uint8_t* file = GetReplayFileData(&size);
        // The user and chair sit where the file's own layout keeps them: a match file's header is
        // laid out apart from a table file's (only the table file names the game).
        const ReplayBoardMaker& maker = GetReplayBoardMaker();
        ReplaySeat seat;
        if (maker.readSeat && maker.readSeat(file, size, app->GetAppName(), &seat)) {
            GameLaunchParams& launch = app->Launch();
            if (seat.hasGameId) launch.gameId = seat.gameId;
            launch.userId = seat.userId;
            launch.chair = seat.chair;
            launch.lookOn = 0;
            launch.relaunched = 0;
            std::snprintf(launch.serverAddress, sizeof launch.serverAddress, "%s", "127.0.0.1");
            std::snprintf(launch.title, sizeof launch.title, "%s", kReplayTitle);
        }
        size_t blockSize = 0;
        const uint8_t* block = GetReplayTableBlock(&blockSize);
        uint8_t* snap = GetGameData() ? GetGameData()->GetTableSnapshot() : nullptr;
        if (block && snap && blockSize >= 16 * 4) {
            static const int copy[4][2] = {{8, 7}, {11, 8}, {10, 14}, {9, 15}};  // snapshot word, block word
            for (const auto& c : copy) plat::StoreLe32(snap + 4 * c[0], plat::LoadLe32(block + 4 * c[1]));
        }
        // A chair the window opened with (none, before the file was read) may have left a seat
        // without its plate.
        CreatePlayerBoards(m_chairCount);
        for (int c = 0; c < 4; ++c) {
            const int seat = Seats().ChairToSeat(c);
            if (CPlayerBoard* plate = GetPlayerBoard(seat)) {
                plate->SetSeatIndex(seat);
                plate->SetChair(c);
                plate->Layout();
            }
        }
    } else if (app->IsOffline() == 1) {
        for (int c = 0; c < 4; ++c)
            if (CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(c))) plate->SetChair(c);
        SetShown(m_btnStartGame, true);
        SetShown(m_sloganSurface, true);
    }
}

// ---- ClearTable ----

void CMahjongBoard::ReturnAllTiles() {
    // Every sprite in use goes back to the pool and every array forgets it.
    m_tilePool.ReturnAll();
    Wall().Clear();
    for (auto& seat : m_handSlots) std::fill(std::begin(seat), std::end(seat), nullptr);
    Discards().ForgetAll();
    Wall().PrepareWall();
}

void CMahjongBoard::ClearTable() {
    m_turnPending = 0;
    CancelRoundActions();
    ReturnAllTiles();
    for (int c = 0; c < m_chairCount; ++c)
        if (CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(c))) {
            plate->HideAnimation();
            plate->SetAutoPlay(0);
            plate->HideBankerDice();
            plate->ClearRound();
        }
    if (m_winEffect) SetShown(m_winEffect, false);
    if (SurfaceEntity* panel = InfoPanel().m_infoSurface) SetShown(panel, false);
    ClaimRow().ShowClaimButtonRow(0);
    if (MainViewServices* view = GetMainView()) view->HideMatchWaitPanel();
}

void CKwzpBoard::ClearTable() {
    for (SceneEntity*& effect : m_seatEffects) {
        if (!effect) continue;
        effect->Deactivate();
        RemoveObject(effect, true);
        effect = nullptr;
    }
    m_voices.m_voiceDialect = -1;
    m_gangTile = -1;
    m_voices.m_voiceState1 = 0;
    m_voices.m_voiceState2 = 0;
    if (m_joker.m_jokerInfoBack && m_joker.m_jokerInfoBack->IsActive()) SetShown(m_joker.m_jokerInfoBack, false);
    CMahjongBoard::ClearTable();
}

void CMahjongBoard::HideTableControls() {
    ClaimRow().ShowClaimButtonRow(0);
    Clock().HideClock();
    SetShown(m_btnStartGame, false);
    SetShown(m_skillPanel, false);
    SetShown(m_btnHideSkill, false);
    SetShown(m_btnShowSkill, false);
    SetShown(m_volumePanel, false);
}

// ---- UpdatePlayerBoards and the subsidy button ----

void CMahjongBoard::UpdatePlayerBoards() {
    CGameApp* app = GetGameApp();
    const int chairs = app ? app->GetChairCount() : 0;
    for (int c = 0; c < chairs; ++c)
        if (app->IsChairOccupied(c))
            if (CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(c))) plate->SetChair(c);
    RestoreTable();
}

// ---- RestoreTable ----

void CKwzpBoard::RestoreTable() {
    CKwzpGameData* gd = GetGameData();
    if (!gd) return;
    const uint8_t* snap = gd->GetTableSnapshot();
    const int my = MyChair();
    std::string fault = my < 0 || my >= m_chairCount
                            ? std::string("own chair")
                            : CheckTableSnapshot(snap, kwzp_record::SNAPSHOT_BYTES,
                                                 std::min(GetTileIdCount(), kWallEntries), m_chairCount);
    if (!fault.empty()) {
        // Nothing of a bad record is shown; the table stays as it was.
        ++m_rejectedSnapshots;
        QfxLog("table snapshot dropped: %s", fault.c_str());
        return;
    }
    using namespace kwzp_record;
    auto at = [&](size_t byte) { return ReadWord(snap, SNAPSHOT_BYTES, byte); };

    if (!IsLookOn()) {
        Requests().SendGameMsg(kGameMsgRebuild, nullptr, 0, 0);
        m_subsidy.ShowSubsidyButton(1);
    }
    // The sprites of the table before are all taken back first, so that none stays unfiled, and
    // nothing its round started plays over this one.
    CancelRoundActions();
    ReturnAllTiles();
    DeclarationTables& decl = m_model.declarations;
    decl.LoadDeclarations(snap, SNAPSHOT_BYTES);
    decl.openingTingDone = 1;
    Wall().UpdateWall();
    Discards().RestoreDiscards();
    Hand().CreateHandTiles();
    decl.LoadWins(snap, SNAPSHOT_BYTES);
    Deal().ShowHands();
    Melds().RestoreMelds();
    Deal().ShowLastThrown();
    Deal().RestoreFlowers();
    InfoPanel().ShowInfoPanel(1);
    SkillPanel().ShowControlPanel();
    Dice().ShowDealerDice();
    SetRoundRunning();
    Clock().ShowClock();
    StartTurn();
    SortOwnHand();
    const int32_t faceDown = at(SN_TAIL_POSITION);
    if (CKwzpCardLayer* t = Wall().WallTile(faceDown)) {
        t->m_faceShown = 0;
        t->Apply();
    }
    decl.shownFlags.fill(0);
    for (int c = 0; c < m_model.chairCount && c < 4; ++c) {
        const int seat = Seats().ChairToSeat(c);
        if (decl.winKind[c] != 0) {
            if (c == my) ClaimRow().ShowClaimButtonRow(0);
            if (ValidSeat(seat)) {
                LayDownHand(seat);
                ShowWinEffect(seat);
            }
        } else if (c == my && decl.Mark(3, c) && HandTiles().IsHandFaceKnown(3)) {
            GroupRevealedTiles();
        }
    }
    for (int c = 0; c < 4; ++c) {
        CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(c));
        if (!plate) continue;
        if (!(c == my && !IsLookOn())) {
            const uint32_t status = static_cast<uint32_t>(at(SN_CHAIR_FLAGS + 4 * c)) & 0xFF;
            if (status & (kStatusAway | kStatusOffline))
                plate->SetOffline(1);
            else if (status & kStatusAutoPlay)
                plate->SetAutoPlay(1);
        }
        if (decl.Mark(1, c))
            plate->ShowOuterTingMark();
        else if (decl.Mark(2, c))
            plate->ShowDanceBadge();
        else if (decl.Mark(3, c))
            plate->ShowOuterTingMark();
    }
    if (CGameApp* app = GetGameApp()) {
        int32_t ring[8][kScoreRing];
        int32_t totals[8];
        for (int c = 0; c < 8; ++c)
            for (int k = 0; k < kScoreRing; ++k) ring[c][k] = at(SN_SCORE_HISTORY + 4 * (kScoreRing * c + k));
        for (int c = 0; c < 8; ++c) totals[c] = at(SN_SCORE_TOTALS + 4 * c);
        app->SetScoreHistory(ring, totals, at(4 * RI_ROUND) - 1);
        app->RefreshAdvertBar();
    }
    HandTiles().ClearTileMarks();
    for (int s = 0; s < kSeats; ++s) {
        Hand().RefreshSeatTiles(s);
        Discards().RefreshDiscards(s);
    }
    if (!IsLookOn()) {
        BeginTurnControls();
        if (Clock().GetClockTarget() == 6 && HandTiles().IsDrawnTilePresent(3)) {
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
    AnnounceRoundTable();
}
