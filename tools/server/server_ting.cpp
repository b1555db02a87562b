// The opening ting decision: after the round information every chair says whether it declares
// ting on its dealt hand (REQ_TING_CHOICE); computer players and chairs whose client left decide
// at once, a chair that has not decided when the time is up has not declared. Play starts when
// all have decided, with NTF_TING_RESULT naming each chair's decision.
#include "tools/server/robot_player.h"
#include "tools/server/server_rounds.h"
#include "tools/server/server_tables.h"

namespace srv {

namespace {

// Whether the chair's dealt hand waits (the dealer's fourteen: after its best discard).
bool HandWaits(ServerTable& table, KwzpRobotPlayer& robot, int chair) {
    const TileCounts* counts = table.HandCounts(chair);
    if (!counts) return false;
    int tiles = 0;
    for (int32_t n : *counts) tiles += n;
    const int ganSe = table.m_ganSeActive;  // settled at the round's start
    if (tiles % 3 == 2) return robot.BestScoreAfterDiscard(table, chair, *counts, ganSe, 1) > 0;
    return table.WaitScoreOfHand(chair, *counts, ganSe) > 0;
}

}  // namespace

void GameServer::StartTingPhase(Table& t) {
    t.tingPhase = true;
    const uint64_t ms = m_options.tingMs >= 0   ? uint64_t(m_options.tingMs)
                        : m_options.turnMs >= 0 ? uint64_t(m_options.turnMs)
                                                : uint64_t(std::max(0, t.table->OpeningTingSeconds()) + 8) * 1000;
    t.tingDeadline = NowMs() + ms;
    for (Seat& s : t.seats) {
        // Computer players keep their hands free: they never declare.
        s.tingChoice = s.kind == SEAT_HUMAN && s.conn ? ting::UNDECIDED : ting::CHOICE_DECLINE;
    }
    bool open = false;
    for (const Seat& s : t.seats) open = open || s.tingChoice == ting::UNDECIDED;
    if (!open) EndTingPhase(t);
}

void GameServer::TingChoice(Event& e) {
    Conn& c = *e.conn;
    Table& t = *m_tables[size_t(c.table)];
    const int32_t choice = GetInt(e.data, ting::CHOICE);
    if (c.lookOn || !t.playing || !t.tingPhase || t.seats[c.chair].conn != &c || e.data.size() < ting::REQUEST_BYTES ||
        (choice != ting::CHOICE_DECLARE && choice != ting::CHOICE_DECLINE && choice != ting::CHOICE_TIME_OVER)) {
        Reply(c, e, RC_REQUEST_FAILED);
        return;
    }
    Seat& s = t.seats[c.chair];
    if (s.tingChoice != ting::UNDECIDED ||
        (choice == ting::CHOICE_DECLARE && !HandWaits(*t.table, RobotAt(t), c.chair))) {
        Reply(c, e, RC_REQUEST_FAILED);
        return;
    }
    s.tingChoice = choice == ting::CHOICE_DECLARE ? 1 : 0;
    Reply(c, e, RC_SUCCESS, Bytes(ting::REPLY_BYTES, 0));
    for (const Seat& other : t.seats)
        if (other.tingChoice == ting::UNDECIDED) return;
    EndTingPhase(t);
}

void GameServer::EndTingPhase(Table& t) {
    t.tingPhase = false;
    t.tingDeadline = 0;
    t.deadline = 0;
    Bytes result(ting::BYTES, 0);
    for (int c = 0; c < kChairs; ++c) {
        Seat& s = t.seats[c];
        if (s.tingChoice == ting::UNDECIDED) s.tingChoice = 0;
        PutWord(result, ting::RESULT + 4 * size_t(c), uint32_t(s.tingChoice));
        // The table's marks of an early ting and a ting (the snapshot of a client that comes back).
        if (s.tingChoice == 1) t.table->m_autoDiscardMark[c] = t.table->m_firstReadyMark[c] = 1;
    }
    NotifyTable(t, NTF_TING_RESULT, result);
}

}  // namespace srv
