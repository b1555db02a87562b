// The table controls: entering the table, players seated and leaving, the start click, the clock
// tick, the change-table button and the close countdown of an idle table.
#include "board/hud/mahjong_player_board.h"

#include <functional>
#include "app/core/ui_events.h"
#include "board/play_fixture.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/skin/box_events.h"
#include "engine/widgets/skin/request_boxes.h"
#include "support/outside_text.h"

namespace playtest {
namespace {

constexpr uint32_t kLeaveGame = 201125, kChangeTable = 201300;
constexpr uint32_t kRcSilverTooLow = 210541;

class TableTest : public PlayTest {
public:
    void SetUp() override {
        PlayTest::SetUp();
        board->CreatePlayerBoards(4);
        board->m_btnStartGame = MakeButton(80001127);
        board->m_sloganSurface = board->CreateSurface(8, 8, 0xFF00FF);
        ASSERT_NE(board->m_sloganSurface, nullptr);
        board->m_sloganSurface->Deactivate();
        digits = new NumberText;
        board->AddChild(digits);
        digits->CreateDigits("digit_Clock_big", 2);
        board->Clock().SetClockDigits(digits);
    }
    Button* MakeButton(uint32_t command) {
        auto* b = new Button;
        board->AddChild(b);
        const ObjectEvent ev{board->GetId(), command, 0, 0};
        b->Create(PictureInfo{}, &ev, 0, 0);
        b->Deactivate();
        return b;
    }
    CMahjongPlayerBoard* PlateOfChair(int chair) {
        return dynamic_cast<CMahjongPlayerBoard*>(board->GetPlayerBoard(board->Seats().ChairToSeat(chair)));
    }
    bool ReadyShown(int chair) {
        CMahjongPlayerBoard* p = PlateOfChair(chair);
        return p && p->GetAnimation() && p->GetAnimation()->IsActive();
    }
    // The table's status record with these chairs marked ready.
    void MarkReady(std::initializer_list<int> chairs) {
        std::vector<uint8_t> status(1096, 0);
        for (int c : chairs) plat::StoreLe32(status.data() + 20 + 4 * c, 0x2);
        ASSERT_EQ(app->GetGameData()->StoreStatusRecord(status.data(), status.size()), 1);
    }
    bool Shown(SceneEntity* e) { return e && e->IsActive(); }
    // An onlooker of the own chair in the look-on slot, named as given.
    GameUserRecord* SeatOnlooker(int slot, int userId, const char* name) {
        GameUserRecord* looker = app->LookOnRecord(slot);
        if (!looker) return nullptr;
        looker->userId = userId;
        looker->chair = kOwnChair;
        looker->lookOn = 1;
        std::snprintf(looker->name, sizeof looker->name, "%s", name);
        return looker;
    }
    // The look-on request boxes open now.
    std::vector<CLookOnRequestBox*> LookOnBoxes() {
        std::vector<CLookOnRequestBox*> out;
        for (uint32_t id = 1; id < 50000; ++id)
            if (auto* b = dynamic_cast<CLookOnRequestBox*>(scene->FindObject(id)); b && b->IsActive()) out.push_back(b);
        return out;
    }
    // Engine time passing in 250 ms steps.
    void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 250) {
            clock.Advance(250);
            core->Tick();
        }
    }
    NumberText* digits = nullptr;
};

