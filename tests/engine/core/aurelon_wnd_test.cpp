// The engine in its host window on the headless display: real window messages, the real paint
// module, the engine timer on a manual clock.
#include "engine/core/aurelon_wnd.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/input_module.h"
#include "engine/core/layout_object.h"
#include "engine/core/object_module.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/fixed_glyph_source.h"
#include "engine/graphics/gdi_paint_module.h"
#include "platform/clock.h"
#include "engine/kernel/engine_log.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/ipc.h"
#include "support/temp_home.h"

namespace {

// One logged event. For events that carry no input state, the state member keeps its default
// value.
struct Got {
    uint32_t id;
    uint32_t code;
    InputState state;
};

// Records the events that reach it through its bindings.
class EventProbe : public LayoutObject {
public:
    explicit EventProbe(std::vector<Got>* log) : m_log(log) {}
    // The input state is copied out of the event, so a test can read it long after delivery. The
    // event then goes on to LayoutObject, which keeps the base reactions working: the drag test
    // relies on the object following the pointer.
    uint32_t HandleEvent(const ObjectEvent* ev) override {
        InputState s;
        if (IsInputEventCode(ev->code) && ev->p2) s = *reinterpret_cast<const InputState*>(ev->p2);
        m_log->push_back({GetId(), ev->code, s});
        return LayoutObject::HandleEvent(ev);
    }
    // Counts layout passes, so the tests can tell a real size change from a move, a minimise or a
    // restore.
    void OnLayout() override { ++layouts; }
    void OnCopyData(const void* record) override { copied = static_cast<const plat::CopyData*>(record)->code; }
    int layouts = 0;
    uint32_t copied = 0;

private:
    std::vector<Got>* m_log;
};

constexpr int32_t kW = 320, kH = 240;

// Each test gets a visible 320 x 240 window with a running engine. Input is queued through
// plat::input, time moves only through the manual clock, and results are read from the shared
// event log, the window's pixels or the module objects.
class HostWindow : public testutil::TempHomeTest {
protected:
    // The display and the clock are set before the window exists, so the engine never starts on
    // real time. The glyph source is handed over before Create and StartEngine.
    void SetUp() override {
        TempHomeTest::SetUp();
        ASSERT_TRUE(plat::SelectDisplay(plat::DisplayKind::Headless));
        plat::input::Reset();
        plat::SetClock(&clock);
        wnd = std::make_unique<CAurelonWnd>();
        wnd->SetGlyphSource(&glyphs);
        ASSERT_TRUE(wnd->Create("引擎", plat::WINDOW_VISIBLE, plat::Rect{0, 0, kW, kH}));
        // The fixture keeps plain pointers to the root and the modules and never deletes them.
        // They must not be used once the window is destroyed, since that unloads the modules.
        root = new EventProbe(&seen);
        wnd->StartEngine(root);
        scene = dynamic_cast<ObjectModule*>(wnd->GetCore()->FindModule(MODULE_OBJECT));
        paint = dynamic_cast<GdiPaintModule*>(wnd->GetCore()->FindModule(MODULE_PAINT));
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(paint, nullptr);
    }
    // The window goes first, while the clock it runs on is still set. Pump then empties the queue,
    // so no message is left for the next test, and only after that is the clock taken away.
    void TearDown() override {
        wnd.reset();
        Pump();
        plat::SetClock(nullptr);
        TempHomeTest::TearDown();
    }

    // The true argument removes each message as it is read, which is what lets the loop end.
    static void Pump() {
        plat::Message m;
        while (plat::PeekNextMessage(&m, true)) plat::DispatchMessage(m);
    }
    // Lets ms of engine time pass, 5 ms at a time, handling every window message.
    void Run(uint32_t ms) {
        // Input queued before the call is handled before any time passes. After that Run(40) makes
        // 8 steps of 5 ms; a value that is not a multiple of 5 is rounded up to the next step.
        Pump();
        for (uint32_t t = 0; t < ms; t += 5) {
            clock.Advance(5);
            Pump();
        }
    }

