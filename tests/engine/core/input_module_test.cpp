/*
 * Feeds window-style mouse, key and character calls to an input module inside a small engine and
 * checks which events come out, for which object and in what order. The fixture keeps a sink,
 * which receives module-wide events, and two bound objects, A at (100, 100) and B at (300, 100).
 * Input calls queue events rather than deliver them, so NsOf and StateOf run Settle before they
 * read the shared log. That log grows until seen.clear(), and expected lists count from the last
 * clear. Expectations are small numbers, the event code minus EVT_BASE.
 */
#include "engine/core/input_module.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine_fixture.h"

namespace {

using Ns = std::vector<int>;  // event codes as n = code - EVT_BASE

class InputTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The sink is bound to every input code and never hit (inactive).
        sink = new Probe(&seen);
        scene->AddObject(sink, root);
        BindAll(sink);
        input->SetEventSink(sink->GetId());
        // The points in the tests follow from this layout: (100, 100) and (105, 100) lie on A,
        // (300, 100) lies on B and (600, 500) is empty space, unless a test moves an object.
        a = AddBound(100, 100, 40, 40);
        b = AddBound(300, 100, 40, 40);
        // The first left press after start activates the window; get it out of the way.
        input->OnLButtonDown(790, 590, 0);
        input->OnLButtonUp(790, 590, 0);
        // The double-click timing test treats the same step of 600 as long enough for a second
        // press to count as a fresh one, so the press above cannot pair with a test's first press.
        Step(600);
        Settle();
        seen.clear();
    }

    static void BindAll(SceneEntity* o) {
        // Codes 2 to 30 inclusive. An input code without a binding is not delivered, so an event
        // outside this range would not show up in the expected lists.
        for (uint32_t n = 2; n <= 30; ++n) o->BindEventToSelf(EVT_BASE + n);
    }
    Probe* AddBound(double x, double y, double w, double h) {
        Probe* p = AddProbe(x, y, w, h);
        BindAll(p);
        return p;
    }
    // Codes outside the input range come through as well, as their plain difference from EVT_BASE;
    // the test that posts 80000002 relies on that.
    Ns NsOf(SceneEntity* o) {
        Settle();
        Ns out;
        for (uint32_t code : CodesOf(o->GetId())) out.push_back(static_cast<int>(code - EVT_BASE));
        return out;
    }
    // The state copy carried by the last event of code n to o.
    InputState StateOf(SceneEntity* o, int n) {
        Settle();
        // Stays default-constructed when no event matches, so a caller that checks for a zero
        // field needs to know first that the event arrived.
        InputState s;
        for (const Seen& e : seen)
            if (e.id == o->GetId() && e.code == EVT_BASE + static_cast<uint32_t>(n)) s = e.state;
        return s;
    }
    // Moves onto a point and forgets what that raised.
    void Hover(int32_t x, int32_t y) {
        input->OnMouseMove(x, y, 0);
        Settle();
        seen.clear();
    }

    Probe* sink = nullptr;
    Probe* a = nullptr;
    Probe* b = nullptr;
};

TEST_F(InputTest, EnteringMovingAndLeavingObjects) {
    input->OnMouseMove(100, 100, 0);
    // The one call raises both the enter (2) and the move (4). A later move inside A adds just a
    // 4, and moving off it just a 3.
    EXPECT_EQ(NsOf(a), (Ns{2, 4}));
    input->OnMouseMove(105, 100, 0);
    input->OnMouseMove(300, 100, 0);
    input->OnMouseMove(600, 500, 0);
    EXPECT_EQ(NsOf(a), (Ns{2, 4, 4, 3}));
    EXPECT_EQ(NsOf(b), (Ns{2, 4, 3}));
    EXPECT_EQ(NsOf(sink), (Ns{4, 4, 4, 4}));
    EXPECT_EQ(input->GetPointerObject(), 0u);
    // The delta counts from the previous mouse position: 600 - 300 = 300 for the last move.
    EXPECT_EQ(StateOf(sink, 4).dx, 300);
}

// Each case starts with the pointer resting on A and lists what S and A get.
struct PointerCase {
    const char* name;
    std::function<void(InputModule*)> run;
    Ns sink;
    Ns a;
};

