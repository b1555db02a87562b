// The restored sample table with the table's controls up, as in the middle of a round: the four
// name boards (a flower count, a ting mark, the dealer's dice), the info panel, the joker panel,
// the clock, the claim row and the open control panel.
#include "app/core/game_app.h"
#include "board/hud/kwzp_player_board.h"
#include "board/hud_controls.h"
#include "board/kwzp_board.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "platform/bytes.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace boardtest {

void ShowHudScene(CKwzpBoard* board, CGameApp* app) {
    const char* names[4] = {"东风吹", "自己人", "南山客", "一二三四五六七八"};
    for (int c = 0; c < 4; ++c)
        if (GameUserRecord* r = app->SeatRecord(c)) {
            r->userId = 500 + c;
            r->character = 1;
            CopyFieldText(r->name, sizeof r->name, names[c]);
        }
    // The round's base stake and the dealer's dice.
    if (CKwzpGameData* gd = app->GetGameData()) {
        uint8_t* snap = gd->GetTableSnapshot();
        const int32_t words[][2] = {
            {kwzp_record::RI_BASE_SILVER, 500}, {kwzp_record::RI_DICE, 3}, {kwzp_record::RI_DICE + 1, 5}};
        for (const auto& w : words) plat::StoreLe32(snap + 4 * w[0], static_cast<uint32_t>(w[1]));
    }
    CreateHudControls(board);
    board->RestoreTable();
    for (int seat = 0; seat < 4; ++seat) {
        CKwzpPlayerBoard* plate = HudPlate(board, seat);
        if (!plate) continue;
        plate->SetChair(board->Seats().SeatToChair(seat));
        plate->Layout();
    }
    board->Dice().ShowDealerDice();
    if (CKwzpPlayerBoard* p = HudPlate(board, 0)) {
        p->AddFlower();
        p->AddFlower();
    }
    if (CKwzpPlayerBoard* p = HudPlate(board, 1)) p->ShowOuterTingMark();
    board->Clock().LayoutClock();
    board->ClaimRow().LayoutClaimButtons();
    board->ClaimRow().ShowClaimButtonRow(1);
    board->InfoPanel().DrawInfoPanel();

    // The control panel as it stands once it has slid in (the slide itself is the panel's own).
    SurfaceEntity* panel = board->m_skillPanel;
    const EntityRect r = board->Geometry().GetBoardRect();
    if (panel && board->m_btnAutoPlay) {
        board->m_btnHideSkill->Activate();
        board->m_btnShowSkill->Deactivate();
        panel->MoveTo(r.left + panel->GetWidth() / 2, r.bottom - panel->GetHeight() / 2 + 2);
        const int left0 = static_cast<int>(panel->GetLeft() + 3);
        const int bw = static_cast<int>(board->m_btnAutoPlay->GetWidth());
        const double y = panel->GetY();
        board->m_btnAutoPlay->MoveTo(left0 + bw / 2, y + 3);
        board->m_btnVolume->MoveTo(left0 + bw + bw / 2 + 1, y + 3);
        board->m_btnSort->MoveTo(left0 + 2 * bw + bw / 2 + 1, y + 3);
        board->m_btnHideSkill->MoveTo(left0 + 3 * bw + 22, y);
        board->m_btnShowSkill->MoveTo(left0 + 3 * bw + 22, y);
        for (SceneEntity* e :
             {static_cast<SceneEntity*>(panel), static_cast<SceneEntity*>(board->m_btnAutoPlay),
              static_cast<SceneEntity*>(board->m_btnVolume), static_cast<SceneEntity*>(board->m_btnSort),
              static_cast<SceneEntity*>(board->m_btnHideSkill)})
            e->Refresh();
    }
}

}  // namespace boardtest
