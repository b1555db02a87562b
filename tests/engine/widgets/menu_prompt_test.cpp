/*
 * Tests the popup menu and the prompt box by clicking, dragging and letting time pass, then
 * reading the events that reach the root, the layout and whether the object is still there. Menu
 * items share one command code and differ in p1, so a click can be traced to its item. A prompt
 * box closes through a button or through its countdown, and the tests check that exactly one
 * message comes out whichever happens first. Objects that remove themselves are followed by id,
 * since their pointers stop being valid.
 */
#include "tests/support/test_markup.h"
#include "engine/widgets/menu.h"

#include <string>
#include <vector>

#include "engine/core/surface_entity.h"
#include "engine/widgets/prompt_box.h"
#include "engine/widgets/text_button.h"
#include "engine/widgets/widget_support.h"
#include "widget_fixture.h"

namespace {

constexpr uint32_t PICK = 80000400;

class MenuTest : public WidgetTest {
protected:
    // Each item sends PICK with its index in p1.
    Menu* MakeMenu(int items) {
        auto* m = Add(new Menu);
        m->Create(200, 20, 12, 0xFFFFFF);
        m->MoveTo(300, 300);
        for (int i = 0; i < items; ++i)
            m->AddItem(TestMarkup("item" + std::to_string(i)), {root->GetId(), PICK, i, 0}, 0x000000);
        return Show(m);
    }
};

TEST_F(MenuTest, SizeAndItemPlaces) {
    Menu* m = MakeMenu(5);
    // A border of 2 surrounds rows of 200 x 20: 200 + 4 = 204 wide and 5 x 20 + 4 = 104 high.
    // Items are placed by their centres, so item 0 is at 2 + 100 = 102 and 2 + 10 = 12, and item 4
    // at 2 + 80 + 10 = 92.
    EXPECT_DOUBLE_EQ(m->GetWidth(), 204);
    EXPECT_DOUBLE_EQ(m->GetHeight(), 104);
    const double left = m->GetLeft(), top = m->GetTop();
    EXPECT_DOUBLE_EQ(m->GetItem(0)->GetX() - left, 102);
    EXPECT_DOUBLE_EQ(m->GetItem(0)->GetY() - top, 12);
    EXPECT_DOUBLE_EQ(m->GetItem(4)->GetY() - top, 92);
    // An index past the end or below zero answers null.
    EXPECT_EQ(m->GetItem(5), nullptr);
    EXPECT_EQ(m->GetItem(-1), nullptr);
    // A new item goes to the bottom and the menu grows.
    MenuItem* last = m->AddItem("1000", {root->GetId(), PICK, 9, 0}, 0);
    EXPECT_DOUBLE_EQ(m->GetHeight(), 124);
    EXPECT_EQ(m->GetItem(5), last);
    EXPECT_EQ(m->FindItem("1000"), last);
    // The whole caption must match; "100" is just the beginning of "1000".
    EXPECT_EQ(m->FindItem("100"), nullptr);
}

TEST_F(MenuTest, ClickSendsTheItemsCommandAndTheMenuStays) {
    Menu* m = MakeMenu(3);
    MenuItem* item = m->GetItem(1);
    Click(int32_t(item->GetX()), int32_t(item->GetY()));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, PICK);
    EXPECT_EQ(events[0].p1, 1);
    EXPECT_TRUE(m->IsActive());
}

TEST_F(MenuTest, ItemLooks) {
    Menu* m = MakeMenu(2);
    MenuItem* item = m->GetItem(0);
    SurfaceEntity* s = item->GetSurface();
    const int32_t x = int32_t(item->GetX()), y = int32_t(item->GetY());
    MoveTo(x, y);
    EXPECT_EQ(item->GetLook(), 1);
    EXPECT_EQ(s->GetPixelColour(0, 0), 0xBB5B6Cu);  // hover frame
    EXPECT_EQ(glyphs.calls.back().style & 1, 1u);   // bold caption
    // Sampled while the item shows its hover look, because the pressed look is the inverse of that
    // and not of the look at rest.
    const uint32_t before = s->GetPixelColour(5, 10);
    Press(x, y);
    EXPECT_EQ(item->GetLook(), 2);
    EXPECT_EQ(s->GetPixelColour(5, 10), 0xFFFFFFu - before);  // inverted
    Release(x, y);
    // Receiver and code select the items, and p1 plays no part, so both items of this menu are
    // addressed.
    m->EnableItems(root->GetId(), PICK, false);  // by the command they send
    EXPECT_EQ(item->GetLook(), 3);
    m->EnableItems(root->GetId(), PICK, true);
    EXPECT_NE(item->GetLook(), 3);
}