TEST_F(InputTest, PointerSequencesOnOneObject) {
    const std::vector<PointerCase> cases = {
        {"click",
         [](InputModule* in) {
             // Releasing over the pressed object gives A the click (7) between the two release
             // events 6 and 13, then a 4 as pointer tracking resumes. The sink gets neither the 7
             // nor the 4.
             in->OnLButtonDown(100, 100, 0);
             in->OnLButtonUp(100, 100, 0);
         },
         {5, 6, 13},
         {5, 6, 7, 13, 4}},
        {"release outside",
         [](InputModule* in) {
             // While the button is held, motion arrives as a drag (8) and still goes to A although
             // the pointer has left it. The leave (3) is held back until the release, and there is
             // no click and no 13 for A.
             in->OnLButtonDown(100, 100, 0);
             in->OnMouseMove(200, 300, 0);
             in->OnLButtonUp(200, 300, 0);
         },
         {5, 8, 6, 13},
         {5, 8, 6, 3}},
        {"drag across another object",
         [](InputModule* in) {
             in->OnLButtonDown(100, 100, 0);
             in->OnMouseMove(200, 100, 0);
             in->OnMouseMove(300, 100, 0);
             in->OnMouseMove(300, 100, 0);  // no motion: nothing
         },
         {5, 8, 8},
         {5, 8, 8}},
        {"double click by two presses at one point",
         [](InputModule* in) {
             in->OnLButtonDown(100, 100, 0);
             in->OnLButtonUp(100, 100, 0);
             // The second press raises 14 in place of 5. Its release still makes a full click, so
             // 6, 7, 13, 4 repeat.
             in->OnLButtonDown(100, 100, 0);
             in->OnLButtonUp(100, 100, 0);
         },
         {5, 6, 13, 14, 6, 13},
         {5, 6, 7, 13, 4, 14, 6, 7, 13, 4}},
        {"two presses one pixel apart",
         [](InputModule* in) {
             in->OnLButtonDown(100, 100, 0);
             in->OnLButtonUp(100, 100, 0);
             // The point has to match exactly: x 101 against 100 is enough to make this an
             // ordinary press (5).
             in->OnLButtonDown(101, 100, 0);
         },
         {5, 6, 13, 5},
         {5, 6, 7, 13, 4, 5}},
        {"the window's double-click message",
         [](InputModule* in) {
             in->OnLButtonDown(100, 100, 0);
             in->OnLButtonUp(100, 100, 0);
             // This message raises 14 followed by 5, whereas a second OnLButtonDown at the same
             // point raises 14 alone.
             in->OnLButtonDblClk(100, 100, 0);
             in->OnLButtonUp(100, 100, 0);
         },
         {5, 6, 13, 14, 5, 6, 13},
         {5, 6, 7, 13, 4, 14, 5, 6, 7, 13, 4}},
        {"right click",
         [](InputModule* in) {
             in->OnRButtonDown(100, 100, 0);
             in->OnRButtonUp(100, 100, 0);
         },
         {9, 10, 13},
         {9, 10, 11, 13}},
        {"right drag over another object",
         [](InputModule* in) {
             in->OnRButtonDown(100, 100, 0);
             // A right drag has its own code, 12. As with the left button, A still gets the
             // release (10) but no click, and here no leave follows the release.
             in->OnMouseMove(300, 100, 0);
             in->OnRButtonUp(300, 100, 0);
         },
         {9, 12, 10, 13},
         {9, 12, 10}},
        {"middle button",
         [](InputModule* in) {
             in->OnMButtonDown(100, 100, 0);
             in->OnMButtonUp(100, 100, 0);
         },
         {17, 17},
         {17, 17}},
        {"wheel goes to the focus, not the pointer",
         [](InputModule* in) {
             // The sign of the delta picks the code, 19 for 120 and 20 for -120, and a delta of 0
             // raises nothing. A is not focusable, so it gets none of them even under the pointer.
             in->OnMouseWheel(100, 100, 120, 0);
             in->OnMouseWheel(100, 100, -120, 0);
             in->OnMouseWheel(100, 100, 0, 0);
         },
         {19, 20},
         {}},
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases end with a button still held. Losing the focus clears the flags and the
        // pointer object, so the next case starts clean, but it also deactivates the window, which
        // is why an activating press has to follow. Hover then drops the events raised by this
        // preparation.
        input->OnKillFocus();
        input->OnLButtonDown(790, 590, 0);  // window active again, away from A
        input->OnLButtonUp(790, 590, 0);
        Step(600);
        Hover(100, 100);
        c.run(input);
        EXPECT_EQ(NsOf(sink), c.sink);
        EXPECT_EQ(NsOf(a), c.a);
        seen.clear();
    }
}

