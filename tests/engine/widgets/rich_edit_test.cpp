#include <cstdlib>
#include <string>
#include <vector>
#include "engine/widgets/rich_edit.h"
#include "platform/display.h"
#include "platform/window.h"
#include "rich_text_fixture.h"

namespace {

// Receives the change notices: keeps (and frees) each text.
class NoticeSink : public SceneEntity {
public:
    uint32_t HandleEvent(const ObjectEvent* ev) override {
        if (ev->code == kCode) {
            texts.emplace_back(reinterpret_cast<char*>(ev->p1));
            std::free(reinterpret_cast<char*>(ev->p1));
            return 1;
        }
        return SceneEntity::HandleEvent(ev);
    }
    static constexpr uint32_t kCode = 80009001;
    std::vector<std::string> texts;
};

}  // namespace

class RichEditTest : public RichTextTest {
protected:
    RichEdit* MakeEdit(uint32_t flags = 0, int32_t w = 200, int32_t h = 20) {
        auto* e = new RichEdit();
        scene->AddObject(e, nullptr);
        e->MoveTo(400, 300);
        e->Create(w, h, flags);
        e->Activate();
        e->Focus();
        return e;
    }
    static void Type(RichEdit* e, const std::string& text) {
        for (size_t i = 0; i < text.size();) {
            InputState s;
            const bool pair = static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size();
            s.character[0] = static_cast<uint8_t>(text[i]);
            if (pair) s.character[1] = static_cast<uint8_t>(text[i + 1]);
            ObjectEvent ev = MakeObjectEvent(e->GetId(), EVT_CHAR, 0, reinterpret_cast<intptr_t>(&s));
            e->HandleEvent(&ev);
            i += pair ? 2 : 1;
        }
    }
    static void Key(RichEdit* e, uint32_t vk) {
        InputState s;
        s.keyPressed = vk;
        ObjectEvent ev = MakeObjectEvent(e->GetId(), EVT_KEY_DOWN, 0, reinterpret_cast<intptr_t>(&s));
        e->HandleEvent(&ev);
    }
};

TEST_F(RichEditTest, TypingAndEditingKeys) {
    RichEdit* e = MakeEdit();
    Type(e, "abc中");
    EXPECT_EQ(e->GetTextString(), "abc中");
    EXPECT_EQ(e->GetLength(), 5);
    Key(e, plat::VK_LEFT);
    Key(e, plat::VK_LEFT);
    Type(e, "x");
    EXPECT_EQ(e->GetTextString(), "abxc中");
    Key(e, plat::VK_BACK);
    EXPECT_EQ(e->GetTextString(), "abc中");
    Key(e, plat::VK_DELETE);
    EXPECT_EQ(e->GetTextString(), "ab中");
    Key(e, plat::VK_RIGHT);
    Type(e, "<c=255>#r");
    // Typed text is plain text, never markup.
    EXPECT_EQ(e->GetTextString(), "ab中<c=255>#r");
    // Left with a selection only collapses the caret to its start.
    e->SelectAll();
    Key(e, plat::VK_LEFT);
    EXPECT_EQ(e->GetSelectionFirst(), nullptr);
    EXPECT_EQ(e->GetCaretElement(), e->GetHead());
    // Enter in a multi-line edit adds a line feed; Backspace before the first element does nothing.
    Key(e, plat::VK_RETURN);
    EXPECT_EQ(e->GetTextString(), "\nab中<c=255>#r");
    Key(e, plat::VK_LEFT);
    Key(e, plat::VK_BACK);
    EXPECT_EQ(e->GetTextString(), "\nab中<c=255>#r");
    // Typing over a selection replaces it.
    e->SelectAll();
    Type(e, "z");
    EXPECT_EQ(e->GetTextString(), "z");
}

TEST_F(RichEditTest, EnterSendsTheTextAndKeepsAHistory) {
    auto* sink = new NoticeSink();
    scene->AddObject(sink, nullptr);
    RichEdit* e = MakeEdit(RICHTEXT_FLAG_SINGLE_LINE | RICHTEXT_FLAG_HISTORY);
    e->SetNotify(sink->GetId(), NoticeSink::kCode, false);
    for (const char* t : {"A", "B", "C"}) {
        e->Clear();
        Type(e, t);
        Key(e, plat::VK_RETURN);
    }
    ASSERT_EQ(sink->texts.size(), 3u);
    EXPECT_EQ(sink->texts[2], "C");
    Key(e, plat::VK_UP);
    EXPECT_EQ(e->GetTextString(), "B");
    Key(e, plat::VK_UP);
    EXPECT_EQ(e->GetTextString(), "A");
    Key(e, plat::VK_UP);
    EXPECT_EQ(e->GetTextString(), "C");
    Key(e, plat::VK_DOWN);
    EXPECT_EQ(e->GetTextString(), "A");
    // The recalled text is selected: typing replaces it.
    Type(e, "q");
    EXPECT_EQ(e->GetTextString(), "q");
    // A recalled text with markup characters comes back as it was sent.
    e->Clear();
    Type(e, "<b>#1");
    Key(e, plat::VK_RETURN);
    Key(e, plat::VK_DOWN);
    Key(e, plat::VK_UP);
    EXPECT_EQ(e->GetTextString(), "<b>#1");
}

