// The short animation over a joker the user draws.
#include "board/mahjong_board.h"
#include "engine/core/picture_entity.h"

namespace {

constexpr uint32_t kStillJokerMs = 200;

struct JokerFlash {
    const char* picture;
    int offset;
};

// By the drawing area's width (and a narrow board); the height plays no part here.
JokerFlash ChooseJokerFlash(int viewWidth, int boardWidth) {
    if (viewWidth < 1024 || boardWidth < 800) return {"800_caishen", -12};
    if (viewWidth < 1366) return {"1024_caishen", -10};
    if (viewWidth < 1600) return {"1366_caishen", -10};
    return {"1600_caishen", -10};
}

}  // namespace

void CMahjongBoard::PlayJokerAnimation() {
    double x = 0, y = 0;
    if (CKwzpCardLayer* drawn = m_handSlots[3][0]) {
        drawn->m_jokerMark = 1;
        drawn->Apply();
        x = static_cast<int>(drawn->GetX());
        y = static_cast<int>(drawn->GetY());
    }
    if (!m_jokerDisplay) {
        PictureInfo first;
        GetPictureInfo(&first, "1366_caishen", 0);
        m_jokerDisplay = CreatePicture(&first);
        if (!m_jokerDisplay) return;
        m_jokerDisplay->SetZ(5000.0);
        m_jokerDisplay->Refresh();
    }
    const EntityRect r = Geometry().GetBoardRect();
    const JokerFlash flash = ChooseJokerFlash(GetViewWidth(), r.right - r.left);
    PictureInfo info;
    GetPictureInfo(&info, flash.picture, 0);
    m_jokerDisplay->SetPicture(&info, true);
    m_jokerDisplay->MoveTo(x, y + flash.offset);
    m_jokerDisplay->Activate();
    m_jokerDisplay->Refresh();
    const ObjectEvent done = MakeObjectEvent(GetId(), Wire(BoardEvent::JokerShown), 0, 0);
    // A still picture would never finish playing: it is shown for a moment instead.
    if (m_jokerDisplay->GetFrameCount() > 1)
        Animate(m_jokerDisplay, 1, -1, 0, 0, &done);
    else
        Round().Start(&SceneObject::StartTimer, kStillJokerMs, &done);
}
