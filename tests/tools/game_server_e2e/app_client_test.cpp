// The client's application layer against kwzp_server running as its own process on 127.0.0.1.
// The application object is the real one (its connection, its request builders, its notification
// dispatcher and visit data); only the screens are fakes. The fake board plays the own chair from
// what the dispatcher tells it, through the connection's own game actions, as the board's
// auto-play would.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "app/core/ui_events.h"
#include "app/requests/game_requests.h"
#include "app/core/kwzp_app.h"
#include "app/notifications/game_notify.h"
#include "mainview/app_main_view_host.h"
#include "mainview/exit_decision.h"
#include "support/database_write_lock.h"
#include "support/net_events.h"
#include "platform/clock.h"
#include "platform/msgloop.h"
#include "platform/net.h"
#include "platform/shell.h"
#include "rules/tables/game_table_records.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "server_process.h"
#include "tools/hall/hall_player_query.h"
#include "tools/server/account_store.h"
#include "support/test_markup.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutWord(Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Another player on a connection of its own, as the server sees any client: its requests and its
// table's notifications (which the test's pump files by the connection's serial).
class OtherPlayer {
public:
    explicit OtherPlayer(uint32_t user) : m_user(user) {}
    ~OtherPlayer() { Disconnect(); }

    // A new connection, cipher and version check done; false (the reason in `error`) when any failed.
    bool Connect(uint16_t port) {
        m_conn = std::make_unique<CKwzpConnection>();
        m_conn->SetEventThread(plat::CurrentThreadId());
        int proxyFailed = 0, major = 0, minor = 0;
        return m_conn->InitCipher() && m_conn->ConnectServer("", "127.0.0.1", port, proxyFailed) == 1 &&
               m_conn->CheckVersion(error, major, minor) == 1;
    }
    void Disconnect() {
        if (m_conn) m_conn->Disconnect();
    }
    bool IsConnected() const { return m_conn && m_conn->IsConnected(); }
    CKwzpConnection& Connection() { return *m_conn; }

    // The request's result word, 0xFFFFFFFF when it could not be sent or answered.
    uint32_t Request(uint32_t id, const Bytes& payload, int replyWanted = 1) {
        uint32_t result = 0;
        ServerReply reply;
        return m_conn && m_conn->ProcessRequest(error, id, payload.data(), uint32_t(payload.size()), result, reply,
                                                replyWanted)
                   ? result
                   : 0xFFFFFFFFu;
    }
    uint32_t Enter(int table, int chair) {
        Bytes enter(sizeof(GameEnterTableRecord), 0);
        PutWord(enter, offsetof(GameEnterTableRecord, userId), int32_t(m_user));
        PutWord(enter, offsetof(GameEnterTableRecord, tableNo), table);
        PutWord(enter, offsetof(GameEnterTableRecord, chair), chair);
        return Request(REQ_ENTER_GAME, enter);
    }
    // The game message that switches the chair's own auto-play on (sender, type, payload length,
    // chair), sent with no reply awaited.
    void AutoPlayOn(int32_t chair) {
        Bytes on(24, 0);
        const int32_t words[] = {int32_t(m_user), 19840329, 0, 4, chair};
        std::memcpy(on.data() + 4, words, sizeof words);
        Request(REQ_GAME_MSG, on, 0);
    }

    std::string error;

private:
    uint32_t m_user;
    std::unique_ptr<CKwzpConnection> m_conn;
};

int32_t WordAt(const uint8_t* p, uint32_t length, size_t word) {
    if (!p || (word + 1) * 4 > length) return 0;
    int32_t v;
    std::memcpy(&v, p + word * 4, 4);
    return v;
}

// A move the board decided on; it is sent after the notification was handled, as the board's
// timed action would.
struct Move {
    enum Kind { Throw, Pass, Hu, Catch } kind;
    int32_t discarder = -1;
    int32_t tile = -1;
};

class AutoBoard : public GameBoardServices {
public:
    explicit AutoBoard(CGameApp& app) : m_app(app) {}
    void OnInitDone() override {}
    void ClearTable() override { ++cleared; }
    void HideTableControls() override {}

    void OnRoundInfo() override {
        ++roundInfos;
        for (int chair = 0; chair < 4; ++chair) silverAtStart[chair] = m_app.SeatRecord(chair)->silver;
        // The dealer throws a tile of its dealt hand.
        CKwzpGameData* data = m_app.GetGameData();
        int32_t hand[32];
        if (data && data->GetCurrentChair() == m_app.GetMyChair() && data->GetOwnHandTiles(hand) > 0 && hand[0] >= 0)
            moves.push_back({Move::Throw, -1, hand[0]});
    }
    void OnCardCaught(const uint8_t* p, uint32_t n) override {
        const int32_t chair = WordAt(p, n, 0), tile = WordAt(p, n, 1);
        if (chair == m_app.GetMyChair() && tile >= 0) moves.push_back({Move::Throw, -1, tile});
    }
    // The claims are over and no chair is waited for: the own draw is asked for (its notice follows).
    void OnClaimWait(const uint8_t* p, uint32_t n) override {
        for (size_t c = 0; c < 4; ++c)
            if (WordAt(p, n, 6 + c) != 0) return;
        moves.push_back({Move::Catch});
    }
    void OnCardsThrown(const uint8_t* p, uint32_t n) override {
        ++thrown;
        const int32_t me = m_app.GetMyChair();
        const int32_t discarder = WordAt(p, n, 1);
        const uint32_t flags = static_cast<uint32_t>(WordAt(p, n, 6 + static_cast<size_t>(me)));
        if (discarder == me || flags == 0) return;
        moves.push_back({(flags & 0x08) ? Move::Hu : Move::Pass, discarder, WordAt(p, n, 21)});
    }
    void OnPeng(const uint8_t*, uint32_t) override { ++claims; }
    void OnGang(const uint8_t*, uint32_t) override { ++claims; }
    void OnWin(const uint8_t*, uint32_t) override { ++wins; }
    void OnPlayerStarted(int chair) override { started |= 1 << chair; }
    void OnTablePlayers(const uint8_t*, uint32_t) override { ++tablePlayers; }
    void UpdatePlayerBoards() override { ++tableLaidOut; }
    void OnGameResult(const uint8_t* p, uint32_t n) override {
        result.assign(p, p + n);
        results.push_back(result);
    }

