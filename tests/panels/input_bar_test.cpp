// Sending own chat lines (limits, the send gate, offline echo), the input bar's edit, history,
// buttons and phrase menu, the operate buttons, and the side panel's layout.
#include "side_panel_fixture.h"

#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/menu.h"
#include "engine/widgets/skin/popup_menu.h"
#include "platform/window.h"
#include "engine/widgets/rich_edit.h"

namespace {

// Submits a line per case and compares what reaches the host: 60 bytes pass for an ordinary user,
// 250 for a member. In the 中 case 59 letters and one two-byte pair make 61 bytes; a cut at 60
// would leave half a character, so the whole pair goes and 59 bytes are sent.
TEST_F(SidePanelTest, OwnLinesAreCutOnACharacterBoundary) {
    MakeBar();
    const std::string sixtyOne(61, 'a');
    const std::string splitPair = std::string(59, 'a') + "中";  // the pair would end at byte 61
    struct Case {
        const char* name;
        bool member;
        std::string text, sent;
    } cases[] = {
        {"61 bytes", false, sixtyOne, std::string(60, 'a')},
        {"pair at the cut", false, splitPair, std::string(59, 'a')},
        {"member", true, std::string(300, 'b'), std::string(250, 'b')},
        {"short", false, "你好", "你好"},
        {"markup kept as typed", false, "<c=255>x", "<c=255>x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.sent.clear();
        host.users[1001].member = c.member;
        // Well past the two-second gate tested below; without this step the next case's line would
        // be dropped as too early.
        host.now += 10000;
        Submit(c.text);
        ASSERT_EQ(host.sent.size(), 1u);
        EXPECT_EQ(host.sent[0], c.sent);
    }
    host.sent.clear();
    host.now += 10000;
    Submit("");
    EXPECT_TRUE(host.sent.empty());
}

// The clock reads 500, 2499 and 2500: the first line passes, the second is dropped 1999 after it,
// and the same line passes at exactly 2000.
TEST_F(SidePanelTest, SendGateDropsALineWithinTwoSeconds) {
    MakeBar();
    CInputBar* input = bar->GetInputBar();
    ASSERT_NE(input, nullptr);
    host.now = 500;  // early in the run: the first line still passes
    Submit("第一句");
    input->InsertText("第二句");
    host.now += 1999;
    Submit("第二句");
    EXPECT_EQ(host.sent, std::vector<std::string>{"第一句"});
    EXPECT_EQ(input->GetEdit()->GetTextString(), "第二句");  // a dropped line stays in the edit
    // Completes 2000 since the first line went out. The wait must count from the last line sent: a
    // refused try that restarted it would block this one too.
    host.now += 1;
    Submit("第二句");
    EXPECT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(input->GetInputLength(), 0);
    EXPECT_EQ(Shown().find("我说"), std::string::npos);  // online the server's echo shows it
    // A highlighted user is never held back.
    host.users[1001].highlighted = true;
    // The clock has not moved since the last accepted line, so an ordinary user would lose both;
    // here the count goes from 2 to 4.
    Submit("三");
    Submit("四");
    EXPECT_EQ(host.sent.size(), 4u);
}

// Offline the line goes straight into the chat view behind its 我说 prefix. The colour tag and #r
// must come out as typed characters; if they took effect, Shown would lack them.
TEST_F(SidePanelTest, OfflineLinesShowAtOnceEscaped) {
    host.offline = true;
    MakeBar();
    Submit("<c=255>假#r红");
    Submit("二");  // offline: no gate
    EXPECT_EQ(Shown(), " 我说: <c=255>假#r红\n 我说: 二\n");
    // Runs of blanks and line ends have colour 0, the rest kOwnColour. A colour tag that worked
    // would give the text after it another colour.
    for (const PaneRun& r : Runs())
        EXPECT_EQ(r.colour, r.text.find_first_not_of(" \n") == std::string::npos ? 0u : kOwnColour) << r.text;
}

// Submit without a text takes what the edit holds. The direct call and the button's event must
// both send the line, record it in the history and leave the edit empty.
TEST_F(SidePanelTest, EnterSubmitsTheEditAndKeepsAHistory) {
    MakeBar();
    CInputBar* input = bar->GetInputBar();
    RichEdit* edit = input->GetEdit();
    input->InsertText("甲");
    input->Submit();
    host.now += 3000;
    input->InsertText("乙");
    const ObjectEvent send = MakeObjectEvent(bar->GetId(), Wire(UiEvent::BarSendButton), 0, 0);
    bar->HandleEvent(&send);  // the send button does what Enter does
    EXPECT_EQ(host.sent, (std::vector<std::string>{"甲", "乙"}));
    EXPECT_EQ(edit->GetHistory(), (std::vector<std::string>{"甲", "乙"}));
    EXPECT_EQ(edit->GetElementCount(), 0);
    edit->HandleKey(plat::VK_UP, 0);
    const std::string recalled = edit->GetTextString();
    EXPECT_TRUE(recalled == "甲" || recalled == "乙") << recalled;
}

class OperateButtonTest : public SidePanelTest {
protected:
    void Check(bool transfer, const std::vector<uint32_t>& expected) {
        host.canTransfer = transfer;
        MakeBar();
        CInputBar* input = bar->GetInputBar();
        std::vector<uint32_t> commands;
        // An empty slot, or one holding something else, gives a null cast and is skipped.
        // Positions follow the slot number, not the count of buttons found: slot 2 belongs at 20 +
        // 68 = 88.
        for (int i = 0; i < kInputBarButtonSlots; ++i)
            if (auto* b = dynamic_cast<Button*>(input->GetButton(i))) {
                commands.push_back(b->GetCommand().code);
                // The target is the panel's bar, not the input bar that places the buttons,
                // because the panel's HandleEvent acts on these commands.
                EXPECT_EQ(b->GetCommand().target, bar->GetId());
                // 24 wide: centres 20, 54, 88, ... from the bar's left edge, 2 below its top.
                EXPECT_DOUBLE_EQ(b->GetX() - input->GetLeft(), 20 + 34 * i);
                EXPECT_DOUBLE_EQ(b->GetTop() - input->GetTop(), 2);
            }
        EXPECT_EQ(commands, expected);
        EXPECT_EQ(scene->FindObjectByName("系统栏划银按钮") != nullptr, transfer);
        EXPECT_EQ(input->GetSendButton()->GetCommand().target, bar->GetId());
        EXPECT_EQ(input->GetSendButton()->GetCommand().code, Wire(UiEvent::BarSendButton));
    }
};

TEST_F(OperateButtonTest, FiveButtonsWithoutTransfers) {
    Check(false, {CMD_BAR_FACES, CMD_BAR_CLEAR_CHAT, CMD_BAR_SCREENSHOT, CMD_BAR_COMPLAINT, CMD_BAR_RECHARGE});
}

TEST_F(OperateButtonTest, SafeBoxButtonLastWhenSilverMayMove) {
    Check(true, {CMD_BAR_FACES, CMD_BAR_CLEAR_CHAT, CMD_BAR_SCREENSHOT, CMD_BAR_COMPLAINT, CMD_BAR_RECHARGE,
                 CMD_BAR_SAFE_BOX});
}

// The sum of AddButton's results counts the buttons accepted. With five slots already taken, 15 of
// the 20 tries succeed, so the input bar holds 20 in all.
TEST_F(SidePanelTest, InputBarTakesTwentyButtons) {
    MakeBar();
    CInputBar* input = bar->GetInputBar();
    int placed = 0;
    for (int i = 0; i < 20; ++i) {
        auto* b = new Button;
        bar->AddChild(b);
        placed += input->AddButton(b);
    }
    EXPECT_EQ(placed, 15);  // five are the operate buttons
    EXPECT_EQ(input->AddButton(nullptr), 0);
}

TEST_F(SidePanelTest, QuickPhraseMenuOpensAboveItsButtonAndSendsThePhrase) {
    MakeBar();
    CInputBar* input = bar->GetInputBar();
    ASSERT_EQ(input->GetQuickPhrases().size(), size_t(kKwzpQuickPhraseCount));
    Menu* menu = input->GetPhraseMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->IsActive());
    const ObjectEvent toggle = MakeObjectEvent(bar->GetId(), Wire(UiEvent::BarQuickChatButton), 0, 0);
    bar->HandleEvent(&toggle);
    EXPECT_TRUE(menu->IsActive());
    EXPECT_NEAR(menu->GetRight(), input->GetQuickButton()->GetRight(), 1);
    EXPECT_LT(menu->GetBottom(), input->GetQuickButton()->GetTop());
    ASSERT_NE(menu->GetItem(13), nullptr);
    // Uses the command stored in the item instead of a hand-made event, which proves that item 13
    // is wired to phrase 13.
    const ObjectEvent pick = menu->GetItem(13)->GetCommand();
    bar->HandleEvent(&pick);
    EXPECT_EQ(host.sent, std::vector<std::string>{CKwzpSystemBar::WrappedQuickPhrase(13)});
    EXPECT_FALSE(menu->IsActive());
    bar->HandleEvent(&toggle);
    bar->HandleEvent(&toggle);
    EXPECT_FALSE(menu->IsActive());
}

TEST_F(SidePanelTest, ButtonsOpenPagesAndClearTheChat) {
    MakeBar();
    auto press = [&](uint32_t code, intptr_t p1 = 0) {
        const ObjectEvent ev = MakeObjectEvent(bar->GetId(), code, p1, 0);
        bar->HandleEvent(&ev);
    };
    press(CMD_BAR_COMPLAINT);
    press(CMD_BAR_RECHARGE);
    press(CMD_BAR_OWN_PORTRAIT, 1001);
    // Three presses leave four entries, because the recharge press logs both "recharge 1" and
    // "pay".
    EXPECT_EQ(host.log, (std::vector<std::string>{"hall http://kefu.kwzp.example/advice.aspx?gameid=77", "recharge 1",
                                                  "pay", "201230 1001"}));
    bar->AppendChatText("一行\r\n");
    press(CMD_BAR_CLEAR_CHAT);
    EXPECT_EQ(View()->GetElementCount(), 0);
    press(99999999, 1234);  // not the bar's: ignored
}

class LayoutTest : public SidePanelTest {
protected:
    void Check(bool match, EntityRect rect, bool chatShown) {
        host.match = match;
        MakeBar(rect);
        CInputBar* input = bar->GetInputBar();
        CChatBox* box = bar->GetChatBox();
        ASSERT_NE(input, nullptr);
        ASSERT_NE(box, nullptr);
        EXPECT_DOUBLE_EQ(input->GetBottom(), rect.bottom);
        EXPECT_DOUBLE_EQ(input->GetWidth(), rect.right - rect.left + 1);
        EXPECT_EQ(bool(box->IsActive()), chatShown);
        if (chatShown) {
            // No lists or advert bar on this branch: the chat box takes everything above the input bar
            // (less 6 pixels in table mode with a view of 600 pixels).
            const int margin = match ? 0 : 6;
            EXPECT_NEAR(box->GetBottom(), input->GetTop(), 1);
            // For a panel from 30 to 590 this is 560 - 60 = 500 in match mode and 494 in table
            // mode.
            EXPECT_NEAR(box->GetHeight(), rect.bottom - rect.top - 60 - margin, 1);
        }
        EXPECT_EQ(bar->GetBackgroundSurface() != nullptr, !match);
    }
};

TEST_F(LayoutTest, TableMode) { Check(false, {550, 30, 800, 590}, true); }
TEST_F(LayoutTest, MatchMode) { Check(true, {550, 30, 800, 590}, true); }
// The panel is 50 pixels high, less than the input bar's 60, so no room is left. The chat box
// still exists but is inactive.
TEST_F(LayoutTest, TooSmallHidesTheChatBox) { Check(false, {550, 30, 800, 80}, false); }

TEST_F(SidePanelTest, PanelHeightsFromTheSettings) {
    MakeBar();
    // Set after the bar exists, so heights fixed while it was being built would not match the sums
    // below.
    core->SetConfigInt(50007, 25);
    core->SetConfigInt(50008, 22);
    core->SetConfigInt(50009, 26);
    core->SetConfigInt(50011, 17);
    // Four times setting 50009, the other three settings once, and 1 more: 104 + 64 + 1 = 169.
    EXPECT_EQ(bar->GetAdvertBarHeight(), 4 * 26 + 25 + 22 + 17 + 1);
    AddPicture("UserListBlock", 250, 22, 3);
    AddPicture("SystemUserListBar", 250, 24, 1);
    EXPECT_EQ(bar->GetUserListBarHeight(), 22 * 5 + 24 + 17);
    // A random table counts two rows instead of five, 44 + 24 + 17 = 85 against 151. Looking on
    // brings the five back although randomTable stays set.
    host.randomTable = true;
    EXPECT_EQ(bar->GetUserListBarHeight(), 2 * 22 + 24 + 17);
    host.lookOn = true;
    EXPECT_EQ(bar->GetUserListBarHeight(), 22 * 5 + 24 + 17);
    EXPECT_EQ(bar->GetOperateBarHeight(), 0);
    EXPECT_EQ(bar->GetInputBarHeight(), 60);
}

}  // namespace

