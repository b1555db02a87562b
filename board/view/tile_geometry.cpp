/*
 * Computes the centre, and where needed the depth and size, of tile pictures in the wall, hand,
 * melds, discards and laid-down rows. It is plain arithmetic without stored state: everything
 * comes from the TilePlacement passed in, whose metrics and margins must be filled beforehand,
 * with TierMetrics and SetMarginsForViewHeight supplying such values. Seat 3 lies at the bottom, 1
 * at the top, 0 at the left and 2 at the right. Hand and the meld origins depend on each other's
 * spacing, so a changed gap or step has to be carried through both.
 */
#include "board/view/tile_geometry.h"

#include <algorithm>

namespace {

// One row for each tier, in the order 800, 1024, 1366, 1600 that TierMetrics relies on. The
// formulas address columns from 1, so m(2) is 72 in the first row and 78 in the second.
constexpr int32_t kMetrics[kTierCount][kMetricCount] = {
    {50, 72, 36, 20, 26, 28, 10, 20, 36, 10, 26, 28, 10, 20, 36, 10, 26, 28, 10, 14, 27, 15, 26, 29, 9, 14, 27, 15},
    {54, 78, 36, 20, 26, 28, 10, 25, 44, 11, 32, 35, 11, 25, 44, 11, 32, 35, 11, 18, 34, 18, 32, 36, 10, 18, 34, 18},
    {58, 86, 36, 20, 26, 28, 10, 25, 44, 11, 32, 35, 11, 25, 44, 11, 32, 35, 11, 20, 39, 21, 36, 43, 11, 20, 39, 21},
    {64, 94, 44, 24, 32, 34, 12, 29, 50, 13, 36, 41, 13, 29, 50, 13, 36, 41, 13, 24, 46, 24, 42, 49, 13, 24, 46, 24},
};

// int(x): truncation toward zero.
inline int32_t I(double v) { return static_cast<int32_t>(v); }

// Short names for one placement, with board width and height derived from its edges. It keeps a
// reference, so the placement must outlive it. The tile size w, h is a copy: Hand can shrink it
// without touching the caller's placement.
struct Ctx {
    const TilePlacement& p;
    int32_t L, T, R, B, W, H;
    double w, h;
    int32_t i, n, E, S, C, U, G;
    explicit Ctx(const TilePlacement& pl)
        : p(pl), L(pl.left), T(pl.top), R(pl.right), B(pl.bottom), W(pl.right - pl.left), H(pl.bottom - pl.top),
          w(pl.w), h(pl.h), i(pl.index), n(pl.groupSize), E(pl.edgeMargin), S(pl.sideMargin), C(pl.innerMargin),
          U(pl.topMargin), G(pl.bottomGap) {}
    // Counts from 1, hence k - 1; k = 0 is not a valid column.
    int32_t m(int k) const { return p.metrics[k - 1]; }
};

// The own row's steps follow its pictures' scale (1 unless a narrow view shrinks them).
double OwnRowScale(const TilePlacement& pl) { return pl.scale > 0.0001 ? pl.scale : 1.0; }

// How far the right seat's column rises so that its lowest meld stays above the own row, a
// lifted (selected) own tile included; short boards would otherwise put it under the row's end.
int32_t RightColumnLift(const TilePlacement& pl) {
    // Compares the lower edge of seat 2's first meld with the top of a lifted own tile plus 2
    // pixels. On a board 600 high from top 0, with the first metrics row, edge margin 0, 14 tiles
    // and scale 1, the meld ends at 527 - 35 = 492 and the limit is 493 - 12 = 481, so the column
    // rises 11. With room to spare the result is 0, never a drop.
    const Ctx c(pl);
    const int32_t lowestMeld = tilegeo::MeldOrigin(2, pl) - 35;
    const int32_t ownTop = I((c.B - c.E - 35) - c.m(2) * OwnRowScale(pl)) - 10 - 2;
    return std::max(0, lowestMeld - ownTop);
}

}  // namespace

int TierForView(int viewWidth, int boardWidth, int boardHeight) {
    // One small measure is enough for the smallest tier: a view 1920 wide with a board 600 high
    // still gets 800. Past this test only the view width decides, and each limit belongs to the
    // larger tier.
    if (viewWidth < 1024 || boardWidth < 800 || boardHeight <= 600) return 800;
    if (viewWidth < 1366) return 1024;
    if (viewWidth < 1600) return 1366;
    return 1600;
}