    std::deque<Move> moves;
    int roundInfos = 0, thrown = 0, claims = 0, wins = 0, started = 0, tablePlayers = 0, cleared = 0;
    int tableLaidOut = 0;  // the table-state notification's board rebuild
    Bytes result;
    std::vector<Bytes> results;  // every round's, in order
    int32_t silverAtStart[4] = {-1, -1, -1, -1};

private:
    CGameApp& m_app;
};

class RecordingBar : public SystemBarServices {
public:
    void OnInitDone() override {}
    void NavigateAdvert() override {}
    void RefreshMatchList() override {}
    void AppendChatText(const Markup& markup) override { chat.push_back(TestText(markup)); }
    void OnUiEvent(const GameUiEvent& e) override {
        if (e.code == Wire(UiEvent::BarChatLine) && e.data) chatLines.emplace_back(e.data, e.data + e.length);
    }
    std::vector<std::string> chat;
    std::vector<Bytes> chatLines;
};

class RecordingView : public MainViewServices {
public:
    explicit RecordingView(CGameApp& app) : board(app), host(&app) {}
    GameBoardServices* GetGameBoard() override { return &board; }
    SystemBarServices* GetSystemBar() override { return &bar; }
    void OnInitDone() override {}
    void ShowMessageBox(const Markup& text, const BoxAction&, const BoxAction&, int, int, const char*) override {
        boxes.push_back(TestText(text));
    }
    void ShowCloseNotice(const Markup& text, int, int, const char*) override { boxes.push_back(TestText(text)); }
    void OnPlayerEntered(const GameUserRecord& r) override {
        entered.push_back(r.userId);
        seated.push_back(r.userId);
    }
    void OnPlayerLeft(const GameUserRecord& r) override {
        left.push_back(r.userId);
        seated.push_back(-r.userId);
    }
    void OnTableChanged() override { ++tableChanged; }
    // As the main view: once the others agreed to the user's request, leave.
    void OnExitAnswered(int answerer, int asker, bool agreed) override {
        answers.emplace_back(answerer, agreed);
        if (agreement.OnAnswer(host, answerer, asker, agreed)) leave = host.LeaveGame(&leaveReason);
    }

    AutoBoard board;
    AppMainViewHost host;
    ExitAgreement agreement;
    std::vector<std::pair<int, bool>> answers;
    std::optional<RequestOutcome> leave;
    std::string leaveReason;
    RecordingBar bar;
    std::vector<std::string> boxes;
    std::vector<int> entered, left;
    std::vector<int> seated;  // both in order: a user's id as it entered, minus it as it left
    int tableChanged = 0;
};

