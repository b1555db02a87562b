// The main view's event handling, layout, side-panel rule, frame and broadcasts.
#include "engine/widgets/skin/box_events.h"
#include "replay/game_replay.h"
#include "view_fixture.h"

#include <cstdlib>
#include <cstring>

#include "app/notifications/visit_data.h"
#include "engine/core/object_module.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "engine/widgets/text_button.h"
#include "mainview/board_factory.h"
#include "app/core/ui_events.h"
#include "engine/widgets/skin/request_boxes.h"

namespace {

uint32_t CommandOf(VisualObject* b) {
    if (auto* p = dynamic_cast<Button*>(b)) return p->GetCommand().code;
    if (auto* t = dynamic_cast<TextButton*>(b)) return t->GetCommand().code;
    return 0;
}

// ---- side-panel rule ----

struct WidthCase {
    int fit, workWidth, expected;
};

TEST_F(MainViewTest, SidePanelWidthRule) {
    const WidthCase cases[] = {{1, 800, 250},  {1, 1024, 250}, {1, 1124, 250}, {1, 1125, 250},
                               {1, 1152, 256}, {1, 1200, 266}, {1, 1279, 284}, {1, 1280, 282},
                               {1, 1920, 282}, {0, 1920, 250}, {0, 1024, 250}};
    MakeView();
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.workWidth);
        host.work = plat::Rect{0, 0, c.workWidth, 700};
        host.window = c.fit ? host.work : plat::Rect{0, 0, 10, 10};
        view->CheckWindowFillsWorkArea();
        EXPECT_EQ(view->CalcSidePanelWidth(), c.expected);
    }
}

// ---- event table ----

struct EventCase {
    uint32_t code;
    intptr_t p1, p2;
    std::vector<std::string> expected;
};

TEST_F(MainViewTest, EventCodesToActions) {
    MakeView();
    host.running = RequestOutcome::No;
    const EventCase cases[] = {
        {Wire(UiEvent::ViewMatchBeginDone), 0, 0, {"begindone"}},
        {Wire(UiEvent::ViewAnswerExit), 42, 1, {"answer 42 1"}},
        {Wire(UiEvent::ViewAnswerExit), 42, 0, {"answer 42 0"}},
        {Wire(UiEvent::ViewMatchSignup), 0, 0, {"signup"}},
        {Wire(UiEvent::ViewMatchGiveup), 0, 0, {"giveup"}},
        {Wire(UiEvent::ViewClearZero), 0, 0, {"hall http://shop.example/props"}},
        {Wire(UiEvent::ViewRecharge), 0, 0, {"pay"}},
        {Wire(UiEvent::ViewHelp), 0, 0, {"recharge 0", "pay"}},
        {Wire(UiEvent::ViewShop), 0, 0, {"shop"}},
        {Wire(UiEvent::ViewClose), 0, 0, {"close"}},
        {Wire(UiEvent::ViewCloseWindow), 0, 0, {"close"}},
        {Wire(UiEvent::ViewMinimize), 0, 0, {"minimize"}},
        {Wire(UiEvent::ViewDragEnd), 0, 0, {}},
        {Wire(UiEvent::ViewSettings), 0, 0, {}},  // no board: nothing
        {Wire(UiEvent::ViewCardCommand), 0, 0, {}},
        {80000777, 0, 0, {}},                   // unknown: the base handler only
        {Wire(MessageBoxEvent::Ok), 0, 0, {}},  // a box's code means nothing to the view
        {Wire(UiEvent::ViewLeaveAndClose), 0, 0, {"leave", "hall", "stopcomm", "close"}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.code);
        host.log.clear();
        EXPECT_EQ(Send(c.code, c.p1, c.p2), 1u);
        EXPECT_EQ(host.log, c.expected);
    }
}

TEST_F(MainViewTest, HeapRecordsAreFreedByTheView) {
    MakeView();
    // ASan reports a leak if the view keeps them.
    Send(Wire(UiEvent::ViewShowMatchEnd), reinterpret_cast<intptr_t>(std::malloc(172)));
    Send(Wire(UiEvent::ViewShowMatchResult), reinterpret_cast<intptr_t>(std::malloc(172)));
    char* reason = static_cast<char*>(std::malloc(8));
    std::strcpy(reason, "急事");
    Send(Wire(UiEvent::ViewForceQuitSend), reinterpret_cast<intptr_t>(reason));
    EXPECT_TRUE(Logged("ask 急事"));
    Send(Wire(UiEvent::ViewForceQuitSend), 0);  // no text: an empty reason
    EXPECT_TRUE(Logged("ask "));
    EXPECT_EQ(host.exitCount, 2);
}

