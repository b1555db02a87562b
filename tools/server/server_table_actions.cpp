#include "tools/server/server_table_actions.h"

#include "tools/server/server_rounds.h"
#include "tools/server/server_tables.h"

namespace srv {

namespace {

bool ValidTile(int32_t tile) { return tile >= 0 && tile < 136; }

}  // namespace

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

}  // namespace srv
