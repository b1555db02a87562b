// DiscardView: each seat's thrown tile (the latest discard, shown apart) and its row of discards.
// It files the board's tile sprites (the pool owns them). UI thread only.
#pragma once
#include <array>

class CKwzpCardLayer;
class CMahjongBoard;

constexpr int kDiscardSlots = 36;

class DiscardView {
public:
    static constexpr int kSeatCount = 4;

    explicit DiscardView(CMahjongBoard& board) : m_board(board) {}

    CKwzpCardLayer* ThrownTile(int seat) const { return seat >= 0 && seat < kSeatCount ? m_thrown[seat] : nullptr; }
    CKwzpCardLayer* DiscardSlotTile(int seat, int slot) const;
    // For tests: files a thrown tile as it is.
    void SetThrownForTest(int seat, CKwzpCardLayer* t) {
        if (seat >= 0 && seat < kSeatCount) m_thrown[seat] = t;
    }
    bool IsThrownTilePresent(int seat);
    // Files o as the seat's thrown tile (a tile still shown there goes to the discard row first).
    void PutThrown(int seat, CKwzpCardLayer* o);
    void MoveThrownToDiscards(int seat);
    // The discard rows of the table snapshot.
    void RestoreDiscards();
    void RefreshDiscards(int seat);
    CKwzpCardLayer* TakeLastDiscard(int seat);
    // The thrown tile of a chair, taken off the table for a claim.
    CKwzpCardLayer* TakeThrownTile(int chair);

    // Files t as the seat's thrown tile as it is; answers the tile filed there before (the caller
    // disposes of it).
    CKwzpCardLayer* ReplaceThrown(int seat, CKwzpCardLayer* t);
    // The seat's discards and thrown tile back to the pool, the filing emptied.
    void ReturnSeatTiles(int seat);
    // Every filing emptied (the pool took the sprites back as a whole).
    void ForgetAll();

private:
    CMahjongBoard& m_board;
    std::array<CKwzpCardLayer*, kSeatCount> m_thrown{};
    CKwzpCardLayer* m_discards[kSeatCount][kDiscardSlots] = {};
};
