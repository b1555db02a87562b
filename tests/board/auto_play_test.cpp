// Auto-play and the turn time-out (the switch, its echo and its 5-second rule, the step's choices,
// the default action per turn state, the declared player's moves), sorting the hand, and the
// steps between two rounds.
#include <algorithm>

#include "board/hud/mahjong_player_board.h"
#include "board/play_fixture.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"

namespace playtest {
namespace {

constexpr uint32_t kThrow = 222080, kPass = 229005, kPeng = 229010, kGang = 229015, kHu = 229080, kOpeningTing = 229810;
constexpr int32_t kAutoOn = 19840329, kAutoOff = 19840330;

// The application's match and replay flags (for the between-rounds rules).
struct AppFlags : CKwzpApp {
    // A derived struct may name a protected member it inherits, but the pointer it gets is typed
    // on the class that declares the member. That is why (*app).*AppFlags::kMatch works although
    // app is no AppFlags object.
    static constexpr auto kMatch = &AppFlags::m_matchProgram;
    static constexpr auto kReplay = &AppFlags::m_replay;
};

// Tile ids: suit s, value v, copy c.

const std::vector<int32_t> kHand = {T(S, 9), T(M, 1), T(M, 2), T(M, 3),    T(M, 5), T(M, 5, 1), T(M, 5, 2),
                                    T(M, 7), T(M, 8), T(P, 1), T(P, 1, 1), T(P, 2), T(P, 3),    T(P, 6)};

// Slot 0 of the own hand holds the drawn tile and kHand puts s9 there, so T(S, 9) in a test means
// that the drawn tile was thrown. The hand also has three m5, which a fourth from another chair
// turns into a peng or a gang.
class AutoTest : public PlayTest {
public:
    void SetUp() override {
        PlayTest::SetUp();
        board->CreatePlayerBoards(4);
    }
    // A round in play: status bit 1 of the snapshot.
    void Play(const std::vector<int32_t>& hand = kHand) {
        // StartPlaying deals the hand but does not make a round in play: the switch test calls it
        // alone and nothing is sent. Looping tests call Play once per case and expect exactly one
        // throw, so each call has to begin with an empty list of sent messages.
        StartPlaying(hand);
        uint8_t* snap = app->GetGameData()->GetTableSnapshot();
        // RI_STATUS counts words, not bytes, hence the factor 4. The word is written after the
        // deal, so that a deal which fills the snapshot cannot overwrite it.
        plat::StoreLe32(snap + 4 * kwzp_record::RI_STATUS, 0x101);
    }
    // The button's command is addressed to the board. Showing and enabling are separate arguments
    // because a choice can be visible but not allowed: the declaration test shows all three
    // buttons and varies only the enabling.
    Button* MakeButton(uint32_t command, bool active, bool enabled) {
        auto* b = new Button;
        board->AddChild(b);
        const ObjectEvent ev{board->GetId(), command, 0, 0};
        b->Create(PictureInfo{}, &ev, 0, 0);
        if (active)
            b->Activate();
        else
            b->Deactivate();
        b->SetInputEnabledNotify(enabled);
        return b;
    }
    std::vector<int32_t> AutoMessages() {
        std::vector<int32_t> out;
        for (const Sent& s : conn->Of(kGameMsg)) {
            EXPECT_EQ(s.Word(5), kOwnChair);
            out.push_back(s.Word(2));
        }
        return out;
    }
    // The clock moves before each tick, so an action that falls due is seen in that same tick.
    // Small steps let chained actions fire one after another. A length that is no multiple of step
    // is rounded up: Run(25) advances 30 ms.
    void Run(uint32_t ms, uint32_t step = 10) {
        for (uint32_t t = 0; t < ms; t += step) {
            clock.Advance(step);
            core->Tick();
        }
    }
    // Both ends count: Row(0, 13) gives 14 entries. An empty slot becomes -1, so a hole changes
    // the list instead of shortening it. Seat 3 is where the own hand lies.
    std::vector<int32_t> Row(int from, int to) {
        std::vector<int32_t> out;
        for (int k = from; k <= to; ++k)
            out.push_back(board->Hand().HandTile(3, k) ? board->Hand().HandTile(3, k)->m_tile : -1);
        return out;
    }
    int Kind(int tile) { return board->Tiles().TileToIndex(tile); }
};

// ToggleAutoPlay only asks for the opposite of m_autoPlay and leaves the member alone, so the test
// writes the member itself where the server's echo would.
TEST_F(AutoTest, SwitchAsksTheServerAndWaitsForTheEcho) {
    // No round in play: nothing is sent.
    StartPlaying(kHand);
    board->ToggleAutoPlay();
    EXPECT_TRUE(conn->Of(kGameMsg).empty());
    Play();
    board->ToggleAutoPlay();
    EXPECT_EQ(AutoMessages(), std::vector<int32_t>{kAutoOn});
    EXPECT_EQ(board->m_autoPlay, 0);  // only the echo switches
    board->m_autoPlay = 1;
    board->ToggleAutoPlay();
    EXPECT_EQ(AutoMessages(), (std::vector<int32_t>{kAutoOn, kAutoOff}));
    // A player who has won this round has nothing to switch.
    conn->sent.clear();
    board->m_winTile[kOwnChair] = 5;
    board->ToggleAutoPlay();
    EXPECT_TRUE(conn->Of(kGameMsg).empty());
}

TEST_F(AutoTest, EchoOfAnotherChairOnlyChangesItsBadge) {
    Play();
    app->chat.clear();
    board->CMahjongBoard::OnAutoPlayStarted(0);
    EXPECT_EQ(board->m_autoPlay, 0);
    EXPECT_TRUE(app->chat.empty());
    board->CMahjongBoard::OnAutoPlayStarted(kOwnChair);
    EXPECT_EQ(board->m_autoPlay, 1);
    ASSERT_EQ(app->chat.size(), 1u);
    EXPECT_NE(app->chat[0].find("游戏托管已启动"), std::string::npos);
    board->CMahjongBoard::OnAutoPlayStopped(0);
    EXPECT_EQ(board->m_autoPlay, 1);
    board->CMahjongBoard::OnAutoPlayStopped(kOwnChair);
    EXPECT_EQ(board->m_autoPlay, 0);
    EXPECT_NE(app->chat.back().find("游戏托管已解除"), std::string::npos);
}

// The expected count is the whole seconds left plus one: at 1 ms 4999 / 1000 + 1 = 5, at 3000 ms
// 2000 / 1000 + 1 = 3, at 4001 ms 999 / 1000 + 1 = 1. At exactly 5000 ms the wait is over and the
// request goes out.
TEST_F(AutoTest, SwitchOnAgainWaitsFiveSecondsAfterTheSwitchOff) {
    Play();
    Run(100);
    board->m_autoPlay = 1;
    board->CMahjongBoard::OnAutoPlayStopped(kOwnChair);
    app->chat.clear();
    struct Step {
        uint32_t after;  // ms since the switch-off
        int seconds;     // the refusal's count, 0: sent
    };
    // The steps hold times since the switch-off, but the clock takes increments; this remembers
    // how far it has gone, giving 1, 2999, 1001 and 999 ms. The subtraction is unsigned, so the
    // steps must stay in rising order.
    uint32_t at = 0;
    for (const Step& s : {Step{1, 5}, Step{3000, 3}, Step{4001, 1}, Step{5000, 0}}) {
        clock.Advance(s.after - at);
        at = s.after;
        conn->sent.clear();
        app->chat.clear();
        board->ToggleAutoPlay();
        if (s.seconds) {
            EXPECT_TRUE(conn->Of(kGameMsg).empty()) << s.after;
            ASSERT_EQ(app->chat.size(), 1u) << s.after;
            EXPECT_NE(app->chat[0].find("还需要" + std::to_string(s.seconds) + "秒"), std::string::npos)
                << app->chat[0];
        } else {
            // The three refused tries before this one have not restarted the five seconds.
            EXPECT_EQ(AutoMessages(), std::vector<int32_t>{kAutoOn});
            EXPECT_TRUE(app->chat.empty());
        }
    }
}

// The own chair's flags open hu with 0x08, gang with 0x02, peng with 0x01 and pass with 0x20. The
// step takes the first open one in that order: 0x2B has all four and gives hu, 0x23 gives gang,
// 0x21 gives peng.
TEST_F(AutoTest, StepAnswersClaimsInItsOrderEverySecondTick) {
    struct Case {
        const char* name;
        int32_t flags;
        uint32_t request;
    };
    // Chair 2 throws the fourth m5 before the own turn.
    const Case cases[] = {
        {"hu over everything", 0x08 | 0x02 | 0x01 | 0x20, kHu},
        {"gang with pass", 0x02 | 0x01 | 0x20, kGang},
        {"peng", 0x01 | 0x20, kPeng},
        {"only pass", 0x20, kPass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Play();
        board->DiscardAt(0);
        conn->sent.clear();
        // The four flags go by chair, and the own chair stands second. The hand holds copies 0 to
        // 2 of m5, so copy 3 is the missing fourth.
        Thrown(2, T(M, 5, 3), {0, c.flags, 0, 0});
        board->m_autoPlay = 1;
        board->m_autoTicks = 0;
        board->AutoPlayStep();
        EXPECT_TRUE(conn->Of(c.request).empty()) << "the first tick only counts";
        board->AutoPlayStep();
        EXPECT_EQ(conn->Of(c.request).size(), 1u);
        // A pass may go out together with hu, so that one pair is left out of the check.
        for (uint32_t other : {kHu, kGang, kPeng, kPass})
            if (other != c.request && !(c.request == kHu && other == kPass)) {
                EXPECT_TRUE(conn->Of(other).empty()) << other;
            }
        board->m_autoPlay = 0;
    }
}

TEST_F(AutoTest, StepThrowsTheDrawnTileEvenAJoker) {
    Play();
    uint8_t* snap = app->GetGameData()->GetTableSnapshot();
    // The joker is set as copy 1 of s9 while the hand holds copy 0. IsJoker does not go by the
    // copy, so the drawn tile counts as a joker, and the step still throws it instead of keeping
    // it.
    plat::StoreLe32(snap + 4 * kwzp_record::RI_JOKER1, static_cast<uint32_t>(T(S, 9, 1)));
    ASSERT_TRUE(board->Tiles().IsJoker(board->Hand().HandTile(3, 0)->m_tile));
    board->m_autoPlay = 1;
    board->AutoPlayStep();
    board->AutoPlayStep();
    const auto thrown = conn->Of(kThrow);
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_EQ(thrown[0].Word(26), T(S, 9));
}

// With the choice open, the step goes by which button is enabled: koudajiang comes before ting
// when both are, and with neither the tile is thrown plain with type 0. The tile thrown is
// m_declareTile, which goes back to -1 afterwards.
TEST_F(AutoTest, StepWithAnOpenDeclarationChoice) {
    struct Case {
        const char* name;
        bool kouDaJiang, ting;
        int mode;  // the operation type of the throw
    };
    for (const Case& c : {Case{"koudajiang first", true, true, 10}, Case{"then ting", false, true, 7},
                          Case{"else given up", false, false, 0}}) {
        SCOPED_TRACE(c.name);
        Play();
        board->m_btnCancelTing2 = MakeButton(Wire(BoardEvent::DeclareCancel), true, true);
        board->m_btnKouDaJiang = MakeButton(Wire(BoardEvent::Koudajiang), true, c.kouDaJiang);
        board->m_btnTing2 = MakeButton(Wire(BoardEvent::DeclareTing), true, c.ting);
        board->m_declareTile = T(S, 9);
        board->SetSelectionMode(6);
        board->m_autoPlay = 1;
        board->m_autoTicks = 1;
        board->AutoPlayStep();
        const auto thrown = conn->Of(kThrow);
        ASSERT_EQ(thrown.size(), 1u);
        EXPECT_EQ(thrown[0].Word(21), c.mode);
        EXPECT_EQ(thrown[0].Word(26), T(S, 9));
        EXPECT_EQ(board->m_declareTile, -1);
    }
}

TEST_F(AutoTest, TimeOutOfTheOwnDiscardThrowsTheDrawnTileAndSwitchesAutoPlayOnOnly) {
    for (int autoPlay : {0, 1}) {
        SCOPED_TRACE(autoPlay);
        Play();
        board->m_autoPlay = autoPlay;
        ASSERT_EQ(board->Clock().GetClockTarget(), 6);
        board->OnTurnTimeout();
        const auto thrown = conn->Of(kThrow);
        ASSERT_EQ(thrown.size(), 1u);
        EXPECT_EQ(thrown[0].Word(26), T(S, 9));
        // Switched on while off; never switched off by a time-out.
        EXPECT_EQ(AutoMessages(), autoPlay ? std::vector<int32_t>{} : std::vector<int32_t>{kAutoOn});
    }
}

// Selection mode 100 is the opening choice. Running out of time answers it with 0 in word 9 and
// throws no tile.
TEST_F(AutoTest, TimeOutOfTheOpeningChoiceDeclines) {
    Play();
    board->m_btnTing = MakeButton(Wire(BoardEvent::OpeningTingYes), true, true);
    board->SetSelectionMode(100);
    board->OnTurnTimeout();
    const auto ting = conn->Of(kOpeningTing);
    ASSERT_EQ(ting.size(), 1u);
    EXPECT_EQ(ting[0].Word(9), 0);
    EXPECT_TRUE(conn->Of(kThrow).empty());
}

// Giving up undoes what the choice had set: the mark on slot 2 is taken back and the tile goes out
// with type 0, not as a declaration. Auto-play is then asked for, as after a missed discard.
TEST_F(AutoTest, TimeOutOfADeclarationChoiceGivesItUp) {
    Play();
    board->m_declareTile = T(S, 9);
    board->SetSelectionMode(6);
    board->Declare().ToggleShownMark(2);
    board->OnTurnTimeout();
    const auto thrown = conn->Of(kThrow);
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_EQ(thrown[0].Word(21), 0);
    EXPECT_EQ(thrown[0].Word(26), T(S, 9));
    EXPECT_EQ(board->m_shownFlags[2], 0);
    EXPECT_EQ(AutoMessages(), std::vector<int32_t>{kAutoOn});
}

TEST_F(AutoTest, DeclaredPlayerPassesAndThrowsTheDrawnTile) {
    Play();
    board->Declare().SetDeclared(CKwzpBoard::DECL_TING, kOwnChair, 1);
    // Own turn: the drawn tile, whatever the rest, at the second call.
    board->Declare().AutoDeclaredMove();
    EXPECT_TRUE(conn->Of(kThrow).empty());
    board->Declare().AutoDeclaredMove();
    auto thrown = conn->Of(kThrow);
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_EQ(thrown[0].Word(26), T(S, 9));
    // Another's discard with only pass open: passed (the discard handler passes at once).
    conn->sent.clear();
    Thrown(2, T(P, 9), {0, 0x20, 0, 0});
    EXPECT_EQ(conn->Of(kPass).size(), 1u);
}

// Hu is open in both cases, with flags 0x28. For koudajiang the tick takes the hu itself; for ting
// it sends nothing and leaves the choice to the player.
TEST_F(AutoTest, ClockTickMovesADeclaredPlayerUnlessHuOrGangIsOpen) {
    struct Case {
        const char* name;
        int mark;
        int32_t flags;
        uint32_t expected;  // 0: nothing sent by the ticks
    };
    const Case cases[] = {
        {"koudajiang with hu open wins", CKwzpBoard::DECL_TING_TABLE, 0x08 | 0x20, kHu},
        {"ting with hu open waits", CKwzpBoard::DECL_TING, 0x08 | 0x20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Play();
        board->DiscardAt(0);
        Thrown(2, T(P, 9), {0, c.flags, 0, 0});
        // Declared only after the throw: the discard handler can answer for a declared player at
        // once, and the case would then be settled before the ticks.
        board->Declare().SetDeclared(c.mark, kOwnChair, 1);
        conn->sent.clear();
        board->Clock().SetClockSeconds(8);
        board->OnClockTick();
        board->OnClockTick();
        if (c.expected)
            EXPECT_EQ(conn->Of(c.expected).size(), 1u);
        else
            EXPECT_TRUE(conn->sent.empty());
    }
}

// The tile in slot 14 moves to slot 0 and the other 14 fill slots 1 to 14 from high index to low.
// So p7 ends in front and the old drawn tile s9 is sorted in among the rest.
TEST_F(AutoTest, RestoreSortPutsTheSelfDrawnWinningTileInFront) {
    Play();
    // The laid-down hand of a self-drawn win: slots 1..14 standing, the winning tile last.
    CKwzpCardLayer* extra = board->Hand().OwnHandSlot(14);
    ASSERT_NE(extra, nullptr);
    extra->m_tile = T(P, 7);
    extra->m_present = 1;
    extra->m_standing = 1;
    ASSERT_EQ(board->Hand().GetLastStandingSlot(3), 14);
    std::vector<int32_t> rest = Row(0, 13);
    board->m_winKind[kOwnChair] = 2;
    board->SortOwnHand();
    EXPECT_EQ(board->Hand().HandTile(3, 0)->m_tile, T(P, 7));
    std::vector<int32_t> sorted = Row(1, 14);
    std::vector<int32_t> expected = rest;
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    for (int k = 1; k < 14; ++k)
        EXPECT_GE(Kind(board->Hand().HandTile(3, k)->m_tile), Kind(board->Hand().HandTile(3, k + 1)->m_tile)) << k;
}

// With win kind 0 the whole hand is sorted; with kind 1 slot 0 is left out and must keep its tile.
TEST_F(AutoTest, RestoreSortRangeAndJokers) {
    struct Case {
        const char* name;
        int winKind;
        int first;  // the first slot sorted
    };
    for (const Case& c : {Case{"playing with a drawn tile", 0, 0}, Case{"won on a discard", 1, 1}}) {
        SCOPED_TRACE(c.name);
        Play();
        // Joker: m7 (both copies in the hand go last).
        uint8_t* snap = app->GetGameData()->GetTableSnapshot();
        plat::StoreLe32(snap + 4 * kwzp_record::RI_JOKER1, static_cast<uint32_t>(T(M, 7, 3)));
        // Slot 5 held the second m5; as m7 it gives the hand two jokers together with the m7 in
        // slot 7.
        board->Hand().HandTile(3, 5)->m_tile = T(M, 7, 1);
        const int32_t before0 = board->Hand().HandTile(3, 0)->m_tile;
        board->m_winKind[kOwnChair] = c.winKind;
        board->SortOwnHand();
        if (c.first == 1) {
            EXPECT_EQ(board->Hand().HandTile(3, 0)->m_tile, before0);
        }
        const int last = board->Hand().GetLastStandingSlot(3);
        EXPECT_TRUE(board->Tiles().IsJoker(board->Hand().HandTile(3, last)->m_tile));
        EXPECT_TRUE(board->Tiles().IsJoker(board->Hand().HandTile(3, last - 1)->m_tile));
        // The last two slots hold the jokers, which go by their own rule and not by index. With
        // last = 13 the loop's final pair is slots 10 and 11.
        for (int k = c.first; k < last - 2; ++k)
            EXPECT_GE(Kind(board->Hand().HandTile(3, k)->m_tile), Kind(board->Hand().HandTile(3, k + 1)->m_tile)) << k;
    }
}

TEST_F(AutoTest, SortButtonAnimatesThenSortsOnce) {
    Play();
    Run(3000);  // the deal's own steps are over
    conn->sent.clear();
    for (int k = 0; k < 14; ++k) board->Hand().HandTile(3, k)->Activate();
    PictureInfo none;
    board->HandSort().m_sortHandPicture = board->CreatePicture(&none);
    ASSERT_NE(board->HandSort().m_sortHandPicture, nullptr);
    // In a selection mode the button does nothing.
    board->SetSelectionMode(3);
    board->HandSort().SortHandAnimated();
    EXPECT_EQ(board->HandSort().m_sortState, 0);
    board->SetSelectionMode(0);
    // Auto-play is asked off and the sort goes on.
    board->m_autoPlay = 1;
    const std::vector<int32_t> before = Row(0, 13);
    board->HandSort().SortHandAnimated();
    EXPECT_EQ(AutoMessages(), std::vector<int32_t>{kAutoOff});
    EXPECT_EQ(board->HandSort().m_sortState, 1);
    board->m_autoPlay = 0;
    // The trail counts its sparkles from its own start, not from the engine's.
    Run(10);
    EXPECT_LE(board->HandSort().CountSparkles(), 3);
    Run(3000);
    EXPECT_EQ(board->HandSort().m_sortState, 0);
    EXPECT_EQ(board->HandSort().CountSparkles(), 0);
    EXPECT_LT(board->HandSort().m_sortHandPicture->GetAlpha(), 0.9);
    std::vector<int32_t> after = Row(0, 13), a = before, b = after;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
    for (int k = 0; k < 13; ++k) EXPECT_GE(Kind(after[size_t(k)]), Kind(after[size_t(k) + 1])) << k;
}

class RoundsTest : public AutoTest {
public:
    void SetUp() override {
        AutoTest::SetUp();
        board->m_btnStartGame = MakeButton(Wire(BoardEvent::ButtonStart), false, true);
        board->m_btnChangeTable = MakeButton(Wire(BoardEvent::ChangeTable), false, true);
        board->m_sloganSurface = board->CreateSurface(8, 8, 0xFF00FF);
        board->m_sloganSurface->Deactivate();
        result = board->CreateSurface(8, 8, 0xFF00FF);
        board->m_resultBoard = result;
    }
    // Each chair has one word in the status record, from byte 20 on: chair 3 sets bytes 32 to 35.
    // The rest stays zero, so the chairs not named are not ready.
    void MarkReady(std::initializer_list<int> chairs) {
        std::vector<uint8_t> status(1096, 0);
        for (int c : chairs) plat::StoreLe32(status.data() + 20 + 4 * c, 0x2);
        ASSERT_EQ(app->GetGameData()->StoreStatusRecord(status.data(), status.size()), 1);
    }
    // Goes from chair to seat to player board to its animation. A missing link also gives false,
    // so the expected true for chairs 0 and 3 is what shows that the path works.
    bool ReadyShown(int chair) {
        auto* p = dynamic_cast<CMahjongPlayerBoard*>(board->GetPlayerBoard(board->Seats().ChairToSeat(chair)));
        return p && p->GetAnimation() && p->GetAnimation()->IsActive();
    }
    SurfaceEntity* result = nullptr;
};

// The start button needs a player at a table that is no match. The change-table button needs that
// and room bit 0x40 without bit 0x02: 0x40 shows both buttons, 0x42 only start.
TEST_F(RoundsTest, ClosingTheResultBringsBackTheStartButton) {
    struct Case {
        const char* name;
        int lookOn, match, room;
        bool start, change;
    };
    const Case cases[] = {
        {"player", 0, 0, 0, true, false},
        {"player in a change-table room", 0, 0, 0x40, true, true},
        {"change table not where the room starts itself", 0, 0, 0x42, true, false},
        {"looker", 1, 0, 0x40, false, false},
        {"match", 0, 1, 0x40, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board->m_btnStartGame->Deactivate();
        board->m_btnChangeTable->Deactivate();
        result->Activate();
        app->Launch().lookOn = c.lookOn;
        (*app).*AppFlags::kMatch = c.match;
        app->Room().type = c.room;
        MarkReady({0, 3});
        board->PrepareNextRound();
        EXPECT_FALSE(result->IsActive());
        EXPECT_EQ(board->m_btnStartGame->IsActive() != 0, c.start);
        EXPECT_EQ(board->m_btnChangeTable->IsActive() != 0, c.change);
        // The ready marks show for everyone, in a match and to a looker too.
        EXPECT_TRUE(ReadyShown(0));
        EXPECT_TRUE(ReadyShown(3));
        EXPECT_FALSE(ReadyShown(2));
    }
    (*app).*AppFlags::kMatch = 0;
    app->Launch().lookOn = 0;
}

TEST_F(RoundsTest, ClosingTheResultDuringTheNextRoundOnlyHidesIt) {
    Play();
    app->SetGameStarted();
    result->Activate();
    const auto hand = OwnHand();
    board->PrepareNextRound();
    EXPECT_FALSE(result->IsActive());
    EXPECT_FALSE(board->m_btnStartGame->IsActive());
    EXPECT_EQ(OwnHand(), hand);
}

TEST_F(RoundsTest, DirectStartAsksTheServerUnlessWatchingOrReplaying) {
    struct Case {
        const char* name;
        int lookOn, replay;
        bool sent;
    };
    for (const Case& c : {Case{"player", 0, 0, true}, Case{"looker", 1, 0, false}, Case{"replay", 0, 1, false}}) {
        SCOPED_TRACE(c.name);
        conn->sent.clear();
        result->Activate();
        app->Launch().lookOn = c.lookOn;
        (*app).*AppFlags::kReplay = c.replay;
        board->StartNextRound();
        EXPECT_EQ(conn->Of(kStartChecked).size(), c.sent ? 1u : 0u);
        // Watching or replaying, not even the window is touched.
        EXPECT_EQ(result->IsActive() != 0, !c.sent);
    }
    (*app).*AppFlags::kReplay = 0;
    app->Launch().lookOn = 0;
}

TEST_F(RoundsTest, NewTableResetWaitsForTheRoundToEnd) {
    Play();
    const auto hand = OwnHand();
    board->ResetForNewTable();
    EXPECT_EQ(OwnHand(), hand);
    uint8_t* snap = app->GetGameData()->GetTableSnapshot();
    // A status word of 0 ends the round; the same call that kept the hand before now empties it.
    plat::StoreLe32(snap + 4 * kwzp_record::RI_STATUS, 0);
    board->ResetForNewTable();
    EXPECT_TRUE(OwnHand().empty());
}

}  // namespace
}  // namespace playtest
