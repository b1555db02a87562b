// TileFunctions: the board's tile arithmetic and rule tests. They call the rules' tile functions
// (rules/tiles/tile_ids.h) with the round's jokers and the board's rule word; the board's own
// table of ids differs from the rules' in two places and keeps its answers there: a negative id
// has shape 0, and the eight flowers 144..151 make a sixth shape 5 with values 1..8 (the rules:
// shape 4, values 9..16). Tile lists hold kTileListSize entries, -1 for none. UI thread only.
#pragma once
#include <cstdint>

class CMahjongBoard;

class TileFunctions {
public:
    explicit TileFunctions(CMahjongBoard& board) : m_board(board) {}

    // Joker tiles of the round (-1 none, also without game data).
    int JokerTile1() const;
    int JokerTile2() const;
    // A tile id of the wall.
    bool ValidTile(int tile) const;
    void ClearTileList(int32_t* list) const;
    int GetTileShape(int tile) const;
    int GetTileValue(int tile) const;
    // Shape x 10 + value; a substitute tile counts as joker 1's kind unless the game data says
    // substitutes keep their face.
    int TileToIndex(int tile) const;
    int CountTileList(const int32_t* list) const;
    void RemoveFromTileList(int32_t* list, int tile) const;
    // The other own standing tiles of the tile's kind.
    void FindSameKindTiles(int tile, int32_t* list) const;
    int IsFlower(int tile) const;
    int IsJoker(int tile) const;
    int IsSubstitute(int tile) const;
    bool CanPeng(const int32_t* list, int tile, int32_t* out) const;
    bool CanExposedGang(const int32_t* list, int tile, int32_t* out) const;
    bool CanChi(const int32_t* list, int tile, int32_t* out) const;

private:
    CMahjongBoard& m_board;
};
