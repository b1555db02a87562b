#include "tools/server/server_table_actions.h"

#include <cstdio>

#include "tools/server/server_rounds.h"
#include "tools/server/server_tables.h"

namespace srv {

namespace {

// The shown tiles of a koudajiang discard are standing tiles the chair keeps after it: every
// declared count (by kind index) at most what the hand holds of that kind without the discard.
bool ShownTilesHeld(ServerTable& tb, int chair, int32_t discard, const std::vector<int32_t>& counts) {
    int32_t hand[64];
    const int n = tb.ListHandTiles(chair, hand, 64);
    int32_t held[64] = {};
    for (int i = 0; i < n; ++i) {
        const int index = tb.TileToIndex(hand[i]);
        if (hand[i] != discard && index > 0 && index < 64) ++held[index];
    }
    for (size_t k = 0; k < counts.size() && k < 64; ++k)
        if (counts[k] > held[k]) return false;
    return true;
}

}  // namespace

void GameServer::TableAction(Event& e) {
    Conn& c = *e.conn;
    Table& t = *m_tables[size_t(c.table)];
    KwzpRoundDriver& r = *t.round;
    const Bytes& d = e.data;
    auto refuse = [&](uint32_t code) { Reply(c, e, code); };
    const bool isThrow = e.id == REQ_THROW_CARDS || e.id == REQ_TIAOWU_THROW;
    if (c.lookOn || !t.playing || t.tingPhase || t.seats[c.chair].conn != &c) {
        // The program's log tells a discard lost this way: its client shows it thrown all the same.
        if (isThrow && m_options.logTimeouts && t.playing && !c.lookOn)
            std::fprintf(stderr, "kwzp_server: table %d: chair %d's discard refused (%s)\n", t.number, c.chair,
                         t.tingPhase ? "the opening ting decision is open" : "not its seat");
        refuse(isThrow ? RC_THROW_REFUSED : RC_REQUEST_FAILED);
        return;
    }
    const int chair = c.chair;
    const bool ownTurn = r.Phase() == RoundPhase::OWN_TURN && r.CurrentChair() == chair;
    // Whatever else the drawer does on its turn, its client is first told the draw it has not asked for.
    if (ownTurn && e.id != REQ_CATCH_CARD) ReleaseHeldDraw(t, chair);
    const StepView before = Capture(r);
    bool changed = false;
    switch (e.id) {
    case REQ_THROW_CARDS:
    case REQ_TIAOWU_THROW:
        changed = ThrowRequest(e, t);
        break;
    case REQ_CATCH_CARD: {
        // An ask for a draw the time-out already played: answered with the next draw, the client
        // would take it for the old one (the old turn's notices are still on their way to it).
        if (t.seats[chair].lateAsks > 0) {
            --t.seats[chair].lateAsks;
            refuse(RC_TILE_NOT_AVAILABLE);
            return;
        }
        // The server draws for the chair; the request asks what it drew.
        if (!ownTurn || r.DrawnTile() < 0) {
            refuse(RC_TILE_NOT_AVAILABLE);
            return;
        }
        Bytes out = DrawRecord(*t.table, chair, r.DrawnTile(), r.DrawnTile(), action::CATCH_REPLY_BYTES);
        PutWord(out, action::REPLY_FLAGS, r.CanDeclareSelfDrawnHu(chair) ? action::REPLY_FLAG_HU : 0);
        Reply(c, e, RC_SUCCESS, out);
        // The drawer hears of its draw after the answer too (its board has it already by then).
        ReleaseHeldDraw(t, chair);
        return;
    }
    case REQ_FLOWER:
        // This game's wall holds no flower tile (ids 136.. never come into play).
        refuse(RC_REQUEST_FAILED);
        return;
    case REQ_HU: {
        int done = 0;
        if (d.size() < action::HU_MIN_BYTES) {
            done = 0;
        } else if (ownTurn) {
            done = r.CanDeclareSelfDrawnHu(chair) && r.DeclareSelfDrawnHu(chair);
        } else if (r.PendingOptions(chair) & CLAIM_HU) {
            ClaimAnswer a;
            a.kind = CLAIM_HU;
            done = r.Answer(chair, a);
        }
        if (!done) {
            refuse(RC_REQUEST_FAILED);
            return;
        }
        Reply(c, e, RC_SUCCESS);
        changed = true;
        break;
    }
    case REQ_PASS:
    case REQ_PENG:
    case REQ_CHI:
    case REQ_GANG:
        changed = ClaimRequest(e, t);
        break;
    case REQ_MAKE_PENG:
    case REQ_MAKE_CHI:
        changed = MakeMeldRequest(e, t);
        break;
    case REQ_GANG_ON_DISCARD:
    case REQ_GANG_CONCEALED:
    case REQ_GANG_ADDED:
        changed = GangRequest(e, t);
        break;
    default:
        refuse(RC_UNSUPPORTED);
        return;
    }
    if (!changed) return;
    AfterStep(t, before);
    Advance(t);
}

// A discard in either form: the plain one, a declaration discard (ting 7, dance 6 and
// koudajiang 10, the last two in the long form with the shown tiles' counts) and 229811, which
// only names the tile whose declaration is being chosen (no reply: the discard follows).
bool GameServer::ThrowRequest(Event& e, Table& t) {
    Conn& c = *e.conn;
    KwzpRoundDriver& r = *t.round;
    ServerTable& tb = *t.table;
    const Bytes& d = e.data;
    const int chair = c.chair;
    const bool tiaowu = e.id == REQ_TIAOWU_THROW;
    const uint32_t type = GetWord(d, action::THROW_KIND);
    const int32_t tile = GetInt(d, action::THROW_TILES);
    const bool longForm = type == action::THROW_DANCE || type == action::THROW_KOUDAJIANG;
    const bool declaration = longForm || type == action::THROW_TING;
    bool ok = d.size() >= action::THROW_MIN_BYTES && GetWord(d, action::THROW_COUNT) == 1 && ValidTile(tile) &&
              r.Phase() == RoundPhase::OWN_TURN && r.CurrentChair() == chair && tb.HoldsTile(chair, tile);
    ok = ok && (tiaowu ? type == action::THROW_TIAOWU : type == action::THROW_PLAIN || declaration);
    ok = ok && (!longForm || d.size() >= action::THROW_LONG_BYTES);
    std::vector<int32_t> counts;
    if (ok && longForm)
        for (size_t k = 0; k < 64 && ok; ++k) {
            counts.push_back(GetInt(d, action::THROW_COUNTS + 4 * k));
            ok = counts.back() >= 0 && counts.back() <= 4;
        }
    // A declaration needs a hand that waits after the discard, once a round.
    if (ok && declaration) ok = !Declared(tb, chair) && tb.CanTingAfterDiscard(chair, &tile);
    // The counts go to every player: they may show only tiles the chair holds.
    if (ok && type == action::THROW_KOUDAJIANG) ok = ShownTilesHeld(tb, chair, tile, counts);
    // After 229811 the client shows that tile thrown already: the discard names it.
    Seat& s = t.seats[chair];
    if (ok && !tiaowu && s.declareTile >= 0) ok = tile == s.declareTile;
    if (!ok) {
        if (m_options.logTimeouts)
            std::fprintf(stderr, "kwzp_server: table %d: chair %d's discard of tile %d refused (%s)\n", t.number, chair,
                         tile,
                         r.Phase() != RoundPhase::OWN_TURN || r.CurrentChair() != chair ? "not its turn"
                         : !ValidTile(tile) || !tb.HoldsTile(chair, tile)               ? "not in its hand"
                                                                                        : "not a discard it may make");
        Reply(c, e, RC_THROW_REFUSED);  // nothing goes back for 229811
        return false;
    }
    if (tiaowu) {
        s.declareTile = tile;
        return false;
    }
    t.throwKind = type == action::THROW_TING         ? thrown::KIND_TING
                  : type == action::THROW_DANCE      ? thrown::KIND_DANCE
                  : type == action::THROW_KOUDAJIANG ? thrown::KIND_KOUDAJIANG
                                                     : 0;
    if (type == action::THROW_KOUDAJIANG) t.throwCounts = counts;
    if (!r.Discard(chair, tile)) {
        t.throwKind = 0;
        t.throwCounts.clear();
        Reply(c, e, RC_THROW_REFUSED);
        return false;
    }
    // The table's declaration marks, as the snapshot of a client that comes back shows them.
    if (type == action::THROW_TING) tb.m_firstReadyMark[chair] = 1;
    if (type == action::THROW_DANCE) tb.m_secondReadyMark[chair] = 1;
    if (type == action::THROW_KOUDAJIANG) {
        tb.m_chairMark[chair] = 1;
        for (size_t k = 0; k < 64; ++k) tb.m_checkCounts[chair][k] = counts[k];
    }
    s.declareTile = -1;
    Reply(c, e, RC_SUCCESS);
    return true;
}

}  // namespace srv
