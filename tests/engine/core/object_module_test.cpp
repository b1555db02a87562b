// The scene: registration and ids, lookups, hit tests, draw order, event delivery, removal,
// dirty rectangles and the draw lists the paint module gets.
#include <algorithm>

#include "engine/kernel/memory_pool.h"
#include "engine/core/scene_fixture.h"

namespace {

using Rects = std::vector<EntityRect>;

TEST_F(SceneTest, ObjectsGetRisingIdsDepthsAndTheirAreaDirty) {
    // Positions are centres: a box of 20 by 10 at (100, 100) covers 90 to 110 across and 95 to 105
    // down, which is the dirty rectangle checked below.
    Box* a = Add(100, 100, 20, 10);
    Box* b = Add(400, 300, 40, 40);
    EXPECT_EQ(a->GetId(), 1u);
    EXPECT_EQ(b->GetId(), 2u);
    // Depths start far below 0 and rise by 1 with each object, so a later object lies in front of
    // an earlier one until someone changes it.
    EXPECT_DOUBLE_EQ(a->GetZ(), -9999.0);
    EXPECT_DOUBLE_EQ(b->GetZ(), -9998.0);
    EXPECT_EQ(scene->GetObjectCount(), 2u);
    EXPECT_EQ(scene->FindObject(2), b);
    EXPECT_EQ(scene->FindObject(3), nullptr);
    EXPECT_EQ(scene->GetDirtyRects(), (Rects{{90, 95, 110, 105}, {380, 280, 420, 320}}));
    EXPECT_EQ(a->GetScene(), scene);
    // The greatest depth is -9998 here, but the answer stops at 0. BringToTop goes one above that
    // answer, which gives 1 and puts a before everything added normally.
    EXPECT_DOUBLE_EQ(scene->GetTopDepth(0), 0.0) << "never below 0";
    a->BringToTop();
    EXPECT_DOUBLE_EQ(a->GetZ(), 1.0);
    EXPECT_DOUBLE_EQ(scene->GetTopDepth(0), 1.0);
}

TEST_F(SceneTest, FindByNameAnswersTheFirstAddedAndFocusFollowsOwners) {
    Box* a = Add(10, 10, 4, 4);
    Box* b = Add(10, 10, 4, 4);
    Box* c = Add(10, 10, 4, 4);
    // Two objects may share a name; the lookup then gives the one added first, here b.
    b->SetName("twin");
    c->SetName("twin");
    EXPECT_EQ(scene->FindObjectByName("twin"), b);
    EXPECT_EQ(scene->FindObjectByName("none"), nullptr);
    EXPECT_EQ(scene->FindObjectByName(nullptr), nullptr);

    a->SetFocusable(true);
    // Builds the chain c, owned by b, owned by a. The search climbs from the given object, itself
    // included, to the first focusable one.
    a->AttachComponent(b, 0);
    b->AttachComponent(c, 0);
    EXPECT_EQ(scene->FindFocusTarget(c->GetId()), a->GetId());
    EXPECT_EQ(scene->FindFocusTarget(a->GetId()), a->GetId());
    a->SetFocusable(false);
    // With nobody in the chain focusable the answer is 0, the same as for an unknown id.
    EXPECT_EQ(scene->FindFocusTarget(c->GetId()), 0u);
    EXPECT_EQ(scene->FindFocusTarget(99), 0u);
}

TEST_F(SceneTest, HitTestPicksLayerThenDepthThenDrawOrder) {
    Box* low = Add(100, 100, 40, 40);
    Box* high = Add(100, 100, 40, 40);
    Box* other = Add(300, 300, 40, 40);
    // Objects take part in hit tests only with input enabled, so without this every test below
    // would give null.
    for (Box* b : {low, high, other}) b->SetInputEnabled(true);
    EXPECT_EQ(scene->HitTest(100, 100), high) << "same layer: greater depth";
    high->SetZ(low->GetZ());
    // Changes of depth or layer are followed by Refresh, which puts the object at its new place in
    // the order.
    high->Refresh();
    EXPECT_EQ(scene->HitTest(100, 100), low) << "equal layer and depth: drawn first";
    low->SetLayer(5);
    low->Refresh();
    high->SetZ(100);
    high->Refresh();
    EXPECT_EQ(scene->HitTest(100, 100), low) << "higher layer beats depth";
    // This flag and the input switch below work at once, without a Refresh: they only leave the
    // object out of the test and do not move it in the order.
    low->AddFlags(EF_NO_HIT);
    EXPECT_EQ(scene->HitTest(100, 100), high);
    high->SetInputEnabled(false);
    EXPECT_EQ(scene->HitTest(100, 100), nullptr);
    EXPECT_EQ(scene->HitTest(300, 300), other);
    EXPECT_EQ(scene->HitTest(500, 500), nullptr);

    // Window coordinates are scene coordinates minus the view's top-left.
    scene->SetViewCentre(500, 300);
    EXPECT_EQ(scene->HitTest(200, 300), other);
    EXPECT_EQ(scene->HitTest(300, 300), nullptr);

    // The depth floor: objects at or below it are not hit.
    scene->SetHitDepthFloor(1e9);
    EXPECT_EQ(scene->HitTest(200, 300), nullptr);
}

TEST_F(SceneTest, HiddenOrInactiveObjectsStayOutOfTheDrawOrderUntilRefreshed) {
    auto* hidden = new Box(&log, 100, 100, 20, 20);
    // Hidden and inactive are set before AddObject, so the adding itself must neither mark an area
    // dirty nor enter the draw order.
    hidden->Show(false);
    hidden->SetInputEnabled(true);
    auto* inactive = new Box(&log, 200, 100, 20, 20);
    inactive->Deactivate();
    scene->AddObject(hidden, nullptr);
    scene->AddObject(inactive, nullptr);
    EXPECT_TRUE(scene->GetDirtyRects().empty());
    EXPECT_EQ(scene->GetDrawIndex(hidden->GetId()), -1) << "no elements: the count - 1";
    EXPECT_EQ(scene->HitTest(100, 100), nullptr);
    // A full redraw still sends a frame when there is nothing to draw, so the frame count goes up
    // with an empty picture list.
    scene->RedrawAll();
    ASSERT_EQ(paint->frames.size(), 1u);
    EXPECT_TRUE(paint->frames[0].pictures.empty());

    hidden->Show(true);
    // Show and Activate alone do not enter the object in the order; the Refresh after them does,
    // and only then can it be hit or drawn.
    hidden->Refresh();
    inactive->Activate();
    inactive->Refresh();
    EXPECT_EQ(scene->HitTest(100, 100), hidden);
    scene->RedrawAll();
    ASSERT_EQ(paint->frames.size(), 2u);
    EXPECT_EQ(paint->frames[1].pictures, (std::vector<PictureHandle*>{hidden->GetPicture(), inactive->GetPicture()}));
}

TEST_F(SceneTest, DrawOrderIsLayerThenDepthThenId) {
    Box* a = Add(50, 50, 10, 10);
    Box* b = Add(60, 50, 10, 10);
    Box* c = Add(70, 50, 10, 10);
    Box* d = Add(80, 50, 10, 10);
    c->SetLayer(2);
    c->Refresh();
    // The depths are now a 0.5, b -9998, c -9997 and d -9998. Layer comes first, so c is last in
    // spite of its low depth, giving the order b, d, a, c.
    a->SetZ(0.5);
    a->Refresh();
    d->SetZ(b->GetZ());
    d->Refresh();
    EXPECT_TRUE(scene->IsDrawOrderSorted());
    // b and d share layer and depth: the lower id first; a in front of both; c on top.
    EXPECT_EQ(scene->GetDrawIndex(b->GetId()), -1);
    EXPECT_EQ(scene->GetDrawIndex(d->GetId()), 0);
    EXPECT_EQ(scene->GetDrawIndex(a->GetId()), 1);
    EXPECT_EQ(scene->GetDrawIndex(c->GetId()), 2);
    scene->RedrawAll();
    ASSERT_EQ(paint->frames.size(), 1u);
    EXPECT_EQ(paint->frames[0].pictures,
              (std::vector<PictureHandle*>{b->GetPicture(), d->GetPicture(), a->GetPicture(), c->GetPicture()}));
}

TEST_F(SceneTest, SendAnswersAtOncePostWaitsForTheNextUpdate) {
    Box* sender = Add(10, 10, 4, 4);
    Box* target = Add(20, 20, 4, 4);
    ObjectEvent ev = MakeObjectEvent(target->GetId(), 80000001, 5, 6);
    // Sending runs the target's handler inside the call, so its answer comes back and the log has
    // the entry before the next line.
    EXPECT_EQ(sender->SendEvent(&ev), 7u) << "the target's own answer";
    ASSERT_EQ(log.handled.size(), 1u);

    sender->PostEvent(&ev);
    ev.code = 80000002;  // the caller's record may be reused at once
    sender->PostEvent(&ev);
    EXPECT_EQ(log.handled.size(), 1u);
    Step();
    // Log entries are pairs of object id and code. The first is from the send; the two posted ones
    // follow in posting order, each with the code it had when posted.
    EXPECT_EQ(log.handled, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 80000001}, {2, 80000001}, {2, 80000002}}));
    ev.target = 99;
    EXPECT_EQ(sender->SendEvent(&ev), 0u) << "no such object";
}

