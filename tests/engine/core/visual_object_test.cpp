/*
 * Checks scene objects that stand in front of another entity, a layout object, and the object that
 * chooses the mouse cursor. The visual tests put the outer object and its inner entity at
 * different places with different sizes, so each number read back tells which of the two answered.
 * Connection flags passed to SetInner decide what is forwarded. Handled events go into the
 * fixture's shared log, and the cursor tests compare handles with those recorded by the fixture's
 * windows object, clearing that record before the step they measure.
 */
#include "engine/core/visual_object.h"

#include <gtest/gtest.h>

#include "engine/core/cursor_object.h"
#include "engine/core/engine_fixture.h"
#include "engine/core/layout_object.h"

namespace {

class Visual : public VisualObject {
public:
    explicit Visual(std::vector<Seen>* log) : m_log(log) {}
    // Logs before the base class handles the event, so an entry exists whatever the base does with
    // it. The log belongs to the fixture and is just pointed to here.
    uint32_t HandleEvent(const ObjectEvent* ev) override {
        m_log->push_back({GetId(), ev->code, {}});
        return VisualObject::HandleEvent(ev);
    }

private:
    std::vector<Seen>* m_log;
};

class VisualTest : public EngineTest {
protected:
    // Position, size and activation are set before the object joins the scene under root. The
    // tests do not delete it afterwards.
    Visual* AddVisual(double x, double y, double w, double h) {
        auto* v = new Visual(&seen);
        v->MoveTo(x, y);
        v->SetSize(w, h);
        v->Activate();
        scene->AddObject(v, root);
        return v;
    }
    SceneEntity* AddInner(double x, double y, double w, double h) {
        SceneEntity* e = root->CreateEntity();
        e->MoveTo(x, y);
        e->SetSize(w, h);
        e->Activate();
        return e;
    }
};

TEST_F(VisualTest, WithoutAnInnerEntityItIsAPlainSceneObject) {
    Visual* v = AddVisual(50, 60, 20, 10);
    EXPECT_EQ(v->GetType(), OBJTYPE_VISUAL);
    // Without an inner entity the object names itself, so callers get a usable pointer instead of
    // null.
    EXPECT_EQ(v->GetInner(), v);
    v->SetInputEnabled(true);
    EXPECT_TRUE(v->IsInputEnabled());
    v->AddFlags(EF_FOCUSABLE);
    EXPECT_TRUE(v->GetFlags() & EF_FOCUSABLE);
    EXPECT_EQ(v->GetX(), 50.0);
    // Positions are centres: x 50 plus half of the width 20 gives 60.
    EXPECT_EQ(v->GetRight(), 60.0);
    EXPECT_TRUE(v->HitTest(50, 60));
}

TEST_F(VisualTest, QuestionsAnswerTheInnerEntityOnlyWhereItFollows) {
    Visual* v = AddVisual(50, 60, 20, 10);
    SceneEntity* e = AddInner(200, 300, 40, 30);
    v->SetInner(e, CF_MOVE);
    EXPECT_EQ(v->GetInner(), e);
    EXPECT_EQ(e->GetOwner(), v);
    EXPECT_TRUE(v->IsHitTransparent());
    EXPECT_EQ(v->GetX(), 200.0);
    EXPECT_EQ(v->GetY(), 300.0);
    EXPECT_EQ(v->GetWidth(), 20.0);   // no CF_EXTENT: its own
    EXPECT_TRUE(v->HitTest(50, 60));  // its own test
    EXPECT_FALSE(v->HitTest(200, 300));

    Visual* w = AddVisual(50, 60, 20, 10);
    SceneEntity* f = AddInner(200, 300, 40, 30);
    w->SetInner(f, CF_MOVE | CF_SIZE);
    // The inner entity spans 200 - 40/2 = 180 to 220. With these flags the left edge is 180 but
    // the right edge is the object's own 50 + 20/2 = 60, so left lies beyond right and the two
    // must not be subtracted to get a width.
    EXPECT_EQ(w->GetLeft(), 180.0);  // the inner entity's left edge
    EXPECT_EQ(w->GetRight(), 60.0);  // but its own right edge
    // Setting the same entity again replaces its flags. With CF_EXTENT the right edge and the hit
    // test follow the inner entity too.
    w->SetInner(f, CF_MOVE | CF_EXTENT);
    EXPECT_TRUE(w->HitTest(200, 300));
    EXPECT_EQ(w->GetRight(), 220.0);
}

TEST_F(VisualTest, FlagsLayerInputAndComponentsGoToTheInnerEntity) {
    Visual* v = AddVisual(50, 60, 20, 10);
    SceneEntity* e = AddInner(200, 300, 40, 30);
    v->SetInner(e, CF_MOVE);
    v->SetInputEnabled(true);
    EXPECT_TRUE(e->IsInputEnabled());
    EXPECT_TRUE(v->IsInputEnabled());
    v->SetLayer(7);
    EXPECT_EQ(e->GetLayer(), 7u);
    EXPECT_EQ(v->GetLayer(), 7u);
    SceneEntity* c = root->CreateEntity();
    v->AttachComponent(c, CF_MOVE);
    // The component is handed on, so its owner is the inner entity, yet the visual object still
    // finds its flags by id.
    EXPECT_EQ(c->GetOwner(), e);
    EXPECT_EQ(v->GetComponentFlags(c->GetId()), static_cast<uint32_t>(CF_MOVE));
    // SetInner adds CF_INPUT_BINDINGS to the flags it was given, which ties input on the inner
    // entity to bindings made on the outer object.
    EXPECT_EQ(v->GetComponentFlags(e->GetId()), CF_MOVE | CF_INPUT_BINDINGS);
}

TEST_F(VisualTest, ASecondInnerEntityReplacesTheFirst) {
    Visual* v = AddVisual(50, 60, 20, 10);
    SceneEntity* a = AddInner(1, 1, 1, 1);
    SceneEntity* b = AddInner(2, 2, 2, 2);
    v->SetInner(a, CF_MOVE);
    v->SetInner(b, CF_MOVE);
    EXPECT_EQ(v->GetInner(), b);
    EXPECT_EQ(a->GetOwner(), nullptr);
    // The count stays at one because the first entity is detached, not kept beside the second.
    EXPECT_EQ(v->GetComponents().size(), 1u);
    EXPECT_EQ(v->GetX(), 2.0);
}

TEST_F(VisualTest, AnInnerEntityRemovedFromTheSceneIsForgotten) {
    Visual* v = AddVisual(50, 60, 20, 10);
    SceneEntity* e = AddInner(200, 300, 40, 30);
    v->SetInner(e, CF_MOVE);
    root->RemoveObject(e, false);
    EXPECT_EQ(v->GetInner(), v);
    EXPECT_EQ(v->GetX(), 50.0);
    // No expectation follows: the call just has to get through without reaching for the removed
    // entity.
    v->SetInputEnabled(false);
}

TEST_F(VisualTest, EnablingWithNotifyTellsItsOwnHandler) {
    Visual* v = AddVisual(50, 60, 20, 10);
    SceneEntity* e = AddInner(200, 300, 40, 30);
    v->SetInner(e, CF_MOVE);
    // Enabled first, so that the check below sees a real change made through the visual object.
    e->SetInputEnabled(true);
    // The switch itself lands on the inner entity, but the event goes to the visual object's
    // handler.
    v->SetInputEnabledNotify(false);
    EXPECT_FALSE(e->IsInputEnabled());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().id, v->GetId());
    EXPECT_EQ(seen.back().code, EVT_DISABLED);
    v->SetInputEnabledNotify(true);
    EXPECT_EQ(seen.back().code, EVT_ENABLED);
}

