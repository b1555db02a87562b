// The board's layout: the tier metrics first, then every control placed by its centre relative to
// the board's rectangle. Halves of integer sizes truncate toward zero; missing controls are skipped.
#include <algorithm>
#include <vector>

#include "board/kwzp_board.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/button.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "board/board_visibility.h"

namespace {

// Pixels between the open volume panel and a decision button under it.
constexpr double kVolumePanelGap = 4;
// Pixels between the subsidy button and the own tiles or the change-table button beside it.
constexpr double kSubsidyGap = 4;

}  // namespace

std::vector<Button*> CKwzpBoard::DecisionButtons() {
    std::vector<Button*> all = CMahjongBoard::DecisionButtons();
    all.insert(all.end(), {m_btnTing, m_btnCancelTing, m_btnTing2, m_btnCancelTing2, m_btnTiaowuAuto, m_btnTiaowuManual,
                           m_btnKouDaJiang});
    return all;
}

void CKwzpBoard::PlaceAtBoardCentre(SceneEntity* window) {
    if (!window) return;
    const EntityRect r = GetLayoutRect();
    double x = r.left + (r.right - r.left) / 2, y = r.top + (r.bottom - r.top) / 2;
    // A board narrowed by the side panel can be narrower than the window: the window is then kept
    // inside the view (its left part holds the names), over the side panel if need be.
    const double halfW = window->GetWidth() / 2, halfH = window->GetHeight() / 2;
    x = std::max(x, halfW);
    x = std::min(x, std::max(halfW, GetViewWidth() - halfW));
    y = std::max(y, halfH);
    y = std::min(y, std::max(halfH, GetViewHeight() - halfH));
    PlaceAt(window, x, y);
}

void CKwzpBoard::PlaceSubsidyButton() {
    if (!m_btnSubsidy) return;
    const EntityRect r = GetLayoutRect();
    const double L = r.left, T = r.top, W = r.right - r.left, H = r.bottom - r.top;
    const double w = m_btnSubsidy->GetWidth(), h = m_btnSubsidy->GetHeight();
    // The button shows through the rounds once given, and the own row's right end (the drawn
    // tile) reaches the corner on narrower boards: it must never take that tile's clicks.
    const EntityRect row = Geometry().OwnHandRow();
    auto clear = [&](double x, double y) {
        return row.right <= row.left || x - w / 2 >= row.right + kSubsidyGap || y + h / 2 <= row.top - kSubsidyGap ||
               y - h / 2 >= row.bottom + kSubsidyGap || x + w / 2 <= row.left - kSubsidyGap;
    };
    // The game's own place: half its width in from the corner, above the change-table button.
    double x = L + W - w / 2 - 6, y = T + H - w / 2 - 6;
    if (m_btnChangeTable && m_btnChangeTable->IsActive() && m_btnChangeTable->IsShown()) {
        // That button shows only while the table is clear: no own tile to keep free, and left of
        // it the own name plate reaches on narrow boards.
        y = std::min(y, m_btnChangeTable->GetTop() - kSubsidyGap - h / 2);
    } else if (!clear(x, y)) {
        // Else below the row, in the corner.
        y = T + H - h / 2 - 3;
    }
    PlaceAt(m_btnSubsidy, x, y);
}

void CKwzpBoard::ShowChangeTable(bool show) {
    SetShown(m_btnChangeTable, show);
    PlaceSubsidyButton();
}

void CKwzpBoard::OnLayout() {
    const EntityRect r = GetLayoutRect();
    const int L = r.left, T = r.top, W = r.right - r.left, H = r.bottom - r.top;
    Geometry().SetMetrics(W, H);
    PlaceAtBoardCentre(m_settingsBoard);
    PlaceAtBoardCentre(m_resultBoard);
    // The first 136 sprites (the wall's worth) follow the tier here; those past them only while
    // they hold a tile on the table (a hand, meld or discard would stay behind otherwise).
    for (int i = 0; i < kTilePoolSize; ++i)
        if (i < 136 || (m_tilePool[i] && m_tilePool[i]->m_place != PLACE_FREE)) ApplyTile(m_tilePool[i]);
    for (int seat = 0; seat < m_chairCount && seat < kSeats; ++seat) {
        CKwzpCardLayer* drawn = m_handSlots[seat][0];
        if (drawn && drawn->m_present) drawn->Apply();
    }
    for (int c = 0; c < m_chairCount; ++c)
        if (CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(c))) plate->Layout();
    if (MainViewServices* view = GetMainView())
        m_qr.Layout(L, T, W, view->IsFitWorkArea());
    else
        PlaceAt(m_qr.toggle, L + W - 75, T + 65);
    if (m_btnChangeTable) {
        const double w = m_btnChangeTable->GetWidth(), h = m_btnChangeTable->GetHeight();
        PlaceAt(m_btnChangeTable, L + W - w / 2 - 2, T + H - h / 2 - 2);
    }
    m_lottery.LayoutLottery();
    // These two keep their distance from the bottom by half their width.
    if (m_handTypePicture) {
        const double w = m_handTypePicture->GetWidth();
        PlaceAt(m_handTypePicture, L + W - w / 2 - 2, T + H - w / 2 - 2);
    }
    PlaceSubsidyButton();
    CMahjongBoard::OnLayout();
    // Last: they find their room among the tiles and controls placed above.
    for (int seat = 0; seat < kSeats; ++seat)
        if (m_seatEffects[seat] && m_seatEffects[seat]->IsActive()) PlaceSeatEffect(seat);
}

