// The stand-in hall's watch of its table: the platform tells its hall who sits and who looks on,
// as they come and go, with their accounts; the local server does it for the stand-in hall.
#include <algorithm>

#include "tools/server/server_tables.h"

namespace srv {

std::vector<GameServer::HallMember> GameServer::MembersOf(Table& t) {
    std::vector<HallMember> out;
    for (int c = 0; c < kChairs; ++c)
        if (t.seats[c].kind != SEAT_EMPTY) out.push_back({t.seats[c].userId, c, false, {}});
    for (const Conn* l : t.lookers) out.push_back({l->userId, l->watched, true, {}});
    return out;
}

Bytes GameServer::MemberBrief(Table& t, const HallMember& m) {
    return m.lookOn ? AccountBrief(m.userId, t.number, m.chair) : BriefOf(t, m.chair);
}

Bytes GameServer::AccountBrief(uint32_t userId, int table, int chair) {
    BriefFields f;
    f.userId = userId;
    f.table = table;
    f.chair = chair;
    Account a;
    if (m_store.Get(userId, &a)) {
        f.name = a.name;
        TakeAccountFigures(&f, a);
    }
    Bytes out;
    WriteBrief(out, 0, f);
    return out;
}

namespace {

void AppendHallMember(Bytes& record, uint32_t change, const GameServer::HallMember& m) {
    const size_t at = record.size();
    record.resize(at + hall_watch::MEMBER_BYTES, 0);
    PutWord(record, at + hall_watch::CHANGE, change);
    PutWord(record, at + hall_watch::LOOK_ON, m.lookOn ? 1 : 0);
    std::copy_n(m.brief.begin(), std::min(m.brief.size(), hall_watch::MEMBER_BYTES - hall_watch::BRIEF),
                record.begin() + long(at + hall_watch::BRIEF));
    PutWord(record, hall_watch::COUNT, GetWord(record, hall_watch::COUNT) + 1);
}

bool SameHallMember(const GameServer::HallMember& a, const GameServer::HallMember& b) {
    return a.userId == b.userId && a.chair == b.chair && a.lookOn == b.lookOn;
}

}  // namespace

// A members record holding the hall's own user as the server holds him.
Bytes GameServer::OwnHallMember(uint32_t userId, int table) {
    Bytes record(hall_watch::MEMBERS, 0);
    AppendHallMember(record, hall_watch::OWN, {userId, -1, false, AccountBrief(userId, table, -1)});
    return record;
}

void GameServer::HallWatchRequest(Event& e) {
    Conn& c = *e.conn;
    const Bytes& d = e.data;
    const uint32_t userId = GetWord(d, hall_watch::USER);
    const int table = GetInt(d, hall_watch::TABLE);
    const bool noTable = table == hall_watch::NO_TABLE;
    // A hall's connection speaks for the hall, never for a player at a table.
    if (d.size() < hall_watch::BYTES || userId == 0 || userId >= kRobotIdBase ||
        (!noTable && (table < 0 || table >= int(m_tables.size()))) || c.entered) {
        Reply(c, e, RC_INVALID_PARAM);
        return;
    }
    // The hall knows the user by name: the account takes it (new or kept); without one the
    // account is made as entering would make it.
    const std::string name = GetText(d, hall_watch::NAME, hall_watch::NAME_BYTES);
    Account a;
    if (!m_store.GetOrCreate(userId, name.empty() ? "玩家" + std::to_string(userId) : name, m_options.startSilver,
                             m_options.startSafeBox, &a) ||
        (!name.empty() && a.name != name && !m_store.Rename(userId, name))) {
        Reply(c, e, RC_REQUEST_FAILED);
        return;
    }
    std::erase_if(m_hallWatches, [&](const HallWatch& w) { return w.conn == &c; });
    if (noTable) {
        Reply(c, e, RC_SUCCESS, OwnHallMember(userId, table));
        return;
    }
    Table& t = *m_tables[size_t(table)];
    HallWatch w{&c, table, MembersOf(t), t.figureChanges};
    // The hall's own user first, as the server holds him, then whoever is at the table.
    Bytes reply = OwnHallMember(userId, table);
    for (HallMember& m : w.told) {
        m.brief = MemberBrief(t, m);
        AppendHallMember(reply, hall_watch::JOINED, m);
    }
    m_hallWatches.push_back(std::move(w));
    Reply(c, e, RC_SUCCESS, reply);
}

void GameServer::SyncHallWatches() {
    for (HallWatch& w : m_hallWatches) {
        Table& t = *m_tables[size_t(w.table)];
        // A round being committed has not paid yet: its figures are read once it is on disk.
        if (t.settling) continue;
        std::vector<HallMember> now = MembersOf(t);
        const bool changed = t.figureChanges != w.figureChanges;
        Bytes record(hall_watch::MEMBERS, 0);
        for (const HallMember& old : w.told)
            if (std::none_of(now.begin(), now.end(), [&](const HallMember& m) { return SameHallMember(m, old); }))
                AppendHallMember(record, hall_watch::LEFT, old);
        for (HallMember& m : now) {
            auto was =
                std::find_if(w.told.begin(), w.told.end(), [&](const HallMember& o) { return SameHallMember(m, o); });
            if (was == w.told.end()) {
                m.brief = MemberBrief(t, m);
                AppendHallMember(record, hall_watch::JOINED, m);
                continue;
            }
            // The figures are read again only after a committed round or another account change.
            m.brief = changed ? MemberBrief(t, m) : was->brief;
            if (m.brief != was->brief) AppendHallMember(record, hall_watch::FIGURES, m);
        }
        w.told = std::move(now);
        w.figureChanges = t.figureChanges;
        if (GetWord(record, hall_watch::COUNT) != 0) Notify(*w.conn, NTF_HALL_MEMBERS, record);
    }
}

}  // namespace srv
