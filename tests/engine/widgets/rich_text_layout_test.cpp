/*
 * Checks how a rich-text view places elements in lines, scrolls through them and redraws them, by
 * comparing exact element positions, scroll offsets and canvas pixels. Each test makes its own
 * view through the shared fixture, sets the font before appending text, and reads the resulting
 * chain by index. A line feed is an element too, so it takes an index. At the default spacing a
 * line advances by its height plus a fifth of it, and at size 10 a full-width character takes 10
 * pixels and a half-width one 5; most expected numbers follow from these.
 */
#include <algorithm>
#include <string>
#include <vector>
#include "engine/widgets/object_holder.h"
#include "engine/widgets/scroll_bar.h"
#include "engine/widgets/widget_support.h"
#include "rich_text_fixture.h"
#include "support/test_markup.h"

namespace {

// A holder of a fixed size without a picture (the layout only needs its size).
ObjectHolder* AddHolder(ObjectModule* scene, RichTextView* v, int32_t w, int32_t h) {
    auto* holder = new ObjectHolder();
    scene->AddObject(holder, v);
    holder->SetSize(w, h);
    return holder;
}

}  // namespace

TEST_F(RichTextTest, LineAdvanceFollowsTheLineSpacing) {
    struct Case {
        const char* name;
        int32_t size;
        int32_t spacing;  // 0: the default fraction 0.2
        int32_t secondTop;
    };
    // The default gap is cut to whole pixels: 12 * 0.2 = 2.4 gives 2, so the second line starts at
    // 14. A spacing of 5 or -5 gives 12 + 5 = 17.
    const Case cases[] = {
        {"fraction of a 12-pixel line", 12, 0, 14},
        {"five pixels", 12, 5, 17},
        {"minus five is five pixels", 12, -5, 17},
        {"fraction of a 10-pixel line", 10, 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichTextView* v = MakeView(200, 100, RICHTEXT_FLAG_FOLLOW);
        v->SetFontSize(c.size);
        // Zero in the table means leaving the default alone. Calling SetLineSpacing(0) would
        // instead remove the gap, as WheelAndBarScroll relies on.
        if (c.spacing) v->SetLineSpacing(c.spacing);
        v->AppendText("a\nb");
        // Index 2 is 'b', after 'a' and the line feed. The line count is 1 because the last line,
        // still open, is not counted.
        EXPECT_EQ(Nth(v, 2)->lineTop, c.secondTop);
        EXPECT_EQ(v->GetLineCount(), 1);
    }
}

TEST_F(RichTextTest, ElementsWrapAtTheExactWidth) {
    RichTextView* v = MakeView(100, 100, RICHTEXT_FLAG_FOLLOW);
    v->SetFontSize(10);
    // Ten characters of 10 pixels fill 100 pixels exactly; the eleventh wraps.
    v->AppendText("中文中文中文中文中文中");
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Nth(v, i)->x, i * 10);
        EXPECT_EQ(Nth(v, i)->lineTop, 0);
    }
    EXPECT_EQ(Nth(v, 10)->x, 0);
    // The next line starts at 10 pixels of height plus 2 of spacing.
    EXPECT_EQ(Nth(v, 10)->lineTop, 12);
    EXPECT_EQ(v->GetLineCount(), 1);
    // A text ending with a line feed closes its line; the next append starts the next one.
    v->Clear();
    v->AppendText("ab\n");
    v->AppendText("c");
    EXPECT_EQ(Nth(v, 3)->x, 0);
    EXPECT_EQ(Nth(v, 3)->lineTop, 12);
}