TEST_F(VisualTest, AClickOnTheInnerEntityRaisesTheBindingsMadeOnTheVisualObject) {
    Visual* v = AddVisual(50, 60, 20, 10);
    SceneEntity* e = AddInner(200, 300, 40, 30);
    v->SetInner(e, CF_MOVE | CF_EXTENT);
    v->SetInputEnabled(true);
    // The binding is made on the outer object while the mouse hits the inner one; root must get
    // the bound code exactly once.
    v->BindEvent(EVT_CLICK, root->GetId(), 80000009, 0, 0);
    input->OnMouseMove(200, 300, 0);
    input->OnLButtonDown(200, 300, 0);
    input->OnLButtonUp(200, 300, 0);
    Settle();
    EXPECT_EQ(input->GetPointerObject(), e->GetId());
    EXPECT_EQ(CodesOf(root->GetId()), std::vector<uint32_t>{80000009});
}

class Layout : public LayoutObject {
public:
    void OnLayout() override { ++layouts; }
    int layouts = 0;
};

TEST_F(VisualTest, SettingTheLayoutRectAlwaysLaysOut) {
    auto* l = new Layout;
    scene->AddObject(l, root);
    EXPECT_EQ(l->GetType(), OBJTYPE_ENTITY);
    // The values are left, top, right, bottom: 300 comes back as the right edge, not as a width.
    const EntityRect r{1, 2, 300, 400};
    l->SetLayoutRect(&r);
    // The same rectangle again still counts as a layout, so callers can use this to force one.
    l->SetLayoutRect(&r);
    EXPECT_EQ(l->layouts, 2);
    EXPECT_EQ(l->GetLayoutRect().right, 300);
    EXPECT_EQ(l->GetLayoutRect().top, 2);
}

