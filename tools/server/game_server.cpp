/*
 * Starts and stops the local server, runs its game thread and routes client requests to their
 * handlers. Start opens the key, stores, listener and tables before any thread runs; Stop joins
 * the threads before it frees what they use. In between, GameLoop takes queued events in batches,
 * handles them one by one, then ticks the tables, the match and the hall watches. Tables, users
 * and hall watches belong to the game thread and have no lock, so another thread reaches them
 * through a posted task, as TableWaits does. The statistics, the connection map and the queue each
 * have their own mutex.
 */
#include "tools/server/game_server.h"

#include <pthread.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <future>

#include "platform/sync.h"
#include "tools/server/robot_player.h"
#include "tools/server/robot_workers.h"
#include "tools/server/server_match.h"
#include "tools/server/server_tables.h"

namespace srv {

// ---------------------------------------------------------------- life cycle

uint64_t TableSeed(uint64_t serverSeed, int table) {
    // Table 0 skips the scrambling. For the others, the odd multiplier, the xor-shifts and the odd
    // factors below each map 64-bit values one to one, so two different non-zero tables cannot get
    // the same seed from one server seed.
    if (table == 0) return serverSeed;
    // A SplitMix finaliser: neighbouring tables get unrelated seeds.
    uint64_t z = serverSeed ^ (uint64_t(uint32_t(table)) * 0xD1B54A32D192ED03ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Members are initialised in declaration order, so m_options is already filled when ThreadsFor
// reads it. The parameter has been moved from by then and must not be read here.
GameServer::GameServer(ServerOptions options)
    : m_options(std::move(options)), m_robot(std::make_unique<KwzpRobotPlayer>()),
      m_robotWorkers(std::make_unique<RobotWorkers>(RobotWorkers::ThreadsFor(m_options.robotThreads))) {}

// Harmless after an explicit Stop or a failed Start: Stop returns at once when neither thread is
// joinable.
GameServer::~GameServer() { Stop(); }

// Each failing step closes what the earlier ones opened, because Stop does nothing until the
// threads run. A new step that can fail must undo those before it in the same way.
bool GameServer::Start() {
    std::string home = m_options.home.empty() ? HomeFolder() : m_options.home;
    // File names are appended directly, so "/srv/data" must become "/srv/data/" to give
    // "/srv/data/connection.ini".
    if (!home.empty() && home.back() != '/') home += '/';
    MakePrivateFolders(home);
    const KeyStatus ks = LoadConnectionKey(home + "connection.ini", &m_key);
    // Created is a success too: a first run has no key yet and makes one.
    if (ks != KeyStatus::Loaded && ks != KeyStatus::Created) {
        m_error = DescribeKeyStatus(ks);
        return false;
    }
    // Loaded before the tables are made, since each of them receives the bare pointer
    // m_deal.get(); m_deal must outlive them.
    if (!m_options.dealFile.empty()) {
        m_deal = std::make_unique<DealPlan>();
        std::string why;
        if (!LoadDeal(m_options.dealFile, m_deal.get(), &why)) {
            m_error = "deal: " + why;
            m_deal.reset();
            return false;
        }
    }
    if (!m_store.Open(home + "kwzp_server.db")) {
        m_error = "account database: " + m_store.Error();
        return false;
    }
    if (!m_subsidy.Open(home + "kwzp_server.db")) {
        m_error = "subsidy claims: " + m_subsidy.Error();
        m_store.Close();
        return false;
    }
    plat::SocketHandle listener = plat::CreateTcpSocket();
    // 0x7F000001 is 127.0.0.1. With port 0 the system picks a port, and LocalAddress writes the
    // bound address back into a, which is where m_port comes from.
    plat::SocketAddress a{0x7F000001, m_options.port};
    if (listener == plat::kInvalidSocket || !plat::BindSocket(listener, a) || !plat::ListenSocket(listener, 64) ||
        !plat::LocalAddress(listener, &a)) {
        plat::CloseSocket(listener);
        m_error = "cannot listen on 127.0.0.1:" + std::to_string(m_options.port);
        m_subsidy.Close();
        m_store.Close();
        return false;
    }
    m_listener = int64_t(listener);
    m_port = a.port;
    m_seed = m_options.seed ? m_options.seed : plat::SteadyMs();

    // A count of zero or less still makes one table. m_roundsAt gets its size here, before another
    // thread can read it.
    const int count = std::max(1, m_options.tables);
    m_roundsAt.assign(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        auto t = std::make_unique<Table>();
        t->number = i;
        t->table = std::make_unique<ServerTable>(i, m_options.ruleFlags);
        t->table->SetDeal(m_deal.get());
        t->table->SeedRandom(TableSeed(m_seed, i));
        t->round = std::make_unique<KwzpRoundDriver>(*t->table);
        // The first tables are the robot tables: with robotTables 2, tables 0 and 1.
        t->robotTable = i < m_options.robotTables;
        m_tables.push_back(std::move(t));
    }
    // startPending makes GameLoop's first wait zero, so these tables start without any client's
    // request.
    for (auto& t : m_tables)
        if (t->robotTable) {
            SeatRobots(*t);
            t->startPending = true;
        }
    // With matchId 0 the condition stops early and m_match stays null, which the game loop tests
    // before each use.
    if (m_options.matchId > 0 && !(m_match = std::make_unique<Match>(*this))->Open(home + "kwzp_server.db")) {
        m_match.reset();
        m_tables.clear();
        plat::CloseSocket(listener);
        m_subsidy.Close();
        m_store.Close();
        return false;
    }
    // Seeded once the tables are made (making one draws its first seed from this source), so the
    // process's draws repeat as before the tables had their own.
    plat::SeedRandom(m_seed);
    // Cleared before the threads start, or a restarted server's game loop would end at once. The
    // committer runs first because the game thread hands it rounds.
    m_stop = false;
    m_committer.Start();
    m_gameThread = std::thread([this] { GameLoop(); });
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void GameServer::Stop() {
    if (!m_gameThread.joinable() && !m_acceptThread.joinable()) return;
    // The flag is set without the queue lock, so the game thread may miss the wake-up; its wait
    // lasts at most 10 ms, after which it sees the flag anyway.
    m_stop = true;
    m_queueCv.notify_all();
    if (m_acceptThread.joinable()) m_acceptThread.join();
    if (m_gameThread.joinable()) m_gameThread.join();
    // The rounds handed over are committed; their results are not sent any more.
    m_committer.Stop();
    plat::CloseSocket(plat::SocketHandle(m_listener));
    m_listener = -1;
    std::map<uint32_t, std::shared_ptr<Conn>> conns;
    {
        // Swapped out under the lock so that the joins below run without holding it. The accept
        // thread has ended, so no connection is added afterwards.
        std::lock_guard<std::mutex> g(m_connLock);
        conns.swap(m_conns);
    }
    // All sockets are shut down first, so threads blocked on them wake together. Each is closed
    // only after its reader and writer are joined, otherwise its descriptor could be reused while
    // a thread still uses it.
    for (auto& [id, c] : conns) plat::ShutdownSocket(c->sock, 2);
    for (auto& [id, c] : conns) {
        if (c->reader.joinable()) c->reader.join();
        if (c->writer.joinable()) c->writer.join();
        plat::CloseSocket(c->sock);
    }
    {
        // Emptied after the readers are joined, as they are what queues the requests.
        std::lock_guard<std::mutex> g(m_queueLock);
        m_queue.clear();
    }
    m_users.clear();
    m_match.reset();
    m_tables.clear();
    m_subsidy.Close();
    m_store.Close();
}

ServerStats GameServer::Stats() {
    std::lock_guard<std::mutex> g(m_statsLock);
    return m_stats;
}

// Answers a copy made under the lock, so the caller can go through it while more rounds settle.
std::vector<SettledRound> GameServer::SettledRounds() {
    std::lock_guard<std::mutex> g(m_statsLock);
    return m_settled;
}

double GameServer::GameThreadCpuSeconds() {
    // A thread that is not joinable has no valid handle to ask for a clock. Otherwise seconds and
    // nanoseconds are added: 2 s and 500000000 ns give 2.5.
    if (!m_gameThread.joinable()) return 0;
    clockid_t clock{};
    timespec ts{};
    if (pthread_getcpuclockid(m_gameThread.native_handle(), &clock) != 0 || clock_gettime(clock, &ts) != 0) return 0;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

int GameServer::RoundsAt(int table) {
    std::lock_guard<std::mutex> g(m_statsLock);
    // An unknown table, or any table before Start, counts 0 rounds.
    return table >= 0 && size_t(table) < m_roundsAt.size() ? m_roundsAt[size_t(table)] : 0;
}

// Polls the counts every 5 ms. They are checked before the deadline, so ms 0 still gets one look.
// Without robot tables, or with roundsPerTable 0, it answers true at once.
bool GameServer::WaitRobotTablesDone(uint32_t ms) {
    plat::Deadline deadline(ms);
    for (;;) {
        bool done = true;
        {
            std::lock_guard<std::mutex> g(m_statsLock);
            // Bounded by the real tables too: robotTables 20 with 16 tables checks 16.
            for (int i = 0; i < m_options.robotTables && size_t(i) < m_roundsAt.size(); ++i)
                done = done && m_roundsAt[size_t(i)] >= m_options.roundsPerTable;
        }
        if (done) return true;
        if (deadline.Remaining() == 0) return false;
        plat::SleepMs(5);
    }
}

void GameServer::GameLoop() {
    while (!m_stop) {
        std::deque<std::unique_ptr<Event>> batch;
        {
            std::unique_lock<std::mutex> lk(m_queueLock);
            bool busy = false;
            // A table is busy when it can go on at once: a start is pending, or its round waits
            // for no settlement, ting decision, deadline or robot pause. One such table makes the
            // wait zero; otherwise the loop still wakes every 10 ms, so that Tick can notice waits
            // that ran out.
            for (auto& t : m_tables)
                busy = busy || t->startPending ||
                       (t->playing && !t->settling && !t->tingPhase && t->deadline == 0 && t->robotAt == 0);
            m_queueCv.wait_for(lk, std::chrono::milliseconds(busy ? 0 : 10),
                               [&] { return !m_queue.empty() || m_stop.load(); });
            // Takes the whole queue in one swap, so the readers can queue more while this batch is
            // handled without the lock.
            batch.swap(m_queue);
        }
        for (auto& e : batch) {
            if (e->kind == Event::CLOSED)
                HandleClosed(e->conn);
            else if (e->kind == Event::TASK)
                e->task();
            else {
                HandleRequest(*e);
                // Counted down only after the handler is done. Closings and tasks are not counted,
                // and a task from TableWaits has no connection at all.
                --e->conn->pendingRequests;
            }
        }
        Tick();
        if (m_match) m_match->Tick();
        // Comes last, so the halls are told of what this pass's requests and ticks changed.
        if (!m_hallWatches.empty()) SyncHallWatches();
    }
}

// Runs on the game thread. The player leaves its table and the match while the connection object
// is still whole; then the bare pointers to it are dropped, its threads joined, and the socket
// closed. The event being handled holds a shared pointer, so conn stays valid even after the map
// lets it go.
void GameServer::HandleClosed(const std::shared_ptr<Conn>& conn) {
    Leave(*conn);
    if (m_match) m_match->Closed(*conn);
    // A watch keeps a bare Conn pointer, which would dangle once the connection is freed.
    std::erase_if(m_hallWatches, [&](const HallWatch& w) { return w.conn == conn.get(); });
    // No user entry may outlive its connection.
    for (auto it = m_users.begin(); it != m_users.end();)
        it = it->second == conn.get() ? m_users.erase(it) : std::next(it);
    if (conn->reader.joinable()) conn->reader.join();
    if (conn->writer.joinable()) conn->writer.join();
    plat::CloseSocket(conn->sock);
    {
        std::lock_guard<std::mutex> g(m_statsLock);
        ++m_stats.closedConnections;
    }
    std::lock_guard<std::mutex> g(m_connLock);
    m_conns.erase(conn->id);
}

std::vector<std::string> GameServer::TableWaits(uint32_t ms) {
    // Shared because the caller may give up after ms while the task is still queued; the task then
    // sets a promise that still exists.
    auto result = std::make_shared<std::promise<std::vector<std::string>>>();
    std::future<std::vector<std::string>> answer = result->get_future();
    Event e;
    e.kind = Event::TASK;
    // Runs on the game thread, so the tables are read without a lock. Calling TableWaits from that
    // thread would only block it until the time ran out.
    e.task = [this, result] {
        std::vector<std::string> lines;
        for (auto& t : m_tables) {
            const std::string wait = DescribeWait(*t);
            if (!wait.empty()) lines.push_back(wait);
        }
        result->set_value(std::move(lines));
    };
    Post(std::move(e));
    if (answer.wait_for(std::chrono::milliseconds(ms)) != std::future_status::ready)
        return {"the game thread did not answer in " + std::to_string(ms) + " ms"};
    return answer.get();
}

// ---------------------------------------------------------------- requests

namespace {

// A request's handler, and whether the connection must have entered a table first.
struct RequestRoute {
    uint32_t id;
    // Called through this->* in HandleRequest, so every handler has the same signature and finds
    // its connection in the event.
    void (GameServer::*handler)(GameServer::Event&);
    bool mustHaveEntered;
};

}  // namespace

void GameServer::HandleRequest(Event& e) {
    // The table sits inside a member function because the handlers it names are private. A new
    // request needs a row here, or it is answered as unsupported.
    static const RequestRoute routes[] = {
        {REQ_CHECK_VERSION, &GameServer::CheckVersion, false},
        {REQ_LATENCY_REPORT, &GameServer::IgnoreReport, false},
        {REQ_NOTIFY_FAILURE_REPORT, &GameServer::IgnoreReport, false},
        {REQ_TAKE_ALLOWANCE, &GameServer::IgnoreReport, false},
        {REQ_RECHARGE, &GameServer::IgnoreReport, false},
        {REQ_ENTER_GAME, &GameServer::EnterGame, false},
        {REQ_LEAVE_TABLE, &GameServer::LeaveRequest, false},  // answers a match player at no table too
        {REQ_LEAVE_GAME, &GameServer::LeaveRequest, false},
        {REQ_QUERY_GAME_RUNNING, &GameServer::QueryGameRunning, true},
        {REQ_QUERY_TABLE_SNAPSHOT, &GameServer::QuerySnapshot, true},
        {REQ_START_GAME, &GameServer::StartRequest, true},
        {REQ_START_CHECKED, &GameServer::StartRequest, true},
        {REQ_START_LIMITED, &GameServer::StartRequest, true},
        {REQ_CHAT, &GameServer::Chat, true},
        {REQ_CHAT_LINE, &GameServer::Chat, true},
        {REQ_CHANGE_TABLE, &GameServer::ChangeTable, true},
        {REQ_ASK_EXIT, &GameServer::AskExit, true},
        {REQ_ANSWER_EXIT, &GameServer::AnswerExit, true},
        {REQ_CALL, &GameServer::Call, true},
        {REQ_THROW_CARDS, &GameServer::TableAction, true},
        {REQ_CATCH_CARD, &GameServer::TableAction, true},
        {REQ_PASS, &GameServer::TableAction, true},
        {REQ_PENG, &GameServer::TableAction, true},
        {REQ_MAKE_PENG, &GameServer::TableAction, true},
        {REQ_MAKE_CHI, &GameServer::TableAction, true},
        {REQ_GANG_ON_DISCARD, &GameServer::TableAction, true},
        {REQ_GANG_CONCEALED, &GameServer::TableAction, true},
        {REQ_GANG_ADDED, &GameServer::TableAction, true},
        {REQ_FLOWER, &GameServer::TableAction, true},
        {REQ_TIAOWU_THROW, &GameServer::TableAction, true},
        {REQ_TING_CHOICE, &GameServer::TingChoice, true},
        {REQ_GAME_MSG, &GameServer::GameMessage, true},
        {REQ_GANG, &GameServer::TableAction, true},
        {REQ_CHI, &GameServer::TableAction, true},
        {REQ_HU, &GameServer::TableAction, true},
        {REQ_OPEN_SAFEBOX, &GameServer::SafeBox, true},
        {REQ_QUERY_PROTECT_PWD, &GameServer::SafeBox, true},
        {REQ_TAKE_SILVER, &GameServer::SafeBox, true},
        {REQ_SAVE_SILVER, &GameServer::SafeBox, true},
        {REQ_GET_DIBAO_CONFIG, &GameServer::Subsidy, true},
        {REQ_TAKE_DIBAO, &GameServer::Subsidy, true},
        {REQ_TAKE_DIBAO_EX, &GameServer::Subsidy, true},
        {REQ_TAKE_SILVER_AWARD, &GameServer::Subsidy, true},
        {REQ_LOTTERY_DRAW, &GameServer::LotteryDraw, true},
        {REQ_ASK_LOOKON, &GameServer::AskLookOn, true},
        {REQ_ANSWER_LOOKON, &GameServer::AnswerLookOn, true},
        {REQ_HALL_WATCH, &GameServer::HallWatchRequest, false},
        {REQ_ENTER_MATCH, &GameServer::MatchRequest, false},
        {REQ_MATCH_SIGNUP, &GameServer::MatchRequest, false},
        {REQ_MATCH_GIVEUP, &GameServer::MatchRequest, false},
        {REQ_MATCH_ROUND_DONE, &GameServer::MatchRequest, false},
        {REQ_MATCH_BEGIN_DONE, &GameServer::MatchRequest, false},
        {REQ_PLAYER_DETAIL, &GameServer::MatchRequest, false},
    };
    Conn& c = *e.conn;
    {
        std::lock_guard<std::mutex> g(m_statsLock);
        // Counted before routing, so refused and unknown requests are included.
        ++m_stats.requests;
    }
    const RequestRoute* route = nullptr;
    for (const RequestRoute& r : routes)
        if (r.id == e.id) route = &r;
    // Handlers marked true rely on this check: QuerySnapshot, for one, uses c.table as an index
    // without testing it.
    if (route && route->mustHaveEntered && !c.entered) {
        Reply(c, e, RC_OBJECT_NOT_EXIST);
        return;
    }
    if (!route) {
        // Before entering, an unknown id gets the same answer as a known one that needs a table.
        Reply(c, e, c.entered ? RC_UNSUPPORTED : RC_OBJECT_NOT_EXIST);
        return;
    }
    (this->*route->handler)(e);
    // Sent after the handler, so the figures follow the enter reply. c.entered is read only now
    // because EnterGame decides it.
    if (e.id == REQ_ENTER_GAME && c.entered) SendLotteryStatus(c);
}

void GameServer::CheckVersion(Event& e) {
    // Seven words: the two version numbers, then five zeros.
    Reply(*e.conn, e, RC_SUCCESS, Words({kVersionMajor, kVersionMinor, 0, 0, 0, 0, 0}));
}

void GameServer::IgnoreReport(Event&) {}  // reports and notices: nothing to answer

void GameServer::QuerySnapshot(Event& e) {
    Conn& c = *e.conn;
    // An onlooker is passed as viewer -1, not as the chair it watches, so it does not get that
    // chair's own view.
    Reply(c, e, RC_SUCCESS, SnapshotFor(*m_tables[size_t(c.table)], c.lookOn ? -1 : c.chair));
}

}  // namespace srv