TEST_F(MainViewTest, DragMovesTheRestoredWindow) {
    MakeView();
    host.work = plat::Rect{0, 0, 1920, 1040};
    host.window = plat::Rect{300, 200, 1350, 800};  // restored 1050 x 600
    InputState press;
    press.x = 40;
    press.y = 10;
    Send(Wire(UiEvent::ViewDragBegin), 0, reinterpret_cast<intptr_t>(&press));
    EXPECT_EQ(view->GetDragX(), 340);
    EXPECT_EQ(view->GetDragY(), 210);
    host.cursor = plat::Point{360, 215};
    Send(Wire(UiEvent::ViewDragMove));
    EXPECT_EQ(host.log.back(), "pos 120,105 1050x600");
    Send(Wire(UiEvent::ViewDragEnd));
    host.log.clear();
    Send(Wire(UiEvent::ViewDragMove));
    EXPECT_TRUE(host.log.empty());
}

TEST_F(MainViewTest, DraggingAFilledWindowRestoresUnderThePointer) {
    MakeView(1920, 1040);
    host.work = host.window = plat::Rect{0, 0, 1920, 1040};
    InputState press;
    press.x = 960;
    press.y = 10;
    Send(Wire(UiEvent::ViewDragBegin), 0, reinterpret_cast<intptr_t>(&press));
    host.cursor = plat::Point{960, 12};
    Send(Wire(UiEvent::ViewDragMove));
    EXPECT_EQ(view->GetRestoreX(), 435);
    EXPECT_EQ(view->IsMaximized(), 0);
}

// ---- frame ----

TEST_F(MainViewTest, CaptionButtonsSendTheirEvents) {
    MakeView();
    const std::pair<VisualObject*, uint32_t> buttons[] = {
        {view->GetCloseButton(), Wire(UiEvent::ViewClose)},       {view->GetFitButton(), Wire(UiEvent::ViewFitToggle)},
        {view->GetMinButton(), Wire(UiEvent::ViewMinimize)},      {view->GetHelpButton(), Wire(UiEvent::ViewHelp)},
        {view->GetSettingsButton(), Wire(UiEvent::ViewSettings)}, {view->GetShopButton(), Wire(UiEvent::ViewShop)},
    };
    double lastX = 1e9;
    for (auto [b, code] : buttons) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(CommandOf(b), code);
        EXPECT_TRUE(b->IsActive());
        // Right to left along the title bar, none off the view.
        EXPECT_LT(b->GetX(), lastX);
        EXPECT_GE(b->GetLeft(), 0);
        EXPECT_LE(b->GetRight(), 1024);
        lastX = b->GetX();
    }
}

TEST_F(MainViewTest, FrameWithoutSkinKeepsDefaultSizesAndColour) {
    MakeView(1024, 768);
    SurfaceEntity* title = view->GetTitleBar();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetSurfaceHeight(), 25);
    EXPECT_EQ(title->GetSurfaceWidth(), 1024);
    EXPECT_EQ(title->GetBackground(), kFrameFallbackColour);
    EXPECT_EQ(view->GetLeftFrame()->GetSurfaceWidth(), 3);
    EXPECT_EQ(view->GetBottomFrame()->GetSurfaceHeight(), 3);
    EXPECT_DOUBLE_EQ(view->GetBottomFrame()->GetY(), 768 - 1.5);
    EXPECT_DOUBLE_EQ(title->GetZ(), 100100.0);
}

