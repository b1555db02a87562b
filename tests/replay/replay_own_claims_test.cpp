// A round the user plays with claims of its own (two pengs, a gang on a discard, a concealed gang
// and an added gang): the server tells the claimer neither its meld nor the gang's replacement
// draw, the live board lays them from the answers. Recorded as the live client records it (the
// notifications through the recording dispatcher, the claims made by the board's own actions) and
// played back to its end, the replay shows the table the live board ended with.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/core/result_codes.h"
#include "app/core/ui_events.h"
#include "engine/core/layout_object.h"
#include "app/requests/game_connection.h"
#include "board/board_fixture.h"
#include "claim_table.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "platform/bytes.h"
#include "platform/textcodec.h"
#include "replay/game_replay.h"
#include "replay_driver.h"
#include "replay_live_table.h"
#include "replay_table_view.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "support/test_markup.h"

namespace {

using replaytest::Bytes;
using replaytest::kOwnChair;
using replaytest::RecordWords;
using replaytest::SetWord;

using replaytest::ClaimApp;
using replaytest::RoundStart;
using replaytest::T;
using replaytest::TableView;

class OwnClaimsReplay : public replaytest::LiveTable<ClaimApp> {
protected:
    OwnClaimsReplay() : LiveTable({"kwzp-own-claims", "claims", "claims", 4}) {}
    void Thrown(int chair, int tile, int ownFlags = 0) {
        Live(222170, RecordWords(54, {{1, chair}, {6 + kOwnChair, ownFlags}, {21, tile}}));
    }
    int WallEnd() { return replaytest::WallEnd(board); }
    void Drawn(int chair, int tile) { Live(229160, RecordWords(8, {{0, chair}, {1, tile}, {2, WallEnd()}, {5, -1}})); }
    void Replacement(uint32_t request, int tile) { app->connection.replacements[request].push_back({tile, WallEnd()}); }
    void OwnDiscard(int tile) {
        const int slot = board->Hand().FindTileSlot(3, tile);
        ASSERT_GE(slot, 0) << tile;
        ASSERT_EQ(board->DiscardAt(slot), 1) << tile;
        Thrown(kOwnChair, tile);
    }
    void RecordFirstTurnGang(std::string* name, std::string* liveEnd);
};

TEST_F(OwnClaimsReplay, TheReplaysEndShowsTheOwnMeldsAsTheLiveTableDid) {
    Start(false);
    ASSERT_NE(replay, nullptr);
    // m1 m1, p2 p2, s3 s3 s3, m9 x4, p7, s9.
    const std::vector<int32_t> hand = {T(0, 1, 0), T(0, 1, 1), T(1, 2, 0), T(1, 2, 1), T(2, 3, 0),
                                       T(2, 3, 1), T(2, 3, 2), T(0, 9, 0), T(0, 9, 1), T(0, 9, 2),
                                       T(0, 9, 3), T(1, 7, 0), T(2, 9, 0)};
    Live(211040, RoundStart(hand));
    Run(12000);  // the dice, the deal, the opening ting decision
    Live(229810, RecordWords(10));
    ASSERT_TRUE(replay->IsRecording());

    // Chair 0 throws m1: the own peng, then the own discard.
    Thrown(0, T(0, 1, 2), 0x01 | 0x20);
    board->OnPengClicked();
    Live(229170, RecordWords(4, {{3, kOwnChair}}));
    OwnDiscard(T(1, 7, 0));
    // Chair 2 throws p2: the second own peng.
    Drawn(2, -1);
    Thrown(2, T(1, 2, 2), 0x01 | 0x20);
    board->OnPengClicked();
    Live(229170, RecordWords(4, {{3, kOwnChair}}));
    OwnDiscard(T(2, 9, 0));
    // Chair 0 throws s3: the own gang on it, and its replacement p5.
    Drawn(3, -1);
    Thrown(3, T(1, 9, 0));
    Drawn(0, -1);
    Replacement(229045, T(1, 5, 0));
    Thrown(0, T(2, 3, 3), 0x02 | 0x20);
    board->OnGangClicked();
    Run(500);
    OwnDiscard(T(1, 5, 0));
    // The own draw of the fourth p2: a concealed gang of m9 (replacement m6), then the added gang of
    // p2 (replacement m7).
    Drawn(2, -1);
    Thrown(2, T(2, 7, 0));
    Drawn(3, -1);
    Thrown(3, T(2, 8, 0));
    Drawn(0, -1);
    Thrown(0, T(0, 4, 0));
    Drawn(kOwnChair, T(1, 2, 3));
    Replacement(229047, T(0, 6, 0));
    ASSERT_EQ(board->MakeConcealedGang(T(0, 9, 0)), 1);
    Run(500);
    Replacement(229049, T(0, 7, 0));
    ASSERT_EQ(board->MakeAddedGang(T(1, 2, 3)), 1);
    Run(500);
    OwnDiscard(T(0, 6, 0));
    // Of the own hand only m7 stands; the five melds lie beside it.
    const std::string live = TableView(board);
    const size_t own = live.find("seat 3 standing 6 | melds ");
    ASSERT_NE(own, std::string::npos) << live;
    const std::string ownMelds = live.substr(own, live.find(" | discards", own) - own);
    EXPECT_EQ(std::count(ownMelds.begin(), ownMelds.end(), '/'), 3 + 4 + 4 + 4) << live;
    Live(211080, RecordWords(kwzp_record::RESULT_BASE_BYTES / 4));
    ASSERT_FALSE(replay->IsRecording());
    ASSERT_EQ(Files().size(), 1u);
    const std::string liveEnd = TableView(board);
    const std::string name = plat::Utf8ToGbk(Files()[0].filename().string());
    Stop();

    // Played back to its end.
    OpenReplay(FolderText() + name);
    ASSERT_TRUE(replay->Image().IsLoaded());
    Run(12000);
    StepToEnd();
    EXPECT_EQ(TableView(board), liveEnd);
    // The score tab holds the recorded round alone, under its own number (the second round), with
    // no empty column for the rounds before it.
    EXPECT_EQ(app->GetRoundCount(), 1);
    EXPECT_EQ(app->GetFirstScoreRound(), 2);

    // Played again from the start (the reset button) and stepped to the end: the same table, the
    // round counted once, and never a live declaration or claim control on the way.
    replay->Reset();
    Run(12000);
    auto liveControls = [&] {
        std::string shown;
        Button* controls[] = {board->m_btnTing,        board->m_btnCancelTing, board->m_btnTing2,
                              board->m_btnCancelTing2, board->m_btnKouDaJiang, board->m_btnPeng,
                              board->m_btnGang,        board->m_btnChi,        board->m_btnHu,
                              board->m_btnGuo};
        for (Button* b : controls)
            if (b && b->IsActive() && b->IsInputEnabled()) shown += std::to_string(b->GetCommand().code) + " ";
        return shown;
    };
    while (replay->GetRecordIndex() < replay->Image().RecordCount()) {
        replay->OnNextStep();
        Run(300);
        EXPECT_EQ(liveControls(), "") << replay->GetRecordIndex();
    }
    EXPECT_EQ(TableView(board), liveEnd);
    EXPECT_EQ(app->GetRoundCount(), 1);
    EXPECT_EQ(app->GetFirstScoreRound(), 2);
}

// The own chair declares ting with a discard and wins on its own draw: the replay's end shows the
// hand laid down face up as the live table did.
TEST_F(OwnClaimsReplay, AWinAfterTheOwnTingDeclarationIsLaidDownFaceUp) {
    using namespace kwzp_record;
    Start(false);
    ASSERT_NE(replay, nullptr);
    // The dealer's m1..m8, p2 p3 p4, s8 s8 and s5: s5 goes with the declaration, m9 (or m6, m3) wins.
    Bytes start = RoundStart({T(0, 1), T(0, 2), T(0, 3), T(0, 4), T(0, 5), T(0, 6), T(0, 7), T(0, 8), T(1, 2), T(1, 3),
                              T(1, 4), T(2, 8), T(2, 8, 1), T(2, 5)});
    SetWord(start, RI_DEALER, kOwnChair);
    SetWord(start, RI_CURRENT, kOwnChair);
    SetWord(start, RI_FIRST_PLAYER, kOwnChair);
    for (size_t c = 0; c < 4; ++c) SetWord(start, 49 + c, int(c) == kOwnChair ? 14 : 13);
    Live(211040, start);
    Run(12000);
    Live(229810, RecordWords(10));
    board->SetSelectionMode(7);
    OwnDiscard(T(2, 5));
    Live(222170, RecordWords(54, {{1, kOwnChair}, {16, 7}, {21, T(2, 5)}}));
    Drawn(0, -1);
    Thrown(0, T(1, 9));
    Drawn(kOwnChair, T(0, 9));
    Live(229800, RecordWords(71, {{2, 3}, {3, kOwnChair}, {4, -1}, {5, 2}, {6, T(0, 9)}}));
    const std::string live = TableView(board);
    ASSERT_NE(live.find("seat 3 standing | melds | laid down " + std::to_string(T(0, 1))), std::string::npos) << live;
    // The round goes on to a second winner: the next turn, a draw and a self-drawn win.
    Live(229800, RecordWords(71, {{2, 4}, {3, 2}}));
    Drawn(2, -1);
    Live(229800, RecordWords(71, {{2, 3}, {3, 2}, {4, -1}, {5, 2}, {6, T(2, 7)}}));
    Live(211080, RecordWords(kwzp_record::RESULT_BASE_BYTES / 4));
    ASSERT_EQ(Files().size(), 1u);
    const std::string liveEnd = TableView(board);
    const std::string name = plat::Utf8ToGbk(Files()[0].filename().string());
    Stop();

    OpenReplay(FolderText() + name);
    ASSERT_TRUE(replay->Image().IsLoaded());
    Run(12000);
    StepToEnd();
    EXPECT_EQ(TableView(board), liveEnd);
}

// The own chair deals with four m1 and lays them as a concealed gang on its first turn, then pengs
// p2. The recorder's file (its name, GBK) and the live table's end.
void OwnClaimsReplay::RecordFirstTurnGang(std::string* name, std::string* liveEnd) {
    using namespace kwzp_record;
    Start(false);
    Bytes start = RoundStart({T(0, 1, 0), T(0, 1, 1), T(0, 1, 2), T(0, 1, 3), T(1, 2, 0), T(1, 2, 1), T(2, 3, 0),
                              T(2, 4, 0), T(2, 5, 0), T(1, 7, 0), T(1, 8, 0), T(2, 9, 0), T(0, 5, 0), T(0, 6, 0)});
    SetWord(start, RI_DEALER, kOwnChair);
    SetWord(start, RI_CURRENT, kOwnChair);
    SetWord(start, RI_FIRST_PLAYER, kOwnChair);
    for (size_t c = 0; c < 4; ++c) SetWord(start, 49 + c, int(c) == kOwnChair ? 14 : 13);
    Live(211040, start);
    Run(12000);
    Replacement(229047, T(0, 7, 0));
    ASSERT_EQ(board->MakeConcealedGang(T(0, 1, 0)), 1);
    Run(500);
    Live(229810, RecordWords(10));
    OwnDiscard(T(2, 9, 0));
    Drawn(2, -1);
    Thrown(2, T(1, 2, 2), 0x01 | 0x20);
    board->OnPengClicked();
    Live(229170, RecordWords(4, {{3, kOwnChair}}));
    OwnDiscard(T(1, 8, 0));
    const std::string live = TableView(board);
    const size_t own = live.find("seat 3 standing");
    ASSERT_NE(own, std::string::npos) << live;
    const std::string ownMelds = live.substr(own, live.find(" | discards", own) - own);
    EXPECT_EQ(std::count(ownMelds.begin(), ownMelds.end(), '/'), 4 + 3) << live;
    Live(211080, RecordWords(RESULT_BASE_BYTES / 4));
    ASSERT_EQ(Files().size(), 1u);
    *liveEnd = TableView(board);
    *name = plat::Utf8ToGbk(Files()[0].filename().string());
    Stop();
}

// The replay's end shows both melds of RecordFirstTurnGang as the live table did.
TEST_F(OwnClaimsReplay, AConcealedGangOnTheDealersFirstTurnIsInTheReplay) {
    std::string name, liveEnd;
    RecordFirstTurnGang(&name, &liveEnd);
    if (HasFatalFailure()) return;
    OpenReplay(FolderText() + name);
    ASSERT_TRUE(replay->Image().IsLoaded());
    Run(12000);
    // The round's start took the start button and the slogan away, the slogan by its surface.
    ASSERT_NE(board->m_btnStartGame, nullptr);
    ASSERT_NE(board->m_sloganSurface, nullptr);
    board->m_btnStartGame->Activate();
    board->m_sloganSurface->Activate();
    // A declaration's effect of a later step (its backdrop turned) stays not when played again.
    PictureEntity* effect = board->m_seatObjects[0][0];
    ASSERT_NE(effect, nullptr);
    effect->Activate();
    effect->SetAngle(30.0);
    replay->Reset();
    Run(12000);
    EXPECT_FALSE(effect->IsActive());
    EXPECT_FALSE(board->m_btnStartGame->IsActive());
    EXPECT_FALSE(board->m_sloganSurface->IsActive());
    StepToEnd();
    EXPECT_EQ(TableView(board), liveEnd);
    // 确定 on the replay's result: no next round to start in a replay.
    board->PrepareNextRound();
    EXPECT_FALSE(board->m_btnStartGame->IsActive());
    EXPECT_FALSE(board->m_sloganSurface->IsActive());
}

// Every way to a record of the first-turn gang's replay shows the table that stepping forward,
// with each step's dice, deal and sorting over before the next, shows there: stepping at any
// pace, stepping back, the progress bar either way, and quick steps after 重播 or a fresh open.
TEST_F(OwnClaimsReplay, EveryWayToARecordShowsTheTableOfSlowSteps) {
    std::string name, liveEnd;
    RecordFirstTurnGang(&name, &liveEnd);
    if (HasFatalFailure()) return;
    const std::string path = FolderText() + name;
    OpenReplay(path);
    ASSERT_TRUE(replay->Image().IsLoaded());
    constexpr uint32_t kSettle = replaytest::kSettleMs;
    const uint32_t count = replay->Image().RecordCount();
    std::map<uint32_t, std::string> slow = replaytest::SlowTables(*this);
    ASSERT_EQ(slow.rbegin()->second, liveEnd);
    // The gang is laid by the record after the round's start: the comparisons cross it.
    const auto concealedGang = [](const std::string& table) {
        const size_t own = table.find("seat 3 standing");
        return table.find("-1/2 0/2", own) != std::string::npos;
    };
    uint32_t gangAt = 0;
    for (const auto& [index, table] : slow)
        if (!gangAt && concealedGang(table)) gangAt = index;
    ASSERT_GE(gangAt, 2u) << slow.begin()->second;

    auto steps = [this, count](uint32_t to, uint32_t paceMs) {
        while (replay->GetRecordIndex() < std::min(to, count)) {
            replay->OnNextStep();
            Run(paceMs);
        }
    };
    // The bar released at the record's time (the end for the last).
    auto bar = [this](uint32_t record) { replaytest::ReleaseBar(replay, replaytest::BarValueAt(replay, record)); };
    // Each way from where it starts to record `to`.
    const std::vector<std::pair<const char*, std::function<void(uint32_t)>>> ways = {
        {"opened, 1.2 s a step",
         [&](uint32_t to) {
             replay->LoadFile(path);
             steps(to, 1200);
         }},
        {"opened, 0.35 s a step",
         [&](uint32_t to) {
             replay->LoadFile(path);
             steps(to, 350);
         }},
        {"重播, quick steps",
         [&](uint32_t to) {
             replay->Reset();
             steps(to, 0);
         }},
        {"上一步 from the record after it",
         [&](uint32_t to) {
             replay->Reset();
             steps(to + 1, 1200);
             replay->OnPreviousStep();
         }},
        {"上一步 twice, quickly",
         [&](uint32_t to) {
             replay->Reset();
             Run(kSettle);
             steps(to + 2, 0);
             replay->OnPreviousStep();
             replay->OnPreviousStep();
         }},
        {"the bar dragged back from the end",
         [&](uint32_t to) {
             replay->Reset();
             steps(count, 0);
             Run(kSettle);
             bar(to);
         }},
        {"the bar dragged forward from the opening",
         [&](uint32_t to) {
             replay->LoadFile(path);
             bar(to);
         }},
    };
    for (const auto& [way, go] : ways)
        for (uint32_t to = 1; to <= count; ++to) {
            go(to);
            Run(kSettle);
            const uint32_t at = replay->GetRecordIndex();
            if (at == 0 || at > count) continue;  // the bar has no place for a record of the same time
            EXPECT_EQ(TableView(board), slow[at]) << way << ", record " << at << " (the gang at " << gangAt << ")";
        }
}

TEST_F(OwnClaimsReplay, AClaimDecidedByTheServersWaitIsRecordedAfterThatNotification) {
    Start(false);
    Live(211040, RoundStart({T(0, 1, 0), T(0, 1, 1), T(1, 2, 0), T(1, 2, 1), T(2, 3, 0), T(2, 3, 1), T(2, 3, 2),
                             T(0, 9, 0), T(0, 9, 1), T(0, 9, 2), T(0, 9, 3), T(1, 7, 0), T(2, 9, 0)}));
    Run(12000);
    Live(229810, RecordWords(10));
    // The peng waits on another chair's claim; the server's claim wait then decides it for the own
    // chair, and the board lays the meld while that notification is handled.
    app->connection.results[229025].push_back(210050);
    Thrown(0, T(0, 1, 2), 0x01 | 0x20);
    board->OnPengClicked();
    ASSERT_EQ(board->m_turnPending, 1);
    Live(229165, RecordWords(10, {{6 + kOwnChair, 1}}));
    Live(229170, RecordWords(4, {{3, kOwnChair}}));
    Live(211080, RecordWords(kwzp_record::RESULT_BASE_BYTES / 4));
    ASSERT_EQ(Files().size(), 1u);

    const Bytes file = replaytest::ReadFile(Files()[0]);
    ReplayImage image;
    std::string error, warning;
    ASSERT_EQ(image.Load(ReplayKind::Table, file.data(), file.size(), "kwzp", app->GetVersionMajor(),
                         app->GetVersionMinor(), &error, &warning),
              ReplayRefusal::None)
        << error;
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < image.RecordCount(); ++i) ids.push_back(image.Record(i).id);
    const auto wait = std::find(ids.begin(), ids.end(), 229165u);
    ASSERT_NE(wait, ids.end());
    ASSERT_NE(wait + 1, ids.end());
    EXPECT_EQ(*(wait + 1), 229185u);
    const ReplayRecordView meld = image.Record(static_cast<uint32_t>(wait + 1 - ids.begin()));
    ASSERT_EQ(meld.length, 80u);
    EXPECT_EQ(plat::LoadLe32(meld.data + 12), static_cast<uint32_t>(kOwnChair));  // the melder
    EXPECT_EQ(plat::LoadLe32(meld.data + 16), 0u);                                // the discarder
    EXPECT_EQ(plat::LoadLe32(meld.data + 20), static_cast<uint32_t>(T(0, 1, 2)));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 229185u), 1);
}