TEST_F(InputTest, AReceiverWithoutADoubleClickBindingGetsASecondPress) {
    a->UnbindEvent(EVT_DBLCLICK);
    Hover(100, 100);
    // There is no release between the presses: the pairing depends on place and time, not on a
    // button-up. A falls back to a second 5 while the sink, which kept its binding, gets 14.
    input->OnLButtonDown(100, 100, 0);
    input->OnLButtonDown(100, 100, 0);
    EXPECT_EQ(NsOf(a), (Ns{5, 5}));
    EXPECT_EQ(NsOf(sink), (Ns{5, 14}));
}

TEST_F(InputTest, ADoubleClickNeedsTheSecondPressWithinTheTime) {
    Hover(100, 100);
    input->OnLButtonDown(100, 100, 0);
    input->OnLButtonUp(100, 100, 0);
    Step(600);  // the module's time moves on (the resting pointer hovers meanwhile)
    input->OnLButtonDown(100, 100, 0);
    EXPECT_EQ(NsOf(sink), (Ns{5, 6, 13, 15, 5}));
}

TEST_F(InputTest, NoDoubleClickWithoutAPendingFirstPress) {
    // A fresh engine: module time and the pending press are both 0 at the view's corner.
    ASSERT_EQ(core->UnloadModule(MODULE_INPUT), AURELON_RETURN_OK);
    // The new module starts without a sink, so it has to be set again before any event can be
    // seen.
    input = new InputModule;
    ASSERT_EQ(core->LoadModule(input, true, true), AURELON_RETURN_OK);
    input->SetEventSink(sink->GetId());
    seen.clear();
    // This press matches the zero point and the zero time, so comparing those two alone would make
    // it a double click (14). The 25 comes first because the new module's window is not active
    // yet.
    input->OnLButtonDown(0, 0, 0);
    EXPECT_EQ(NsOf(sink), (Ns{25, 5}));
}

TEST_F(InputTest, APressMovesTheFocusToAFocusableObjectOrClearsIt) {
    a->SetFocusable(true);
    Hover(100, 100);
    input->OnLButtonDown(100, 100, 0);
    input->OnLButtonUp(100, 100, 0);
    EXPECT_EQ(input->GetFocusObject(), a->GetId());
    EXPECT_TRUE(a->GetFlags() & EF_FOCUSED);
    // The focus event (29) comes right after the press and before the release, so the object has
    // the focus by the time its click arrives.
    EXPECT_EQ(NsOf(a), (Ns{5, 29, 6, 7, 13, 4}));
    EXPECT_EQ(input->SetFocusObject(a->GetId()), 0u);  // unchanged: nothing raised
    input->OnMouseWheel(100, 100, 120, 0);
    // The same wheel call that passes A by in the pointer cases reaches it now that it has the
    // focus.
    EXPECT_EQ(NsOf(a).back(), 19);
    seen.clear();
    input->OnMouseMove(600, 500, 0);
    input->OnLButtonDown(600, 500, 0);  // empty space
    EXPECT_EQ(input->GetFocusObject(), 0u);
    EXPECT_FALSE(a->GetFlags() & EF_FOCUSED);
    // The leave comes from the move and the 30 from the press: moving away keeps the focus, and
    // only the press on empty space clears it.
    EXPECT_EQ(NsOf(a), (Ns{3, 30}));
}

