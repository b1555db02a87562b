// The amount fields: digits-only typing, the maximum length, the skinned box's nine pieces and the
// drop-down of recent amounts.
#include "engine/widgets/widget_fixture.h"

#include "engine/core/surface_entity.h"
#include "engine/widgets/skin/input_edit.h"
#include "support/test_markup.h"

namespace {

class InputEditTest : public WidgetTest {
protected:
    template <class W>
    W* Make(double x = 400, double y = 300) {
        auto* w = new W;
        w->MoveTo(x, y);
        root->AddChild(w);
        w->Activate();
        return w;
    }
    // A character as the engine delivers it after the key that produced it.
    static void Type(CInputEdit* e, uint32_t vk, char ch) {
        InputState s;
        s.keyPressed = vk;
        s.character[0] = static_cast<uint8_t>(ch);
        const ObjectEvent ev = MakeObjectEvent(e->GetId(), EVT_CHAR, 0, reinterpret_cast<intptr_t>(&s));
        e->HandleEvent(&ev);
    }
};

struct TypeCase {
    const char* name;
    int options;
    std::vector<std::pair<uint32_t, char>> keys;
    const char* text;
};

TEST_F(InputEditTest, OnlyDigitsFromDigitKeysAreTyped) {
    const TypeCase cases[] = {
        {"digits and a letter", 7, {{0x31, '1'}, {0x32, '2'}, {0x41, 'a'}, {0x33, '3'}}, "123"},
        {"numeric keypad", 7, {{0x65, '5'}, {0x60, '0'}}, "50"},
        {"shifted digit key gives a sign", 7, {{0x31, '!'}, {0x34, '4'}}, "4"},
        {"digit character from another key", 7, {{0x41, '7'}}, ""},
        {"typing not allowed", 6, {{0x31, '1'}}, ""},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* box = Make<CInputBoxBkg>();
        box->SetEditOptions(c.options);
        for (const auto& [vk, ch] : c.keys) Type(box->GetEdit(), vk, ch);
        EXPECT_EQ(box->GetTextString(), c.text);
    }
}

TEST_F(InputEditTest, AppendKeepsTheMaximumLengthAndWorksWithoutTyping) {
    auto* box = Make<CInputBoxBkg>();
    box->SetMaxLength(8);
    box->SetEditOptions(0);  // the keypad's display: only the program fills it
    EXPECT_EQ(box->GetEditOptions(), 0);
    box->AppendText("1234567890");
    EXPECT_EQ(box->GetTextString(), "12345678");
    box->AppendText("9");  // full: nothing more
    EXPECT_EQ(box->GetTextString(), "12345678");
    char* text = box->GetText();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "12345678");
    std::free(text);
    box->Clear();
    EXPECT_EQ(box->GetTextString(), "");
}

TEST_F(InputEditTest, BoxTakesTheSkinsSizeAndStretchesItsMiddle) {
    // A 30 x 24 skin: white corners, a red middle column band, blue everywhere else.
    AddPicture("InputBoxBkg", 30, 24, 1, [](int32_t, int32_t x, int32_t y) -> uint32_t {
        const bool corner = (x < 10 || x >= 20) && (y < 8 || y >= 16);
        if (corner) return 0xFFFFFFFFu;
        return x >= 10 && x < 20 ? 0xFFFF0000u : 0xFF0000FFu;
    });
    auto* natural = Make<CInputBoxBkg>();
    EXPECT_EQ(natural->GetBoxWidth(), 30);
    EXPECT_EQ(natural->GetBoxHeight(), 24);
    auto* wide = Make<CInputBoxBkg>();
    wide->SetSize(90, 24);
    SurfaceEntity* bg = wide->GetBackground();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->GetSurfaceWidth(), 90);
    // The corners keep their 10 pixels; the top middle piece covers 10 .. 80.
    EXPECT_EQ(bg->GetPixelColour(1, 1), bg->GetPixelColour(88, 1));
    EXPECT_EQ(bg->GetPixelColour(11, 0), bg->GetPixelColour(79, 0));
    EXPECT_NE(bg->GetPixelColour(1, 0), bg->GetPixelColour(11, 0));
    wide->SetSize(-1, 10);  // ignored
    EXPECT_EQ(wide->GetBoxWidth(), 90);
    // A box lower than the skin uses corners a third of its own height.
    wide->SetSize(90, 12);
    EXPECT_EQ(wide->GetBackground()->GetSurfaceHeight(), 12);
}

TEST_F(InputEditTest, DropDownKeepsTheNewestSixAndAPickReplacesTheText) {
    auto* combo = Make<CDropDownCombo>();
    combo->SetWidth(100);
    combo->SetMaxLength(8);
    combo->ToggleList();  // no list before the first entry
    EXPECT_EQ(combo->GetList(), nullptr);
    for (int i = 1; i <= 7; ++i) combo->AddHistory(std::to_string(i * 100).c_str());
    ASSERT_NE(combo->GetList(), nullptr);
    EXPECT_EQ(combo->GetHistory(), (std::deque<std::string>{"200", "300", "400", "500", "600", "700"}));
    const std::vector<MenuItem*> items = combo->GetList()->GetItems();
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(TestText(items.front()->GetCaption()), "200");
    EXPECT_EQ(TestText(items.back()->GetCaption()), "700");

    const ObjectEvent toggle = MakeObjectEvent(combo->GetId(), UIE_COMBO_TOGGLE_LIST, 0, 0);
    combo->HandleEvent(&toggle);
    EXPECT_TRUE(combo->GetList()->IsActive());
    // The list opens right-aligned under the drop button.
    EXPECT_NEAR(combo->GetList()->GetRight(), combo->GetDropButton()->GetRight(), 1.0);
    EXPECT_NEAR(combo->GetList()->GetTop(), combo->GetDropButton()->GetBottom(), 1.0);

    combo->AppendText("5");
    const ObjectEvent pick = items[2]->GetCommand();
    combo->HandleEvent(&pick);
    EXPECT_EQ(combo->GetTextString(), "400");
    EXPECT_FALSE(combo->GetList()->IsActive());
    combo->HandleEvent(&toggle);
    combo->HandleEvent(&toggle);
    EXPECT_FALSE(combo->GetList()->IsActive());
}

}  // namespace
