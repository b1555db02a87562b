// What the game board asks of a seat's player name board. The name boards are scene objects of
// their own (added as the board's children); the board reaches them only through this interface,
// made by CMahjongBoard::MakePlayerBoard. Every operation has a do-nothing default so that a name
// board needs to implement only what it shows. UI thread only.
#pragma once
#include <cstdint>

class CPlayerBoard {
public:
    virtual ~CPlayerBoard() = default;
    // Builds the plate for its seat, once, after it entered the scene.
    virtual void Create(int seat) { (void)seat; }
    virtual void SetChair(int chair) { (void)chair; }
    virtual void SetSeatIndex(int seat) { (void)seat; }
    // Places the plate by its seat in the game board's rectangle.
    virtual void Layout() {}
    virtual void HideAnimation() {}
    virtual void SetAutoPlay(int on) { (void)on; }
    virtual void SetOffline(int on) { (void)on; }
    virtual void HideBankerDice() {}
    virtual void ClearRound() {}
    virtual void HideTingMark() {}
    virtual void ShowOuterTingMark() {}
    virtual void ShowDanceBadge() {}
    // The table controls: an empty plate, the ready mark, and this game's marks a leaving player takes along.
    virtual void Reset() {}
    virtual void ShowReady() {}
    virtual void HideReady() {}
    virtual void HideOuterTingMark() {}
    virtual void HideDanceBadge() {}
    // The marks the round's moves set: the inner ting mark, the flower count, the banker dice,
    // the offline state and the badge.
    virtual void ShowTingMark() {}
    virtual void AddFlower() {}
    virtual void ShowBankerDice(const int dice[2]) { (void)dice; }
    virtual int IsOffline() { return 0; }
    virtual void HideBadge() {}
};
