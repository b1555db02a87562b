// Where a tile sprite sits on the board: pure functions of the board rectangle, the picture's size,
// the tier metrics and the sprite's group fields, so that the layout can be checked without an
// engine. Pixels in the board's (window client) coordinates; points are tile centres.
#pragma once
#include <cstdint>

// The four screen-width tiers and their 28 layout metrics (m1..m28 at [0]..[27]).
constexpr int kTierCount = 4;
constexpr int kMetricCount = 28;
// Tier from the drawing area's width and the board rectangle's size: 800, 1024, 1366 or 1600.
int TierForView(int viewWidth, int boardWidth, int boardHeight);
// The metric record of a tier (tier 800 for an unknown value).
const int32_t* TierMetrics(int tier);

// How much a tile picture shrinks: views under 1024 wide with the side panel open show the pictures
// at 3/4 (800 wide and less) or 5/6 of their size; sizes in whole pixels, truncated.
struct TileShrink {
    int32_t num = 1, den = 1;
    double Scale() const { return static_cast<double>(num) / den; }
    int32_t Of(int32_t size) const { return num * size / den; }
};
TileShrink TileShrinkFor(int viewWidth, bool sidePanelOpen);

// Everything a placement reads.
struct TilePlacement {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // board rectangle
    double w = 0, h = 0;                               // the tile picture's current size
    int32_t index = 0, groupSize = 0;
    int32_t seat = 3;
    int32_t meldKind = 0;  // 0 standing, 4 revealed, else a meld tile
    int32_t claimedPlace = 0;
    bool selected = false, hover = false, disabled = false;
    double scale = 1.0;
    int32_t edgeMargin = 0, sideMargin = 15, innerMargin = 3, topMargin = 3, bottomGap = 65;
    const int32_t* metrics = nullptr;  // 28 values, required
    int32_t handSize = 14;
};

struct TilePoint {
    int32_t x = 0, y = 0;
    uint32_t depth = 0;
    // The picture's size after a placement that resizes it (revealed tiles of seats 0 and 2).
    double w = 0, h = 0;
    bool resized = false;
};

namespace tilegeo {
TilePoint Wall(const TilePlacement& p);
TilePoint Hand(const TilePlacement& p);
TilePoint Thrown(const TilePlacement& p);
TilePoint Discard(const TilePlacement& p);
TilePoint LaidDown(const TilePlacement& p);
int32_t MeldOrigin(int seat, const TilePlacement& p);
// The margins Apply writes from the drawing area's height.
void SetMarginsForViewHeight(TilePlacement& p, int viewHeight);
}  // namespace tilegeo
