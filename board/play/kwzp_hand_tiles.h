// KwzpHandTiles: this game's hand-tile state: only the own hand's faces are known, no tile is
// restricted to flowers, and the marks' reset applies the forbidden tiles, the declarations and
// the tiles revealed to the table.
#pragma once
#include "board/view/hand_tile_view.h"

class CKwzpBoard;

class KwzpHandTiles : public HandTileView {
public:
    explicit KwzpHandTiles(CKwzpBoard& board);

    bool IsHandFaceKnown(int seat) override;
    bool HasDisabledTile() override { return false; }
    int RestrictToFlowers() override { return 0; }
    void ClearTileMarks() override;

protected:
    CKwzpBoard& m_kwzp;
};
