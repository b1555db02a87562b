/*
 * Builds and places one seat's name plate for this game on top of the shared mahjong plate. Create
 * makes the base plate and hangs three hidden marks on it, which the Show and Hide calls switch
 * through ShowChild. Layout puts the plate at its board edge and ends in LayoutAnimation, so the
 * animation is placed again with the plate. Create has to come first, as the marks hang on the
 * background it makes.
 */
#include "board/hud/kwzp_player_board.h"

#include <cstdlib>

#include "app/core/game_app.h"
#include "board/mahjong_board.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "platform/clock.h"

namespace {

constexpr int kPulseCycles = 3;

// The mark is hidden before it is attached and stays so until ShowChild activates it. The extra
// 0.1 of depth keeps it in front of the plate.
PictureEntity* CreateMark(CKwzpPlayerBoard* plate, SurfaceEntity* background, const char* name, double x, double y) {
    PictureInfo info;
    plate->GetPictureInfo(&info, name, 0);
    PictureEntity* mark = plate->CreatePicture(&info);
    if (!mark) return nullptr;
    mark->MoveTo(x, y);
    mark->SetZ(background->GetZ() + 0.1);
    mark->Deactivate();
    background->AttachComponent(mark, kPlateChildFollow);
    return mark;
}

}  // namespace

void CKwzpPlayerBoard::Create(int seat) {
    CreatePlate(seat, true);
    if (!m_background) return;
    const double L = m_background->GetLeft(), R = m_background->GetRight(), y = m_background->GetY();
    m_tingMark = CreateMark(this, m_background, "听牌", R - 40, y + 1);
    // The top seat's tiles lie close beside the top plate: its outer marks go inside, past the badge.
    const double outer = seat == 1 ? L + 50 : R + 18;
    m_outerTingMark = CreateMark(this, m_background, "听牌", outer, y + 1);
    m_danceBadge = CreateMark(this, m_background, "跳舞小", outer, y + 1);
    // Runs after CreatePlate, which resets the name's room, and before Layout turns the plate, as
    // the marks' edges are measured unturned.
    for (SceneEntity* mark : {m_tingMark, m_outerTingMark, m_danceBadge}) KeepNameClearOf(mark);
}

void CKwzpPlayerBoard::ShowTingMark() { ShowChild(m_tingMark, true); }
void CKwzpPlayerBoard::HideTingMark() { ShowChild(m_tingMark, false); }
void CKwzpPlayerBoard::ShowOuterTingMark() { ShowChild(m_outerTingMark, true); }
void CKwzpPlayerBoard::HideOuterTingMark() { ShowChild(m_outerTingMark, false); }
void CKwzpPlayerBoard::ShowDanceBadge() { ShowChild(m_danceBadge, true); }
void CKwzpPlayerBoard::HideDanceBadge() { ShowChild(m_danceBadge, false); }

// The highlight frame is never drawn in this game.
void CKwzpPlayerBoard::Redraw() { DrawPlate(m_hover ? 2 : 0); }

void CKwzpPlayerBoard::SetChair(int chair) {
    if (chair == -1) return;
    CGameApp* app = m_board ? m_board->GetGameApp() : nullptr;
    if (app && app->IsMatchMode()) {
        // Set ahead of the base call because SetProgress redraws, and DrawPlate draws nothing
        // while the chair is negative.
        m_chair = chair;
        // The plates' random pictures differ from one client to the next.
        std::srand(plat::TickCount());
        GameMatchPlayerRecord* player = app->FindMatchPlayer(app->GetUserIdAtChair(chair));
        SetProgress(player ? player->score : 0, 0);
    }
    CMahjongPlayerBoard::SetChair(chair);
}

void CKwzpPlayerBoard::SetAutoPlay(int flag) {
    if (!m_badge) return;
    if (flag) {
        StartBadgePulse("animation_AutoPlay", kPulseCycles);
        return;
    }
    // A pulse stopped midway leaves the badge partly transparent, so its actions are cancelled
    // before the alpha is put back to 1.0.
    CancelObjectActions(m_badge->GetId());
    m_badge->SetAlpha(1.0);
    RestoreRankBadge();
}

void CKwzpPlayerBoard::SetOffline(int flag) {
    m_offline = flag;
    if (flag)
        StartBadgePulse("animation_Offline", kPulseCycles);
    else
        SetAutoPlay(0);
}

void CKwzpPlayerBoard::ClearRound() {
    CMahjongPlayerBoard::ClearRound();
    HideReady();
    HideTingMark();
    HideOuterTingMark();
    HideDanceBadge();
}

// The chair count plays no part here, so both side seats get their place and angle. A side plate
// is turned a quarter, so its picture height becomes its width on the board: with h = 40 the left
// plate's centre is at L0 + 21, one pixel clear of the edge.
void CKwzpPlayerBoard::Layout() {
    if (!m_board) return;
    const EntityRect r = m_board->Geometry().GetBoardRect();
    const int L0 = r.left, T0 = r.top, W = r.right - r.left, H = r.bottom - r.top;
    PictureInfo plate;
    GetPictureInfo(&plate, "PlayerBoardSmall", 0);
    const int h = plate.height;
    switch (m_seat) {
    case 3:
        MoveTo(L0 + W / 2, T0 + H - h / 2 - 1);
        break;
    case 1:
        MoveTo(L0 + W / 2, T0 + h / 2 + 1);
        break;
    case 2:
        MoveTo(L0 + W - h / 2 - 1, T0 + H / 2 - 35);
        SetAngle(90.0);
        break;
    case 0:
        MoveTo(L0 + h / 2 + 1, T0 + H / 2 - 35);
        SetAngle(270.0);
        break;
    default:
        MoveTo(L0, T0);
        break;
    }
    Refresh();
    LayoutAnimation();
}

void CKwzpPlayerBoard::LayoutAnimation() {
    if (!m_animation || !m_board) return;
    const EntityRect r = m_board->Geometry().GetBoardRect();
    const int L0 = r.left, T0 = r.top, W = r.right - r.left, H = r.bottom - r.top;
    const int32_t* m = m_board->Geometry().GetMetrics();
    // Metrics are addressed by one-based number: M(9) reads m[8].
    auto M = [m](int k) { return m[k - 1]; };
    // Half the picture's size goes into each seat's offset, so the edge facing that seat's plate
    // stays put whatever picture is shown.
    const double aw = m_animation->GetWidth(), ah = m_animation->GetHeight();
    switch (m_seat) {
    case 0:
        m_animation->MoveTo(L0 + M(9) + M(3) + 67 + 6 + aw / 2, T0 + H / 2 - 35);
        break;
    case 1:
        m_animation->MoveTo(L0 + W / 2, T0 + M(13) + 2 * M(7) + M(12) + M(6) + 35 + 20 + ah / 2);
        break;
    case 2:
        m_animation->MoveTo(L0 + W - M(15) - M(5) - 67 - 16 - aw / 2, T0 + H / 2 - 35);
        break;
    case 3:
        m_animation->MoveTo(L0 + W / 2, T0 + H - (M(6) + 2 * M(7) + M(2)) - 75 - 20 - ah / 2);
        break;
    default:
        break;
    }
    m_animation->Refresh();
}
