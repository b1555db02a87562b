// The user list: refills, scrolling that survives a refill, the row menu's enable matrix and the
// look-on permissions, names drawn as plain text.
#include "engine/widgets/widget_fixture.h"

#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/notifications/visit_data.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/rich_text_markup.h"
#include "engine/widgets/skin/list_scroll_bar.h"
#include "engine/widgets/skin/popup_menu.h"
#include "panels/lists/user_list_bar.h"
#include "panels/lists/user_list_host.h"
#include "support/ink_lines.h"
#include "support/outside_text.h"
#include "support/test_markup.h"

namespace {

constexpr int kRowHeight = 32;
constexpr int kHeaderHeight = 24;

GameUserRecord User(int id, const char* name, int chair, int lookOn = 0) {
    GameUserRecord u{};
    u.userId = id;
    CopyFieldText(u.name, sizeof u.name, name);
    u.chair = chair;
    u.lookOn = lookOn;
    u.silver = 1000 + id;
    u.score = id;
    return u;
}

class FakeListHost : public UserListHost {
public:
    const GameUserRecord* SeatRecord(int chair) override { return chair >= 0 && chair < 8 ? &seats[chair] : nullptr; }
    const GameUserRecord* LookOnRecord(int slot) override { return slot >= 0 && slot < 64 ? &lookOns[slot] : nullptr; }
    int GetChairCount() override { return 4; }
    int GetUserId() override { return userId; }
    int GetMyChair() override { return myChair; }
    bool IsLookOn() override { return lookOn; }
    bool IsGameStarted() override { return started; }
    bool IsRandomTableRoom() override { return randomTable; }
    int GetUserChair(int id) override {
        for (const GameUserRecord& u : seats)
            if (u.userId == id) return u.chair;
        for (const GameUserRecord& u : lookOns)
            if (u.userId == id) return u.chair;
        return -1;
    }
    bool IsLookOnUser(int id) override {
        for (const GameUserRecord& u : lookOns)
            if (u.userId == id) return true;
        return false;
    }
    std::string GetUserName(int id) override {
        for (const GameUserRecord* table : {seats, lookOns})
            for (int i = 0; i < 64 && (table != seats || i < 8); ++i)
                if (table[i].userId == id) return table[i].name;
        return {};
    }
    std::string GetUserNameAtChair(int chair) override {
        return chair >= 0 && chair < 8 ? std::string(seats[chair].name) : std::string();
    }
    std::string GetCharacterPicture(int, int) override { return {}; }
    void ShowPlayerInfo(int id) override { log.push_back("card " + std::to_string(id)); }
    bool CallPlayer(int id, int chair) override {
        log.push_back("call " + std::to_string(id) + " " + std::to_string(chair));
        return true;
    }
    bool HasLookOnAsk(int id) override { return asks.count(id) != 0; }
    bool IsLookOnAllowed(int id) override { return allowed.count(id) != 0; }
    // As the board answers: an answer sent closes the ask and sets the permission.
    bool AnswerLookOn(int id, bool allow) override {
        log.push_back("lookon " + std::to_string(id) + " " + std::to_string(allow ? 1 : 0));
        if (!answerWorks) return false;
        asks.erase(id);
        if (allow)
            allowed.insert(id);
        else
            allowed.erase(id);
        return true;
    }
    bool CopyText(const std::string& text) override {
        log.push_back("copy " + text);
        return true;
    }

    void Seat(int chair, int id, const char* name) { seats[chair] = User(id, name, chair); }
    void Watch(int slot, int id, const char* name, int chair) { lookOns[slot] = User(id, name, chair, 1); }