TEST_F(RichTextTest, LinksAndWordsWrapWhole) {
    struct Case {
        const char* name;
        const char* text;
        int first;  // index of the first element of the unit that meets the right edge
        int moved;  // its line: 0 stays (broken by character), 1 moved whole to the next line
    };
    // With 100 pixels to a line, eight full-width characters take 80. A link of six half-width
    // ones needs 30 more, so it would end at 110 and moves whole. After a space, "hello" would run
    // from 85 to 110 and moves too. In "ab.cdefg" the part "ab." ends exactly at 100 and stays,
    // and only "cdefg" moves. Units longer than 100 pixels fit on no line, so they start where
    // they are and break inside.
    const Case cases[] = {
        {"a link moves to the next line", "中文中文中文中文<url_text=http://a.cn,abcdef>", 8, 1},
        {"a word moves to the next line", "中文中文中文中文 hello", 9, 1},
        {"a link after a word", "中文中文中文中a <url_text=http://a.cn,abcdef>", 9, 1},
        {"a typed web address moves whole", "中文中文中文中文 www.a.cn/b", 9, 1},
        {"a typed address with a scheme moves whole", "中文中文中文中文 ftp://a/b", 9, 1},
        {"dots outside a web address still break", "中文中文中文中文 ab.cdefg", 12, 1},
        {"an address wider than a line breaks by character", "中 www.aaaaaaaaaaaaaaaaaaaaaaaaaaaa.cn", 2, 0},
        {"a word wider than a line breaks by character", "中 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 2, 0},
        {"a link at the line's start breaks by character", "<url_text=http://a.cn,aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa>", 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichTextView* v = MakeView(100, 100, RICHTEXT_FLAG_FOLLOW | RICHTEXT_FLAG_LINKS);
        v->SetFontSize(10);
        v->AppendText(TestMarkup(c.text));
        const TextElement* unit = Nth(v, c.first);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->lineTop, c.moved ? 12 : 0);
        if (c.moved) {
            EXPECT_EQ(unit->x, 0);
        }
        // The element just before the unit must still be on the first line, which shows that the
        // break fell exactly at the unit. For index 0 there is none before it, so the unit itself
        // is checked again.
        EXPECT_EQ(Nth(v, c.first - (c.first > 0 ? 1 : 0))->lineTop, 0);
        // Every element still lies within the width.
        for (int i = 0; Nth(v, i); ++i) EXPECT_LE(Nth(v, i)->x + Nth(v, i)->width, 100) << i;
    }
}

TEST_F(RichTextTest, ElementWiderThanTheViewTakesALineOfItsOwn) {
    RichTextView* v = MakeView(100, 200, RICHTEXT_FLAG_FOLLOW);
    v->SetFontSize(10);
    v->AppendText("a");
    // A 150-pixel holder cannot fit in 100 pixels at any position, so the line is closed before it
    // and again after it, rather than looking for a place forever.
    v->AppendObject(AddHolder(scene, v, 150, 30));
    v->AppendText("b");
    TextElement* a = Nth(v, 0);
    TextElement* wide = Nth(v, 1);
    TextElement* b = Nth(v, 2);
    EXPECT_EQ(a->lineTop, 0);
    EXPECT_EQ(wide->x, 0);
    EXPECT_EQ(wide->lineTop, 12);
    EXPECT_EQ(wide->y, 12);
    EXPECT_EQ(b->x, 0);
    // The holder's line starts at 12 and is 30 high, and its spacing is a fifth of that height, 6,
    // so 'b' starts at 48.
    EXPECT_EQ(b->lineTop, 12 + 30 + 6);
    EXPECT_EQ(v->GetLineCount(), 2);
}

TEST_F(RichTextTest, TallerElementRelaysTheLineItContinues) {
    RichTextView* v = MakeView(200, 100, RICHTEXT_FLAG_FOLLOW);
    v->SetFontSize(10);
    v->AppendText("ab");
    EXPECT_EQ(Nth(v, 0)->y, 0);
    // The line is still open, so the taller 'c' joins it and the elements already placed must
    // move. Elements share a bottom edge: in a line now 20 high, the 10-pixel letters drop to y =
    // 10.
    v->AppendText("<size=20>c");
    // All three share the new bottom of the line.
    EXPECT_EQ(Nth(v, 0)->y, 10);
    EXPECT_EQ(Nth(v, 1)->y, 10);
    EXPECT_EQ(Nth(v, 2)->y, 0);
    EXPECT_EQ(Nth(v, 2)->x, 10);
    v->AppendText("\nd");
    // The advance follows the tallest element of the line: 20 + 4 = 24. Index 4 is 'd', after the
    // line feed at 3.
    EXPECT_EQ(Nth(v, 4)->lineTop, 24);
}

TEST_F(RichTextTest, LineLimitDropsFirstLinesAndKeepsTheViewAtTheEnd) {
    RichTextView* v = MakeView(300, 100, RICHTEXT_FLAG_FOLLOW | RICHTEXT_FLAG_SCROLLBARS);
    v->SetFontSize(10);
    EXPECT_EQ(v->GetMaxLines(), 1000);
    for (int i = 0; i < 1030; ++i) {
        std::string line = "line " + std::to_string(i) + "\r\n";
        v->AppendText(TestMarkup(line));
        ASSERT_LE(v->GetLineCount(), 1000);
        // Dropping lines does not renumber positions: the top origin moves down to the first kept
        // line instead. Following the end therefore means origin plus content height minus text
        // height, or just the origin while the text is shorter than the view.
        ASSERT_EQ(v->GetScrollY(),
                  std::max(v->GetTopOrigin(),
                           v->GetTopOrigin() + static_cast<int32_t>(v->GetContentHeight()) - v->GetTextHeight()));
    }
    EXPECT_GT(v->GetTopOrigin(), 0);
    EXPECT_EQ(Text(v).substr(0, 8), "line 30\n");
    EXPECT_EQ(v->GetLineCount(), 1000);
    // The bar counts from the first kept line: position 0 shows it.
    double numbers[3] = {0, 0, 0};
    ObjectEvent ev = MakeObjectEvent(v->GetId(), EVT_SCROLL_CHANGED, reinterpret_cast<intptr_t>(numbers), 0);
    v->HandleEvent(&ev);
    EXPECT_EQ(v->GetScrollY(), v->GetTopOrigin());
    EXPECT_EQ(v->ElementAtLine(v->GetScrollY()), v->GetHead());
    // The wheel at the end stays at the end.
    v->ScrollToEnd();
    const int32_t end = v->GetScrollY();
    ObjectEvent wheel = MakeObjectEvent(v->GetId(), EVT_WHEEL_DOWN, 0, 0);
    v->HandleEvent(&wheel);
    EXPECT_EQ(v->GetScrollY(), end);
    ASSERT_NE(v->GetVertScrollBar(), nullptr);
    // The bar's position is relative to the top origin, while the view's scroll position includes
    // it.
    EXPECT_EQ(v->GetVertScrollBar()->GetPosition(), end - v->GetTopOrigin());
    EXPECT_EQ(v->GetVertScrollBar()->GetTotal(), v->GetContentHeight());
}

TEST_F(RichTextTest, WheelAndBarScroll) {
    RichTextView* v = MakeView(300, 100, RICHTEXT_FLAG_SCROLLBARS);
    v->SetFontSize(20);
    v->SetLineSpacing(0);
    for (int i = 0; i < 20; ++i) v->AppendText("x\n");
    // Without the follow flag, appending never moves the view from the top.
    EXPECT_EQ(v->GetScrollY(), 0);
    // Lines 20 pixels high: three lines a step, never past the end.
    ObjectEvent down = MakeObjectEvent(v->GetId(), EVT_WHEEL_DOWN, 0, 0);
    v->HandleEvent(&down);
    EXPECT_EQ(v->GetScrollY(), 60);
    const int32_t last = static_cast<int32_t>(v->GetContentHeight()) - v->GetTextHeight();
    // Twenty more steps overshoot the content, so the position must stop at the last full page,
    // the content height less the text height.
    for (int i = 0; i < 20; ++i) v->HandleEvent(&down);
    EXPECT_EQ(v->GetScrollY(), last);
    ObjectEvent up = MakeObjectEvent(v->GetId(), EVT_WHEEL_UP, 0, 0);
    v->HandleEvent(&up);
    EXPECT_EQ(v->GetScrollY(), last - 60);
    ObjectEvent arrowUp = MakeObjectEvent(v->GetId(), EVT_SCROLL_UP, 0, 0);
    v->HandleEvent(&arrowUp);
    EXPECT_EQ(v->GetScrollY(), last - 120);
    // The bar reports positions as doubles; the fraction is cut, so 100.7 scrolls to 100, and a
    // position far past the end is clamped to the last page.
    double numbers[3] = {100.7, 0, 0};
    ObjectEvent bar = MakeObjectEvent(v->GetId(), EVT_SCROLL_CHANGED, reinterpret_cast<intptr_t>(numbers), 0);
    v->HandleEvent(&bar);
    EXPECT_EQ(v->GetScrollY(), 100);
    numbers[0] = 1e6;
    v->HandleEvent(&bar);
    EXPECT_EQ(v->GetScrollY(), last);
    // The bar takes room from the text area while the content is taller.
    ASSERT_NE(v->GetVertScrollBar(), nullptr);
    EXPECT_LT(v->GetTextWidth(), 300);
    v->Clear();
    v->AppendText("x");
    EXPECT_EQ(v->GetTextWidth(), 300);
    // Content shorter than the view has nothing to scroll, so any position is clamped to 0.
    v->ScrollTo(500);
    EXPECT_EQ(v->GetScrollY(), 0);
}

// A skin larger than the text (the chat pane's) answers the view's size questions; the bar's
// coming and going applies the view's own size again, so neither the text area nor the skin
// grows with each turn.
TEST_F(RichTextTest, ALargerBackgroundNeverWidensTheTextArea) {
    RichTextView* v = MakeView(200, 100, RICHTEXT_FLAG_SCROLLBARS | RICHTEXT_FLAG_FOLLOW);
    v->SetFontSize(10);
    v->SetLineSpacing(0);
    v->SetBackgroundSize(240, 130);
    v->SetLayoutOffset(0, 3);
    ScrollBar* bar = v->GetVertScrollBar();
    ASSERT_NE(bar, nullptr);
    const int32_t b = static_cast<int32_t>(bar->GetWidth());
    SurfaceEntity* bg = v->GetBackgroundSurface();
    // The bar appears and disappears three times, because an error of a few pixels in restoring
    // the size would add up from turn to turn.
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(turn);
        for (int i = 0; i < 20; ++i) v->AppendText("line\n");
        EXPECT_TRUE(bar->IsActive());
        EXPECT_EQ(v->GetTextWidth(), 200 - b);
        EXPECT_EQ(v->GetTextHeight(), 100);
        // The bar's width is taken off the right side, so the canvas centre moves left by half of
        // it; the vertical centre keeps the layout offset of 3.
        EXPECT_EQ(v->GetCanvas()->GetX(), 400 - b / 2);
        EXPECT_EQ(v->GetCanvas()->GetY(), 303);
        EXPECT_EQ(bg->GetWidth(), 240);
        EXPECT_EQ(bg->GetHeight(), 130);
        // Scaling by 1 applies the size again while the bar is shown, and must not subtract the
        // bar's width a second time.
        v->Scale(1.0, 1.0);
        EXPECT_EQ(v->GetTextWidth(), 200 - b);
        v->Clear();
        v->AppendText("x");
        EXPECT_FALSE(bar->IsActive());
        EXPECT_EQ(v->GetTextWidth(), 200);
        EXPECT_EQ(v->GetTextHeight(), 100);
        EXPECT_EQ(v->GetCanvas()->GetX(), 400);
        EXPECT_EQ(bg->GetWidth(), 240);
        EXPECT_EQ(bg->GetHeight(), 130);
    }
}

