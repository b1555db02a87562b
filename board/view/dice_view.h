// DiceView: the dice in the middle of the table, thrown from the round's information (random in
// an offline game), their pause and end events, and the dealer's dice on his name board. The dice
// pictures and the throw's serial stay the board's fields. UI thread only.
#pragma once

class CMahjongBoard;
struct ObjectEvent;

class DiceView {
public:
    explicit DiceView(CMahjongBoard& board) : m_board(board) {}

    void CreateDice();
    void ThrowDice();
    // The dice's and the joker's board events; false for any other code.
    bool OnHudEvent(const ObjectEvent* ev);
    void OnDiceDone();
    void ShowDealerDice();

private:
    // Sends the throw's pause events.
    void PostDiceSteps(int pairs);

    CMahjongBoard& m_board;
};