TEST_F(SceneTest, PostingToAnObjectRemovedBeforeTheUpdateDeliversNothing) {
    Box* sender = Add(10, 10, 4, 4);
    Box* target = Add(20, 20, 4, 4);
    // Works off whatever adding the boxes left waiting, so that the pool count taken next changes
    // only through the posted event.
    Step();
    const int64_t inUse = GetPoolBytesInUse();
    ObjectEvent ev = MakeObjectEvent(target->GetId(), 80000001, 0, 0);
    sender->PostEvent(&ev);
    EXPECT_GT(GetPoolBytesInUse(), inUse);
    // The target is looked up at delivery, not at posting, so the queued copy finds nobody and has
    // to be released without a handler running.
    scene->RemoveObject(target->GetId());
    Step();
    EXPECT_TRUE(log.handled.empty());
    EXPECT_EQ(GetPoolBytesInUse(), inUse) << "the copy went back to the pool";

    // A notification's block that reaches nobody is freed (the sanitizer reports a leak otherwise),
    // whether the target went or the posted copy is dropped unhandled.
    Box* gone = Add(30, 30, 4, 4);
    // A notify event carries a malloc block in its first value, and the block goes along with the
    // event: whoever ends the event must also free the block.
    ObjectEvent note = MakeObjectEvent(gone->GetId(), EVT_NOTIFY, reinterpret_cast<intptr_t>(std::malloc(16)), 0);
    sender->PostEvent(&note);
    scene->RemoveObject(gone->GetId());
    Step();
    ObjectEvent dropped =
        MakeObjectEvent(sender->GetId(), EVT_NOTIFY_2, reinterpret_cast<intptr_t>(std::malloc(16)), 0);
    sender->PostEvent(&dropped);
    // No Step comes before this, so the event is still waiting and the shutdown path has to
    // release both the copy and its block.
    core.reset();  // unloads the scene with the copy still queued
}

