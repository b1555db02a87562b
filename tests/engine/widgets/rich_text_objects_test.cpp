/*
 * Exercises rich text views that host other objects: pictures, animations, buttons, expandable
 * rows, an editable line and link previews. Markup or rows go into a view, which keeps an element
 * with the object's id, and the tests follow that id to the holder to check its size, place, frame
 * and lifetime. Input comes from the fixture's pointer helpers, from the input module or as an
 * event built by hand. After removals and raw input the tests call Settle before they check the
 * outcome.
 */
#include <string>
#include <vector>
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/labelled_object_holder.h"
#include "engine/widgets/object_holder.h"
#include "engine/widgets/rich_edit.h"
#include "engine/widgets/rich_text_view.h"
#include "engine/widgets/skinned_rich_text_view.h"
#include "engine/widgets/text_link.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "widget_fixture.h"

namespace {

std::string Copied(RichTextView* v) {
    v->SelectAll();
    return v->SelectionText();
}

// A row whose panel is a 100 x 60 surface.
class PanelRow : public LabeledObjectHolder {
public:
    void CreatePanel() override { m_panel = CreateSurface(100, 60, 0x00ff00); }
};

}  // namespace

class RichObjectTest : public WidgetTest {
protected:
    template <class View = RichTextView>
    View* MakeView(int32_t w, int32_t h, uint32_t flags) {
        auto* v = Add(new View());
        v->MoveTo(400, 300);
        v->Create(w, h, flags | RICHTEXT_FLAG_IMMEDIATE);
        v->SetFontSize(10);
        Show(v);
        return v;
    }
    // An object element keeps the id of its object in code, so pass the index of an element known
    // to be an object. The result is null when there is no such element, when the scene no longer
    // has the object, or when it is not an ObjectHolder.
    ObjectHolder* HolderOf(RichTextView* v, int index) {
        TextElement* e = v->ElementAt(index);
        return e ? dynamic_cast<ObjectHolder*>(scene->FindObject(e->code)) : nullptr;
    }
};

TEST_F(RichObjectTest, ObjectTagsEmbedPicturesAnimationsAndButtons) {
    AddPicture("face1", 24, 16, 1);
    AddPicture("anim", 20, 20, 3);
    AddPicture("btn", 30, 12, 4);
    RichTextView* v = MakeView(300, 200, RICHTEXT_FLAG_FOLLOW | RICHTEXT_FLAG_LINKS | RICHTEXT_FLAG_SELECTABLE);
    // Six elements result: a, the picture in its own size, b, the picture at 40 x 20, the
    // animation and the button.
    v->AppendText("a<z=face1>b<z=face1,0,40,20><m=anim><url_btn=http://kwzp.cn/b,btn>");
    ASSERT_EQ(v->GetElementCount(), 6);
    TextElement* pic = v->ElementAt(1);
    EXPECT_TRUE(pic->flags & RICHTEXT_ELEM_OBJECT);
    EXPECT_EQ(pic->width, 24);
    EXPECT_EQ(pic->height, 16);
    EXPECT_EQ(v->ElementAt(3)->width, 40);
    EXPECT_EQ(v->ElementAt(3)->height, 20);
    EXPECT_TRUE(v->ElementAt(5)->flags & RICHTEXT_ELEM_BUTTON);
    // Elements sit on the bottom of their line.
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(v->ElementAt(i)->y + v->ElementAt(i)->height, v->ElementAt(0)->y + v->ElementAt(0)->height);
    // The render places each holder over its element, clipped to the text area.
    ObjectHolder* holder = HolderOf(v, 1);
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->IsActive());
    EXPECT_EQ(static_cast<int32_t>(holder->GetLeft()), static_cast<int32_t>(v->GetCanvas()->GetLeft()) + pic->x);
    EXPECT_EQ(Copied(v), "a[图片]b[图片][图片]http://kwzp.cn/b");
    // The button opens its value through the view, web pages only.
    std::vector<std::string> opened;
    // The recorder holds a reference to opened, so it has to be uninstalled before that vector
    // goes out of scope.
    plat::SetUrlOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    ObjectHolder* button = HolderOf(v, 5);
    ASSERT_NE(button, nullptr);
    Click(static_cast<int32_t>(button->GetX()), static_cast<int32_t>(button->GetY()));
    plat::SetUrlOpener(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "http://kwzp.cn/b");
    // Clearing removes the hosted objects.
    const uint32_t id = holder->GetId();
    // The id was read before this call because holder may no longer be valid after it; Alive needs
    // only the id.
    v->Clear();
    Settle(6);
    EXPECT_FALSE(Alive(id));
}