    GameUserRecord seats[8]{};
    GameUserRecord lookOns[64]{};
    int userId = 11, myChair = 0;
    bool lookOn = false, started = true, randomTable = false, answerWorks = true;
    std::set<int> asks;     // onlookers whose ask to see the hand waits
    std::set<int> allowed;  // onlookers the board holds as let in
    std::vector<std::string> log;
};

class UserListTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        AddPicture("SystemUserListBar", 40, kHeaderHeight, 1);
        AddPicture("UserListBlock", 40, kRowHeight, 3);
        AddPicture("SystemDivide", 2, 20, 1);
    }
    CUserListBar* MakeList(int width = 300, int height = 200, bool silverRoom = false) {
        list = new CMahjongUserListBar(&host);
        root->AddChild(list);
        list->Activate();
        AddStandardColumns(list, silverRoom);
        list->Build();
        list->SetPanelRect(100, 50, width, height);
        return list;
    }
    CUserListBlock* Block() { return list->GetBlock(); }
    std::vector<int> RowIds() {
        std::vector<int> ids;
        for (int i = 0; i < Block()->GetRowCount(); ++i) ids.push_back(Block()->GetRowUserId(i));
        return ids;
    }
    // A right press in the middle of row i.
    void RightPress(int row) {
        SurfaceEntity* s = Block()->GetSurface();
        InputState in;
        in.x = int32_t(s->GetLeft()) + 20;
        in.y = int32_t(s->GetTop()) + row * kRowHeight + kRowHeight / 2;
        const ObjectEvent ev{Block()->GetId(), ROWEVT_RPRESS, 0, reinterpret_cast<intptr_t>(&in)};
        Block()->HandleEvent(&ev);
    }
    void MenuCommand(uint32_t code) {
        const ObjectEvent ev{Block()->GetId(), code, 0, 0};
        Block()->HandleEvent(&ev);
    }
    CPopupMenuList* Item(int index) { return Block()->GetMenu()->GetItem(index); }
    // Each row's characters by the column they start in; a character reaching past its column's
    // right edge fails.
    std::vector<std::string> ColumnTexts(int row) {
        const std::vector<ink::DrawnLine> lines =
            ink::LinesIn(Block()->GetSurface()->GetPixels(), row * kRowHeight, (row + 1) * kRowHeight);
        std::vector<std::string> texts(list->GetColumns().size());
        for (const ink::DrawnLine& line : lines)
            for (const TextInkCell& cell : line.cells) {
                int left = 0;
                for (size_t k = 0; k < texts.size(); ++k) {
                    const int right = left + list->GetColumns()[k].width;
                    if (cell.left >= left && cell.left < right) {
                        EXPECT_LE(cell.left + cell.width, right) << "row " << row << ": '" << ink::CharOf(cell.code)
                                                                 << "' of column " << k << " reaches into the next";
                        texts[k] += ink::CharOf(cell.code);
                    }
                    left = right;
                }
            }
        return texts;
    }

    FakeListHost host;
    CUserListBar* list = nullptr;
};

TEST_F(UserListTest, EmptyTableShowsSevenStripedFillerRows) {
    MakeList();
    ASSERT_NE(Block(), nullptr);
    EXPECT_EQ(list->GetName(), std::string("UserListBar"));
    EXPECT_EQ(RowIds(), (std::vector<int>(7, 0)));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Block()->GetRow(i)->stripe, i % 2 + 1);
    EXPECT_EQ(int(Block()->GetHeight()), 7 * kRowHeight);
}

TEST_F(UserListTest, RefillOrderAndRandomTableCases) {
    struct Case {
        const char* what;
        bool randomTable, lookOn;
        std::vector<int> ids;
    } cases[] = {
        {"seated players in chair order, then onlookers", false, false, {12, 11, 14, 31, 32, 0, 0}},
        {"random table: only the own seat, then onlookers", true, false, {11, 31, 32, 0, 0, 0, 0}},
        {"random table seen by an onlooker: every seat", true, true, {12, 11, 14, 31, 32, 0, 0}},
    };
    host.Seat(0, 12, "东家");
    host.Seat(1, 11, "自己");
    host.Seat(3, 14, "北家");
    host.Watch(5, 31, "看客甲", 1);
    host.Watch(9, 32, "看客乙", 0);
    MakeList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.randomTable = c.randomTable;
        host.lookOn = c.lookOn;
        list->Refill();
        EXPECT_EQ(RowIds(), c.ids);
    }
    // More people than chairs + 3: no fillers.
    for (int slot = 10; slot < 16; ++slot) host.Watch(slot, 40 + slot, "看客", 2);
    host.randomTable = false;
    const ObjectEvent refill{list->GetId(), Wire(UiEvent::UserlistRefill), 0, 0};
    list->HandleEvent(&refill);
    EXPECT_EQ(Block()->GetRowCount(), 11);
}