TEST_F(SceneTest, RemovalNowOrByPostedMessageAndFromInsideAHandler) {
    Box* a = Add(100, 100, 20, 20);
    Box* b = Add(200, 100, 20, 20);
    Box* c = Add(300, 100, 20, 20);
    Box* part = Add(300, 100, 4, 4);
    // The part gets id 4 and is never removed by name or id below; it goes only through its owner.
    c->AttachComponent(part, CF_REMOVE_WITH_OWNER);
    Step();
    paint->frames.clear();

    scene->RemoveObject(a->GetId());
    // A direct removal destroys the object within the call, while the posted ones below wait for
    // the next update.
    EXPECT_EQ(log.destroyed, std::vector<uint32_t>{1});
    EXPECT_EQ(scene->FindObject(1), nullptr);
    EXPECT_EQ(scene->GetDirtyRects(), (Rects{{90, 90, 110, 110}})) << "its area is redrawn";
    scene->RemoveObject(1);  // unknown now: nothing

    // The message holds the object's address. When the second one is handled the object is already
    // destroyed, and nothing may come of it.
    core->PostMessage(MODULE_OBJECT, OBJMSG_REMOVE_OBJECT, reinterpret_cast<intptr_t>(b), 0);
    core->PostMessage(MODULE_OBJECT, OBJMSG_REMOVE_OBJECT, reinterpret_cast<intptr_t>(b), 0);  // gone by then
    EXPECT_NE(scene->FindObject(2), nullptr);
    // A handler removing another object (and, through it, its component) while it runs.
    Box* d = Add(400, 100, 4, 4);
    // Runs while the scene is in the middle of delivering to d, so removing others must not upset
    // that delivery.
    d->onEvent = [&](const ObjectEvent*) { scene->RemoveObject(c->GetId()); };
    ObjectEvent ev = MakeObjectEvent(d->GetId(), 80000001, 0, 0);
    d->PostEvent(&ev);
    Step();
    EXPECT_EQ(scene->FindObject(2), nullptr);
    EXPECT_EQ(scene->FindObject(3), nullptr);
    EXPECT_EQ(scene->FindObject(4), nullptr) << "component removed with its owner";
    EXPECT_EQ(scene->GetObjectCount(), 1u);
    // The boxes a, b and c each cover 90 to 110 down, so their areas join into one from 90 to 310
    // across. The area of d covers 98 to 102 down and stays apart.
    ASSERT_EQ(paint->frames.size(), 1u);
    // The three removed areas share a row and merge; d's own area came later.
    EXPECT_EQ(paint->frames[0].rects, (Rects{{90, 90, 310, 110}, {398, 98, 402, 102}}));
}