TEST_F(RichTextTest, SingleLineScrollsSideways) {
    RichTextView* v = MakeView(100, 20, RICHTEXT_FLAG_FOLLOW | RICHTEXT_FLAG_SINGLE_LINE);
    v->SetFontSize(10);
    v->AppendText("0123456789012345678901234567890123456789\n");
    EXPECT_EQ(v->GetLineCount(), 0);
    for (TextElement* e = v->GetHead(); e; e = e->next) EXPECT_EQ(e->y, 9);
    const int32_t width = static_cast<int32_t>(v->GetContentWidth());
    // In a single line the feed breaks nothing but still takes room: 40 digits and the feed make
    // 41 elements of 5 pixels, 205 in all.
    EXPECT_EQ(width, 41 * 5);
    v->ScrollTo(0);
    // Scrolling goes sideways here, by one view width at a time. From 0 it reaches 100, then stops
    // at 205 - 100 = 105 instead of 200, and one step back gives 5.
    v->ScrollDown();
    EXPECT_EQ(v->GetScrollX(), 100);
    v->ScrollDown();
    EXPECT_EQ(v->GetScrollX(), width - 100);
    v->ScrollUp();
    EXPECT_EQ(v->GetScrollX(), width - 200);
}

TEST_F(RichTextTest, ResizeKeepsTheTopLine) {
    RichTextView* v = MakeView(200, 60, 0);
    v->SetFontSize(10);
    for (int i = 0; i < 40; ++i) {
        std::string line = "row" + std::to_string(i) + " abcdefghijklmnop\n";
        v->AppendText(TestMarkup(line));
    }
    // Each row fits on one line at width 200 and advances 12 pixels, so this puts row 30 at the
    // top.
    v->ScrollTo(30 * 12);
    TextElement* top = v->ElementAtLine(v->GetScrollY());
    ASSERT_NE(top, nullptr);
    // At width 60 the rows wrap, so the same pixel offset would show other text. The view has to
    // find the new position of its top element; the test compares pointers, so that element must
    // also survive the new layout.
    v->SetSize(60, 60);
    EXPECT_EQ(v->ElementAtLine(v->GetScrollY()), top);
    EXPECT_EQ(top->x, 0);
}