TEST_F(UserListTest, ScrollPositionsSurviveARefill) {
    for (int slot = 0; slot < 12; ++slot) host.Watch(slot, 50 + slot, "看客", 1);
    MakeList(200, 200);  // narrower than the 418 column pixels and shorter than 12 rows
    CSkinScrollBar* v = list->GetVScroll();
    CSkinScrollBar* h = list->GetHScroll();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(h, nullptr);
    const ObjectEvent down{list->GetId(), EVT_SCROLL_DOWN, 0, 0};
    const ObjectEvent right{list->GetId(), EVT_SCROLL_RIGHT, 0, 0};
    list->HandleEvent(&down);
    list->HandleEvent(&down);
    list->HandleEvent(&right);
    EXPECT_EQ(v->GetPosition(), 2 * kRowHeight);
    EXPECT_EQ(h->GetPosition(), 10);
    const double blockTop = Block()->GetTop(), blockLeft = Block()->GetLeft();
    EXPECT_DOUBLE_EQ(blockTop, 50 + kHeaderHeight - 2 * kRowHeight);
    EXPECT_DOUBLE_EQ(blockLeft, 100 - 10);
    EXPECT_DOUBLE_EQ(list->GetHeader()->GetLeft(), 100 - 10);

    host.Watch(12, 70, "新看客", 2);
    list->Refill();
    EXPECT_EQ(v->GetPosition(), 2 * kRowHeight);
    EXPECT_EQ(h->GetPosition(), 10);
    EXPECT_DOUBLE_EQ(Block()->GetTop(), blockTop);
    EXPECT_DOUBLE_EQ(Block()->GetLeft(), blockLeft);
    // Fewer people: the list scrolls back to its new end.
    list->HandleEvent(&down);
    ASSERT_EQ(v->GetPosition(), 3 * kRowHeight);
    for (int slot = 3; slot < 13; ++slot) host.lookOns[slot] = GameUserRecord{};
    list->Refill();
    const int page = 200 - kHeaderHeight - int(h->GetHeight());
    EXPECT_EQ(v->GetPosition(), 7 * kRowHeight - page);
    EXPECT_LT(v->GetPosition(), 3 * kRowHeight);
    EXPECT_DOUBLE_EQ(Block()->GetTop(), 50 + kHeaderHeight - v->GetPosition());
    // Scrolling back stops at 0.
    const ObjectEvent up{list->GetId(), EVT_SCROLL_UP, 0, 0};
    for (int i = 0; i < 5; ++i) list->HandleEvent(&up);
    EXPECT_EQ(v->GetPosition(), 0);
}

TEST_F(UserListTest, WidePanelWidensTheColumnsInsteadOfScrolling) {
    MakeList(600, 200);
    EXPECT_GT(list->GetTotalWidth(), 418);
    EXPECT_DOUBLE_EQ(Block()->GetWidth(), list->GetTotalWidth());
    EXPECT_LE(list->GetHScroll()->GetRangeLength(), 0);
}

