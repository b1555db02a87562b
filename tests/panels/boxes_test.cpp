// Message and request boxes: buttons, countdown, styles, close-button semantics, links; the splitter.
#include "engine/widgets/widget_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "engine/widgets/rich_edit.h"
#include "engine/widgets/text_button.h"
#include "engine/widgets/skin/box_events.h"
#include "engine/widgets/skin/splitter_bar.h"
#include "engine/widgets/skin/request_boxes.h"
#include "engine/widgets/skin/system_message_box.h"
#include "support/ink_lines.h"
#include "support/test_markup.h"

namespace {

// Opens message boxes, request boxes and the splitter bar under the fixture's root and checks what
// they send, show and leave behind. A box gets actions aimed at the root; Press passes a button's
// command to the box, the box answers with one of its actions, and the root's events list records
// it. Run moves time on for countdowns, and Settle lets a closed box disappear. The link opener,
// link signer and recharge handler are static and outlast a box, so they are cleared after use.
constexpr uint32_t kOk = 70001, kCancel = 70002;

// Tries both button classes in turn. A null pointer or any other object fails both casts and
// yields an empty event.
ObjectEvent CommandOf(VisualObject* b) {
    if (auto* p = dynamic_cast<Button*>(b)) return p->GetCommand();
    if (auto* t = dynamic_cast<TextButton*>(b)) return t->GetCommand();
    return ObjectEvent{};
}

class BoxTest : public WidgetTest {
protected:
    // The opener and signer may capture a test's local variables, so they must not stay set for a
    // later test's box.
    void TearDown() override {
        CSystemMessageBox::SetLinkOpener(nullptr);
        CSystemMessageBox::SetLinkSigner(nullptr);
        WidgetTest::TearDown();
    }
    // Builds a box whose two actions differ in code and in p1, 1 for OK and 2 for cancel. A
    // seconds value of 0 or less gives no countdown. The box is placed and refreshed here, so
    // tests can read its layout and surfaces at once.
    template <class B = CSystemMessageBox>
    B* Open(const std::string& text, int seconds, int style, const char* face = nullptr) {
        auto* box = new B;
        root->AddChild(box);
        const ObjectEvent ok = MakeObjectEvent(root->GetId(), kOk, 1, 0);
        const ObjectEvent cancel = MakeObjectEvent(root->GetId(), kCancel, 2, 0);
        box->Setup(TestMarkup(text), &ok, &cancel, seconds, style, face, nullptr, nullptr);
        box->Activate();
        box->MoveTo(400, 300);
        box->Refresh();
        return box;
    }
    // Presses a button the way the engine does: its command goes to the box.
    void Press(VisualObject* b) {
        ASSERT_NE(b, nullptr);
        const ObjectEvent ev = CommandOf(b);
        // The target is looked up by id, so the box must still be in the scene.
        scene->FindObject(ev.target)->HandleEvent(&ev);
    }
};

struct StyleCase {
    int style;
    bool twoButtons;
    uint32_t closeSends;  // what the root gets when the close button is used
};

// In these cases the style's lowest bit brings the second button: 0x31 and 0x35 have one, 0x30 and
// 0x34 do not. The close button stands for cancel where there are two buttons and for OK where
// there is one.
TEST_F(BoxTest, StylesDecideButtonsAndCloseButton) {
    const StyleCase cases[] = {
        {0, false, kOk}, {0x30, false, kOk}, {0x31, true, kCancel}, {0x35, true, kCancel}, {0x34, false, kOk}};
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.style);
        events.clear();
        auto* box = Open("提示", 0, c.style);
        // Taken while the box exists, because Alive is asked after the box may be gone.
        const uint32_t id = box->GetId();
        EXPECT_EQ(box->GetCancelButton() != nullptr, c.twoButtons);
        EXPECT_EQ(CommandOf(box->GetOkButton()).code, Wire(MessageBoxEvent::Ok));
        if (c.twoButtons) {
            EXPECT_EQ(CommandOf(box->GetCancelButton()).code, Wire(MessageBoxEvent::Cancel));
            EXPECT_LT(box->GetOkButton()->GetX(), box->GetCancelButton()->GetX());
        } else {
            EXPECT_DOUBLE_EQ(box->GetOkButton()->GetX(), box->GetX());  // one button centred
        }
        Press(box->GetCloseButton());
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, c.closeSends);
        // The answer is out at once, but the box's removal is checked only after the scene has
        // settled.
        Settle();
        EXPECT_FALSE(Alive(id));
    }
}

