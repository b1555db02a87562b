// BoardGeometry: the board's rectangle and the tier metrics its tiles and controls are placed by
// (the tier follows the view's width and the board's size; narrow views with the side panel open
// shrink the tiles). UI thread only.
#pragma once
#include <array>
#include <cstdint>

#include "board/view/tile_geometry.h"
#include "engine/kernel/entity_geometry.h"

class CMahjongBoard;

class BoardGeometry {
public:
    explicit BoardGeometry(CMahjongBoard& board) : m_board(board) {}
    BoardGeometry(const BoardGeometry&) = delete;
    BoardGeometry& operator=(const BoardGeometry&) = delete;

    // The tier and its metrics for the board's present size (and this game's name colours).
    void SetMetrics(int width, int height);
    const int32_t* GetMetrics() const { return m_metrics.data(); }
    int GetTier() const { return m_tier; }
    // The side panel beside the board is open (the main view tells).
    void SetSidePanelOpen(bool open) { m_sidePanelOpen = open; }
    bool IsSidePanelOpen() const { return m_sidePanelOpen; }
    // The board rectangle (the main view sets it with SetLayoutRect).
    EntityRect GetBoardRect() const;
    // The board's rectangle in window coordinates (the main view's rectangle of "MainGame").
    EntityRect GetMainGameRect() const { return GetBoardRect(); }

private:
    CMahjongBoard& m_board;
    std::array<int32_t, kMetricCount> m_metrics{};
    int m_tier = 800;
    bool m_sidePanelOpen = false;
};