class RecordingFrame : public GameFrameServices {
public:
    explicit RecordingFrame(CGameApp& app) : view(app) {}
    uint32_t GetWindowId() override { return 0; }
    MainViewServices* GetMainView() override { return &view; }
    void StartPulse() override { ++pulses; }
    void PostClose() override { ++closes; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    RecordingView view;
    int pulses = 0, closes = 0;
};

// The application with its screens faked; its wait dialog (started by InitInstance) is kept in
// memory.
class E2eApp : public CKwzpApp {
public:
    E2eApp() : frame(*this) { SetWaitWindowHost(&waitHost); }
    ~E2eApp() override { StopCommThread(); }  // the relay thread draws into waitHost
    GameFrameServices* GetMainFrame() override { return &frame; }
    RecordingFrame frame;
    MemoryWaitWindowHost waitHost;
};

class AppClientServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::EnsureMessageQueue();
        QfxRegisterSocketWindowClass();
        m_homeFolder.Enter("kwzp_app_e2e_");
        m_home = m_homeFolder.Path();
        MakeApp();
    }
    // The client as the hall starts it: a new application object (the last one made is the one
    // the connection's builders use).
    void MakeApp() {
        m_app.reset();
        m_app = std::make_unique<E2eApp>();
        m_app->SetFailurePauses(0, 0);
        m_app->Connection().SetEventThread(plat::CurrentThreadId());
        GameLaunchParams& launch = m_app->Launch();
        std::strcpy(launch.serverAddress, "127.0.0.1");
        launch.userId = int32_t(kUser);
        launch.serverPort = m_port;
        Seat(0, 1);
        throwsTaken = throwsRefused = hus = passes = 0;
        ids.clear();
    }
    void TearDown() override {
        m_app->Connection().Disconnect();
        StopServer();
        netevent::TakeNetEvents(100000, 0);
        m_app.reset();
        m_homeFolder.Leave();
    }

    // Where the hall sends the user: the launch fields and the own record of the visit.
    void Seat(int table, int chair) {
        m_app->Launch().table = table;
        m_app->Launch().chair = chair;
        m_app->Table().tableNo = table;
        for (int c = 0; c < 4; ++c) *m_app->SeatRecord(c) = GameUserRecord{};
        GameUserRecord& own = *m_app->SeatRecord(chair);
        own.userId = int32_t(kUser);
        own.table = table;
        own.chair = chair;
        std::strcpy(own.name, "e2e");
    }
    // turnMs: how long the server waits for a chair before it plays for it; long enough that a
    // slow (sanitized, loaded) application is never played for where a test counts its moves.
    // extra: further options.
    void StartServer(int robotMoveMs = 0, int turnMs = 300, const std::vector<std::string>& extra = {}) {
        const std::string turn = std::to_string(turnMs);
        std::vector<std::string> args = {"--tables",     "3",
                                         "--fill-wait",  "0",
                                         "--turn",       turn,
                                         "--claim",      turn,
                                         "--robot-move", std::to_string(robotMoveMs)};
        args.insert(args.end(), extra.begin(), extra.end());
        m_port = StartServerProcess(m_home, args, &m_pid);
        ASSERT_NE(m_port, 0);
        m_app->Launch().serverPort = m_port;
    }
    void StopServer(int signal = SIGTERM) { StopServerProcess(&m_pid, signal); }
    // The user's account as the server's database holds it (read beside a running server too).
    srv::Account StoredAccount() {
        srv::AccountStore store;
        srv::Account a;
        EXPECT_TRUE(store.Open((m_home / "kwzp_server.db").string()));
        EXPECT_TRUE(store.Get(kUser, &a));
        return a;
    }
    // The application's own connect and version check (the server may still be starting).
    // Connected means the version check passed: the server speaks the client's version.
    void Connect() {
        ASSERT_TRUE(ConnectWhileStarting([&] { return m_app->ConnectGameServer() == 1; }, 100));
    }
    AutoBoard& Board() { return m_app->frame.view.board; }
    RecordingView& View() { return m_app->frame.view; }

    // The notifications that came go to the dispatcher as the game window hands them on; the
    // board's moves go out afterwards.
    void Pump(uint32_t ms) {
        CKwzpConnection& connection = m_app->Connection();
        for (netevent::NetEvent& e : netevent::TakeNetEvents(100000, ms)) {
            if (e.id == QFX_NET_CLOSED || e.id == QFX_NET_ERROR) continue;
            if (e.connectionSerial != connection.GetSerial()) {
                otherIds[e.connectionSerial].push_back(e.id);
                continue;
            }
            ids.push_back(e.id);
            GameNotifyDispatch* dispatch = m_app->GetNotifyDispatch();
            dispatch->OnNotify(e.id, e.data.data(), uint32_t(e.data.size()));
            dispatch->RecordLastNotify(e.id, e.data.data(), uint32_t(e.data.size()));
        }
        while (!Board().moves.empty()) {
            const Move m = Board().moves.front();
            Board().moves.pop_front();
            Send(m);
        }
        if (afterPump) afterPump();
    }
    void Send(const Move& m) {
        CKwzpConnection& connection = m_app->Connection();
        const GameRequestIdentity identity{m_app->GetUserId(), m_app->GetRoomId(), m_app->GetTableNo(),
                                           m_app->GetMyChair()};
        std::string error;
        if (m.kind == Move::Catch) {
            GameTableActionHead head{};
            head.identity = identity;
            head.tableNo = identity.tableNo;
            head.chair = identity.chair;
            head.userId = identity.userId;
            uint32_t reply[8] = {};
            connection.CatchCard(error, head, reply);
            return;
        }
        if (m.kind == Move::Throw) {
            ThrowCardsRecord record{};
            record.head.identity = identity;
            record.head.tableNo = identity.tableNo;
            record.head.chair = identity.chair;
            record.head.userId = identity.userId;
            record.word20 = 1;
            record.count = 1;
            std::fill(std::begin(record.tiles), std::end(record.tiles), -1);
            record.tiles[0] = m.tile;
            const uint32_t code = connection.ThrowCardsCode(error, record);
            if (code == RC_SUCCESS)
                ++throwsTaken;
            else
                ++throwsRefused;
            return;
        }
        ClaimOptionTable options{};
        options[kClaimPass][0] = options[kClaimHu][0] = m.discarder;
        options[kClaimPass][1] = options[kClaimHu][1] = m.tile;
        if (m.kind == Move::Hu) {
            int32_t record[12];
            BuildHuRecord(record, identity, options, false);
            if (connection.RequestHu(error, record) == RC_SUCCESS) ++hus;
        } else {
            int32_t record[10];
            BuildPassRecord(record, identity, options);
            if (connection.RequestPass(error, record)) ++passes;
        }
    }
    bool Seen(uint32_t id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
    // Pumps until the condition holds or ms passed.
    template <class F>
    bool PumpUntil(F done, uint32_t ms) {
        plat::Deadline deadline(ms);
        while (!done() && deadline.Remaining() > 0) Pump(20);
        return done();
    }

    // Enters the table and starts; three computer players join and the round is played to its end.
    void EnterAndPlayOneRound() {
        ASSERT_EQ(m_app->EnterGame(), 1);
        EXPECT_EQ(m_app->frame.pulses, 1);
        // Between rounds the table's status record comes, and no round is taken to be in play
        // (else the seat notifications of the players who join would be ignored).
        EXPECT_FALSE(m_app->IsGameStarted());
        EXPECT_EQ(WordAt(m_app->GetTableRecord(), uint32_t(kTableRecordBytes), 1), m_app->GetTableNo());
        EXPECT_EQ(WordAt(m_app->GetTableRecord(), uint32_t(kTableRecordBytes), 2), 4);
        std::string error;
        ASSERT_EQ(m_app->Connection().StartGameChecked(error), 1) << error;
        ASSERT_TRUE(PumpUntil([&] { return !Board().result.empty(); }, 60000));
    }

    static constexpr uint32_t kUser = 31001;
    ServerHome m_homeFolder;
    std::filesystem::path m_home;
    std::unique_ptr<E2eApp> m_app;
    int m_pid = -1;
    uint16_t m_port = 0;
    std::vector<uint32_t> ids;
    std::map<uint32_t, std::vector<uint32_t>> otherIds;  // other connections' notifications by serial
    std::function<void()> afterPump;
    int throwsTaken = 0, throwsRefused = 0, hus = 0, passes = 0;
};

