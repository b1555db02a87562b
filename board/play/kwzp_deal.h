// KwzpDeal: this game's deal: a table of status 0x10 deals no drawn tile, winners keep their drawn
// slot, a self-drawn winner's tile leaves the own row, and the last thrown tile is looked for
// backwards over the chairs still in play.
#pragma once
#include "board/view/deal_view.h"

class CKwzpBoard;

class KwzpDeal : public DealView {
public:
    explicit KwzpDeal(CKwzpBoard& board);

    void StartDealAnimation() override;
    void ShowHands() override;
    void ShowLastThrown() override;

protected:
    CKwzpBoard& m_kwzp;
};