TEST_F(RichTextTest, CachedRedrawsLookLikeFullRedraws) {
    RichTextView* v = MakeView(160, 80, RICHTEXT_FLAG_FOLLOW);
    v->SetFontSize(12);
    // Thirty lines against a limit of 12 make the later appends drop lines at the top as well, so
    // the cached drawing is also tested while the origin moves.
    v->SetMaxLines(12);
    auto pixels = [v]() {
        SurfaceEntity* c = v->GetCanvas();
        return std::vector<uint32_t>(c->GetPixels(), c->GetPixels() + c->GetSurfaceWidth() * c->GetSurfaceHeight());
    };
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        // The cached drawing has to come first and be copied: the full redraw uses the same
        // canvas, and running it earlier would hide any stale pixels.
        v->Render(true);
        const std::vector<uint32_t> cached = pixels();
        v->Render(false);
        EXPECT_TRUE(cached == pixels());
    };
    for (int i = 0; i < 30; ++i) {
        std::string line = "<c=" + std::to_string(i * 40) + ">第" + std::to_string(i) + "行 text " +
                           std::string(static_cast<size_t>(i % 7), 'x') + "\r\n";
        v->AppendText(TestMarkup(line));
        check("append");
    }
    v->ScrollTo(v->GetScrollY() - 20);
    check("scroll up");
    v->ScrollDown();
    check("scroll down");
    // A deletion on a visible line moves the elements after it.
    TextElement* target = v->ElementAtLine(v->GetScrollY() + 20);
    int index = 0;
    // DeleteAt takes an index, so the target's place is found by walking the chain from the head.
    for (TextElement* e = v->GetHead(); e != target; e = e->next) ++index;
    v->DeleteAt(index);
    check("delete");
    v->AppendText("<size=20>tall");
    check("taller line");
}