// The restore button shrinks the window from the screen's size to 1050x600 and the view is laid
// out again: the icon and game title must keep their place at the title bar's left, at their own
// size, as in a view built at that size.
TEST_F(MainViewTest, TitleStripKeepsItsPlaceWhenTheViewIsLaidOutSmaller) {
    MakeView(1366, 768);
    SurfaceEntity* bar = view->GetTitleBar();
    SurfaceEntity* strip = view->GetTitleStrip();
    ASSERT_NE(strip, nullptr);
    const double width = strip->GetWidth(), height = strip->GetHeight();
    ASSERT_DOUBLE_EQ(strip->GetLeft(), bar->GetLeft());

    SetView(1050, 600);
    view->OnLayout();
    EXPECT_EQ(bar->GetSurfaceWidth(), 1050);
    EXPECT_DOUBLE_EQ(strip->GetLeft(), bar->GetLeft());
    EXPECT_DOUBLE_EQ(strip->GetLeft(), 0.0);
    EXPECT_DOUBLE_EQ(strip->GetTop(), bar->GetTop());
    EXPECT_DOUBLE_EQ(strip->GetWidth(), width);
    EXPECT_DOUBLE_EQ(strip->GetHeight(), height);

    SetView(1366, 768);
    view->OnLayout();
    EXPECT_DOUBLE_EQ(strip->GetLeft(), 0.0);
    EXPECT_DOUBLE_EQ(strip->GetWidth(), width);
}

struct FitCase {
    int workWidth, workHeight;
    std::string restoredPos;
};

TEST_F(MainViewTest, FitAndRestoreAtSeveralScreens) {
    const FitCase cases[] = {{1280, 1024, "pos 100,100 1050x600"},
                             {1024, 768, "pos 100,100 800x600"},
                             {1920, 1040, "pos 100,100 1050x600"},
                             {1366, 728, "pos 100,100 1050x600"}};
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.workWidth);
        host = FakeHost{};
        host.work = host.window = plat::Rect{0, 0, c.workWidth, c.workHeight};
        MakeView(c.workWidth, c.workHeight);
        Send(Wire(UiEvent::ViewFitToggle));
        EXPECT_EQ(host.log.back(), c.restoredPos);
        EXPECT_EQ(view->IsMaximized(), 0);
        EXPECT_EQ(view->IsFitWorkArea(), 0);
        EXPECT_EQ(view->GetFullSideWidth(), 250);
        EXPECT_EQ(view->GetSideWidth(), 0);  // folded on restore
        EXPECT_EQ(view->GetSplitter()->IsCollapsed(), 1);

        Send(Wire(UiEvent::ViewFitToggle));
        EXPECT_EQ(host.log.back(), "pos 0,0 " + std::to_string(c.workWidth) + "x" + std::to_string(c.workHeight));
        EXPECT_EQ(view->IsMaximized(), 1);
        const bool narrow = c.workWidth < 1024;
        EXPECT_EQ(view->GetSplitter()->IsCollapsed(), narrow ? 1 : 0);
        EXPECT_EQ(view->GetSideWidth(), narrow ? 0 : view->GetFullSideWidth());
        root->RemoveObject(view, false);
    }
}

// On a screen no larger than the restored window the fit button cannot shrink the window: it must
// neither push the window past the screen's edges nor leave the side panel shown while the splitter
// says folded (the window keeps its size, so no resize lays the view out).
TEST_F(MainViewTest, RestoreOnAScreenOfTheRestoredSizeStaysOnItAndShowsTheFold) {
    host.work = host.window = plat::Rect{0, 0, 800, 600};
    MakeView(800, 600);
    ASSERT_EQ(view->GetSplitter()->IsCollapsed(), 1);  // narrow: folded from the start
    const ObjectEvent toggle = MakeObjectEvent(view->GetSplitter()->GetId(), Wire(SplitterEvent::Toggle), 0, 0);
    view->GetSplitter()->HandleEvent(&toggle);
    ASSERT_EQ(view->GetSubSystemRect().left, 800 - 250 - 1);  // the arrow brought the panel back

    Send(Wire(UiEvent::ViewFitToggle));
    EXPECT_EQ(host.log.back(), "pos 0,0 800x600");
    EXPECT_EQ(view->IsMaximized(), 0);
    EXPECT_EQ(view->GetSplitter()->IsCollapsed(), 1);
    EXPECT_EQ(view->GetSubSystemRect().left, 800);  // folded on the screen, not only in the flag
    EXPECT_EQ(view->GetMainGameRect().right, 800 - 1 - int(view->GetSplitter()->GetWidth()));

    Send(Wire(UiEvent::ViewFitToggle));
    EXPECT_EQ(host.log.back(), "pos 0,0 800x600");
    EXPECT_EQ(view->IsMaximized(), 1);
    EXPECT_EQ(view->GetSubSystemRect().left, 800);

    // Restored again, a drag of the title bar moves the window and does not fill the screen.
    Send(Wire(UiEvent::ViewFitToggle));
    InputState press{};
    press.x = 300;
    press.y = 10;
    Send(Wire(UiEvent::ViewDragBegin), 0, reinterpret_cast<intptr_t>(&press));
    host.cursor = plat::Point{320, 40};
    Send(Wire(UiEvent::ViewDragMove));
    Send(Wire(UiEvent::ViewDragEnd));
    EXPECT_EQ(host.log.back(), "pos 20,30 800x600");
    EXPECT_EQ(view->IsMaximized(), 0);
}

