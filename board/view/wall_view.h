// WallView: the wall, stacks of two along the four sides, mirrored from the round's wall
// positions. It owns the wall's filing of the board's tile sprites (the pool owns the sprites).
// UI thread only.
#pragma once
#include <array>

class CKwzpCardLayer;
class CMahjongBoard;

constexpr int kWallEntries = 168;

class WallView {
public:
    // The step that takes the next tile off the wall's tail.
    using TailStep = int (*)(int tailEnd, int skipPosition, int wallLength, int* counter, int* skipped);

    explicit WallView(CMahjongBoard& board);

    CKwzpCardLayer* WallTile(int pos) const { return pos >= 0 && pos < kWallEntries ? m_wall[pos] : nullptr; }
    // Forgets every tile (the pool takes them back itself).
    void Clear() { m_wall.fill(nullptr); }
    void BuildWall();
    void ShowWall(int flag);
    void GetWallStackCounts(int out[4]);
    int GetWallSideStacks(int side);
    int GetWallSideStart(int side);
    // Takes the drawn tiles off the wall with the game's tail step (SetTailStep).
    void UpdateWall();
    // Takes the drawn tiles off the wall: the tail by tailStep (at most size + extraTailSteps steps),
    // the head up to the head position.
    void UpdateWallWith(TailStep tailStep, int extraTailSteps);
    CKwzpCardLayer* DrawFromWall(int seat, int position, int tile);
    void PrepareWall();
    // The game's tail step; the mahjong layer's steps over the joker indicator.
    void SetTailStep(TailStep tailStep, int extraTailSteps) {
        m_tailStep = tailStep;
        m_extraTailSteps = extraTailSteps;
    }

private:
    CMahjongBoard& m_board;
    std::array<CKwzpCardLayer*, kWallEntries> m_wall{};
    TailStep m_tailStep;
    int m_extraTailSteps = 0;
};
