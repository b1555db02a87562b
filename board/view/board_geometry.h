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
    // How the board's tile pictures shrink (narrow views with the side panel open).
    TileShrink GetTileShrink() const;
    // Where a seat's tiles lie with the skin's pictures at their shown size: the right seat's
    // column (standing tiles and melds), and a seat's discards with their three rows full.
    EntityRect RightSeatColumn() const;
    // Where the own seat's tiles may stand: every slot of its row (the drawn tile's too, a picked
    // tile raised, revealed tiles) and of its hand laid down at the round's end.
    EntityRect OwnHandRow() const;
    EntityRect SeatDiscards(int seat) const;
    // The first `count` of a seat's discards (an empty rectangle for none).
    EntityRect SeatDiscards(int seat, int count) const;
    // The centres of the clock and of the info panel beside it, from their sizes: the clock left
    // of the board's centre line and the panel right of it, at the clock's height. Where the
    // panel would meet the right seat's discards, both stand on the centre line, the clock above
    // the panel, midway between the top and own seats' discards.
    struct CentrePlaces {
        double clockX, clockY, panelX, panelY;
    };
    CentrePlaces PlaceClockAndPanel(double clockW, double clockH, double panelW, double panelH) const;
    // The centre of the top seat's thrown tile on its plate (plateW x plateH): beside its discard
    // rows towards the board's centre, inside the rows of the other seats' discards and below the
    // top seat's wall, clear of the discards on the table and of the clock and the panel (their
    // sizes given); `fallback` where no such room is. While it shows, no seat discards.
    TilePoint PlaceTopThrown(double plateW, double plateH, double clockW, double clockH, double panelW, double panelH,
                             const TilePoint& fallback) const;

private:
    // A placement of a seat's tile on this board with the picture the fields choose, shrunk as shown.
    TilePlacement Placement(int seat, int place, int meldKind, int direction, bool faceShown) const;

    CMahjongBoard& m_board;
    std::array<int32_t, kMetricCount> m_metrics{};
    int m_tier = 800;
    bool m_sidePanelOpen = false;
};
