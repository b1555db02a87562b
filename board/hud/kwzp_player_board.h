// CKwzpPlayerBoard, this game's name board: the badge sits left of the plate, the pulses run three
// cycles, the plate never shows the highlight frame, and it carries two ting marks and the dance
// badge. The side plates stand at the height of the clock. UI thread only.
#pragma once
#include "board/hud/mahjong_player_board.h"

class CKwzpPlayerBoard : public CMahjongPlayerBoard {
public:
    CKwzpPlayerBoard(CMahjongBoard* board, int seat) : CMahjongPlayerBoard(board, seat) {}

    void Create(int seat) override;
    void Redraw() override;
    void SetChair(int chair) override;
    void SetOffline(int flag) override;
    void Layout() override;
    void LayoutAnimation() override;
    void ClearRound() override;
    void SetAutoPlay(int flag) override;

    void ShowTingMark() override;
    void HideTingMark() override;
    void ShowOuterTingMark() override;
    void HideOuterTingMark() override;
    void ShowDanceBadge() override;
    void HideDanceBadge() override;

    PictureEntity* GetTingMark() const { return m_tingMark; }
    PictureEntity* GetOuterTingMark() const { return m_outerTingMark; }
    PictureEntity* GetDanceBadge() const { return m_danceBadge; }

private:
    PictureEntity* m_tingMark = nullptr;
    PictureEntity* m_outerTingMark = nullptr;
    PictureEntity* m_danceBadge = nullptr;
};