    // The position is the centre: a 40 x 40 target at (60, 60) reaches from 40 to 80 both ways.
    // Only the codes listed are bound, so a test's expected list depends on them as much as on the
    // input sent.
    EventProbe* AddTarget(double x, double y, double w, double h, std::vector<uint32_t> codes) {
        auto* p = new EventProbe(&seen);
        p->MoveTo(x, y);
        p->SetSize(w, h);
        p->Activate();
        p->SetInputEnabled(true);
        scene->AddObject(p, root);
        for (uint32_t c : codes) p->BindEventToSelf(c);
        return p;
    }
    // All probes write to one log, so a test picks out a single object's codes by id; their order
    // is kept.
    std::vector<uint32_t> CodesOf(uint32_t id) const {
        std::vector<uint32_t> out;
        for (const Got& g : seen)
            if (g.id == id) out.push_back(g.code);
        return out;
    }
    // Pixels are read as 0xAARRGGBB, row by row. The result is 0 where nothing is drawn, and also
    // when the window gives no picture.
    uint32_t Pixel(int32_t x, int32_t y) {
        int32_t w = 0, h = 0;
        auto px = plat::ReadWindowPixels(wnd->GetWindow(), &w, &h);
        return px.empty() ? 0 : px[static_cast<size_t>(y) * w + x];
    }
    // The pointer moves there first, so the input module knows the object under it.
    void Click(int32_t x, int32_t y) {
        // These calls only queue messages. A Run or Pump must follow before the events can be seen
        // in the log.
        plat::input::MouseMove(wnd->GetWindow(), x, y);
        plat::input::MouseButtonEvent(wnd->GetWindow(), plat::MouseButton::Left, true, x, y);
        plat::input::MouseButtonEvent(wnd->GetWindow(), plat::MouseButton::Left, false, x, y);
    }