TEST_F(RichObjectTest, HolderLooksFollowThePointer) {
    AddPicture("btn", 30, 12, 4);
    auto* h = Add(new ObjectHolder());
    h->HostButton("btn", root->GetId(), 0, 0);
    h->MoveTo(100, 100);
    Show(h);
    EXPECT_EQ(h->GetWidthInt(), 30);
    EXPECT_STREQ(h->GetDescription(), "[按钮]");
    MoveTo(100, 100);
    EXPECT_EQ(h->GetHostedPicture()->GetCurrentFrame(), 1u);
    Press(100, 100);
    EXPECT_EQ(h->GetHostedPicture()->GetCurrentFrame(), 2u);
    Release(100, 100);
    EXPECT_EQ(h->GetHostedPicture()->GetCurrentFrame(), 1u);
    h->SetInputEnabledNotify(false);
    EXPECT_EQ(h->GetHostedPicture()->GetCurrentFrame(), 3u);
    EXPECT_FALSE(h->IsInputEnabled());
    // The pointer has not left the button, so enabling it leads straight back to the frame under
    // the pointer.
    h->SetInputEnabledNotify(true);
    EXPECT_EQ(h->GetHostedPicture()->GetCurrentFrame(), 1u);
    // A picture hosted 40 x 0 is 40 wide and as high as the picture.
    auto* p = Add(new ObjectHolder());
    p->HostPicture(Picture("btn"), 40, 0);
    EXPECT_EQ(p->GetWidthInt(), 40);
    // The height is not scaled along with the width: 40 over 30 would give 16, but the picture's
    // own 12 is kept.
    EXPECT_EQ(p->GetHeightInt(), 12);
}

TEST_F(RichObjectTest, LabelledRowLooks) {
    AddPicture("row", 120, 20, 5);
    std::vector<LabeledObjectHolder*> rows;
    for (int i = 0; i < 3; ++i) {
        auto* r = Add(new LabeledObjectHolder());
        r->Create(root->GetId(), Picture("row"), 120, 20);
        // Away from the pointer, states 0, 1 and 2 rest on frames 0, 1 and 0, so neighbouring rows
        // look different.
        r->SetState(i);
        r->MoveTo(200, 100 + 30 * i);
        Show(r);
        rows.push_back(r);
    }
    EXPECT_EQ(rows[0]->GetHostedPicture()->GetCurrentFrame(), 0u);
    EXPECT_EQ(rows[1]->GetHostedPicture()->GetCurrentFrame(), 1u);
    EXPECT_EQ(rows[2]->GetHostedPicture()->GetCurrentFrame(), 0u);
    MoveTo(200, 100);
    EXPECT_EQ(rows[0]->GetHostedPicture()->GetCurrentFrame(), 3u);
    MoveTo(10, 10);
    EXPECT_EQ(rows[0]->GetHostedPicture()->GetCurrentFrame(), 0u);
    // Opening needs user data; an open row keeps frame 4 under the pointer.
    rows[1]->SetExpanded(true);
    EXPECT_EQ(rows[1]->GetHostedPicture()->GetCurrentFrame(), 1u);
    // The sizes include the terminating zero, 6 and 8 bytes. The second call must replace the
    // first, leaving 8 and not 14.
    const char first[] = "first", second[] = "second!";
    rows[1]->SetUserData(first, sizeof first);
    rows[1]->SetUserData(second, sizeof second);
    EXPECT_EQ(rows[1]->GetUserData().size(), sizeof second);
    rows[1]->SetExpanded(true);
    EXPECT_EQ(rows[1]->GetHostedPicture()->GetCurrentFrame(), 4u);
    MoveTo(200, 130);
    EXPECT_EQ(rows[1]->GetHostedPicture()->GetCurrentFrame(), 4u);
    // A press tells the owner which row.
    events.clear();
    Press(200, 130);
    bool told = false;
    for (const EventRecord& r : events)
        if (r.code == Wire(ListEvent::RowSelected) && r.p1 == reinterpret_cast<intptr_t>(rows[1])) told = true;
    EXPECT_TRUE(told);
    // The label draws with the size setting when no size is given.
    rows[0]->DrawLabel("5番", 0x0000ff, 0);
    FontState s;
    rows[0]->GetLabel()->GetFontState(&s);
    EXPECT_EQ(s.height, 12);
}

