// The flow from one round to the next on the board: a round's information always starts from a
// clean table (under the result window, in a match, after a hostile round), the claims-over notice
// never plays for the user nor switches auto-play on, the opening hu offer follows the round's own
// mark, a refused claim says why, the reset for a new table, and the server's wall and round words
// used only inside their range.
#include <algorithm>
#include <climits>
#include <memory>

#include "board/hud/mahjong_player_board.h"
#include "board/play_fixture.h"
#include "board/model/table_snapshot.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/deferred_message_queue.h"
#include "rules/tables/kwzp_table.h"

namespace playtest {
namespace {

constexpr uint32_t kCatch = 229000, kThrowReq = 222080, kHuReq = 229080, kPengReq = 229025;
constexpr uint32_t kTingPhaseCmd = 80001110;
constexpr int32_t kAutoOnMsg = 19840329;
// Two dragon tiles of different kinds.
constexpr int32_t kDragon1 = 112, kDragon2 = 113;

struct FlowApp : CKwzpApp {
    static constexpr auto kMatch = &FlowApp::m_matchProgram;
};

// A main view that counts what the board asks of it.
class CountingQueue : public DeferredMessageQueue {
public:
    bool SendNext() override {
        ++sent;
        return DeferredMessageQueue::SendNext();
    }
    int sent = 0;
};

class FlowView : public MainViewServices {
public:
    GameBoardServices* GetGameBoard() override { return nullptr; }
    SystemBarServices* GetSystemBar() override { return nullptr; }
    void OnInitDone() override {}
    void ShowMessageBox(const Markup&, const BoxAction&, const BoxAction&, int, int, const char*) override {}
    void ShowCloseNotice(const Markup&, int, int, const char*) override {}
    DeferredMessageQueue* GetMessageQueue() const override { return queue; }
    void HideMatchWaitPanel() override { ++waitPanelHidden; }
    DeferredMessageQueue* queue = nullptr;
    int waitPanelHidden = 0;
};

// The own hand of 14 (slot 0 the dealer's extra tile); no tile of it is drawn by another chair.
const std::vector<int32_t> kOwnHand = {T(S, 9), T(M, 1), T(M, 2), T(M, 3),    T(M, 5), T(M, 5, 1), T(M, 5, 2),
                                       T(M, 7), T(M, 8), T(P, 1), T(P, 1, 1), T(P, 2), T(P, 3),    T(P, 6)};

class FlowTest : public PlayTest {
public:
    void SetUp() override {
        PlayTest::SetUp();
        board->CreatePlayerBoards(4);
        result = board->CreateSurface(8, 8, 0xFF00FF);
        result->Deactivate();
        board->m_resultBoard = result;
    }
    void TearDown() override {
        app->view = nullptr;
        (*app).*FlowApp::kMatch = 0;
        PlayTest::TearDown();
    }
    // The next round as the server starts it: its information, the deal and the opening ting,
    // with nothing cleared by the test first.
    void NextRound(const std::vector<int32_t>& hand = kOwnHand) {
        DealRound(hand);
        const ObjectEvent ting = MakeObjectEvent(board->GetId(), kTingPhaseCmd, 0, 0);
        board->OnPlayCommand(&ting);
        board->OnTingResult(Rec(10).data(), 40);
    }
    int WallCount() {
        int n = 0;
        for (int p = 0; p < kWallEntries; ++p)
            if (CKwzpCardLayer* t = board->Wall().WallTile(p); t && t->m_present) ++n;
        return n;
    }
    // The wall of a freshly dealt round.
    int FreshWall() {
        StartPlaying(kOwnHand);
        return WallCount();
    }
    void Win(int chair, int kind, int tile) {
        Rec win(71);
        win.W(2, 3).W(3, chair).W(4, chair).W(5, kind).W(6, tile);
        for (int i = 7; i < 71; ++i) win.W(i, -1);
        board->OnWin(win.data(), win.size());
    }
    void Result() {
        Rec r(kwzp_record::RESULT_BASE_BYTES / 4);
        ASSERT_EQ(app->GetGameData()->StoreResultRecord(r.data(), r.size()), 1);
        board->OnGameResult(r.data(), r.size());
        result->Activate();
    }
    void ClaimsOver() { board->OnClaimWait(Rec(10).data(), 40); }
    // A round whose dealer (chair 2) holds 14 and the own hand 13, stopped while the dice roll, with
    // every opening decision in; answers the dice's throw.
    int32_t DealWhileTheDiceRoll() {
        using namespace kwzp_record;
        board->ClearTable();
        dealWords = {{4 * RI_DEALER, 2},
                     {4 * RI_CURRENT, 2},
                     {SN_HAND_COUNTS + 4 * kOwnChair, 13},
                     {SN_HAND_COUNTS + 4 * 2, 14}};
        stopAtDice = true;
        const std::vector<int32_t> dealt(kOwnHand.begin() + 1, kOwnHand.end());
        DealRound(dealt);
        stopAtDice = false;
        dealWords.clear();
        const int32_t dice = board->m_diceThrow;
        board->OnTingResult(Rec(10).data(), 40);
        return dice;
    }
    // The dice's and the deal's own end events, arriving late.
    void EndDiceAndDeal(int32_t dice) {
        const ObjectEvent diceDone = MakeObjectEvent(board->GetId(), Wire(BoardEvent::DiceDone), 1, dice);
        board->OnPlayCommand(&diceDone);
        const ObjectEvent dealDone = MakeObjectEvent(board->GetId(), Wire(BoardEvent::DealDone), 0, 0);
        board->OnPlayCommand(&dealDone);
    }
    std::vector<int32_t> AutoOnMessages() {
        std::vector<int32_t> out;
        for (const Sent& s : conn->Of(kGameMsg))
            if (s.Word(2) == kAutoOnMsg) out.push_back(s.Word(5));
        return out;
    }
    bool ChatHas(const char* text) {
        for (const std::string& line : app->chat)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    SurfaceEntity* result = nullptr;
};

// Wall positions far from the deal, one per drawing chair.
constexpr int kPositions[3] = {120, 118, 116};

// A round ends under auto-play or in a match, and the server starts the next one while the result
// window is still up. The new round is played on a clean table: the window goes, the wall is whole
// again (the positions drawn last round are drawn again), and when the turn comes round the client
// asks for its draw.
TEST_F(FlowTest, NewRoundUnderTheResultWindowStartsFromACleanTable) {
    const int fresh = FreshWall();
    for (int match : {0, 1}) {
        SCOPED_TRACE(match ? "match" : "table");
        (*app).*FlowApp::kMatch = match;
        StartPlaying(kOwnHand);
        // Round 1: the own discard, three draws and discards, a win by chair 2, the result.
        Click(Wire(BoardEvent::OwnDiscard), OwnTile(T(P, 6)));
        const int chairs[3] = {0, 3, 2};
        for (int i = 0; i < 3; ++i) {
            Caught(chairs[i], 0, kPositions[i]);
            Thrown(chairs[i], T(S, 1, i));
        }
        Caught(0, 0, 114);
        Win(0, 2, T(S, 5));
        ASSERT_NE(board->m_winKind[0], 0);
        Result();
        ASSERT_TRUE(result->IsActive());

        // Round 2 arrives under the window.
        conn->sent.clear();
        NextRound();
        EXPECT_FALSE(result->IsActive()) << "the result window goes";
        EXPECT_EQ(WallCount(), fresh) << "the wall is whole again";
        EXPECT_EQ(board->m_winKind[0], 0);
        for (SceneEntity* e : board->m_seatEffects) EXPECT_EQ(e, nullptr) << "no win board of the last round";
        Click(Wire(BoardEvent::OwnDiscard), OwnTile(T(P, 6)));
        for (int i = 0; i < 3; ++i) {
            Caught(chairs[i], 0, kPositions[i]);
            Thrown(chairs[i], T(S, 1, i));
        }
        ASSERT_NE(board->Discards().ThrownTile(board->Seats().ChairToSeat(2)), nullptr)
            << "the last discard lies on the table";
        ClaimsOver();
        EXPECT_EQ(conn->Of(kCatch).size(), 1u) << "the client asks for its draw";
    }
}

// A computer player wins by its own draw; the server names the own chair next (the client draws
// at once) and then tells it the claims are over. That notice neither throws the tile just drawn
// nor switches auto-play on: only the user's own time-out or click does.
TEST_F(FlowTest, ClaimsOverAfterAnotherPlayersWinNeitherPlaysNorSwitchesAutoPlayOn) {
    StartPlaying(kOwnHand);
    uint8_t* snap = app->GetGameData()->GetTableSnapshot();
    plat::StoreLe32(snap + 4 * kwzp_record::RI_STATUS, 0x101);
    Click(Wire(BoardEvent::OwnDiscard), OwnTile(T(P, 6)));
    Caught(0, 0, 120);
    Thrown(0, T(S, 1));
    Caught(3, 0, 118);
    Thrown(3, T(S, 1, 1));
    Caught(2, 0, 116);
    Win(2, 2, T(S, 5));
    conn->sent.clear();
    conn->On(kCatch, 10, {kOwnChair, T(S, 7), 112, 0, 0, 0, 0, 0});
    board->OnWin(Rec(71).W(2, 4).W(3, kOwnChair).data(), 4 * 71);
    ASSERT_EQ(conn->Of(kCatch).size(), 1u);
    ASSERT_TRUE(board->HandTiles().IsDrawnTilePresent(3));
    const int seconds = board->Clock().GetClockSeconds();
    ClaimsOver();
    EXPECT_TRUE(conn->Of(kThrowReq).empty()) << "the drawn tile stays in the hand";
    EXPECT_TRUE(board->HandTiles().IsDrawnTilePresent(3));
    EXPECT_TRUE(AutoOnMessages().empty()) << "auto-play stays off";
    EXPECT_EQ(board->Clock().GetClockSeconds(), seconds) << "the turn's countdown runs on";
    EXPECT_EQ(conn->Of(kCatch).size(), 1u) << "no second draw";

    // Without the tile in hand the notice asks for it, still without auto-play.
    StartPlaying(kOwnHand);
    plat::StoreLe32(snap + 4 * kwzp_record::RI_STATUS, 0x101);
    Click(Wire(BoardEvent::OwnDiscard), OwnTile(T(P, 6)));
    Caught(0, 0, 120);
    Thrown(0, T(S, 1));
    Caught(3, 0, 118);
    Thrown(3, T(S, 1, 1));
    Caught(2, 0, 116);
    Thrown(2, T(S, 1, 2));
    conn->sent.clear();
    ClaimsOver();
    EXPECT_EQ(conn->Of(kCatch).size(), 1u);
    EXPECT_TRUE(AutoOnMessages().empty());
}

// A server quicker than the dice and the deal: the opening decisions, the dealer's discard and the
// own draw all come while the dice still roll. The draw lands in a dealt hand of 14, which the
// dice's and the deal's late end events leave as it is, and the drawn tile can be thrown.
TEST_F(FlowTest, MovesWhileTheDiceRollFindTheTableDealt) {
    const int32_t dice = DealWhileTheDiceRoll();
    Thrown(2, T(S, 1));
    conn->On(kCatch, 10, {kOwnChair, T(S, 7), 112, 0, 0, 0, 0, 0});
    ClaimsOver();
    ASSERT_EQ(conn->Of(kCatch).size(), 1u) << "the client asks for its draw";
    // The dice's and the deal's own end events arrive late.
    EndDiceAndDeal(dice);
    const ObjectEvent ting = MakeObjectEvent(board->GetId(), kTingPhaseCmd, 0, 0);
    board->OnPlayCommand(&ting);
    const std::vector<int32_t> row = OwnRow();
    EXPECT_EQ(std::count_if(row.begin(), row.end(), [](int32_t t) { return t >= 0; }), 14);
    EXPECT_NE(std::find(row.begin(), row.end(), T(S, 7)), row.end()) << "the drawn tile is in the hand";
    EXPECT_TRUE(board->HandTiles().IsDrawnTilePresent(3));
    EXPECT_NE(board->GetSelectionMode(), 100) << "no opening decision after the decisions";
    conn->sent.clear();
    Click(Wire(BoardEvent::OwnDiscard), OwnTile(T(S, 7)));
    ASSERT_EQ(conn->Of(kThrowReq).size(), 1u);
    EXPECT_EQ(conn->Of(kThrowReq)[0].Word(26), T(S, 7));
}

// The same with a peng on the dealer's discard while the dice roll: two tiles of the dealt hand go
// into the meld, eleven stand, and the late end events change nothing.
TEST_F(FlowTest, APengWhileTheDiceRollMeldsFromTheDealtHand) {
    const int32_t dice = DealWhileTheDiceRoll();
    Thrown(2, T(P, 1, 2), {0, 0x01 | 0x20, 0, 0});
    conn->On(kPengReq, 10);
    Press(80001130);
    ASSERT_EQ(conn->Of(kPengReq).size(), 1u);
    EndDiceAndDeal(dice);
    const std::vector<int32_t> row = OwnRow();
    EXPECT_EQ(std::count_if(row.begin(), row.end(), [](int32_t t) { return t >= 0; }), 11);
    EXPECT_EQ(OwnMeldTiles(), (std::vector<int32_t>{T(P, 1), T(P, 1, 1), T(P, 1, 2)}));
}

// The opening hand's hu offer is the round's own word on it, never the flag a self-drawn tile of an
// earlier round left behind.
TEST_F(FlowTest, OpeningHuOfferFollowsTheRoundsOwnMark) {
    struct Case {
        const char* name;
        int32_t stale, mark;
        bool offered;
    };
    for (const Case& c : {Case{"last round's winning draw, this hand does not win", 0x8, 0, false},
                          Case{"this hand wins", 0, 0x8, true}, Case{"neither", 0, 0, false}}) {
        SCOPED_TRACE(c.name);
        board->ClearTable();
        board->m_drawnTileFlags = c.stale;
        dealWords = {{4 * kwzp_record::RI_SELF_DRAWN_MARK, c.mark}};
        NextRound();
        EXPECT_EQ(board->ClaimRow().ClaimButtonOn(4), c.offered);
    }
    dealWords.clear();
}

// Every claim the server refuses says which and why in the chat pane; on a discard the pass
// offered with it comes back.
TEST_F(FlowTest, RefusedClaimsSayWhyInTheChatPane) {
    StartPlaying(kOwnHand);
    board->CheckSelfDrawnHu(0x8);
    ASSERT_TRUE(board->ClaimRow().ClaimButtonOn(4));
    conn->On(kHuReq, 1010);
    Press(80001132);
    EXPECT_EQ(conn->Of(kHuReq).size(), 1u);
    EXPECT_TRUE(ChatHas("胡没有成功")) << "a refused hu is told";
    EXPECT_TRUE(ChatHas("请求处理失败"));

    app->chat.clear();
    Click(Wire(BoardEvent::OwnDiscard), OwnTile(T(P, 6)));
    Caught(0, 0, 120);
    Thrown(0, T(M, 5, 3), {0, 0x01 | 0x20, 0, 0});
    ASSERT_EQ(Enabled(), "PX");
    conn->On(kPengReq, 1010);
    Press(80001130);
    EXPECT_TRUE(ChatHas("碰没有成功"));
    EXPECT_EQ(Enabled(), "X") << "the pass comes back";
}

// The reset for a new table: the match display's queue sends its next message, the table and the
// snapshot are cleared, and the plates of chairs 1 .. the table's seat records - 1 are reset unless
// the application's flag word beside its seat records says to keep them.
TEST_F(FlowTest, NewTableResetTellsTheQueueAndKeepsPlatesWhileTheFlagIsSet) {
    FlowView view;
    auto queue = std::make_unique<CountingQueue>();
    view.queue = queue.get();
    app->view = &view;
    struct Case {
        int flag, records;
        std::vector<int> reset;
    };
    for (const Case& c : {Case{0, 3, {1, 2}}, Case{0, 8, {1, 2, 3}}, Case{1, 8, {}}}) {
        SCOPED_TRACE(c.flag);
        StartPlaying(kOwnHand);
        app->SetSeatRecordsFlag(c.flag);
        app->Table().seatCount = c.records;
        for (int chair = 0; chair < 4; ++chair)
            board->GetPlayerBoard(board->Seats().ChairToSeat(chair))->SetChair(chair);
        const int sent = queue->sent, hidden = view.waitPanelHidden;
        board->ResetForNewTable();
        EXPECT_EQ(queue->sent, sent + 1);
        EXPECT_GT(view.waitPanelHidden, hidden) << "the table clear hides the match waiting panel";
        EXPECT_EQ(app->GetGameData()->GetRoundNumber(), 0) << "the snapshot is cleared";
        for (int chair = 0; chair < 4; ++chair) {
            auto* plate = dynamic_cast<CMahjongPlayerBoard*>(board->GetPlayerBoard(board->Seats().ChairToSeat(chair)));
            ASSERT_NE(plate, nullptr);
            const bool reset = std::find(c.reset.begin(), c.reset.end(), chair) != c.reset.end();
            EXPECT_EQ(plate->GetChair(), reset ? -1 : chair) << "chair " << chair;
        }
    }
    app->SetSeatRecordsFlag(0);
}

// Hostile round words: a deal start, head or tail count outside the wall is never used (no signed
// overflow, the wall stays whole), and the next well-formed round, started without anything
// clearing the table, is dealt on a whole wall.
TEST_F(FlowTest, WallWordsOutsideTheWallAreNotUsed) {
    const int fresh = FreshWall();
    using namespace kwzp_record;
    struct Case {
        const char* name;
        int word;
        int32_t value;
    };
    const Case cases[] = {
        {"deal start at the top", RI_DEAL_START, INT_MAX}, {"deal start at the bottom", RI_DEAL_START, INT_MIN},
        {"head far out", RI_HEAD_POSITION, 1000000},       {"head negative", RI_HEAD_POSITION, -5},
        {"head past the wall", RI_HEAD_POSITION, 200},     {"tail count negative", RI_TAIL_COUNT, -1},
        {"tail count too large", RI_TAIL_COUNT, 1 << 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board->ClearTable();
        const int whole = WallCount();
        dealWords = {{4 * static_cast<size_t>(c.word), c.value}};
        NextRound();
        EXPECT_EQ(WallCount(), whole) << "the wall stays whole";
        Result();
        dealWords.clear();
        NextRound();
        EXPECT_EQ(WallCount(), fresh) << "the next round has its wall";
    }
    // The tail step itself has no position for a tail end outside the wall.
    for (int32_t end : {INT_MIN, -1, 137, INT_MAX}) {
        int counter = 0, skipped = 0;
        EXPECT_EQ(TailDrawPosition(end, 0, 136, &counter, &skipped), -1) << end;
    }
    int counter = 0, skipped = 0;
    EXPECT_EQ(TailDrawPosition(20, 0, 136, &counter, &skipped), 18);
}

// A table state whose round counter is below 0 is refused as a whole (the score history counts it
// back by one).
TEST_F(FlowTest, TableStateWithANegativeRoundIsRefused) {
    StartPlaying(kOwnHand);
    uint8_t* snap = app->GetGameData()->GetTableSnapshot();
    EXPECT_EQ(CheckTableSnapshot(snap, kwzp_record::SNAPSHOT_BYTES, 136, 4), "");
    for (int32_t round : {INT_MIN, -1}) {
        plat::StoreLe32(snap + 4 * kwzp_record::RI_ROUND, static_cast<uint32_t>(round));
        EXPECT_EQ(CheckTableSnapshot(snap, kwzp_record::SNAPSHOT_BYTES, 136, 4), "round number") << round;
        const int rejected = board->m_rejectedSnapshots;
        board->RestoreTable();
        EXPECT_EQ(board->m_rejectedSnapshots, rejected + 1);
    }
}

// The own koudajiang discard marks the tiles the declaration shows.
TEST_F(FlowTest, KouDaJiangDiscardMarksTheShownTiles) {
    // Slots 1..13 wait for the third dragon of a dragon run (the koudajiang wait); slot 0 (p9)
    // is the discard.
    const std::vector<int32_t> waiting = {T(P, 9), T(M, 1), T(M, 2), T(M, 3), T(M, 4),    T(M, 5),  T(M, 6),
                                          T(M, 7), T(M, 8), T(M, 9), T(P, 1), T(P, 1, 1), kDragon1, kDragon2};
    StartPlaying(waiting);
    board->SetSelectionMode(10);
    conn->On(kThrowReq, 10);
    ASSERT_EQ(board->DiscardTile(T(P, 9), 1), 1);
    int shown = 0;
    for (int32_t f : board->m_shownFlags) shown += f ? 1 : 0;
    EXPECT_GT(shown, 0) << "the declared hand's shown tiles are marked";
}

}  // namespace
}  // namespace playtest
