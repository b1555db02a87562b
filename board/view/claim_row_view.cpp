/*
 * Places, shows and switches the claim buttons, which the board holds in its fields.
 * ShowClaimButtonRow decides whether the row is visible and ShowClaimButton whether a button takes
 * clicks; the two states are separate, and ClaimButtonOn asks for both. Onlookers and replay
 * viewers are turned away in both methods, so callers need not check for them.
 */
#include "board/view/claim_row_view.h"

#include <algorithm>

#include "app/core/game_app.h"
#include "board/board_visibility.h"
#include "board/mahjong_board.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/button.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "rules/tiles/tile_ids.h"

// A null button is ignored, so the result of ClaimButtonOf can be passed in unchecked.
void ClaimRowView::SetFace(Button* b, const char* picture) {
    if (!b) return;
    PictureInfo face{};
    b->GetPictureInfo(&face, picture, 0);
    b->SetPicture(face, false);
    b->Refresh();
}

namespace {

// Pixels between the claim row's end and the right seat's tiles.
constexpr int kClaimRowGap = 4;

// A replay's viewer claims nothing, as a watcher: the recorded round's claims are not theirs.
bool IsReplay(CMahjongBoard& board) {
    // Without an app object the table counts as live, not as a replay.
    CGameApp* app = board.GetGameApp();
    return app && app->IsReplayMode();
}

}  // namespace

int ClaimRowView::ChiAllowed() {
    CKwzpGameData* gd = m_board.GetGameData();
    return gd ? gd->IsChiAllowed() : 0;
}

int ClaimRowView::PlaceClaimRow(int defaultSize, int gapY, int fromBottom) {
    CMahjongBoard* b = &m_board;
    const EntityRect r = b->Geometry().GetBoardRect();
    const int L = r.left, W = r.right - r.left;
    int bw = defaultSize, bh = defaultSize;
    if (b->m_btnGuo) {
        bw = static_cast<int>(b->m_btnGuo->GetWidth());
        bh = static_cast<int>(b->m_btnGuo->GetHeight());
    }
    int gx = 10, gy = gapY;
    if (b->GetViewHeight() <= 600) {
        gx = 0;
        // 5 would lay the row's top 7 pixels over the own wall; 7 lower it still clears the hand.
        gy = -2;
    }
    const int chi = ChiAllowed();
    const int n = 4 + (chi ? 1 : 0);
    // Centres the row in the right half of the table. With L 0, W 1000, gx 10, no chi and 43-pixel
    // buttons, x0 is 500 + (500 - 172 - 10) / 2 + 10 + 21 = 690; pass then goes to 680 and the
    // others to 733, 776 and 819.
    int x0 = L + W / 2 + (W / 2 - n * bw - 10) / 2 + gx + bw / 2;
    const int y = r.bottom - fromBottom - b->Geometry().GetMetrics()[1] - bh / 2 - gy;
    // On a narrow table the row's last button would lie on the right seat's lowest meld: the row
    // moves left just enough to end a few pixels before the column.
    const EntityRect column = b->Geometry().RightSeatColumn();
    // bw - bw / 2 is the last button's right half, rounded up for odd widths: 690 + 129 + 22 =
    // 841. If the column starts at 830 and overlaps the row in height, the row must end at 826, so
    // x0 drops by 15.
    const int right = x0 + (n - 1) * bw + bw - bw / 2;
    if (y - bh / 2 < column.bottom && y + bh / 2 > column.top && right > column.left - kClaimRowGap)
        x0 -= right - (column.left - kClaimRowGap);
    PlaceAt(b->m_btnGuo, x0 - 10, y);
    PlaceAt(b->m_btnHu, x0 + bw, y);
    PlaceAt(b->m_btnGang, x0 + 2 * bw, y);
    PlaceAt(b->m_btnPeng, x0 + 3 * bw, y);
    if (chi) PlaceAt(b->m_btnChi, x0 + 4 * bw, y);
    return y;
}

void ClaimRowView::LayoutClaimButtons() { PlaceClaimRow(43, 15, 35); }

