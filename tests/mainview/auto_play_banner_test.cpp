// What the main view lays over the table where the board finds room: the auto-play banner under
// the clock (asked again whenever the board lays its tiles anew), and the request boxes that rise
// from the bottom edge.
#include <array>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "app/core/ui_events.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/skin/request_boxes.h"
#include "engine/widgets/skin/splitter_bar.h"
#include "mainview/board_factory.h"
#include "mainview/player_card.h"
#include "view_fixture.h"

namespace {

// A board that answers the free spot a test sets (none: the table has no free place) and writes
// down what it was asked.
class SpotBoard : public LayoutObject, public GameBoardServices {
public:
    void OnInitDone() override {}
    void ClearTable() override {}
    void HideTableControls() override {}
    bool FindFreeSpot(int width, int height, int* x, int* y) override {
        asked.push_back({width, height, *x, *y});
        if (!spot) return false;
        *x = spot->first;
        *y = spot->second;
        return true;
    }
    bool FindRoomOffControls(SceneEntity* self, const EntityRect& side, int* x, int* y) override {
        beside = side;
        return FindFreeSpot(static_cast<int>(self->GetWidth()), static_cast<int>(self->GetHeight()), x, y);
    }
    std::optional<std::pair<int, int>> spot;
    std::vector<std::array<int, 4>> asked;
    EntityRect beside;  // the last room offered beside the board
};

SpotBoard* g_spotBoard = nullptr;

GameBoardParts MakeSpotBoard(CGameMainView*) {
    g_spotBoard = new SpotBoard;
    return {g_spotBoard, g_spotBoard};
}

class AutoPlayBannerTest : public MainViewTest {
protected:
    void SetUp() override {
        MainViewTest::SetUp();
        SetGameBoardFactory(&MakeSpotBoard);
        AddPicture("animation_autoplaying", 160, 40, 4);
    }
    void TearDown() override {
        SetGameBoardFactory(nullptr);
        MainViewTest::TearDown();
    }
    std::pair<double, double> BannerAt() {
        PictureEntity* banner = view->GetAutoPlayAnimation();
        return banner ? std::pair{banner->GetX(), banner->GetY()} : std::pair{-1.0, -1.0};
    }
};

TEST_F(AutoPlayBannerTest, SitsWhereTheBoardFindsRoomAndBackUnderTheClockWithoutIt) {
    host.work = host.window = plat::Rect{0, 0, 800, 600};
    MakeView(800, 600);
    ASSERT_EQ(view->GetMainGame(), g_spotBoard);
    const EntityRect r = view->GetMainGameRect();
    // Under the clock: 27 below the board's centre.
    const std::array<int, 4> underClock{160, 40, r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2 + 27};
    const std::pair<double, double> today{underClock[2], underClock[3]};

    // Room under the clock (the board leaves the point as it was).
    view->ShowAutoPlayAnimation(1);
    ASSERT_NE(view->GetAutoPlayAnimation(), nullptr);
    ASSERT_FALSE(g_spotBoard->asked.empty());
    EXPECT_EQ(g_spotBoard->asked.back(), underClock);
    EXPECT_EQ(BannerAt(), today);

    // Discards grew under it: the board tells the view, which takes the board's new spot.
    g_spotBoard->spot = std::pair{400, 420};
    view->PlaceAutoPlayAnimation();
    EXPECT_EQ(BannerAt(), (std::pair{400.0, 420.0}));
    // A layout asks again from under the clock, not from the last spot.
    view->OnLayout();
    EXPECT_EQ(g_spotBoard->asked.back(), underClock);
    EXPECT_EQ(BannerAt(), (std::pair{400.0, 420.0}));

    // No free place anywhere: today's place.
    g_spotBoard->spot.reset();
    view->PlaceAutoPlayAnimation();
    EXPECT_EQ(BannerAt(), today);

    // Hidden, the board is not asked.
    view->ShowAutoPlayAnimation(0);
    const size_t asked = g_spotBoard->asked.size();
    g_spotBoard->spot = std::pair{400, 420};
    view->PlaceAutoPlayAnimation();
    EXPECT_EQ(g_spotBoard->asked.size(), asked);
    EXPECT_FALSE(view->GetAutoPlayAnimation()->IsActive());
}

// The bottom-right corner, where a request box used to rise to, holds the claim row and the
// hand's last tiles: the box rises to the room the board finds nearest to it.
TEST_F(AutoPlayBannerTest, RequestBoxRisesToTheRoomTheBoardFindsNearItsCorner) {
    host.work = host.window = plat::Rect{0, 0, 800, 600};
    MakeView(800, 600);
    ASSERT_EQ(view->GetMainGame(), g_spotBoard);
    const EntityRect r = view->GetMainGameRect();
    uint8_t payload[84] = {};
    const int32_t id = 77;
    std::memcpy(payload, &id, 4);
    for (const bool room : {true, false}) {
        SCOPED_TRACE(room ? "room on the table" : "no room");
        if (room)
            g_spotBoard->spot = std::pair{300, 200};
        else
            g_spotBoard->spot.reset();
        g_spotBoard->asked.clear();
        view->ShowExitRequest(payload, sizeof payload);
        const auto boxes = Boxes<CExitRequestBox>();
        ASSERT_FALSE(boxes.empty());
        CExitRequestBox* box = boxes.back();
        const int w = static_cast<int>(box->GetWidth()), h = static_cast<int>(box->GetHeight());
        ASSERT_EQ(g_spotBoard->asked.size(), 1u);
        const int cornerX = static_cast<int>(r.right - w / 2.0 - 4), cornerY = static_cast<int>(r.bottom - h / 2.0);
        EXPECT_EQ(g_spotBoard->asked[0], (std::array<int, 4>{w, h, cornerX, cornerY}));
        EXPECT_GT(box->GetTop(), 599);  // rising from below the window
        Run(3000);
        if (room) {
            EXPECT_NEAR(box->GetX(), 300, 1);
            EXPECT_NEAR(box->GetY(), 200, 1);
        } else {
            // The window's corner, as ever.
            EXPECT_NEAR(box->GetBottom(), 600, 2);
            EXPECT_NEAR(box->GetRight(), 800 - 4, 2);
        }
    }
}

// A box already open goes again to the room the board finds when the board lays out anew (the
// window resized, the side panel folded): the claim row and the hand have moved under it. Also
// while it is still rising.
TEST_F(AutoPlayBannerTest, OpenRequestBoxKeepsClearAfterANewLayout) {
    host.work = host.window = plat::Rect{0, 0, 800, 600};
    MakeView(800, 600);
    ASSERT_EQ(view->GetMainGame(), g_spotBoard);
    uint8_t payload[84] = {};
    const int32_t id = 77;
    std::memcpy(payload, &id, 4);
    for (const bool risen : {true, false}) {
        SCOPED_TRACE(risen ? "risen" : "still rising");
        g_spotBoard->spot = std::pair{300, 200};
        view->ShowExitRequest(payload, sizeof payload);
        const auto boxes = Boxes<CExitRequestBox>();
        ASSERT_FALSE(boxes.empty());
        CExitRequestBox* box = boxes.back();
        if (risen) {
            Run(3000);
            ASSERT_NEAR(box->GetY(), 200, 1);
        }
        g_spotBoard->spot = std::pair{500, 150};
        g_spotBoard->asked.clear();
        view->OnLayout();
        ASSERT_FALSE(g_spotBoard->asked.empty());
        const EntityRect r = view->GetMainGameRect();
        const int w = static_cast<int>(box->GetWidth()), h = static_cast<int>(box->GetHeight());
        // Asked from the board's corner, as when it rose.
        EXPECT_EQ(g_spotBoard->asked.back(), (std::array<int, 4>{w, h, static_cast<int>(r.right - w / 2.0 - 4),
                                                                 static_cast<int>(r.bottom - h / 2.0)}));
        Run(3000);
        EXPECT_NEAR(box->GetX(), 500, 1);
        EXPECT_NEAR(box->GetY(), 150, 1);
        // Answered, it is gone: a later layout leaves it be.
        box->Deactivate();
        g_spotBoard->asked.clear();
        view->OnLayout();
        for (const auto& a : g_spotBoard->asked) EXPECT_NE(a[0], w) << "a closed box was placed";
    }
}

// The force-quit board opens in the board's middle, but not on another player's exit request that
// rests there already: beside it, inside the board. Elsewhere the request leaves it in the middle.
TEST_F(AutoPlayBannerTest, ForceQuitBoardOpensBesideAnExitRequestAtRest) {
    host.work = host.window = plat::Rect{0, 0, 800, 600};
    MakeView(800, 600);
    ASSERT_EQ(view->GetMainGame(), g_spotBoard);
    const EntityRect r = view->GetMainGameRect();
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    uint8_t payload[84] = {};
    const int32_t id = 77;
    std::memcpy(payload, &id, 4);
    auto meets = [](SceneEntity* a, SceneEntity* b) {
        return a->GetLeft() < b->GetRight() && b->GetLeft() < a->GetRight() && a->GetTop() < b->GetBottom() &&
               b->GetTop() < a->GetBottom();
    };
    struct Case {
        int dx, dy;  // the request's rest from the board's middle
        bool moved;
    };
    for (const Case c : {Case{-120, 0, true}, Case{0, 60, true}, Case{100, -40, true}, Case{0, 220, false}}) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        g_spotBoard->spot = std::pair{int(cx) + c.dx, int(cy) + c.dy};
        view->ShowExitRequest(payload, sizeof payload);
        const auto requests = Boxes<CExitRequestBox>();
        ASSERT_FALSE(requests.empty());
        CExitRequestBox* request = requests.back();
        view->ShowForceQuitBoard();
        CForceExitReasonBox* board = view->GetForceQuitBoard();
        ASSERT_NE(board, nullptr);
        Run(3000);  // the request has risen to its rest
        ASSERT_NEAR(request->GetX(), cx + c.dx, 1);
        EXPECT_FALSE(meets(board, request));
        EXPECT_GE(board->GetLeft(), r.left - 1);
        EXPECT_LE(board->GetRight(), r.right + 1);
        EXPECT_GE(board->GetTop(), r.top - 1);
        EXPECT_LE(board->GetBottom(), r.bottom + 1);
        if (!c.moved) {
            EXPECT_NEAR(board->GetX(), cx, 1);
            EXPECT_NEAR(board->GetY(), cy, 1);
        }
        const ObjectEvent cancel = MakeObjectEvent(view->GetId(), Wire(UiEvent::ViewForceQuitCancel), 0, 0);
        board->Deactivate();
        view->HandleEvent(&cancel);
        request->Deactivate();
    }
}