TEST_F(SceneTest, DirtyRectanglesMergeByTheRules) {
    // Two areas join when they share left and right, or top and bottom, and the union takes in the
    // gap between them. In the case of the first match, the new area shares a column with the
    // second entry and a row with the third; it joins the second, and the third stays as it is.
    struct Case {
        const char* name;
        Rects before;
        EntityRect added;
        Rects after;
    } cases[] = {
        {"first one", {}, {10, 10, 20, 20}, {{10, 10, 20, 20}}},
        {"inside an entry adds nothing", {{10, 10, 50, 50}}, {20, 20, 30, 30}, {{10, 10, 50, 50}}},
        {"covering an entry replaces it", {{20, 20, 30, 30}}, {10, 10, 50, 50}, {{10, 10, 50, 50}}},
        {"same column far below: union", {{10, 10, 20, 20}}, {10, 300, 20, 310}, {{10, 10, 20, 310}}},
        {"same row: union", {{10, 10, 20, 20}}, {500, 10, 600, 20}, {{10, 10, 600, 20}}},
        {"unrelated: appended", {{10, 10, 20, 20}}, {30, 30, 40, 45}, {{10, 10, 20, 20}, {30, 30, 40, 45}}},
        {"first matching entry only",
         {{0, 0, 5, 5}, {10, 10, 20, 20}, {30, 30, 40, 40}},
         {10, 30, 20, 40},
         {{0, 0, 5, 5}, {10, 10, 20, 40}, {30, 30, 40, 40}}},
        {"clipped to the view", {}, {-50, -50, 10, 10}, {{0, 0, 10, 10}}},
        {"outside the view: nothing", {}, {900, 10, 950, 20}, {}},
        {"empty: nothing", {}, {10, 10, 10, 20}, {}},
    };
    for (const Case& c : cases) {
        // A minimised window would postpone the redraw and keep the list, so the query says no
        // before the list is emptied for each case.
        scene->SetMinimisedQuery([] { return false; });
        scene->Redraw();  // empties the list
        for (const EntityRect& r : c.before) scene->AddDirtyRect(r);
        // The earlier areas are added by the same rules, so this makes sure they did not join
        // among themselves before the real step.
        ASSERT_EQ(scene->GetDirtyRects(), c.before) << c.name;
        scene->AddDirtyRect(c.added);
        EXPECT_EQ(scene->GetDirtyRects(), c.after) << c.name;
    }
}