struct CountdownCase {
    int seconds, style;
    uint32_t expected;  // 0: no action sent
};

TEST_F(BoxTest, FrameIsCutFromTheTemplatesFrameAndTheBodyFilledFromItsFill) {
    // The shared dialog template: frame 0 an opaque fill, frame 1 an 8-pixel ring around a hole.
    constexpr uint32_t kFill = 0xFF30C060u, kRing = 0xFF2040A0u;
    // Frame 1 is opaque where a coordinate is below 8 or from 52 on, out of 60; its inside stays
    // fully transparent.
    AddPicture("系统信息框模板", 60, 60, 2, [](int32_t f, int32_t x, int32_t y) {
        if (f == 0) return kFill;
        const bool ring = x < 8 || y < 8 || x >= 52 || y >= 52;
        return ring ? kRing : 0u;
    });
    CSystemMessageBox* box = Open("text", 0, 0);
    ASSERT_NE(box->GetFrameSurface(), nullptr);
    // Corners as thick as the ring, not solid quarters of a picture without a hole.
    for (int piece : {1, 3, 7, 9}) {
        // Pieces are numbered row by row in a three by three grid, so 1, 3, 7 and 9 are the
        // corners. A plain quarter of the picture would be 30 pixels wide instead of 8.
        const EntityRect& r = box->GetSource(piece);
        EXPECT_EQ(r.right - r.left, 8) << piece;
        EXPECT_EQ(r.bottom - r.top, 8) << piece;
    }
    // The body is the opaque fill: nothing behind the box shows through it.
    EntityRect client{};
    box->GetClientRect(&client);
    SurfaceEntity* frame = box->GetFrameSurface();
    const int32_t cx = (client.left + client.right) / 2, cy = (client.top + client.bottom) / 2;
    EXPECT_EQ(frame->GetPixelAlpha(cx, cy), 255);
    // A point near the client area's corner as well, so the fill is seen to reach beyond the
    // middle.
    EXPECT_EQ(frame->GetPixelAlpha(client.left + 1, client.bottom - 2), 255);
    EXPECT_EQ(frame->GetPixelAlpha(2, 2), 255) << "the ring's corner";
}

// Among these styles, 48 answers OK and 53 answers cancel when time runs out. A count of 0 or
// below starts no countdown, so an expected 0 there means that the box stays open, while for style
// 52 it means that the box closes without an action.
TEST_F(BoxTest, CountdownAnswersForTheUser) {
    // Style 52 has no second button, so no cancel action is kept: it closes silently.
    const CountdownCase cases[] = {{10, 48, kOk}, {10, 52, 0}, {10, 53, kCancel}, {3, 0, kOk}, {0, 48, 0}, {-5, 53, 0}};
    for (const CountdownCase& c : cases) {
        SCOPED_TRACE(c.seconds * 1000 + c.style);
        events.clear();
        auto* box = Open("倒计时", c.seconds, c.style, "ovf打牌");
        const uint32_t id = box->GetId();
        EXPECT_EQ(box->GetCountLabel() != nullptr, c.seconds > 0);
        if (c.seconds > 0) {
            // Digits N .. 0, the answer with the tick after 0.
            Run(c.seconds * 1000 + 500);
            EXPECT_TRUE(events.empty());
            EXPECT_EQ(box->GetSeconds(), 0);
            // For a 10-second box this runs from 10.5 to 11.5 seconds, across the answering tick
            // at 11. The half second keeps both checks clear of a tick.
            Run(1000);
            const size_t sent = c.expected ? 1u : 0u;
            ASSERT_EQ(events.size(), sent);
            if (sent) {
                EXPECT_EQ(events[0].code, c.expected);
            }
            Run(5000);  // no tick after the answer
            EXPECT_EQ(events.size(), sent);
            EXPECT_FALSE(Alive(id));
        } else {
            Run(30000);
            EXPECT_TRUE(events.empty());
            EXPECT_TRUE(Alive(id));
            // No countdown closes this box, so it is removed by hand before the next case.
            root->RemoveObject(box, false);
        }
    }
}

