// Where tiles sit: worked cases of the placement rules per seat, place and tier.
#include <gtest/gtest.h>

#include <string>

#include "board/view/tile_geometry.h"
#include "board/view/tile_pictures.h"

namespace {

// A 1024 x 768 board at the window's origin, tiles of 30 x 40, tier 1024, view height 768.
TilePlacement At(int seat, int index, int group, int kind = 0) {
    TilePlacement p;
    p.left = 0;
    p.top = 0;
    p.right = 1024;
    p.bottom = 768;
    p.w = 30;
    p.h = 40;
    // Seats run 0 left, 1 top, 2 right and 3 bottom, the own one, as the wall cases below show.
    p.seat = seat;
    p.index = index;
    // The meaning of this number depends on the place: the row length for standing tiles (14) and
    // the wall (34), but the ordinal of the group for melds, where going from 0 to 1 moves one
    // whole meld along.
    p.groupSize = group;
    p.meldKind = kind;
    p.metrics = TierMetrics(1024);
    // The margins follow the height of the view, not bottom - top of the board; the shrunk row
    // test passes 600 for a board that is 571 high.
    tilegeo::SetMarginsForViewHeight(p, 768);
    return p;
}

struct Case {
    const char* name;
    // The placement rules share this signature, so one table can mix walls, discards, melds and
    // standing tiles.
    TilePoint (*place)(const TilePlacement&);
    TilePlacement in;
    int x, y;
    int depth;  // -1: not checked
};

TEST(TileGeometry, PlacesPerSeatAndPlace) {
    TilePlacement meld3 = At(3, 3, 0, 1);
    // Both flags are set on purpose: the row is at 706 and the tile must rise to 696, not to 686
    // as it would if each flag added its own 10.
    TilePlacement selectedHover = At(3, 1, 14);
    selectedHover.selected = true;
    selectedHover.hover = true;
    TilePlacement disabledHover = At(3, 1, 14);
    disabledHover.hover = true;
    disabledHover.disabled = true;
    // Wall tiles stack in pairs: the even index is the upper tile, the odd one the lower, 10
    // further down. Stacks are a tile width apart, so index 2 lies at 752 - 30 = 722, and on the
    // left wall index 3 is one stack up and one tile down, 589 - 30 + 10 = 569. The drawn tile's
    // gap differs by rule: LaidDown leaves 8 (711 - 30 - 8 = 673), while Hand leaves 12, which
    // puts index 1 at 671.
    const Case cases[] = {
        {"wall bottom upper", tilegeo::Wall, At(3, 0, 34), 752, 563, -1},
        {"wall bottom lower is m7 lower", tilegeo::Wall, At(3, 1, 34), 752, 573, -1},
        {"wall bottom runs leftward", tilegeo::Wall, At(3, 2, 34), 722, 563, -1},
        {"wall top", tilegeo::Wall, At(1, 0, 34), 272, 111, -1},
        {"wall right", tilegeo::Wall, At(2, 0, 34), 895, 109, -1},
        {"wall left runs upward", tilegeo::Wall, At(0, 0, 34), 129, 589, -1},
        {"wall left second stack lower tile", tilegeo::Wall, At(0, 3, 34), 129, 569, -1},
        {"discard own first row", tilegeo::Discard, At(3, 0, 0), 347, 522, 200},
        {"discard own second row", tilegeo::Discard, At(3, 12, 0), 377, 493, 100},
        {"discard own third row", tilegeo::Discard, At(3, 22, 0), 392, 502, 300},
        {"thrown own", tilegeo::Thrown, At(3, 0, 0), 512, 595, 3000},
        {"meld own first tile", tilegeo::Hand, At(3, 0, 0, 1), 143, 706, 2800},
        {"meld own fourth tile lies over tile 1", tilegeo::Hand, meld3, 187, 695, 2800},
        {"laid down own drawn tile", tilegeo::LaidDown, At(3, 0, 14), 711, 706, 2800},
        {"laid down own after the gap", tilegeo::LaidDown, At(3, 1, 14), 673, 706, 2799},
        {"selected and hovered rises 10 once", tilegeo::Hand, selectedHover, 671, 696, 2799},
        {"disabled hover does not rise", tilegeo::Hand, disabledHover, 671, 706, 2799},
    };
    for (const Case& c : cases) {
        const TilePoint p = c.place(c.in);
        EXPECT_EQ(p.x, c.x) << c.name;
        EXPECT_EQ(p.y, c.y) << c.name;
        if (c.depth >= 0) {
            EXPECT_EQ(static_cast<int>(p.depth), c.depth) << c.name;
        }
    }
}

TEST(TileGeometry, OwnRowKeepsTheDrawnTileApart) {
    // 800 wide board, 50 wide tiles, 14 in the row.
    TilePlacement p = At(3, 0, 14);
    p.right = 800;
    p.w = 50;
    // The x is the tile's centre and index 0 is the drawn tile at the right end. The row is 14 *
    // 50 + 12 = 712 wide and starts at (800 - 712) / 2 = 44, so its last centre is 44 + 712 - 25 =
    // 731.
    EXPECT_EQ(tilegeo::Hand(p).x, 731);
    p.index = 1;
    // One tile and the gap to the left: 731 - 50 - 12 = 669.
    EXPECT_EQ(tilegeo::Hand(p).x, 669);
    p.index = 13;
    // Twelve more tiles without a gap: 669 - 12 * 50 = 69, which is also the row's start 44 plus
    // half a tile.
    EXPECT_EQ(tilegeo::Hand(p).x, 69);
}

// At 800x600 with the side panel open the board is 548 wide and the pictures are shrunk to 3/4:
// the own melds must start inside the board, left of the standing tiles, and keep their steps
// in proportion; unshrunk pictures keep the unscaled steps.
TEST(TileGeometry, ShrunkOwnRowKeepsItsMeldsOnTheBoard) {
    auto at = [](int index, int group, int kind, double scale) {
        TilePlacement p = At(3, index, group, kind);
        p.left = 1;
        p.top = 25;
        p.right = 549;
        p.bottom = 596;
        p.metrics = TierMetrics(800);
        p.w = 50 * scale;
        p.h = 72 * scale;
        p.scale = scale;
        tilegeo::SetMarginsForViewHeight(p, 600);
        return p;
    };
    // Origin: 1 + (548 - trunc(50 * 14 * 0.75) - 12) / 2 = 6, kept at the side margin 1 + 15 so that
    // the first meld is not cut at the board's edge; a meld group steps 88 * 0.75 = 66.
    EXPECT_EQ(tilegeo::MeldOrigin(3, at(0, 0, 1, 0.75)), 16);
    const TilePoint first = tilegeo::Hand(at(0, 0, 1, 0.75));
    // Half the shrunk width turns the centre into the left edge, which must not pass the board's
    // left side at 1.
    EXPECT_GE(first.x - 50 * 0.75 / 2, 1);
    EXPECT_EQ(tilegeo::Hand(at(0, 1, 1, 0.75)).x - first.x, 66);
    // After three melds four standing tiles are left (slots 1..4 of the row of 14): the leftmost
    // lies right of the third meld's last tile.
    const TilePoint lastMeld = tilegeo::Hand(at(2, 2, 1, 0.75));
    // Indexes grow leftward, so slot 4 is the leftmost standing tile; its left edge is compared
    // with the right edge of the third meld.
    EXPECT_LE(lastMeld.x + 50 * 0.75 / 2, tilegeo::Hand(at(4, 14, 0, 0.75)).x - 50 * 0.75 / 2);
    // Unshrunk: the unscaled origin, 1 + (548 - 700 - 12) / 2 = -81, would lie off the board.
    EXPECT_EQ(tilegeo::MeldOrigin(3, at(0, 0, 1, 1.0)), 16);
    // Both groups share the origin, so the difference leaves the bare group step.
    EXPECT_EQ(tilegeo::Hand(at(0, 1, 1, 1.0)).x - tilegeo::Hand(at(0, 0, 1, 1.0)).x, 88);
}

// The cases sit on both sides of each limit. View widths 1024, 1366 and 1600 open the next tier,
// but a board narrower than 800 or no higher than 600 falls back to 800 even in a 1366 view:
// height 600 is still small, 601 is not.
TEST(TileGeometry, TierChoice) {
    struct T {
        int view, w, h, tier;
    } cases[] = {{1023, 1000, 700, 800},  {1366, 800, 600, 800},   {1366, 799, 700, 800},   {1024, 800, 601, 1024},
                 {1365, 1000, 700, 1024}, {1366, 1000, 700, 1366}, {1599, 1200, 900, 1366}, {1600, 1200, 900, 1600}};
    for (const T& t : cases) EXPECT_EQ(TierForView(t.view, t.w, t.h), t.tier) << t.view << " " << t.w << "x" << t.h;
    EXPECT_EQ(TierMetrics(1600)[0], 64);
    EXPECT_EQ(TierMetrics(1366)[27], 21);
    // A width that is no tier gets the metrics of 800.
    EXPECT_EQ(TierMetrics(12345), TierMetrics(800));
}

TEST(TilePictures, FramesAndNames) {
    EXPECT_EQ(TileFrame(0), 0);
    // Not a division by four: tiles 5 and 10 in the picture cases give frames 5 and 1, so this
    // suit counts tile % 9, and 35 gives 8.
    EXPECT_EQ(TileFrame(35), 8);
    EXPECT_EQ(TileFrame(108), 27);
    EXPECT_EQ(TileFrame(136), 34);
    // A negative tile shares frame 0 with tile 0.
    EXPECT_EQ(TileFrame(-1), 0);

    struct C {
        const char* name;
        TilePictureFields f;
        int view, tier;
        const char* picture;
        int frame;
    };
    auto fields = [](int place, int seat, int tile, bool face, int kind, int dir) {
        TilePictureFields f;
        // Places used below: 1 wall, 2 hand, 5 discard, 6 thrown, 7 laid down.
        f.place = place;
        f.seat = seat;
        f.tile = tile;
        f.faceShown = face;
        f.meldKind = kind;
        f.direction = dir;
        return f;
    };
    // Either the flag or the tile can lead to a back: the laid down tile 10 has its face hidden,
    // while the thrown tile 200 gets back frame 47 although its face flag is set. Separate back
    // pictures use frame 0.
    const C cases[] = {
        {"own standing at 1280", fields(2, 3, 10, true, 0, 0), 1280, 1024, "1024_largecard", 1},
        {"own back", fields(2, 3, 200, false, 0, 0), 1280, 1024, "1024_largecard", 47},
        {"discard at 1280 uses the 1366 lying tile", fields(5, 1, 10, false, 0, 0), 1280, 1024, "1366_middle1", 1},
        {"own revealed", fields(2, 3, 10, true, 4, 1), 1280, 1024, "1024_tancard", 1},
        {"meld of seat 0 turned to seat 3", fields(2, 0, 10, true, 1, 3), 1280, 1024, "1366_middle1", 1},
        {"other standing", fields(2, 2, 200, false, 0, 0), 800, 800, "800_side2", 0},
        {"concealed gang back of seat 1", fields(2, 1, 200, false, 2, 3), 800, 800, "1366_deal13", 0},
        {"wall face down at 1600", fields(1, 0, 200, false, 0, 0), 1600, 1600, "1366_back02", 0},
        {"wall face down below 1600", fields(1, 1, 200, false, 0, 0), 1599, 1366, "1366_deal13", 0},
        {"wall face up", fields(1, 2, 5, true, 0, 0), 1280, 1024, "800_middle2", 5},
        {"laid down face down", fields(7, 2, 10, false, 0, 0), 1600, 1600, "1600_back02", 0},
        {"thrown back", fields(6, 1, 200, true, 0, 0), 1024, 1024, "1024_largecard", 47},
    };
    for (const C& c : cases) {
        const TilePictureChoice ch = ChooseTilePicture(c.f, c.view, c.tier);
        EXPECT_FALSE(ch.keep) << c.name;
        EXPECT_EQ(ch.name, c.picture) << c.name;
        EXPECT_EQ(ch.frame, c.frame) << c.name;
    }
}

TEST(TilePictures, JokerCoverOnlyOnOwnStandingFaces) {
    TilePictureFields f;
    f.place = 2;
    f.seat = 3;
    f.tile = 6;
    f.faceShown = true;
    f.isJoker = true;
    EXPECT_TRUE(ChooseTilePicture(f, 1024, 1024).jokerCover);
    f.meldKind = 4;
    EXPECT_FALSE(ChooseTilePicture(f, 1024, 1024).jokerCover);
    // Each change is undone before the next, so one condition at a time takes the cover away.
    f.meldKind = 0;
    f.faceShown = false;
    EXPECT_FALSE(ChooseTilePicture(f, 1024, 1024).jokerCover);
    f.faceShown = true;
    f.place = 7;
    EXPECT_FALSE(ChooseTilePicture(f, 1024, 1024).jokerCover);
    f.place = 2;
    f.disabled = true;
    f.faded = true;
    EXPECT_DOUBLE_EQ(ChooseTilePicture(f, 1024, 1024).opacity, 0.6);
}

}  // namespace