TEST_F(UserListTest, RowMenuEnableMatrix) {
    host.Seat(0, 11, "自己");
    host.Seat(1, 12, "南家");
    host.Watch(0, 31, "看我", 0);
    host.Watch(1, 32, "看别人", 1);
    struct Case {
        const char* what;
        int row;
        bool started, lookOn, asked;
        bool lookOnItem, callItem;
    } cases[] = {
        {"own row", 0, true, false, true, false, false},
        {"another player while playing", 1, true, false, true, false, true},
        {"onlooker of my chair who asked, while playing", 2, true, false, true, true, true},
        {"onlooker of my chair who did not ask", 2, true, false, false, false, true},
        {"onlooker of my chair before the game", 2, false, false, true, false, true},
        {"onlooker of another chair", 3, true, false, true, false, true},
        {"I am an onlooker myself", 1, true, true, true, false, false},
    };
    MakeList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.started = c.started;
        host.lookOn = c.lookOn;
        host.asks.clear();
        if (c.asked)
            for (int id : {11, 12, 31, 32}) host.asks.insert(id);
        RightPress(c.row);
        ASSERT_TRUE(Block()->GetMenu()->IsActive());
        EXPECT_EQ(Item(ROWMENU_LOOKON)->IsInputEnabled(), c.lookOnItem);
        EXPECT_EQ(Item(ROWMENU_CALL)->IsInputEnabled(), c.callItem);
        EXPECT_EQ(TestText(Item(ROWMENU_LOOKON)->GetCaption()), "允许旁观看牌");
        EXPECT_TRUE(Item(ROWMENU_DETAILS)->IsInputEnabled());
        MenuCommand(ROWEVT_DISMISS);
        EXPECT_FALSE(Block()->GetMenu()->IsActive());
    }
    // The information items name the person.
    RightPress(1);
    EXPECT_EQ(TestText(Item(ROWMENU_PERSON)->GetCaption()), "南家");
    EXPECT_EQ(TestText(Item(ROWMENU_SILVER)->GetCaption()), "银子：1012两");
    EXPECT_EQ(TestText(Item(ROWMENU_SCORE)->GetCaption()), "积分：12分");
    // A right press on a filler row opens nothing.
    MenuCommand(ROWEVT_DISMISS);
    RightPress(5);
    EXPECT_FALSE(Block()->GetMenu()->IsActive());
}

TEST_F(UserListTest, LookOnToggleTwiceThenClearedAfterTheRound) {
    host.Seat(0, 11, "自己");
    host.Watch(0, 31, "看客", 0);
    host.asks = {31};
    MakeList();
    RightPress(1);
    MenuCommand(ROWEVT_LOOKON_TOGGLE);
    EXPECT_TRUE(host.IsLookOnAllowed(31));
    RightPress(1);
    EXPECT_EQ(TestText(Item(ROWMENU_LOOKON)->GetCaption()), "禁止旁观看牌");
    EXPECT_TRUE(Item(ROWMENU_LOOKON)->IsInputEnabled());  // forbidding needs no ask
    MenuCommand(ROWEVT_LOOKON_TOGGLE);
    EXPECT_FALSE(host.IsLookOnAllowed(31));
    // One answer each, through the host (whose board writes the chat line once).
    EXPECT_EQ(host.log, (std::vector<std::string>{"lookon 31 1", "lookon 31 0"}));

    // Allowed again (he asked again), then the round's result makes the board forget him: the
    // menu follows; a refill alone changes nothing.
    host.asks = {31};
    RightPress(1);
    MenuCommand(ROWEVT_LOOKON_TOGGLE);
    list->Refill();
    RightPress(1);
    EXPECT_EQ(TestText(Item(ROWMENU_LOOKON)->GetCaption()), "禁止旁观看牌");
    MenuCommand(ROWEVT_DISMISS);
    host.allowed.clear();
    RightPress(1);
    EXPECT_EQ(TestText(Item(ROWMENU_LOOKON)->GetCaption()), "允许旁观看牌");
    EXPECT_FALSE(Item(ROWMENU_LOOKON)->IsInputEnabled());
}

// The server lets in only an onlooker whose ask waits for an answer: for one who never asked the
// allow item stays disabled, and a stale menu's allow sends nothing, so the list never shows a
// permission the server does not hold.
TEST_F(UserListTest, AllowOnlyAnOnlookerWhoseAskWaits) {
    host.Seat(0, 11, "自己");
    host.Watch(0, 31, "看客", 0);
    MakeList();
    RightPress(1);
    EXPECT_FALSE(Item(ROWMENU_LOOKON)->IsInputEnabled());
    EXPECT_EQ(TestText(Item(ROWMENU_LOOKON)->GetCaption()), "允许旁观看牌");
    MenuCommand(ROWEVT_LOOKON_TOGGLE);
    EXPECT_FALSE(host.IsLookOnAllowed(31));
    EXPECT_TRUE(host.log.empty());
    // He asks: the item lets him in, and answers his ask.
    host.asks = {31};
    RightPress(1);
    EXPECT_TRUE(Item(ROWMENU_LOOKON)->IsInputEnabled());
    MenuCommand(ROWEVT_LOOKON_TOGGLE);
    EXPECT_TRUE(host.IsLookOnAllowed(31));
    EXPECT_EQ(host.log, std::vector<std::string>{"lookon 31 1"});
    EXPECT_TRUE(host.asks.empty());
}