TEST_F(AppClientServerTest, TheApplicationPlaysARoundAndItsSilverSurvivesAKilledServer) {
    StartServer();
    Connect();
    EnterAndPlayOneRound();
    if (HasFatalFailure()) return;

    // Three computer players joined, seen through the table notifications in the visit data.
    EXPECT_EQ(View().entered.size(), 3u);
    std::vector<int> users;
    for (int chair = 0; chair < 4; ++chair) {
        ASSERT_TRUE(m_app->IsChairOccupied(chair)) << chair;
        users.push_back(m_app->SeatRecord(chair)->userId);
        EXPECT_EQ(m_app->SeatRecord(chair)->chair, chair);
        EXPECT_NE(users.back(), 0);
    }
    EXPECT_EQ(users[1], int(kUser));
    std::sort(users.begin(), users.end());
    EXPECT_EQ(std::unique(users.begin(), users.end()), users.end());

    // The round was played with the own chair on the board's moves.
    EXPECT_EQ(Board().roundInfos, 1);
    EXPECT_GT(Board().thrown, 0);
    EXPECT_GT(throwsTaken, 0);
    EXPECT_EQ(throwsRefused, 0);
    EXPECT_FALSE(m_app->IsGameStarted());

    // The result the application applied is the server's settlement and what it stored.
    const Bytes& r = Board().result;
    ASSERT_GE(r.size(), sizeof(GameRoundResult));
    using namespace table_record;
    int64_t sum = 0;
    for (size_t c = 0; c < 4; ++c)
        sum += WordAt(r.data(), uint32_t(r.size()), RESULT_SILVER_DELTA + c) +
               WordAt(r.data(), uint32_t(r.size()), RESULT_FEE + c);
    EXPECT_EQ(sum, 0);
    const int64_t expected =
        std::max<int64_t>(0, int64_t(WordAt(r.data(), uint32_t(r.size()), RESULT_SILVER_BEFORE + 1)) +
                                 WordAt(r.data(), uint32_t(r.size()), RESULT_SILVER_DELTA + 1));
    const GameUserRecord& own = *m_app->SeatRecord(1);
    EXPECT_EQ(own.silver, expected);
    EXPECT_EQ(own.played, 1);
    const GameRoundResult& applied = m_app->LastRoundResult();
    EXPECT_EQ(applied.silverChange[1], WordAt(r.data(), uint32_t(r.size()), RESULT_SILVER_DELTA + 1));
    // What the seats showed when the round began (from the players' briefs) is what the server
    // settled from, and every seat shows its silver after the settlement.
    for (int chair = 0; chair < 4; ++chair) {
        EXPECT_EQ(Board().silverAtStart[chair], applied.silverBefore[chair]) << chair;
        EXPECT_EQ(m_app->SeatRecord(chair)->silver, applied.silverBefore[chair] + applied.silverChange[chair]) << chair;
        EXPECT_NE(m_app->SeatRecord(chair)->name[0], 0) << chair;
    }
    EXPECT_EQ(Board().started, 0xF);

    // Killed without warning: what was settled is in the database.
    m_app->DisconnectServer();
    StopServer(SIGKILL);
    {
        const srv::Account a = StoredAccount();
        EXPECT_EQ(a.silver, expected);
        EXPECT_EQ(a.played, 1);
    }

    // Started again, the client enters again and reads the same silver in its visit data.
    StartServer();
    Connect();
    Seat(2, 1);
    m_app->SeatRecord(1)->silver = -1;
    ids.clear();
    ASSERT_EQ(m_app->EnterGame(), 1);
    // The same table as asked for: no move to announce, the seats are filled again.
    ASSERT_TRUE(PumpUntil([&] { return m_app->SeatRecord(1)->silver != -1; }, 5000));
    EXPECT_EQ(m_app->GetTableNo(), 2);
    EXPECT_EQ(m_app->GetMyChair(), 1);
    EXPECT_EQ(m_app->SeatRecord(1)->userId, int(kUser));
    EXPECT_EQ(m_app->SeatRecord(1)->silver, expected);
    EXPECT_GE(Board().tablePlayers, 1);
}

