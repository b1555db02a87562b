// MeldView: the melds of the four seats in the blocks of their hand slots. A meld record holds the
// owner's chair, the source chair, the claimed tile and the own tiles (MP_* words); `restore`
// places a meld of the table snapshot (the tiles come from the pool, not from the hand). UI
// thread only.
#pragma once
#include <cstdint>
#include <functional>

class CKwzpCardLayer;
class CMahjongBoard;

class MeldView {
public:
    // Called before a gang is placed: kind 1 exposed, 2 added, 3 concealed; the record; restore.
    using GangHook = std::function<void(int kind, const int32_t* record, int restore)>;

    explicit MeldView(CMahjongBoard& board) : m_board(board) {}

    // Every meld of the table snapshot.
    void RestoreMelds();
    void PlaceMeld(int seat, int kind, const int32_t* record, int restore);
    void PlaceMeldSeat0(int kind, const int32_t* record, int restore);
    void PlaceMeldSeat1(int kind, const int32_t* record, int restore);
    void PlaceMeldSeat2(int kind, const int32_t* record, int restore);
    void PlaceMeldSeat3(int kind, const int32_t* record, int restore);
    void PlaceExposedGang(int seat, const int32_t* record, int restore);
    void PlaceExposedGangSeat0(const int32_t* record, int restore);
    void PlaceExposedGangSeat1(const int32_t* record, int restore);
    void PlaceExposedGangSeat2(const int32_t* record, int restore);
    void PlaceExposedGangSeat3(const int32_t* record, int restore);
    void AddGangTile(int seat, const int32_t* record, int restore);
    void PlaceConcealedGang(int seat, const int32_t* record, int restore);
    void PlaceOtherConcealedGang(int seat, const int32_t* record, int restore);
    void PlaceOwnConcealedGang(const int32_t* record, int restore);
    // The game's step before every gang (none: nothing happens first).
    void SetGangHook(GangHook hook) { m_gangHook = std::move(hook); }

private:
    // The block search and placement of a three- or four-tile meld (tiles[0] is the claimed one).
    void PlaceMeldTiles(int seat, int kind, const int32_t* record, CKwzpCardLayer* claimed, CKwzpCardLayer* const* own,
                        int ownCount);
    // Three-tile meld and exposed gang, shared by the seat members.
    void PlaceMeldForSeat(int seat, int kind, const int32_t* record, int restore);
    void PlaceExposedGangForSeat(int seat, const int32_t* record, int restore);

    CMahjongBoard& m_board;
    GangHook m_gangHook;
};