// The list shows what the host holds, however the answer was given: one let in from the ask's box
// can be forbidden here.
TEST_F(UserListTest, OnlookerLetInElsewhereCanBeForbiddenHere) {
    host.Seat(0, 11, "自己");
    host.Watch(0, 31, "看客", 0);
    host.allowed = {31};  // accepted in the ask's box: no ask waits any more
    MakeList();
    RightPress(1);
    EXPECT_EQ(TestText(Item(ROWMENU_LOOKON)->GetCaption()), "禁止旁观看牌");
    EXPECT_TRUE(Item(ROWMENU_LOOKON)->IsInputEnabled());
    MenuCommand(ROWEVT_LOOKON_TOGGLE);
    EXPECT_EQ(host.log, std::vector<std::string>{"lookon 31 0"});
    EXPECT_FALSE(host.IsLookOnAllowed(31));
}

TEST_F(UserListTest, FailedAnswerChangesNothing) {
    host.Seat(0, 11, "自己");
    host.Watch(0, 31, "看客", 0);
    host.asks = {31};
    host.answerWorks = false;
    MakeList();
    RightPress(1);
    MenuCommand(ROWEVT_LOOKON_TOGGLE);
    EXPECT_FALSE(host.IsLookOnAllowed(31));
    // The ask still waits: the menu offers the allow again, and it works once the answer is sent.
    RightPress(1);
    EXPECT_EQ(TestText(Item(ROWMENU_LOOKON)->GetCaption()), "允许旁观看牌");
    EXPECT_TRUE(Item(ROWMENU_LOOKON)->IsInputEnabled());
    host.answerWorks = true;
    MenuCommand(ROWEVT_LOOKON_TOGGLE);
    EXPECT_TRUE(host.IsLookOnAllowed(31));
    EXPECT_EQ(host.log, (std::vector<std::string>{"lookon 31 1", "lookon 31 1"}));
}

TEST_F(UserListTest, AnOnlookerWhoLeftLosesThePermissionInTheMenu) {
    host.Seat(0, 11, "自己");
    host.Watch(0, 31, "看客", 0);
    host.Watch(1, 32, "另一位", 0);
    host.asks = {31, 32};
    MakeList();
    for (int row : {1, 2}) {
        RightPress(row);
        MenuCommand(ROWEVT_LOOKON_TOGGLE);
    }
    ASSERT_TRUE(host.IsLookOnAllowed(31));
    ASSERT_TRUE(host.IsLookOnAllowed(32));
    // The board forgets one who left (and the visit frees his record); he comes back.
    host.allowed.erase(31);
    RightPress(1);
    EXPECT_EQ(TestText(Item(ROWMENU_LOOKON)->GetCaption()), "允许旁观看牌");
    EXPECT_FALSE(Item(ROWMENU_LOOKON)->IsInputEnabled());
    MenuCommand(ROWEVT_DISMISS);
    RightPress(2);
    EXPECT_EQ(TestText(Item(ROWMENU_LOOKON)->GetCaption()), "禁止旁观看牌");
}

TEST_F(UserListTest, CallDetailsAndCopy) {
    host.Seat(0, 11, "自己");
    host.Seat(2, 13, "西家");
    MakeList();
    RightPress(1);
    MenuCommand(ROWEVT_CALL);
    RightPress(1);
    MenuCommand(ROWEVT_DETAILS);
    RightPress(1);
    MenuCommand(ROWEVT_COPY_NAME);
    host.randomTable = true;
    RightPress(1);
    MenuCommand(ROWEVT_CALL);  // not in a random-table room
    EXPECT_EQ(host.log, (std::vector<std::string>{"call 13 2", "card 13", "copy 西家"}));
    // Without a selected row nothing happens.
    list->Refill();
    MenuCommand(ROWEVT_CALL);
    MenuCommand(ROWEVT_COPY_NAME);
    EXPECT_EQ(host.log.size(), 3u);
}