TEST_F(AppClientServerTest, AClientStartedAgainMidRoundGetsTheSnapshotAndPlaysTheRoundToItsEnd) {
    StartServer(15);  // a round long enough to come back into
    Connect();
    ASSERT_EQ(m_app->EnterGame(), 1);
    std::string error;
    ASSERT_EQ(m_app->Connection().StartGameChecked(error), 1) << error;
    ASSERT_TRUE(PumpUntil([&] { return Board().roundInfos > 0; }, 20000));

    // The connection drops; the client starts again and enters the same chair.
    m_app->DisconnectServer();
    netevent::TakeNetEvents(100000, 0);
    MakeApp();
    Connect();
    ASSERT_EQ(m_app->EnterGame(), 1);
    EXPECT_TRUE(m_app->IsGameStarted());  // the reply was the table state
    int32_t hand[32];
    const int tiles = m_app->GetGameData()->GetOwnHandTiles(hand);
    EXPECT_GE(tiles, 1);
    EXPECT_LE(tiles, 14);
    for (int i = 0; i < tiles; ++i) EXPECT_GE(hand[i], 0) << i;
    // The reply only stores the snapshot: the board lays the round out on the table state after it.
    ASSERT_TRUE(PumpUntil([&] { return Board().tableLaidOut > 0; }, 10000));

    const int roundsBefore = Board().roundInfos;
    ASSERT_TRUE(PumpUntil([&] { return !Board().result.empty(); }, 60000));
    EXPECT_GT(throwsTaken, 0);  // the chair is the client's again
    EXPECT_EQ(throwsRefused, 0);
    // The round is over, unless the server (the chair played by time-outs is on auto-play and
    // stays ready) already dealt the next one.
    EXPECT_TRUE(!m_app->IsGameStarted() || Board().roundInfos > roundsBefore);
    const GameRoundResult& applied = m_app->LastRoundResult();
    const int64_t expected = std::max<int64_t>(0, int64_t(applied.silverBefore[1]) + applied.silverChange[1]);
    EXPECT_EQ(m_app->SeatRecord(1)->silver, expected);
    m_app->DisconnectServer();
    StopServer();
    EXPECT_EQ(StoredAccount().silver, expected);
}

// Two rounds settled, the client closed in the third and started again: the table state it gets
// carries the settled rounds, which the score page shows (newest first): each chair's silver as the
// results told it, and the user's as the database's rounds table holds it.
TEST_F(AppClientServerTest, AClientBackMidRoundGetsTheSettledRoundsOfItsTable) {
    StartServer(15);
    Connect();
    ASSERT_EQ(m_app->EnterGame(), 1);
    std::string error;
    for (size_t round = 1; round <= 2; ++round) {
        ASSERT_EQ(m_app->Connection().StartGameChecked(error), 1) << error;
        ASSERT_TRUE(PumpUntil([&] { return Board().results.size() == round; }, 60000)) << round;
    }
    const std::vector<Bytes> settled = Board().results;
    ASSERT_EQ(m_app->Connection().StartGameChecked(error), 1) << error;
    ASSERT_TRUE(PumpUntil([&] { return Board().roundInfos == 3; }, 20000));

    m_app->DisconnectServer();
    netevent::TakeNetEvents(100000, 0);
    MakeApp();
    Connect();
    ASSERT_EQ(m_app->EnterGame(), 1);
    ASSERT_TRUE(m_app->IsGameStarted());  // back in the third round
    const uint8_t* snapshot = m_app->GetGameData()->GetTableSnapshot();
    ASSERT_NE(snapshot, nullptr);
    const uint32_t bytes = uint32_t(kTableSnapshotBytes);
    using namespace kwzp_record;
    // What the board copies into the score history: the ring, the totals, the round number - 1.
    const int32_t rounds = WordAt(snapshot, bytes, RI_ROUND) - 1;
    ASSERT_EQ(rounds, 2);
    auto ring = [&](int chair, int round) {  // round counted from 1
        return WordAt(snapshot, bytes, SN_SCORE_HISTORY / 4 + size_t(chair * 30 + (round - 1) % 30));
    };
    using namespace table_record;
    for (int chair = 0; chair < 4; ++chair) {
        int64_t total = 0;
        for (int round = 1; round <= 2; ++round) {
            const Bytes& r = settled[size_t(round - 1)];
            const int32_t told = WordAt(r.data(), uint32_t(r.size()), RESULT_SILVER_DELTA + size_t(chair));
            EXPECT_EQ(ring(chair, round), told) << "chair " << chair << " round " << round;
            total += told;
        }
        EXPECT_EQ(WordAt(snapshot, bytes, SN_SCORE_TOTALS / 4 + size_t(chair)), total) << chair;
    }
    m_app->DisconnectServer();
    StopServer();
    srv::AccountStore store;
    ASSERT_TRUE(store.Open((m_home / "kwzp_server.db").string()));
    const std::vector<int32_t> stored = store.History(kUser, 10);  // newest first
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(ring(1, 2), stored[0]);
    EXPECT_EQ(ring(1, 1), stored[1]);
}