class CursorTest : public EngineTest {
protected:
    CursorObject* AddCursor() {
        auto* c = new CursorObject;
        scene->AddObject(c, root);
        return c;
    }
};

TEST_F(CursorTest, CursorsAreRegisteredOnceUnderAnId) {
    CursorObject* c = AddCursor();
    EXPECT_STREQ(c->GetName(), "object_cursor");
    const CursorHandle first = c->LoadCursorResource(288, 0);
    EXPECT_NE(first, 0u);
    // The second load under id 0 fails and the first handle stays registered.
    EXPECT_EQ(c->LoadCursorResource(291, 0), 0u);  // id taken
    EXPECT_EQ(c->FindCursor(0), first);
    EXPECT_EQ(c->LoadCursorFile("hand.cur", 1), windows.LoadCursorFile("hand.cur"));
    EXPECT_EQ(c->LoadCursorFile("broken.txt", 2), 0u);  // cannot be loaded: nothing entered
    // A failed load leaves the id unregistered, and a lookup then gives 0, the value for no
    // cursor. Id 0 itself is a valid id.
    EXPECT_EQ(c->FindCursor(2), 0u);
    EXPECT_NE(c->LoadSystemCursor(SYSTEM_CURSOR_HAND, 3), 0u);
    EXPECT_EQ(c->FindCursor(9), 0u);
}

TEST_F(CursorTest, HandAndArrowPreferTheRegisteredCursors) {
    CursorObject* c = AddCursor();
    const ObjectEvent hand = MakeObjectEvent(c->GetId(), EVT_CURSOR_HAND, 0, 0);
    const ObjectEvent arrow = MakeObjectEvent(c->GetId(), EVT_CURSOR_ARROW, 0, 0);
    // Nothing is registered yet, so the system hand is used. Later the hand event takes the cursor
    // under id 1 and the arrow event the one under id 0.
    EXPECT_EQ(c->HandleEvent(&hand), 1u);
    EXPECT_EQ(c->GetCurrentCursor(), windows.LoadSystemCursor(SYSTEM_CURSOR_HAND));
    EXPECT_EQ(windows.cursorsSet.back(), c->GetCurrentCursor());
    c->LoadCursorResource(291, 1);
    c->LoadCursorResource(288, 0);
    c->HandleEvent(&hand);
    EXPECT_EQ(c->GetCurrentCursor(), c->FindCursor(1));
    c->HandleEvent(&arrow);
    EXPECT_EQ(c->GetCurrentCursor(), c->FindCursor(0));
    // Id 42 is not registered, so the current cursor stays as it was.
    c->UseCursor(42);
    EXPECT_EQ(c->GetCurrentCursor(), c->FindCursor(0));
}

TEST_F(CursorTest, TheCursorQueryAppliesTheCurrentCursorOnly) {
    CursorObject* c = AddCursor();
    const ObjectEvent query = MakeObjectEvent(c->GetId(), EVT_SET_CURSOR, 0, 0);
    windows.cursorsSet.clear();
    // The query counts as handled even when there is no cursor to apply.
    EXPECT_EQ(c->HandleEvent(&query), 1u);
    EXPECT_TRUE(windows.cursorsSet.empty());  // nothing chosen yet
    c->LoadCursorResource(288, 0);
    c->UseCursor(0);
    // Drops whatever choosing the cursor recorded, so the single entry checked below comes from
    // the window's query.
    windows.cursorsSet.clear();
    input->UpdateCursor();  // the window asks
    EXPECT_EQ(windows.cursorsSet, std::vector<CursorHandle>{c->FindCursor(0)});
    const ObjectEvent other = MakeObjectEvent(c->GetId(), EVT_ACTIVATE, 0, 0);
    EXPECT_EQ(c->HandleEvent(&other), 0u);
    EXPECT_FALSE(c->IsActive());  // no base handling
}

TEST_F(CursorTest, WithoutACursorObjectTheDefaultCursorIsSet) {
    windows.cursorsSet.clear();
    input->UpdateCursor();
    EXPECT_EQ(windows.cursorsSet, std::vector<CursorHandle>{windows.LoadSystemCursor(SYSTEM_CURSOR_ARROW)});
    input->SetCursorShown(false);
    windows.cursorsSet.clear();
    input->UpdateCursor();
    EXPECT_TRUE(windows.cursorsSet.empty());
    // Windows shows the cursor while its display count is zero or more, so a negative count means
    // hidden.
    EXPECT_LT(windows.displayCount, 0);
    input->SetDefaultCursor(0x777);  // a new default shows the cursor again and sets it
    EXPECT_TRUE(input->IsCursorShown());
    EXPECT_GE(windows.displayCount, 0);
    EXPECT_EQ(windows.cursorsSet.back(), 0x777u);
}

}  // namespace