// The first answer wins: a second OK and a later cancel send nothing. The box is still called
// through its pointer, which relies on its removal not happening inside the first call.
TEST_F(BoxTest, AnsweredOnceEvenWhenPressedTwice) {
    auto* box = Open("一次", 5, 0x31);
    const ObjectEvent ok = MakeObjectEvent(box->GetId(), Wire(MessageBoxEvent::Ok), 0, 0);
    box->HandleEvent(&ok);
    box->HandleEvent(&ok);
    const ObjectEvent cancel = MakeObjectEvent(box->GetId(), Wire(MessageBoxEvent::Cancel), 0, 0);
    box->HandleEvent(&cancel);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, kOk);
}

// Columns and rows are counted in units of 14 pixels: 17 columns make 238 and four rows make 56.
// The run of 200 letters has no space to break at, so it has to be split inside the word, and the
// box grows with the extra rows.
TEST_F(BoxTest, TextAreaHasFourRowsAtLeastAndWrapsAtSeventeenColumns) {
    auto* shortBox = Open("短", 0, 0);
    EXPECT_EQ(shortBox->GetTextWidth(), 17 * 14);
    EXPECT_EQ(shortBox->GetTextHeight(), 4 * 14);
    auto* longBox = Open(std::string(200, 'x'), 0, 0);
    EXPECT_EQ(longBox->GetTextWidth(), 17 * 14);
    EXPECT_GT(longBox->GetTextHeight(), 4 * 14);
    EXPECT_GT(longBox->GetHeight(), shortBox->GetHeight());
}

// A box of several paragraphs, in the smallest and the largest window: its lines follow the
// text's order and its line breaks (CR LF, LF, a lone CR, an empty line as a gap), words and
// figures stay whole, and the box is tall enough for every line.
TEST_F(BoxTest, TextOfSeveralLinesReadsInOrder) {
    const std::string text =
        "第一段：本局结束，您一共赢得了 1234567 两银子，排名第 3 位。\r\n\r\n"
        "第二段：请到 www.example.com/help 查看 RULES 说明，或者拨打 400-123-4567。\n第三行\r第四行";
    for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(w);
        // With the centre at half the size, the window spans 0 to w and 0 to h, which lets the
        // box's bottom be compared with h below.
        scene->SetViewCentre(w / 2, h / 2);
        scene->SetViewSize(w, h);
        paint->SetViewSize(w, h);
        ink::Recording recording;
        auto* box = Open(text, 0, 0);
        box->MoveTo(w / 2.0, h / 2.0);
        SurfaceEntity* surface = box->GetTextSurface();
        const std::vector<ink::DrawnLine> lines = ink::LinesIn(surface->GetPixels());
        EXPECT_EQ(ink::LineFaults(text, lines), "");
        std::vector<size_t> starts;  // the lines the text's paragraphs and lines start
        for (size_t i = 0; i < lines.size(); ++i)
            for (const char* head : {"第一段", "第二段", "第三行", "第四行"})
                if (lines[i].text.rfind(head, 0) == 0) starts.push_back(i);
        ASSERT_EQ(starts.size(), 4u);
        EXPECT_EQ(starts[0], 0u);
        ASSERT_GE(starts[1], 2u) << "the first paragraph takes two lines";
        EXPECT_GT(starts[2], starts[1]);
        EXPECT_EQ(starts[3], starts[2] + 1);
        auto gapBefore = [&](size_t i) { return lines[i].top - lines[i - 1].top; };
        const int32_t step = gapBefore(1);
        EXPECT_EQ(gapBefore(starts[1]), 2 * step) << "an empty line before the second paragraph";
        EXPECT_EQ(gapBefore(starts[2]), step);
        EXPECT_EQ(gapBefore(starts[3]), step);
        EXPECT_LE(lines.back().top + lines.back().height, surface->GetSurfaceHeight());
        EXPECT_LE(box->GetBottom(), h);
        box->Dismiss();
        Settle();
    }
}

