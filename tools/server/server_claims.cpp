// Claims on a discard and gangs: the first request of a claim (229005 pass, 229010 peng,
// 229015 gang, 229020 chi) answers the open window; the second (229025 peng, 229030 chi, 229045
// gang on the discard) asks whether it was granted: success once the meld is laid, "pending"
// while the window is open (NTF_CLAIM_WAIT tells the client when to ask again), refused when it
// lost. The own turn's gangs: 229047 concealed, 229015 form 2 and 229049 added. A granted gang
// answers with its replacement draw and its payments. A request that is refused changes nothing.
#include <algorithm>

#include "tools/server/server_rounds.h"
#include "tools/server/server_table_actions.h"
#include "tools/server/server_tables.h"

namespace srv {

namespace {

int ListOf(int kind) { return kind == CLAIM_PENG ? MELDS_PENG : kind == CLAIM_CHI ? MELDS_CHI : MELDS_EXPOSED_GANG; }

// The chair's own tiles named by the request (words 6..), else the ones the table finds.
bool ClaimTiles(KwzpRoundDriver& r, const Bytes& d, int chair, int kind, int32_t tile, int32_t out[3]) {
    const int need = kind == CLAIM_GANG ? 3 : 2;
    bool named = true;
    for (int k = 0; k < need; ++k) {
        out[k] = GetInt(d, action::CLAIM_OWN + 4 * size_t(k));
        named = named && ValidTile(out[k]);
    }
    for (int k = need; k < 3; ++k) out[k] = -1;
    return named || r.FindClaimTiles(chair, kind, tile, out);
}

bool HasMeldWith(CKwzpTable& t, int chair, int list, int32_t tile) {
    const std::vector<TableMeld>& melds = t.Melds(chair, list);
    return !melds.empty() && std::find(melds.back().tiles, melds.back().tiles + 4, tile) != melds.back().tiles + 4;
}

}  // namespace

bool GameServer::ClaimRequest(Event& e, Table& t) {
    Conn& c = *e.conn;
    KwzpRoundDriver& r = *t.round;
    const Bytes& d = e.data;
    const int chair = c.chair;
    Seat& s = t.seats[chair];
    const int32_t tile = GetInt(d, action::CLAIM_TILE);
    auto refuse = [&] {
        Reply(c, e, RC_REQUEST_FAILED);
        return false;
    };
    if (d.size() < action::CLAIM_MIN_BYTES) return refuse();
    if (e.id == REQ_GANG && r.Phase() == RoundPhase::OWN_TURN) {
        // The own turn's gang: concealed, or (form 2) announcing an added gang.
        const bool addedForm = GetWord(d, action::GANG_FORM) == action::GANG_FORM_ADDED;
        if (r.CurrentChair() != chair || !ValidTile(tile) || (addedForm && !t.table->HasPengOfTile(chair, tile)))
            return refuse();
        const StepView before = Capture(r);
        if (!r.DeclareGang(chair, tile)) return refuse();
        if (addedForm) {
            s.ownMeld = MELDS_ADDED_GANG;
            s.ownMeldTile = tile;
        }
        int32_t pay[4];
        for (int k = 0; k < kChairs; ++k) pay[k] = t.table->m_roundScore[k] - before.score[k];
        Reply(c, e, RC_SUCCESS, ReplacementReply(r, chair, pay, action::GANG_REPLY_BYTES));
        return true;
    }
    const int kind = e.id == REQ_PASS   ? CLAIM_PASS
                     : e.id == REQ_PENG ? CLAIM_PENG
                     : e.id == REQ_CHI  ? CLAIM_CHI
                                        : CLAIM_GANG;
    if (r.PendingOptions(chair) == 0 ||
        (kind != CLAIM_PASS && (tile != r.WindowTile() || !(r.PendingOptions(chair) & kind))))
        return refuse();
    ClaimAnswer a;
    a.kind = kind;
    if (kind != CLAIM_PASS && !ClaimTiles(r, d, chair, kind, tile, a.tiles)) return refuse();
    if (!r.Answer(chair, a)) return refuse();
    if (kind != CLAIM_PASS) {
        s.ownMeld = ListOf(kind);
        s.ownMeldTile = tile;
    }
    Reply(c, e, RC_SUCCESS, kind == CLAIM_GANG ? Bytes(action::GANG_REPLY_BYTES, 0) : Bytes{});
    return true;
}

bool GameServer::MakeMeldRequest(Event& e, Table& t) {
    Conn& c = *e.conn;
    KwzpRoundDriver& r = *t.round;
    const Bytes& d = e.data;
    const int chair = c.chair;
    Seat& s = t.seats[chair];
    const int kind = e.id == REQ_MAKE_PENG ? CLAIM_PENG : CLAIM_CHI;
    const int list = ListOf(kind);
    const int32_t tile = GetInt(d, action::CLAIM_TILE);
    if (d.size() < action::CLAIM_MIN_BYTES || !ValidTile(tile)) {
        Reply(c, e, RC_REQUEST_FAILED);
        return false;
    }
    bool changed = false;
    if (s.ownMeld != list || s.ownMeldTile != tile) {
        // Not claimed before: the claim is made now when the window offers it.
        ClaimAnswer a;
        a.kind = kind;
        if (!(r.PendingOptions(chair) & kind) || tile != r.WindowTile() ||
            !ClaimTiles(r, d, chair, kind, tile, a.tiles) || !r.Answer(chair, a)) {
            Reply(c, e, RC_REQUEST_FAILED);
            return false;
        }
        s.ownMeld = list;
        s.ownMeldTile = tile;
        changed = true;
    }
    const bool open =
        (r.Phase() == RoundPhase::CLAIM_WINDOW || r.Phase() == RoundPhase::ROB_WINDOW) && r.WindowTile() == tile;
    if (open) {
        s.waiting = true;
        Reply(c, e, RC_CLAIM_PENDING);
        return changed;
    }
    if (!HasMeldWith(*t.table, chair, list, tile)) {
        s.ownMeld = -1;
        s.ownMeldTile = -1;
        Reply(c, e, RC_REQUEST_FAILED);
        return changed;
    }
    Reply(c, e, RC_SUCCESS);
    return changed;
}

bool GameServer::GangRequest(Event& e, Table& t) {
    Conn& c = *e.conn;
    KwzpRoundDriver& r = *t.round;
    ServerTable& tb = *t.table;
    const Bytes& d = e.data;
    const int chair = c.chair;
    Seat& s = t.seats[chair];
    const int32_t tile = GetInt(d, action::CLAIM_TILE);
    const int list = e.id == REQ_GANG_ON_DISCARD  ? MELDS_EXPOSED_GANG
                     : e.id == REQ_GANG_CONCEALED ? MELDS_CONCEALED_GANG
                                                  : MELDS_ADDED_GANG;
    const bool ownTurn = r.Phase() == RoundPhase::OWN_TURN && r.CurrentChair() == chair;
    const StepView before = Capture(r);
    auto refuse = [&](bool changed) {
        if (!changed) {
            s.ownMeld = -1;
            s.ownMeldTile = -1;
        }
        Reply(c, e, RC_REQUEST_FAILED);
        return changed;
    };
    if (d.size() < action::GANG_BYTES || !ValidTile(tile)) return refuse(false);
    bool changed = false;
    if (s.ownMeld != list || s.ownMeldTile != tile) {
        if (list == MELDS_EXPOSED_GANG) {
            ClaimAnswer a;
            a.kind = CLAIM_GANG;
            if (!(r.PendingOptions(chair) & CLAIM_GANG) || tile != r.WindowTile() ||
                !ClaimTiles(r, d, chair, CLAIM_GANG, tile, a.tiles) || !r.Answer(chair, a))
                return refuse(false);
        } else {
            // Concealed: four of the kind in hand; added: the fourth onto the chair's peng.
            const bool peng = tb.HasPengOfTile(chair, tile) != 0;
            if (!ownTurn || !tb.HoldsTile(chair, tile) || peng != (list == MELDS_ADDED_GANG)) return refuse(false);
            s.ownMeld = list;
            s.ownMeldTile = tile;
            if (!r.DeclareGang(chair, tile)) return refuse(false);
        }
        s.ownMeld = list;
        s.ownMeldTile = tile;
        changed = true;
    }
    const bool open =
        (r.Phase() == RoundPhase::CLAIM_WINDOW || r.Phase() == RoundPhase::ROB_WINDOW) && r.WindowTile() == tile;
    if (open && list != MELDS_CONCEALED_GANG) {
        s.waiting = true;
        Reply(c, e, RC_CLAIM_PENDING);
        return changed;
    }
    if (!HasMeldWith(tb, chair, list, tile)) return refuse(changed);
    int32_t pay[4];
    for (int k = 0; k < kChairs; ++k) pay[k] = changed ? tb.m_roundScore[k] - before.score[k] : s.gangPayments[k];
    Reply(c, e, RC_SUCCESS, ReplacementReply(r, chair, pay, action::GANG_REPLY_BYTES));
    return changed;
}

}  // namespace srv