TEST_F(SceneTest, OneRedrawListsWhatMeetsTheDirtyAreaBackToFront) {
    Box* mover = Add(100, 100, 20, 10);
    Box* under = Add(300, 100, 30, 30);
    Box* elsewhere = Add(600, 500, 20, 20);
    Box* invisible = Add(200, 100, 20, 10, nullptr, false);
    (void)invisible;
    // Sends the frame caused by adding the boxes; it is then cleared so that the next frame shows
    // the move alone.
    Step();
    ASSERT_EQ(paint->frames.size(), 1u);
    paint->frames.clear();

    // The old area runs from 90 to 110 and the new one from 290 to 310 with the same top and
    // bottom, so they join. The joined area also crosses the picture-less box at 200, which tests
    // that it is passed over.
    mover->MoveTo(300, 100);
    mover->Refresh();
    Step();
    ASSERT_EQ(paint->frames.size(), 1u);
    const CapturePaint::Frame& f = paint->frames[0];
    EXPECT_EQ(f.rects, (Rects{{90, 95, 310, 105}})) << "old and new areas share a row";
    // The picture-less object meets the area but has nothing to draw; the far one is not listed.
    EXPECT_EQ(f.pictures, (std::vector<PictureHandle*>{mover->GetPicture(), under->GetPicture()}));
    (void)elsewhere;
    Step();
    EXPECT_EQ(paint->frames.size(), 1u) << "nothing dirty: nothing sent";

    // A moved view: rectangles and item positions are relative to its top-left.
    scene->SetViewCentre(500, 300);
    Step();  // a view change redraws everything in view
    paint->frames.clear();
    // In scene terms the old and new areas join to {290, 95, 310, 155}; less the view's top-left
    // (100, 0) that is the rectangle below.
    mover->MoveBy(0, 50);
    mover->Refresh();
    Step();
    ASSERT_EQ(paint->frames.size(), 1u);
    EXPECT_EQ(paint->frames[0].rects, (Rects{{190, 95, 210, 155}}));
    ASSERT_EQ(paint->frames[0].pictures.size(), 2u);
    EXPECT_EQ(paint->frames[0].pictures[0], mover->GetPicture());
    EXPECT_DOUBLE_EQ(paint->frames[0].geometry[0].x, 200.0);
    EXPECT_DOUBLE_EQ(paint->frames[0].geometry[0].y, 150.0);
    // The frame gives the view by its centre, though the rectangles and positions are measured
    // from its corner.
    EXPECT_EQ(paint->frames[0].viewX, 500);
}

TEST_F(SceneTest, ObjectsBetweenSeparateDirtyRectanglesAreNotListed) {
    Box* left = Add(100, 100, 20, 10);
    Box* right = Add(700, 500, 20, 10);
    Box* between = Add(400, 300, 40, 40);
    // Covers 705 to 745 across and so overlaps the right rectangle, which ends at 710, although
    // this box did not move.
    Box* nearRight = Add(725, 500, 40, 10);
    Box* turned = Add(100, 130, 20, 20);
    // Upright, this box would begin at 120 down, clear of the left rectangle's end at 109; only
    // the turned test brings it into the list.
    turned->SetAngle(45);
    turned->Refresh();
    Step();
    paint->frames.clear();

    // A move of 4 down makes the old and new areas share a column, so each box leaves one
    // rectangle 14 high. The two are in different rows and columns and stay apart, with the box in
    // the middle between them.
    left->MoveBy(0, 4);
    left->Refresh();
    right->MoveBy(0, 4);
    right->Refresh();
    Step();
    ASSERT_EQ(paint->frames.size(), 1u);
    const CapturePaint::Frame& f = paint->frames[0];
    EXPECT_EQ(f.rects, (Rects{{90, 95, 110, 109}, {690, 495, 710, 509}}));
    // The turned one is tested as its turned enclosing square, whose corner reaches the left
    // rectangle though its upright bounds do not; the one in the middle meets neither.
    EXPECT_EQ(f.pictures, (std::vector<PictureHandle*>{left->GetPicture(), right->GetPicture(), nearRight->GetPicture(),
                                                       turned->GetPicture()}));
    (void)between;
}

TEST_F(SceneTest, MinimisedWindowPostponesDrawingAndFullRedrawListsAll) {
    bool minimised = true;
    scene->SetMinimisedQuery([&] { return minimised; });
    Box* a = Add(100, 100, 20, 20);
    Add(700, 500, 20, 20);
    // Dirty areas go on gathering while minimised. Five moves of 1 widen the area from 90 to 110
    // across to 90 to 115, and it comes out as one frame once the window is back.
    for (int i = 0; i < 5; ++i) {
        a->MoveBy(1, 0);
        a->Refresh();
        Step();
    }
    EXPECT_TRUE(paint->frames.empty());
    minimised = false;
    Step();
    ASSERT_EQ(paint->frames.size(), 1u);
    EXPECT_EQ(paint->frames[0].rects, (Rects{{90, 90, 115, 110}, {690, 490, 710, 510}}));

    // In this mode one refreshed object is enough to send the whole view, so the box that did not
    // change is listed too.
    scene->SetFullRedraw(true);
    a->Refresh();
    Step();
    ASSERT_EQ(paint->frames.size(), 2u);
    EXPECT_EQ(paint->frames[1].rects, (Rects{{0, 0, 800, 600}}));
    EXPECT_EQ(paint->frames[1].pictures.size(), 2u);
}

