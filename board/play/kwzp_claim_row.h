// KwzpClaimRow: this game's claim row: the declaration buttons share the row's line, every
// declaration kind (up to 10) is switched with the claims, and no gang is offered once the wall
// is empty.
#pragma once
#include "board/view/claim_row_view.h"

class CKwzpBoard;

class KwzpClaimRow : public ClaimRowView {
public:
    explicit KwzpClaimRow(CKwzpBoard& board);

    void LayoutClaimButtons() override;
    void SetAllClaimButtons(int enable) override;
    void ShowClaimButton(int kind, int enable) override;

protected:
    CKwzpBoard& m_kwzp;
};
