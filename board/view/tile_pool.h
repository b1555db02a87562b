// TilePool: the board's tile sprites, made once as the board's children (the engine owns them)
// and then either free or filed in one place on the table. UI thread only.
#pragma once
#include <array>
#include <cstddef>

class CKwzpCardLayer;
class CMahjongBoard;

constexpr int kTilePoolSize = 168;

class TilePool {
public:
    using Tiles = std::array<CKwzpCardLayer*, kTilePoolSize>;

    // Makes the sprites still missing as children of the board; makes none (and keeps what it has)
    // while the board is in no scene, since the engine would own none of them.
    void Fill(CMahjongBoard* board);
    // The first free sprite; null when all are in use or none exist.
    CKwzpCardLayer* TakeFree() const;
    // Sprites not free.
    int CountInUse() const;
    // Sprite i; null outside the pool or before it is made.
    CKwzpCardLayer* At(int i) const { return i >= 0 && i < kTilePoolSize ? m_tiles[size_t(i)] : nullptr; }
    CKwzpCardLayer* operator[](size_t i) const { return m_tiles[i]; }
    // Every sprite in use made free (the callers forget where they had filed them).
    void ReturnAll();
    // A sprite back to free: cleared and shown as such.
    static void Return(CKwzpCardLayer* t);
    Tiles::const_iterator begin() const { return m_tiles.begin(); }
    Tiles::const_iterator end() const { return m_tiles.end(); }

private:
    Tiles m_tiles{};
};
