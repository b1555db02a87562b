// The win effect: the "hu" picture over the winner's seat with sparkles rising and fading out.
#include <algorithm>
#include <cstdlib>

#include "board/board_visibility.h"
#include "board/kwzp_board.h"
#include "engine/core/picture_entity.h"

void CKwzpBoard::PlaceSeatEffect(int seat) {
    if (!ValidSeat(seat)) return;
    SceneEntity* effect = m_seatEffects[seat];
    if (!effect) return;
    int x = 0, y = 0;
    GetSeatEffectPoint(seat, &x, &y);
    effect->SetZ(5000.0);
    effect->Activate();
    // At the seat's point the picture lies on the laid-down hand and the discards beside it; with
    // no room near, it stays at the point.
    FindFreeSpot(effect, &x, &y);
    PlaceAt(effect, x, y);
}

void CKwzpBoard::ShowWinEffect(int seat) {
    if (!ValidSeat(seat) || !GetObjectModule()) return;
    int x = 0, y = 0;
    GetSeatEffectPoint(seat, &x, &y);
    if (!m_seatEffects[seat]) m_seatEffects[seat] = MakePicture("hu");
    SceneEntity* hu = m_seatEffects[seat];
    int w = 1, h = 1;
    if (hu) {
        PlaceSeatEffect(seat);
        x = static_cast<int>(hu->GetX());
        y = static_cast<int>(hu->GetY());
        w = std::max(1, static_cast<int>(hu->GetWidth()));
        h = std::max(1, static_cast<int>(hu->GetHeight()));
    }
    PictureInfo sparkle;
    GetPictureInfo(&sparkle, "bit_particular", 0);
    for (int column = 0; column < 5 && sparkle.image; ++column) {
        PictureInfo piece = sparkle;
        piece.srcX = sparkle.srcX + 20 * column;
        piece.width = std::min(20, sparkle.width - 20 * column);
        if (piece.width <= 0) break;
        for (int i = 0; i < 10; ++i) {
            PictureEntity* p = CreatePicture(&piece);
            if (!p) return;
            const int px = x + std::rand() % w - w / 2, py = y + std::rand() % h - h / 2;
            p->MoveTo(px, py);
            p->SetZ(5001.0);
            const int s = std::rand() % 30 + 1, d = std::rand() % 4 + 1;
            p->Deactivate();
            // The piece rises and fades out together, then leaves the scene.
            BeginGroup();
            SetActiveLater(p, true, nullptr);
            GlideTo(p, px, py - d * s, 1.0 + d, 0.0, 2.0 + d, nullptr);
            FadeTo(p, 1.0 / s, 0.0, GetMinActionPeriod(), nullptr);
            NextGroup();
            RemoveObjectLater(p, nullptr);
            EndGroup();
        }
    }
    Sound().PlayBoardSound("SndWin");
}
