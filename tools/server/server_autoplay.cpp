// Auto-play at the server: a connected player whose turn or claim time ran out is played for and
// put on auto-play (chair flag 0x10, told to the table as the chair's own game message), the
// players' own switches (game messages 19840329 / 19840330, acting only for the sender's chair),
// "player is back" when a player who left mid-round returns, the ready mark that brings a player
// on auto-play into the next round (which starts with auto-play off, as its clients' does), and
// the ting that computer players declare.
#include <algorithm>

#include "tools/server/game_server.h"
#include "tools/server/robot_player.h"
#include "tools/server/server_rounds.h"
#include "tools/server/server_tables.h"

namespace srv {

namespace {

constexpr uint32_t kMsgPlayerBack = 19840324, kMsgAutoOn = 19840329, kMsgAutoOff = 19840330;

}  // namespace

void GameServer::NotifyChairMessage(Table& t, int chair, uint32_t type) {
    Bytes msg(game_msg::HEAD_BYTES + 4, 0);
    PutWord(msg, game_msg::USER, t.seats[chair].userId);  // the chair's own user: the clients check it
    PutWord(msg, game_msg::TYPE, type);
    PutWord(msg, game_msg::LENGTH, 4);
    PutWord(msg, game_msg::HEAD_BYTES, uint32_t(chair));
    NotifyTable(t, NTF_GAME_MSG, msg);
}

void GameServer::SetAutoPlay(Table& t, int chair, bool on) {
    Seat& s = t.seats[chair];
    if (s.autoPlay == on) return;
    s.autoPlay = on;
    t.table->SetChairFlags(chair, CHAIR_FLAG_16, on);
}

uint64_t GameServer::TurnWaitMs(Table& t, int chair) {
    if (t.seats[chair].autoPlay && m_options.autoPlayMs >= 0) return uint64_t(m_options.autoPlayMs);
    return m_options.turnMs >= 0 ? uint64_t(m_options.turnMs) : t.table->TurnTimeoutMs();
}

uint64_t GameServer::ClaimWaitMs(Table& t, int chair) {
    if (t.seats[chair].autoPlay && m_options.autoPlayMs >= 0) return uint64_t(m_options.autoPlayMs);
    return m_options.claimMs >= 0 ? uint64_t(m_options.claimMs) : t.table->ClaimTimeoutMs();
}

void GameServer::PlayedForOnTimeout(Table& t, int chair) {
    if (chair < 0 || chair >= kChairs) return;
    const Seat& s = t.seats[chair];
    if (s.kind != SEAT_HUMAN || !s.conn || s.autoPlay) return;
    // Switched on once; only the player switches it off again.
    SetAutoPlay(t, chair, true);
    NotifyChairMessage(t, chair, kMsgAutoOn);
}

void GameServer::AutoPlayMessage(Conn& c, Table& t, uint32_t type, const Bytes& msg) {
    if (type != kMsgAutoOn && type != kMsgAutoOff) return;
    // Only the player seated at the chair speaks for it; another's message is relayed under its
    // sender's id, which the clients check, and changes nothing here.
    const bool own = msg.size() >= game_msg::HEAD_BYTES + 4 && GetWord(msg, game_msg::LENGTH) >= 4 && !c.lookOn &&
                     c.chair >= 0 && c.chair < kChairs && GetInt(msg, game_msg::HEAD_BYTES) == c.chair &&
                     t.seats[c.chair].conn == &c;
    if (own) SetAutoPlay(t, c.chair, type == kMsgAutoOn);
}

void GameServer::PlayerBack(Table& t, int chair) {
    // A match chair is its player's between rounds too: the others were told it went offline.
    if (chair >= 0 && chair < kChairs && (t.playing || t.match)) NotifyChairMessage(t, chair, kMsgPlayerBack);
}

void GameServer::KeepAutoPlayReady(Table& t, uint64_t now) {
    if (t.playing) return;
    for (int c = 0; c < kChairs; ++c) {
        Seat& s = t.seats[c];
        if (s.kind != SEAT_HUMAN || !s.conn || !s.autoPlay || s.ready) {
            s.readyAt = 0;
            continue;
        }
        // The result stays up for the ready wait: a player who comes back sees it.
        if (s.readyAt == 0) s.readyAt = now + uint64_t(std::max(m_options.readyWaitMs, 0));
        if (now < s.readyAt) continue;
        s.readyAt = 0;
        Account a;
        if (!m_store.Get(s.userId, &a) || a.silver < m_options.minSilver) continue;
        s.ready = true;
        AnnounceStarted(t, c);
        t.startPending = true;
    }
}

int GameServer::RobotDiscard(Table& t, int chair, int32_t tile) {
    ServerTable& tb = *t.table;
    // A computer player declares ting when the discard leaves its hand waiting; its choice of
    // the discard has just scanned that hand.
    bool ting = !Declared(tb, chair);
    if (ting) {
        const TileCounts* hand = tb.HandCounts(chair);
        const int known = hand ? RobotAt(t).KnownDiscardWait(tb, chair, tile, *hand, tb.m_ganSeActive) : -1;
        ting = known >= 0 ? known == 1 : tb.CanTingAfterDiscard(chair, &tile) != 0;
    }
    if (ting) t.throwKind = thrown::KIND_TING;
    const int done = t.round->Discard(chair, tile);
    if (!done) {
        t.throwKind = 0;
        return 0;
    }
    if (ting) tb.m_firstReadyMark[chair] = 1;
    return done;
}

}  // namespace srv