struct LinkCase {
    const char* link;
    bool byClick;
    bool opened;
};

// Both conditions are needed: an http or https address and a press by the user. The same award
// link opens on a click but not when the countdown answers, and a file path or script address
// stays closed even on a click.
TEST_F(BoxTest, LinkOpensOnlyAsWebAddressOnTheUsersClick) {
    const LinkCase cases[] = {
        {"http://example.com/award", true, true},   {"https://example.com/a?b=1", true, true},
        {"http://example.com/award", false, false},  // countdown ran out
        {"file:///etc/passwd", true, false},        {"C:\\windows\\system32\\calc.exe", true, false},
        {"javascript:alert(1)", true, false}};
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.link);
        std::vector<std::string> opened;
        CSystemMessageBox::SetLinkOpener([&](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        events.clear();
        auto* box = Open("奖励", 2, 0x30);
        box->SetLink(c.link, 0);
        // A 2-second countdown answers with the tick at 3 seconds, so 4000 milliseconds cover it.
        if (c.byClick)
            Press(box->GetOkButton());
        else
            Run(4000);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, kOk);  // the action goes out either way
        EXPECT_EQ(opened.size(), c.opened ? 1u : 0u);
        Settle();
    }
}

TEST_F(BoxTest, SignedLinkGoesThroughTheSigner) {
    std::vector<std::string> opened;
    CSystemMessageBox::SetLinkOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // The number is the one given to SetLink, 1 here. The opener has to receive the signer's
    // result and not the bare address.
    CSystemMessageBox::SetLinkSigner([](const std::string& url, int s) { return s ? url + "?uid=1&sign=x" : url; });
    auto* box = Open("奖励", 0, 0);
    box->SetLink("http://example.com/p", 1);
    Press(box->GetOkButton());
    EXPECT_EQ(opened, (std::vector<std::string>{"http://example.com/p?uid=1&sign=x"}));
}

// Each box raises the counter by one and lies 2.0 above the one before: starting from 1, two boxes
// leave 3.
TEST_F(BoxTest, StackedBoxesLieAboveEachOther) {
    root->SetConfigInt(CFG_MSGBOX_COUNT, 1);
    auto* a = CKwzpMessageBox::Show(root, "一", nullptr, nullptr, 0, 0, nullptr);
    auto* b = CKwzpMessageBox::Show(root, "二", nullptr, nullptr, 0, 0, nullptr);
    EXPECT_EQ(root->GetConfigInt(CFG_MSGBOX_COUNT), 3);
    EXPECT_NEAR(b->GetZ() - a->GetZ(), 2.0, 1e-6);
    EXPECT_DOUBLE_EQ(a->GetX(), 400);
    EXPECT_DOUBLE_EQ(b->GetY(), 300);
    const uint32_t bid = b->GetId();
    Press(a->GetOkButton());
    Settle();
    EXPECT_TRUE(Alive(bid));
}

// The second button sends Recharge, which is no answer: the handler runs on each press, no action
// goes out and the box stays active.
TEST_F(BoxTest, RechargeButtonKeepsTheBoxOpen) {
    int recharges = 0;
    CKwzpMessageBox::SetRechargeHandler([&] { ++recharges; });
    const ObjectEvent ok = MakeObjectEvent(root->GetId(), kOk, 0, 0);
    auto* box = CKwzpMessageBox::Show(root, "银子不够", &ok, nullptr, 10, 0x31, nullptr);
    ASSERT_NE(box->GetCancelButton(), nullptr);
    EXPECT_EQ(CommandOf(box->GetCancelButton()).code, Wire(MessageBoxEvent::Recharge));
    Press(box->GetCancelButton());
    Press(box->GetCancelButton());
    EXPECT_EQ(recharges, 2);
    EXPECT_TRUE(box->IsActive());
    EXPECT_TRUE(events.empty());
    // The handler captures the local counter by reference and TearDown does not clear it, so it is
    // cleared before the counter goes out of scope.
    CKwzpMessageBox::SetRechargeHandler(nullptr);
}