TEST_F(MenuTest, HidesWhenTheFocusGoesElsewhere) {
    Menu* m = MakeMenu(2);
    auto* other = Show(Add(new TextButton));
    other->Create("x", 50, 20, 12, 0xFFFFFF, 0, nullptr);
    other->MoveTo(100, 100);
    // Focus on one of its own items keeps the menu open; the press on the other button then takes
    // it away.
    m->SetFocusObject(m->GetItem(0));
    Settle();
    EXPECT_TRUE(m->IsActive());
    Press(100, 100);  // the focus moves to the other button
    Release(100, 100);
    Settle();
    EXPECT_FALSE(m->IsActive());
}

TEST_F(MenuTest, ItemsRemovedElsewhere) {
    Menu* m = MakeMenu(2);
    scene->RemoveObject(m->GetItem(0)->GetId());
    // The menu is laid out again after an item was removed through the scene. One row is left, 20
    // + 4 = 24, and the remaining item moves up to index 0. With no items left the menu hides.
    m->Layout();
    EXPECT_DOUBLE_EQ(m->GetHeight(), 24);
    scene->RemoveObject(m->GetItem(0)->GetId());
    m->Layout();
    EXPECT_FALSE(m->IsActive());
}

constexpr uint32_t OK = 80000501, CANCEL = 80000502;

class PromptTest : public WidgetTest {
protected:
    PromptBox* MakeBox(bool ok, bool cancel, int32_t seconds) {
        auto* b = Add(new PromptBox);
        const ObjectEvent okEv{root->GetId(), OK, 0, 0}, cancelEv{root->GetId(), CANCEL, 0, 0};
        b->Create(200, 100, ok ? &okEv : nullptr, cancel ? &cancelEv : nullptr, seconds);
        b->MoveTo(400, 300);
        // Fixed places inside the box, which covers 300 to 500 by 250 to 350, so that tests can
        // click at x 350 or 450 and y 330.
        if (b->GetOkButton()) b->GetOkButton()->MoveTo(350, 330);
        if (b->GetCancelButton()) b->GetCancelButton()->MoveTo(450, 330);
        return Show(b);
    }
    // The countdown's digits as the glyph source saw them last.
    std::vector<int32_t> shown;
    // Steps by 10 ms and notes the seconds when they change. The box may go while it is watched,
    // so id must be set beforehand: b is not touched once that id is no longer alive.
    void Watch(PromptBox* b, uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            Step(10);
            if (Alive(id) && (shown.empty() || shown.back() != b->GetSecondsLeft()))
                shown.push_back(b->GetSecondsLeft());
        }
    }
    uint32_t id = 0;
};

TEST_F(PromptTest, CountdownToZeroThenCancel) {
    PromptBox* b = MakeBox(true, true, 3);
    id = b->GetId();
    ASSERT_NE(b->GetCountdownPicture(), nullptr);
    EXPECT_EQ(b->GetCanvas(), b->GetInner());
    shown.push_back(b->GetSecondsLeft());
    Watch(b, 3500);
    // At 3.5 seconds the display has reached 0 but nothing has been posted; CANCEL follows within
    // the next 700 ms.
    EXPECT_EQ(shown, (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_TRUE(events.empty());
    Watch(b, 700);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{CANCEL}));
    Run(1000);  // faded and removed
    EXPECT_FALSE(Alive(id));
    // Checked again after the removal, to show that closing does not post a second message.
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{CANCEL}));
}

