// ClaimRowView: the five claim buttons below the own hand (1 peng, 2 gang, 3 chi, 4 hu, 5 pass):
// their place and showing, which button a claim kind means, whether it takes clicks, and the
// concealed gangs the own hand holds. The operations are virtual so that a test can put its own row in the board's place.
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

    virtual void LayoutClaimButtons();
    // The row shown (chi only where the rules allow it) or hidden; a looker never sees it.
    virtual void ShowClaimButtonRow(int show);
    virtual void SetAllClaimButtons(int enable);
    // A button takes clicks or not; turned off, the chi and gang buttons get their claim face back.
    virtual void ShowClaimButton(int kind, int enable);
    // The button of a kind; null for other kinds or before the controls exist.
    virtual Button* ClaimButtonOf(int kind);
    // The button is shown and takes clicks.
    virtual bool ClaimButtonOn(int kind);
    virtual int IsClaimButtonEnabled(int kind);  // never called in this game
    // The kinds of which the own hand holds four; with exactly one, its first tile is selected.
    virtual int CountConcealedGangs();

    // Puts the named picture on the button (the chi and gang buttons' claim and cancel faces).
    static void SetFace(Button* b, const char* picture);

protected:
    // Places pass, hu, gang, peng (and chi) on one line above the own hand; answers the line's y.
    // Each game has its own default button size, vertical gap and distance from the bottom.
    int PlaceClaimRow(int defaultSize, int gapY, int fromBottom);
    int ChiAllowed();

    CMahjongBoard& m_board;
};