// A restored window dragged partly off the screen comes back whole the next time it is restored.
TEST_F(MainViewTest, RestoredPlaceIsKeptInsideTheWorkArea) {
    struct Case {
        int workW, workH, dragX, dragY;
        std::string pos;
    };
    const Case cases[] = {{1024, 768, 20, 30, "pos 120,130 800x600"},    // fits: the dragged place
                          {1024, 768, 800, 600, "pos 224,168 800x600"},  // past the right and bottom edges
                          {1280, 720, -400, -150, "pos 0,0 1050x600"}};  // past the left and top edges
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        host = FakeHost{};
        host.work = host.window = plat::Rect{0, 0, c.workW, c.workH};
        MakeView(c.workW, c.workH);
        Send(Wire(UiEvent::ViewFitToggle));  // restored at (100, 100)
        InputState press{};
        press.x = 10;
        press.y = 10;
        Send(Wire(UiEvent::ViewDragBegin), 0, reinterpret_cast<intptr_t>(&press));
        host.cursor = plat::Point{110 + c.dragX, 110 + c.dragY};
        Send(Wire(UiEvent::ViewDragMove));
        Send(Wire(UiEvent::ViewDragEnd));
        Send(Wire(UiEvent::ViewFitToggle));  // fill
        Send(Wire(UiEvent::ViewFitToggle));  // restore again
        EXPECT_EQ(host.log.back(), c.pos);
        root->RemoveObject(view, false);
    }
}

// Filling folds the panel on a narrow screen; on a wide one it shows the whole panel, as at start,
// and not a panel whose right columns hang past the window's edge.
TEST_F(MainViewTest, FillOnNarrowAreaFoldsAndWideAreaShowsThePanelWhole) {
    host.work = plat::Rect{0, 0, 1000, 700};
    host.window = plat::Rect{0, 0, 800, 600};
    MakeView(800, 600);
    Send(Wire(UiEvent::ViewFitToggle));
    EXPECT_EQ(view->GetSplitter()->IsCollapsed(), 1);
    EXPECT_EQ(host.log.back(), "pos 0,0 1000x700");
    root->RemoveObject(view, false);

    host = FakeHost{};
    host.work = plat::Rect{0, 0, 1366, 728};
    host.window = plat::Rect{0, 0, 1050, 600};
    MakeView(1050, 600);
    Send(Wire(UiEvent::ViewFitToggle));
    EXPECT_EQ(view->GetFullSideWidth(), 282);
    EXPECT_EQ(view->GetSideWidth(), 282);
    SetView(1366, 728);
    view->OnLayout();
    // The bar's rectangle (no bar linked: the view's own rule) ends at the frame's margin.
    EXPECT_EQ(view->GetSubSystemRect().left, 1366 - 282 - 1);
    EXPECT_EQ(view->GetSubSystemRect().right, 1366 - 1);
}

// ---- layout with stand-in children ----

class StandIn : public LayoutObject {
public:
    explicit StandIn(std::vector<std::string>* log, const char* tag) : m_log(log), m_tag(tag) {}
    void OnLayout() override { ++layouts; }
    uint32_t HandleEvent(const ObjectEvent* ev) override {
        std::string entry = m_tag + " " + std::to_string(ev->code);
        if (ev->code == Wire(UiEvent::TableLookerLeft) && ev->p1)
            entry += " " + std::to_string(reinterpret_cast<const GameUserRecord*>(ev->p1)->userId);
        m_log->push_back(entry);
        return 1;
    }
    int layouts = 0;

private:
    std::vector<std::string>* m_log;
    std::string m_tag;
};