TEST_F(InputTest, KeysGoToTheSinkAndTheFocusAndKeepTheButtonFlags) {
    a->SetFocusable(true);
    Hover(100, 100);
    // The button stays held so that the key-up can be seen to clear INPUT_FLAG_KEY while
    // INPUT_FLAG_LBUTTON survives.
    input->OnLButtonDown(100, 100, 0);
    Settle();
    seen.clear();
    input->OnKeyDown(0x41, 1, 0x1E);
    input->OnKeyUp(0x41, 1, 0xC01E);
    EXPECT_EQ(NsOf(a), (Ns{22, 23}));
    EXPECT_EQ(NsOf(sink), (Ns{22, 23}));
    const InputState down = StateOf(a, 22);
    EXPECT_EQ(down.keyPressed, 0x41u);
    EXPECT_TRUE(down.flags & INPUT_FLAG_KEY);
    const InputState up = StateOf(a, 23);
    // On release the key moves from keyPressed to keyReleased, so the two fields are not set for
    // it at once.
    EXPECT_EQ(up.keyPressed, 0u);
    EXPECT_EQ(up.keyReleased, 0x41u);
    EXPECT_EQ(up.keyFlags, 0xC01Eu);
    EXPECT_FALSE(up.flags & INPUT_FLAG_KEY);
    EXPECT_TRUE(up.flags & INPUT_FLAG_LBUTTON);
}