// ---- request boxes ----

TEST_F(BoxTest, RequestBoxWidthFollowsTheNameLength) {
    // The width is at least 12 columns. The longer names fit half their length plus five: 20 / 2 +
    // 5 = 15 columns, or 210 pixels, and 30 / 2 + 5 = 20.
    const std::pair<std::string, int> cases[] = {
        {"短名", 12}, {std::string(14, 'n'), 12}, {std::string(20, 'n'), 15}, {std::string(30, 'n'), 20}};
    for (const auto& [name, columns] : cases) {
        SCOPED_TRACE(name.size());
        auto* box = new CLookOnRequestBox;
        root->AddChild(box);
        const ObjectEvent ok = MakeObjectEvent(root->GetId(), kOk, 9, 1);
        box->ShowRequest(name, nullptr, &ok, nullptr);
        EXPECT_EQ(box->GetTextWidth(), columns * 14);
        EXPECT_EQ(box->GetTextHeight(), 2 * 14);
        EXPECT_EQ(box->GetCloseButton(), nullptr);
        EXPECT_EQ(box->GetStyle(), 0x15);
        root->RemoveObject(box, false);
    }
}

// Both actions carry 55 in p1 and differ in code and p2, so the checks at the end show that the
// refusal came through whole.
TEST_F(BoxTest, LookOnBoxAnswersWithItsActions) {
    auto* box = new CLookOnRequestBox;
    root->AddChild(box);
    const ObjectEvent accept = MakeObjectEvent(root->GetId(), kOk, 55, 1);
    const ObjectEvent refuse = MakeObjectEvent(root->GetId(), kCancel, 55, 0);
    box->ShowRequest("李四", nullptr, &accept, &refuse);
    box->Activate();
    Run(30000);  // no countdown of its own
    EXPECT_TRUE(events.empty());
    Press(box->GetCancelButton());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, kCancel);
    EXPECT_EQ(events[0].p1, 55);
    EXPECT_EQ(events[0].p2, 0);
}

// The text leaves as a heap pointer in p1 and ownership goes with it: the receiver has to release
// it with std::free, after copying what it needs.
TEST_F(BoxTest, ForceExitReasonGoesOutAsHeapText) {
    auto* box = new CForceExitReasonBox;
    root->AddChild(box);
    const ObjectEvent ok = MakeObjectEvent(root->GetId(), kOk, 0, 0);
    box->ShowRequest("理由", &ok, nullptr, 3);
    box->SetMaxLength(60);
    ASSERT_NE(box->GetEdit(), nullptr);
    EXPECT_EQ(box->GetEdit()->GetMaxLength(), 60);
    // Four rows of prompt, three rows of input and 6 pixels more: 56 + 42 + 6 = 104 at least.
    EXPECT_GE(box->GetTextHeight(), 4 * 14 + 3 * 14 + 6);
    std::string received;
    root->onEvent = [&](const ObjectEvent* ev) {
        char* text = reinterpret_cast<char*>(ev->p1);
        received = text ? text : "(null)";
        std::free(text);
    };
    box->GetEdit()->AppendText("家里有事");
    Press(box->GetOkButton());
    EXPECT_EQ(received, "家里有事");
}