void ClaimRowView::ShowClaimButtonRow(int show) {
    // Setting show to 0 also hides a row that is already up, instead of just skipping the call.
    if (m_board.IsLookOn() || IsReplay(m_board)) show = 0;
    Button* row[5] = {m_board.m_btnGuo, m_board.m_btnHu, m_board.m_btnGang, m_board.m_btnPeng, m_board.m_btnChi};
    const bool chi = show && ChiAllowed();
    for (int i = 0; i < 5; ++i) {
        if (!row[i]) continue;
        // Where the rules forbid chi, showing the row leaves the chi button's state as it is;
        // hiding covers all five.
        if (show && (i < 4 || chi))
            row[i]->Activate();
        else if (!show)
            row[i]->Deactivate();
        row[i]->Refresh();
    }
    // An open volume panel moves off the row where it reaches the panel's column.
    if (show) m_board.PlaceVolumePanel();
}

void ClaimRowView::SetAllClaimButtons(int enable) {
    for (int kind = 1; kind <= 5; ++kind) ShowClaimButton(kind, enable);
}

void ClaimRowView::ShowClaimButton(int kind, int enable) {
    if (m_board.IsLookOn() || IsReplay(m_board)) return;
    if (enable) m_board.Sound().FlashMainWindow();
    Button* b = ClaimButtonOf(kind);
    // The offer flag and the claim face are reset together, so that the flag keeps matching the
    // picture on the button.
    if (kind == 3 && !enable) {
        m_board.m_chiOffer = 1;
        SetFace(b, "btn_Chi_big");
    } else if (kind == 2 && !enable) {
        m_board.m_gangOffer = 1;
        SetFace(b, "btn_Gang_big");
    }
    if (b) b->SetInputEnabledNotify(enable != 0);
}

Button* ClaimRowView::ClaimButtonOf(int kind) {
    switch (kind) {
    case 1:
        return m_board.m_btnPeng;
    case 2:
        return m_board.m_btnGang;
    case 3:
        return m_board.m_btnChi;
    case 4:
        return m_board.m_btnHu;
    case 5:
        return m_board.m_btnGuo;
    default:
        return nullptr;
    }
}

bool ClaimRowView::ClaimButtonOn(int kind) {
    Button* b = ClaimButtonOf(kind);
    return b && b->IsActive() && b->IsInputEnabled();
}

// Unlike ClaimButtonOn, this does not ask whether the button is shown: a hidden button with its
// input on answers 1.
int ClaimRowView::IsClaimButtonEnabled(int kind) {
    if (m_board.IsLookOn()) return 0;
    Button* button = kind >= 1 && kind <= 5 ? ClaimButtonOf(kind) : nullptr;
    return button && button->IsInputEnabled() ? 1 : 0;
}

int ClaimRowView::CountConcealedGangs() {
    int counts[TILE_COUNTS_SIZE] = {};
    for (int k = 0; k < std::min(m_board.GetHandSlotCount(), kHandSlots); ++k) {
        CKwzpCardLayer* t = m_board.m_handSlots[3][k];
        // Tiles of meld kinds 2 and 3 are already bound in a meld and must not add to a count of
        // four.
        if (!t || !t->m_present || t->m_meldKind == 2 || t->m_meldKind == 3) continue;
        const int idx = ::TileToIndex(t->m_tile, 0);
        if (IsCountIndex(idx)) ++counts[idx];
    }
    int n = 0, only = -1;
    for (int i = 0; i < TILE_COUNTS_SIZE; ++i)
        if (counts[i] == 4) {
            ++n;
            only = i;
        }
    // The variable only keeps the last kind found, so it is used just when n is 1; with two kinds
    // nothing is selected. This writes the field alone, and the sprite shows it at its next Apply.
    if (n == 1)
        for (int k = 0; k < m_board.GetHandSize(); ++k) {
            CKwzpCardLayer* t = m_board.m_handSlots[3][k];
            if (PresentStanding(t) && ::TileToIndex(t->m_tile, 0) == only) {
                t->m_selected = 1;
                break;
            }
        }
    return n;
}