// The side bar's chat as the replay leaves it: the lines since its last clearing, and each start
// of the bar (its welcome line) with the table the application then knows.
class ChatBar : public LayoutObject, public SystemBarServices {
public:
    void OnInitDone() override { lines.push_back("welcome at table " + std::to_string(tableNo ? tableNo() : -1)); }
    void StartOver() override {
        lines.clear();
        OnInitDone();
    }
    void NavigateAdvert() override {}
    void RefreshMatchList() override {}
    void AppendChatText(const Markup& markup) override { lines.push_back(TestText(markup)); }
    uint32_t HandleEvent(const ObjectEvent* ev) override {
        if (ev && ev->code == Wire(UiEvent::BarClearChat)) lines.clear();
        return 1;
    }
    std::function<int()> tableNo;
    std::vector<std::string> lines;
};

class ChatView : public replaytest::ReplayView {
public:
    SystemBarServices* GetSystemBar() override { return &bar; }
    ChatBar bar;
};

class ReplayChat : public replaytest::LiveTable<ClaimApp, ChatView> {
protected:
    ReplayChat() : LiveTable({"kwzp-replay-chat", "chat", "chat", 2}) {}
    // Chair 2 wins on its own draw ("自摸胡!" in the chat) and takes 24 from the others (8 each);
    // then a discard and the result. Returns the file's name (GBK) in the recorder's folder.
    std::string RecordWinRound() {
        Start(false);
        Live(211040, RoundStart({T(0, 1, 0), T(0, 1, 1), T(1, 2, 0), T(1, 2, 1), T(2, 3, 0), T(2, 3, 1), T(2, 3, 2),
                                 T(0, 9, 0), T(0, 9, 1), T(0, 9, 2), T(0, 9, 3), T(1, 7, 0), T(2, 9, 0)}));
        Run(12000);
        Live(229810, RecordWords(10));
        Live(229800, RecordWords(71, {{2, 3}, {3, 2}, {4, -1}, {5, 2}, {6, T(2, 5, 0)}}));
        Live(222170, RecordWords(54, {{1, 3}, {21, T(1, 9, 0)}}));
        Run(1000);  // a drag of the bar near its end lands between the win and the result
        Bytes result = RecordWords(kwzp_record::RESULT_BASE_BYTES / 4);
        for (size_t chair = 0; chair < 4; ++chair)
            for (size_t changes : {kScoreChangeWord, kSilverChangeWord})
                SetWord(result, changes + chair, chair == 2 ? 24 : -8);
        Live(211080, result);
        if (Files().size() != 1u) return {};
        const std::string name = plat::Utf8ToGbk(Files()[0].filename().string());
        Stop();
        return name;
    }
    // The two ways back: 上一步, and the progress bar dragged back near its end.
    std::vector<std::pair<const char*, std::function<void()>>> MovesBack() {
        return {
            {"上一步", [this] { replay->OnPreviousStep(); }},
            {"bar dragged back",
             [this] {
                 static const double nearEnd = 0.99;
                 const ObjectEvent release =
                     MakeObjectEvent(replay->GetId(), EVT_REPLAY_BAR_RELEASE, reinterpret_cast<intptr_t>(&nearEnd), 0);
                 replay->HandleEvent(&release);
             }},
        };
    }
    // The result's score and silver changes, by chair.
    static constexpr size_t kScoreChangeWord = 40, kSilverChangeWord = 48;
};