TEST_F(PromptTest, SecondsAreLimited) {
    // 150 is cut to 99. Zero and negative values give no countdown picture and 0 seconds left.
    struct Case {
        int32_t seconds, left;
        bool countdown;
    } cases[] = {{150, 99, true}, {0, 0, false}, {-1, 0, false}, {1, 1, true}};
    for (const Case& c : cases) {
        PromptBox* b = MakeBox(true, false, c.seconds);
        EXPECT_EQ(b->GetSecondsLeft(), c.left);
        EXPECT_EQ(b->GetCountdownPicture() != nullptr, c.countdown);
    }
}

TEST_F(PromptTest, ButtonsPostTheirMessagesAndClose) {
    struct Case {
        int32_t x;
        uint32_t code;
    } cases[] = {{350, OK}, {450, CANCEL}};
    for (const Case& c : cases) {
        events.clear();
        PromptBox* b = MakeBox(true, true, 5);
        EXPECT_EQ(TestText(b->GetOkButton()->GetCaption()), "确定");
        EXPECT_EQ(TestText(b->GetCancelButton()->GetCaption()), "取消");
        const uint32_t boxId = b->GetId();
        Click(c.x, 330);
        Settle();
        EXPECT_EQ(Codes(), (std::vector<uint32_t>{c.code}));
        // The box is still there while it closes, so b can be used here; after the long run below
        // just the id can.
        EXPECT_TRUE(b->IsClosing());
        Run(7000);  // the countdown that was running reaches its end after the box went
        EXPECT_FALSE(Alive(boxId));
        EXPECT_EQ(Codes(), (std::vector<uint32_t>{c.code}));
        Run(600);
    }
}

TEST_F(PromptTest, ClosedWhileItsLastTickIsDue) {
    PromptBox* b = MakeBox(true, true, 1);
    const uint32_t boxId = b->GetId();
    // At 1.1 seconds the display shows 0 while the end is still pending. The OK click falls into
    // that gap, and no CANCEL may follow it.
    Run(1100);
    EXPECT_EQ(b->GetSecondsLeft(), 0);
    Click(350, 330);  // OK just before the countdown's end
    Run(3000);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{OK}));
    EXPECT_FALSE(Alive(boxId));
}

TEST_F(PromptTest, NoMessagesNoButtonsAndDragMovesEverything) {
    PromptBox* none = MakeBox(false, false, -1);
    EXPECT_EQ(none->GetOkButton(), nullptr);
    EXPECT_EQ(none->GetCancelButton(), nullptr);
    EXPECT_EQ(none->GetSpare(), nullptr);
    // Without a countdown nothing closes the box by itself.
    Run(3000);
    EXPECT_TRUE(Alive(none->GetId()));
    scene->RemoveObject(none->GetId());

    PromptBox* b = MakeBox(true, true, 5);
    const double okX = b->GetOkButton()->GetX(), cdX = b->GetCountdownPicture()->GetX();
    // A point inside the box and above the buttons at y 330, so the drag takes hold of the box. It
    // moves 20 to the right, and the button and the countdown have to move by the same amount.
    Press(400, 290);
    DragTo(420, 300);
    Release(420, 300);
    EXPECT_DOUBLE_EQ(b->GetX(), 420);
    EXPECT_DOUBLE_EQ(b->GetOkButton()->GetX(), okX + 20);
    EXPECT_DOUBLE_EQ(b->GetCountdownPicture()->GetX(), cdX + 20);
}

TEST_F(PromptTest, CountdownSitsBesideOk) {
    // Built without MakeBox, which would move the OK button after Create and so break the
    // arrangement checked here.
    auto* b = Add(new PromptBox);
    const ObjectEvent okEv{root->GetId(), OK, 0, 0};
    b->Create(200, 100, &okEv, nullptr, 3);
    TextButton* ok = b->GetOkButton();
    // Measured between centres: the picture's lies 65 to the right of the button's, at the same
    // height.
    EXPECT_DOUBLE_EQ(b->GetCountdownPicture()->GetX(), ok->GetX() + 40 + 5 + 20);
    EXPECT_DOUBLE_EQ(b->GetCountdownPicture()->GetY(), ok->GetY());
    EXPECT_EQ(ok->GetBackColour(), 0xFF0080u);
}

}  // namespace
