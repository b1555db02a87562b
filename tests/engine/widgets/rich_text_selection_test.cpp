#include <cstdlib>
#include <cstring>
#include <string>
#include "engine/widgets/object_holder.h"
#include "platform/display.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "rich_text_fixture.h"

namespace {

// Ctrl held (or not) as the keyboard state says.
void Press(RichTextView* v, uint32_t code, int32_t x, int32_t y) {
    InputState s;
    s.x = x;
    s.y = y;
    ObjectEvent ev = MakeObjectEvent(v->GetId(), code, 0, reinterpret_cast<intptr_t>(&s));
    v->HandleEvent(&ev);
}

void Key(RichTextView* v, uint32_t vk) {
    InputState s;
    s.keyPressed = vk;
    ObjectEvent ev = MakeObjectEvent(v->GetId(), EVT_KEY_DOWN, 0, reinterpret_cast<intptr_t>(&s));
    v->HandleEvent(&ev);
}

}  // namespace

class RichSelectionTest : public RichTextTest {
protected:
    RichTextView* MakeSelectable(uint32_t extra = 0) {
        RichTextView* v = MakeView(200, 100, RICHTEXT_FLAG_FOLLOW | RICHTEXT_FLAG_SELECTABLE | extra);
        v->SetFontSize(10);
        return v;
    }
    // Drags from content point a to content point b.
    void Drag(RichTextView* v, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
        int32_t sx, sy;
        ScreenPoint(v, ax, ay, &sx, &sy);
        Press(v, EVT_LBUTTON_DOWN, sx, sy);
        ScreenPoint(v, bx, by, &sx, &sy);
        Press(v, EVT_DRAG, sx, sy);
        Press(v, EVT_LBUTTON_UP, sx, sy);
    }
};

TEST_F(RichSelectionTest, DragSelectsBetweenThePointsInEitherDirection) {
    RichTextView* v = MakeSelectable();
    v->AppendText("hello world\nsecond");
    // From the left half of 'e' (x 5..7) to the right half of the 'o' of world (x 35..39).
    Drag(v, 6, 5, 38, 5);
    EXPECT_EQ(v->GetSelectionFirst(), Nth(v, 1));
    EXPECT_EQ(v->GetSelectionStop(), Nth(v, 8));
    EXPECT_EQ(v->SelectionText(), "ello wo");
    // The highlight covers the selected boxes only.
    SurfaceEntity* layer = v->GetSelectionLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->IsActive());
    EXPECT_NE(layer->GetPixelAlpha(6, 5), 0);
    EXPECT_EQ(layer->GetPixelAlpha(2, 5), 0);
    EXPECT_EQ(layer->GetPixelAlpha(41, 5), 0);
    Drag(v, 38, 5, 6, 5);
    EXPECT_EQ(v->SelectionText(), "ello wo");
    // Across the line feed into the next line.
    Drag(v, 51, 5, 11, 17);
    EXPECT_EQ(v->SelectionText(), "d\nse");
}

TEST_F(RichSelectionTest, DoubleClickOnAChineseCharacterSelectsExactlyIt) {
    RichTextView* v = MakeSelectable();
    v->AppendText("ab中文cd ef");
    int32_t sx, sy;
    // The first press of the double click, then the double click, on the right half of 中.
    ScreenPoint(v, 18, 5, &sx, &sy);
    Press(v, EVT_LBUTTON_DOWN, sx, sy);
    Press(v, EVT_LBUTTON_UP, sx, sy);
    Press(v, EVT_DBLCLICK, sx, sy);
    EXPECT_EQ(v->GetSelectionFirst(), Nth(v, 2));
    EXPECT_EQ(v->GetSelectionStop(), Nth(v, 3));
    EXPECT_EQ(v->SelectionText(), "中");
    // On a Latin letter: the word between the blanks.
    ScreenPoint(v, 2, 5, &sx, &sy);
    Press(v, EVT_DBLCLICK, sx, sy);
    EXPECT_EQ(v->SelectionText(), "ab中文cd");
    // The last word runs to the end.
    ScreenPoint(v, 52, 5, &sx, &sy);
    Press(v, EVT_DBLCLICK, sx, sy);
    EXPECT_EQ(v->GetSelectionStop(), nullptr);
    EXPECT_EQ(v->SelectionText(), "ef");
}

TEST_F(RichSelectionTest, CtrlCCopiesInGbkThroughTheClipboard) {
    RichTextView* v = MakeSelectable();
    auto* holder = new ObjectHolder();
    scene->AddObject(holder, v);
    holder->SetSize(12, 12);
    holder->SetDescription("[动画]");
    v->AppendText("中文 ");
    v->AppendObject(holder);
    v->AppendText(" ok");
    v->SelectAll();
    plat::SetClipboardText("before");
    {
        CtrlKey ctrl(false);
        Key(v, 'C');
    }
    EXPECT_EQ(plat::GetClipboardText(), "before");
    {
        CtrlKey ctrl(true);
        Key(v, 'C');
    }
    EXPECT_EQ(plat::GetClipboardText(), "中文 [动画] ok");
    // A password view never copies.
    RichTextView* p = MakeSelectable(RICHTEXT_FLAG_PASSWORD);
    p->AppendText("secret");
    p->SelectAll();
    {
        CtrlKey ctrl(true);
        Key(p, 'C');
    }
    EXPECT_EQ(plat::GetClipboardText(), "中文 [动画] ok");
    // Pasting appends the clipboard's text.
    RichTextView* t = MakeSelectable();
    t->PasteText();
    EXPECT_EQ(Text(t), "中文 [动画] ok");
}