TEST_F(RichEditTest, MaximumLengthCutsAtTheInsertionPointAndKeepsTheText) {
    RichEdit* e = MakeEdit();
    e->SetMaxLength(10);
    Type(e, "123456789");
    // A GBK character does not fit in the one byte left: refused, the text stays.
    Type(e, "中");
    EXPECT_EQ(e->GetTextString(), "123456789");
    Type(e, "0");
    EXPECT_EQ(e->GetLength(), 10);
    // A paste at the limit does nothing.
    plat::SetClipboardText("xyz");
    {
        CtrlKey ctrl(true);
        Key(e, 'V');
    }
    EXPECT_EQ(e->GetTextString(), "1234567890");
    // A paste in the middle is cut to the room left; what was there before stays.
    Key(e, plat::VK_BACK);
    Key(e, plat::VK_BACK);
    Key(e, plat::VK_LEFT);
    Key(e, plat::VK_LEFT);
    Key(e, plat::VK_LEFT);
    plat::SetClipboardText("中文ab");
    {
        CtrlKey ctrl(true);
        Key(e, 'V');
    }
    EXPECT_EQ(e->GetTextString(), "12345中678");
    EXPECT_EQ(e->GetLength(), 10);
    // Program text with tags counts only what it prints.
    e->Clear();
    e->AppendText("<c=255>abcdefghijklmn");
    EXPECT_EQ(e->GetTextString(), "abcdefghij");
    EXPECT_EQ(e->GetHead()->color, 0x0000ffu);
    // V alone is typed, not pasted.
    e->Clear();
    Key(e, 'V');
    EXPECT_EQ(e->GetTextString(), "");
}

TEST_F(RichEditTest, PlaceholderGoesOnTheFirstKey) {
    RichEdit* e = MakeEdit();
    e->SetTextColor(0x000000);
    e->SetPlaceholder("请输入", 0x808080);
    EXPECT_TRUE(e->IsPlaceholderShown());
    EXPECT_EQ(e->GetTextString(), "请输入");
    EXPECT_EQ(e->GetHead()->color, 0x808080u);
    // Any key, even one the edit does not take.
    Key(e, 0x70);
    EXPECT_FALSE(e->IsPlaceholderShown());
    EXPECT_EQ(e->GetTextString(), "");
    Type(e, "a");
    EXPECT_EQ(e->GetHead()->color, 0x000000u);
}

TEST_F(RichEditTest, PasswordModeDrawsStarsAndNeverCopies) {
    RichEdit* e = MakeEdit(RICHTEXT_FLAG_SINGLE_LINE, 200, 22);
    e->SetPassword(true);
    Type(e, "pw中");
    EXPECT_EQ(e->GetTextString(), "pw中");
    e->SelectAll();
    plat::SetClipboardText("unchanged");
    {
        CtrlKey ctrl(true);
        Key(e, 'C');
    }
    EXPECT_EQ(plat::GetClipboardText(), "unchanged");
    // The GBK character is drawn as two stars in its own width: ink only inside its box.
    e->Render(false);
    SurfaceEntity* canvas = e->GetCanvas();
    TextElement* last = e->LastElement();
    bool inkInside = false;
    for (int32_t x = last->x; x < last->x + last->width; ++x)
        for (int32_t y = 0; y < canvas->GetSurfaceHeight(); ++y)
            if (canvas->GetPixelAlpha(x, y) != 0) inkInside = true;
    EXPECT_TRUE(inkInside);
}

TEST_F(RichEditTest, CaretMovesBetweenLines) {
    RichEdit* e = MakeEdit(0, 200, 60);
    e->SetFontSize(10);
    e->AppendText("abc\ndef");
    // From the end, up goes to the same column of the line above.
    Key(e, plat::VK_UP);
    EXPECT_EQ(e->GetCaretElement(), e->ElementAt(3));  // before the line feed
    Key(e, plat::VK_LEFT);
    Key(e, plat::VK_LEFT);
    EXPECT_EQ(e->GetCaretElement(), e->ElementAt(1));
    Key(e, plat::VK_DOWN);
    EXPECT_EQ(e->GetCaretElement(), e->ElementAt(5));  // before 'e'
    Key(e, plat::VK_UP);
    EXPECT_EQ(e->GetCaretElement(), e->ElementAt(1));
    // Up on the first line stays; down on the last line goes to the end.
    Key(e, plat::VK_UP);
    EXPECT_EQ(e->GetCaretElement(), e->ElementAt(1));
    Key(e, plat::VK_DOWN);
    Key(e, plat::VK_DOWN);
    EXPECT_EQ(e->GetCaretElement(), nullptr);
    Type(e, "!");
    EXPECT_EQ(e->GetTextString(), "abc\ndef!");
}

TEST_F(RichEditTest, HideOnBlurAndTabChain) {
    RichEdit* a = MakeEdit();
    RichEdit* b = MakeEdit(RICHTEXT_FLAG_HIDE_ON_BLUR);
    a->SetNextEdit(b);
    a->Focus();
    Key(a, plat::VK_TAB);
    EXPECT_TRUE(b->CaretActive());
    ObjectEvent lost = MakeObjectEvent(b->GetId(), EVT_FOCUS_LOST, 0, 0);
    b->HandleEvent(&lost);
    EXPECT_FALSE(b->CaretActive());
    EXPECT_FALSE(b->IsActive());
    // Without the flag the edit stays shown.
    a->HandleEvent(&lost);
    EXPECT_TRUE(a->IsActive());
}
