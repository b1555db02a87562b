// The player card: its rates, its body lines, its place beside the pointer and the clear-zero rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/notifications/visit_data.h"
#include "engine/core/surface_entity.h"
#include "mainview/player_card.h"
#include "app/core/ui_events.h"
#include "view_fixture.h"

namespace {

// Both rates divide by won + lost + drawn and print two decimals: 3 won of 3 + 1 + 0 gives 75.00%,
// and one disconnection in 1 + 1 + 1 games gives 33.33%. A total of zero or less prints 0.00% for
// both, so neither an empty record nor a negative one (-5 + 1 + 1 = -3) reaches the division.
TEST(PlayerCardRates, WinAndDisconnectRates) {
    struct Case {
        int won, lost, drawn, disconnections;
        const char* win;
        const char* drop;
    } cases[] = {
        {3, 1, 0, 0, "75.00%", "0.00%"},  {0, 0, 0, 0, "0.00%", "0.00%"},  {1, 1, 1, 1, "33.33%", "33.33%"},
        {0, 5, 0, 5, "0.00%", "100.00%"}, {2, -2, 0, 1, "0.00%", "0.00%"},  // a record whose games add up to none
        {-5, 1, 1, -3, "0.00%", "0.00%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.won) + "/" + std::to_string(c.lost) + "/" + std::to_string(c.drawn));
        EXPECT_EQ(FormatWinRate(c.won, c.lost, c.drawn), c.win);
        EXPECT_EQ(FormatDisconnectRate(c.disconnections, c.won, c.lost, c.drawn), c.drop);
    }
    // Counts near the word's limit do not overflow into a negative game count.
    EXPECT_EQ(FormatWinRate(INT32_MAX, INT32_MAX, 0), "50.00%");
}

// The flag changes the first line: true shows the silver amount, false the score, sign included.
// The win rate at index 10 comes from the same record, 3 of 4 games.
TEST(PlayerCardLines, SilverRoomsLeadWithSilverAndNamesStayPlain) {
    GameUserRecord r{};
    r.silver = 5000;
    r.score = -12;
    CopyFieldText(r.levelName, sizeof r.levelName, "<c=255>雀神");
    r.won = 3;
    r.lost = 1;
    const auto silver = PlayerCardLines(r, true);
    const auto other = PlayerCardLines(r, false);
    ASSERT_EQ(silver.size(), 11u);
    EXPECT_EQ(silver[0], "   银 子 ： 5000 两");
    EXPECT_EQ(other[0], "   积 分 ： -12");
    EXPECT_EQ(silver[10], "   胜 率 ： 75.00%");
    // The level name stays as written: the card escapes it once, where it draws the line.
    EXPECT_EQ(other[1], "   级 别 ： <c=255>雀神");
}

// The function returns the card's centre, so half the 300 pixel card, 150, goes into each expected
// number. Across, it is x + 150 left of the board's middle and x - 150 right of it, but at least
// 190 (150 + the 40 margin). Down, it is y + 150 held between 190 and 410 (600 - 150 - 40): y 300
// would give 450 and becomes 410. With x 790 the centre stays at 640, past the 610 that a matching
// right limit would give.
TEST(PlayerCardPlacement, BesideThePointerTowardsTheCentreAndClamped) {
    const EntityRect board{0, 0, 800, 600};
    struct Case {
        const char* what;
        int x, y, cx, cy;
    } cases[] = {
        {"left half: right of the pointer, lifted", 200, 300, 350, 410},
        {"right half: left of the pointer", 600, 200, 450, 350},
        {"near the bottom: lifted above the small board", 600, 590, 450, 410},
        {"near the top: kept below it", 600, 10, 450, 190},
        {"near the left edge", 0, 250, 190, 400},
        {"right edge is not limited", 790, 100, 640, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CardCentre p = PlaceCardBeside(board, 300, 300, 40, c.x, c.y);
        EXPECT_EQ(p.x, c.cx);
        EXPECT_EQ(p.y, c.cy);
    }
    // A card taller than the board: the top limit wins.
    const CardCentre tall = PlaceCardBeside(EntityRect{0, 0, 800, 200}, 300, 300, 40, 100, 150);
    // The bottom limit here is 200 - 150 - 40 = 10, below the top limit of 190, so the order in
    // which the two limits are applied decides the result.
    EXPECT_EQ(tall.y, 190);
}

// A host with one known record and the local user fixed as 7 in chair 1. Tests change its public
// fields between events to switch the rules that the view asks about.
class CardHost : public FakeHost {
public:
    // An unknown id returns false and leaves the output untouched.
    bool FindUserRecord(int userId, GameUserRecord* out) override {
        if (userId != record.userId) return false;
        *out = record;
        return true;
    }
    // Requests are only logged. No answer comes back, so a test plays the hall's reply itself by
    // calling ShowPlayerCard.
    void QueryPlayer(int userId) override { log.push_back("query player " + std::to_string(userId)); }
    bool IsRandomTableRoom() override { return randomTable; }
    int GetUserId() override { return 7; }
    int GetMyChair() override { return 1; }
    int GetUserChair(int userId) override { return userId == 7 ? 1 : 2; }
    bool IsOffline() override { return offline; }

    GameUserRecord record{};
    bool randomTable = false, offline = false;
};

class PlayerCardViewTest : public WidgetTest {
protected:
    // The pictures and the view sizes are set before the view is created and laid out, so the card
    // and its button find them whenever the view asks.
    void SetUp() override {
        WidgetTest::SetUp();
        AddPicture("bit_playerdetail", 300, 320, 1);
        AddPicture("btn_clearzero", 40, 20, 4);
        scene->SetViewCentre(512, 384);
        scene->SetViewSize(1024, 768);
        paint->SetViewSize(1024, 768);
        view = new CKwzpMainView(&host);
        root->AddChild(view);
        view->Activate();
        view->OnLayout();
    }
    GameUserRecord Record(int id, int score) {
        GameUserRecord r{};
        r.userId = id;
        r.score = score;
        CopyFieldText(r.name, sizeof r.name, "<b>玩家");
        return r;
    }
    // The event goes straight to the handler rather than through a queue, so its direct effects
    // can be checked on the next line, and a pointer to a local passed in p2 is still valid while
    // it is handled.
    void Send(uint32_t code, intptr_t p1 = 0, intptr_t p2 = 0) {
        const ObjectEvent ev{view->GetId(), code, p1, p2};
        view->HandleEvent(&ev);
    }

    CardHost host;
    CKwzpMainView* view = nullptr;
};

// Showing takes two steps: ShowPlayerCard fills in the record but leaves the card hidden, and
// ShowSmallPlayerBoard places it and makes it visible. Closing also resets the shown user to -1.
TEST_F(PlayerCardViewTest, HallAnswerDrawsAndPlacesTheCard) {
    view->ShowPlayerCard(Record(9, 10));
    EXPECT_FALSE(view->IsSmallBoardShowing(9));
    view->ShowSmallPlayerBoard(9, 100, 100);
    EXPECT_TRUE(view->IsSmallBoardShowing(9));
    EXPECT_EQ(view->GetPlayerCardUserId(), 9);
    SurfaceEntity* card = view->GetPlayerCard()->GetSurface();
    ASSERT_NE(card, nullptr);
    EXPECT_DOUBLE_EQ(card->GetZ(), 70000.0);
    const EntityRect board = view->GetMainGameRect();
    EXPECT_GE(card->GetLeft(), board.left);
    Send(Wire(UiEvent::ViewCardClose));
    EXPECT_FALSE(view->IsSmallBoardShowing(9));
    EXPECT_EQ(view->GetPlayerCardUserId(), -1);
}

// Four hovers give three queries. The second is dropped because user 9 is not the local user 7 at
// a random table; the third asks about 7 himself, and the fourth passes because the local user is
// looking on.
TEST_F(PlayerCardViewTest, HoverAsksTheHallExceptForOthersAtARandomTable) {
    Send(Wire(UiEvent::ViewPlayerHover), 9);
    host.randomTable = true;
    Send(Wire(UiEvent::ViewPlayerHover), 9);
    Send(Wire(UiEvent::ViewPlayerHover), 7);
    host.lookOn = true;
    Send(Wire(UiEvent::ViewPlayerHover), 9);
    EXPECT_EQ(host.log, (std::vector<std::string>{"query player 9", "query player 7", "query player 9"}));
}

// Offline the record comes from FindUserRecord, so the card shows at once without ShowPlayerCard
// being called by the test.
TEST_F(PlayerCardViewTest, OfflineTheVisitsRecordIsShown) {
    host.offline = true;
    host.record = Record(9, 3);
    host.cursor = plat::Point{200, 200};
    view->ShowPlayerInfo(9, 1);
    EXPECT_TRUE(view->IsSmallBoardShowing(9));
    view->ShowPlayerInfo(12, 1);  // unknown: nothing changes
    EXPECT_TRUE(view->IsSmallBoardShowing(9));
}

// The hover-end event carries the input state in its second parameter. While the pointer object is
// the card itself the card stays up, so the pointer can move from the player onto it; otherwise
// the card fades and is inactive within the 600 run here.
TEST_F(PlayerCardViewTest, LeavingTheBoardFadesTheCardOut) {
    view->ShowPlayerCard(Record(9, 10));
    view->ShowSmallPlayerBoard(9, 100, 100);
    SurfaceEntity* card = view->GetPlayerCard()->GetSurface();
    InputState onCard;
    onCard.pointerObject = card->GetId();
    Send(Wire(UiEvent::ViewPlayerHoverEnd), 9, reinterpret_cast<intptr_t>(&onCard));
    Run(300);
    EXPECT_TRUE(card->IsActive());
    InputState away;
    Send(Wire(UiEvent::ViewPlayerHoverEnd), 9, reinterpret_cast<intptr_t>(&away));
    Run(600);
    EXPECT_FALSE(card->IsActive());
}

// Three conditions must hold together: the card is the local user's (7), the score is below zero,
// and he is not looking on. Each of the last three cases breaks just one of them.
TEST_F(PlayerCardViewTest, ClearZeroOnlyOnTheUsersOwnNegativeCard) {
    struct Case {
        int id, score;
        bool lookOn, shown;
    } cases[] = {{7, -5, false, true}, {7, 5, false, false}, {9, -5, false, false}, {7, -5, true, false}};
    // One view serves all the cases, so the button's state has to be worked out afresh for each
    // record and not carried over from the case before.
    for (const Case& c : cases) {
        host.lookOn = c.lookOn;
        host.record = Record(c.id, c.score);
        view->ShowPlayerCard(host.record);
        VisualObject* zero = view->GetPlayerCard()->GetClearZeroButton();
        ASSERT_NE(zero, nullptr);
        EXPECT_EQ(zero->IsActive() != 0, c.shown) << c.id << " " << c.score << " " << c.lookOn;
        // Placing the card must not switch on a button that the record has ruled out, so the state
        // is checked again after this call.
        view->ShowSmallPlayerBoard(c.id, 300, 300);
        EXPECT_EQ(zero->IsActive() != 0, c.shown) << "placed";
        // Closing the card takes the button with it.
        Send(Wire(UiEvent::ViewCardClose));
        EXPECT_FALSE(zero->IsActive()) << "closed";
    }
}

}  // namespace