// The subsidy taken between rounds: the user list's row (the seat record) holds what the account
// holds as soon as the answer came, not only after the next round.
TEST_F(AppClientServerTest, ATakenSubsidyShowsInTheSeatsSilverAtOnce) {
    StartServer();
    Connect();
    ASSERT_EQ(m_app->EnterGame(), 1);
    ASSERT_TRUE(PumpUntil([&] { return m_app->SeatRecord(1)->silver > 0; }, 5000));
    m_app->DisconnectServer();
    StopServer();
    {
        // Poor: 284 in the game and nothing in the safe box.
        srv::AccountStore store;
        ASSERT_TRUE(store.Open((m_home / "kwzp_server.db").string()));
        srv::Account a;
        ASSERT_TRUE(store.Get(kUser, &a));
        if (a.safeBox != 0) {
            ASSERT_EQ(store.Transfer(kUser, a.safeBox, true, &a), srv::TransferResult::Done);
        }
        ASSERT_TRUE(store.AddSilver(kUser, 284 - a.silver, &a));
        ASSERT_EQ(a.silver, 284);
    }
    StartServer();
    MakeApp();
    Connect();
    ASSERT_EQ(m_app->EnterGame(), 1);
    ASSERT_TRUE(PumpUntil([&] { return m_app->SeatRecord(1)->silver == 284; }, 5000));
    std::string error;
    int amount = 0;
    ASSERT_EQ(m_app->Connection().TakeDibao(error, 1, 0, amount), 1) << error;
    m_app->OnSubsidyResult(1, error, 1, 0, amount);
    EXPECT_EQ(amount, 2000);
    const srv::Account a = StoredAccount();
    EXPECT_EQ(a.silver, 2284);
    EXPECT_TRUE(PumpUntil([&] { return m_app->SeatRecord(1)->silver == a.silver; }, 2000));
    EXPECT_EQ(m_app->SeatRecord(1)->silver, 2284);
}

TEST_F(AppClientServerTest, GarbageAndOutOfTurnRequestsOfOthersLeaveTheApplicationsTableAlone) {
    StartServer(0, 5000);
    Connect();
    ASSERT_EQ(m_app->EnterGame(), 1);
    std::string error;
    ASSERT_EQ(m_app->Connection().StartGameChecked(error), 1) << error;
    ASSERT_TRUE(PumpUntil([&] { return Board().roundInfos > 0; }, 20000));

    // A client that sends a broken frame in place of its greeting.
    plat::SocketHandle raw = plat::CreateTcpSocket();
    ASSERT_EQ(plat::ConnectWithTimeout(raw, plat::SocketAddress{0x7F000001, m_port}, 2000), 0);
    Bytes junk(96, 0xAB);
    junk[0] = 92;
    junk[1] = junk[2] = junk[3] = 0;
    EXPECT_EQ(plat::SendBytes(raw, junk.data(), junk.size()), int(junk.size()));

    // A second client on another table asks for moves out of turn and for the app's table.
    OtherPlayer rude(31002);
    ASSERT_TRUE(rude.Connect(m_port)) << rude.error;
    auto request = [&](uint32_t id, const Bytes& payload) { return rude.Request(id, payload); };
    ASSERT_EQ(rude.Enter(1, 0), RC_ENTER_TABLE_RECORD);
    for (int table : {0, 1}) {
        Bytes t(sizeof(ThrowCardsRecord), 0);
        PutWord(t, 0, 31002);
        PutWord(t, 8, table);
        PutWord(t, offsetof(ThrowCardsRecord, head) + offsetof(GameTableActionHead, tableNo), table);
        PutWord(t, offsetof(ThrowCardsRecord, count), 1);
        PutWord(t, offsetof(ThrowCardsRecord, tiles), 5);
        EXPECT_NE(request(REQ_THROW_CARDS, t), RC_SUCCESS) << table;
        Bytes hu(48, 0);
        PutWord(hu, 0, 31002);
        PutWord(hu, 8, table);
        PutWord(hu, 24, 2);
        EXPECT_NE(request(REQ_HU, hu), RC_SUCCESS) << table;
    }
    Bytes gang(64, 0);
    PutWord(gang, 20, 4000);  // a tile out of range
    EXPECT_NE(request(REQ_GANG, gang), RC_SUCCESS);
    // Its chat stays at its own table; the application's own line comes back to it as sent.
    EXPECT_TRUE(rude.Connection().SendChat("not for table 0"));
    const std::string line = "<c=255>hello</c> 你好";
    EXPECT_TRUE(m_app->Connection().SendChat(line));

    // The application's round goes on to its end with the same four players.
    ASSERT_TRUE(PumpUntil([&] { return !Board().result.empty(); }, 60000));
    EXPECT_EQ(throwsRefused, 0);
    EXPECT_TRUE(View().left.empty());
    EXPECT_EQ(View().entered.size(), 3u);
    for (int chair = 0; chair < 4; ++chair) EXPECT_NE(m_app->SeatRecord(chair)->userId, 31002) << chair;
    const std::vector<Bytes>& lines = View().bar.chatLines;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(WordAt(lines[0].data(), uint32_t(lines[0].size()), 0), int32_t(kUser));
    ASSERT_GT(lines[0].size(), 48u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(lines[0].data()) + 48), line);

    // The garbage client was closed; the rude one is still served.
    char byte = 0;
    EXPECT_TRUE(plat::WaitSocket(raw, true, 5000));
    EXPECT_LE(plat::ReceiveBytes(raw, &byte, 1), 0);
    plat::CloseSocket(raw);
    int serverMajor = 0, serverMinor = 0;
    EXPECT_EQ(rude.Connection().CheckVersion(error, serverMajor, serverMinor), 1) << error;
    rude.Disconnect();
}

