// The match result dialog and the match end before it, reached through notifications 211190 and
// 211191: the award lines for the result cases, the page buttons and their addresses, one dialog
// at a time, the values written back into the visit, and records too short to be a result. Also
// the player card in match mode (211241 and the hover).
#include <gtest/gtest.h>

#include "engine/core/surface_entity.h"
#include "engine/widgets/rich_text_view.h"
#include "mainview/match_result_dialog.h"
#include "mainview/player_card.h"
#include "board/windows/result_board.h"
#include "match_fixture.h"
#include "support/outside_text.h"
#include "support/test_markup.h"

namespace {

TEST(MatchResultLines, OnlyTheWinningsThatAreThere) {
    const struct {
        int award;
        const char* text;
        int silver, tickets, levelScore;
        const char* lines;
    } cases[] = {
        {0, "冠军奖杯", 0, 5, 0, "\r\n  奖券   +5\r\n\r\n"},
        {12, "冠军奖杯", 300, 0, 25, "\r\n  <c=65535>冠军奖杯\r\n  银两   +300\r\n\r\n  <c=16776960>段位分   +25"},
        {0, "", -40, 0, -3, "\r\n  银两   +-40\r\n\r\n"},
        {0, "", 0, 0, 0, "\r\n\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TestText(MatchResultLines(c.award, c.text, c.silver, c.tickets, c.levelScore)), c.lines) << c.award;
}

class MatchResultTest : public MatchViewTest {
protected:
    // A result of the own user: rank, state value, 段位分, tickets, silver, award and its text.
    std::vector<uint8_t> Result(int rank, int levelScore, int tickets, int silver, int award,
                                const std::string& awardText = "", size_t bytes = 224) {
        return MatchRecord(bytes,
                           {{12, 1001},
                            {16, -2},
                            {20, rank},
                            {24, levelScore},
                            {28, tickets},
                            {32, silver},
                            {36, award},
                            {180, 4},
                            {184, 20},
                            {188, 500}},
                           {{44, awardText}});
    }
    MatchResultDialog* Dialog() { return Display()->GetResultDialog(); }
};

TEST_F(MatchResultTest, EndAnimationThenTheResultDialogInTheirOrder) {
    MakeView();
    EnterMatch(500, 0);
    app.MatchRanking().count = 1;
    app.MatchRanking().entries[0].userId = 1001;
    Notify(211190, MatchRecord(40, {}));
    Notify(211191, Result(3, 0, 5, 0, 0));
    // The end goes out at once, the result once the end was handled.
    EXPECT_EQ(Display()->GetQueue()->GetWaitingCount(), 1u);
    Settle(8);
    ASSERT_NE(Dialog()->GetDialog(), nullptr);
    EXPECT_TRUE(Dialog()->GetDialog()->IsActive());
    EXPECT_TRUE(Dialog()->GetMask()->IsActive());
    EXPECT_EQ(Dialog()->GetRankText(), "第3名");
    EXPECT_EQ(TestText(Dialog()->GetLines()), "\r\n  奖券   +5\r\n\r\n");
    EXPECT_EQ(Display()->GetQueue()->GetWaitingCount(), 0u);
    // The final rank and the state value went into the own ranking entry; the level values into
    // the own match record.
    EXPECT_EQ(app.MatchRanking().entries[0].value, 3);
    EXPECT_EQ(app.MatchRanking().entries[0].unused4[0], -2);
    const auto* own = reinterpret_cast<const uint8_t*>(app.FindMatchPlayer(1001));
    int32_t level = 0, score = 0;
    std::memcpy(&level, own + 96, 4);
    std::memcpy(&score, own + 100, 4);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(score, 20);
}

// The last round's result window stays open when the match ends (its face at depth 60000, its rows
// just above): the dialog and its dimming must come over it, not under its rows.
TEST_F(MatchResultTest, TheDialogLiesAboveTheLastRoundsResultWindow) {
    MakeView();
    EnterMatch(500, 0);
    SurfaceEntity* rows = view->CreateSurface(1024, 768, 0);
    rows->SetTopMost();
    rows->SetInputEnabled(true);
    rows->MoveTo(512, 384);
    rows->SetZ(60000.0 + 1e-7);
    rows->Activate();
    rows->Refresh();
    Notify(211190, MatchRecord(40, {}));
    Notify(211191, Result(1, 0, 0, 3000, 1, "第1名奖励3000两银子"));
    Settle(8);
    SurfaceEntity* dialog = Dialog()->GetDialog();
    ASSERT_NE(dialog, nullptr);
    const EntityRect v = scene->GetViewRect();
    const int x = int(dialog->GetLeft() + 20) - v.left, y = int(dialog->GetTop() + dialog->GetHeight() / 2) - v.top;
    SceneEntity* hit = scene->HitTest(x, y);
    for (int i = 0; hit && hit != dialog && i < 8; ++i) hit = hit->GetOwner() ? hit->GetOwner() : hit->GetParent();
    EXPECT_EQ(hit, dialog);
    // Outside the dialog the dimming takes the clicks meant for the window below it.
    EXPECT_EQ(
        scene->HitTest(5 - v.left + int(view->GetMainGameRect().left), 5 - v.top + int(view->GetMainGameRect().top)),
        Dialog()->GetMask());
}

// A knock-out stage ends with the next round's notice and the result dialog: the notice and its OK
// stay above the dimming, clear of the dialog, whichever comes first and at the narrow size too.
struct NoticeCase {
    int w, h;
    bool noticeFirst;
};

class NoticeOverResultTest : public MatchResultTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(NoticeOverResultTest, TheNoticeStaysAboveTheDimmingAndClearOfTheDialog) {
    const NoticeCase c = GetParam();
    const auto notice = MatchRecord(24 + 64, {}, {{24, "恭喜您晋级第2轮！"}});
    MakeView(c.w, c.h);
    EnterMatch(500, 0);
    if (c.noticeFirst) Notify(211243, notice);
    Notify(211190, MatchRecord(40, {}));
    Notify(211191, Result(3, 0, 5, 0, 0));
    Settle(8);
    if (!c.noticeFirst) Notify(211243, notice);
    SurfaceEntity* board = Display()->GetSystemBoard();
    SurfaceEntity* dialog = Dialog()->GetDialog();
    ASSERT_TRUE(Shown(board));
    ASSERT_TRUE(Shown(dialog));
    EXPECT_TRUE(board->GetBottom() <= dialog->GetTop() || board->GetTop() >= dialog->GetBottom())
        << "board " << board->GetTop() << ".." << board->GetBottom() << ", dialog " << dialog->GetTop() << ".."
        << dialog->GetBottom();
    EXPECT_GE(board->GetTop(), view->GetMainGameRect().top);
    // A click on the notice's text and on its OK reaches the notice, not the dimming.
    const EntityRect v = scene->GetViewRect();
    for (const double dy : {board->GetHeight() / 3, 163.0}) {
        SceneEntity* hit = scene->HitTest(int(board->GetX()) - v.left, int(board->GetTop() + dy) - v.top);
        EXPECT_NE(hit, Dialog()->GetMask()) << dy;
        for (int i = 0; hit && hit != board && i < 8; ++i) hit = hit->GetOwner() ? hit->GetOwner() : hit->GetParent();
        EXPECT_EQ(hit, board) << dy;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, NoticeOverResultTest,
                         ::testing::Values(NoticeCase{800, 600, true}, NoticeCase{800, 600, false},
                                           NoticeCase{1024, 768, true}, NoticeCase{1024, 768, false}));

// The last round's result window closes as its OK would close it: its OK button must not show
// below the dialog's page button, nor take a click.
TEST_F(MatchResultTest, TheResultDialogClosesTheLastRoundsResultWindow) {
    AddPicture("bit_Result_BK", 640, 420, 1);
    AddPicture("btn_ResultOK", 80, 30, 4);
    MakeView();
    EnterMatch(500, 0);
    if (!view->FindObjectByName("MainGame")) {
        auto* board = new LayoutObject;  // the window's OK goes to the board by name
        root->AddChild(board);
        board->SetName("MainGame");
    }
    auto* round = new CKwzpResultBoard;
    root->AddChild(round);
    round->MoveTo(512, 384);
    Show(round);
    ASSERT_EQ(view->FindObjectByName("GameResult"), round);
    ASSERT_NE(round->GetOkButton(), nullptr);
    Notify(211190, MatchRecord(40, {}));
    EXPECT_TRUE(round->IsActive());  // the end animation leaves it
    Notify(211191, Result(2, 0, 0, 2000, 1, "第2名奖励2000两银子"));
    Settle(8);
    ASSERT_NE(Dialog()->GetDialog(), nullptr);
    EXPECT_TRUE(Dialog()->GetDialog()->IsActive());
    EXPECT_FALSE(round->IsActive());
    ASSERT_NE(Dialog()->GetPageButton(), nullptr);
    const EntityRect v = scene->GetViewRect();
    Button* page = Dialog()->GetPageButton();
    SceneEntity* hit = scene->HitTest(int(page->GetX()) - v.left, int(page->GetBottom()) + 3 - v.top);
    for (int i = 0; hit && i < 8; ++i) {
        EXPECT_NE(hit, round->GetOkButton());
        hit = hit->GetOwner() ? hit->GetOwner() : hit->GetParent();
    }
}

TEST_F(MatchResultTest, AwardOpensTheAwardPageWithoutOneTheExchangePage) {
    MakeView();
    std::strcpy(app.Match().text, "http://match.example/page?id=7");
    Notify(211191, Result(1, 25, 0, 300, 12, "冠军奖杯"));
    Settle(6);
    ASSERT_NE(Dialog()->GetPageButton(), nullptr);
    EXPECT_EQ(Dialog()->GetPageButton()->GetCommand().code, Wire(UiEvent::ViewAward));
    Send(Wire(UiEvent::ViewAward));
    EXPECT_TRUE(Logged("hall http://match.example/page?id=7&act=lj&awardid=12"));
    // The close button ends the visit.
    EXPECT_EQ(Dialog()->GetCloseButton()->GetCommand().code, Wire(UiEvent::ViewCloseWindow));
    Send(Wire(UiEvent::ViewCloseWindow));
    EXPECT_TRUE(Logged("close"));
}

TEST_F(MatchResultTest, NoAwardOffersTheExchangePage) {
    MakeView();
    std::strcpy(app.Match().text, "http://match.example/page?id=7");
    Notify(211191, Result(9, 0, 0, 0, 0));
    Settle(6);
    EXPECT_EQ(Dialog()->GetPageButton()->GetCommand().code, Wire(UiEvent::ViewExchange));
    Send(Wire(UiEvent::ViewExchange));
    EXPECT_TRUE(Logged("hall http://match.example/page?id=7&act=dj"));
}

TEST_F(MatchResultTest, SecondResultKeepsTheDialogButTakesTheNewAward) {
    MakeView();
    std::strcpy(app.Match().text, "P");
    Notify(211191, Result(2, 0, 0, 100, 5, "二等奖"));
    Settle(6);
    const std::string lines = TestText(Dialog()->GetLines());
    Notify(211191, Result(7, 0, 0, 0, 9, "别的奖"));
    Settle(6);
    EXPECT_EQ(TestText(Dialog()->GetLines()), lines);
    EXPECT_EQ(Dialog()->GetRankText(), "第2名");
    Send(Wire(UiEvent::ViewAward));
    EXPECT_TRUE(Logged("hall P&act=lj&awardid=9"));
}

// The award's text comes from the server: it prints as written, all in the award's colour, and
// makes no link, link button or picture in the dialog.
TEST_F(MatchResultTest, AwardTextPrintsAsWrittenAndMakesNoLink) {
    MakeView();
    std::strcpy(app.Match().text, "P");
    Notify(211191, Result(1, 0, 0, 0, 12, outside::kText));
    Settle(6);
    ASSERT_NE(Dialog()->GetTextView(), nullptr);
    std::string text;
    std::vector<uint32_t> colours;  // of each character, in order
    int links = 0, objects = 0;
    for (TextElement* e = Dialog()->GetTextView()->GetHead(); e; e = e->next) {
        if (e->flags & RICHTEXT_ELEM_OBJECT) {
            ++objects;
            continue;
        }
        if (e->flags & (RICHTEXT_STYLE_LINK | RICHTEXT_STYLE_URL_TEXT)) ++links;
        text += static_cast<char>(e->code & 0xFF);
        colours.push_back(e->color);
        if (e->flags & RICHTEXT_ELEM_DBCS) {
            text += static_cast<char>((e->code >> 8) & 0xFF);
            colours.push_back(e->color);
        }
    }
    EXPECT_EQ(links, 0);
    EXPECT_EQ(objects, 0);
    const size_t at = text.find(outside::kText);
    ASSERT_NE(at, std::string::npos) << text;
    for (size_t i = at; i < at + outside::kText.size(); ++i) EXPECT_EQ(colours[i], colours[at]) << i;
    // The line's own markup still works: the award is in its colour, not the text's default.
    const outside::RichRead plain(TestText(MatchResultLines(12, "award", 0, 0, 0)));
    const outside::RichRead hostile(TestText(Dialog()->GetLines()));
    EXPECT_EQ(hostile.live, plain.live);
    EXPECT_NE(hostile.printed.find(outside::kText), std::string::npos);
}

TEST_F(MatchResultTest, ShortAndUnterminatedRecordsAreSafe) {
    MakeView();
    Notify(211191, Result(2, 0, 0, 0, 0, "", 100));  // shorter than a result
    Notify(211190, MatchRecord(4, {}));              // a short end still shows its animation
    Settle(8);
    EXPECT_EQ(Dialog()->GetDialog(), nullptr);
    // An award text that fills its field without a zero is cut at the field's end.
    auto r = Result(1, 0, 0, 0, 3);
    std::memset(r.data() + 44, 'A', 224 - 44);
    Notify(211191, r);
    Settle(6);
    ASSERT_NE(Dialog()->GetDialog(), nullptr);
    EXPECT_EQ(TestText(Dialog()->GetLines()).find(std::string(200, 'A')), std::string::npos);
}

TEST_F(MatchResultTest, CardRecordDocksThePlayerCard) {
    MakeView();
    auto card = MatchRecord(
        160,
        {{0, 2002}, {16, 0}, {68, 5}, {72, 80}, {76, 200}, {80, 7}, {84, 3}, {88, 0}, {116, 2}, {120, 1}, {124, 0}},
        {{20, "张三"}});
    Notify(211241, card);
    PlayerCard* pc = view->GetPlayerCard();
    ASSERT_NE(pc->GetSurface(), nullptr);
    EXPECT_TRUE(pc->GetSurface()->IsActive());
    EXPECT_TRUE(pc->IsPinned());
    EXPECT_EQ(pc->GetUserId(), 2002);
    EXPECT_EQ(pc->GetMatchLine(), "2胜1负0平");
    // Docked on the board's right edge.
    EXPECT_NEAR(pc->GetSurface()->GetRight(), view->GetMainGameRect().right, 1.0);
    // A short record changes nothing.
    Notify(211241, MatchRecord(100, {{0, 3003}}));
    EXPECT_EQ(pc->GetUserId(), 2002);
    // After a result the shown card's player is asked for again.
    Notify(211191, Result(1, 0, 0, 0, 0));
    Settle(6);
    EXPECT_TRUE(Logged("201230 2002"));
}

TEST_F(MatchResultTest, HoverDrawsTheMatchRecordOrForgetsAnUnknownUser) {
    MakeView();
    EnterMatch(500, 0);
    Send(Wire(UiEvent::ViewPlayerHover), 1001);
    PlayerCard* pc = view->GetPlayerCard();
    EXPECT_EQ(pc->GetUserId(), 1001);
    Send(Wire(UiEvent::ViewPlayerHover), 4242);
    EXPECT_EQ(pc->GetUserId(), -1);
    EXPECT_EQ(pc->GetClothesId(), -1);
}

}  // namespace