TEST_F(RichTextTest, ViewFlagsMakeAndRemoveItsParts) {
    RichTextView* v = MakeView(200, 60, RICHTEXT_FLAG_FOLLOW | RICHTEXT_FLAG_BG_COLOR);
    EXPECT_EQ(v->GetVertScrollBar(), nullptr);
    EXPECT_EQ(v->GetSelectionLayer(), nullptr);
    EXPECT_EQ(v->GetCaretSurface(), nullptr);
    EXPECT_EQ(v->GetBackgroundSurface()->GetBackground(), 0xFFFFFFu);
    for (int i = 0; i < 20; ++i) v->AppendText("line\n");
    EXPECT_EQ(v->GetScrollY(), static_cast<int32_t>(v->GetContentHeight()) - v->GetTextHeight());

    // The new flags replace the whole set, so the immediate flag that MakeView added must be given
    // again.
    v->SetViewFlags(RICHTEXT_FLAG_SCROLLBARS | RICHTEXT_FLAG_SELECTABLE | RICHTEXT_FLAG_CARET |
                    RICHTEXT_FLAG_IMMEDIATE);
    ScrollBar* bar = v->GetVertScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(v->GetSelectionLayer(), nullptr);
    EXPECT_NE(v->GetCaretSurface(), nullptr);
    // The id is kept because the bar's pointer must not be used once the bar has left the scene;
    // the steps below give the removal time to happen.
    const uint32_t barId = bar->GetId();
    // Without the bar flag the bar goes from the scene.
    v->SetViewFlags(RICHTEXT_FLAG_SELECTABLE | RICHTEXT_FLAG_IMMEDIATE);
    EXPECT_EQ(v->GetVertScrollBar(), nullptr);
    for (int i = 0; i < 5; ++i) Step(40);
    EXPECT_EQ(scene->FindObject(barId), nullptr);
    EXPECT_EQ(v->GetTextWidth(), 200);
    // Switching selection off keeps the release binding.
    v->SetSelectable(false);
    EXPECT_EQ(v->FindEventBinding(EVT_LBUTTON_DOWN), nullptr);
    EXPECT_NE(v->FindEventBinding(EVT_LBUTTON_UP), nullptr);
    // Background picture and colour exclude each other.
    v->SetBackgroundPicture("back");
    EXPECT_EQ(v->GetViewFlags() & (RICHTEXT_FLAG_BG_PICTURE | RICHTEXT_FLAG_BG_COLOR), RICHTEXT_FLAG_BG_PICTURE);
    v->SetBackgroundColor(0x123456);
    EXPECT_EQ(v->GetViewFlags() & (RICHTEXT_FLAG_BG_PICTURE | RICHTEXT_FLAG_BG_COLOR), RICHTEXT_FLAG_BG_COLOR);
    EXPECT_EQ(v->GetBackgroundSurface()->GetBackground(), 0x123456u);
}

