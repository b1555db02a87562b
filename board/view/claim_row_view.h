// ClaimRowView: the five claim buttons below the own hand (1 peng, 2 gang, 3 chi, 4 hu, 5 pass):
// which button a claim kind means, whether it takes clicks, and the concealed gangs the own hand
// holds. The operations are virtual so that a test can put its own row in the board's place.
// UI thread only.
#pragma once

class Button;
class CMahjongBoard;

class ClaimRowView {
public:
    explicit ClaimRowView(CMahjongBoard& board) : m_board(board) {}
    virtual ~ClaimRowView() = default;
    ClaimRowView(const ClaimRowView&) = delete;
    ClaimRowView& operator=(const ClaimRowView&) = delete;

    // The button of a kind; null for other kinds or before the controls exist.
    virtual Button* ClaimButtonOf(int kind);
    // The button is shown and takes clicks.
    virtual bool ClaimButtonOn(int kind);
    virtual int IsClaimButtonEnabled(int kind);  // never called in this game
    // The kinds of which the own hand holds four; with exactly one, its first tile is selected.
    virtual int CountConcealedGangs();

protected:
    CMahjongBoard& m_board;
};