TEST_F(TableTest, EnteringShowsStartAndSloganToAPlayerOnly) {
    const struct {
        const char* name;
        int lookOn;
        int roomType;
        bool shown;
    } cases[] = {
        {"player", 0, 0, true},
        {"looker", 1, 0, false},
        // A room that starts its tables by itself shows no start button.
        {"player in a self-starting room", 0, 0x2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->Launch().lookOn = c.lookOn;
        app->Room().type = c.roomType;
        board->m_btnStartGame->Deactivate();
        board->m_sloganSurface->Deactivate();
        board->OnTableEntered();
        EXPECT_EQ(Shown(board->m_btnStartGame), c.shown);
        EXPECT_EQ(Shown(board->m_sloganSurface), c.shown);
    }
}

TEST_F(TableTest, EnteringBindsEveryOccupiedChairAndShowsItsReadyMark) {
    app->SeatRecord(3)->userId = 0;  // chair 3 empty
    MarkReady({0, 2});
    board->OnTableEntered();
    for (int chair = 0; chair < 3; ++chair) {
        SCOPED_TRACE(chair);
        ASSERT_NE(PlateOfChair(chair), nullptr);
        EXPECT_EQ(PlateOfChair(chair)->GetChair(), chair);
    }
    EXPECT_TRUE(ReadyShown(0));
    EXPECT_FALSE(ReadyShown(1));
    EXPECT_TRUE(ReadyShown(2));
    EXPECT_NE(PlateOfChair(3)->GetChair(), 3);
}

TEST_F(TableTest, EnteringCopiesTheScoreHistoryAndArmsTheIdleCloseInClosingRooms) {
    board->CreateChangeTableButton();
    ASSERT_NE(board->m_btnChangeTable, nullptr);
    std::vector<uint8_t> status(1096, 0);
    plat::StoreLe32(status.data() + 52, 3);                      // rounds played
    plat::StoreLe32(status.data() + 88 + 4 * (2 * 30 + 1), 40);  // chair 2, round 1
    plat::StoreLe32(status.data() + 1048 + 4 * 2, 55);           // chair 2's total
    ASSERT_EQ(app->GetGameData()->StoreStatusRecord(status.data(), status.size()), 1);
    const struct {
        const char* name;
        int roomType;
        bool armed;
    } cases[] = {{"plain room", 0, false}, {"closing room", 0x40, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->Room().type = c.roomType;
        board->m_btnChangeTable->Deactivate();
        board->OnTableEntered();
        EXPECT_EQ(app->GetRoundCount(), 3);
        EXPECT_EQ(app->GetRoundScore(2, 1), 40);
        EXPECT_EQ(app->GetScoreTotal(2), 55);
        EXPECT_EQ(Shown(board->m_btnChangeTable), c.armed);
        EXPECT_EQ(board->Countdown().m_closeActions[0] != -1, c.armed);
    }
}

TEST_F(TableTest, SeatedAndLeavingPlayersUpdateTheirSeatsPlate) {
    board->OnPlayerSeated(2);
    EXPECT_EQ(PlateOfChair(2)->GetChair(), 2);
    MarkReady({2});
    PlateOfChair(2)->ShowReady();
    board->OnPlayerLeftTable(2);
    EXPECT_EQ(PlateOfChair(2)->GetChair(), -1);
    EXPECT_FALSE(ReadyShown(2));
    EXPECT_FALSE(app->GetGameData()->IsChairMarked(2));
    // Chairs outside the table change nothing.
    for (int bad : {-1, 4, 1000}) {
        board->OnPlayerSeated(bad);
        board->OnPlayerLeftTable(bad);
    }
    EXPECT_EQ(PlateOfChair(0)->GetChair(), -1);
}

TEST_F(TableTest, ArrangingTheTableRebindsEveryPlate) {
    board->OnPlayerSeated(0);
    PlateOfChair(0)->ShowReady();
    board->OnTableArranged();
    for (int chair = 0; chair < 4; ++chair) EXPECT_EQ(PlateOfChair(chair)->GetChair(), chair);
    EXPECT_FALSE(ReadyShown(0));
}

// A match seats the user at a new table: the plates follow the players of that table, and a
// chair left empty keeps no plate of the table before.
TEST_F(TableTest, AMatchTableBindsThePlatesOfItsPlayers) {
    board->OnTableArranged();
    app->SeatRecord(3)->userId = 0;
    board->OnEliminationRound();
    for (int chair = 0; chair < 3; ++chair) EXPECT_EQ(PlateOfChair(chair)->GetChair(), chair) << chair;
    EXPECT_EQ(PlateOfChair(3)->GetChair(), -1);
}

TEST_F(TableTest, StartClickSendsTheStartOnceAndHidesTheButton) {
    board->OnTableEntered();
    ASSERT_TRUE(Shown(board->m_btnStartGame));
    MarkReady({1});
    board->m_openingTingDone = 1;
    Press(80001127);
    EXPECT_EQ(conn->Of(kStartChecked).size(), 1u);
    EXPECT_FALSE(Shown(board->m_btnStartGame));
    EXPECT_FALSE(Shown(board->m_sloganSurface));
    EXPECT_TRUE(ReadyShown(1));
    EXPECT_EQ(board->m_openingTingDone, 0);
}

// Play begins with the round's new seats: the ready marks of the players who pressed start go,
// while the plates stay bound to their chairs.
TEST_F(TableTest, TheNewRoundsSeatsClearTheReadyMarks) {
    for (int chair = 0; chair < 4; ++chair) board->OnPlayerSeated(chair);
    MarkReady({0, 1, 2, 3});
    board->OnTableEntered();
    for (int chair = 0; chair < 4; ++chair) ASSERT_TRUE(ReadyShown(chair)) << chair;
    board->ResetSeats();
    for (int chair = 0; chair < 4; ++chair) {
        EXPECT_FALSE(ReadyShown(chair)) << chair;
        EXPECT_EQ(PlateOfChair(chair)->GetChair(), chair);
    }
}

TEST_F(TableTest, RefusedOrImpossibleStartLeavesTheButtonShown) {
    const struct {
        const char* name;
        int lookOn;
        bool refused;
        bool failed;
        size_t sent;
    } cases[] = {
        {"silver too low", 0, true, false, 1},
        {"not sent", 0, false, true, 1},
        {"looker", 1, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn->sent.clear();
        conn->answers.clear();
        conn->last.clear();
        app->Launch().lookOn = c.lookOn;
        if (c.refused) conn->On(kStartChecked, kRcSilverTooLow);
        if (c.failed) conn->FailOn(kStartChecked);
        board->m_btnStartGame->Activate();
        board->m_sloganSurface->Activate();
        Press(80001127);
        EXPECT_EQ(conn->Of(kStartChecked).size(), c.sent);
        EXPECT_TRUE(Shown(board->m_btnStartGame));
        EXPECT_TRUE(Shown(board->m_sloganSurface));
    }
}

// The server's own text of a refusal shows in the box as it was sent: its tags, links and '#'
// codes print and none takes effect.
TEST_F(TableTest, TheServersRefusalTextShowsAsItIs) {
    constexpr uint32_t kTakeSilverAward = 201303;
    const struct {
        const char* name;
        uint32_t request;
        std::function<void()> act;
    } paths[] = {
        {"start refused", kStartChecked, [this] { Press(80001127); }},
        {"silver award refused", kTakeSilverAward, [this] { board->TakeSilverAward(12); }},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.name);
        app->boxes.clear();
        board->m_btnStartGame->Activate();
        conn->RefuseWithText(p.request, outside::kText);
        p.act();
        ASSERT_EQ(app->boxes.size(), 1u);
        const outside::RichRead shown(app->boxes[0]);
        EXPECT_EQ(shown.printed, outside::kText);
        EXPECT_TRUE(shown.live.empty()) << shown.live[0];
        EXPECT_EQ(outside::SurfacePrinted(app->boxes[0]), outside::NoBlanks(outside::kText));
    }
}

TEST_F(TableTest, ClockTickCountsDownAndAtZeroSendsTheIdleMessageEveryTenthTick) {
    digits->SetValue(3);
    board->OnClockTick();
    EXPECT_EQ(board->Clock().GetClockSeconds(), 2);
    EXPECT_EQ(board->m_turnTicks, 0);
    board->Clock().SetClockSeconds(0);
    std::vector<size_t> messagesAfter;
    for (int tick = 1; tick <= 30; ++tick) {
        board->OnClockTick();
        messagesAfter.push_back(conn->Of(kGameMsg).size());
    }
    EXPECT_EQ(board->m_turnTicks, 30);
    EXPECT_EQ(messagesAfter[8], 0u);
    EXPECT_EQ(messagesAfter[9], 1u);
    EXPECT_EQ(messagesAfter[19], 2u);
    EXPECT_EQ(messagesAfter[29], 3u);
    for (const Sent& s : conn->Of(kGameMsg)) EXPECT_EQ(s.replyWanted, 0);
    // A running clock again restarts the count.
    board->Clock().SetClockSeconds(5);
    board->OnClockTick();
    EXPECT_EQ(board->m_turnTicks, 0);
    EXPECT_EQ(board->Clock().GetClockSeconds(), 4);
}

// A restore shows the clock again: the second showing replaces the first tick, so the idle
// message still comes once per ten seconds of real time, not twice as often.
TEST_F(TableTest, ClockShownTwiceTicksOncePerSecond) {
    board->Clock().SetClockSeconds(1);
    board->Clock().ShowClock();
    board->Clock().ShowClock();
    Run(11500);
    EXPECT_EQ(board->Clock().GetClockSeconds(), 0);
    EXPECT_EQ(board->m_turnTicks, 10);
    EXPECT_EQ(conn->Of(kGameMsg).size(), 1u);
}

TEST_F(TableTest, ChangeTableSendsOnceWhileIdleAndDisablesTheButton) {
    board->CreateChangeTableButton();
    Button* change = board->m_btnChangeTable;
    if (!change) GTEST_SKIP() << "no button pictures in this scene";
    change->Activate();
    board->OnChangeTableClicked();
    EXPECT_EQ(conn->Of(kChangeTable).size(), 1u);
    EXPECT_FALSE(change->IsInputEnabled());
    app->SetGameStarted();
    board->OnChangeTableClicked();
    EXPECT_EQ(conn->Of(kChangeTable).size(), 1u);
}

TEST_F(TableTest, CloseCountdownStartsOnlyInRoomsThatCloseIdleTables) {
    const struct {
        const char* name;
        int roomType;
        int lookOn;
        bool runs;
    } cases[] = {
        {"closing room", 0x40, 0, true},
        {"plain room", 0, 0, false},
        {"self-starting room", 0x42, 0, false},
        {"looker", 0x40, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->Room().type = c.roomType;
        app->Launch().lookOn = c.lookOn;
        board->Countdown().StartCloseCountdown();
        EXPECT_EQ(board->Countdown().m_closeActions[0] != -1, c.runs);
        board->Countdown().CancelCountdownAction();
        EXPECT_EQ(board->Countdown().m_closeActions[0], -1);
    }
}

TEST_F(TableTest, CloseCountdownWarnsTwiceThenLeavesUnlessStarted) {
    app->Room().type = 0x40;
    board->Countdown().StartCloseCountdown();
    board->Countdown().OnCloseWarning10();
    board->Countdown().OnCloseWarning5();
    ASSERT_EQ(app->chat.size(), 2u);
    EXPECT_NE(app->chat[0].find("10 秒"), std::string::npos);
    EXPECT_NE(app->chat[1].find("5 秒"), std::string::npos);
    EXPECT_NE(board->Countdown().m_closeActions[0], -1);
    // The start click stops the countdown.
    Press(80001127);
    EXPECT_EQ(board->Countdown().m_closeActions[0], -1);
    app->SetGameStarted();
    board->Countdown().OnCloseTimeout();
    EXPECT_TRUE(conn->Of(kLeaveGame).empty());
}

TEST_F(TableTest, IdleTableWarnsAtFiftyAndFiftyFiveSecondsAndLeavesAtSixty) {
    app->Room().type = 0x40;
    board->Countdown().StartCloseCountdown();
    Run(49500);
    EXPECT_TRUE(app->chat.empty());
    Run(1000);
    EXPECT_EQ(app->chat.size(), 1u);
    Run(5000);
    EXPECT_EQ(app->chat.size(), 2u);
    EXPECT_TRUE(conn->Of(kLeaveGame).empty());
    conn->On(kLeaveGame, 10);
    // Each timed step starts on the engine tick after it was posted.
    Run(5500);
    EXPECT_EQ(conn->Of(kLeaveGame).size(), 1u);
}

// The steps come back as the board's events; the dispatch hands them to the countdown.
TEST_F(TableTest, CloseStepEventsReachTheCountdown) {
    app->Room().type = 0x40;
    conn->On(kLeaveGame, 10);
    auto Send = [this](uint32_t code) {
        const ObjectEvent ev = MakeObjectEvent(board->GetId(), code, 0, 0);
        board->HandleEvent(&ev);
    };
    Send(80001170);
    ASSERT_EQ(app->chat.size(), 1u);
    EXPECT_NE(app->chat[0].find("10 秒"), std::string::npos);
    EXPECT_NE(board->Countdown().m_closeActions[0], -1);
    Send(80001171);
    ASSERT_EQ(app->chat.size(), 2u);
    EXPECT_NE(app->chat[1].find("5 秒"), std::string::npos);
    EXPECT_TRUE(conn->Of(kLeaveGame).empty());
    Send(80001172);
    EXPECT_EQ(conn->Of(kLeaveGame).size(), 1u);
    EXPECT_EQ(board->Countdown().m_closeActions[0], -1);
}

TEST_F(TableTest, CloseTimeoutAsksToLeaveWithTheOwnChair) {
    app->Room().type = 0x40;
    conn->On(kLeaveGame, 10);
    board->Countdown().OnCloseTimeout();
    const auto leaves = conn->Of(kLeaveGame);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(board->Countdown().m_closeActions[0], -1);
}

TEST_F(TableTest, VolumeButtonOpensAndClosesThePanelAndLosingFocusClosesIt) {
    board->m_btnVolume = MakeButton(80001134);
    board->m_btnVolume->Activate();
    board->m_volumePanel = board->CreateSurface(8, 8, 0xFF00FF);
    ASSERT_NE(board->m_volumePanel, nullptr);
    board->m_volumePanel->Deactivate();
    Press(80001134);
    EXPECT_TRUE(board->m_btnVolume->IsChecked());
    EXPECT_TRUE(Shown(board->m_volumePanel));
    Press(80001134);
    EXPECT_FALSE(board->m_btnVolume->IsChecked());
    EXPECT_FALSE(Shown(board->m_volumePanel));
    Press(80001134);
    InputState away;
    away.x = -500;
    away.y = -500;
    const ObjectEvent blur = MakeObjectEvent(board->GetId(), 80001149, 0, reinterpret_cast<intptr_t>(&away));
    board->HandleEvent(&blur);
    EXPECT_FALSE(board->m_btnVolume->IsChecked());
    EXPECT_FALSE(Shown(board->m_volumePanel));
}

TEST_F(TableTest, SkillPanelEndsSwapTheShowAndHideButtons) {
    board->m_btnHideSkill = MakeButton(80001140);
    board->m_btnShowSkill = MakeButton(80001141);
    const struct {
        uint32_t event;
        bool hideShown, showShown;
    } cases[] = {{80001156, true, false}, {80001157, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        const ObjectEvent ev = MakeObjectEvent(board->GetId(), c.event, 0, 0);
        board->HandleEvent(&ev);
        EXPECT_EQ(Shown(board->m_btnHideSkill), c.hideShown);
        EXPECT_EQ(Shown(board->m_btnShowSkill), c.showShown);
    }
}

TEST_F(TableTest, LookerAsksToSeeTheHandOnceAndTheButtonWaits) {
    std::array<uint8_t, kwzp_record::SNAPSHOT_BYTES> s{};
    plat::StoreLe32(s.data() + 4 * kwzp_record::RI_STATUS, 0x1);
    ASSERT_EQ(app->GetGameData()->StoreTableSnapshot(s.data(), s.size()), 1);
    board->m_btnAskCardView = MakeButton(80001128);
    board->m_btnAskCardView->Activate();
    // A player does not ask.
    Press(80001128);
    EXPECT_TRUE(conn->Of(229550).empty());
    app->Launch().lookOn = 1;
    Press(80001128);
    EXPECT_EQ(conn->Of(229550).size(), 1u);
    EXPECT_FALSE(board->m_btnAskCardView->IsInputEnabled());
    ASSERT_EQ(app->chat.size(), 1u);
    EXPECT_NE(app->chat[0].find("p1"), std::string::npos);
    Run(19500);
    EXPECT_FALSE(board->m_btnAskCardView->IsInputEnabled());
    Run(1000);
    EXPECT_TRUE(board->m_btnAskCardView->IsInputEnabled());
}

// The look-on request of an onlooker (229550) opens a box; its answer goes to the server as 229560
// and shows on the own board; left alone it refuses after 20 seconds, exactly once.
TEST_F(TableTest, LookOnRequestBoxAnswersOnceAndRefusesByItself) {
    constexpr int kAsker = 4242;
    GameUserRecord* looker = SeatOnlooker(0, kAsker, "看客");
    ASSERT_NE(looker, nullptr);
    const auto boxes = [&] { return LookOnBoxes(); };
    const struct {
        const char* name;
        uint32_t answer;  // the box's event, 0: left alone
        uint32_t waitMs;  // then the time passing
        int allowed;
    } cases[] = {
        {"allowed", Wire(MessageBoxEvent::Ok), 25000, 1},
        {"refused", Wire(MessageBoxEvent::Cancel), 25000, 0},
        {"left alone", 0, 20250, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn->sent.clear();
        app->chat.clear();
        board->OnAskLookOn(Rec(8).W(0, kAsker).data(), 32);
        auto open = boxes();
        ASSERT_EQ(open.size(), 1u);
        EXPECT_TRUE(conn->Of(229560).empty());
        if (c.answer) {
            const ObjectEvent press = MakeObjectEvent(open[0]->GetId(), c.answer, 0, 0);
            open[0]->HandleEvent(&press);
        } else {
            Run(19500);
            EXPECT_TRUE(conn->Of(229560).empty());
            EXPECT_EQ(boxes().size(), 1u);
        }
        Run(c.waitMs);
        const auto answers = conn->Of(229560);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].Word(4), kAsker);
        EXPECT_EQ(answers[0].Word(5), c.allowed);
        EXPECT_TRUE(boxes().empty());
        // The own answer shows as another player's would.
        ASSERT_EQ(app->chat.size(), 1u);
        EXPECT_NE(app->chat[0].find(c.allowed ? "允许" : "禁止"), std::string::npos);
        EXPECT_NE(app->chat[0].find("看客"), std::string::npos);
    }
    // An unknown asker gets no box.
    board->OnAskLookOn(Rec(8).W(0, 999).data(), 32);
    EXPECT_TRUE(boxes().empty());
}

// Asks repeated while the asker's box is open keep that one box and its one time-out; two askers
// get a box each; once the box is answered a new ask opens a new one.
TEST_F(TableTest, RepeatedLookOnAsksKeepOneBoxPerAsker) {
    const int askers[] = {4242, 4343};
    for (int i = 0; i < 2; ++i) ASSERT_NE(SeatOnlooker(i, askers[i], i == 0 ? "看客0" : "看客1"), nullptr);
    const auto boxes = [&] { return LookOnBoxes(); };
    const auto ask = [&](int user) { board->OnAskLookOn(Rec(8).W(0, user).data(), 32); };
    ask(askers[0]);
    Run(5000);
    ask(askers[0]);
    ask(askers[0]);
    EXPECT_EQ(boxes().size(), 1u);
    ask(askers[1]);
    EXPECT_EQ(boxes().size(), 2u);
    // The first box times out once, 20 s after it opened; the second still waits.
    Run(15250);
    EXPECT_EQ(conn->Of(229560).size(), 1u);
    EXPECT_EQ(boxes().size(), 1u);
    ask(askers[0]);
    EXPECT_EQ(boxes().size(), 2u);
    Run(25000);
    EXPECT_EQ(conn->Of(229560).size(), 3u);
    EXPECT_TRUE(boxes().empty());
}

// The user list may let in only an onlooker whose ask waits (the server grants nothing else): the
// board tells which asks wait, and an ask the list answered loses its box without a second answer,
// so the box's time-out cannot refuse later and take the permission back.
TEST_F(TableTest, LookOnAskWaitsUntilAnsweredHereOrInTheUserList) {
    constexpr int kAsker = 4242;
    GameUserRecord* looker = SeatOnlooker(0, kAsker, "看客");
    ASSERT_NE(looker, nullptr);
    const auto ask = [&] { board->OnAskLookOn(Rec(8).W(0, kAsker).data(), 32); };
    EXPECT_FALSE(board->HasLookOnAsk(kAsker));
    ask();
    EXPECT_TRUE(board->HasLookOnAsk(kAsker));
    EXPECT_FALSE(board->HasLookOnAsk(999));
    // Answered in the user list: the list answers through the board, which drops the box.
    ASSERT_TRUE(board->AnswerLookOn(kAsker, 1));
    EXPECT_FALSE(board->HasLookOnAsk(kAsker));
    Run(25000);
    EXPECT_EQ(conn->Of(229560).size(), 1u);
    EXPECT_TRUE(board->IsLookOnAllowed(kAsker));  // no time-out took the permission back
    // Left alone, the ask stops waiting when its box refuses.
    ask();
    Run(20250);
    EXPECT_FALSE(board->HasLookOnAsk(kAsker));
    EXPECT_EQ(conn->Of(229560).size(), 2u);
}

// An answer that could not be sent is not shown as given.
TEST_F(TableTest, UnsentLookOnAnswerShowsNothing) {
    conn->FailOn(229560);
    EXPECT_FALSE(board->AnswerLookOn(kUserBase + 2, 1));
    EXPECT_EQ(conn->Of(229560).size(), 1u);
    EXPECT_TRUE(app->chat.empty());
    EXPECT_FALSE(board->IsLookOnAllowed(kUserBase + 2));
}

// The board keeps which onlookers of the own chair are let in, whichever way the user answered
// (the ask's box, the user list, the box's time-out), so the user list shows what the server holds;
// each answer writes one chat line.
TEST_F(TableTest, LookOnPermissionFollowsEveryOwnAnswer) {
    const int askers[] = {4242, 4343};
    GameUserRecord* lookers[2] = {};
    for (int i = 0; i < 2; ++i) {
        lookers[i] = SeatOnlooker(i, askers[i], i == 0 ? "看客0" : "看客1");
        ASSERT_NE(lookers[i], nullptr);
    }
    const auto ask = [&](int user) { board->OnAskLookOn(Rec(8).W(0, user).data(), 32); };
    const auto pressBox = [&](uint32_t answer) {
        const std::vector<CLookOnRequestBox*> open = LookOnBoxes();
        if (open.empty()) return false;
        const ObjectEvent press = MakeObjectEvent(open[0]->GetId(), answer, 0, 0);
        open[0]->HandleEvent(&press);
        return true;
    };
    // Accepted in the box.
    ask(askers[0]);
    ASSERT_TRUE(pressBox(Wire(MessageBoxEvent::Ok)));
    Run(500);
    EXPECT_TRUE(board->IsLookOnAllowed(askers[0]));
    EXPECT_FALSE(board->IsLookOnAllowed(askers[1]));
    EXPECT_EQ(app->chat.size(), 1u);
    // Forbidden from the user list: sent, one line, no longer allowed.
    ASSERT_TRUE(board->AnswerLookOn(askers[0], 0));
    EXPECT_FALSE(board->IsLookOnAllowed(askers[0]));
    auto answers = conn->Of(229560);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].Word(4), askers[0]);
    EXPECT_EQ(answers[1].Word(5), 0);
    ASSERT_EQ(app->chat.size(), 2u);
    EXPECT_NE(app->chat[1].find("禁止"), std::string::npos);
    // Left alone, the box refuses: not allowed.
    ask(askers[1]);
    Run(20250);
    EXPECT_FALSE(board->IsLookOnAllowed(askers[1]));
    EXPECT_EQ(conn->Of(229560).size(), 3u);
    EXPECT_EQ(app->chat.size(), 3u);
    // Both let in again; the one who leaves loses it, the other keeps it.
    for (int user : askers) {
        ask(user);
        ASSERT_TRUE(board->AnswerLookOn(user, 1));
    }
    const ObjectEvent left =
        MakeObjectEvent(board->GetId(), Wire(UiEvent::TableLookerLeft), reinterpret_cast<intptr_t>(lookers[0]), 0);
    board->HandleEvent(&left);
    EXPECT_FALSE(board->IsLookOnAllowed(askers[0]));
    EXPECT_TRUE(board->IsLookOnAllowed(askers[1]));
    // Another player's answer for another chair is not the own permission.
    const auto answer = Rec(6).W(0, kUserBase + 2).W(3, 2).W(4, askers[0]).W(5, 1);
    board->OnAnswerLookOn(answer.data(), 24);
    EXPECT_FALSE(board->IsLookOnAllowed(askers[0]));
    // A new table starts with none.
    board->OnTableEntered();
    EXPECT_FALSE(board->IsLookOnAllowed(askers[1]));
}

// The round's end makes the server forget every permission; the board follows.
TEST_F(TableTest, RoundResultForgetsLookOnPermissions) {
    ASSERT_NE(SeatOnlooker(0, 4242, "看客"), nullptr);
    board->OnAskLookOn(Rec(8).W(0, 4242).data(), 32);
    ASSERT_TRUE(board->AnswerLookOn(4242, 1));
    ASSERT_TRUE(board->IsLookOnAllowed(4242));
    board->OnGameResult(Rec(600).data(), 2400);
    EXPECT_FALSE(board->IsLookOnAllowed(4242));
}

}  // namespace
}  // namespace playtest
