#include "tools/server/server_seating.h"

#include <algorithm>

#include "tools/server/server_match.h"
#include "tools/server/server_tables.h"

namespace srv {

bool GameServer::SeatPlayer(Table& t, int chair, int kind, uint32_t userId, const std::string& name, int32_t score,
                            int32_t silver, Conn* conn) {
    auto user = std::make_unique<TableUser>(int32_t(userId), chair, score, silver);
    TableUser* seated = user.get();
    if (t.table->AddPlayer(std::move(user)) < 0) {
        t.seats[chair] = Seat{};
        return false;
    }
    Seat& s = t.seats[chair];
    s = Seat{};
    s.kind = SeatKind(kind);
    s.userId = userId;
    s.name = name;
    s.conn = conn;
    s.ready = kind == SEAT_ROBOT;  // a computer player is ready at once, a player starts itself
    s.user = seated;
    if (kind == SEAT_HUMAN) {
        // A player seated anywhere is not waited for at a chair it left; the chair is its own now.
        for (auto& other : m_tables)
            for (Table::ChairHold& h : other->holds)
                if (h.userId == userId) h = Table::ChairHold{};
        t.holds[chair] = Table::ChairHold{};
    }
    return true;
}

// The client takes the snapshot reply as "a round is in play" and then leaves the seats to the
// snapshot; between rounds it gets the table's status record, and the seats come by notification.
// The reply only stores the snapshot: the table-state notification after it is what lays the
// round out (hands, wall, clock, an onlooker's ask button) for one who arrives mid-round.
void GameServer::ReplyEntered(Conn& c, const Event& e, Table& t, int viewer) {
    if (t.playing) {
        const Bytes snap = SnapshotFor(t, viewer);
        Reply(c, e, RC_ENTER_TABLE_STATE, snap);
        Notify(c, NTF_TABLE_STATE, snap);
        return;
    }
    Bytes status(size_t(t.table->GetStatusRecordSize()), 0);
    t.table->BuildStatusRecord(status.data(), int(status.size()));
    WriteScoreHistory(t.history, status);
    Reply(c, e, RC_ENTER_TABLE_RECORD, status);
}

Bytes GameServer::SnapshotFor(Table& t, int viewer) {
    Bytes out(size_t(t.table->GetSnapshotSize()), 0);
    // The viewer's own hand is shown to it; nobody else's (an onlooker, viewer -1, sees none).
    t.table->BuildSnapshot(out.data(), int(out.size()), viewer, viewer < 0 ? 1 : 0);
    if (out.size() >= snapshot::TAIL_TILE + 4) PutWord(out, snapshot::TAIL_TILE, uint32_t(-1));
    // The rounds settled here are the server's (as paid and stored), not the rules table's.
    WriteSnapshotScoreHistory(t.history, out);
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
    if ((s.kind == SEAT_HUMAN || (s.kind == SEAT_ROBOT && !t.match)) && m_store.Get(s.userId, &a)) {
        TakeAccountFigures(&f, a);
    } else if (s.user) {
        f.silver = s.user->silver;
        f.score = s.user->score;  // a computer player's totals are the server's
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
    // While its match runs a player's chair is its match chair: no table of the room seats it, nor
    // has it look on.
    if (m_match && m_match->Holds(userId)) {
        Reply(c, e, RC_MATCH_STARTED);
        return;
    }
    // A connection speaks for one user: the match and the tables know it by that user.
    if (c.userId != 0 && c.userId != userId) {
        Reply(c, e, RC_AUTH_FAILED);
        return;
    }
    if (auto it = m_users.find(userId); it != m_users.end() && it->second != &c) {
        Reply(c, e, RC_OBJECT_EXISTS);  // the user is here already on another connection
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

    // A player whose client left mid-round comes back to the chair it left (a match chair only
    // through the match).
    Table* back = nullptr;
    int backChair = -1;
    for (auto& t : m_tables)
        for (int k = 0; k < kChairs && !t->match; ++k)
            if (t->seats[k].kind == SEAT_HUMAN && t->seats[k].userId == userId && !t->seats[k].conn) {
                back = t.get();
                backChair = k;
            }
    if (back && !lookOn) {
        table = back->number;
        chair = backChair;
    } else if (!lookOn) {
        // The chair the user may take between rounds: a computer player's or an empty one, unless
        // it is held for another player; the one held for the user first.
        auto freeChair = [&](const Table& t, int want) {
            if (t.robotTable) return -1;
            auto mayTake = [&](int k) {
                return t.seats[k].kind != SEAT_HUMAN && (t.holds[k].userId == 0 || t.holds[k].userId == userId);
            };
            if (want >= 0) return mayTake(want) ? want : -1;
            for (int k = 0; k < kChairs; ++k)
                if (t.holds[k].userId == userId && mayTake(k)) return k;
            for (int k = 0; k < kChairs; ++k)
                if (t.seats[k].kind == SEAT_EMPTY && mayTake(k)) return k;
            return -1;
        };
        if (table < 0) {
            for (auto& t : m_tables)
                if ((chair = t->playing ? -1 : freeChair(*t, chair < 0 ? -1 : chair)) >= 0) {
                    table = t->number;
                    break;
                }
        } else {
            Table& t = *m_tables[size_t(table)];
            chair = freeChair(t, chair);
            if (chair >= 0 && t.playing) {
                // Free only once the round ends: the user is told so, and a computer player holding
                // the chair for it waits for it then.
                if (t.holds[chair].userId == userId) t.holds[chair].asked = true;
                Reply(c, e, RC_GAME_RUNNING);
                return;
            }
        }
        if (table < 0 || chair < 0) {
            Reply(c, e, RC_OBJECT_EXISTS);  // no free chair there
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
    c.watched = lookOn ? chair : -1;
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
        s.lateAsks = 0;
        ReplyEntered(c, e, t, chair);
        SendTablePlayers(t, &c);
        PlayerBack(t, chair);
        return;
    }
    if (s.kind == SEAT_ROBOT) EmptyChair(t, chair);  // a robot gives its chair to a player between rounds
    if (!SeatPlayer(t, chair, SEAT_HUMAN, userId, account.name, account.score, SilverWord(account.silver), &c)) {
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
        ForgetLookOn(t, c.userId, -1, true);
        NotifyTable(t, NTF_LOOKER_LEFT, Words({c.userId}));
        return;
    }
    Seat& s = t.seats[c.chair];
    if (s.conn != &c) return;
    ForgetLookOn(t, 0, c.chair, true);
    if (t.playing || t.match) {
        // The table goes on: the chair is played for until the round ends. A match chair is its
        // player's for the whole stage, between rounds too: played for if the next round begins
        // before its player is back.
        s.conn = nullptr;
        NotifyTable(t, NTF_PLAYER_OFFLINE, Words({s.userId}));  // the user, not the chair
        if (!t.playing) return;
        t.deadline = 0;
        // A chair whose client left does not declare the opening ting.
        if (t.tingPhase && s.tingChoice == ting::UNDECIDED) {
            s.tingChoice = ting::CHOICE_DECLINE;
            bool open = false;
            for (const Seat& k : t.seats) open = open || k.tingChoice == ting::UNDECIDED;
            if (!open) EndTingPhase(t);
        }
        return;
    }
    const uint32_t leaver = s.userId;
    EmptyChair(t, c.chair);
    bool humans = false;
    for (const Seat& k : t.seats) humans = humans || k.kind == SEAT_HUMAN;
    if (!humans && !t.robotTable) {
        for (int k = 0; k < kChairs; ++k)
            if (t.seats[k].kind == SEAT_ROBOT) {
                t.table->RemovePlayer(int32_t(t.seats[k].userId), 1);
                t.seats[k] = Seat{};
            }
        for (Table::ChairHold& h : t.holds) h = Table::ChairHold{};
        t.fillAt = 0;
    } else if (humans && m_options.fillWaitMs >= 0) {
        // The freed chair is filled after the fill wait like any empty chair; its computer player
        // holds it for the player who left.
        t.fillAt = NowMs() + uint64_t(m_options.fillWaitMs);
        if (!t.robotTable) t.holds[c.chair] = Table::ChairHold{leaver};
    }
}

void GameServer::ChangeTable(Event& e) {
    Conn& c = *e.conn;
    Table& from = *m_tables[size_t(c.table)];
    if (c.lookOn) {
        Reply(c, e, RC_REQUEST_FAILED);
        return;
    }
    // A match chair is left only as the match moves its player.
    if (from.match || (m_match && m_match->Holds(c.userId))) {
        Reply(c, e, RC_MATCH_STARTED);
        return;
    }
    if (from.playing) {
        Reply(c, e, RC_GAME_RUNNING);
        return;
    }
    // The client's button comes back changeTableGapMs after a click: a change sooner than that
    // after the last one is refused.
    const uint64_t now = NowMs();
    if (auto last = m_tableChangedAt.find(c.userId);
        last != m_tableChangedAt.end() && now - last->second < uint64_t(std::max(0, m_options.changeTableGapMs))) {
        Reply(c, e, RC_CHANGE_TABLE_TOO_OFTEN);
        return;
    }
    // The first other table with a free chair that no round holds, nor a player who left it.
    Table* to = nullptr;
    int chair = -1;
    for (auto& t : m_tables) {
        if (t.get() == &from || t->robotTable || t->playing) continue;
        for (int k = 0; k < kChairs && chair < 0; ++k)
            if (t->seats[k].kind == SEAT_EMPTY && t->holds[k].userId == 0) chair = k;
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
    Account a;
    m_store.Get(userId, &a);
    if (!SeatPlayer(*to, chair, SEAT_HUMAN, userId, a.name, a.score, SilverWord(a.silver), &c)) {
        Reply(c, e, RC_REQUEST_FAILED);  // the player is out of every table now, as after a leave
        return;
    }
    c.entered = true;
    c.table = to->number;
    c.chair = chair;
    m_users[userId] = &c;
    m_tableChangedAt[userId] = now;
    Reply(c, e, RC_SUCCESS);
    SendTablePlayers(*to, &c);
    NotifyTable(*to, NTF_PLAYER_ENTERED, BriefOf(*to, chair), chair);
    if (m_options.fillWaitMs >= 0) to->fillAt = NowMs() + uint64_t(m_options.fillWaitMs);
}

void GameServer::SeatRobots(Table& t) {
    for (int c = 0; c < kChairs; ++c) {
        Seat& s = t.seats[c];
        if (s.kind != SEAT_EMPTY) continue;
        const uint32_t id = kRobotIdBase + uint32_t(t.number) * kChairs + uint32_t(c);
        // It comes back with the totals its account row keeps (a restart loses none of them).
        Account a;
        const bool kept = m_store.Get(id, &a);
        if (!SeatPlayer(t, c, SEAT_ROBOT, id, "电脑" + std::to_string(c + 1), kept ? a.score : 0,
                        kept ? SilverWord(a.silver) : kRobotSilver, nullptr))
            continue;
        NotifyTable(t, NTF_PLAYER_ENTERED, BriefOf(t, c), c);
        AnnounceStarted(t, c);
    }
    t.startPending = true;
}

void GameServer::AnnounceStarted(Table& t, int chair) {
    Bytes started(player_started::BYTES, 0);
    PutWord(started, identity::USER, t.seats[chair].userId);  // the identity head of the one who started
    PutWord(started, identity::TABLE, uint32_t(t.number));
    PutWord(started, player_started::CHAIR, uint32_t(chair));
    NotifyTable(t, NTF_PLAYER_STARTED, started);
}

void GameServer::EmptyChair(Table& t, int chair) {
    Seat& s = t.seats[chair];
    Bytes left(player_left::BYTES, 0);
    PutWord(left, player_left::USER, s.userId);
    PutWord(left, player_left::CHAIR, uint32_t(chair));
    PutWord(left, player_left::TABLE, uint32_t(t.number));
    t.table->RemovePlayer(int32_t(s.userId), 1);
    s = Seat{};
    NotifyTable(t, NTF_PLAYER_LEFT, left);
    // The clients start their score pages over when told a player left: the table's history and
    // the round count it is numbered by start over with them, so that every row is its player's.
    // A match table numbers its rounds as the match counts them.
    if (!t.match) {
        t.history = ScoreHistory{};
        t.table->SetRoundCount(0);
    }
}

void GameServer::KeepHeldChairs(Table& t, uint64_t now) {
    if (t.playing) return;
    for (int c = 0; c < kChairs; ++c) {
        Seat& s = t.seats[c];
        Table::ChairHold& h = t.holds[c];
        if (s.kind != SEAT_ROBOT) continue;
        if (h.userId != 0 && h.asked) {
            h.asked = false;
            h.until = now + uint64_t(std::max(m_options.holdChairMs, 0));
            s.ready = false;
            s.heldBack = true;
            continue;
        }
        // A computer player held back waits only while its hold lasts: the hold ends when its time
        // runs out or when its player sits anywhere (which clears it). One kept not ready for
        // another reason (a match table's reading time, which the match ends) is not this loop's.
        if (!s.heldBack || (h.userId != 0 && now < h.until)) continue;
        s.heldBack = false;
        h.until = 0;
        s.ready = true;
        AnnounceStarted(t, c);
        t.startPending = true;
    }
}

}  // namespace srv
