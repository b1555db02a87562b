// The search for a free place over the table: the wanted place when it is clear, else the nearest
// clear one inside the area, else none; and the board's answer for the auto-play banner as the
// own discards grow under it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/board_fixture.h"
#include "board/view/free_spot.h"

namespace boardtest {
namespace {

using freespot::Box;
using freespot::Point;

struct SpotCase {
    std::string name;
    Box area;
    std::vector<Box> obstacles;
    Point wanted;
    std::optional<Point> expected;
};

// A 160 x 40 banner kept 2 pixels from everything, wanted at (200, 150) in a 400 x 300 table.
TEST(BoardFreeSpot, NearestClearPlaceToTheWantedOne) {
    const Box table{0, 0, 400, 300};
    const Point under{200, 150};
    const SpotCase cases[] = {
        {"free under the clock: stays", table, {{0, 0, 40, 40}, {200, 172, 240, 200}}, under, Point{200, 150}},
        {"touching at the gap is clear", table, {{100, 172, 300, 190}, {282, 100, 300, 200}}, under, Point{200, 150}},
        // A discard row across the lower half: the row's top is nearer than its bottom.
        {"blocked below: up over the row", table, {{150, 145, 250, 160}}, under, Point{200, 123}},
        {"blocked above: down under the row", table, {{150, 140, 250, 155}}, under, Point{200, 177}},
        // A column from top to bottom: the right side is nearer.
        {"blocked by a column: to its right", table, {{185, 0, 210, 300}}, under, Point{292, 150}},
        // Only a corner of the table is free.
        {"only a corner is free", table, {{0, 0, 400, 200}, {0, 200, 200, 300}}, under, Point{282, 222}},
        // Wanted half outside the table: pulled inside.
        {"wanted past the edge: inside", table, {}, Point{20, 295}, Point{80, 280}},
        {"everything blocked: none", table, {{0, 0, 400, 300}}, under, std::nullopt},
        {"tiles everywhere: none",
         table,
         {{0, 0, 400, 100}, {0, 100, 150, 300}, {250, 100, 400, 300}, {150, 260, 250, 300}},
         under,
         std::nullopt},
        {"table smaller than the banner: none", Box{0, 0, 150, 300}, {}, Point{75, 150}, std::nullopt},
    };
    for (const SpotCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Point> got = freespot::FindFreeSpot(c.area, c.obstacles, 160, 40, c.wanted, 2);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        EXPECT_EQ(got->x, c.expected->x);
        EXPECT_EQ(got->y, c.expected->y);
    }
}

// A 160 x 100 window over the table, 2 pixels from what it holds or leaves: no sliver of a tile or
// control shows at its edges, and what must stay seen (the control panel) stays free.
TEST(BoardFreeSpot, CleanPlaceHoldsOrLeavesEachItemWholly) {
    const Box table{0, 0, 400, 300};
    const Point centre{200, 150};
    struct CleanCase {
        std::string name;
        std::vector<Box> items, kept;
        std::optional<Point> expected;
    };
    const CleanCase cases[] = {
        {"nothing near: stays", {{0, 0, 30, 30}}, {}, Point{200, 150}},
        {"held wholly: stays", {{150, 120, 250, 180}}, {}, Point{200, 150}},
        {"mostly outside the edge: left out", {{275, 140, 290, 160}}, {}, Point{193, 150}},
        {"mostly inside the edge: held", {{265, 140, 285, 160}}, {}, Point{207, 150}},
        {"kept: left free though it could be held", {}, {{190, 140, 210, 160}}, Point{200, 88}},
        {"too large to hold, in the way everywhere: none", {{0, 40, 400, 260}}, {}, std::nullopt},
    };
    for (const CleanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Point> got = freespot::FindCleanSpot(table, c.items, c.kept, 160, 100, centre, 2);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        EXPECT_EQ(got->x, c.expected->x);
        EXPECT_EQ(got->y, c.expected->y);
    }
}

// A main view that does what the game's does when the board says it laid tiles: asks the board for
// the banner's place, from under the clock.
class BannerView : public FakeView {
public:
    void PlaceAutoPlayAnimation() override {
        ++placed;
        spot = wanted;
        found = board && board->FindFreeSpot(160, 40, &spot.first, &spot.second);
    }
    CKwzpBoard* board = nullptr;
    std::pair<int, int> wanted, spot;
    bool found = false;
    int placed = 0;
};

class BoardFreeSpotTest : public BoardTest {
protected:
    void TearDown() override {
        app->view = nullptr;
        BoardTest::TearDown();
    }
    // The tiles on the table a 160 x 40 banner centred there lies on.
    int TilesUnder(std::pair<int, int> at) {
        const freespot::Box banner{at.first - 80.0, at.second - 20.0, at.first + 80.0, at.second + 20.0};
        int n = 0;
        for (int i = 0; i < kTilePoolSize; ++i) {
            CKwzpCardLayer* t = board->Pool().At(i);
            if (!t || !t->IsActive() || t->GetWidth() < 1) continue;
            if (t->GetLeft() < banner.right && t->GetRight() > banner.left && t->GetTop() < banner.bottom &&
                t->GetBottom() > banner.top)
                ++n;
        }
        return n;
    }
};

// At 800x600 the own discards reach under the clock from their 13th on: the banner the board
// places moves off them as they are thrown.
TEST_F(BoardFreeSpotTest, BannerLeavesTheOwnDiscardsAsTheyGrowUnderIt) {
    AddPicture("800_middle3", 26, 38);
    BannerView view;
    view.board = board;
    // Under the clock of the board the main view gives at 800x600: 27 below its centre.
    view.wanted = {1 + 798 / 2, 25 + 571 / 2 + 27};
    app->view = &view;
    paint->SetViewSize(800, 600);
    const EntityRect rect{1, 25, 799, 596};
    board->SetLayoutRect(&rect);
    // Late in the round: the wall shorter by the tiles thrown below.
    Snapshot late = SampleTable();
    late.Word(kwzp_record::RI_HEAD_POSITION, late.Read(4 * kwzp_record::RI_HEAD_POSITION) + 12);
    ASSERT_EQ(Store(late), 1);
    board->RestoreTable();
    ASSERT_GT(view.placed, 0);
    EXPECT_TRUE(view.found);
    EXPECT_EQ(view.spot, view.wanted);

    // The own seat throws until its row holds 16 discards and a thrown tile: the board has the
    // view place the banner anew each time.
    const int placed = view.placed;
    for (int n = 0; n < 10; ++n) {
        CKwzpCardLayer* t = board->TakeFreeTile();
        ASSERT_NE(t, nullptr);
        t->m_tile = 4 * n;
        board->Discards().PutThrown(3, t);
    }
    EXPECT_GE(view.placed, placed + 10);
    ASSERT_GT(TilesUnder(view.wanted), 0) << "the discards do not reach under the clock";
    EXPECT_TRUE(view.found);
    EXPECT_NE(view.spot, view.wanted);
    EXPECT_EQ(TilesUnder(view.spot), 0);
}

}  // namespace
}  // namespace boardtest