TEST_F(RichObjectTest, SkinnedListOpensOneRowAndKeepsItInSight) {
    AddPicture("row", 120, 20, 5);
    auto* list = MakeView<SkinnedRichTextView>(150, 100, RICHTEXT_FLAG_SCROLLBARS);
    std::vector<LabeledObjectHolder*> rows;
    for (int i = 0; i < 5; ++i) {
        // The index doubles as the row's user data, without which the row would not open.
        const int data = i;
        rows.push_back(list->AddRow(Add(new PanelRow()), &data, sizeof data, Picture("row"), i == 0 ? 400 : 120, 20));
        // A row wider than the text area is made as wide as it.
        if (i == 0) {
            EXPECT_EQ(rows[0]->GetWidthInt(), 150);
        }
    }
    EXPECT_EQ(rows[3]->GetState(), 3);
    list->SelectRow(rows[1]);
    EXPECT_TRUE(rows[1]->IsExpanded());
    list->SelectRow(rows[3]);
    EXPECT_FALSE(rows[1]->IsExpanded());
    EXPECT_TRUE(rows[3]->IsExpanded());
    // Row 3 with its panel reaches below the text area: its bottom is brought to the bottom.
    TextElement* open = list->ElementAt(3);
    // The row's own 20 and the 60 of its panel make 80.
    EXPECT_EQ(open->height, 80);
    EXPECT_EQ(list->GetScrollY(), open->y + open->height - list->GetTextHeight());
    // Selecting the open row again closes it.
    list->SelectRow(rows[3]);
    EXPECT_FALSE(rows[3]->IsExpanded());
    EXPECT_EQ(list->GetSelectedRow(), nullptr);
    // Removing row 2 renumbers the rows after it; removing the selected row clears the selection.
    list->SelectRow(rows[4]);
    // This takes out rows[2], so rows[3] moves to index 2 and the selected rows[4] to index 3.
    // That is why the next removal, at index 3, hits the selection.
    list->RemoveElement(2);
    EXPECT_EQ(rows[3]->GetState(), 2);
    EXPECT_EQ(rows[4]->GetState(), 3);
    list->RemoveElement(3);
    EXPECT_EQ(list->GetSelectedRow(), nullptr);
    EXPECT_EQ(list->GetElementCount(), 3);
    list->SelectRow(rows[0]);
    list->Clear();
    EXPECT_EQ(list->GetSelectedRow(), nullptr);
}

TEST_F(RichObjectTest, EditTakesClicksKeysAndTextThroughTheInputModule) {
    auto* e = Add(new RichEdit());
    e->MoveTo(400, 300);
    e->Create(200, 22, RICHTEXT_FLAG_SINGLE_LINE);
    Show(e);
    // A click gives the focus and places the caret; typed text goes in at the caret.
    Click(400, 300);
    input->OnChar('a', 1, 0);
    input->OnChar('c', 1, 0);
    // 0xD6 and 0xD0 are the two GBK bytes of 中; they arrive in separate calls and must join into
    // one character.
    input->OnChar(0xD6, 1, 0);
    input->OnChar(0xD0, 1, 0);
    Settle();
    EXPECT_EQ(e->GetTextString(), "ac中");
    // Element 1 is c. The click lands one pixel right of its left edge, which is in its left half,
    // so the caret goes before c and not after it.
    TextElement* c = e->ElementAt(1);
    const int32_t left = static_cast<int32_t>(e->GetCanvas()->GetLeft());
    const int32_t top = static_cast<int32_t>(e->GetCanvas()->GetTop());
    Click(left + c->x + 1, top + c->y + 2);
    EXPECT_EQ(e->GetCaretElement(), c);
    // The letter goes in before c and the caret ends up behind it, so the Backspace below removes
    // b again.
    input->OnChar('b', 1, 0);
    Settle();
    EXPECT_EQ(e->GetTextString(), "abc中");
    Key(plat::VK_BACK);
    EXPECT_EQ(e->GetTextString(), "ac中");
    // Dragging across the text selects it.
    input->OnMouseMove(left + 1, top + 5, 0);
    input->OnLButtonDown(left + 1, top + 5, 1);
    Settle();
    // Two pixels inside the right edge is well past the last character, so the selection runs to
    // the end of the text.
    input->OnMouseMove(left + 200 - 2, top + 5, 1);
    Settle();
    input->OnLButtonUp(left + 200 - 2, top + 5, 0);
    Settle();
    EXPECT_EQ(e->GetSelectionFirst(), e->GetHead());
    EXPECT_EQ(e->SelectionText(), "ac中");
}

