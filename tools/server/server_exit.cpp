#include "tools/server/server_exit.h"

#include "tools/server/server_match.h"
#include "tools/server/server_tables.h"

namespace srv {

// A player leaves a running round only when forced: in a room that allows force quit, or when
// every other chair agreed to the player's exit request. A player who gave the match up is out of
// it: its chair is played for, so it may go.
bool GameServer::MayLeaveRunningRound(Table& t, Conn& c) {
    if (m_options.roomOptions & ROOM_FORCE_QUIT) return true;
    if (t.match && m_match && !m_match->StillPlaying(c.userId)) return true;
    return t.exitRequest.chair == c.chair && t.exitRequest.AllAgreed();
}

void GameServer::LeaveRequest(Event& e) {
    Conn& c = *e.conn;
    if (GetWord(e.data, identity::USER) != c.userId) {
        Reply(c, e, RC_INVALID_PARAM);
        return;
    }
    // A match player between its tables or after the match sits nowhere: there is nothing left to
    // leave, and its client must be free to close.
    if (!c.entered) {
        Reply(c, e, c.userId != 0 && m_match && m_match->Knows(c) ? RC_SUCCESS : RC_OBJECT_NOT_EXIST);
        return;
    }
    Table* t = c.table >= 0 ? m_tables[size_t(c.table)].get() : nullptr;
    if (e.id == REQ_LEAVE_GAME && t && t->playing && !c.lookOn && !MayLeaveRunningRound(*t, c)) {
        Reply(c, e, RC_KEEP_PLAYING);
        return;
    }
    Leave(c);
    Reply(c, e, RC_SUCCESS);
}

void GameServer::QueryGameRunning(Event& e) {
    Conn& c = *e.conn;
    const bool running = m_tables[size_t(c.table)]->playing;
    Reply(c, e, running ? RC_GAME_RUNNING : RC_SUCCESS, Words({m_options.roomOptions}));
}

void GameServer::AskExit(Event& e) {
    Conn& c = *e.conn;
    Table& t = *m_tables[size_t(c.table)];
    const Bytes& d = e.data;
    // Only a seated player of a running round asks, and at most twice a round.
    if (c.lookOn || !t.playing || GetWord(d, identity::USER) != c.userId || t.seats[c.chair].conn != &c ||
        t.seats[c.chair].exitRequests >= kExitRequestsPerRound) {
        Reply(c, e, RC_REQUEST_FAILED);
        return;
    }
    ++t.seats[c.chair].exitRequests;
    ExitRequest& x = t.exitRequest;
    x = ExitRequest{};
    x.chair = c.chair;
    x.userId = c.userId;
    x.answered[c.chair] = x.agreed[c.chair] = true;
    Reply(c, e, RC_SUCCESS);
    Bytes ask(exit_request::BYTES, 0);
    PutWord(ask, exit_request::USER, c.userId);
    PutWord(ask, identity::TABLE, uint32_t(t.number));
    PutWord(ask, identity::CHAIR, uint32_t(c.chair));
    PutText(ask, exit_request::REASON, exit_request::REASON_BYTES,
            GetText(d, exit_request::REQUEST_REASON, exit_request::REASON_BYTES));
    for (int k = 0; k < kChairs; ++k) {
        const Seat& s = t.seats[k];
        if (k == c.chair || s.kind == SEAT_EMPTY) continue;
        if (s.kind == SEAT_HUMAN && s.conn) {
            Notify(*s.conn, NTF_ASK_EXIT, ask);
            continue;
        }
        // A chair that is played for agrees at once.
        x.answered[k] = x.agreed[k] = true;
        NotifyTable(t, NTF_ANSWER_EXIT, ExitAnswer(s.userId, t.number, k, c.userId, true));
    }
}

void GameServer::AnswerExit(Event& e) {
    Conn& c = *e.conn;
    Table& t = *m_tables[size_t(c.table)];
    const Bytes& d = e.data;
    ExitRequest& x = t.exitRequest;
    const uint32_t asker = GetWord(d, exit_answer::REQUESTER);
    if (c.lookOn || !t.playing || d.size() < exit_answer::BYTES || GetWord(d, identity::USER) != c.userId ||
        t.seats[c.chair].conn != &c || x.chair < 0 || x.userId != asker || x.answered[c.chair]) {
        Reply(c, e, RC_REQUEST_FAILED);
        return;
    }
    const bool agreed = GetWord(d, exit_answer::AGREED) != 0;
    x.answered[c.chair] = true;
    x.agreed[c.chair] = agreed;
    Reply(c, e, RC_SUCCESS);
    NotifyTable(t, NTF_ANSWER_EXIT, ExitAnswer(c.userId, t.number, c.chair, asker, agreed));
    if (!agreed) x = ExitRequest{};  // one refusal ends the request
}

Bytes ExitAnswer(uint32_t answering, int table, int chair, uint32_t requester, bool agreed) {
    Bytes a(exit_answer::BYTES, 0);
    PutWord(a, identity::USER, answering);
    PutWord(a, identity::TABLE, uint32_t(table));
    PutWord(a, identity::CHAIR, uint32_t(chair));
    PutWord(a, exit_answer::REQUESTER, requester);
    PutWord(a, exit_answer::AGREED, agreed ? 1 : 0);
    return a;
}

}  // namespace srv