TEST_F(UserListTest, HoverFollowsThePointerOverPeopleOnly) {
    host.Seat(0, 11, "自己");
    MakeList();
    SurfaceEntity* s = Block()->GetSurface();
    auto move = [&](int row) {
        InputState in;
        in.x = int32_t(s->GetLeft()) + 20;
        in.y = int32_t(s->GetTop()) + row * kRowHeight + 5;
        const ObjectEvent ev{Block()->GetId(), ROWEVT_MOVE, 0, reinterpret_cast<intptr_t>(&in)};
        Block()->HandleEvent(&ev);
    };
    move(0);
    EXPECT_EQ(Block()->GetHover(), 0);
    EXPECT_EQ(Block()->GetRow(0)->hover, 1);
    move(3);  // a filler row keeps the highlight where it was
    EXPECT_EQ(Block()->GetHover(), 0);
    MenuCommand(ROWEVT_LEAVE);
    EXPECT_EQ(Block()->GetHover(), -1);
    EXPECT_EQ(Block()->GetRow(0)->hover, 0);
}

class UserListWithoutSkinTest : public UserListTest {
protected:
    void SetUp() override { WidgetTest::SetUp(); }
};

TEST_F(UserListWithoutSkinTest, MissingTitlePictureBuildsNothing) {
    list = new CUserListBar(&host);
    root->AddChild(list);
    AddStandardColumns(list, true);
    list->Build();
    list->SetPanelRect(0, 0, 300, 200);
    list->Refill();
    EXPECT_EQ(list->GetBlock(), nullptr);
    EXPECT_EQ(list->GetColumns().size(), 6u);
    EXPECT_EQ(list->GetColumns()[1].title, "银子");
}

// Whether `shown` is the head of `text` ended in dots.
bool HeadWithDots(const std::string& shown, const std::string& text) {
    const size_t dots = shown.find_last_not_of('.') + 1;
    return shown.size() - dots >= 2 && dots > 0 && text.compare(0, dots, shown, 0, dots) == 0;
}

// A name from the server prints in the list as written: its characters are drawn from its start
// (a tag that took effect would draw none of its characters), as far as the column holds them.
TEST_F(UserListTest, NamesPrintAsWritten) {
    host.Seat(0, 12, outside::kName.c_str());
    MakeList();
    ink::Recording recording;
    list->Refill();
    const std::string name = ColumnTexts(0)[0];
    EXPECT_TRUE(HeadWithDots(name, outside::kName)) << name;
    EXPECT_GE(name.size(), std::string("<c=255>\xD5\xC5<url=").size()) << name;
}

// The longest names an account takes (31 letters, or 15 double-byte characters and a letter) are
// wider than the name column: they end in dots inside it, and every other column's text stays in
// its own column too; the silver figure beside the name shows whole.
TEST_F(UserListTest, EachColumnsTextStaysInItsColumn) {
    const std::string names[] = {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", "一二三四五六七八九十甲乙丙丁戊A",
                                 "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"};
    host.Seat(0, 11, names[0].c_str());
    host.Seat(1, 12, names[1].c_str());
    host.Watch(0, 31, names[2].c_str(), 1);
    for (GameUserRecord* u : {&host.seats[0], &host.seats[1], &host.lookOns[0]}) {
        u->silver = 123456789;
        u->score = INT_MIN;
        CopyFieldText(u->levelName, sizeof u->levelName, "一二三四五六七A");
    }
    MakeList(300, 200, true);
    ASSERT_EQ(list->GetColumns()[1].kind, ULCOL_SILVER);
    ink::Recording recording;
    list->Refill();
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const std::vector<std::string> texts = ColumnTexts(row);
        EXPECT_TRUE(HeadWithDots(texts[0], names[row])) << texts[0];
        EXPECT_EQ(texts[1], "123456789");
        EXPECT_TRUE(HeadWithDots(texts[2], "-2147483648")) << texts[2];
    }
    EXPECT_FALSE(ColumnTexts(2)[5].empty()) << "the onlooker's row names whom he watches";
}

}  // namespace