TEST_F(RichSelectionTest, DroppedLinesLeaveNoReferenceBehind) {
    // A chat view: the line limit drops first lines while a selection and a hovered link sit there.
    RichTextView* v = MakeSelectable(RICHTEXT_FLAG_LINKS);
    v->SetMaxLines(3);
    v->AppendText("<url_text=http://a.cn,link>x\n");
    int32_t sx, sy;
    ScreenPoint(v, 3, 5, &sx, &sy);
    Press(v, EVT_MOUSE_MOVE, sx, sy);
    ASSERT_NE(v->GetHoveredLink(), nullptr);
    const uint32_t linkId = v->GetHoveredLink()->GetId();
    v->SelectRange(Nth(v, 1), Nth(v, 3));
    for (int i = 0; i < 4; ++i) v->AppendText("more\n");
    EXPECT_EQ(Text(v).substr(0, 5), "more\n");
    EXPECT_EQ(v->GetHoveredLink(), nullptr);
    EXPECT_EQ(v->GetSelectionFirst(), nullptr);
    EXPECT_EQ(v->GetSelectionStop(), nullptr);
    for (int i = 0; i < 5; ++i) Step(40);
    EXPECT_EQ(scene->FindObject(linkId), nullptr);
    // Moving over and pressing where the link was finds nothing stale.
    Press(v, EVT_MOUSE_MOVE, sx, sy);
    Press(v, EVT_LBUTTON_DOWN, sx, sy);
    Press(v, EVT_LBUTTON_UP, sx, sy);
}

TEST_F(RichSelectionTest, DeletionsMoveTheCaretOffFreedElements) {
    RichTextView* v = MakeSelectable(RICHTEXT_FLAG_CARET);
    v->AppendText("abcd");
    // By index, with the caret on the element.
    v->PlaceCaret(Nth(v, 1));
    v->DeleteAt(1);
    EXPECT_EQ(Text(v), "acd");
    EXPECT_EQ(v->GetCaretElement(), Nth(v, 1));
    // By id, with the caret and the selection on the object.
    auto* holder = new ObjectHolder();
    scene->AddObject(holder, v);
    holder->SetSize(8, 8);
    v->PlaceCaret(nullptr);
    v->AppendObject(holder);
    TextElement* last = v->LastElement();
    ASSERT_TRUE(last->flags & RICHTEXT_ELEM_OBJECT);
    v->PlaceCaret(last);
    v->SelectRange(last, nullptr);
    const uint32_t holderId = holder->GetId();
    v->RemoveObjectById(holderId, true);
    EXPECT_EQ(v->GetSelectionFirst(), nullptr);
    EXPECT_EQ(v->GetCaretElement(), nullptr);
    EXPECT_EQ(Text(v), "acd");
    for (int i = 0; i < 5; ++i) Step(40);
    EXPECT_EQ(scene->FindObject(holderId), nullptr);
    // Keep the object: the element goes, the object stays.
    auto* kept = new ObjectHolder();
    scene->AddObject(kept, v);
    kept->SetSize(8, 8);
    v->AppendObject(kept);
    v->RemoveObjectById(kept->GetId(), false);
    v->Render(false);
    for (int i = 0; i < 5; ++i) Step(40);
    EXPECT_NE(scene->FindObject(kept->GetId()), nullptr);
    EXPECT_TRUE(kept->IsActive());
    EXPECT_EQ(CountElements(v), 3);
}

TEST_F(RichSelectionTest, OpenLinkOpensOnlyWebUrls) {
    std::vector<std::string> opened;
    plat::SetUrlOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    RichTextView* v = MakeSelectable(RICHTEXT_FLAG_LINKS);
    const char* const urls[] = {
        "http://a.cn/x",        "https://b.cn", "file:///etc/passwd", "/bin/sh", "javascript:x", "ftp://c.cn", "",
        "http://a.cn/$(reboot)"};
    for (const char* u : urls) {
        ObjectEvent ev = MakeObjectEvent(v->GetId(), UIE_RICHTEXT_OPEN_LINK, reinterpret_cast<intptr_t>(u), 0);
        v->HandleEvent(&ev);
    }
    plat::SetUrlOpener(nullptr);
    ASSERT_GE(opened.size(), 2u);
    EXPECT_EQ(opened[0], "http://a.cn/x");
    EXPECT_EQ(opened[1], "https://b.cn");
    for (const std::string& u : opened) EXPECT_TRUE(u.rfind("http", 0) == 0) << u;
    // A click on a link's text opens its target.
    opened.clear();
    plat::SetUrlOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    v->AppendText("<url_text=https://game.cn/help,help>");
    int32_t sx, sy;
    ScreenPoint(v, 2, 5, &sx, &sy);
    Press(v, EVT_LBUTTON_DOWN, sx, sy);
    plat::SetUrlOpener(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://game.cn/help");
}