// The replay's chat names the file's table (the third), and a move back (上一步, or the progress
// bar dragged back) repeats no line of the steps before it.
TEST_F(ReplayChat, TheChatNamesTheFilesTableAndAMoveBackRepeatsNoLine) {
    const std::string name = RecordWinRound();
    ASSERT_FALSE(name.empty());

    view.bar.tableNo = [this] { return app ? app->GetTableNo() + 1 : -1; };
    OpenReplay(FolderText() + name);
    ASSERT_TRUE(replay->Image().IsLoaded());
    Run(12000);
    StepToEnd();
    const std::vector<std::string> atEnd = view.bar.lines;
    std::string all;
    for (const std::string& line : atEnd) all += line + "\n";
    ASSERT_FALSE(atEnd.empty());
    EXPECT_EQ(atEnd.front(), "welcome at table 3") << all;
    EXPECT_NE(all.find("自摸胡!"), std::string::npos) << all;
    for (const auto& [what, move] : MovesBack()) {
        StepToEnd();
        move();
        Run(300);
        for (const std::string& line : view.bar.lines)
            EXPECT_LE(std::count(view.bar.lines.begin(), view.bar.lines.end(), line),
                      std::count(atEnd.begin(), atEnd.end(), line))
                << what << ": " << line << "\nat the end:\n"
                << all;
    }
}

// A move back before the result shows the figures the round started with: the user list's 积分
// and silver, and the side panel's round scores, not the result's.
TEST_F(ReplayChat, AMoveBackBeforeTheResultRestoresTheStartingFigures) {
    const std::string name = RecordWinRound();
    ASSERT_FALSE(name.empty());
    OpenReplay(FolderText() + name);
    ASSERT_TRUE(replay->Image().IsLoaded());
    Run(12000);
    for (const auto& [what, move] : MovesBack()) {
        StepToEnd();
        ASSERT_EQ(app->SeatRecord(2)->score, 24) << what;
        ASSERT_EQ(app->GetScoreTotal(2), 24) << what;
        move();
        Run(300);
        for (int chair = 0; chair < 4; ++chair) {
            EXPECT_EQ(app->SeatRecord(chair)->score, 0) << what << ", chair " << chair;
            EXPECT_EQ(app->SeatRecord(chair)->silver, 0) << what << ", chair " << chair;
            EXPECT_EQ(app->GetScoreTotal(chair), 0) << what << ", chair " << chair;
        }
    }
}

}  // namespace