TEST_F(RichObjectTest, LinkPreviewFadesInWhileThePointerIsOnTheLink) {
    AddPicture("preview", 40, 30, 1);
    RichTextView* v = MakeView(200, 100, RICHTEXT_FLAG_FOLLOW | RICHTEXT_FLAG_LINKS);
    // The fields are the target, the shown text and the name of the preview picture. With only abc
    // shown, offset 2 is on the link and offset 60 is past it.
    v->AppendText("<url_text=http://kwzp.cn,abc,preview> plain");
    TextLink* link = v->FindLinkObject(v->GetHead());
    ASSERT_NE(link, nullptr);
    PictureEntity* preview = link->GetPreview();
    ASSERT_NE(preview, nullptr);
    const int32_t left = static_cast<int32_t>(v->GetCanvas()->GetLeft());
    const int32_t top = static_cast<int32_t>(v->GetCanvas()->GetTop());
    // This event goes straight to the view, past the input module. Its p2 holds the address of s,
    // so changing s.x and sending it again moves the pointer, and s must live as long as the event
    // is used.
    ObjectEvent move = MakeObjectEvent(v->GetId(), EVT_MOUSE_MOVE, 0, 0);
    InputState s;
    s.x = left + 2;
    s.y = top + 4;
    move.p2 = reinterpret_cast<intptr_t>(&s);
    v->HandleEvent(&move);
    EXPECT_EQ(v->GetHoveredLink(), link);
    EXPECT_TRUE(preview->IsActive());
    EXPECT_EQ(preview->GetAlpha(), 0.0);
    Run(300);
    EXPECT_GT(preview->GetAlpha(), 0.5);
    // Off the link: hidden; back on: the fade starts again from 0.
    s.x = left + 60;
    v->HandleEvent(&move);
    EXPECT_EQ(v->GetHoveredLink(), nullptr);
    EXPECT_FALSE(preview->IsActive());
    s.x = left + 2;
    v->HandleEvent(&move);
    // Alpha had passed 0.5 before, so 0.0 shows that the fade does not resume where it stopped.
    EXPECT_EQ(preview->GetAlpha(), 0.0);
    // Clearing the view removes the link and its preview.
    const uint32_t linkId = link->GetId(), previewId = preview->GetId();
    v->Clear();
    EXPECT_EQ(v->GetHoveredLink(), nullptr);
    Settle(8);
    EXPECT_FALSE(Alive(linkId));
    EXPECT_FALSE(Alive(previewId));
}

TEST_F(RichObjectTest, AutoHeightViewGrowsDownFromItsTop) {
    RichTextView* v = MakeView(200, 20, RICHTEXT_FLAG_AUTO_HEIGHT);
    const double top = v->GetTop();
    v->AppendText("one\ntwo\nthree\nfour");
    // The view starts 20 high, and four lines at size 10 need more than 40. As the height follows
    // the content, nothing is left to scroll.
    EXPECT_EQ(v->GetTextHeight(), static_cast<int32_t>(v->GetContentHeight()));
    EXPECT_GT(v->GetTextHeight(), 40);
    EXPECT_DOUBLE_EQ(v->GetTop(), top);
    EXPECT_EQ(v->GetScrollY(), 0);
}