// A bottom padding keeps room under the last line once the text reaches the bottom, also when
// the last line ends within the padding of it; without one (the default) the last line sits flush.
TEST_F(RichTextTest, BottomPaddingKeepsRoomUnderTheLastLine) {
    for (const int32_t pad : {0, 5}) {
        SCOPED_TRACE(pad);
        RichTextView* v = MakeView(160, 100, RICHTEXT_FLAG_FOLLOW);
        v->SetFontSize(12);
        v->SetLineSpacing(5);
        v->SetBottomPadding(pad);
        bool reachedBottom = false;
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE(i);
            v->AppendText(TestMarkup("gjpqy " + std::to_string(i) + "\r\n"));
            v->ScrollToEnd();
            const TextElement* t = v->GetTail();
            ASSERT_NE(t, nullptr);
            const int32_t bottom = t->y + t->height - v->GetScrollY();
            // Lines advance 12 + 5 = 17 pixels, so the sixth ends at 5 * 17 + 12 = 97. That fits a
            // height of 100, but with a padding of 5 the limit is 95 and the view must already
            // scroll.
            EXPECT_LE(bottom, v->GetTextHeight() - pad);
            // Records that some line came within one advance, 17 pixels, of the limit. Without
            // this the upper bound alone would also pass if the text stayed far above the bottom.
            if (bottom > v->GetTextHeight() - 17 - pad) reachedBottom = true;
            if (pad == 0 && v->GetScrollY() > 0) {
                EXPECT_EQ(bottom, v->GetTextHeight());
            }
        }
        EXPECT_TRUE(reachedBottom);
    }
}
