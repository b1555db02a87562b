// DealView: the deal of a round and the tiles a restored table shows: the deal animation (one seat
// every 500 ms, then the deal's end), the hands filled from the game data, the last thrown tile
// and the flowers on the name plates. The operations are virtual so that a game's own deal (this
// game's: KwzpDeal) or a test's can take the board's place. UI thread only.
#pragma once

class CMahjongBoard;

class DealView {
public:
    explicit DealView(CMahjongBoard& board) : m_board(board) {}
    virtual ~DealView() = default;
    DealView(const DealView&) = delete;
    DealView& operator=(const DealView&) = delete;

    virtual void StartDealAnimation();
    virtual void ShowHands();
    virtual void ShowLastThrown();
    virtual void RestoreFlowers();

protected:
    // A seat's drawn-tile slot (0) gets a standing sprite when it has none.
    void FillDrawnSlot0(int seat);

    CMahjongBoard& m_board;
};
