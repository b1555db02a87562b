/*
 * Makes one picture on first showing, then reuses it for each later show and hide.
 */
#include "board/view/wait_picture_view.h"

#include "app/core/game_app.h"
#include "board/mahjong_board.h"
#include "engine/core/picture_entity.h"

void WaitPictureView::ShowWaitPicture() {
    CGameApp* app = m_board.GetGameApp();
    if (app && app->IsGameStarted()) return;
    if (!m_waitPicture) {
        m_waitPicture = m_board.MakePicture("waitsolo");
        // A failed creation leaves the pointer null, so the next call tries again.
        if (!m_waitPicture) return;
        const EntityRect r = m_board.GetLayoutRect();
        m_waitPicture->SetZ(52000.0);
        // Centred, then raised by 35: a board from 0, 0 to 800, 600 gives 400, 265.
        m_waitPicture->MoveTo(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2 - 35);
    }
    m_board.CancelObjectActions(m_waitPicture->GetId());
    m_board.Animate(m_waitPicture, 0, -1, 0, 0, nullptr);
    m_waitPicture->Activate();
    m_waitPicture->Refresh();
}

void WaitPictureView::HideWaitPicture() {
    if (!m_waitPicture) return;
    m_board.CancelObjectActions(m_waitPicture->GetId());
    m_waitPicture->Deactivate();
    m_waitPicture->Refresh();
}