TEST_F(SceneTest, DeliverAndReleaseMessagesAndRedrawAll) {
    Box* a = Add(100, 100, 20, 20);
    // Static because the release function below must be a plain function pointer and can capture
    // nothing; it is reset so that a repeated run starts from 0.
    static int released = 0;
    released = 0;
    auto* ev = new ObjectEvent(MakeObjectEvent(a->GetId(), 80000003, 0, 0));
    // The second value names a function that takes over the event after delivery and has to free
    // it. The next message passes 0, and then the event is left to the scene.
    scene->OnMessage(OBJMSG_DELIVER_AND_RELEASE, reinterpret_cast<intptr_t>(ev),
                     reinterpret_cast<intptr_t>(+[](intptr_t, ObjectEvent* e, intptr_t) {
                         ++released;
                         delete e;
                     }));
    EXPECT_EQ(released, 1);
    scene->OnMessage(OBJMSG_DELIVER_AND_RELEASE,
                     reinterpret_cast<intptr_t>(new ObjectEvent(MakeObjectEvent(a->GetId(), 80000004, 0, 0))), 0);
    EXPECT_EQ(log.handled, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 80000003}, {1, 80000004}}));
    core->PostMessage(MODULE_OBJECT, OBJMSG_REDRAW_ALL, 0, 0);
    Step();
    ASSERT_FALSE(paint->frames.empty());
    EXPECT_EQ(paint->frames.back().rects, (Rects{{0, 0, 800, 600}}));
}

TEST_F(SceneTest, WithoutAPaintModuleNothingIsListedAndTheDirtyAreaIsDropped) {
    // The scene must manage when its receiver is gone: the dirty list is emptied all the same, so
    // it does not grow with each step.
    ASSERT_EQ(core->UnloadModule(MODULE_PAINT), AURELON_RETURN_OK);
    const int64_t inUse = GetPoolBytesInUse();
    Add(100, 100, 20, 20);
    EXPECT_FALSE(scene->GetDirtyRects().empty());
    Step();
    EXPECT_TRUE(scene->GetDirtyRects().empty());
    // Nothing taken from the pool for a draw list may remain, since no paint module is there to
    // give it back.
    EXPECT_EQ(GetPoolBytesInUse(), inUse);
}

// Module 1005 as the scene sees it: takes back its input events.
class InputDouble : public EngineModule {
public:
    uint32_t GetId() override { return MODULE_INPUT; }
    const char* GetName() override { return "InputModule"; }
    void Update() override { ProcessMessages(); }
    int32_t OnMessage(uint32_t message, intptr_t p1, intptr_t) override {
        if (message == INPUTMSG_FREE_EVENT) {
            // The address is kept as a number and only compared later, since the event behind it
            // is deleted on the next line.
            freed.push_back(p1);
            delete reinterpret_cast<ObjectEvent*>(p1);
        }
        return 0;
    }
    std::vector<intptr_t> freed;
};

TEST_F(SceneTest, InputEventsGoBackToTheInputModuleDeliveredOrDropped) {
    Box* a = Add(100, 100, 20, 20);
    auto* input = new InputDouble;
    ASSERT_EQ(core->LoadModule(input, true, false), AURELON_RETURN_OK);
    auto* handled = new ObjectEvent(MakeObjectEvent(a->GetId(), 80000005, 0, 0));
    auto* dropped = new ObjectEvent(MakeObjectEvent(a->GetId(), 80000006, 0, 0));
    // The two ways an input event can end: delivered to its target, or dropped from the queue
    // through ReleaseMessage. Both must send it back by message, because the input module made it
    // and frees it.
    scene->OnMessage(OBJMSG_DELIVER_INPUT, reinterpret_cast<intptr_t>(handled), 0);
    scene->ReleaseMessage(ModuleMessage{MODULE_OBJECT, OBJMSG_DELIVER_INPUT, reinterpret_cast<intptr_t>(dropped), 0});
    // The returned events wait in the input module's queue until its update runs, so the list is
    // empty before this step.
    Step();
    EXPECT_EQ(input->freed,
              (std::vector<intptr_t>{reinterpret_cast<intptr_t>(handled), reinterpret_cast<intptr_t>(dropped)}));
    // Only the delivered event reached a handler; the dropped one was given back without being
    // handled.
    EXPECT_EQ(log.handled, (std::vector<std::pair<uint32_t, uint32_t>>{{a->GetId(), 80000005}}));
}

}  // namespace