std::vector<std::string>* g_childLog = nullptr;
StandIn* g_board = nullptr;
StandIn* g_bar = nullptr;

GameBoardParts MakeBoard(CGameMainView*) {
    g_board = new StandIn(g_childLog, "board");
    return {g_board, nullptr};
}
SystemBarParts MakeBar(CGameMainView*) {
    g_bar = new StandIn(g_childLog, "bar");
    return {g_bar, nullptr};
}

class ChildrenTest : public MainViewTest {
protected:
    void SetUp() override {
        MainViewTest::SetUp();
        g_childLog = &childLog;
        SetGameBoardFactory(&MakeBoard);
        InstallReplayBoards();
        SetSystemBarFactory(&MakeBar);
    }
    void TearDown() override {
        SetGameBoardFactory(nullptr);
        SetSystemBarFactory(nullptr);
        MainViewTest::TearDown();
    }
    std::vector<std::string> childLog;
};

struct LayoutCase {
    int W, H, workWidth;
    EntityRect board, bar;
};

TEST_F(ChildrenTest, LayoutDividesTheView) {
    const LayoutCase cases[] = {
        {1024, 768, 1024, {1, 25, 1024 - 250 - 1, 764}, {1024 - 250 - 1, 25, 1024 - 1, 764}},
        {1920, 1080, 1920, {1, 25, 1920 - 282 - 1, 1076}, {1920 - 282 - 1, 25, 1920 - 1, 1076}},
        {1280, 1024, 1280, {1, 25, 1280 - 282 - 1, 1020}, {1280 - 282 - 1, 25, 1280 - 1, 1020}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.W);
        host.work = host.window = plat::Rect{0, 0, c.workWidth, c.H};
        MakeView(c.W, c.H);
        ASSERT_EQ(view->GetMainGame(), g_board);
        const EntityRect b = g_board->GetLayoutRect(), s = g_bar->GetLayoutRect();
        EXPECT_EQ(b.left, c.board.left);
        EXPECT_EQ(b.top, c.board.top);
        EXPECT_EQ(b.right, c.board.right);
        EXPECT_EQ(b.bottom, c.board.bottom);
        EXPECT_EQ(s.left, c.bar.left);
        EXPECT_EQ(s.right, c.bar.right);
        EXPECT_EQ(s.bottom, c.bar.bottom);
        EXPECT_GT(g_board->layouts, 0);
        root->RemoveObject(view, false);
    }
}

TEST_F(ChildrenTest, SplitterFoldsAndUnfoldsTheSidePanel) {
    host.work = host.window = plat::Rect{0, 0, 1920, 1080};
    MakeView(1920, 1080);
    CSplitterBar* splitter = view->GetSplitter();
    const ObjectEvent toggle = MakeObjectEvent(splitter->GetId(), Wire(SplitterEvent::Toggle), 0, 0);
    splitter->HandleEvent(&toggle);
    EXPECT_EQ(view->GetSideWidth(), 0);
    // Folded: the bar starts at the window's right edge, the board reaches W - m - splitter.
    EXPECT_EQ(g_bar->GetLayoutRect().left, 1920);
    EXPECT_EQ(g_board->GetLayoutRect().right, 1920 - 1);  // no splitter picture: width 0
    view->SetSidePanelWidth(123);
    splitter->HandleEvent(&toggle);
    EXPECT_EQ(view->GetSideWidth(), 282);  // the rule, not the earlier width
    EXPECT_EQ(g_bar->GetLayoutRect().left, 1920 - 282 - 1);
}

// A board that records what the view tells it of the side panel, as its own layout sees it.
class PanelBoard : public LayoutObject, public GameBoardServices {
public:
    void OnInitDone() override {}
    void ClearTable() override {}
    void HideTableControls() override {}
    void SetSidePanelOpen(bool open) override { m_open = open; }
    void OnLayout() override { seen.push_back(m_open); }
    std::vector<bool> seen;

private:
    bool m_open = false;
};

PanelBoard* g_panelBoard = nullptr;

GameBoardParts MakePanelBoard(CGameMainView*) {
    g_panelBoard = new PanelBoard;
    return {g_panelBoard, g_panelBoard};
}