TileShrink TileShrinkFor(int viewWidth, bool sidePanelOpen) {
    // Shrinking needs both a view under 1024 and an open side panel. Width 800 still gets {3, 4};
    // 801 to 1023 get {5, 6}.
    if (viewWidth >= 1024 || !sidePanelOpen) return {};
    return viewWidth <= 800 ? TileShrink{3, 4} : TileShrink{5, 6};
}

// An unknown tier falls back to the first row, so the result is never null. The table is static
// and the pointer stays valid.
const int32_t* TierMetrics(int tier) {
    switch (tier) {
    case 1024:
        return kMetrics[1];
    case 1366:
        return kMetrics[2];
    case 1600:
        return kMetrics[3];
    default:
        return kMetrics[0];
    }
}

namespace tilegeo {

// Sets the five margins and nothing else in the placement. By view height the edge margin is 0 up
// to 600, 5 from 601, 7 from 768 and 9 from 900.
void SetMarginsForViewHeight(TilePlacement& p, int viewHeight) {
    p.sideMargin = 15;
    p.innerMargin = 3;
    p.topMargin = 3;
    if (viewHeight < 601) {
        p.edgeMargin = 0;
        p.bottomGap = 50;
        return;
    }
    p.bottomGap = 65;
    p.edgeMargin = viewHeight < 768 ? 5 : viewHeight < 900 ? 7 : 9;
}

TilePoint Wall(const TilePlacement& pl) {
    const Ctx c(pl);
    TilePoint r;
    // Two indices share one stack, the odd one being the lower tile, drawn m(7) further down:
    // index 5 is the lower tile of stack 2.
    const int32_t k = c.i / 2;
    const bool lower = (c.i % 2) != 0;
    const int32_t lift = lower ? c.m(7) : 0;
    switch (pl.seat) {
    case 3: {
        // There are n / 2 stacks, so half the row is w * n / 4. With 28 tiles of width 36 that is
        // 252, and the first centre lies 234 right of the middle; the stacks then run to the left.
        const int32_t x0 = I((c.W / 2 + c.L) + c.w * c.n * 0.25 - c.w * 0.5);
        r.x = I(x0 - c.w * k);
        r.y = I(c.B - c.h * 0.5 - 35 - c.E - c.m(2) - c.G + lift);
        break;
    }
    case 1: {
        // The same centring from the other end: stacks run from left to right.
        const int32_t x0 = I((c.W - c.w * c.n * 0.5 + c.w) * 0.5 + c.L);
        r.x = I(c.w * k + x0);
        r.y = I(c.h * 0.5 + (c.U + c.E + c.m(24) + c.m(25) + c.T + 35) + lift);
        break;
    }
    case 2:
    case 0: {
        // Stacks in the side columns advance by v, the picture height less m(7), so they overlap.
        // Here a is half the column's length; seat 2 starts at the top and goes down, seat 0
        // starts at the bottom and goes up.
        const int32_t v = I(c.h - c.m(7));
        const int32_t a = ((c.n * v) / 2) / 2;
        if (pl.seat == 2) {
            r.x = I((c.R - c.C - c.S - c.m(15) - 52) - c.w * 0.5);
            const int32_t b = v / 2 - a + c.H / 2;
            r.y = k * v + b + lift - 35;
        } else {
            r.x = I(c.w * 0.5 + (c.C + c.S + c.m(9) + c.L + 52));
            const int32_t cc = a - v / 2 + c.H / 2;
            r.y = cc - k * v + lift - 35;
        }
        break;
    }
    default:
        break;
    }
    return r;
}

// Gives the edge from which a seat's melds grow: an x for seats 3 and 1, a y for 0 and 2. Melds
// run right from it for seat 3, left for 1, down for 0 and up for 2. It depends on the full hand
// size, not on the tiles still standing, so placed melds stay put while the hand shrinks.
int32_t MeldOrigin(int seat, const TilePlacement& pl) {
    const Ctx c(pl);
    const int32_t N = pl.handSize;
    switch (seat) {
    // With 14 tiles of step 54 on a board 1024 wide from left 0, the origin is (1024 - 756 - 12) /
    // 2 = 128. At step 50 on a width of 700 it would be -6, and the side margin of 15 is taken
    // instead.
    case 3:
        // Shrunk pictures (a narrow view with the side panel open) shrink the row they start.
        // A row wider than the board would start left of it: keep the side margin.
        return std::max(c.L + c.S, c.L + (c.W - I(c.m(1) * N * OwnRowScale(pl)) - 12) / 2);
    case 1:
        return c.L + c.W / 2 + 2 * (c.m(23) + 2 * (c.m(9) + 2 * c.m(11))) + 50 - (c.m(23) * N + 10) / 2;
    case 0:
        return c.T + c.H / 2 + (c.m(22) * N + c.m(21) + 12) / 2 - 2 * (c.m(22) + 2 * (c.m(18) + 2 * c.m(8)) + 31) -
               c.m(21);
    case 2:
        return c.T + c.H / 2 + c.m(27) + 4 * ((c.m(18) + 2 * c.m(14)) + c.m(28)) - 8 - (c.m(28) * N + c.m(27) + 12) / 2;
    default:
        return 0;
    }
}

namespace {

// Offset of meld place i inside its group: `cross` is the crosswise tile's step, `up` the upright
// step, `rise4` what the fourth tile's offset changes with claimed place 0 (seat rules differ).
int32_t MeldOffset(int32_t i, int32_t claimedPlace, int32_t first, int32_t second, int32_t fourthCp0,
                   int32_t fourthOther, int32_t step) {
    // With the crosswise tile first, the next tile has to clear its longer side. Seat 3 in the
    // second metrics row gives 0, 44 and 44 + 32 = 76 for places 0 to 2, and 44 again for the
    // fourth tile, which lies over place 1.
    if (claimedPlace == 0) {
        switch (i) {
        case 0:
            return 0;
        case 1:
            return first;
        case 2:
            return second;
        case 3:
            return fourthCp0;
        default:
            return 0;  // no such place in a meld
        }
    }
    return i == 3 ? fourthOther : step * i;
}

}  // namespace

// Returns the picture's centre. For a standing row, groupSize is the number of tiles and sets the
// centring; for a meld it is multiplied by the span of one meld, so it acts as the number of melds
// before this one.
TilePoint Hand(const TilePlacement& pl) {
    Ctx c(pl);
    TilePoint r;
    const int32_t kind = pl.meldKind;
    // Kinds 0 and 4 are rows, every other kind is a meld. Kind 4 takes its row length from the
    // metrics, where kind 0 uses the picture size.
    const bool meld = kind != 0 && kind != 4;
    switch (pl.seat) {
    case 3:
        if (!meld) {
            if (kind == 0) {
                // The row is centred with 12 pixels extra for the gap after tile 0. With 14 tiles
                // of width 54 on a board 1024 wide from left 0, tile 0 is centred at 869 and tile
                // 1 at 803, and the last tile's left edge is 128, the same x that MeldOrigin gives
                // for this hand size.
                r.x = I((c.W / 2 + c.L) + (c.w * c.n + 12.0) * 0.5 - c.w * c.i - c.w * 0.5);
                r.y = I((c.B - c.E - 35) - c.h * 0.5);
            } else {
                const int32_t x0 = c.W / 2 + c.L + (c.n * c.m(1) + 12) / 2;
                r.x = I(x0 - c.w * c.i - c.w * 0.5);
                r.y = I((c.B - c.E - 35) - c.h * 0.5 - 4.0);
            }
            if (c.i != 0) r.x -= 12;
            // A selected tile lifts even when disabled; hovering lifts only an enabled one.
            // RightColumnLift reserves the same 10 pixels.
            if (pl.selected || (pl.hover && !pl.disabled)) r.y -= 10;
            r.depth = static_cast<uint32_t>(2800 - c.i);
        } else {
            const int32_t o = tilegeo::MeldOrigin(3, pl);
            // The span of three tiles, one crosswise and two upright: 44 + 2 * 32 = 108 in the
            // second metrics row. The fourth tile adds nothing, because it lies on the others.
            const int32_t Q = c.m(15) + 2 * c.m(17);
            const int32_t off = MeldOffset(c.i, pl.claimedPlace, c.m(15), c.m(15) + c.m(17), c.m(15), c.m(17), c.m(17));
            r.x = I(c.w * 0.5 + (c.n * Q + off) * OwnRowScale(pl) + o);
            r.y = I((c.B - c.E - 35) - c.h * 0.5);
            r.depth = static_cast<uint32_t>(2800 - c.i);
            // The fourth tile is raised by m(19) and takes the depth of place 0 instead of 2797.
            if (c.i == 3) {
                r.y -= c.m(19);
                r.depth = 2800;
            }
        }
        break;
    case 1:
        r.y = I(c.h * 0.5 + (c.E + c.T + 35));
        if (!meld) {
            if (kind == 0)
                r.x = I((c.W / 2 + c.L) - (c.w * c.n + 10.0) * 0.5 + c.w * c.i + c.w * 0.5);
            else
                r.x = I(c.w * 0.5 + (c.m(23) * c.i - (c.n * c.m(23) + 10) / 2 + c.W / 2 + c.L));
            if (c.i != 0) r.x += 10;
        } else {
            const int32_t o = tilegeo::MeldOrigin(1, pl);
            const int32_t Q = c.m(9) + 2 * c.m(11);
            const int32_t off = MeldOffset(c.i, pl.claimedPlace, c.m(9), c.m(9) + c.m(11), c.m(9), c.m(11), c.m(11));
            // Subtracted, since seat 1's melds grow to the left from their origin.
            r.x = I((o - c.n * Q - off) - c.w * 0.5);
            if (c.i == 3) r.y -= c.m(13);
        }
        r.depth = static_cast<uint32_t>(2400 + c.i);
        break;
    case 0:
        if (!meld) {
            if (kind == 4) {
                if (pl.scale > 0.0001) {
                    // Shrinks the picture so that its step m(8) becomes the row's step m(22): 18 /
                    // 25 = 0.72 in the second metrics row at scale 1. It must precede the position
                    // formulas, which use the new size, and the resized mark tells the caller that
                    // w and h changed.
                    const double f = c.m(22) * pl.scale / c.m(8);
                    c.w *= f;
                    c.h *= f;
                    r.resized = true;
                }
                const int32_t y0 = c.H / 2 + c.T + (c.n * c.m(22) + c.m(21) + 12) / 2 - (c.m(21) + c.m(22)) / 2;
                r.y = y0 - c.m(22) * c.i;
            } else {
                const int32_t v = I(c.h - c.m(21));
                const int32_t y1 = I((c.H / 2 + c.T + (c.n * v + c.m(21) + 12) / 2) - c.h * 0.5);
                r.y = y1 - v * c.i;
            }
            r.x = I(c.w * 0.5 + (c.S + c.L + 52));
            if (c.i != 0) r.y -= 12;
            r.y -= 35;
            r.depth = static_cast<uint32_t>(2400 - c.i);
        } else {
            const int32_t o = tilegeo::MeldOrigin(0, pl);
            const int32_t Q = c.m(18) + 2 * c.m(8);
            // The fourth tile takes place 1's offset less m(10), which puts it higher on the
            // screen.
            const int32_t off = MeldOffset(c.i, pl.claimedPlace, c.m(18), c.m(18) + c.m(8), c.m(18) - c.m(10),
                                           c.m(8) - c.m(10), c.m(8));
            r.y = I(c.h * 0.5 + (c.n * Q + o + off));
            r.x = I(c.w * 0.5 + (c.S + c.L + 52));
            // Three depths for each meld, rising down the column, so the first three tiles of
            // successive melds keep separate depths.
            r.depth = static_cast<uint32_t>(2400 + 3 * c.n + c.i);
        }
        break;
    case 2:
        if (!meld) {
            if (kind == 4) {
                if (pl.scale > 0.0001) {
                    // As for seat 0, with this seat's own metrics.
                    const double f = c.m(28) * pl.scale / c.m(14);
                    c.w *= f;
                    c.h *= f;
                    r.resized = true;
                }
                const int32_t y0 = I(c.h * 0.5 + (c.H / 2 - (c.n * c.m(28) + c.m(27) + 12) / 2 + c.T));
                r.y = y0 + c.m(28) * c.i;
            } else {
                const int32_t v = I(c.h - c.m(21));
                const int32_t y0 = I(c.h * 0.5 + (c.H / 2 - (c.n * v + c.m(21) + 12) / 2 + c.T));
                r.y = y0 + v * c.i;
            }
            if (c.i != 0) r.y += 12;
            r.depth = static_cast<uint32_t>(2400 + c.i);
        } else {
            const int32_t o = tilegeo::MeldOrigin(2, pl);
            const int32_t Q = c.m(18) + 2 * c.m(14);
            // This column grows upwards, so a larger offset is higher: adding m(16) to the fourth
            // tile raises it, where seat 0 subtracts.
            const int32_t off = MeldOffset(c.i, pl.claimedPlace, c.m(18), c.m(18) + c.m(14), c.m(16) + c.m(18),
                                           c.m(16) + c.m(14), c.m(14));
            r.y = I((o - c.n * Q - off) - c.h * 0.5);
            r.depth = c.i == 3 ? 2400u : static_cast<uint32_t>(2400 - 3 * c.n - c.i);
        }
        r.x = I((c.W - c.S + c.L - 52) - c.w * 0.5);
        // The lift applies to standing tiles and melds alike, so the column moves as a whole and
        // keeps its spacing.
        r.y -= 35 + RightColumnLift(pl);
        break;
    default:
        break;
    }
    // Taken from the context, not the placement, because kind 4 may have shrunk them.
    r.w = c.w;
    r.h = c.h;
    return r;
}

// One spot for each seat, in front of its row; the index plays no part. Depth 3000 is above the
// 2800 of the own row.
TilePoint Thrown(const TilePlacement& pl) {
    const Ctx c(pl);
    TilePoint r;
    switch (pl.seat) {
    case 0:
        r.x = I(c.w * 4 / 3 + (c.m(22) + c.L + 52));
        r.y = c.H / 2 + c.T - 35;
        break;
    case 1:
        r.x = c.W / 2 + c.L;
        r.y = I(c.h * 2 / 3 + (c.T + c.m(24) + 35));
        break;
    case 2:
        r.x = I((c.W - c.m(28) + c.L - 52) - c.w * 4 / 3);
        r.y = c.H / 2 + c.T - 35;
        break;
    case 3:
        r.x = c.W / 2 + c.L;
        r.y = I((c.B - c.m(2) - 35) - c.h - 20.0);
        break;
    default:
        break;
    }
    r.depth = 3000;
    return r;
}

TilePoint Discard(const TilePlacement& pl) {
    const Ctx c(pl);
    TilePoint r;
    // D sets the discards off from the line on which the wall's upper tiles end, and q is how far
    // neighbouring pictures overlap vertically.
    const int32_t D = c.m(6) + c.m(7) + 3;
    const double q = c.m(19);
    const double w = c.w, h = c.h;
    const int32_t i = c.i;
    switch (pl.seat) {
    case 3: {
        const int32_t Y = c.B - c.G - c.E - c.m(2) - D - 35;
        // The own discards fill a row of 12, then one of 10 further from the player, then a row
        // centred as 9 that lies on top, across the border of the first two. Index 15 is column 3
        // of the second row: at width 26 its centre is 39 left of the middle.
        if (i < 12) {
            r.x = I((c.W - 12 * w) * 0.5 + w * i + w * 0.5 + c.L);
            r.y = I(Y - h * 0.5);
            r.depth = 200;
        } else if (i < 22) {
            r.x = I((c.W - 10 * w) * 0.5 + w * (i - 12) + w * 0.5 + c.L);
            r.y = I(Y - h * 0.5 - h + q);
            r.depth = 100;
        } else {
            r.x = I((c.W - 9 * w) * 0.5 + w * (i - 22) + w * 0.5 + c.L);
            r.y = I(Y - h);
            r.depth = 300;
        }
        break;
    }
    case 1: {
        const int32_t P = c.U + c.E + c.m(24) + c.m(25) + c.m(7) + D + c.T + 35;
        const int32_t Xc = c.W / 2 + c.L;
        // Mirrored for seat 1, running right to left. The second row is now the lower one on the
        // screen and so gets the larger depth, the reverse of seat 3.
        if (i < 12) {
            r.x = I(Xc + 6 * w - w * i - w * 0.5);
            r.y = I(h * 0.5 + P);
            r.depth = 100;
        } else if (i < 22) {
            r.x = I(Xc + 5 * w - w * (i - 12) - w * 0.5);
            r.y = I(h * 0.5 + h + P - q);
            r.depth = 200;
        } else {
            r.x = I(Xc + 4.5 * w - w * (i - 22) - w * 0.5);
            r.y = I(h + P);
            r.depth = 300;
        }
        break;
    }
    case 0: {
        const int32_t X = c.C + c.S + c.m(9) + D + c.L + 52;
        // Side seats use columns of 10 and 8 and a third centred as 7 on top. Tiles advance by h -
        // q, and the depth grows with the index because each tile lies below the one before: 100
        // to 109, 200 to 207, then from 300.
        if (i < 10) {
            r.x = I(w * 0.5 + X);
            r.y = I((c.H - 10 * (h - q) - q + h) * 0.5 + (h - q) * i + c.T) - 35;
            r.depth = static_cast<uint32_t>(100 + i);
        } else if (i < 18) {
            r.x = I(w * 0.5 + w + X);
            r.y = I((c.H - 8 * (h - q) - q + h) * 0.5 + (h - q) * (i - 10) + c.T) - 35;
            r.depth = static_cast<uint32_t>(190 + i);
        } else {
            r.x = I(w + X);
            r.y = I((c.H - 7 * (h - q) - q + h) * 0.5 + (h - q) * (i - 18) + c.T) - 35;
            r.depth = static_cast<uint32_t>(282 + i);
        }
        break;
    }
    case 2: {
        const int32_t X = c.W - c.C - c.S - c.m(15) - D + c.L - 52;
        const int32_t Yc = c.H / 2 + c.T;
        // Seat 2 fills its columns from the bottom up, so the depth falls with the index, while
        // the second and third columns still start at 200 and 282.
        if (i < 10) {
            r.x = I(X - w * 0.5);
            r.y = I(Yc + (10 * (h - q) - q) * 0.5 - (h - q) * i - h * 0.5) - 35;
            r.depth = static_cast<uint32_t>(100 - i);
        } else if (i < 18) {
            r.x = I(X - w * 0.5 - w);
            r.y = I(Yc + (8 * (h - q) - q) * 0.5 - (h - q) * (i - 10) - h * 0.5) - 35;
            r.depth = static_cast<uint32_t>(210 - i);
        } else {
            r.x = I(X - w);
            r.y = I(Yc + (7 * (h - q) - q) * 0.5 - (h - q) * (i - 18) - q - h * 0.5) - 35;
            r.depth = static_cast<uint32_t>(300 - i);
        }
        break;
    }
    default:
        break;
    }
    return r;
}

// Rows centred by the picture size, with a gap of 8 after tile 0 in place of Hand's 12 or 10. Each
// seat keeps the running direction it has in Hand.
TilePoint LaidDown(const TilePlacement& pl) {
    const Ctx c(pl);
    TilePoint r;
    const double w = c.w, h = c.h;
    const int32_t i = c.i, n = c.n;
    switch (pl.seat) {
    case 0: {
        r.x = I(w * 0.5 + (c.S + c.L + 52));
        // The lower edge of the centred column. Tiles overlap by m(10), which is counted once more
        // for the fully visible end tile.
        const int32_t y0 = I((c.H + c.T) - (c.H - (h - c.m(10)) * n - c.m(10) - 8) * 0.5);
        r.y = I(y0 - (h - c.m(10)) * i - h * 0.5);
        if (i != 0) r.y -= 8;
        r.depth = static_cast<uint32_t>(2400 - i);
        break;
    }
    case 1: {
        // With 14 tiles of width 32 on a board 1024 wide from left 0, the row is 456 long and
        // starts at 284; tile 0 is centred at 300 and tile 1 at 340.
        const int32_t x0 = I((c.W - (w * n + 8)) * 0.5 + c.L);
        r.x = I(w * i + w * 0.5 + x0);
        if (i != 0) r.x += 8;
        r.y = I(h * 0.5 + (c.E + c.T + 35));
        r.depth = static_cast<uint32_t>(2400 + i);
        break;
    }
    case 2: {
        r.x = I((c.W - c.S + c.L - 52) - w * 0.5);
        const int32_t y0 = I((c.H - ((h - c.m(16)) * n + c.m(16) + 8)) * 0.5 + c.T);
        r.y = I(h * 0.5 + (h - c.m(16)) * i + y0);
        if (i != 0) r.y += 8;
        r.depth = static_cast<uint32_t>(2400 + i);
        break;
    }
    // Seat 3, and also any seat number outside 0 to 2, unlike the other functions, which leave
    // such a seat's position unset.
    default: {
        const int32_t x0 = I((c.W + c.L) - (c.W - (w * n + 8)) * 0.5);
        r.x = I(x0 - w * i - w * 0.5);
        if (i != 0) r.x -= 8;
        r.y = I((c.B - c.E - 35) - h * 0.5);
        r.depth = static_cast<uint32_t>(2800 - i);
        break;
    }
    }
    return r;
}

}  // namespace tilegeo