// The match card docks on the board's right edge, where on a wide table it lay on the right
// seat's discards while the centre stood empty: it takes the room the board finds nearest there,
// the open side panel offered beside the board. Where the board finds none it folds away, still
// docked, until a layout finds it room; closed meanwhile, it stays closed.
TEST_F(AutoPlayBannerTest, DockedMatchCardTakesTheRoomTheBoardFinds) {
    host.work = host.window = plat::Rect{0, 0, 1920, 1080};
    host.matchMode = true;
    MakeView(1920, 1080);
    ASSERT_EQ(view->GetMainGame(), g_spotBoard);
    AddPicture(kCardPicture, 330, 345, 1);
    PlayerCard* card = view->GetPlayerCard();
    MatchCardValues values;
    values.userId = 2002;
    values.name = "张三";
    card->DrawMatch(values);
    ASSERT_NE(card->GetSurface(), nullptr);
    SurfaceEntity* surface = card->GetSurface();
    const EntityRect r = view->GetMainGameRect();

    g_spotBoard->spot = std::pair{900, 300};
    card->ShowDocked(1);
    ASSERT_FALSE(g_spotBoard->asked.empty());
    // Asked from its place on the edge, at its size, with the side panel as it shows.
    EXPECT_EQ(g_spotBoard->asked.back()[0], 330);
    EXPECT_EQ(g_spotBoard->asked.back()[1], 345);
    EXPECT_EQ(g_spotBoard->asked.back()[2], static_cast<int>(r.right - 330 / 2));
    const EntityRect side = view->GetSubSystemRect();
    ASSERT_TRUE(view->GetSplitter() && view->GetSplitter()->IsExpanded());
    EXPECT_EQ(g_spotBoard->beside.left, side.left);
    EXPECT_EQ(g_spotBoard->beside.right, side.right);
    EXPECT_EQ(surface->GetX(), 900);
    EXPECT_EQ(surface->GetY(), 300);
    EXPECT_TRUE(surface->IsActive());
    EXPECT_TRUE(card->IsPinned());

    g_spotBoard->spot.reset();
    card->ShowDocked(1);
    EXPECT_FALSE(surface->IsActive());
    EXPECT_TRUE(card->IsPinned());
    g_spotBoard->spot = std::pair{1700, 400};
    view->OnLayout();
    EXPECT_TRUE(surface->IsActive());
    EXPECT_EQ(surface->GetX(), 1700);
    EXPECT_EQ(surface->GetY(), 400);

    g_spotBoard->spot.reset();
    view->OnLayout();
    ASSERT_FALSE(surface->IsActive());
    Send(Wire(UiEvent::ViewCardClose));
    g_spotBoard->spot = std::pair{1700, 400};
    view->OnLayout();
    EXPECT_FALSE(surface->IsActive());
    EXPECT_FALSE(card->IsPinned());
}

}  // namespace