TEST_F(InputTest, CharactersAndGbkPairs) {
    struct Case {
        const char* name;
        std::vector<uint32_t> chars;
        std::vector<std::pair<uint8_t, uint8_t>> raised;
    };
    // A lead byte is held until the next OnChar call and then raised with it as one event, so 0xB0
    // alone raises nothing. The cases share one module, so a case has to end on a complete
    // character or its lead byte would swallow the first character of the next case.
    const std::vector<Case> cases = {
        {"ascii", {'a'}, {{0x61, 0}}},
        {"two-byte character", {0xB0, 0xA1}, {{0xB0, 0xA1}}},
        {"control characters", {8, 13, 31}, {}},
        {"127 leads", {127, 'x'}, {{127, 'x'}}},
        {"a pair then ascii", {0xD6, 0xD0, 'z'}, {{0xD6, 0xD0}, {'z', 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        for (uint32_t ch : c.chars) input->OnChar(ch, 1, 0);
        Settle();
        std::vector<std::pair<uint8_t, uint8_t>> got;
        for (const Seen& s : seen)
            if (s.id == sink->GetId() && s.code == EVT_CHAR)
                got.push_back({s.state.character[0], s.state.character[1]});
        EXPECT_EQ(got, c.raised);
    }
}

TEST_F(InputTest, HoverAfterTheDelayAndItsEndOnMotion) {
    Hover(100, 100);
    // Four steps add up to 404 and raise nothing; two more make 606, by which time exactly one 15
    // has been raised. A single pixel of motion then ends the hover with 16 before the 4.
    for (int i = 0; i < 4; ++i) Step(101);
    EXPECT_EQ(NsOf(a), Ns{});
    Step(101);
    Step(101);
    EXPECT_EQ(NsOf(a), (Ns{15}));
    EXPECT_TRUE(input->GetState().flags & INPUT_FLAG_HOVER);
    input->OnMouseMove(101, 100, 0);
    EXPECT_EQ(NsOf(a), (Ns{15, 16, 4}));
    EXPECT_EQ(NsOf(sink), (Ns{15, 16, 4}));
}

TEST_F(InputTest, LosingTheFocusWithTheLeftButtonHeld) {
    a->SetFocusable(true);
    Hover(100, 100);
    input->OnLButtonDown(100, 100, 0);
    Settle();
    seen.clear();
    input->OnKillFocus();
    // The button held at that moment is released for A (6) before the leave and the loss of focus
    // (30). The sink is told only about the window (26).
    EXPECT_EQ(NsOf(a), (Ns{26, 6, 3, 3, 30}));
    EXPECT_EQ(NsOf(sink), (Ns{26}));
    const InputState& s = input->GetState();
    EXPECT_EQ(s.flags, 0u);
    EXPECT_EQ(s.pointerObject, 0u);
    EXPECT_EQ(s.focusObject, 0u);
    EXPECT_EQ(s.x, 0);
    EXPECT_FALSE(input->IsWindowActive());
    seen.clear();
    input->OnLButtonDown(600, 500, 0);
    // The next press activates the window again (25) and is then handled as a normal press (5) in
    // the same call.
    EXPECT_EQ(NsOf(sink), (Ns{25, 5}));
}

TEST_F(InputTest, InputOffStillActivatesTheWindowAndNothingElse) {
    // The setup left the window active. It has to be inactive here, or the press below would have
    // no activation to report.
    input->OnKillFocus();
    core->SendMessage(MODULE_INPUT, INPUTMSG_DISABLE, 0, 0);
    Settle();
    seen.clear();
    input->OnLButtonDown(100, 100, 0);
    input->OnMouseMove(110, 100, 0);
    input->OnLButtonUp(110, 100, 0);
    input->OnKeyDown(0x41, 1, 0);
    input->OnChar('a', 1, 0);
    input->OnMouseWheel(1, 1, 120, 0);
    EXPECT_EQ(NsOf(sink), (Ns{25}));
    EXPECT_EQ(NsOf(a), Ns{});
    core->PostMessage(MODULE_INPUT, INPUTMSG_ENABLE, 0, 0);
    // The enable is posted rather than sent, so the engine has to be stepped before the module can
    // be checked.
    for (int i = 0; i < 12; ++i) Step(11);
    EXPECT_TRUE(input->IsInputOn());
}

TEST_F(InputTest, AModalObjectKeepsPointerTrackingToItself) {
    b->SetName("modal");
    input->SetModalObject(b->GetId());
    input->OnMouseMove(100, 100, 0);
    // A is under the pointer but is not the modal object, so it is not tracked and the pointer
    // object stays 0.
    EXPECT_EQ(NsOf(a), Ns{});
    EXPECT_EQ(input->GetPointerObject(), 0u);
    input->OnMouseMove(300, 100, 0);
    EXPECT_EQ(NsOf(b), (Ns{2, 4}));
    // Leaving the modal object for another one: nothing under the pointer takes input.
    input->OnMouseMove(100, 100, 0);
    input->OnLButtonDown(100, 100, 0);
    input->OnLButtonUp(100, 100, 0);
    Step(101);
    Step(101);
    // B gets its leave when the pointer moves off it. The press, the release and the two updates
    // over A then add nothing to either list.
    EXPECT_EQ(NsOf(b), (Ns{2, 4, 3}));
    EXPECT_EQ(NsOf(a), Ns{});
    EXPECT_EQ(input->GetPointerObject(), 0u);
    b->Deactivate();  // a modal object that is hidden or inactive lets go
    EXPECT_TRUE(input->IsInputAllowed(a->GetId()));
    EXPECT_EQ(input->GetModalObject(), 0u);
}

TEST_F(InputTest, TheUpdateFollowsTheSceneUnderAStillPointer) {
    Hover(100, 100);
    a->MoveTo(500, 500);
    a->Refresh();
    // No mouse call follows the MoveTo; the update in these steps checks again what lies under the
    // last known point and raises the leave for A, and later the enter for B.
    Step(101);
    Step(101);
    EXPECT_EQ(NsOf(a), (Ns{3}));
    EXPECT_EQ(input->GetPointerObject(), 0u);
    b->MoveTo(100, 100);
    b->Refresh();
    Step(101);
    Step(101);
    EXPECT_EQ(NsOf(b), (Ns{2, 4}));
}

TEST_F(InputTest, APointerEnteringAndLeavingTheWindow) {
    // Keeps the hover event (15) out of the lists, since the pointer rests through several steps.
    input->SetHoverDelay(1000000);
    Hover(100, 100);
    // The update reads this position from the window system itself, apart from the mouse messages,
    // to decide whether the pointer is inside.
    windows.pointerX = 50;
    windows.pointerY = 50;
    Step(101);
    Step(101);
    EXPECT_EQ(NsOf(sink), (Ns{27}));
    EXPECT_TRUE(input->IsPointerInside());
    // Only x changes, and 900 with y still 50 already counts as outside. A, the object hovered at
    // the start, gets the 28 too, but it got no 27.
    windows.pointerX = 900;
    Step(101);
    Step(101);
    EXPECT_EQ(NsOf(sink), (Ns{27, 28}));
    EXPECT_EQ(NsOf(a), (Ns{28}));
}

TEST_F(InputTest, ABindingsOwnP2IsKeptAndOtherCodesArePostedStraight) {
    Probe* c = AddProbe(600, 400, 10, 10);
    // A click on c is redirected to root as 80000001, and the parameters 11 and 22 of the binding
    // must arrive unchanged. This is the only binding c has, so EVT_HOVER further down finds none.
    c->BindEvent(EVT_CLICK, root->GetId(), 80000001, 11, 22);
    std::vector<std::pair<intptr_t, intptr_t>> params;
    root->hook = [&](const ObjectEvent* ev) {
        if (ev->code == 80000001) params.push_back({ev->p1, ev->p2});
    };
    Hover(600, 400);
    input->OnLButtonDown(600, 400, 0);
    input->OnLButtonUp(600, 400, 0);
    Settle();
    EXPECT_EQ(params, (std::vector<std::pair<intptr_t, intptr_t>>{{11, 22}}));
    EXPECT_FALSE(input->SendInputEvent(EVT_HOVER, c->GetId()));  // no binding
    // A code outside the input range skips the bindings and is posted directly, so it only needs a
    // target that exists; 9999 and 0 are refused.
    EXPECT_TRUE(input->SendInputEvent(80000002, a->GetId()));    // not an input code
    EXPECT_FALSE(input->SendInputEvent(80000002, 9999));
    EXPECT_FALSE(input->SendInputEvent(80000002, 0));
    EXPECT_EQ(NsOf(a), (Ns{80000002 - static_cast<int>(EVT_BASE)}));
}

TEST_F(InputTest, BindingsOnTheSinkGoThroughTheModule) {
    const ObjectEvent ev = MakeObjectEvent(root->GetId(), 80000003, 0, 0);
    input->BindEvent(EVT_KEY_DOWN, &ev);
    input->OnKeyDown(0x20, 1, 0);
    Settle();
    EXPECT_EQ(CodesOf(root->GetId()), std::vector<uint32_t>{80000003});
    // This also ends the self binding made by BindAll: the same key now raises nothing on the
    // sink.
    input->UnbindEvent(EVT_KEY_DOWN);
    seen.clear();
    input->OnKeyDown(0x20, 1, 0);
    EXPECT_EQ(NsOf(sink), Ns{});
    // The return value is the previous sink, not the new one.
    EXPECT_EQ(input->SetEventSink(0), sink->GetId());
}

TEST_F(InputTest, WithoutTheSceneNothingIsRaisedAndPointsStayInWindowCoordinates) {
    ASSERT_EQ(core->UnloadModule(MODULE_OBJECT), AURELON_RETURN_OK);
    // Cleared so that nothing later reaches the unloaded module through this pointer.
    scene = nullptr;
    input->OnMouseMove(120, 130, 0);
    input->OnLButtonDown(120, 130, 0);
    input->OnLButtonUp(120, 130, 0);
    input->OnKeyDown(1, 1, 0);
    EXPECT_EQ(input->GetState().x, 120);
    EXPECT_EQ(input->SetFocusObject(5), 0u);
    input->SetModalObject(5);
    // Being set as the modal object is not enough: without the scene, object 5 cannot be found, so
    // it takes no input.
    EXPECT_FALSE(input->IsInputAllowed(5));
    for (int i = 0; i < 5; ++i) Step(101);
}

// A click whose handler removes the clicked object (its owner closes it at once): the rest of
// the handler and the later events of that click must not reach freed memory.
class Closing : public Probe {
public:
    using Probe::Probe;
    uint32_t HandleEvent(const ObjectEvent* ev) override {
        // The removal runs while this object's own handler is on the stack. Refresh, MoveBy and
        // the base call below still use the object, so its memory has to last until the handler
        // returns.
        if (ev->code == EVT_CLICK && owner) owner->RemoveObject(this, false);
        // Keeps working on itself after the handler, as the base's handling does.
        Refresh();
        MoveBy(0, 0);
        // The log entry is made in this call, after the removal, which is why the expected list
        // still ends with the click (7).
        return Probe::HandleEvent(ev);
    }
    // Stays null until the test sets it; until then a click is handled as by a plain Probe.
    SceneObject* owner = nullptr;
};

TEST_F(InputTest, AClickOnAnObjectItsOwnerRemovesInTheHandler) {
    auto* c = new Closing(&seen);
    c->MoveTo(600, 400);
    c->SetSize(20, 20);
    c->Activate();
    scene->AddObject(c, root);
    BindAll(c);
    c->owner = root;
    // Taken now because c may not be used once the click has been delivered; later checks go by
    // this number.
    const uint32_t id = c->GetId();
    Hover(600, 400);
    input->OnLButtonDown(600, 400, 0);
    input->OnLButtonUp(600, 400, 0);  // posts click, button up and the tracking's move
    input->OnMouseMove(601, 400, 0);
    Settle();
    Step(101);
    Step(101);  // the update's re-check lets go of the gone object
    EXPECT_EQ(scene->FindObject(id), nullptr);
    Ns got;
    for (const Seen& s : seen)
        if (s.id == id) got.push_back(static_cast<int>(s.code - EVT_BASE));
    EXPECT_EQ(got, (Ns{5, 6, 7}));  // nothing after the click that removed it
    EXPECT_EQ(input->GetPointerObject(), 0u);

    // The same through a timed event and through a direct send.
    auto* d = new Closing(&seen);
    scene->AddObject(d, root);
    d->owner = root;
    const ObjectEvent click = MakeObjectEvent(d->GetId(), EVT_CLICK, 0, 0);
    // The object removes itself at the first delivery, so the repeats after it address an id that
    // is gone.
    root->RepeatEvent(10, 3, &click);
    for (int i = 0; i < 5; ++i) Step(31);
    auto* e = new Closing(&seen);
    scene->AddObject(e, root);
    e->owner = root;
    const uint32_t eId = e->GetId();
    const ObjectEvent direct = MakeObjectEvent(eId, EVT_CLICK, 0, 0);
    // No Settle is needed: with a direct send the object has already left the scene when the call
    // returns.
    root->SendEvent(&direct);
    EXPECT_EQ(scene->FindObject(eId), nullptr);
}

TEST_F(InputTest, EventsStillQueuedWhenTheInputModuleGoesAreNotDelivered) {
    Hover(100, 100);
    // Nothing settles between this click and the unload, so its events are still waiting in the
    // queue when the module goes.
    input->OnLButtonDown(100, 100, 0);
    input->OnLButtonUp(100, 100, 0);
    ASSERT_EQ(core->UnloadModule(MODULE_INPUT), AURELON_RETURN_OK);  // its pools go with it
    input = nullptr;
    Settle();
    EXPECT_EQ(NsOf(a), Ns{});
}

TEST_F(InputTest, ADraggableObjectFollowsTheDrag) {
    Probe* d = AddProbe(600, 400, 20, 20);
    d->SetDraggable(true);
    Hover(600, 400);
    input->OnLButtonDown(600, 400, 0);
    input->OnMouseMove(610, 395, 0);
    input->OnMouseMove(650, 380, 0);
    input->OnLButtonUp(650, 380, 0);
    Settle();
    // The object moves by the pointer's deltas, 10 and then 40 in x, -5 and then -15 in y: 600 +
    // 50 = 650 and 400 - 20 = 380.
    EXPECT_EQ(d->GetX(), 650.0);
    EXPECT_EQ(d->GetY(), 380.0);
    // The moves are delivered after the release's tracking; the next update finds it again.
    Step(101);
    Step(101);
    EXPECT_EQ(input->GetPointerObject(), d->GetId());
}

TEST_F(InputTest, GetInputStateCopiesTheWholeState) {
    input->OnMouseMove(100, 100, 0);
    InputState out;
    // Returns the pointer it was given, so null in gives null back and nothing is written.
    EXPECT_EQ(input->GetInputState(&out), &out);
    EXPECT_EQ(out.x, 100);
    EXPECT_EQ(out.pointerObject, a->GetId());
    EXPECT_EQ(input->GetInputState(nullptr), nullptr);
}

}  // namespace