// Mid-round the user asks to leave and the three computer players agree: the view sees the
// agreement complete against the seats the visit knows, leaves, and the server lets the user go.
TEST_F(AppClientServerTest, AForceQuitTheOthersAgreeToIsCarriedOut) {
    StartServer(10000, 20000);  // a round that stays running while the request is answered
    Connect();
    ASSERT_EQ(m_app->EnterGame(), 1);
    std::string error;
    ASSERT_EQ(m_app->Connection().StartGameChecked(error), 1) << error;
    ASSERT_TRUE(PumpUntil([&] { return Board().roundInfos > 0 && m_app->IsGameStarted(); }, 20000));

    View().agreement.Open();
    m_app->Connection().AskExit("家里有事");
    ASSERT_TRUE(PumpUntil([&] { return View().leave.has_value(); }, 5000));
    EXPECT_EQ(*View().leave, RequestOutcome::Yes) << View().leaveReason;
    ASSERT_EQ(View().answers.size(), 3u);
    for (const auto& [who, agreed] : View().answers) {
        EXPECT_NE(who, int(kUser));
        EXPECT_TRUE(agreed);
    }
}

// The hall's card of a computer player carries the name the server seats it with (a table other
// than the first, where ids and chairs part ways).
TEST_F(AppClientServerTest, TheHallNamesTheComputerPlayersAsTheServerSeatsThem) {
    StartServer();
    Connect();
    Seat(1, 0);
    ASSERT_EQ(m_app->EnterGame(), 1);
    ASSERT_TRUE(PumpUntil(
        [&] { return m_app->IsChairOccupied(1) && m_app->IsChairOccupied(2) && m_app->IsChairOccupied(3); }, 5000));
    for (int chair = 1; chair < 4; ++chair) {
        const GameUserRecord& seat = *m_app->SeatRecord(chair);
        EXPECT_EQ(halltool::StandInPlayer(seat.userId).name,
                  std::string(seat.name, strnlen(seat.name, sizeof seat.name)))
            << chair;
    }
}

// The user closes its client between rounds and a computer player takes its chair, while another
// player plays on and is ready at once after each result. The client started again while the next
// round is in play shows on its first screen, in words, why it cannot sit, until its window closes;
// started again once that round ended, it sits at its chair and plays the next round.
TEST_F(AppClientServerTest, AClientBackAtAChairAComputerPlayerTookIsToldToWaitThenSits) {
    StartServer(0, 300, {"--auto-play", "20", "--ready-wait", "0", "--hold-chair", "60000"});
    Connect();
    ASSERT_EQ(m_app->EnterGame(), 1);
    // The other player, on a connection of its own at chair 2, leaves its moves to the server: it
    // switches auto-play on as each round begins, and on auto-play it is ready at once after a result.
    OtherPlayer other(31002);
    ASSERT_TRUE(other.Connect(m_port)) << other.error;
    std::string error;
    ASSERT_EQ(other.Enter(0, 2), RC_ENTER_TABLE_RECORD);
    auto otherSaw = [&](NotifyId id) {
        const std::vector<uint32_t>& seen = otherIds[other.Connection().GetSerial()];
        return size_t(std::count(seen.begin(), seen.end(), Wire(id)));
    };
    size_t otherRounds = 0;
    afterPump = [&] {
        if (otherSaw(NotifyId::RoundInfo) == otherRounds) return;
        otherRounds = otherSaw(NotifyId::RoundInfo);
        other.AutoPlayOn(2);
    };
    ASSERT_EQ(other.Request(REQ_START_GAME_CHECKED, Bytes(32, 0)), RC_SUCCESS);
    ASSERT_EQ(m_app->Connection().StartGameChecked(error), 1) << error;
    ASSERT_TRUE(PumpUntil([&] { return !Board().result.empty(); }, 60000));

    // The next round is kept in play: its settlement waits for the database, held by another
    // connection as a slow disk would (the server commits a round before it ends it).
    testutil::DatabaseWriteLock held((m_home / "kwzp_server.db").string());
    ASSERT_TRUE(held.Held());
    // The client closes between rounds; a computer player takes its chair and the round begins.
    m_app->DisconnectServer();
    ASSERT_TRUE(PumpUntil([&] { return otherSaw(NotifyId::RoundInfo) == 2; }, 20000));

    // Started again, as the hall starts it: the relay thread with its wait dialog, the connection,
    // the version check and the enter request.
    const std::string launchLine =
        "30|127.0.0.1|2|0|1|" + std::to_string(kUser) + "|0|1|0|0|麻将|" + std::to_string(m_port);
    MakeApp();
    ASSERT_EQ(m_app->InitInstance(launchLine), 1);
    Seat(0, 1);  // the user's record, as the hall's data gives it
    EXPECT_EQ(m_app->EnterGame(), 0);
    // The text stood in the box through the pause, up to the window's close.
    EXPECT_EQ(m_app->frame.closes, 1);
    ASSERT_NE(m_app->GetCommThread(), nullptr);
    EXPECT_EQ(m_app->GetCommThread()->WaitDialog().Text(), "本桌正在游戏中，请在本局结束后再进入。");
    EXPECT_TRUE(m_app->waitHost.Visible());
    EXPECT_GT(m_app->waitHost.PresentCount(), 0);
    m_app->ExitInstance();

    // The round ends; the other player is ready at once, and the computer player keeps the chair.
    held.Release();
    ASSERT_TRUE(PumpUntil([&] { return otherSaw(NotifyId::RoundResult) == 2; }, 60000));
    Pump(300);
    EXPECT_EQ(otherSaw(NotifyId::RoundInfo), 2u);

    MakeApp();
    ASSERT_EQ(m_app->InitInstance(launchLine), 1);
    m_app->Connection().SetEventThread(plat::CurrentThreadId());  // its notifications to the test's pump
    Seat(0, 1);
    ASSERT_EQ(m_app->EnterGame(), 1);
    EXPECT_EQ(m_app->frame.closes, 0);
    EXPECT_FALSE(m_app->IsGameStarted());
    // The chair's player changed twice since the rounds before: the table record the score page
    // is filled from holds none of them, and the table counts its rounds from the first again.
    {
        const uint8_t* record = m_app->GetTableRecord();
        const uint32_t bytes = uint32_t(kTableRecordBytes);
        EXPECT_EQ(WordAt(record, bytes, table_record::STATUS_ROUND), 0);
        int nonZero = 0;
        for (size_t word = 22; word < 270; ++word) nonZero += WordAt(record, bytes, word) != 0;
        EXPECT_EQ(nonZero, 0) << "the history of rounds other players played in the chair";
    }
    ASSERT_EQ(m_app->Connection().StartGameChecked(error), 1) << error;
    ASSERT_TRUE(PumpUntil([&] { return !Board().result.empty(); }, 60000));
    EXPECT_EQ(otherSaw(NotifyId::RoundInfo), 3u);
    EXPECT_EQ(WordAt(Board().result.data(), uint32_t(Board().result.size()), table_record::RESULT_ROUND), 1);
    afterPump = nullptr;
    other.Disconnect();
}