// The deposit menu opens from a real click on the safe-box button (press, release, click), its
// items stay where the pointer can reach them, and a second click closes it.
TEST_F(SidePanelTest, SafeBoxButtonClickOpensTheDepositMenu) {
    host.canTransfer = true;
    MakeBar();
    auto* button = dynamic_cast<Button*>(scene->FindObjectByName("系统栏划银按钮"));
    ASSERT_NE(button, nullptr);
    CPopupMenu* menu = nullptr;
    scene->ForEachObject([&menu](SceneEntity* e) {
        if (auto* m = dynamic_cast<CPopupMenu*>(e); m && m->FindItem("保 险 箱")) menu = m;
    });
    ASSERT_NE(menu, nullptr);
    const int x = int(button->GetX()), y = int(button->GetY());
    Click(x, y);
    Settle();
    EXPECT_TRUE(menu->IsActive());
    EXPECT_TRUE(button->IsChecked());
    ASSERT_NE(menu->GetItem(7), nullptr);
    EXPECT_TRUE(menu->GetItem(7)->IsActive());
    // Above the input bar, 50 pixels from the panel's right edge.
    EXPECT_NEAR(menu->GetBottom(), bar->GetInputBar()->GetTop(), 1);
    EXPECT_NEAR(menu->GetRight(), 800 - 50, 1);
    // Being active is not enough: the hit test at the item's centre must find its own surface, or
    // another widget would take the click.
    EXPECT_EQ(scene->HitTest(int(menu->GetItem(7)->GetX()), int(menu->GetItem(7)->GetY())),
              static_cast<SceneEntity*>(menu->GetItem(7)->GetSurface()));
    // The button's tip, shown while the pointer came onto it, leaves the menu's lines readable.
    int tips = 0;
    scene->ForEachObject([&](SceneEntity* e) {
        auto* tip = dynamic_cast<Label*>(e);
        if (!tip) return;
        // Counted before the active test, so the check after the loop proves labels were met; a
        // scene without them would otherwise pass.
        ++tips;
        if (!tip->IsActive()) return;
        // Rectangles are apart when one ends before the other starts on some side; touching edges
        // count as apart.
        const bool apart = tip->GetRight() <= menu->GetLeft() || tip->GetLeft() >= menu->GetRight() ||
                           tip->GetBottom() <= menu->GetTop() || tip->GetTop() >= menu->GetBottom();
        EXPECT_TRUE(apart) << "a tip over the open menu";
    });
    EXPECT_GT(tips, 0);
    Click(x, y);
    Settle();
    EXPECT_FALSE(menu->IsActive());
    EXPECT_FALSE(button->IsChecked());
}