TEST_F(ChildrenTest, TheBoardKnowsWhetherTheSidePanelIsOpenWhenItLaysOut) {
    SetGameBoardFactory(&MakePanelBoard);
    // Wide: open from the start; narrow: folded from the start. The splitter's arrow turns it
    // each time, and the board's next layout already knows.
    for (const int W : {1920, 800}) {
        SCOPED_TRACE(W);
        const bool wide = W > 1024;
        host.work = host.window = plat::Rect{0, 0, W, 600};
        MakeView(W, 600);
        ASSERT_EQ(view->GetMainGame(), g_panelBoard);
        ASSERT_FALSE(g_panelBoard->seen.empty());
        EXPECT_EQ(g_panelBoard->seen.back(), wide);
        CSplitterBar* splitter = view->GetSplitter();
        const ObjectEvent toggle = MakeObjectEvent(splitter->GetId(), Wire(SplitterEvent::Toggle), 0, 0);
        splitter->HandleEvent(&toggle);
        EXPECT_EQ(g_panelBoard->seen.back(), !wide);
        splitter->HandleEvent(&toggle);
        EXPECT_EQ(g_panelBoard->seen.back(), wide);
        root->RemoveObject(view, false);
    }
}

TEST_F(ChildrenTest, SystemBarIsAddedBeforeTheBoard) {
    MakeView();
    EXPECT_LT(g_bar->GetId(), g_board->GetId());
    EXPECT_EQ(view->FindObjectByName("MainGame"), g_board);
    EXPECT_EQ(view->FindObjectByName("SubSystem"), g_bar);
}

TEST_F(ChildrenTest, InitDoneReachesEnterGame) {
    MakeView();
    view->OnInitDone();
    EXPECT_TRUE(Logged("enter"));
}

TEST_F(ChildrenTest, BroadcastsReachBoardThenBar) {
    MakeView();
    GameUserRecord looker{};
    looker.userId = 55;
    view->OnLookerLeft(looker);
    // The line is written from the record; the list refresh comes after the clearing.
    EXPECT_EQ(childLog, (std::vector<std::string>{"board 80000017 55", "bar 80000017 55", "bar 80000019"}));
    EXPECT_EQ(looker.userId, 0);

    childLog.clear();
    view->OnSilverChanged(nullptr);
    EXPECT_EQ(childLog, (std::vector<std::string>{"board 80000021", "bar 80000021"}));  // no list refresh

    childLog.clear();
    view->OnPlayerEntered(looker);
    view->OnTableChanged();
    EXPECT_EQ(childLog, (std::vector<std::string>{"board 80000014", "bar 80000014", "bar 80000019", "board 80000020",
                                                  "bar 80000020", "bar 80000019"}));

    childLog.clear();
    Send(Wire(UiEvent::ViewSettings));
    EXPECT_EQ(childLog, (std::vector<std::string>{"board 80000083"}));

    // The enter-table steps start the board's table (its start button among them).
    childLog.clear();
    view->BroadcastEvent11();
    view->BroadcastEvent12();
    view->BroadcastEvent13();
    EXPECT_EQ(childLog, (std::vector<std::string>{"board 80000011", "bar 80000011", "board 80000012", "bar 80000012",
                                                  "board 80000013", "bar 80000013"}));
}

TEST_F(ChildrenTest, WithoutFactoriesTheViewRunsAlone) {
    SetGameBoardFactory(nullptr);
    SetSystemBarFactory(nullptr);
    MakeView();
    EXPECT_EQ(view->GetMainGame(), nullptr);
    EXPECT_EQ(view->GetSubSystem(), nullptr);
    view->OnInitDone();
    EXPECT_TRUE(Logged("enter"));
    const EntityRect r = view->GetMainGameRect();
    EXPECT_EQ(r.right, 1024 - 282 - 1);  // the default work area is 1920 wide
}

// ---- exit requests of other players ----