// The typed reason keeps off the field's border on every side.
TEST_F(BoxTest, ForceExitReasonTextIsInsetFromTheFieldsBorder) {
    auto* box = new CForceExitReasonBox;
    root->AddChild(box);
    box->ShowRequest("理由", nullptr, nullptr, 3);
    RichEdit* edit = box->GetEdit();
    ASSERT_NE(edit, nullptr);
    SurfaceEntity* back = box->GetEditFrame();
    ASSERT_NE(back, nullptr);
    edit->AppendText("家里有事");
    const EntityRect text = edit->GetTextRect();
    EXPECT_GE(text.left - back->GetLeft(), 3);
    EXPECT_GE(text.top - back->GetTop(), 3);
    EXPECT_GE(back->GetRight() - text.right, 3);
    EXPECT_GE(back->GetBottom() - text.bottom, 3);
    // Three lines of the box's font still fit.
    EXPECT_GE(text.bottom - text.top, 3 * box->GetFontSize());
}

// Without an OK action no event carries the text away, so it stays the box's to free. Nothing is
// asserted here; a leak shows only when the test runs under AddressSanitizer.
TEST_F(BoxTest, ForceExitReasonWithoutReceiverIsNotLeaked) {
    auto* box = new CForceExitReasonBox;
    root->AddChild(box);
    box->ShowRequest("理由", nullptr, nullptr, 3);
    box->GetEdit()->AppendText("x");
    Press(box->GetOkButton());  // ASan: the text is freed by the box
    Settle();
}

// ---- splitter ----

class Panel : public SidePanelHost {
public:
    void SetSidePanelWidth(int w) override { width = w; }
    // Differs from the starting width of 250, so a reopened panel at 282 shows that the width was
    // asked for anew and not remembered.
    int CalcSidePanelWidth() override { return 282; }
    void LayoutAgain() override { ++layouts; }
    int width = 250, layouts = 0;
};

TEST_F(BoxTest, SplitterArrowFramesAndToggle) {
    AddPicture("箭头右", 8, 90, 2);
    AddPicture("箭头左", 8, 90, 2);
    Panel panel;
    auto* s = new CSplitterBar(&panel);
    root->AddChild(s);
    ASSERT_NE(s->GetArrow(), nullptr);
    // The picture is 8 wide and the built-in arrow 6, so this shows that the picture was used.
    EXPECT_EQ(s->GetArrow()->GetSurfaceWidth(), 8);
    const auto send = [&](uint32_t code) {
        const ObjectEvent ev = MakeObjectEvent(s->GetId(), code, 0, 0);
        s->HandleEvent(&ev);
    };
    send(Wire(SplitterEvent::ArrowEnter));
    EXPECT_EQ(s->GetArrowFrame(), 1);
    // Collapsing gives the panel width 0 and asks for one new layout; the next toggle takes the
    // width from CalcSidePanelWidth.
    send(Wire(SplitterEvent::Toggle));
    EXPECT_EQ(s->IsCollapsed(), 1);
    EXPECT_EQ(panel.width, 0);
    EXPECT_EQ(panel.layouts, 1);
    EXPECT_EQ(s->GetArrowFrame(), 0);  // frame 0 right after a press
    send(Wire(SplitterEvent::Toggle));
    EXPECT_EQ(panel.width, 282);
    EXPECT_EQ(s->IsExpanded(), 1);
    // The flag alone changes no width.
    s->SetCollapsed(1);
    EXPECT_EQ(panel.width, 282);
}

// With neither pictures nor a host the bar makes its own arrow of 6 by 85 pixels, and a toggle
// still changes its state.
TEST_F(BoxTest, SplitterWithoutPicturesHasAStandardArrow) {
    auto* s = new CSplitterBar;
    root->AddChild(s);
    ASSERT_NE(s->GetArrow(), nullptr);
    EXPECT_EQ(s->GetArrow()->GetSurfaceWidth(), 6);
    EXPECT_EQ(s->GetArrow()->GetSurfaceHeight(), 85);
    const ObjectEvent ev = MakeObjectEvent(s->GetId(), Wire(SplitterEvent::Toggle), 0, 0);
    s->HandleEvent(&ev);  // no host: only the flag
    EXPECT_EQ(s->IsCollapsed(), 1);
}

}  // namespace
