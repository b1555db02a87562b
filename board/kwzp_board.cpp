/*
 * Builds this game's board on the mahjong layer: the constructor puts its own claim row in place
 * and makes the deal, hand-tile and info-panel parts around this board. After that it mostly
 * routes, with lottery events and notices going to the lottery part and gang records arriving
 * through the hook set here. The tiles left are counted from the wall on request.
 */
#include "board/kwzp_board.h"

#include <algorithm>
#include <string>

#include "app/core/game_app.h"
#include "app/core/ui_events.h"
#include "app/notifications/game_notify.h"
#include "board/model/table_snapshot.h"
#include "board/hud/kwzp_info_panel.h"
#include "board/play/kwzp_claim_row.h"
#include "board/play/kwzp_deal.h"
#include "board/play/kwzp_hand_tiles.h"
#include "net/qfx_log.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "rules/tables/kwzp_table.h"

CKwzpBoard::CKwzpBoard(CGameApp* app) : CMahjongBoard(app) {
    m_model.chairCount = 4;
    // This game's wall tail does not step over the joker indicator.
    Wall().SetTailStep(&TailDrawPosition, 1);
    Melds().SetGangHook(
        [this](int kind, const int32_t* record, int restore) { BeforeGangPlaced(kind, record, restore); });
    SetClaimRow(std::make_unique<KwzpClaimRow>(*this));
    m_deal = std::make_unique<KwzpDeal>(*this);
    m_handTiles = std::make_unique<KwzpHandTiles>(*this);
    m_infoPanel = std::make_unique<KwzpInfoPanel>(*this);
    m_subsidy.StartDibaoThread();
}

namespace {

// Any non-zero word counts, a negative one too; a null record has no payments.
bool HasGangPayments(const int32_t* record) { return record && (record[16] || record[17] || record[18] || record[19]); }

}  // namespace

void CKwzpBoard::BeforeGangPlaced(int kind, const int32_t* record, int restore) {
    if (!HasGangPayments(record)) return;
    for (int s = 0; s < kSeats; ++s) {
        const int c = Seats().SeatToChair(s);
        // Payments are stored by chair but passed on by seat: a seat mapped to chair 1 gets word
        // 17. A seat without a valid chair gets 0, which keeps the index within words 16 to 19.
        MeldChairHook(s, c >= 0 && c < 4 ? record[16 + c] : 0, nullptr);
    }
    // A gang put back by a restore passes on its payments but is not announced as newly placed.
    if (!restore) MeldPlacedHook(kind, record);
}

void CKwzpBoard::OnUiEvent(const GameUiEvent& event) {
    switch (event.code) {
    case Wire(UiEvent::LotteryStatus):
        m_lottery.OnLotteryInfo(event.data, event.length);
        break;
    case Wire(UiEvent::LotteryUpdate):
        m_lottery.OnLotteryInfoEx(event.data, event.length);
        break;
    case Wire(UiEvent::LotteryWin):
        m_lottery.OnLotteryResult(event.data, event.length);
        break;
    default:
        break;
    }
}

void CKwzpBoard::OnLotteryState(const uint8_t* payload, uint32_t length) { m_lottery.OnLotteryState(payload, length); }

int CKwzpBoard::GetTilesLeft() {
    int n = 0;
    for (int p = 0; p < GetTileIdCount() && p < kWallEntries; ++p)
        if (Wall().WallTile(p) && Wall().WallTile(p)->m_present == 1) ++n;
    return n;
}