    plat::ManualClock clock{5000};
    // Declared before the window, so the glyph source outlives the engine that uses it.
    FixedGlyphSource glyphs;
    std::unique_ptr<CAurelonWnd> wnd;
    EventProbe* root = nullptr;
    ObjectModule* scene = nullptr;
    GdiPaintModule* paint = nullptr;
    std::vector<Got> seen;
};

TEST_F(HostWindow, StartLoadsTheModulesLaysOutAndPresentsTheScene) {
    GameCore* core = wnd->GetCore();
    EXPECT_EQ(core->GetModuleCount(), 5u);
    const uint32_t ids[] = {MODULE_RESOURCE, MODULE_OBJECT, MODULE_PAINT, MODULE_MUSIC, MODULE_INPUT};
    for (uint32_t id : ids) {
        EngineModule* m = core->FindModule(id);
        ASSERT_NE(m, nullptr) << id;
        EXPECT_TRUE(m->IsEnabled()) << id;
        // Guarded are the resource, paint and input modules; the object and music modules are not.
        EXPECT_EQ(m->IsGuarded(), id != MODULE_OBJECT && id != MODULE_MUSIC) << id;
    }
    EXPECT_EQ(wnd->GetRootObject(), root);
    EXPECT_EQ(root->layouts, 1);
    EXPECT_EQ(wnd->GetViewWidth(), kW);
    EXPECT_EQ(paint->GetViewWidth(), kW);
    EXPECT_GE(wnd->GetEngineTimerId(), ENGINE_TIMER_FIRST_ID);
    EXPECT_EQ(core->GetWindow(), wnd->GetWindow());

    // The colour is given with red in the low byte, so 0x0000FF comes back from the window as
    // opaque red, 0xFFFF0000.
    SurfaceEntity* red = scene->CreateSurface(20, 10, 0x0000FF, root);
    red->MoveTo(100, 50);
    red->Activate();
    red->Refresh();
    Run(40);
    EXPECT_GT(plat::PresentCount(wnd->GetWindow()), 0u);
    EXPECT_EQ(Pixel(100, 50), 0xFFFF0000u);
    // A 20 x 10 surface centred on (100, 50) covers x from 90 and y from 45, so this point is just
    // inside its corner, while x = 120 is past its right edge.
    EXPECT_EQ(Pixel(91, 46), 0xFFFF0000u);
    EXPECT_EQ(Pixel(120, 50), 0u);

    // Moving it redraws both places.
    red->MoveTo(200, 150);
    red->Refresh();
    Run(40);
    EXPECT_EQ(Pixel(100, 50), 0u);
    EXPECT_EQ(Pixel(200, 150), 0xFFFF0000u);
}

// The fixture's engine still holds its timer, so the second one must get the following id. The
// second window is local and is gone before TearDown runs.
TEST_F(HostWindow, ASecondEngineTakesTheNextTimerId) {
    CAurelonWnd second;
    second.SetGlyphSource(&glyphs);
    ASSERT_TRUE(second.Create("二", 0, plat::Rect{0, 0, 50, 50}));
    second.StartEngine(new EventProbe(&seen));
    EXPECT_EQ(second.GetEngineTimerId(), wnd->GetEngineTimerId() + 1);
}

TEST_F(HostWindow, ClickDragAndCaptureReachTheObject) {
    EventProbe* target = AddTarget(60, 60, 40, 40, {EVT_LBUTTON_DOWN, EVT_LBUTTON_UP, EVT_CLICK, EVT_DRAG});
    Run(30);
    Click(60, 60);
    Run(40);
    EXPECT_EQ(CodesOf(target->GetId()), (std::vector<uint32_t>{EVT_LBUTTON_DOWN, EVT_LBUTTON_UP, EVT_CLICK}));
    EXPECT_EQ(plat::GetCapture(), 0u);
    EXPECT_EQ(plat::GetFocus(), wnd->GetWindow());

    // A drag: the press captures the mouse, so the move outside the window still arrives.
    seen.clear();
    // Keeps this press well apart from the click above, so it arrives as a plain button-down and
    // not as a double click.
    clock.Advance(600);
    plat::input::MouseButtonEvent(wnd->GetWindow(), plat::MouseButton::Left, true, 60, 60);
    Run(10);
    EXPECT_EQ(plat::GetCapture(), wnd->GetWindow());
    plat::input::MouseMove(wnd->GetWindow(), 400, 300);
    Run(10);
    plat::input::MouseButtonEvent(wnd->GetWindow(), plat::MouseButton::Left, false, 400, 300);
    Run(40);
    auto codes = CodesOf(target->GetId());
    ASSERT_GE(seen.size(), 2u);
    // Entry 1 is the drag, after the press at entry 0: the pointer went from x = 60 to 400, so dx
    // is 340.
    EXPECT_EQ(seen[1].state.dx, 340);
    // The drag moved the object with the pointer, so the release over it is a click.
    EXPECT_EQ(codes, (std::vector<uint32_t>{EVT_LBUTTON_DOWN, EVT_DRAG, EVT_LBUTTON_UP, EVT_CLICK}));
    EntityGeometry g;
    target->GetGeometry(&g);
    // The centre follows the pointer's whole movement: 60 + 340 = 400 across and 60 + 240 = 300
    // down, outside the 320 x 240 window.
    EXPECT_EQ(g.x, 400);
    EXPECT_EQ(g.y, 300);
    EXPECT_EQ(plat::GetCapture(), 0u);
}

TEST_F(HostWindow, DoubleClickThroughTheInputModulesOwnTest) {
    EventProbe* target = AddTarget(60, 60, 40, 40, {EVT_LBUTTON_DOWN, EVT_DBLCLICK});
    Run(150);  // the input module has had its first turn: its clock runs
    Click(60, 60);
    Run(20);
    Click(60, 60);
    Run(40);
    // The second press comes as a double click in place of a button-down, not in addition to it.
    // The releases are missing because the target has no binding for them.
    EXPECT_EQ(CodesOf(target->GetId()), (std::vector<uint32_t>{EVT_LBUTTON_DOWN, EVT_DBLCLICK}));
}

TEST_F(HostWindow, KeysAndGbkTextReachTheFocusedObject) {
    EventProbe* target = AddTarget(60, 60, 40, 40, {EVT_KEY_DOWN, EVT_KEY_UP, EVT_CHAR});
    target->AddFlags(EF_FOCUSABLE);
    Run(30);
    Click(60, 60);  // the press gives it the focus
    Run(30);
    seen.clear();
    plat::input::Key(wnd->GetWindow(), plat::VK_LEFT, true, 0x4B);
    plat::input::Key(wnd->GetWindow(), plat::VK_LEFT, false, 0x4B);
    // The literal is split because a hex escape takes every hex digit after it: without the break
    // the 'a' would be read as part of \xAD.
    plat::input::Text(wnd->GetWindow(), "\xE4\xB8\xAD"
                                        "a");  // U+4E2D, 'a'
    Run(40);
    ASSERT_EQ(CodesOf(target->GetId()), (std::vector<uint32_t>{EVT_KEY_DOWN, EVT_KEY_UP, EVT_CHAR, EVT_CHAR}));
    EXPECT_EQ(seen[0].state.keyPressed, plat::VK_LEFT);
    EXPECT_EQ(seen[0].state.repeat, 1u);
    EXPECT_EQ(seen[0].state.keyFlags, 0x4Bu);
    // U+4E2D is D6 D0 in GBK. Both bytes arrive in one character event, and the 'a' gets an event
    // of its own.
    EXPECT_EQ(seen[2].state.character[0], 0xD6);
    EXPECT_EQ(seen[2].state.character[1], 0xD0);
    EXPECT_EQ(seen[3].state.character[0], 'a');
}

TEST_F(HostWindow, TheWheelsScreenPointBecomesAClientPoint) {
    // Moving the window makes screen and client points differ: client (60, 60) is now screen (160,
    // 110). A wheel message carries the screen point, so without this move a missing conversion
    // would go unnoticed.
    plat::MoveWindow(wnd->GetWindow(), 100, 50, kW, kH);  // the same size: no relayout
    EventProbe* target = AddTarget(60, 60, 40, 40, {EVT_WHEEL_DOWN, EVT_WHEEL_UP});
    target->AddFlags(EF_FOCUSABLE);
    Run(30);
    Click(60, 60);
    Run(30);
    seen.clear();
    plat::input::MouseWheel(wnd->GetWindow(), -plat::WHEEL_DELTA);
    // Two notches in one message still give a single wheel-up event.
    plat::input::MouseWheel(wnd->GetWindow(), 2 * plat::WHEEL_DELTA);
    Run(40);
    ASSERT_EQ(CodesOf(target->GetId()), (std::vector<uint32_t>{EVT_WHEEL_DOWN, EVT_WHEEL_UP}));
    EXPECT_EQ(seen[0].state.x, 60);
    EXPECT_EQ(seen[0].state.y, 60);
    EXPECT_EQ(root->layouts, 1);
}

TEST_F(HostWindow, MinimisedWindowChangesNothingAndRestoreRedraws) {
    SurfaceEntity* red = scene->CreateSurface(10, 10, 0x0000FF, root);
    red->MoveTo(20, 20);
    red->Activate();
    red->Refresh();
    Run(30);
    // The count before minimising; it must stay the same although the surface moves and time
    // passes.
    const uint64_t presents = plat::PresentCount(wnd->GetWindow());
    plat::ShowWindow(wnd->GetWindow(), plat::ShowCommand::Minimise);
    Run(10);
    EXPECT_EQ(wnd->GetViewWidth(), kW);
    EXPECT_EQ(root->layouts, 1);
    red->MoveTo(50, 50);  // no drawing while minimised
    red->Refresh();
    Run(30);
    EXPECT_EQ(plat::PresentCount(wnd->GetWindow()), presents);
    // The window still holds the old picture, with the surface at its first place.
    EXPECT_EQ(Pixel(20, 20), 0xFFFF0000u);
    plat::ShowWindow(wnd->GetWindow(), plat::ShowCommand::Restore);
    Run(30);
    EXPECT_EQ(root->layouts, 1);  // the same size: no relayout
    EXPECT_EQ(Pixel(50, 50), 0xFFFF0000u);
    EXPECT_EQ(Pixel(20, 20), 0u);

    // A new size, unlike the restore above, does bring a second layout pass and a new paint size.
    plat::MoveWindow(wnd->GetWindow(), 0, 0, 400, 300);
    Run(30);
    EXPECT_EQ(root->layouts, 2);
    EXPECT_EQ(paint->GetViewWidth(), 400);
}

TEST_F(HostWindow, EngineAnnouncementsBecomeMessageBoxesOverTheWindow) {
    // Throws away boxes recorded earlier, so the count below covers this announcement alone.
    plat::TakeAskedMessageBoxes();
    ShowEngineMessageBox("模块故障", "错误");
    auto asked = plat::TakeAskedMessageBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].owner, wnd->GetWindow());
    EXPECT_EQ(asked[0].text, "模块故障");
    EXPECT_EQ(asked[0].caption, "错误");
}

TEST_F(HostWindow, CopyDataGoesToTheRoot) {
    plat::CopyData record;
    record.code = 77;
    // Sending delivers at once, with no Pump, so the record can live on the stack.
    plat::SendToWindow(wnd->GetWindow(), plat::WM_COPYDATA, 0, reinterpret_cast<plat::LParam>(&record));
    EXPECT_EQ(root->copied, 77u);
}

TEST_F(HostWindow, DestroyUnloadsTheModulesAndLaterTicksDoNothing) {
    plat::WindowId window = wnd->GetWindow();
    plat::input::MouseButtonEvent(window, plat::MouseButton::Left, true, 5, 5);  // still queued
    plat::DestroyWindow(window);
    // Destroying the window unloads the modules at once, before any message is pumped. From here
    // the fixture's scene, paint and root pointers must not be used.
    EXPECT_EQ(wnd->GetCore()->GetModuleCount(), 0u);
    EXPECT_EQ(wnd->GetRootObject(), nullptr);
    // Calls the tick directly, as a late timer would, with no module loaded.
    wnd->OnEngineTick();
    Run(20);  // the queued press finds no window
    EXPECT_FALSE(plat::IsTopWindow(window));
}

}  // namespace