TEST_F(MainViewTest, ExitRequestTextIsBoundedByPayloadAndField) {
    MakeView();
    uint8_t payload[120];
    std::memset(payload, 'A', sizeof payload);  // no terminator anywhere
    const int32_t id = 77;
    std::memcpy(payload, &id, 4);
    view->ShowExitRequest(payload, sizeof payload);
    auto boxes = Boxes<CExitRequestBox>();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->GetDetail(), std::string(64, 'A'));

    view->ShowExitRequest(payload, 30);  // cut short: only the 10 bytes there
    boxes = Boxes<CExitRequestBox>();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1]->GetDetail(), std::string(10, 'A'));
    EXPECT_GT(boxes[1]->GetZ(), boxes[0]->GetZ());

    view->ShowExitRequest(payload, 3);  // not even the requester
    const int32_t stranger = 78;
    std::memcpy(payload, &stranger, 4);
    view->ShowExitRequest(payload, sizeof payload);  // unknown user
    EXPECT_EQ(Boxes<CExitRequestBox>().size(), 2u);
}

// A reason a character or two longer than the box's line widens the box instead of leaving those
// characters alone on a line of their own ("步。").
TEST_F(MainViewTest, ExitRequestReasonLeavesNoCharactersAloneOnItsLastLine) {
    MakeView(1024, 768);
    auto show = [&](const char* reason) {
        uint8_t payload[84] = {};
        const int32_t id = 77;
        std::memcpy(payload, &id, 4);
        std::memcpy(payload + 20, reason, std::strlen(reason));
        view->ShowExitRequest(payload, sizeof payload);
        return Boxes<CExitRequestBox>().back();
    };
    CExitRequestBox* shortReason = show("有事");
    CExitRequestBox* longer = show("家里有急事，请让我先走一步。");
    EXPECT_EQ(longer->GetTextHeight(), shortReason->GetTextHeight());
    EXPECT_GT(longer->GetTextWidth(), shortReason->GetTextWidth());
}

TEST_F(MainViewTest, TheExitBoardOpensAboveTheRoundsResultWindow) {
    // A match's wait leaves the round's result window (top-most at depth 60000) over the table:
    // the exit board the close button opens there must lie above it, where the player presses it.
    MakeView(1024, 768);
    SurfaceEntity* result = view->CreateSurface(640, 420, SURFACE_KEY_COLOUR);
    ASSERT_NE(result, nullptr);
    result->SetBackground(0xF0F6EE);
    result->Clear();
    result->SetZ(60000.0);
    result->SetTopMost();
    result->SetInputEnabled(true);  // it takes the pointer, as the result window does
    const EntityRect r = view->GetMainGameRect();
    result->MoveTo((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
    result->Activate();
    result->Refresh();
    view->ShowExitBoard();
    SurfaceEntity* board = view->GetExitBoard();
    ASSERT_NE(board, nullptr);
    ObjectModule* scene = view->GetObjectModule();
    const EntityRect shown = scene->GetViewRect();
    EXPECT_EQ(scene->HitTest(int(board->GetX()) - shown.left, int(board->GetY()) - shown.top), board);
}

TEST_F(MainViewTest, ExitRequestBoxAnswersAndPopsUpInTheCorner) {
    MakeView(1024, 768);
    uint8_t payload[84] = {};
    const int32_t id = 77;
    std::memcpy(payload, &id, 4);
    std::memcpy(payload + 20, "有事", 4);
    view->ShowExitRequest(payload, sizeof payload);
    auto boxes = Boxes<CExitRequestBox>();
    ASSERT_EQ(boxes.size(), 1u);
    CExitRequestBox* box = boxes[0];
    EXPECT_EQ(box->GetOkAction().code, Wire(UiEvent::ViewAnswerExit));
    EXPECT_EQ(box->GetOkAction().p1, 77);
    EXPECT_EQ(box->GetOkAction().p2, 1);
    EXPECT_EQ(box->GetCancelAction().p2, 0);
    EXPECT_EQ(box->GetCloseButton(), nullptr);
    EXPECT_EQ(box->GetCountLabel(), nullptr);  // a countdown without digits
    // Starts below the view, slides up into the bottom-right corner.
    EXPECT_GT(box->GetTop(), 767);
    Run(3000);
    EXPECT_NEAR(box->GetBottom(), 768, 2);
    EXPECT_NEAR(box->GetRight(), 1024 - 4, 2);
    host.log.clear();
    Run(29000);  // about 31 s after opening: refused by itself
    EXPECT_EQ(host.log, (std::vector<std::string>{"answer 77 0"}));
    EXPECT_TRUE(Boxes<CExitRequestBox>().empty());
}

}  // namespace
