// The side panels' popup menu: layout, looks of its items, enabling by event, icons.
#include "tests/support/test_markup.h"
#include "engine/widgets/widget_fixture.h"

#include "engine/core/surface_entity.h"
#include "engine/widgets/skin/popup_menu.h"

namespace {

// Builds a popup menu through MakeMenu, then reads geometry, pixels, input state and icon columns
// back from the menu and its items. An item is reached by its index, by its full caption or by the
// event it sends, so the target and the codes from 1000 up that MakeMenu hands out are what the
// enabling test matches later. The tests call drawing, layout and event handling directly and
// check the result at once.
constexpr uint32_t kTarget = 4242;

class PopupMenuTest : public WidgetTest {
protected:
    CPopupMenu* MakeMenu(int items) {
        auto* menu = Add(new CPopupMenu);
        menu->Create(162, 30, 12, 0xf0f0f0);
        for (int i = 0; i < items; ++i)
            menu->AddItem(TestMarkup("项" + std::to_string(i)), ObjectEvent{kTarget, 1000u + uint32_t(i), 0, 0}, 0,
                          i % 2);
        menu->MoveTo(300, 300);
        return Show(menu);
    }
};

// MakeMenu has already asked to show the menu, so it stays inactive in spite of both Show and a
// layout pass.
TEST_F(PopupMenuTest, EmptyMenuNeverShows) {
    CPopupMenu* menu = MakeMenu(0);
    menu->Layout();
    EXPECT_FALSE(menu->IsActive());
}

TEST_F(PopupMenuTest, ItemsStackWithoutGapsInsideTheMargin) {
    for (int n : {1, 3, 8}) {
        SCOPED_TRACE(n);
        CPopupMenu* menu = MakeMenu(n);
        menu->Layout();
        // The margin is 2 pixels on each side: three items of 30 give 3 * 30 + 4 = 94.
        EXPECT_DOUBLE_EQ(menu->GetHeight(), n * 30 + 4);
        EXPECT_DOUBLE_EQ(menu->GetWidth(), 162 + 4);
        for (int i = 0; i < n; ++i) {
            CPopupMenuList* item = menu->GetItem(i);
            ASSERT_NE(item, nullptr);
            EXPECT_DOUBLE_EQ(item->GetTop(), menu->GetTop() + 2 + i * 30);
            EXPECT_DOUBLE_EQ(item->GetLeft(), menu->GetLeft() + 2);
        }
        // Indexes run from 0 to n - 1; one past the end gives null.
        EXPECT_EQ(menu->GetItem(n), nullptr);
        EXPECT_EQ(menu->FindItem("项0"), menu->GetItem(0));
        // A caption has to match whole: the shared beginning of all the captions finds nothing.
        EXPECT_EQ(menu->FindItem("项"), nullptr);
        // Takes this round's menu out of the root before the next count builds its own.
        root->RemoveObject(menu, false);
    }
}

TEST_F(PopupMenuTest, PressedLookInvertsOrUsesThePressedColour) {
    CPopupMenu* menu = MakeMenu(2);
    CPopupMenuList* item = menu->GetItem(0);
    SurfaceEntity* s = item->GetSurface();
    item->DrawState(1);
    const uint32_t hover = s->GetPixelColour(1, 1);
    EXPECT_EQ(hover, 0xcbdadcu);
    item->DrawState(2);
    // No pressed colour is set yet, so pressed is the hover colour inverted: 0xffffff - 0xcbdadc =
    // 0x342523.
    EXPECT_EQ(s->GetPixelColour(1, 1), 0xffffffu - hover);
    menu->SetItemColours(0x102030, 0x405060, 0x708090);
    item->DrawState(2);
    EXPECT_EQ(s->GetPixelColour(1, 1), 0x708090u);
    item->DrawState(0);
    EXPECT_EQ(s->GetPixelColour(1, 1), 0x102030u);
}

TEST_F(PopupMenuTest, DisabledItemsFadeAndIgnoreClicks) {
    CPopupMenu* menu = MakeMenu(3);
    // Code 1001 belongs to item 1, since item i sends 1000 + i.
    menu->EnableItemByEvent(kTarget, 1001, false);
    CPopupMenuList* item = menu->GetItem(1);
    EXPECT_FALSE(item->IsInputEnabled());
    EXPECT_DOUBLE_EQ(item->GetAlpha(), 0.3);
    EXPECT_TRUE(menu->GetItem(0)->IsInputEnabled());
    menu->EnableItemByEvent(kTarget, 1001, true);
    EXPECT_TRUE(item->IsInputEnabled());
    EXPECT_DOUBLE_EQ(item->GetAlpha(), 1.0);
}

TEST_F(PopupMenuTest, IconSizeAndCentredCaptions) {
    // A height from 16 to 24 is taken as it is; 0 and 40 both end at 24.
    struct Case {
        int height, size;
    } cases[] = {{0, 24}, {16, 16}, {23, 23}, {24, 24}, {40, 24}};
    CPopupMenu* menu = MakeMenu(1);
    CPopupMenuList* item = menu->GetItem(0);
    for (const Case& c : cases) {
        PictureInfo icon{};
        icon.height = c.height;
        item->SetIcon(icon);
        EXPECT_EQ(item->GetIconSize(), c.size) << c.height;
    }
    item->SetIcon(PictureInfo{});
    EXPECT_EQ(item->SetIconColumn(0), 40);  // only widths above 0 are taken
    menu->CentreItemTexts();
    // "项0": 3 bytes of 6 pixels each in a 162-pixel item.
    EXPECT_EQ(item->GetIconColumn(), int((162 - 3 * 12 / 2.0) / 2));
    // The separator goes to an item already in the menu, here the only one.
    menu->AddSeparator();
    EXPECT_TRUE(item->HasSeparator());
}

TEST_F(PopupMenuTest, LosingTheFocusHidesTheMenu) {
    CPopupMenu* menu = MakeMenu(2);
    // The focus-lost binding turns into a deactivation of the menu.
    ASSERT_NE(menu->FindEventBinding(EVT_FOCUS_LOST), nullptr);
    EXPECT_EQ(menu->FindEventBinding(EVT_FOCUS_LOST)->code, EVT_DEACTIVATE);
    const ObjectEvent deactivate{menu->GetId(), EVT_DEACTIVATE, 0, 0};
    // The event is delivered by hand to show that the bound code does hide the menu.
    menu->HandleEvent(&deactivate);
    EXPECT_FALSE(menu->IsActive());
}

}  // namespace