// Another player at chair 0 leaves between rounds, a computer player takes its chair, and the
// player asks for it while the next round is in play: the computer player holds the chair for it.
// After that round the player sits at another table, or back at its chair: either way the user's
// next round starts. A computer player that gives the chair back is seen leaving before its
// player enters (the client starts its score page over as for any player who leaves).
TEST_F(AppClientServerTest, TheUsersNextRoundStartsHoweverAHeldChairsPlayerSits) {
    constexpr int kRobotAtChair0 = 80000000;  // table 0's computer player of chair 0
    struct Case {
        const char* name;
        int table, chair;  // where the other player sits after the round
    } cases[] = {{"at another table", 1, 0}, {"back at its chair", 0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        StartServer(0, 300, {"--auto-play", "20", "--ready-wait", "0", "--hold-chair", "60000"});
        Connect();
        ASSERT_EQ(m_app->EnterGame(), 1);
        constexpr uint32_t kOther = 31002;
        // The other player on a connection of its own: it leaves its moves to the server (auto-play
        // on as each round begins) and is ready at once after a result.
        OtherPlayer other(kOther);
        std::string error;
        size_t otherRounds = 0;
        auto connectOther = [&] {
            otherRounds = 0;
            return other.Connect(m_port);
        };
        afterPump = [&] {
            if (!other.IsConnected()) return;
            const std::vector<uint32_t>& seen = otherIds[other.Connection().GetSerial()];
            const size_t rounds = size_t(std::count(seen.begin(), seen.end(), Wire(NotifyId::RoundInfo)));
            if (rounds == otherRounds) return;
            otherRounds = rounds;
            other.AutoPlayOn(0);
        };
        ASSERT_TRUE(connectOther()) << other.error;
        ASSERT_EQ(other.Enter(0, 0), RC_ENTER_TABLE_RECORD);
        ASSERT_EQ(other.Request(REQ_START_GAME_CHECKED, Bytes(32, 0)), RC_SUCCESS);
        ASSERT_EQ(m_app->Connection().StartGameChecked(error), 1) << error;
        ASSERT_TRUE(PumpUntil([&] { return Board().results.size() == 1; }, 60000));

        // The next round is kept in play: its settlement waits for the database, held by another
        // connection as a slow disk would.
        testutil::DatabaseWriteLock held((m_home / "kwzp_server.db").string());
        ASSERT_TRUE(held.Held());
        other.Disconnect();
        ASSERT_TRUE(PumpUntil([&] { return !View().left.empty() && View().left.back() == int(kOther); }, 10000));
        ASSERT_EQ(m_app->Connection().StartGameChecked(error), 1) << error;
        ASSERT_TRUE(PumpUntil([&] { return Board().roundInfos == 2; }, 20000));
        ASSERT_TRUE(connectOther()) << other.error;
        EXPECT_EQ(other.Enter(0, 0), RC_GAME_RUNNING);
        held.Release();
        ASSERT_TRUE(PumpUntil([&] { return Board().results.size() == 2; }, 60000));
        ASSERT_EQ(m_app->Connection().StartGameChecked(error), 1) << error;
        Pump(300);
        EXPECT_EQ(Board().roundInfos, 2);  // the computer player waits for the player it holds the chair for

        const size_t seatedBefore = View().seated.size();
        ASSERT_EQ(other.Enter(k.table, k.chair), RC_ENTER_TABLE_RECORD);
        if (k.table == 0) {
            ASSERT_EQ(other.Request(REQ_START_GAME_CHECKED, Bytes(32, 0)), RC_SUCCESS);
        }
        EXPECT_TRUE(PumpUntil([&] { return Board().roundInfos == 3; }, 20000)) << "the user's next round did not start";
        if (k.table == 0) {
            const std::vector<int> seated(View().seated.begin() + std::ptrdiff_t(seatedBefore), View().seated.end());
            EXPECT_EQ(seated, (std::vector<int>{-kRobotAtChair0, int(kOther)}));
        }
        afterPump = nullptr;
        other.Disconnect();
        m_app->Connection().Disconnect();
        StopServer();
        netevent::TakeNetEvents(100000, 0);
        MakeApp();
        otherIds.clear();
        ids.clear();
    }
}

}  // namespace
