// HandView: the operations on the seats' hand slots: the standing row, the drawn tile in slot 0,
// the own row's selection and drag targets, and the hands laid down at the end of a round. The
// slots themselves stay the board's (m_handSlots; seat 3 is the own row). UI thread only.
#pragma once
#include <cstdint>

#include "engine/kernel/entity_geometry.h"

class CKwzpCardLayer;
class CMahjongBoard;

class HandView {
public:
    explicit HandView(CMahjongBoard& board) : m_board(board) {}

    CKwzpCardLayer* HandTile(int seat, int slot) const;
    // The own standing tile at a hand slot, taken from the pool when the slot is empty (null: none free).
    CKwzpCardLayer* OwnHandSlot(int slot);
    // For tests: the seat's hand slot array.
    CKwzpCardLayer** HandSlotsForTest(int seat);
    int GetLastStandingSlot(int seat);
    int GetStandingTiles(int seat, int32_t* list);
    int GetSelectedTiles(int32_t* list);
    int FindTileSlot(int seat, int tile);
    int FindDropSlot(int movingIndex, int x, int y);
    int CountOwnFlowers();
    int FindOwnFlower();
    void GetHandRect(int seat, EntityRect* out);
    // Every hand slot back to the pool, then fresh standing sprites in slots 1.. of each seat.
    void CreateHandTiles();
    // A seat's dealt tiles come into view with the throw sound.
    void ShowDealtSeat(int seat);
    void RefreshSeatTiles(int seat);
    void AllowOnlyListedTiles();
    void MoveOwnTile(int from, int to);
    void HideSeatFaces(int seat);
    void SetSeatHand(int seat, const int32_t* list);
    CKwzpCardLayer* TakeTileFromHand(int seat, int tile);
    // A tile that leaves a seat's row (thrown, laid out, robbed). From a hand whose faces are
    // known: that tile (null when the row does not hold it), and the row closes up; from a hidden
    // hand: its first sprite. *faceKnown (optional) tells which it was.
    CKwzpCardLayer* TakeLeavingTile(int seat, int tile, bool* faceKnown = nullptr);
    int SetSeatTileIds(int seat, int withDrawn, const int32_t* list);
    void SortTileRange(CKwzpCardLayer** slots, int first, int last);
    void InsertDrawnTile(int seat);
    void FillDrawnSlot(int seat);
    void LayDownSeat(int seat, const int32_t* list);
    void LayDownSeatWithDrawn(int seat, const int32_t* list);
    void ShowWinTile(int seat, int tile);
    void LayDownSeatWithWinTile(int seat, int winTile, const int32_t* list);  // never called in this game

private:
    CMahjongBoard& m_board;
};
