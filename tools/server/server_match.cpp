#include "tools/server/server_match.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "rules/tables/game_table_records.h"
#include "tools/server/server_tables.h"

namespace srv {

namespace {

// The players that go on after a stage that started with `starters`: none after the last table,
// else half of them in whole tables, at least one table.
int StageAdvance(int starters) {
    if (starters <= kChairs) return 0;
    return std::max(kChairs, starters / 2 / kChairs * kChairs);
}

bool ParseAwards(const std::string& text, std::vector<int64_t>* out) {
    out->clear();
    size_t at = 0;
    while (at <= text.size() && !text.empty()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string part = text.substr(at, comma - at);
        char* end = nullptr;
        const long long v = std::strtoll(part.c_str(), &end, 10);
        if (part.empty() || *end || v < 0 || v > 100000000) return false;
        out->push_back(v);
        at = comma + 1;
    }
    return true;
}

Bytes TextRecord(size_t at, size_t field, const std::string& text) {
    Bytes b(at + field, 0);
    PutText(b, at, field, text);
    return b;
}

}  // namespace

void GameServer::MatchRequest(Event& e) {
    if (m_match) {
        m_match->Request(e);
        return;
    }
    Reply(*e.conn, e, e.conn->entered ? RC_UNSUPPORTED : RC_OBJECT_NOT_EXIST);
}

int64_t GameServer::Match::NowWallMs() const {
    // The wall clock: the start survives a restart of the server.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool GameServer::Match::Open(const std::string& dbPath) {
    const ServerOptions& o = s.m_options;
    if (!ParseAwards(o.matchAwards, &awards)) {
        s.m_error = "match: the awards are not a list of amounts: " + o.matchAwards;
        return false;
    }
    if (o.matchPlayers < kChairs || o.matchPlayers % kChairs != 0) {
        s.m_error = "match: the players must be a multiple of 4";
        return false;
    }
    if (!store.Open(dbPath)) {
        s.m_error = "match database: " + store.Error();
        return false;
    }
    // The match tables follow the room's tables; no player sits down at them from the room.
    const int count = o.matchPlayers / kChairs;
    for (int i = 0; i < count; ++i) {
        auto t = std::make_unique<Table>();
        t->number = int(s.m_tables.size());
        t->table = std::make_unique<ServerTable>(t->number, o.ruleFlags);
        t->table->SetDeal(s.m_deal.get());
        t->table->SeedRandom(TableSeed(s.m_seed, t->number));
        t->round = std::make_unique<KwzpRoundDriver>(*t->table);
        t->robotTable = true;
        t->match = true;
        tables.push_back(t->number);
        s.m_tables.push_back(std::move(t));
    }
    {
        std::lock_guard<std::mutex> g(s.m_statsLock);
        s.m_roundsAt.resize(s.m_tables.size(), 0);
    }
    if (!store.Load(o.matchId, NowWallMs() + int64_t(o.matchCountdownS) * 1000, &run, &entries)) {
        s.m_error = "match database: " + store.Error();
        return false;
    }
    // A match that was running goes on after the pause: its players' clients come back first.
    if (run.phase == MATCH_PLAYING) pauseUntil = NowMs() + uint64_t(std::max(0, o.matchPauseMs));
    return true;
}

// ---------------------------------------------------------------- records

MatchEntry* GameServer::Match::Find(uint32_t userId) {
    for (MatchEntry& e : entries)
        if (e.userId == userId) return &e;
    return nullptr;
}

bool GameServer::Match::Knows(const Conn& c) const {
    auto it = conns.find(c.userId);
    return it != conns.end() && it->second == &c;
}

bool GameServer::Match::StillPlaying(uint32_t userId) {
    const MatchEntry* e = Find(userId);
    return e && e->state == ENTRY_IN && e->rank == 0;
}

int GameServer::Match::StageRounds() const { return std::max(1, s.m_options.matchRounds); }

bool GameServer::Match::Holds(uint32_t userId) { return run.phase == MATCH_PLAYING && StillPlaying(userId); }

bool GameServer::Match::StagePlayed(uint32_t userId) {
    const MatchEntry* e = Find(userId);
    if (!e) return false;
    for (const Slot& slot : slots) {
        if (std::find(slot.users.begin(), slot.users.end(), userId) == slot.users.end()) continue;
        // A round that ended before the match has counted it is played too.
        const Table& t = *s.m_tables[size_t(slot.table)];
        const int ended = !slot.done && !t.playing && t.rounds > slot.roundsSeen ? 1 : 0;
        return slot.done || e->stageRounds + ended >= StageRounds();
    }
    return false;
}

void GameServer::Match::LetGo(Conn& old) {
    if (old.entered && old.table >= 0) {
        Table& t = *s.m_tables[size_t(old.table)];
        // The match chair passes to the new connection as it is; anywhere else the old one leaves.
        if (!t.match || old.lookOn || old.chair < 0)
            s.Leave(old);
        else if (t.seats[old.chair].conn == &old)
            t.seats[old.chair].conn = nullptr;
    }
    old.entered = false;
    old.table = old.chair = -1;
    for (auto it = s.m_users.begin(); it != s.m_users.end();)
        it = it->second == &old ? s.m_users.erase(it) : std::next(it);
    s.ShutConnection(old);
}

std::vector<MatchEntry*> GameServer::Match::Ordered() {
    std::vector<MatchEntry*> v;
    for (MatchEntry& e : entries) v.push_back(&e);
    std::stable_sort(v.begin(), v.end(), [](const MatchEntry* a, const MatchEntry* b) {
        const bool aIn = a->state == ENTRY_IN && a->rank == 0, bIn = b->state == ENTRY_IN && b->rank == 0;
        if (aIn != bIn) return aIn;
        if (aIn) return a->points != b->points ? a->points > b->points : a->seq < b->seq;
        const int ar = a->rank > 0 ? a->rank : INT32_MAX, br = b->rank > 0 ? b->rank : INT32_MAX;
        if (ar != br) return ar < br;
        if (a->outStage != b->outStage) return a->outStage > b->outStage;
        return a->points != b->points ? a->points > b->points : a->seq < b->seq;
    });
    return v;
}

int GameServer::Match::SignedUp() const { return int(entries.size()); }

int GameServer::Match::StillIn() const {
    int n = 0;
    for (const MatchEntry& e : entries) n += e.state == ENTRY_IN && e.rank == 0;
    return n;
}

int GameServer::Match::Advancing() const {
    int starters = 0;
    for (const MatchEntry& e : entries) starters += e.slot >= 0;
    return StageAdvance(starters);
}

int64_t GameServer::Match::AwardFor(int rank) const {
    return rank >= 1 && size_t(rank) <= awards.size() ? awards[size_t(rank - 1)] : 0;
}

GameServer::Match::Standing GameServer::Match::StandingOf(const MatchEntry& e, const RoundCounts& rounds) const {
    Standing st;
    Account a;
    if (!e.robot && s.m_store.Get(e.userId, &a)) {
        st.levelScore = std::max<int32_t>(0, a.score);
        st.level = LevelOfScore(a.score);
        st.nextTarget = (st.level + 1) * kLevelScoreStep;
        st.totalWon = a.won;
        st.totalLost = a.lost;
        st.totalDrawn = a.drawn;
    }
    if (auto it = rounds.find(e.userId); it != rounds.end()) {
        st.won = it->second[0];
        st.lost = it->second[1];
        st.drawn = it->second[2];
    }
    // Match rounds are not settled into the account: the overall record counts them here.
    st.totalWon += st.won;
    st.totalLost += st.lost;
    st.totalDrawn += st.drawn;
    return st;
}

int32_t GameServer::Match::RoundsPlayed(uint32_t userId) const {
    const auto it = results.find(userId);
    return it == results.end() ? 0 : it->second[0] + it->second[1] + it->second[2];
}

Bytes GameServer::Match::PlayerRecord(const MatchEntry& e, int rank) const {
    const Standing st = StandingOf(e);
    Bytes b(match_player::BYTES, 0);
    PutWord(b, match_player::USER, e.userId);
    PutText(b, match_player::NAME, match_player::NAME_BYTES, e.name);
    PutWord(b, match_player::LEVEL, uint32_t(st.level));
    PutWord(b, match_player::LEVEL_SCORE, uint32_t(st.levelScore));
    PutWord(b, match_player::TOTAL_WON, uint32_t(st.totalWon));
    PutWord(b, match_player::TOTAL_LOST, uint32_t(st.totalLost));
    PutWord(b, match_player::TOTAL_DRAWN, uint32_t(st.totalDrawn));
    PutWord(b, match_player::RANK, uint32_t(rank));
    PutWord(b, match_player::POINTS, uint32_t(int32_t(e.points)));
    // The chairs of a match table hold a fixed stake; the points are what they won of it.
    PutWord(b, match_player::SILVER, uint32_t(SilverWord(kRobotSilver + e.points)));
    PutWord(b, match_player::WON, uint32_t(st.won));
    PutWord(b, match_player::LOST, uint32_t(st.lost));
    PutWord(b, match_player::DRAWN, uint32_t(st.drawn));
    PutWord(b, match_player::PLAYED, uint32_t(RoundsPlayed(e.userId)));
    PutWord(b, match_player::NEXT_TARGET, uint32_t(st.nextTarget));
    return b;
}

Bytes GameServer::Match::CardRecord(const MatchEntry& e, const RoundCounts& rounds) const {
    const Standing st = StandingOf(e, rounds);
    Bytes b(match_card::BYTES, 0);
    PutWord(b, match_card::USER, e.userId);
    PutText(b, match_card::NAME, match_card::NAME_BYTES, e.name);
    PutWord(b, match_card::LEVEL, uint32_t(st.level));
    PutWord(b, match_card::LEVEL_SCORE, uint32_t(st.levelScore));
    PutWord(b, match_card::NEXT_TARGET, uint32_t(st.nextTarget));
    PutWord(b, match_card::TOTAL_WON, uint32_t(st.totalWon));
    PutWord(b, match_card::TOTAL_LOST, uint32_t(st.totalLost));
    PutWord(b, match_card::TOTAL_DRAWN, uint32_t(st.totalDrawn));
    PutWord(b, match_card::WON, uint32_t(st.won));
    PutWord(b, match_card::LOST, uint32_t(st.lost));
    PutWord(b, match_card::DRAWN, uint32_t(st.drawn));
    return b;
}

Bytes GameServer::Match::TableRecord(const Slot& slot) const {
    Bytes b(match_table::HEAD_BYTES, 0);
    PutWord(b, match_table::ROOM, uint32_t(roomId));
    PutWord(b, match_table::MATCH, uint32_t(run.matchId));
    PutWord(b, match_table::TABLE, uint32_t(slot.table));
    PutWord(b, match_table::COUNT, uint32_t(slot.users.size()));
    PutWord(b, match_table::ROUND, uint32_t(run.stage));
    for (uint32_t user : slot.users) {
        for (const MatchEntry& e : entries)
            if (e.userId == user) {
                const Bytes p = PlayerRecord(e, e.rank);
                b.insert(b.end(), p.begin(), p.end());
            }
    }
    return b;
}

Bytes GameServer::Match::RankingRecord() {
    const std::vector<MatchEntry*> order = Ordered();
    const size_t n = std::min(order.size(), ranking::kMaxEntries);
    Bytes b(ranking::HEAD_BYTES + n * ranking::ENTRY_BYTES, 0);
    PutWord(b, ranking::COUNT, uint32_t(n));
    PutWord(b, ranking::STILL_IN, uint32_t(StillIn()));
    for (size_t i = 0; i < n; ++i) {
        const MatchEntry& e = *order[i];
        const size_t at = ranking::HEAD_BYTES + i * ranking::ENTRY_BYTES;
        PutWord(b, at + ranking::USER, e.userId);
        PutWord(b, at + ranking::POINTS, uint32_t(int32_t(e.points)));
        PutWord(b, at + ranking::RANK, uint32_t(i + 1));
        PutWord(b, at + ranking::STATE, uint32_t(e.state));
        PutWord(b, at + ranking::OUT, e.state != ENTRY_IN ? 1 : 0);
        PutText(b, at + ranking::NAME, ranking::NAME_BYTES, e.name);
    }
    return b;
}

void GameServer::Match::NotifyUser(uint32_t userId, uint32_t id, const Bytes& data) {
    auto it = conns.find(userId);
    if (it != conns.end() && !it->second->dead) s.Notify(*it->second, id, data);
}

void GameServer::Match::NotifyAll(uint32_t id, const Bytes& data) {
    for (auto& [user, conn] : conns)
        if (!conn->dead) s.Notify(*conn, id, data);
}

void GameServer::Match::Notice(uint32_t userId, const std::string& text) {
    NotifyUser(userId, NTF_MATCH_NOTICE, TextRecord(kMatchNoticeAt, kMatchNoticeBytes, text));
}

void GameServer::Match::Fail(Event& e, uint32_t code, uint32_t ntf, const std::string& reason) {
    s.Reply(*e.conn, e, code);
    s.Notify(*e.conn, ntf, TextRecord(kMatchReasonAt, kMatchReasonBytes, reason));
}

int32_t MatchDuanPoints(int rank, int players) { return rank < 1 ? 0 : 5 * std::max(1, players - rank + 1); }

int32_t GameServer::Match::DuanFor(int rank) const { return MatchDuanPoints(rank, static_cast<int>(entries.size())); }

int32_t MatchTickets(int rank) { return rank >= 1 && rank <= 3 ? 4 - rank : 0; }

void GameServer::Match::SendResult(const MatchEntry& e) {
    Bytes end = Words({uint32_t(run.matchId), uint32_t(run.run), uint32_t(e.rank), uint32_t(int32_t(e.points))});
    end.resize(40, 0);
    NotifyUser(e.userId, NTF_MATCH_END, end);
    Bytes r(match_result::BYTES, 0);
    PutWord(r, match_result::USER, e.userId);
    PutWord(r, match_result::VALUE, uint32_t(e.state));
    PutWord(r, match_result::RANK, uint32_t(e.rank));
    PutWord(r, match_result::SILVER, uint32_t(SilverWord(e.award)));
    PutWord(r, match_result::DUAN, uint32_t(DuanFor(e.rank)));
    PutWord(r, match_result::TICKETS, uint32_t(e.state == ENTRY_GAVE_UP ? 0 : MatchTickets(e.rank)));
    // The client keeps these in the player's record, which draws its card: read after the place's
    // 段位分 is credited.
    const Standing st = StandingOf(e);
    PutWord(r, match_result::LEVEL, uint32_t(st.level));
    PutWord(r, match_result::LEVEL_SCORE, uint32_t(st.levelScore));
    PutWord(r, match_result::NEXT_TARGET, uint32_t(st.nextTarget));
    if (e.award > 0) {
        PutWord(r, match_result::AWARD_ID, uint32_t(e.rank));
        PutText(r, match_result::TEXT, match_result::TEXT_BYTES,
                "第" + std::to_string(e.rank) + "名奖励" + std::to_string(e.award) + "两银子");
    }
    NotifyUser(e.userId, NTF_MATCH_RESULT, r);
}

// ---------------------------------------------------------------- requests

void GameServer::Match::Request(Event& e) {
    switch (e.id) {
    case REQ_ENTER_MATCH:
        Enter(e);
        break;
    case REQ_MATCH_SIGNUP:
        SignUp(e);
        break;
    case REQ_MATCH_GIVEUP:
        GiveUp(e);
        break;
    case REQ_PLAYER_DETAIL:
        PlayerDetail(e);
        break;
    default:  // the round and begin acknowledgements: the match does not wait for them
        break;
    }
}

void GameServer::Match::Closed(Conn& c) {
    for (auto it = conns.begin(); it != conns.end();) it = it->second == &c ? conns.erase(it) : std::next(it);
}

void GameServer::Match::Enter(Event& e) {
    Conn& c = *e.conn;
    const Bytes& d = e.data;
    const uint32_t userId = GetWord(d, enter_match::USER);
    if (d.size() < enter_match::BYTES || userId == 0 || userId >= kRobotIdBase) {
        s.Reply(c, e, RC_INVALID_PARAM);
        return;
    }
    // The client knows the match id only from a table arrangement: 0 asks for the room's match.
    const uint32_t matchId = GetWord(d, enter_match::MATCH);
    if (matchId != 0 && matchId != uint32_t(run.matchId)) {
        s.Reply(c, e, RC_OBJECT_NOT_EXIST);
        return;
    }
    if (c.userId != 0 && c.userId != userId) {
        s.Reply(c, e, RC_AUTH_FAILED);  // the connection is another user's
        return;
    }
    if (c.entered) {
        s.Reply(c, e, RC_OBJECT_EXISTS);
        return;
    }
    Account account;
    if (!s.m_store.GetOrCreate(userId, "玩家" + std::to_string(userId), s.m_options.startSilver,
                               s.m_options.startSafeBox, &account)) {
        s.Reply(c, e, RC_REQUEST_FAILED);
        return;
    }
    c.userId = userId;
    // A client that comes back replaces its old connection (a half-open one too): that one is let
    // go, and the chair it held is the new one's.
    if (auto old = conns.find(userId); old != conns.end() && old->second != &c) LetGo(*old->second);
    conns[userId] = &c;
    roomId = GetInt(d, enter_match::ROOM);
    const MatchEntry* entry = Find(userId);
    if (!entry) {
        s.Reply(c, e, run.phase == MATCH_SIGNUP ? RC_MATCH_NO_SIGNUP : RC_MATCH_LATE);
        return;
    }
    if (entry->state != ENTRY_IN || entry->rank != 0) {
        s.Reply(c, e, entry->state == ENTRY_IN ? RC_MATCH_ENDED : RC_MATCH_WASHOUT);
        return;
    }
    Bytes reply = PlayerRecord(*entry, 0);
    reply.resize(match_entered::BYTES, 0);
    const bool waiting = run.phase == MATCH_SIGNUP;
    PutWord(reply, match_entered::STATE_WORD, waiting ? match_entered::STATE_WAITING : match_entered::STATE_STARTED);
    // Before the start the seconds to it; once it runs minus the seconds it has run (at least
    // one), from which a client that comes back sets its match clock going on.
    const int64_t left = std::max<int64_t>(0, (run.startAtMs - NowWallMs() + 999) / 1000);
    const int64_t elapsed = std::max<int64_t>(1, (NowWallMs() - run.startAtMs) / 1000);
    PutWord(reply, match_entered::SECONDS, waiting ? uint32_t(left) : uint32_t(int32_t(-elapsed)));
    PutWord(reply, match_entered::SIGNED_UP, uint32_t(SignedUp()));
    PutWord(reply, match_entered::NEXT_TARGET, uint32_t(StandingOf(*entry).nextTarget));
    s.Reply(c, e, RC_MATCH_ENTERED, reply);
    if (!waiting) {
        s.Notify(c, NTF_MATCH_RANKING, RankingRecord());
        Rejoin(c, userId);
    }
}

// A player whose client comes back while its table plays its stage takes its chair again, in a
// round or while a round's result is read: the arrangement brings the client to the table, and
// mid-round the table's snapshot (with its own hand) restores the round. After its stage's last
// round it sits nowhere until the next stage's arrangement.
void GameServer::Match::Rejoin(Conn& c, uint32_t userId) {
    if (c.entered) return;
    for (Slot& slot : slots) {
        if (slot.done) continue;
        Table& t = *s.m_tables[size_t(slot.table)];
        for (int chair = 0; chair < kChairs; ++chair) {
            Seat& seat = t.seats[chair];
            if (seat.kind != SEAT_HUMAN || seat.userId != userId || seat.conn) continue;
            seat.conn = &c;
            seat.lateAsks = 0;
            c.entered = true;
            c.table = t.number;
            c.chair = chair;
            c.lookOn = false;
            s.m_users[userId] = &c;
            s.Notify(c, NTF_MATCH_ROUND, TableRecord(slot));
            if (t.playing) {
                s.Notify(c, NTF_TABLE_STATE, s.SnapshotFor(t, chair));
                s.SendTablePlayers(t, &c);
            }
            s.PlayerBack(t, chair);
            return;
        }
    }
}

void GameServer::Match::SignUp(Event& e) {
    Conn& c = *e.conn;
    const uint32_t userId = GetWord(e.data, match_signup::USER);
    auto it = conns.find(userId);
    // Only the user who entered the match on this connection signs up.
    if (e.data.size() < match_signup::ROOM + 4 || it == conns.end() || it->second != &c) {
        Fail(e, RC_INVALID_PARAM, NTF_SIGNUP_FAILED, "请先进入比赛。");
        return;
    }
    if (run.phase != MATCH_SIGNUP) {
        Fail(e, RC_MATCH_LATE, NTF_SIGNUP_FAILED, "比赛已经开始，不能再报名。");
        return;
    }
    if (Find(userId)) {
        Fail(e, RC_OBJECT_EXISTS, NTF_SIGNUP_FAILED, "您已经报名了。");
        return;
    }
    if (SignedUp() >= s.m_options.matchPlayers) {
        Fail(e, RC_REQUEST_FAILED, NTF_SIGNUP_FAILED, "报名人数已满。");
        return;
    }
    // The round in play counts on the silver the fee would take.
    if (s.SeatedInRunningRound(userId)) {
        Fail(e, RC_GAME_RUNNING, NTF_SIGNUP_FAILED, "您正在牌局中，本局结束后才能报名。");
        return;
    }
    Account account;
    s.m_store.Get(userId, &account);
    const int64_t fee = s.m_options.matchFee;
    switch (store.SignUp(run, userId, account.name, fee)) {
    case SignUpResult::Done:
        break;
    case SignUpResult::Twice:
        Fail(e, RC_OBJECT_EXISTS, NTF_SIGNUP_FAILED, "您已经报名了。");
        return;
    case SignUpResult::NotEnough:
        Fail(e, RC_NOT_ENOUGH_SILVER, NTF_SIGNUP_FAILED, "银两不足，报名需要" + std::to_string(fee) + "两。");
        return;
    default:
        Fail(e, RC_REQUEST_FAILED, NTF_SIGNUP_FAILED, "");
        return;
    }
    store.Entries(run, &entries);
    s.Reply(c, e, RC_SUCCESS);
    s.Notify(c, NTF_SIGNUP_OK, Words({uint32_t(run.matchId)}));
    NotifyAll(NTF_MATCH_SIGNUP_COUNT, Words({uint32_t(run.matchId), uint32_t(run.run), uint32_t(SignedUp())}));
}

void GameServer::Match::GiveUp(Event& e) {
    Conn& c = *e.conn;
    const uint32_t userId = GetWord(e.data, match_signup::USER);
    auto it = conns.find(userId);
    if (e.data.size() < match_signup::ROOM + 4 || it == conns.end() || it->second != &c) {
        Fail(e, RC_INVALID_PARAM, NTF_QUIT_MATCH_FAILED, "请先进入比赛。");
        return;
    }
    const MatchEntry* entry = Find(userId);
    if (!entry || entry->state != ENTRY_IN || entry->rank != 0 || run.phase > MATCH_PLAYING) {
        Fail(e, RC_OBJECT_NOT_EXIST, NTF_QUIT_MATCH_FAILED, "您没有报名，或已经出局。");
        return;
    }
    // Once its rounds of the stage are played, the stage's result is the player's: leaving then
    // gives no place and no award away.
    if (run.phase == MATCH_PLAYING && StagePlayed(userId)) {
        Fail(e, RC_REQUEST_FAILED, NTF_QUIT_MATCH_FAILED, "本轮对局已经打完，名次按成绩计算。");
        return;
    }
    // Before the start the fee comes back; after it the player is out (its chair is played for).
    const bool done = run.phase == MATCH_SIGNUP ? store.Withdraw(run, userId) : store.GiveUp(run, userId, run.stage);
    if (!done) {
        Fail(e, RC_REQUEST_FAILED, NTF_QUIT_MATCH_FAILED, "");
        return;
    }
    const bool before = run.phase == MATCH_SIGNUP;
    store.Entries(run, &entries);
    s.Reply(c, e, RC_SUCCESS);
    s.Notify(c, NTF_QUIT_MATCH_OK, Words({uint32_t(run.matchId)}));
    if (before)
        NotifyAll(NTF_MATCH_SIGNUP_COUNT, Words({uint32_t(run.matchId), uint32_t(run.run), uint32_t(SignedUp())}));
    else
        NotifyAll(NTF_MATCH_RANKING, RankingRecord());
}

// The client asks for a player's details while it shows the player's card (after a match result
// too): the card comes again as the database holds it. It awaits no reply.
void GameServer::Match::PlayerDetail(Event& e) {
    if (e.data.size() < player_detail::BYTES || !Knows(*e.conn)) return;
    const uint32_t userId = GetWord(e.data, player_detail::USER);
    // A run's players are asked for after it ended too, while the next run is open.
    if (const MatchEntry* entry = Find(userId)) {
        s.Notify(*e.conn, NTF_MATCH_PLAYERS, CardRecord(*entry));
        return;
    }
    for (const MatchEntry& ended : endedEntries)
        if (ended.userId == userId) {
            s.Notify(*e.conn, NTF_MATCH_PLAYERS, CardRecord(ended, endedResults));
            return;
        }
}

// ---------------------------------------------------------------- phases

void GameServer::Match::Tick() {
    const uint64_t now = NowMs();
    if (pauseUntil > now) return;
    if (run.phase == MATCH_SIGNUP) {
        if (NowWallMs() >= run.startAtMs) Begin();
        return;
    }
    if (run.phase != MATCH_PLAYING) return;
    if (slots.empty()) {
        StartStage();
        return;
    }
    bool allDone = true;
    for (Slot& slot : slots) {
        Table& t = *s.m_tables[size_t(slot.table)];
        if (!slot.done && !t.playing && t.rounds > slot.roundsSeen) RoundDone(slot);
        if (slot.done || t.playing || now < slot.readUntil) {
            // The last round's result is read first, as at any table: then the next round, the
            // next stage or the match's result.
            allDone = allDone && slot.done && now >= slot.readUntil;
            continue;
        }
        if (slot.nextPending || (!t.startPending && now >= slot.retryAt)) {
            // The stage's next round; or one that did not start (a player left the chair between
            // rounds): the group is seated again, in the arrangement it has.
            slot.nextPending = false;
            ReseatSlot(slot);
        }
        allDone = false;
    }
    if (allDone) CloseStage();
}

void GameServer::Match::Begin() {
    const ServerOptions& o = s.m_options;
    int humans = 0;
    for (const MatchEntry& e : entries) humans += !e.robot;
    if (humans == 0) {
        // Nobody to play for: the countdown starts again.
        if (!store.Postpone(&run, NowWallMs() + int64_t(o.matchCountdownS) * 1000)) pauseUntil = NowMs() + 1000;
        return;
    }
    if (humans < o.matchMinPlayers) {
        if (!store.Cancel(&run)) {
            pauseUntil = NowMs() + 1000;
            return;
        }
        NotifyAll(NTF_MATCH_CANCEL, Words({uint32_t(run.matchId)}));
        OpenNextRun();
        return;
    }
    std::vector<MatchEntry> robots;
    for (int i = SignedUp(); i < o.matchPlayers; ++i) {
        MatchEntry r;
        r.userId = kMatchRobotIdBase + uint32_t(i + 1);
        r.name = "电脑选手" + std::to_string(i + 1);
        r.robot = true;
        robots.push_back(r);
    }
    std::vector<std::pair<uint32_t, int>> first;
    MatchRun next = run;
    const int tableCount = o.matchPlayers / kChairs;
    if (!store.AddRobots(run, robots) || !store.Entries(run, &entries)) {
        pauseUntil = NowMs() + 1000;
        return;
    }
    // Dealt round the tables in sign-up order: the players who signed up first sit apart.
    for (size_t i = 0; i < entries.size(); ++i) first.emplace_back(entries[i].userId, int(i % size_t(tableCount)));
    if (!store.BeginStage(&next, 1, first)) {
        pauseUntil = NowMs() + 1000;
        return;
    }
    run = next;
    store.Entries(run, &entries);
    NotifyAll(NTF_MATCH_SIGNUP_COUNT, Words({uint32_t(run.matchId), uint32_t(run.run), uint32_t(SignedUp())}));
    NotifyAll(NTF_MATCH_BEGIN, Words({uint32_t(run.matchId), uint32_t(run.run), uint32_t(SignedUp())}));
    NotifyAll(NTF_MATCH_RANKING, RankingRecord());
    slots.clear();
    pauseUntil = NowMs() + uint64_t(std::max(0, o.matchPauseMs));
}

void GameServer::Match::StartStage() {
    const int rounds = StageRounds();
    std::map<int, std::vector<const MatchEntry*>> bySlot;
    for (const MatchEntry& e : entries)
        if (e.slot >= 0 && size_t(e.slot) < tables.size()) bySlot[e.slot].push_back(&e);
    slots.clear();
    for (auto& [index, members] : bySlot) {
        Slot slot;
        slot.table = tables[size_t(index)];
        bool played = true;
        for (const MatchEntry* e : members) {
            slot.users.push_back(e->userId);
            played = played && e->stageRounds >= rounds;
        }
        slot.done = played;  // after a restart: the tables that had finished the stage
        if (slot.users.size() == size_t(kChairs)) slots.push_back(slot);
    }
    if (slots.empty()) {
        std::fprintf(stderr, "kwzp_server: match %d: stage %d has no full table\n", run.matchId, run.stage);
        CloseStage();
        return;
    }
    for (Slot& slot : slots)
        if (!slot.done) SeatSlot(slot, true);
    for (Slot& slot : slots)
        for (uint32_t user : slot.users) {
            const MatchEntry* e = Find(user);
            if (e && !e->robot && e->state == ENTRY_IN && !slot.done && Advancing() > 0)
                NotifyUser(user, NTF_MATCH_OUT_FULL, Words({0, 0, uint32_t(Advancing())}));
        }
}

void GameServer::Match::SeatSlot(Slot& slot, bool arrange, const SeatedConns& before) {
    Table& t = *s.m_tables[size_t(slot.table)];
    for (int chair = 0; chair < kChairs && size_t(chair) < slot.users.size(); ++chair) {
        const uint32_t user = slot.users[size_t(chair)];
        const MatchEntry* e = Find(user);
        if (!e) continue;
        if (e->robot) {
            s.SeatPlayer(t, chair, SEAT_ROBOT, user, e->name, 0, kRobotSilver, nullptr);
            continue;
        }
        // A player who gave up, or whose client is away or busy at another table, is played for.
        Conn* conn = nullptr;
        if (auto it = conns.find(user);
            it != conns.end() && !it->second->dead && !it->second->entered && e->state == ENTRY_IN)
            conn = it->second;
        if (!s.SeatPlayer(t, chair, SEAT_HUMAN, user, e->name, 0, kRobotSilver, conn)) continue;
        t.seats[chair].ready = true;
        if (conn) {
            conn->entered = true;
            conn->table = t.number;
            conn->chair = chair;
            conn->lookOn = false;
            s.m_users[user] = conn;
        }
    }
    // The table numbers its next round as its players' records count this run's rounds, so that
    // the round the chat names is the header's. Its score history holds the rounds this group
    // plays here in this stage: what the table played before (another group, a stage or a run
    // before) is not theirs.
    int32_t played = 0;
    for (uint32_t user : slot.users) played = std::max(played, RoundsPlayed(user));
    if (!slot.seated) t.history = ScoreHistory{};
    slot.seated = true;
    t.table->SetRoundCount(played);
    slot.roundsSeen = t.rounds;
    slot.retryAt = NowMs() + 2000;
    t.startPending = true;
    t.matchRoundDue = true;
    // A knock-out round's arrangement comes when it begins: the stage's later rounds are played in
    // it. A client seated at a chair it did not hold in the round before (one back between rounds)
    // is brought to the table by it too.
    const Bytes arrangement = TableRecord(slot);
    for (int chair = 0; chair < kChairs; ++chair)
        if (Conn* conn = t.seats[chair].conn; conn && (arrange || before[size_t(chair)] != conn))
            s.Notify(*conn, NTF_MATCH_ROUND, arrangement);
}

void GameServer::Match::ReseatSlot(Slot& slot) {
    const Table& t = *s.m_tables[size_t(slot.table)];
    SeatedConns before{};
    for (int chair = 0; chair < kChairs; ++chair) before[size_t(chair)] = t.seats[chair].conn;
    ClearSlot(slot);
    SeatSlot(slot, false, before);
}

void GameServer::Match::ClearSlot(Slot& slot) {
    Table& t = *s.m_tables[size_t(slot.table)];
    for (Seat& seat : t.seats) {
        if (seat.kind == SEAT_EMPTY) continue;
        if (Conn* c = seat.conn) {
            c->entered = false;
            c->table = c->chair = -1;
            if (auto it = s.m_users.find(seat.userId); it != s.m_users.end() && it->second == c) s.m_users.erase(it);
        }
        t.table->RemovePlayer(int32_t(seat.userId), 1);
        seat = Seat{};
    }
    t.fillAt = 0;
    t.startPending = false;
    t.matchRoundDue = false;
}

void GameServer::Match::RoundDone(Slot& slot) {
    Table& t = *s.m_tables[size_t(slot.table)];
    const std::vector<int32_t>& words = t.round->Result();
    std::vector<std::pair<uint32_t, int64_t>> deltas;
    for (size_t chair = 0; chair < slot.users.size(); ++chair) {
        const size_t at = size_t(table_record::RESULT_SILVER_DELTA) + chair;
        deltas.emplace_back(slot.users[chair], at < words.size() ? words[at] : 0);
        // Won, lost or drawn by the round's silver result.
        const size_t kind = deltas.back().second > 0 ? 0 : deltas.back().second < 0 ? 1 : 2;
        ++results[slot.users[chair]][kind];
    }
    if (!store.RecordRound(run, deltas))
        std::fprintf(stderr, "kwzp_server: match %d: a round of table %d was not stored\n", run.matchId, t.number);
    store.Entries(run, &entries);
    // The players keep their chairs while they read the result (the card comes when a client
    // asks for it: pushed, it would dock over the next round's table).
    NotifyAll(NTF_MATCH_RANKING, RankingRecord());
    slot.readUntil = NowMs() + uint64_t(std::max(0, s.m_options.readyWaitMs));
    slot.roundsSeen = t.rounds;
    // Meanwhile its computer players wait, not ready, as the players do (the table starts its next
    // round only when the match seats it: matchRoundDue).
    for (Seat& seat : t.seats)
        if (seat.kind == SEAT_ROBOT) seat.ready = false;

    const MatchEntry* first = Find(slot.users.front());
    if (first && first->stageRounds < StageRounds()) {
        slot.nextPending = true;
        return;
    }
    ClearSlot(slot);
    slot.done = true;
    int playing = 0;
    for (const Slot& k : slots) playing += !k.done;
    if (playing == 0) return;
    Bytes left(tables_left::BYTES, 0);
    PutWord(left, tables_left::TABLES, uint32_t(playing));
    PutWord(left, tables_left::ADVANCING, uint32_t(Advancing()));
    for (uint32_t user : slot.users) NotifyUser(user, NTF_MATCH_TABLES_LEFT, left);
}

void GameServer::Match::CloseStage() {
    const ServerOptions& o = s.m_options;
    // The stage's players: those still in by points, then those who gave up in it.
    std::vector<const MatchEntry*> stage;
    for (const MatchEntry& e : entries)
        if (e.slot >= 0) stage.push_back(&e);
    std::stable_sort(stage.begin(), stage.end(), [](const MatchEntry* a, const MatchEntry* b) {
        if ((a->state == ENTRY_IN) != (b->state == ENTRY_IN)) return a->state == ENTRY_IN;
        return a->points != b->points ? a->points > b->points : a->seq < b->seq;
    });
    const int advance = StageAdvance(int(stage.size()));
    const bool last = advance == 0;
    std::vector<MatchPlace> places;
    std::vector<std::pair<uint32_t, int>> nextSlots;
    std::vector<uint32_t> going;
    for (size_t i = 0; i < stage.size(); ++i) {
        const MatchEntry& e = *stage[i];
        if (!last && int(i) < advance && e.state == ENTRY_IN) {
            going.push_back(e.userId);
            continue;
        }
        MatchPlace p;
        p.userId = e.userId;
        p.rank = int(i) + 1;
        p.award = e.state == ENTRY_GAVE_UP ? 0 : AwardFor(p.rank);  // giving up wins no place award
        p.state = last && e.state == ENTRY_IN ? ENTRY_IN : ENTRY_OUT;
        p.duan = DuanFor(p.rank);  // what the result announces
        places.push_back(p);
    }
    // The next stage's tables: dealt in a snake by points, so that the leaders sit apart.
    const int nextTables = std::max<int>(1, int(going.size()) / kChairs);
    for (size_t i = 0; i < going.size(); ++i) {
        const int row = int(i) / nextTables, col = int(i) % nextTables;
        nextSlots.emplace_back(going[i], row % 2 == 0 ? col : nextTables - 1 - col);
    }
    MatchRun next = run;
    if (!store.CloseStage(&next, run.stage, places, last, nextSlots)) {
        std::fprintf(stderr, "kwzp_server: match %d: stage %d could not be closed: %s\n", run.matchId, run.stage,
                     store.Error().c_str());
        pauseUntil = NowMs() + 1000;
        slots.clear();
        return;
    }
    const int closed = run.stage;
    run = next;
    store.Entries(run, &entries);
    slots.clear();
    for (const MatchPlace& p : places) {
        const MatchEntry* e = Find(p.userId);
        if (!e || e->robot) continue;
        if (!last) Notice(e->userId, "很遗憾，您在第" + std::to_string(closed) + "轮被淘汰。");
        // The card again, now that the place's 段位分 is credited; then the result.
        NotifyUser(e->userId, NTF_MATCH_PLAYERS, CardRecord(*e));
        SendResult(*e);
    }
    for (uint32_t user : going) Notice(user, "恭喜您晋级第" + std::to_string(closed + 1) + "轮！");
    NotifyAll(NTF_MATCH_RANKING, RankingRecord());
    if (last) {
        OpenNextRun();
        return;
    }
    pauseUntil = NowMs() + uint64_t(std::max(0, o.matchPauseMs));
}

void GameServer::Match::OpenNextRun() {
    slots.clear();
    endedEntries = std::move(entries);
    endedResults = std::move(results);
    entries.clear();
    results.clear();
    if (!store.Load(s.m_options.matchId, NowWallMs() + int64_t(s.m_options.matchCountdownS) * 1000, &run, &entries))
        std::fprintf(stderr, "kwzp_server: match %d: no next run: %s\n", s.m_options.matchId, store.Error().c_str());
}

}  // namespace srv
