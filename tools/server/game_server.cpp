#include "tools/server/game_server.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "net/qfx_byte_buffer.h"
#include "net/qfx_codec.h"
#include "net/qfx_frame.h"
#include "net/qfx_frame_reader.h"
#include "net/qfx_message.h"
#include "net/qfx_request.h"
#include "platform/clock.h"
#include "platform/net.h"
#include "platform/sync.h"
#include "rules/tables/game_table_records.h"
#include "rules/round/kwzp_round.h"
#include "rules/tables/kwzp_table.h"
#include "tools/server/robot_player.h"

namespace srv {

namespace {

constexpr int kChairs = 4;
constexpr uint32_t kRobotIdBase = 80000000;
constexpr int32_t kRobotSilver = 1000000;
constexpr uint32_t kSendWaitMs = 3000;
constexpr uint32_t kGreetingWaitMs = 10000;
constexpr int kStepsPerTick = 6;        // moves of one table before the others get theirs
constexpr uint32_t kRoomOptions = 0x4;  // a silver room
constexpr int32_t kSubsidyBelow = 1000, kSubsidyAmount = 2000;

uint64_t NowMs() { return plat::SteadyMs(); }

// This game's table with the per-chair rights word the server sets (bit 4: settles in silver).
class ServerTable : public CKwzpTable {
public:
    // The records the table builds (status record, results) carry its number.
    explicit ServerTable(int32_t number) : CKwzpTable(GameParams(-1, number)) {}
    void SetRights(int chair, int32_t word) { m_rightsWord[chair] = word; }
    // The table's own time-outs of the round in play: the discard wait + 3 s, the claim wait + 2 s.
    uint64_t TurnTimeoutMs() const { return uint64_t(std::max(0, m_discardWaitSeconds + 3)) * 1000; }
    uint64_t ClaimTimeoutMs() const { return uint64_t(std::max(0, m_claimWaitSeconds + 2)) * 1000; }
};

enum SeatKind { SEAT_EMPTY, SEAT_HUMAN, SEAT_ROBOT };

struct Seat {
    SeatKind kind = SEAT_EMPTY;
    uint32_t userId = 0;
    std::string name;
    GameServer::Conn* conn = nullptr;   // null for a robot, or a human whose client left
    bool ready = false;
    TableUser* user = nullptr;           // owned by the table
    int32_t pengTile = -1;               // the tile of the chair's last accepted REQ_PENG
};

uint32_t ClaimFlags(int options) {
    uint32_t f = 0;
    if (options & CLAIM_PENG) f |= CLAIM_FLAG_PENG;
    if (options & CLAIM_GANG) f |= CLAIM_FLAG_GANG;
    if (options & CLAIM_CHI) f |= CLAIM_FLAG_CHI;
    if (options & CLAIM_HU) f |= CLAIM_FLAG_HU;
    if (f) f |= CLAIM_FLAG_PASS;
    return f;
}

bool ValidTile(int32_t tile) { return tile >= 0 && tile < 136; }

}  // namespace

// ---------------------------------------------------------------- shared records

struct GameServer::Conn {
    uint32_t id = 0;
    plat::SocketHandle sock = plat::kInvalidSocket;
    std::thread reader;
    std::mutex startLock;   // held while reader is being stored
    std::mutex sendLock;
    std::atomic<uint32_t> pieceSerial{0};
    std::atomic<uint32_t> messageSerial{0};
    std::atomic<bool> dead{false};
    // Game thread only.
    uint32_t userId = 0;
    int table = -1, chair = -1;
    bool lookOn = false;
    bool entered = false;
};

struct GameServer::Event {
    enum Kind { REQUEST, CLOSED } kind = REQUEST;
    std::shared_ptr<Conn> conn;
    uint32_t id = 0, serial = 0, replyWanted = 0;
    Bytes data;
};

struct GameServer::Table {
    int number = 0;
    Seat seats[kChairs];
    std::vector<Conn*> lookers;
    std::unique_ptr<ServerTable> table;
    std::unique_ptr<KwzpRoundDriver> round;
    bool playing = false;
    bool robotTable = false;
    int rounds = 0;
    uint64_t fillAt = 0;      // when robots take the empty chairs (0: not planned)
    uint64_t deadline = 0;    // when the waited-for players are played for (0: none)
    uint64_t robotAt = 0;     // when the next robot move is due (robotMoveMs > 0)
    bool startPending = false;
};

struct StepView {
    RoundPhase phase = RoundPhase::IDLE;
    int current = -1, drawn = -1, windowTile = -1, windowChair = -1;
    size_t discards[kChairs] = {};
    size_t melds[kChairs][MELD_LIST_COUNT] = {};
    int32_t outKind[kChairs] = {};
};

namespace {

StepView Capture(KwzpRoundDriver& r) {
    StepView v;
    CKwzpTable& t = r.Table();
    v.phase = r.Phase();
    v.current = r.CurrentChair();
    v.drawn = r.DrawnTile();
    v.windowTile = r.WindowTile();
    v.windowChair = r.WindowChair();
    for (int c = 0; c < kChairs; ++c) {
        v.discards[c] = t.Discards(c).size();
        for (int l = 0; l < MELD_LIST_COUNT; ++l) v.melds[c][l] = t.Melds(c, l).size();
        v.outKind[c] = t.m_outKind[c];
    }
    return v;
}

// The meld placement record: the claimed discard (or a gang's fourth tile) first, then the
// tiles from the melder's hand. A table meld keeps the hand tiles first and that tile last.
Bytes MeldLaid(const TableMeld& m, int list, int chair, bool showOwn) {
    const bool threeTiles = list == MELDS_PENG || list == MELDS_CHI;
    const int ownCount = threeTiles ? 2 : 3;
    Bytes laid(meld_laid::BYTES, 0);
    PutWord(laid, meld_laid::CHAIR, uint32_t(chair));
    PutWord(laid, meld_laid::SOURCE, uint32_t(m.source >= 0 ? m.source : chair));
    PutWord(laid, meld_laid::CLAIMED, uint32_t(m.tiles[ownCount]));
    for (int k = 0; k < 3; ++k)
        PutWord(laid, meld_laid::OWN + 4 * size_t(k), uint32_t(showOwn && k < ownCount ? m.tiles[k] : -1));
    PutWord(laid, meld_laid::REPLACEMENT, uint32_t(-1));
    PutWord(laid, meld_laid::REPLACEMENT_POSITION, uint32_t(-1));
    return laid;
}

void HideTailTile(Bytes& info) {
    if (info.size() >= round_info::TAIL_TILE + 4) PutWord(info, round_info::TAIL_TILE, uint32_t(-1));
}

bool IsWinKind(int32_t k) { return k == OUT_HU_ON_DISCARD || k == OUT_SELF_DRAWN || k == OUT_ROBBED_GANG; }

int WallPosition(CKwzpTable& t, int tile) {
    const auto& wall = t.Wall();
    for (size_t i = 0; i < wall.size(); ++i)
        if (wall[i].tile == tile) return int(i);
    return -1;
}

}  // namespace

// ---------------------------------------------------------------- life cycle

GameServer::GameServer(ServerOptions options)
    : m_options(std::move(options)), m_robot(std::make_unique<KwzpRobotPlayer>()) {}

GameServer::~GameServer() { Stop(); }

bool GameServer::Start() {
    std::string home = m_options.home.empty() ? HomeFolder() : m_options.home;
    if (!home.empty() && home.back() != '/') home += '/';
    std::error_code ignored;
    std::filesystem::create_directories(home, ignored);
    const KeyStatus ks = LoadConnectionKey(home + "connection.ini", &m_key);
    if (ks != KeyStatus::Loaded && ks != KeyStatus::Created) {
        m_error = DescribeKeyStatus(ks);
        return false;
    }
    if (!m_store.Open(home + "kwzp_server.db")) {
        m_error = "account database: " + m_store.Error();
        return false;
    }
    plat::SocketHandle listener = plat::CreateTcpSocket();
    plat::SocketAddress a{0x7F000001, m_options.port};
    if (listener == plat::kInvalidSocket || !plat::BindSocket(listener, a) || !plat::ListenSocket(listener, 64) ||
        !plat::LocalAddress(listener, &a)) {
        plat::CloseSocket(listener);
        m_error = "cannot listen on 127.0.0.1:" + std::to_string(m_options.port);
        m_store.Close();
        return false;
    }
    m_listener = int64_t(listener);
    m_port = a.port;
    plat::SeedRandom(m_options.seed ? m_options.seed : plat::SteadyMs());

    const int count = std::max(1, m_options.tables);
    m_roundsAt.assign(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        auto t = std::make_unique<Table>();
        t->number = i;
        t->table = std::make_unique<ServerTable>(i);
        t->round = std::make_unique<KwzpRoundDriver>(*t->table);
        t->robotTable = i < m_options.robotTables;
        m_tables.push_back(std::move(t));
    }
    for (auto& t : m_tables)
        if (t->robotTable) {
            SeatRobots(*t);
            t->startPending = true;
        }
    m_stop = false;
    m_gameThread = std::thread([this] { GameLoop(); });
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void GameServer::Stop() {
    if (!m_gameThread.joinable() && !m_acceptThread.joinable()) return;
    m_stop = true;
    m_queueCv.notify_all();
    if (m_acceptThread.joinable()) m_acceptThread.join();
    if (m_gameThread.joinable()) m_gameThread.join();
    plat::CloseSocket(plat::SocketHandle(m_listener));
    m_listener = -1;
    std::map<uint32_t, std::shared_ptr<Conn>> conns;
    {
        std::lock_guard<std::mutex> g(m_connLock);
        conns.swap(m_conns);
    }
    for (auto& [id, c] : conns) plat::ShutdownSocket(c->sock, 2);
    for (auto& [id, c] : conns) {
        if (c->reader.joinable()) c->reader.join();
        plat::CloseSocket(c->sock);
    }
    {
        std::lock_guard<std::mutex> g(m_queueLock);
        m_queue.clear();
    }
    m_users.clear();
    m_tables.clear();
    m_store.Close();
}

ServerStats GameServer::Stats() {
    std::lock_guard<std::mutex> g(m_statsLock);
    return m_stats;
}

std::vector<SettledRound> GameServer::SettledRounds() {
    std::lock_guard<std::mutex> g(m_statsLock);
    return m_settled;
}

int GameServer::RoundsAt(int table) {
    std::lock_guard<std::mutex> g(m_statsLock);
    return table >= 0 && size_t(table) < m_roundsAt.size() ? m_roundsAt[size_t(table)] : 0;
}

bool GameServer::WaitRobotTablesDone(uint32_t ms) {
    plat::Deadline deadline(ms);
    for (;;) {
        bool done = true;
        {
            std::lock_guard<std::mutex> g(m_statsLock);
            for (int i = 0; i < m_options.robotTables && size_t(i) < m_roundsAt.size(); ++i)
                done = done && m_roundsAt[size_t(i)] >= m_options.roundsPerTable;
        }
        if (done) return true;
        if (deadline.Remaining() == 0) return false;
        plat::SleepMs(5);
    }
}

// ---------------------------------------------------------------- network threads

void GameServer::AcceptLoop() {
    const plat::SocketHandle listener = plat::SocketHandle(m_listener);
    while (!m_stop) {
        if (!plat::WaitSocket(listener, true, 50)) continue;
        plat::SocketAddress peer{};
        plat::SocketHandle s = plat::AcceptSocket(listener, &peer);
        if (s == plat::kInvalidSocket) continue;
        plat::SetNonBlocking(s, true);
        auto conn = std::make_shared<Conn>();
        conn->sock = s;
        {
            std::lock_guard<std::mutex> g(m_connLock);
            conn->id = m_nextConnId++;
            m_conns[conn->id] = conn;
        }
        // A connection that breaks at once is closed by the game thread, which joins its reader:
        // the reader starts only once its handle is stored, or that join would be skipped and
        // the last reference, dropped on the reader itself, would end a joinable thread.
        std::lock_guard<std::mutex> started(conn->startLock);
        conn->reader = std::thread([this, conn] {
            { std::lock_guard<std::mutex> wait(conn->startLock); }
            ReadLoop(conn);
        });
    }
}

namespace {

struct MessageCollector : QfxFrameSink {
    std::vector<Bytes> messages;
    bool replySeen = false;
    void OnMessage(const uint8_t* bytes, size_t n) override { messages.emplace_back(bytes, bytes + n); }
    void OnReply(const uint8_t*, size_t) override { replySeen = true; }
};

bool ReadExact(plat::SocketHandle s, uint8_t* out, size_t n, const std::atomic<bool>& stop, uint32_t waitMs) {
    size_t got = 0;
    plat::Deadline deadline(waitMs);
    while (got < n) {
        if (stop || deadline.Remaining() == 0) return false;
        if (!plat::WaitSocket(s, true, 50)) continue;
        const int r = plat::ReceiveBytes(s, out + got, n - got);
        if (r < 0 && plat::SocketLastError() == plat::kSockErrWouldBlock) continue;
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

}  // namespace

void GameServer::ReadLoop(std::shared_ptr<Conn> conn) {
    bool broken = false;
    // The greeting: [u32 length][the text and its NUL], raw.
    uint8_t lengthWord[4];
    uint8_t greeting[kGreetingBytes];
    if (!ReadExact(conn->sock, lengthWord, 4, m_stop, kGreetingWaitMs) ||
        Bytes(lengthWord, lengthWord + 4) != Words({kGreetingBytes}) ||
        !ReadExact(conn->sock, greeting, kGreetingBytes, m_stop, kGreetingWaitMs) ||
        std::memcmp(greeting, kGreeting, kGreetingBytes) != 0) {
        broken = !m_stop;
    } else {
        QfxFrameReader reader(kQfxMaxPieceLimit);
        MessageCollector sink;
        uint8_t buffer[8192];
        while (!m_stop && !conn->dead) {
            if (!plat::WaitSocket(conn->sock, true, 50)) continue;
            const int n = plat::ReceiveBytes(conn->sock, buffer, sizeof buffer);
            if (n < 0 && plat::SocketLastError() == plat::kSockErrWouldBlock) continue;
            if (n <= 0) break;
            if (!reader.Feed(buffer, size_t(n), sink) || sink.replySeen) {
                broken = true;
                break;
            }
            for (Bytes& m : sink.messages) {
                // [24-byte context][pieces]: join, check the cipher stage, decode, parse.
                if (m.size() < kQfxMessageContextBytes) { broken = true; break; }
                const QfxMessageContext ctx = QfxReadContext(m.data());
                QfxByteBuffer joined;
                QfxRequest request;
                QfxPacketCodec codec(m_key.data(), 128, QFX_CIPHER_AES, 0);
                if (QfxDecompose(m.data() + kQfxMessageContextBytes, m.size() - kQfxMessageContextBytes, joined,
                                 kQfxMaxPieceLimit) == 0 ||
                    joined.GetSize() < kQfxStageHeaderBytes ||
                    (QfxReadStageHeader(joined.GetData()).flags & QFX_CIPHER_AES) == 0 || !codec.Process(joined, 2) ||
                    !QfxParseRequest(joined.GetData(), joined.GetSize(), &request)) {
                    broken = true;
                    break;
                }
                auto e = std::make_unique<Event>();
                e->kind = Event::REQUEST;
                e->conn = conn;
                e->id = request.Id();
                e->serial = ctx.messageSerial;
                e->replyWanted = ctx.replyWanted;
                if (request.dataLength > 0) e->data.assign(request.data, request.data + request.dataLength);
                QfxFreeRequestData(&request);
                Post(std::move(*e));
            }
            sink.messages.clear();
            if (broken) break;
        }
    }
    if (broken) {
        std::lock_guard<std::mutex> g(m_statsLock);
        ++m_stats.brokenConnections;
    }
    conn->dead = true;
    plat::ShutdownSocket(conn->sock, 2);
    Event closed;
    closed.kind = Event::CLOSED;
    closed.conn = conn;
    Post(std::move(closed));
}

void GameServer::Post(Event&& e) {
    {
        std::lock_guard<std::mutex> g(m_queueLock);
        m_queue.push_back(std::make_unique<Event>(std::move(e)));
    }
    m_queueCv.notify_one();
}

namespace {

// Sends a whole buffer, waiting for room at most kSendWaitMs in all.
bool SendAllBytes(plat::SocketHandle s, const uint8_t* data, size_t n) {
    size_t done = 0;
    plat::Deadline deadline(kSendWaitMs);
    while (done < n) {
        const int r = plat::SendBytes(s, data + done, n - done);
        if (r > 0) {
            done += size_t(r);
            continue;
        }
        if (deadline.Remaining() == 0) return false;
        if (!plat::WaitSocket(s, false, 50) && deadline.Remaining() == 0) return false;
        if (r < 0 && plat::SocketLastError() != plat::kSockErrWouldBlock) return false;
    }
    return true;
}

// The frames of one record: a reply (type 2, the request's serial) or a notification (type 1).
bool BuildRecordFrames(const ConnectionKey& key, uint32_t type, uint32_t serial, uint32_t id, const Bytes& data,
                       std::atomic<uint32_t>& pieceSerial, QfxByteBuffer& out) {
    QfxRequest record;
    record.header.words[1] = id;
    if (!data.empty()) QfxSetRequestData(&record, data.data(), data.size());
    QfxByteBuffer pieces;
    const int encoded = QfxEncodeRequest(record, key.data(), 128, QFX_CIPHER_AES, 0, kQfxMaxPieceLimit, pieces);
    QfxFreeRequestData(&record);
    if (!encoded) return false;
    if (type == QFX_FRAME_MESSAGE)
        return QfxBuildMessageFrames(pieces.GetData(), pieces.GetSize(), serial, false, true, pieceSerial, out) > 0;
    const uint8_t* p = pieces.GetData();
    size_t left = pieces.GetSize();
    uint32_t index = 0;
    while (left >= 4) {
        const uint32_t n = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        if (n == 0 || n > left - 4) return false;
        QfxPieceHeader h;
        h.type = QFX_FRAME_REPLY;
        h.pieceSerial = ++pieceSerial;
        h.messageSerial = serial;
        h.pieceIndex = ++index;
        h.lastFlag = n + 4 == left ? 1 : 0;
        if (!QfxBuildFrame(p + 4, n, h, true, out)) return false;
        p += 4 + n;
        left -= 4 + n;
    }
    return left == 0;
}

}  // namespace

void GameServer::Reply(Conn& c, const Event& e, uint32_t code, const Bytes& data) {
    {
        std::lock_guard<std::mutex> g(m_statsLock);
        if (code != RC_SUCCESS && code != RC_ENTER_TABLE_RECORD && code != RC_ENTER_TABLE_STATE &&
            code != RC_GAME_RUNNING && code != RC_PROTECT_NONE)
            ++m_stats.refused;
    }
    if (!e.replyWanted || c.dead) return;
    QfxByteBuffer frames;
    std::lock_guard<std::mutex> g(c.sendLock);
    if (!BuildRecordFrames(m_key, QFX_FRAME_REPLY, e.serial, code, data, c.pieceSerial, frames) ||
        !SendAllBytes(c.sock, frames.GetData(), frames.GetSize())) {
        c.dead = true;
        plat::ShutdownSocket(c.sock, 2);
    }
}

void GameServer::Notify(Conn& c, uint32_t id, const Bytes& data) {
    if (c.dead) return;
    {
        std::lock_guard<std::mutex> g(m_statsLock);
        ++m_stats.notifications;
    }
    QfxByteBuffer frames;
    std::lock_guard<std::mutex> g(c.sendLock);
    if (!BuildRecordFrames(m_key, QFX_FRAME_MESSAGE, ++c.messageSerial, id, data, c.pieceSerial, frames) ||
        !SendAllBytes(c.sock, frames.GetData(), frames.GetSize())) {
        c.dead = true;
        plat::ShutdownSocket(c.sock, 2);
    }
}

void GameServer::NotifyTable(Table& t, uint32_t id, const Bytes& data, int exceptChair) {
    for (int c = 0; c < kChairs; ++c)
        if (c != exceptChair && t.seats[c].conn) Notify(*t.seats[c].conn, id, data);
    for (Conn* l : t.lookers) Notify(*l, id, data);
}

// ---------------------------------------------------------------- game thread

void GameServer::GameLoop() {
    while (!m_stop) {
        std::deque<std::unique_ptr<Event>> batch;
        {
            std::unique_lock<std::mutex> lk(m_queueLock);
            bool busy = false;
            for (auto& t : m_tables) busy = busy || t->startPending || (t->playing && t->deadline == 0 && t->robotAt == 0);
            m_queueCv.wait_for(lk, std::chrono::milliseconds(busy ? 0 : 10),
                               [&] { return !m_queue.empty() || m_stop.load(); });
            batch.swap(m_queue);
        }
        for (auto& e : batch) {
            if (e->kind == Event::CLOSED) HandleClosed(e->conn);
            else HandleRequest(*e);
        }
        Tick();
    }
}

void GameServer::HandleClosed(const std::shared_ptr<Conn>& conn) {
    Leave(*conn);
    if (conn->reader.joinable()) conn->reader.join();
    plat::CloseSocket(conn->sock);
    std::lock_guard<std::mutex> g(m_connLock);
    m_conns.erase(conn->id);
}

void GameServer::HandleRequest(Event& e) {
    Conn& c = *e.conn;
    {
        std::lock_guard<std::mutex> g(m_statsLock);
        ++m_stats.requests;
    }
    switch (e.id) {
    case REQ_CHECK_VERSION: {
        Bytes reply = Words({kVersionMajor, kVersionMinor, 0, 0, 0, 0, 0});
        Reply(c, e, RC_SUCCESS, reply);
        return;
    }
    case REQ_LATENCY_REPORT:
    case REQ_NOTIFY_FAILURE_REPORT:
    case REQ_TAKE_ALLOWANCE:
    case REQ_RECHARGE:
        return;   // reports and notices: nothing to answer
    case REQ_ENTER_GAME: EnterGame(e); return;
    default: break;
    }
    if (!c.entered) {
        Reply(c, e, RC_OBJECT_NOT_EXIST);
        return;
    }
    switch (e.id) {
    case REQ_LEAVE_TABLE:
    case REQ_LEAVE_GAME: {
        if (GetWord(e.data, identity::USER) != c.userId) {
            Reply(c, e, RC_INVALID_PARAM);
            return;
        }
        Table* t = c.table >= 0 ? m_tables[size_t(c.table)].get() : nullptr;
        if (e.id == REQ_LEAVE_GAME && t && t->playing && !c.lookOn) {
            Reply(c, e, RC_KEEP_PLAYING);
            return;
        }
        Leave(c);
        Reply(c, e, RC_SUCCESS);
        return;
    }
    case REQ_QUERY_GAME_RUNNING: {
        const bool running = m_tables[size_t(c.table)]->playing;
        Reply(c, e, running ? RC_GAME_RUNNING : RC_SUCCESS, Words({kRoomOptions}));
        return;
    }
    case REQ_QUERY_TABLE_SNAPSHOT:
        Reply(c, e, RC_SUCCESS, SnapshotFor(*m_tables[size_t(c.table)], c.lookOn ? -1 : c.chair));
        return;
    case REQ_START_GAME:
    case REQ_START_CHECKED:
    case REQ_START_LIMITED: StartRequest(e); return;
    case REQ_CHAT:
    case REQ_CHAT_LINE: Chat(e); return;
    case REQ_CHANGE_TABLE: ChangeTable(e); return;
    case REQ_CALL: {
        Table& t = *m_tables[size_t(c.table)];
        Bytes call(40, 0);
        PutWord(call, 0, c.userId);
        PutWord(call, 16, GetWord(e.data, 16));
        PutWord(call, 20, GetWord(e.data, 20));
        NotifyTable(t, NTF_CALL, call);
        return;
    }
    case REQ_THROW_CARDS:
    case REQ_CATCH_CARD:
    case REQ_PASS:
    case REQ_PENG:
    case REQ_PENG_CONFIRM:
    case REQ_GANG:
    case REQ_CHI:
    case REQ_HU: TableAction(e); return;
    case REQ_OPEN_SAFEBOX:
    case REQ_QUERY_PROTECT_PWD:
    case REQ_TAKE_SILVER:
    case REQ_SAVE_SILVER: SafeBox(e); return;
    case REQ_GET_DIBAO_CONFIG:
    case REQ_TAKE_DIBAO:
    case REQ_TAKE_DIBAO_EX:
    case REQ_TAKE_SILVER_AWARD: Subsidy(e); return;
    default: Reply(c, e, RC_UNSUPPORTED); return;
    }
}

// The client takes the snapshot reply as "a round is in play" and then leaves the seats to the
// snapshot; between rounds it gets the table's status record, and the seats come by notification.
void GameServer::ReplyEntered(Conn& c, const Event& e, Table& t, int viewer) {
    if (t.playing) {
        Reply(c, e, RC_ENTER_TABLE_STATE, SnapshotFor(t, viewer));
        return;
    }
    Bytes status(size_t(t.table->GetStatusRecordSize()), 0);
    t.table->BuildStatusRecord(status.data(), int(status.size()));
    Reply(c, e, RC_ENTER_TABLE_RECORD, status);
}

Bytes GameServer::SnapshotFor(Table& t, int viewer) {
    Bytes out(size_t(t.table->GetSnapshotSize()), 0);
    // The viewer's own hand is shown to it; nobody else's (an onlooker, viewer -1, sees none).
    t.table->BuildSnapshot(out.data(), int(out.size()), viewer, viewer < 0 ? 1 : 0);
    if (out.size() >= snapshot::TAIL_TILE + 4) PutWord(out, snapshot::TAIL_TILE, uint32_t(-1));
    return out;
}

Bytes GameServer::BriefOf(Table& t, int chair) {
    const Seat& s = t.seats[chair];
    BriefFields f;
    f.userId = s.userId;
    f.table = t.number;
    f.chair = chair;
    f.name = s.name;
    Account a;
    if (s.kind == SEAT_HUMAN && m_store.Get(s.userId, &a)) {
        f.silver = int32_t(std::min<int64_t>(a.silver, INT32_MAX));
        f.score = a.score;
        f.won = a.won;
        f.lost = a.lost;
        f.drawn = a.drawn;
        f.played = a.played;
    } else if (s.user) {
        f.silver = s.user->silver;
    }
    Bytes out;
    WriteBrief(out, 0, f);
    return out;
}

void GameServer::SendTablePlayers(Table& t, Conn* only) {
    auto build = [&](int ownChair) {
        Bytes r(table_players::BRIEFS, 0);
        PutWord(r, table_players::TABLE, uint32_t(t.number));
        PutWord(r, table_players::OWN_CHAIR, uint32_t(ownChair));
        uint32_t count = 0;
        for (int c = 0; c < kChairs; ++c) {
            if (t.seats[c].kind == SEAT_EMPTY) continue;
            PutWord(r, table_players::STATUS + 4 * size_t(c), t.seats[c].ready ? table_players::STATUS_STARTED : 0);
            const Bytes b = BriefOf(t, c);
            r.insert(r.end(), b.begin(), b.end());
            ++count;
        }
        PutWord(r, table_players::COUNT, count);
        return r;
    };
    if (only) {
        Notify(*only, NTF_TABLE_PLAYERS, build(only->lookOn ? -1 : only->chair));
        return;
    }
    for (int c = 0; c < kChairs; ++c)
        if (t.seats[c].conn) Notify(*t.seats[c].conn, NTF_TABLE_PLAYERS, build(c));
    for (Conn* l : t.lookers) Notify(*l, NTF_TABLE_PLAYERS, build(-1));
}

void GameServer::EnterGame(Event& e) {
    Conn& c = *e.conn;
    const Bytes& d = e.data;
    const uint32_t userId = GetWord(d, enter::USER);
    if (d.size() < enter::BYTES || userId == 0 || userId >= kRobotIdBase) {
        Reply(c, e, RC_INVALID_PARAM);
        return;
    }
    if (c.entered) {
        Reply(c, e, RC_OBJECT_EXISTS);
        return;
    }
    if (auto it = m_users.find(userId); it != m_users.end() && it->second != &c) {
        Reply(c, e, RC_OBJECT_EXISTS);   // the user is here already on another connection
        return;
    }
    int table = GetInt(d, enter::TABLE);
    int chair = GetInt(d, enter::CHAIR);
    const bool lookOn = GetWord(d, enter::LOOK_ON) != 0;
    const int tables = int(m_tables.size());
    if (table < -1 || table >= tables || chair < -1 || chair >= kChairs || (lookOn && (table < 0))) {
        Reply(c, e, RC_INVALID_PARAM);
        return;
    }

    // A player whose client left mid-round comes back to the chair it left.
    Table* back = nullptr;
    int backChair = -1;
    for (auto& t : m_tables)
        for (int k = 0; k < kChairs; ++k)
            if (t->seats[k].kind == SEAT_HUMAN && t->seats[k].userId == userId && !t->seats[k].conn) {
                back = t.get();
                backChair = k;
            }
    if (back && !lookOn) {
        table = back->number;
        chair = backChair;
    } else if (!lookOn) {
        auto freeChair = [&](Table& t, int want) {
            if (t.robotTable || t.playing) return -1;
            if (want >= 0) return t.seats[want].kind == SEAT_HUMAN ? -1 : want;
            for (int k = 0; k < kChairs; ++k)
                if (t.seats[k].kind == SEAT_EMPTY) return k;
            return -1;
        };
        if (table < 0) {
            for (auto& t : m_tables)
                if ((chair = freeChair(*t, chair < 0 ? -1 : chair)) >= 0) {
                    table = t->number;
                    break;
                }
        } else {
            chair = freeChair(*m_tables[size_t(table)], chair);
        }
        if (table < 0 || chair < 0) {
            Reply(c, e, RC_OBJECT_EXISTS);   // no free chair there
            return;
        }
    }

    std::string name = "玩家" + std::to_string(userId);
    if (d.size() >= enter::WITH_BRIEF_BYTES) {
        const std::string given = GetText(d, enter::BYTES + brief::NAME, brief::NAME_BYTES);
        if (!given.empty()) name = given;
    }
    Account account;
    if (!m_store.GetOrCreate(userId, name, m_options.startSilver, m_options.startSafeBox, &account)) {
        Reply(c, e, RC_REQUEST_FAILED);
        return;
    }

    Table& t = *m_tables[size_t(table)];
    c.entered = true;
    c.userId = userId;
    c.table = table;
    c.lookOn = lookOn;
    c.chair = lookOn ? -1 : chair;
    m_users[userId] = &c;

    if (lookOn) {
        t.lookers.push_back(&c);
        ReplyEntered(c, e, t, -1);
        SendTablePlayers(t, &c);
        return;
    }
    Seat& s = t.seats[chair];
    if (back) {
        s.conn = &c;
        ReplyEntered(c, e, t, chair);
        SendTablePlayers(t, &c);
        return;
    }
    if (s.kind == SEAT_ROBOT) {   // a robot gives its chair to a player between rounds
        t.table->RemovePlayer(int32_t(s.userId), 1);
        s = Seat{};
    }
    s.kind = SEAT_HUMAN;
    s.userId = userId;
    s.name = account.name;
    s.conn = &c;
    s.ready = false;
    s.user = new TableUser(int32_t(userId), chair, account.score, int32_t(std::min<int64_t>(account.silver, INT32_MAX)));
    if (t.table->AddPlayer(s.user) < 0) {
        s = Seat{};
        c.entered = false;
        m_users.erase(userId);
        Reply(c, e, RC_REQUEST_FAILED);
        return;
    }
    ReplyEntered(c, e, t, chair);
    SendTablePlayers(t, &c);
    const Bytes b = BriefOf(t, chair);
    NotifyTable(t, NTF_PLAYER_ENTERED, b, chair);
    if (m_options.fillWaitMs >= 0) t.fillAt = NowMs() + uint64_t(m_options.fillWaitMs);
}

void GameServer::Leave(Conn& c) {
    if (!c.entered) return;
    c.entered = false;
    if (auto it = m_users.find(c.userId); it != m_users.end() && it->second == &c) m_users.erase(it);
    Table& t = *m_tables[size_t(c.table)];
    if (c.lookOn) {
        t.lookers.erase(std::remove(t.lookers.begin(), t.lookers.end(), &c), t.lookers.end());
        NotifyTable(t, NTF_LOOKER_LEFT, Words({c.userId}));
        return;
    }
    Seat& s = t.seats[c.chair];
    if (s.conn != &c) return;
    if (t.playing) {
        // The table goes on: the chair is played for until the round ends.
        s.conn = nullptr;
        NotifyTable(t, NTF_PLAYER_OFFLINE, Words({uint32_t(c.chair)}));
        t.deadline = 0;
        return;
    }
    Bytes left(player_left::BYTES, 0);
    PutWord(left, player_left::USER, s.userId);
    PutWord(left, player_left::CHAIR, uint32_t(c.chair));
    PutWord(left, player_left::TABLE, uint32_t(t.number));
    t.table->RemovePlayer(int32_t(s.userId), 1);
    s = Seat{};
    NotifyTable(t, NTF_PLAYER_LEFT, left);
    bool humans = false;
    for (const Seat& k : t.seats) humans = humans || k.kind == SEAT_HUMAN;
    if (!humans && !t.robotTable) {
        for (int k = 0; k < kChairs; ++k)
            if (t.seats[k].kind == SEAT_ROBOT) {
                t.table->RemovePlayer(int32_t(t.seats[k].userId), 1);
                t.seats[k] = Seat{};
            }
        t.fillAt = 0;
    } else if (humans && m_options.fillWaitMs >= 0) {
        // The freed chair is filled after the fill wait like any empty chair.
        t.fillAt = NowMs() + uint64_t(m_options.fillWaitMs);
    }
}

void GameServer::ChangeTable(Event& e) {
    Conn& c = *e.conn;
    Table& from = *m_tables[size_t(c.table)];
    if (c.lookOn || from.playing) {
        Reply(c, e, c.lookOn ? RC_REQUEST_FAILED : RC_GAME_RUNNING);
        return;
    }
    // The first other table with a free chair that no round holds.
    Table* to = nullptr;
    int chair = -1;
    for (auto& t : m_tables) {
        if (t.get() == &from || t->robotTable || t->playing) continue;
        for (int k = 0; k < kChairs && chair < 0; ++k)
            if (t->seats[k].kind == SEAT_EMPTY) chair = k;
        if (chair >= 0) {
            to = t.get();
            break;
        }
    }
    if (!to) {
        Reply(c, e, RC_REQUEST_FAILED);
        return;
    }
    const uint32_t userId = c.userId;
    Leave(c);
    Seat& s = to->seats[chair];
    Account a;
    m_store.Get(userId, &a);
    s.kind = SEAT_HUMAN;
    s.userId = userId;
    s.name = a.name;
    s.conn = &c;
    s.user = new TableUser(int32_t(userId), chair, a.score, int32_t(std::min<int64_t>(a.silver, INT32_MAX)));
    if (to->table->AddPlayer(s.user) < 0) {
        s = Seat{};
        Reply(c, e, RC_REQUEST_FAILED);   // the player is out of every table now, as after a leave
        return;
    }
    c.entered = true;
    c.table = to->number;
    c.chair = chair;
    m_users[userId] = &c;
    Reply(c, e, RC_SUCCESS);
    SendTablePlayers(*to, &c);
    NotifyTable(*to, NTF_PLAYER_ENTERED, BriefOf(*to, chair), chair);
    if (m_options.fillWaitMs >= 0) to->fillAt = NowMs() + uint64_t(m_options.fillWaitMs);
}

void GameServer::StartRequest(Event& e) {
    Conn& c = *e.conn;
    Table& t = *m_tables[size_t(c.table)];
    if (c.lookOn) {
        Reply(c, e, RC_REQUEST_FAILED);
        return;
    }
    if (t.playing) {
        Reply(c, e, RC_GAME_RUNNING);
        return;
    }
    Seat& s = t.seats[c.chair];
    Account a;
    if (!m_store.Get(c.userId, &a)) {
        Reply(c, e, RC_OBJECT_NOT_EXIST);
        return;
    }
    if (a.silver < m_options.minSilver) {
        Reply(c, e, RC_SILVER_TOO_LOW, Words({uint32_t(m_options.minSilver), 0}));
        return;
    }
    s.ready = true;
    s.user->silver = int32_t(std::min<int64_t>(a.silver, INT32_MAX));
    Reply(c, e, RC_SUCCESS);
    Bytes started(player_started::BYTES, 0);
    PutWord(started, player_started::CHAIR, uint32_t(c.chair));
    NotifyTable(t, NTF_PLAYER_STARTED, started);
    t.startPending = true;
}

void GameServer::Chat(Event& e) {
    Conn& c = *e.conn;
    Table& t = *m_tables[size_t(c.table)];
    // Relayed as data: the text is only cut to its field; the sender is the server's own record
    // of the connection, and the sender's machine id is not passed on.
    Bytes line(chat::BYTES, 0);
    PutWord(line, identity::USER, c.userId);
    PutWord(line, identity::ROOM, 0);
    PutWord(line, identity::TABLE, uint32_t(t.number));
    PutWord(line, identity::CHAIR, uint32_t(c.chair));
    PutText(line, chat::TEXT, chat::TEXT_BYTES, GetText(e.data, chat::TEXT, chat::TEXT_BYTES));
    NotifyTable(t, NTF_CHAT_LINE, line);
}

// ---------------------------------------------------------------- rounds

void GameServer::SeatRobots(Table& t) {
    for (int c = 0; c < kChairs; ++c) {
        Seat& s = t.seats[c];
        if (s.kind != SEAT_EMPTY) continue;
        s.kind = SEAT_ROBOT;
        s.userId = kRobotIdBase + uint32_t(t.number) * kChairs + uint32_t(c);
        s.name = "电脑" + std::to_string(c + 1);
        s.ready = true;
        s.user = new TableUser(int32_t(s.userId), c, 0, kRobotSilver);
        if (t.table->AddPlayer(s.user) < 0) {
            s = Seat{};
            continue;
        }
        NotifyTable(t, NTF_PLAYER_ENTERED, BriefOf(t, c), c);
        Bytes started(player_started::BYTES, 0);
        PutWord(started, player_started::CHAIR, uint32_t(c));
        NotifyTable(t, NTF_PLAYER_STARTED, started);
    }
    t.startPending = true;
}

void GameServer::TryStartRound(Table& t) {
    t.startPending = false;
    if (t.playing) return;
    for (const Seat& s : t.seats)
        if (s.kind == SEAT_EMPTY || !s.ready || (s.kind == SEAT_HUMAN && !s.conn)) return;
    for (int c = 0; c < kChairs; ++c) {
        Seat& s = t.seats[c];
        Account a;
        if (s.kind == SEAT_HUMAN && m_store.Get(s.userId, &a)) s.user->silver = int32_t(std::min<int64_t>(a.silver, INT32_MAX));
        if (s.kind == SEAT_ROBOT) s.user->silver = kRobotSilver;
        t.table->SetRights(c, 4);
    }
    RoundStartValues v;
    v.silverMultiplier = m_options.silverMultiplier;
    v.minSilver = m_options.minSilver;
    v.roomType = 5;
    v.minScore = -(1 << 30);
    v.maxScore = 1 << 30;
    v.maxRoundsPerPlayer = 1 << 30;
    v.maxRounds = 1 << 30;
    int bad = -1;
    const int started = t.round->Start(v);
    if (started != ROUND_STARTED) {
        (void)bad;
        for (Seat& s : t.seats)
            if (s.kind == SEAT_HUMAN) s.ready = false;
        return;
    }
    t.playing = true;
    t.deadline = t.robotAt = 0;
    for (Seat& s : t.seats) s.pengTile = -1;
    Bytes info(size_t(t.table->GetExtraRecordSize()), 0);
    for (int c = 0; c < kChairs; ++c) {
        if (!t.seats[c].conn) continue;
        t.table->BuildExtraRecord(info.data(), int(info.size()), c, 0);
        HideTailTile(info);
        Notify(*t.seats[c].conn, NTF_ROUND_INFO, info);
    }
    if (!t.lookers.empty()) {
        t.table->BuildExtraRecord(info.data(), int(info.size()), -1, 1);
        HideTailTile(info);
        for (Conn* l : t.lookers) Notify(*l, NTF_ROUND_INFO, info);
    }
}

// The notifications of one step of the round, from what changed.
void GameServer::AfterStep(Table& t, const StepView& before) {
    KwzpRoundDriver& r = *t.round;
    CKwzpTable& tb = *t.table;
    const StepView now = Capture(r);
    t.deadline = 0;
    // A discard.
    for (int c = 0; c < kChairs; ++c) {
        if (now.discards[c] <= before.discards[c]) continue;
        Bytes th(thrown::BYTES, 0);
        PutWord(th, thrown::CHAIR, uint32_t(c));
        PutWord(th, thrown::TILE, uint32_t(tb.Discards(c).back()));
        if (now.phase == RoundPhase::CLAIM_WINDOW && now.windowChair == c)
            for (int k = 0; k < kChairs; ++k) PutWord(th, thrown::CLAIM_FLAGS + 4 * size_t(k), ClaimFlags(r.PendingOptions(k)));
        NotifyTable(t, NTF_CARDS_THROWN, th);
    }
    // Melds.
    for (int c = 0; c < kChairs; ++c)
        for (int l = 0; l < MELD_LIST_COUNT; ++l) {
            if (now.melds[c][l] <= before.melds[c][l]) continue;
            const TableMeld& m = tb.Melds(c, l).back();
            if (l == MELDS_PENG || l == MELDS_CHI) {
                Bytes a(claim_announced::BYTES, 0);
                PutWord(a, claim_announced::CHAIR, uint32_t(c));
                NotifyTable(t, l == MELDS_PENG ? NTF_PENG : NTF_CHI, a);
            }
            const uint32_t id = l == MELDS_PENG ? NTF_PENG_LAID
                                : l == MELDS_CHI ? NTF_CHI_LAID
                                : l == MELDS_EXPOSED_GANG ? NTF_GANG_LAID
                                : l == MELDS_CONCEALED_GANG ? NTF_CONCEALED_GANG_LAID
                                                             : NTF_ADDED_GANG_LAID;
            if (l != MELDS_CONCEALED_GANG) {
                NotifyTable(t, id, MeldLaid(m, l, c, true));
                continue;
            }
            // The three hidden tiles of a concealed gang go to the melder only.
            const Bytes hidden = MeldLaid(m, l, c, false);
            for (int k = 0; k < kChairs; ++k)
                if (t.seats[k].conn) Notify(*t.seats[k].conn, id, k == c ? MeldLaid(m, l, c, true) : hidden);
            for (Conn* looker : t.lookers) Notify(*looker, id, hidden);
        }
    // Wins.
    for (int c = 0; c < kChairs; ++c) {
        if (IsWinKind(before.outKind[c]) || !IsWinKind(now.outKind[c])) continue;
        Bytes w(win::BYTES, 0);
        PutWord(w, win::EVENT, win::EVENT_WIN);
        PutWord(w, win::WINNER, uint32_t(c));
        PutWord(w, win::LOSER, uint32_t(now.outKind[c] == OUT_SELF_DRAWN ? -1 : before.windowChair));
        PutWord(w, win::KIND, uint32_t(now.outKind[c]));
        PutWord(w, win::TILE, uint32_t(tb.m_winTile[c]));
        for (int k = 0; k < 64; ++k) PutWord(w, win::FORBIDDEN + 4 * size_t(k), uint32_t(-1));
        NotifyTable(t, NTF_WIN, w);
    }
    // A gang that opened a robbing window.
    if (now.phase == RoundPhase::ROB_WINDOW && before.phase != RoundPhase::ROB_WINDOW) {
        Bytes g(gang_announced::BYTES, 0);
        PutWord(g, gang_announced::CHAIR, uint32_t(now.windowChair));
        PutWord(g, gang_announced::ROB_CHAIR, uint32_t(now.windowChair));
        PutWord(g, gang_announced::TILE, uint32_t(now.windowTile));
        PutWord(g, gang_announced::KIND, 2);
        for (int k = 0; k < kChairs; ++k) PutWord(g, gang_announced::CLAIM_FLAGS + 4 * size_t(k), ClaimFlags(r.PendingOptions(k)));
        NotifyTable(t, NTF_GANG, g);
    }
    // A draw: the tile only to its drawer.
    if (now.phase == RoundPhase::OWN_TURN && now.drawn >= 0 && now.drawn != before.drawn) {
        Bytes d(caught::BYTES, 0);
        PutWord(d, caught::CHAIR, uint32_t(now.current));
        PutWord(d, caught::WALL_POSITION, uint32_t(WallPosition(tb, now.drawn)));
        PutWord(d, caught::FACE_DOWN_POSITION, uint32_t(-1));
        for (int c = 0; c < kChairs; ++c) {
            if (!t.seats[c].conn) continue;
            PutWord(d, caught::TILE, uint32_t(c == now.current ? now.drawn : -1));
            Notify(*t.seats[c].conn, NTF_CARD_CAUGHT, d);
        }
        PutWord(d, caught::TILE, uint32_t(-1));
        for (Conn* l : t.lookers) Notify(*l, NTF_CARD_CAUGHT, d);
    }
    if (now.phase == RoundPhase::ENDED) FinishRound(t);
}

void GameServer::FinishRound(Table& t) {
    KwzpRoundDriver& r = *t.round;
    t.playing = false;
    t.deadline = t.robotAt = 0;
    const std::vector<int32_t>& words = r.Result();
    Bytes result(words.size() * 4, 0);
    for (size_t i = 0; i < words.size(); ++i) PutWord(result, 4 * i, uint32_t(words[i]));

    SettledRound settled;
    settled.table = t.number;
    settled.round = ++t.rounds;
    settled.result = result;
    std::vector<RoundEntry> entries;
    using namespace table_record;
    for (int c = 0; c < kChairs; ++c) {
        Seat& s = t.seats[c];
        const int32_t delta = words.size() > size_t(RESULT_SILVER_DELTA + c) ? words[size_t(RESULT_SILVER_DELTA + c)] : 0;
        const int64_t before = words.size() > size_t(RESULT_SILVER_BEFORE + c) ? words[size_t(RESULT_SILVER_BEFORE + c)] : 0;
        const int64_t after = std::max<int64_t>(0, before + delta);
        settled.userIds[c] = s.userId;
        settled.silverDelta[c] = delta;
        settled.silverAfter[c] = after;
        if (s.kind == SEAT_HUMAN) {
            RoundEntry e;
            e.userId = s.userId;
            e.silverDelta = delta;
            e.scoreDelta = words.size() > size_t(RESULT_SCORE_DELTA + c) ? words[size_t(RESULT_SCORE_DELTA + c)] : 0;
            e.silverAfter = after;
            entries.push_back(e);
        }
        if (s.user) s.user->silver = int32_t(std::min<int64_t>(after, INT32_MAX));
    }
    if (!entries.empty() && !m_store.RecordRound(t.number, settled.round, entries))
        std::fprintf(stderr, "kwzp_server: table %d: the round's settlement was not stored\n", t.number);
    NotifyTable(t, NTF_ROUND_RESULT, result);
    {
        std::lock_guard<std::mutex> g(m_statsLock);
        ++m_stats.roundsPlayed;
        ++m_roundsAt[size_t(t.number)];
        if (!t.robotTable) m_settled.push_back(settled);
    }
    // Players whose client left give their chairs back; the others start again themselves.
    bool changed = false;
    for (int c = 0; c < kChairs; ++c) {
        Seat& s = t.seats[c];
        if (s.kind != SEAT_HUMAN) continue;
        if (!s.conn) {
            Bytes left(player_left::BYTES, 0);
            PutWord(left, player_left::USER, s.userId);
            PutWord(left, player_left::CHAIR, uint32_t(c));
            PutWord(left, player_left::TABLE, uint32_t(t.number));
            t.table->RemovePlayer(int32_t(s.userId), 1);
            s = Seat{};
            NotifyTable(t, NTF_PLAYER_LEFT, left);
            changed = true;
        } else {
            s.ready = false;
        }
    }
    bool humans = false;
    for (const Seat& s : t.seats) humans = humans || s.kind == SEAT_HUMAN;
    if (changed && humans && m_options.fillWaitMs >= 0) t.fillAt = NowMs() + uint64_t(m_options.fillWaitMs);
    if (changed && !humans && !t.robotTable) {
        for (int c = 0; c < kChairs; ++c)
            if (t.seats[c].kind == SEAT_ROBOT) {
                t.table->RemovePlayer(int32_t(t.seats[c].userId), 1);
                t.seats[c] = Seat{};
            }
    }
    if (t.robotTable && (m_options.roundsPerTable == 0 || t.rounds < m_options.roundsPerTable)) t.startPending = true;
}

void GameServer::Advance(Table& t) {
    KwzpRobotPlayer& robot = *m_robot;
    KwzpRoundDriver& r = *t.round;
    const uint64_t now = NowMs();
    for (int step = 0; step < kStepsPerTick && t.playing; ++step) {
        if (r.Phase() == RoundPhase::ENDED) {
            FinishRound(t);
            return;
        }
        auto autoPlayed = [&](int chair) {
            const Seat& s = t.seats[chair];
            return s.kind != SEAT_HUMAN || !s.conn;
        };
        auto robotDue = [&]() {
            if (m_options.robotMoveMs <= 0) return true;
            if (t.robotAt == 0) t.robotAt = now + uint64_t(m_options.robotMoveMs);
            if (now < t.robotAt) return false;
            t.robotAt = 0;
            return true;
        };
        const StepView before = Capture(r);
        if (r.Phase() == RoundPhase::OWN_TURN) {
            const int chair = r.CurrentChair();
            if (chair < 0 || chair >= kChairs) return;
            if (!autoPlayed(chair)) {
                if (t.deadline == 0)
                    t.deadline = now + (m_options.turnMs >= 0 ? uint64_t(m_options.turnMs) : t.table->TurnTimeoutMs());
                return;
            }
            if (!robotDue()) return;
            const TurnChoice choice = robot.OnOwnTurn(r, chair);
            int done = 0;
            if (choice.kind == TurnChoice::HU) done = r.DeclareSelfDrawnHu(chair);
            else if (choice.kind == TurnChoice::GANG) done = r.DeclareGang(chair, choice.tile);
            else done = r.Discard(chair, choice.tile);
            if (!done) r.PlayForChair(chair);
            AfterStep(t, before);
            continue;
        }
        int waiting = -1;
        int robotChair = -1;
        for (int c = 0; c < kChairs; ++c) {
            if (r.PendingOptions(c) == 0) continue;
            if (autoPlayed(c)) {
                if (robotChair < 0) robotChair = c;
            } else if (waiting < 0) {
                waiting = c;
            }
        }
        if (robotChair >= 0) {
            if (!robotDue()) return;
            const ClaimAnswer a = robot.OnClaim(r, robotChair, r.PendingOptions(robotChair));
            if (!r.Answer(robotChair, a)) r.Answer(robotChair, ClaimAnswer{});
            AfterStep(t, before);
            continue;
        }
        if (waiting >= 0) {
            if (t.deadline == 0)
                t.deadline = now + (m_options.claimMs >= 0 ? uint64_t(m_options.claimMs) : t.table->ClaimTimeoutMs());
            return;
        }
        return;   // nothing to do (should not happen in a running round)
    }
}

void GameServer::Tick() {
    const uint64_t now = NowMs();
    for (auto& tp : m_tables) {
        Table& t = *tp;
        if (!t.playing && t.fillAt && now >= t.fillAt) {
            t.fillAt = 0;
            SeatRobots(t);
        }
        if (!t.playing && t.startPending) TryStartRound(t);
        if (!t.playing) continue;
        if (t.deadline && now >= t.deadline) {
            // Time is up for the players waited for: played for, as the client's own time-out would.
            {
                std::lock_guard<std::mutex> g(m_statsLock);
                ++m_stats.timeouts;
            }
            KwzpRoundDriver& r = *t.round;
            const StepView before = Capture(r);
            if (r.Phase() == RoundPhase::OWN_TURN) {
                r.PlayForChair(r.CurrentChair());
            } else {
                for (int c = 0; c < kChairs; ++c)
                    if (r.PendingOptions(c)) r.PlayForChair(c);
            }
            AfterStep(t, before);
        }
        Advance(t);
    }
}

// ---------------------------------------------------------------- table actions

void GameServer::TableAction(Event& e) {
    Conn& c = *e.conn;
    Table& t = *m_tables[size_t(c.table)];
    KwzpRoundDriver& r = *t.round;
    const Bytes& d = e.data;
    auto refuse = [&](uint32_t code) { Reply(c, e, code); };
    if (c.lookOn || !t.playing || t.seats[c.chair].conn != &c) {
        refuse(RC_REQUEST_FAILED);
        return;
    }
    const int chair = c.chair;
    const bool ownTurn = r.Phase() == RoundPhase::OWN_TURN && r.CurrentChair() == chair;
    const StepView before = Capture(r);
    switch (e.id) {
    case REQ_THROW_CARDS: {
        const int32_t tile = GetInt(d, action::THROW_TILES);
        if (d.size() < action::THROW_MIN_BYTES || GetWord(d, action::THROW_COUNT) != 1 || !ValidTile(tile) || !ownTurn ||
            !r.Discard(chair, tile)) {
            refuse(RC_THROW_REFUSED);
            return;
        }
        Reply(c, e, RC_SUCCESS);
        break;
    }
    case REQ_CATCH_CARD: {
        // The server draws for the chair; the request asks what it drew.
        if (!ownTurn || r.DrawnTile() < 0) {
            refuse(RC_TILE_NOT_AVAILABLE);
            return;
        }
        Bytes out(action::CATCH_REPLY_BYTES, 0);
        PutWord(out, caught::CHAIR, uint32_t(chair));
        PutWord(out, caught::TILE, uint32_t(r.DrawnTile()));
        PutWord(out, caught::WALL_POSITION, uint32_t(WallPosition(*t.table, r.DrawnTile())));
        PutWord(out, caught::FACE_DOWN_POSITION, uint32_t(-1));
        Reply(c, e, RC_SUCCESS, out);
        return;
    }
    case REQ_PENG_CONFIRM: {
        // Follows the chair's REQ_PENG: success once that peng is laid, pending while its window
        // is open, refused when it lost to another claim or none was made.
        Seat& s = t.seats[chair];
        const int32_t tile = GetInt(d, action::CLAIM_TILE);
        if (d.size() < action::CLAIM_MIN_BYTES || s.pengTile < 0 || tile != s.pengTile) {
            refuse(RC_REQUEST_FAILED);
            return;
        }
        if (r.Phase() == RoundPhase::CLAIM_WINDOW && r.WindowTile() == tile) {
            Reply(c, e, RC_CLAIM_PENDING);
            return;
        }
        const std::vector<TableMeld>& pengs = t.table->Melds(chair, MELDS_PENG);
        const bool laid = ownTurn && r.DrawnTile() < 0 && !pengs.empty() && pengs.back().tiles[2] == tile;
        s.pengTile = -1;
        if (!laid) {
            refuse(RC_REQUEST_FAILED);
            return;
        }
        Reply(c, e, RC_SUCCESS);
        return;
    }
    case REQ_HU: {
        int done = 0;
        if (ownTurn) done = r.CanDeclareSelfDrawnHu(chair) && r.DeclareSelfDrawnHu(chair);
        else if (r.PendingOptions(chair) & CLAIM_HU) {
            ClaimAnswer a;
            a.kind = CLAIM_HU;
            done = r.Answer(chair, a);
        }
        if (!done) {
            refuse(RC_REQUEST_FAILED);
            return;
        }
        Reply(c, e, RC_SUCCESS);
        break;
    }
    case REQ_GANG: {
        const int32_t tile = GetInt(d, action::CLAIM_TILE);
        int done = 0;
        if (d.size() >= action::CLAIM_MIN_BYTES && ValidTile(tile)) {
            if (ownTurn) {
                done = r.DeclareGang(chair, tile);
            } else if ((r.PendingOptions(chair) & CLAIM_GANG) && tile == r.WindowTile()) {
                ClaimAnswer a;
                a.kind = CLAIM_GANG;
                done = r.FindClaimTiles(chair, CLAIM_GANG, tile, a.tiles) && r.Answer(chair, a);
            }
        }
        if (!done) {
            refuse(RC_REQUEST_FAILED);
            return;
        }
        Reply(c, e, RC_SUCCESS, Bytes(48, 0));
        break;
    }
    case REQ_PASS:
    case REQ_PENG:
    case REQ_CHI: {
        const int kind = e.id == REQ_PASS ? CLAIM_PASS : e.id == REQ_PENG ? CLAIM_PENG : CLAIM_CHI;
        const int32_t tile = GetInt(d, action::CLAIM_TILE);
        if (d.size() < action::CLAIM_MIN_BYTES || r.PendingOptions(chair) == 0 ||
            (kind != CLAIM_PASS && (tile != r.WindowTile() || !(r.PendingOptions(chair) & kind)))) {
            refuse(RC_REQUEST_FAILED);
            return;
        }
        ClaimAnswer a;
        a.kind = kind;
        if (kind != CLAIM_PASS) {
            const int32_t own0 = GetInt(d, action::CLAIM_OWN), own1 = GetInt(d, action::CLAIM_OWN + 4);
            if (ValidTile(own0) && ValidTile(own1)) {
                a.tiles[0] = own0;
                a.tiles[1] = own1;
            } else if (!r.FindClaimTiles(chair, kind, tile, a.tiles)) {
                refuse(RC_REQUEST_FAILED);
                return;
            }
        }
        if (!r.Answer(chair, a)) {
            refuse(RC_REQUEST_FAILED);
            return;
        }
        if (kind == CLAIM_PENG) t.seats[chair].pengTile = tile;
        Reply(c, e, RC_SUCCESS);
        break;
    }
    default: refuse(RC_UNSUPPORTED); return;
    }
    AfterStep(t, before);
    Advance(t);
}

// ---------------------------------------------------------------- safe box and subsidies

void GameServer::SafeBox(Event& e) {
    Conn& c = *e.conn;
    const Bytes& d = e.data;
    if (GetWord(d, safebox::USER) != c.userId) {
        Reply(c, e, RC_INVALID_PARAM);
        return;
    }
    Account a;
    if (!m_store.Get(c.userId, &a)) {
        Reply(c, e, RC_OBJECT_NOT_EXIST);
        return;
    }
    if (e.id == REQ_OPEN_SAFEBOX) {
        if (d.size() < safebox::QUERY_BYTES || c.lookOn) {
            Reply(c, e, RC_INVALID_PARAM);
            return;
        }
        Bytes out(safebox::OPEN_REPLY_WORDS * 4, 0);
        PutWord(out, 4, uint32_t(std::min<int64_t>(a.safeBox, INT32_MAX)));
        PutWord(out, 8, uint32_t(std::min<int64_t>(a.silver, INT32_MAX)));
        Reply(c, e, RC_SUCCESS, out);
        return;
    }
    if (e.id == REQ_QUERY_PROTECT_PWD) {
        Reply(c, e, RC_PROTECT_NONE);   // no protection password: the take needs no proof
        return;
    }
    const bool take = e.id == REQ_TAKE_SILVER;
    const int32_t amount = GetInt(d, safebox::AMOUNT);
    const uint32_t direction = GetWord(d, safebox::DIRECTION);
    if (d.size() < safebox::TRANSFER_BYTES || amount <= 0 || c.lookOn ||
        direction != (take ? safebox::DIRECTION_TAKE : safebox::DIRECTION_SAVE)) {
        Reply(c, e, RC_INVALID_PARAM);
        return;
    }
    Table& t = *m_tables[size_t(c.table)];
    Seat& s = t.seats[c.chair];
    if (t.playing) {
        Reply(c, e, RC_PLAYING_NO_TRANSFER);
        return;
    }
    if (s.ready) {
        Reply(c, e, RC_READY_NO_TRANSFER);
        return;
    }
    Account after;
    switch (m_store.Transfer(c.userId, amount, take, &after)) {
    case TransferResult::Done: break;
    case TransferResult::NotEnough: Reply(c, e, RC_NOT_ENOUGH_SILVER); return;
    case TransferResult::NoAccount: Reply(c, e, RC_OBJECT_NOT_EXIST); return;
    default: Reply(c, e, RC_REQUEST_FAILED); return;
    }
    if (s.user) s.user->silver = int32_t(std::min<int64_t>(after.silver, INT32_MAX));
    Reply(c, e, RC_SUCCESS);
    Bytes silver(seat_silver::BYTES, 0);
    PutWord(silver, seat_silver::CHAIR, uint32_t(c.chair));
    PutWord(silver, seat_silver::VALID, 1);
    PutWord(silver, seat_silver::USER, c.userId);
    PutWord(silver, seat_silver::SILVER, uint32_t(std::min<int64_t>(after.silver, INT32_MAX)));
    NotifyTable(t, NTF_SEAT_SILVER, silver);
}

void GameServer::Subsidy(Event& e) {
    Conn& c = *e.conn;
    const Bytes& d = e.data;
    if (e.id == REQ_TAKE_SILVER_AWARD) {
        // Awards come from the platform's campaigns, which a local server does not run.
        if (d.size() < subsidy::AWARD_BYTES || GetWord(d, subsidy::AWARD_USER) != c.userId ||
            GetInt(d, subsidy::AWARD_AMOUNT) < 0) {
            Reply(c, e, RC_INVALID_PARAM);
            return;
        }
        Reply(c, e, RC_FEATURE_UNSUPPORTED);
        return;
    }
    if (GetWord(d, identity::USER) != c.userId) {
        Reply(c, e, RC_INVALID_PARAM);
        return;
    }
    if (e.id == REQ_GET_DIBAO_CONFIG) {
        Bytes out(subsidy::CONFIG_REPLY_WORDS * 4, 0);
        PutWord(out, 0, uint32_t(kSubsidyBelow));
        PutWord(out, 4, uint32_t(kSubsidyAmount));
        Reply(c, e, RC_SUCCESS, out);
        return;
    }
    const uint32_t kind = GetWord(d, subsidy::TAKE_KIND);
    const size_t need = e.id == REQ_TAKE_DIBAO ? subsidy::TAKE_BYTES : subsidy::TAKE_EX_BYTES;
    if (d.size() < need || kind > 1 || c.lookOn) {
        Reply(c, e, RC_INVALID_PARAM);
        return;
    }
    Table& t = *m_tables[size_t(c.table)];
    if (t.playing) {
        Reply(c, e, RC_PLAYING_NO_TRANSFER);
        return;
    }
    Account a;
    if (!m_store.Get(c.userId, &a) || a.silver + a.safeBox >= kSubsidyBelow) {
        Reply(c, e, RC_REQUEST_FAILED);
        return;
    }
    Account after;
    if (!m_store.AddSilver(c.userId, kSubsidyAmount, &after)) {
        Reply(c, e, RC_REQUEST_FAILED);
        return;
    }
    if (t.seats[c.chair].user) t.seats[c.chair].user->silver = int32_t(std::min<int64_t>(after.silver, INT32_MAX));
    Reply(c, e, RC_SUCCESS, Words({uint32_t(kSubsidyAmount)}));
}

}  // namespace srv