std::vector<Button*> CMahjongBoard::DecisionButtons() { return {m_btnGuo, m_btnHu, m_btnGang, m_btnPeng, m_btnChi}; }

void CMahjongBoard::PlaceVolumePanel() {
    if (!m_volumePanel) return;
    const EntityRect r = GetLayoutRect();
    const double w = m_volumePanel->GetWidth(), h = m_volumePanel->GetHeight(), L = r.left;
    // Above the control panel it opens from, whose buttons stay in sight.
    double bottom = m_skillPanel ? std::min<double>(r.bottom - 13, m_skillPanel->GetTop()) : r.bottom - 13;
    // And above the decisions shown in its column (the declarations reach it on narrow tables):
    // the panel must not hide a choice the round waits for. Never above the board's top.
    const std::vector<Button*> decisions = DecisionButtons();
    for (bool moved = true; moved;) {
        moved = false;
        for (Button* b : decisions) {
            if (!b || !b->IsActive() || !b->IsShown() || b->GetLeft() >= L + w || b->GetRight() <= L) continue;
            if (b->GetTop() < bottom && b->GetBottom() > bottom - h && b->GetTop() - kVolumePanelGap - h >= r.top) {
                bottom = b->GetTop() - kVolumePanelGap;
                moved = true;
            }
        }
    }
    PlaceAt(m_volumePanel, L + w / 2, bottom - h / 2);
    PlaceAt(m_btnMusicSwitch, m_volumePanel->GetLeft() + 57, m_volumePanel->GetTop() + 265);
    PlaceAt(m_btnEffectSwitch, m_volumePanel->GetLeft() + 161, m_volumePanel->GetTop() + 265);
}

void CMahjongBoard::OnLayout() {
    const EntityRect r = GetLayoutRect();
    const int L = r.left, T = r.top, B = r.bottom, W = r.right - r.left, H = r.bottom - r.top;
    Geometry().SetMetrics(W, H);
    Clock().LayoutClock();
    ClaimRow().LayoutClaimButtons();
    if (m_btnStartGame) {
        const double h = m_btnStartGame->GetHeight();
        int y = static_cast<int>(B - 35 - Geometry().GetMetrics()[1] - h / 2 + 10);
        if (GetViewHeight() <= 600) y += 15;
        // Half the width without the left edge.
        PlaceAt(m_btnStartGame, W / 2, y);
        if (m_sloganSurface) {
            const double sh = m_sloganSurface->GetHeight();
            PlaceAt(m_sloganSurface, W / 2 + 5, m_btnStartGame->GetBottom() + sh / 2 + 8);
        }
    }
    PlaceAt(WaitPicture().m_waitPicture, L + W / 2, T + H / 2 - 35);
    if (m_btnAskCardView) {
        const double w = m_btnAskCardView->GetWidth(), h = m_btnAskCardView->GetHeight();
        PlaceAt(m_btnAskCardView, L + w / 2, B - h / 2);
    }
    const int diceY = T + (H - 99) / 2 - 35;
    for (int i = 0; i < 4; ++i)
        if (m_dice[i]) m_dice[i]->MoveTo(L + W / 2 + (i % 2 ? 53 : -53), diceY);
    if (InfoPanel().m_infoSurface) InfoPanel().DrawInfoPanel();
    if (m_winEffect && m_winEffect->IsActive()) {
        CKwzpGameData* gd = GetGameData();
        int x = 0, y = 0;
        GetSeatEffectPoint(gd ? Seats().ChairToSeat(gd->GetResultChair()) : -1, &x, &y);
        m_winEffect->MoveTo(x, y);
    }
    if (m_skillPanel) {
        const double w = m_skillPanel->GetWidth(), h = m_skillPanel->GetHeight();
        bool open = m_btnHideSkill && m_btnHideSkill->IsActive();
        if (SkillPanel().SlidInMeetsOwnPlate()) {
            // The table narrowed under the panel (the side panel opened): a slide stops short and
            // the panel tucks away.
            CancelObjectActions(m_skillPanel->GetId());
            if (open) SkillPanel().SwapSkillButtons(1);
            open = false;
        }
        // Tucked away, only the panel's right 40 pixels show.
        PlaceAt(m_skillPanel, open ? L + w / 2 : L - w / 2 + 40, B - h / 2 + 2);
        const int left0 = static_cast<int>(m_skillPanel->GetLeft() + 3);
        const int bw = m_btnAutoPlay ? static_cast<int>(m_btnAutoPlay->GetWidth()) : 0;
        const double py = m_skillPanel->GetY();
        PlaceAt(m_btnAutoPlay, left0 + bw / 2, py + 3);
        PlaceAt(m_btnVolume, left0 + bw + bw / 2 + 1, py + 3);
        PlaceAt(m_btnSort, left0 + 2 * bw + bw / 2 + 1, py + 3);
        PlaceAt(m_btnHideSkill, left0 + 3 * bw + 22, py);
        PlaceAt(m_btnShowSkill, left0 + 3 * bw + 22, py);
    }
    PlaceVolumePanel();
    FollowTableTiles();
    RedrawAll();
}
