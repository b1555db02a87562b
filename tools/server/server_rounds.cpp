#include "tools/server/server_rounds.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rules/tables/game_table_records.h"
#include "tools/server/robot_player.h"
#include "tools/server/robot_workers.h"
#include "tools/server/server_tables.h"

namespace srv {

static_assert(kViewChairs == kChairs);

namespace {

// The round information's word that tells its reader whether its own tile wins (hu flag 0x8).
constexpr size_t kRoundInfoSelfDrawnWord = 15;
constexpr uint32_t kSelfDrawnHuFlag = 0x8;

// One line per settled round, for checks that compare a client's result window with the
// server: the silver per gang and the dealer, then each chair's user, silver and score change, fee,
// whether it won (a round goes on after a hu, so several may), gangs, hu order, the chair it won
// from and fans (the total, then index:value; a chair that did not win may have them too).
void LogSettlement(int table, int round, const uint32_t (&users)[4], const std::vector<int32_t>& words) {
    using namespace table_record;
    auto word = [&](size_t i) { return i < words.size() ? words[i] : 0; };
    // Appended piece by piece: GCC's optimiser warns falsely on chains of string sums.
    std::string line = "kwzp_server:";
    auto add = [&](const char* label, int64_t value) {
        line += label;
        line += std::to_string(value);
    };
    add(" table ", table);
    add(": round ", round);
    add(" settled: pergang ", word(size_t(RESULT_BASE_SILVER)));
    add(" dealer ", word(size_t(RESULT_DEALER)));
    const size_t records = size_t(std::clamp(word(145), 0, 4));
    for (int c = 0; c < 4; ++c) {
        const size_t k = size_t(c);
        add(" | chair ", c);
        add(" user ", users[k]);
        add(" silver ", word(size_t(RESULT_SILVER_DELTA) + k));
        add(" score ", word(size_t(RESULT_SCORE_DELTA) + k));
        add(" fee ", word(size_t(RESULT_FEE) + k));
        add(" won ", word(size_t(mahjong_record::RESULT_WINNERS) + k) != 0);
        for (size_t r = 0; r < records; ++r) {
            const size_t at = 569 + 43 * r;  // the per-chair fan records after the 2276-byte record
            if (word(at) != c) continue;
            add(" gangs ", int64_t(word(at + 36)) + word(at + 37));
            add(" order ", word(at + 38));
            add(" from ", word(at + 39));
            add(" fans ", word(at + 35));
            for (size_t f = 0; f < 32; ++f) {
                if (word(at + 3 + f) == 0) continue;
                add(" ", int64_t(f));
                add(":", word(at + 3 + f));
            }
        }
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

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
        v.score[c] = t.m_roundScore[c];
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

Bytes DrawRecord(CKwzpTable& t, int chair, int drawn, int shown, size_t bytes) {
    Bytes d(std::max(bytes, caught::BYTES), 0);
    PutWord(d, caught::CHAIR, uint32_t(chair));
    PutWord(d, caught::TILE, uint32_t(shown));
    PutWord(d, caught::WALL_POSITION, uint32_t(WallPosition(t, drawn)));
    PutWord(d, caught::FACE_DOWN_POSITION, uint32_t(-1));
    return d;
}

bool IsGangList(int list) {
    return list == MELDS_EXPOSED_GANG || list == MELDS_CONCEALED_GANG || list == MELDS_ADDED_GANG;
}

Bytes ReplacementReply(KwzpRoundDriver& r, int chair, const int32_t payments[4], size_t bytes) {
    Bytes out(bytes, 0);
    const bool drawn = r.Phase() == RoundPhase::OWN_TURN && r.CurrentChair() == chair && r.DrawnTile() >= 0;
    PutWord(out, action::REPLY_TILE, uint32_t(drawn ? r.DrawnTile() : -1));
    PutWord(out, action::REPLY_POSITION, uint32_t(drawn ? WallPosition(r.Table(), r.DrawnTile()) : -1));
    PutWord(out, action::REPLY_FLAGS, drawn && r.CanDeclareSelfDrawnHu(chair) ? action::REPLY_FLAG_HU : 0);
    if (bytes >= action::REPLY_PAYMENTS + 16)
        for (int k = 0; k < kChairs; ++k) PutWord(out, action::REPLY_PAYMENTS + 4 * size_t(k), uint32_t(payments[k]));
    out.resize(bytes);
    return out;
}

uint32_t ClaimFlags(int options) {
    uint32_t f = 0;
    if (options & CLAIM_PENG) f |= CLAIM_FLAG_PENG;
    if (options & CLAIM_GANG) f |= CLAIM_FLAG_GANG;
    if (options & CLAIM_CHI) f |= CLAIM_FLAG_CHI;
    if (options & CLAIM_HU) f |= CLAIM_FLAG_HU;
    if (f) f |= CLAIM_FLAG_PASS;
    return f;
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
    s.user->silver = SilverWord(a.silver);
    Reply(c, e, RC_SUCCESS);
    AnnounceStarted(t, c.chair);
    t.startPending = true;
}

void GameServer::TryStartRound(Table& t) {
    t.startPending = false;
    if (t.playing || (t.match && !t.matchRoundDue)) return;
    for (const Seat& s : t.seats)
        if (s.kind == SEAT_EMPTY || !s.ready || (s.kind == SEAT_HUMAN && !s.conn && !t.match)) return;
    t.matchRoundDue = false;
    for (int c = 0; c < kChairs; ++c) {
        Seat& s = t.seats[c];
        Account a;
        if (s.kind == SEAT_HUMAN && !t.match && m_store.Get(s.userId, &a)) {
            s.user->silver = SilverWord(a.silver);
            s.user->score = a.score;
        }
        // A computer player keeps what it won and lost; one that ran short is given its stake anew.
        if (t.match || (s.kind == SEAT_ROBOT && s.user->silver < m_options.minSilver)) s.user->silver = kRobotSilver;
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
    const int started = t.round->Start(v);
    if (started != ROUND_STARTED) {
        // The players are told they are not ready any more (else each would wait for a round
        // that never comes) and start again themselves; a table of computer players tries again
        // a second later.
        for (Seat& s : t.seats)
            if (s.kind == SEAT_HUMAN) s.ready = false;
        SendTablePlayers(t, nullptr);
        std::fprintf(stderr, "kwzp_server: table %d: the round did not start (%d)\n", t.number, started);
        if (t.robotTable) t.fillAt = NowMs() + 1000;  // SeatRobots starts it again
        return;
    }
    t.playing = true;
    t.deadline = t.robotAt = 0;
    // Every client switches its own auto-play off with the new round's clock: the server's goes
    // off too, or it would play a chair whose player sees auto-play off. The chair's next
    // time-out switches it on again.
    for (int c = 0; c < kChairs; ++c) SetAutoPlay(t, c, false);
    for (Seat& s : t.seats) {
        s.ownMeld = -1;
        s.ownMeldTile = -1;
        s.waiting = false;
        s.declareTile = -1;
        std::fill(std::begin(s.gangPayments), std::end(s.gangPayments), 0);
        s.exitRequests = 0;
        s.heldDraw = -1;
    }
    t.throwKind = 0;
    t.throwCounts.clear();
    t.exitRequest = ExitRequest{};
    // The program's log marks each start with its players, so a watcher can tell a client's table
    // of the new round from a stale one.
    if (m_options.logTimeouts)
        for (int c = 0; c < kChairs; ++c)
            if (t.seats[c].kind == SEAT_HUMAN)
                std::fprintf(stderr, "kwzp_server: table %d: round %d started, user %u at chair %d\n", t.number,
                             t.rounds + 1, t.seats[c].userId, c);
    Bytes info(size_t(t.table->GetExtraRecordSize()), 0);
    for (int c = 0; c < kChairs; ++c) {
        if (!t.seats[c].conn) continue;
        t.table->BuildExtraRecord(info.data(), int(info.size()), c, 0);
        HideTailTile(info);
        // The dealer whose opening hand already wins is told so, as the table state tells it.
        if (t.round->CanDeclareSelfDrawnHu(c)) PutWord(info, 4 * kRoundInfoSelfDrawnWord, kSelfDrawnHuFlag);
        Notify(*t.seats[c].conn, NTF_ROUND_INFO, info);
    }
    if (!t.lookers.empty()) {
        t.table->BuildExtraRecord(info.data(), int(info.size()), -1, 1);
        HideTailTile(info);
        for (Conn* l : t.lookers) Notify(*l, NTF_ROUND_INFO, info);
    }
    if (!t.table->DealError().empty())
        std::fprintf(stderr, "kwzp_server: table %d: the deal could not place %s\n", t.number,
                     t.table->DealError().c_str());
    StartTingPhase(t);
}

// The notifications of one step of the round, from what changed. A chair whose client lays its
// own meld (its request made or claimed it) is not told of that meld nor of its replacement draw:
// the answer to its request carries them.
StepView GameServer::AfterStep(Table& t, const StepView& before) {
    KwzpRoundDriver& r = *t.round;
    CKwzpTable& tb = *t.table;
    const StepView now = Capture(r);
    t.deadline = 0;
    // A table nobody is connected to or looks on (computer players alone) has its records kept,
    // and no notification built.
    bool heard = !t.lookers.empty();
    for (const Seat& s : t.seats) heard = heard || s.conn;
    // A discard.
    for (int c = 0; c < kChairs; ++c) {
        if (now.discards[c] <= before.discards[c]) continue;
        t.seats[c].declareTile = -1;  // the discard made, by the client or for it
        if (!heard) continue;
        const bool counts = t.throwKind == thrown::KIND_KOUDAJIANG && t.throwCounts.size() == 64;
        Bytes th(counts ? thrown::COUNTS_BYTES : thrown::BYTES, 0);
        PutWord(th, thrown::CHAIR, uint32_t(c));
        PutWord(th, thrown::TILE, uint32_t(tb.Discards(c).back()));
        PutWord(th, thrown::KIND, t.throwKind);
        if (counts)
            for (size_t k = 0; k < 64; ++k) PutWord(th, thrown::COUNTS + 4 * k, uint32_t(t.throwCounts[k]));
        if (now.phase == RoundPhase::CLAIM_WINDOW && now.windowChair == c)
            for (int k = 0; k < kChairs; ++k)
                PutWord(th, thrown::CLAIM_FLAGS + 4 * size_t(k), ClaimFlags(r.PendingOptions(k)));
        NotifyTable(t, NTF_CARDS_THROWN, th);
    }
    t.throwKind = 0;
    t.throwCounts.clear();
    // Melds.
    bool concealedGang = false;
    int ownGangChair = -1;
    for (int c = 0; c < kChairs; ++c)
        for (int l = 0; l < MELD_LIST_COUNT; ++l) {
            if (now.melds[c][l] <= before.melds[c][l]) continue;
            const TableMeld& m = tb.Melds(c, l).back();
            Seat& s = t.seats[c];
            if (IsGangList(l))
                for (int k = 0; k < kChairs; ++k) s.gangPayments[k] = now.score[k] - before.score[k];
            if (!heard) continue;
            const bool own = s.conn && s.ownMeld == l && std::find(m.tiles, m.tiles + 4, s.ownMeldTile) != m.tiles + 4;
            if (l == MELDS_PENG || l == MELDS_CHI) {
                Bytes a(claim_announced::BYTES, 0);
                PutWord(a, claim_announced::CHAIR, uint32_t(c));
                NotifyTable(t, l == MELDS_PENG ? NTF_PENG : NTF_CHI, a);
            }
            const uint32_t id = l == MELDS_PENG             ? NTF_PENG_LAID
                                : l == MELDS_CHI            ? NTF_CHI_LAID
                                : l == MELDS_EXPOSED_GANG   ? NTF_GANG_LAID
                                : l == MELDS_CONCEALED_GANG ? NTF_CONCEALED_GANG_LAID
                                                            : NTF_ADDED_GANG_LAID;
            Bytes shown = MeldLaid(m, l, c, true);
            if (IsGangList(l)) {
                for (int k = 0; k < kChairs; ++k)
                    PutWord(shown, meld_laid::PAYMENTS + 4 * size_t(k), uint32_t(s.gangPayments[k]));
                if (own) ownGangChair = c;
            }
            const int except = own ? c : -1;
            if (l != MELDS_CONCEALED_GANG) {
                NotifyTable(t, id, shown, except);
                continue;
            }
            // The three hidden tiles and the replacement of a concealed gang go to the melder only;
            // the others take a tile they do not see from its wall position.
            concealedGang = true;
            const bool drawn = now.phase == RoundPhase::OWN_TURN && now.current == c && now.drawn >= 0;
            PutWord(shown, meld_laid::REPLACEMENT, uint32_t(drawn ? now.drawn : -1));
            PutWord(shown, meld_laid::REPLACEMENT_POSITION, uint32_t(drawn ? WallPosition(tb, now.drawn) : -1));
            Bytes hidden = MeldLaid(m, l, c, false);
            for (size_t w = meld_laid::PAYMENTS; w < meld_laid::BYTES; w += 4) PutWord(hidden, w, GetWord(shown, w));
            PutWord(hidden, meld_laid::REPLACEMENT_POSITION, GetWord(shown, meld_laid::REPLACEMENT_POSITION));
            for (int k = 0; k < kChairs; ++k)
                if (t.seats[k].conn && k != except) Notify(*t.seats[k].conn, id, k == c ? shown : hidden);
            for (Conn* looker : t.lookers) Notify(*looker, id, hidden);
        }
    // Wins, then who plays on.
    bool won = false;
    for (int c = 0; c < kChairs && heard; ++c) {
        if (IsWinKind(before.outKind[c]) || !IsWinKind(now.outKind[c])) continue;
        won = true;
        Bytes w(win::BYTES, 0);
        PutWord(w, win::EVENT, win::EVENT_WIN);
        PutWord(w, win::WINNER, uint32_t(c));
        PutWord(w, win::LOSER, uint32_t(now.outKind[c] == OUT_SELF_DRAWN ? -1 : before.windowChair));
        PutWord(w, win::KIND, uint32_t(now.outKind[c]));
        PutWord(w, win::TILE, uint32_t(tb.m_winTile[c]));
        for (int k = 0; k < 64; ++k) PutWord(w, win::FORBIDDEN + 4 * size_t(k), uint32_t(-1));
        NotifyTable(t, NTF_WIN, w);
    }
    if (won && now.phase == RoundPhase::OWN_TURN) {
        Bytes next(win::BYTES, 0);
        PutWord(next, win::EVENT, win::EVENT_NEXT);
        PutWord(next, win::NEXT_CHAIR, uint32_t(now.current));
        for (int k = 0; k < 64; ++k) PutWord(next, win::FORBIDDEN + 4 * size_t(k), uint32_t(-1));
        NotifyTable(t, NTF_WIN, next);
    }
    // A gang that opened a robbing window: an added gang on the own turn, else a gang on a discard.
    if (heard && now.phase == RoundPhase::ROB_WINDOW && before.phase != RoundPhase::ROB_WINDOW) {
        const bool added = before.phase == RoundPhase::OWN_TURN;
        int maker = added ? before.current : now.windowChair;
        for (int c = 0; c < kChairs && !added; ++c)
            if (t.seats[c].ownMeld == MELDS_EXPOSED_GANG && t.seats[c].ownMeldTile == now.windowTile) maker = c;
        Bytes g(gang_announced::BYTES, 0);
        PutWord(g, gang_announced::CHAIR, uint32_t(maker));
        PutWord(g, gang_announced::ROB_CHAIR, uint32_t(added ? maker : now.windowChair));
        PutWord(g, gang_announced::TILE, uint32_t(now.windowTile));
        PutWord(g, gang_announced::KIND, added ? 2 : 1);
        for (int k = 0; k < kChairs; ++k)
            PutWord(g, gang_announced::CLAIM_FLAGS + 4 * size_t(k), ClaimFlags(r.PendingOptions(k)));
        NotifyTable(t, NTF_GANG, g);
    }
    // A draw: the tile only to its drawer. The concealed gang's notification carries its
    // replacement, and a melder that lays its own gang has it from its answer. A connected player's
    // plain draw after a discard is held: its client is told the claims are over (229165, no chair
    // flagged) and asks for the tile (229000), whose answer says whether it may declare hu.
    if (heard && now.phase == RoundPhase::OWN_TURN && now.drawn >= 0 && now.drawn != before.drawn && !concealedGang) {
        const int drawer = now.current;
        Seat& ds = t.seats[drawer];
        bool meldChanged = false;
        for (int l = 0; l < MELD_LIST_COUNT; ++l)
            meldChanged = meldChanged || now.melds[drawer][l] != before.melds[drawer][l];
        const bool afterDiscard = before.phase == RoundPhase::CLAIM_WINDOW ||
                                  (before.phase == RoundPhase::OWN_TURN && before.current != drawer);
        const bool hold = ds.kind == SEAT_HUMAN && ds.conn && drawer != ownGangChair && !meldChanged && afterDiscard;
        const Bytes unseen = DrawRecord(tb, drawer, now.drawn, -1, caught::BYTES);
        for (int c = 0; c < kChairs; ++c) {
            if (!t.seats[c].conn || c == ownGangChair || (hold && c == drawer)) continue;
            Notify(*t.seats[c].conn, NTF_CARD_CAUGHT,
                   c == drawer ? DrawRecord(tb, drawer, now.drawn, now.drawn, caught::BYTES) : unseen);
        }
        for (Conn* l : t.lookers)
            Notify(*l, NTF_CARD_CAUGHT,
                   MaySeeHand(t, *l, drawer) ? DrawRecord(tb, drawer, now.drawn, now.drawn, caught::BYTES) : unseen);
        if (hold) {
            ds.heldDraw = now.drawn;
            ds.heldDrawAt = NowMs();
            Notify(*ds.conn, NTF_CLAIM_WAIT, Bytes(claim_wait::BYTES, 0));
        }
    }
    // A claim whose second request was answered "pending" is decided: its client asks again.
    const bool windowOpen = now.phase == RoundPhase::CLAIM_WINDOW || now.phase == RoundPhase::ROB_WINDOW;
    for (int c = 0; c < kChairs; ++c) {
        Seat& s = t.seats[c];
        if (!s.waiting || (windowOpen && now.windowTile == s.ownMeldTile)) continue;
        s.waiting = false;
        if (!s.conn) continue;
        Bytes wait(claim_wait::BYTES, 0);
        PutWord(wait, claim_wait::FLAGS + 4 * size_t(c), 1);
        Notify(*s.conn, NTF_CLAIM_WAIT, wait);
    }
    if (now.phase == RoundPhase::ENDED) FinishRound(t);
    return now;
}

void GameServer::ReleaseHeldDraw(Table& t, int chair) {
    if (chair < 0 || chair >= kChairs) return;
    Seat& s = t.seats[chair];
    const int32_t tile = s.heldDraw;
    s.heldDraw = -1;
    if (tile < 0 || !s.conn) return;
    Notify(*s.conn, NTF_CARD_CAUGHT, DrawRecord(*t.table, chair, tile, tile, caught::BYTES));
}

void GameServer::FinishRound(Table& t) {
    if (t.settling) return;
    // The round stays in play until its settlement is durable: nothing moves at the table, and
    // a player's silver stays at stake (the safe box refuses it) until the result is sent.
    t.settling = true;
    t.deadline = t.robotAt = 0;
    RoundRecord record;
    record.table = t.number;
    record.round = ++t.rounds;
    std::array<int, kChairs> chairs{};
    const std::vector<int32_t> words = t.round->Result();
    auto word = [&](int at) { return words.size() > size_t(at) ? words[size_t(at)] : 0; };
    // Every seated chair settles: players against their accounts, computer players against the
    // silver the server keeps for them (a match's only in memory).
    bool rows = false;
    for (int c = 0; c < kChairs; ++c) {
        const Seat& s = t.seats[c];
        if (s.kind == SEAT_EMPTY || !s.user) continue;
        RoundEntry e;
        e.userId = s.userId;
        e.stored = s.kind == SEAT_HUMAN && !t.match;
        e.held = s.user->silver;
        e.scoreDelta = word(table_record::RESULT_SCORE_DELTA + c);
        e.silverDelta = word(table_record::RESULT_SILVER_DELTA + c);
        // A table's computer player keeps its totals in its own account row, where the hall reads them.
        e.kept = s.kind == SEAT_ROBOT && !t.match;
        e.name = s.name;
        e.heldScore = s.user->score;
        chairs[record.entries.size()] = c;
        record.entries.push_back(e);
        rows = rows || e.stored || e.kept;
    }
    if (!rows) {
        SettleSilver(record.entries, &record.note);
        record.stored = true;
        AnnounceRound(t, std::move(record), chairs);
        return;
    }
    // The writer commits it; the game thread announces it once the commit is durable.
    const int number = t.number;
    m_committer.Submit(std::move(record), [this, number, chairs](RoundRecord&& done) {
        Event e;
        e.kind = Event::TASK;
        e.task = [this, number, chairs, r = std::move(done)]() mutable {
            AnnounceRound(*m_tables[size_t(number)], std::move(r), chairs);
        };
        Post(std::move(e));
    });
}

void GameServer::AnnounceRound(Table& t, RoundRecord&& record, const std::array<int, kChairs>& chairOf) {
    KwzpRoundDriver& r = *t.round;
    t.settling = false;
    t.playing = false;
    ++t.figureChanges;  // the round is on disk: its figures may be read
    t.exitRequest = ExitRequest{};
    ForgetLookOn(t, 0, -1);
    t.deadline = t.robotAt = 0;
    std::vector<int32_t> words = r.Result();
    std::vector<RoundEntry>& entries = record.entries;
    const std::string& note = record.note;
    const bool settledOk = record.stored;

    SettledRound settled;
    settled.table = t.number;
    settled.round = record.round;
    using namespace table_record;
    auto word = [&](int at) { return words.size() > size_t(at) ? words[size_t(at)] : 0; };
    for (int c = 0; c < kChairs; ++c) {
        settled.userIds[c] = t.seats[c].userId;
        settled.silverDelta[c] = word(RESULT_SILVER_DELTA + c);
    }
    if (!note.empty())
        std::fprintf(stderr, "kwzp_server: table %d round %d: %s\n", t.number, settled.round, note.c_str());
    if (!settledOk) std::fprintf(stderr, "kwzp_server: table %d: the round's settlement was not stored\n", t.number);
    for (size_t i = 0; i < entries.size(); ++i) {
        const RoundEntry& e = entries[i];
        const int c = chairOf[i];
        TableUser& u = *t.seats[c].user;
        if (!settledOk) {
            // Nothing was paid: the seat shows what its account holds.
            Account a;
            if (e.stored && m_store.Get(e.userId, &a)) u.silver = SilverWord(a.silver), u.score = a.score;
            settled.silverAfter[c] = u.silver;
            continue;
        }
        // The seat carries the totals into the next round's record (its "before" figures).
        u.silver = SilverWord(e.silverAfter);
        u.score = e.stored ? e.scoreAfter
                           : int32_t(std::clamp<int64_t>(int64_t(u.score) + e.scoreDelta, INT32_MIN, INT32_MAX));
        settled.silverAfter[c] = e.silverAfter;
        // A loss paid short is told as paid.
        if (e.paid != e.silverDelta && words.size() > size_t(RESULT_SILVER_DELTA + c))
            words[size_t(RESULT_SILVER_DELTA + c)] = int32_t(e.paid);
        settled.silverDelta[c] = int32_t(e.paid);
    }
    // Every seated chair's level after the round and its name, on the scale the hall names.
    std::string levelNames[kChairs];
    for (int c = 0; c < kChairs; ++c) {
        TableUser* u = t.seats[c].kind == SEAT_EMPTY ? nullptr : t.seats[c].user;
        if (!u || words.size() <= size_t(RESULT_LEVEL_AFTER + c)) continue;
        u->level = LevelOfScore(u->score);
        words[size_t(RESULT_LEVEL_AFTER + c)] = u->level;
        levelNames[c] = LevelName(u->level);
    }
    Bytes result(words.size() * 4, 0);
    for (size_t i = 0; i < words.size(); ++i) PutWord(result, 4 * i, uint32_t(words[i]));
    for (int c = 0; c < kChairs; ++c)
        if (!levelNames[c].empty() && result.size() >= size_t(RESULT_TITLE_BYTE + TITLE_BYTES * (c + 1)))
            PutText(result, size_t(RESULT_TITLE_BYTE + TITLE_BYTES * c), TITLE_BYTES, levelNames[c]);
    settled.result = result;
    LogSettlement(t.number, settled.round, settled.userIds, words);
    RecordRoundScores(t.history, t.table->GetRoundCounter(), words, (m_options.roomOptions & 0x4) != 0);
    // Counted before the players hear of it: whoever reads the figures after the result sees it.
    {
        std::lock_guard<std::mutex> g(m_statsLock);
        ++m_stats.roundsPlayed;
        ++m_roundsAt[size_t(t.number)];
        if (!t.robotTable || t.match) m_settled.push_back(settled);  // the robot tables' are many
        // Each round's FNV-1a over the table number, its round there and the result record, summed:
        // the same whatever order the tables' rounds end in.
        uint64_t print = 1469598103934665603ull;
        auto fold = [&](const void* data, size_t n) {
            for (size_t i = 0; i < n; ++i) print = (print ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
        };
        const int roundAtTable = m_roundsAt[size_t(t.number)];
        fold(&t.number, sizeof t.number);
        fold(&roundAtTable, sizeof roundAtTable);
        fold(result.data(), result.size());
        m_stats.resultsPrint += print;
    }
    NotifyTable(t, NTF_ROUND_RESULT, result);
    // Players whose client left give their chairs back; the others start again themselves. A
    // match player keeps its chair (played for) while the stage lasts: the match seats its table.
    bool changed = false;
    for (int c = 0; c < kChairs; ++c) {
        Seat& s = t.seats[c];
        if (s.kind != SEAT_HUMAN) continue;
        if (!s.conn && !t.match) {
            if (!t.robotTable && m_options.fillWaitMs >= 0) t.holds[c] = Table::ChairHold{s.userId};
            EmptyChair(t, c);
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
        for (Table::ChairHold& h : t.holds) h = Table::ChairHold{};
    }
    if (t.robotTable && (m_options.roundsPerTable == 0 || t.rounds < m_options.roundsPerTable)) t.startPending = true;
    KeepAutoPlayReady(t, NowMs());
    KeepHeldChairs(t, NowMs());
}

bool GameServer::SeatedInRunningRound(uint32_t userId) const {
    for (const auto& tp : m_tables)
        if (tp->playing)
            for (const Seat& s : tp->seats)
                if (s.kind == SEAT_HUMAN && s.userId == userId) return true;
    return false;
}

namespace {

// The first chair the open window waits for, -1 none.
int FirstClaimer(KwzpRoundDriver& r) {
    for (int c = 0; c < kChairs; ++c)
        if (r.PendingOptions(c) != 0) return c;
    return -1;
}

}  // namespace

KwzpRobotPlayer& GameServer::RobotAt(Table& t) {
    m_robot->Bind(t.robotMemory.get());
    return *m_robot;
}

bool GameServer::AutoPlayed(const Table& t, int chair) const {
    const Seat& s = t.seats[chair];
    return s.kind != SEAT_HUMAN || !s.conn;
}

int GameServer::NextRobotChair(Table& t, bool* turn) {
    KwzpRoundDriver& r = *t.round;
    if (!t.playing || t.settling || t.tingPhase || r.Phase() == RoundPhase::ENDED) return -1;
    if (r.Phase() == RoundPhase::OWN_TURN) {
        const int chair = r.CurrentChair();
        *turn = true;
        return chair >= 0 && chair < kChairs && AutoPlayed(t, chair) ? chair : -1;
    }
    *turn = false;
    for (int c = 0; c < kChairs; ++c)
        if (r.PendingOptions(c) != 0 && AutoPlayed(t, c)) return c;
    return -1;
}

bool GameServer::RobotDue(Table& t, uint64_t now) {
    if (m_options.robotMoveMs <= 0) return true;
    if (t.robotAt == 0) t.robotAt = now + uint64_t(m_options.robotMoveMs);
    if (now < t.robotAt) return false;
    t.robotAt = 0;
    return true;
}

// A table whose steps a tick plays (GameServer::PlaySteps): the view after its last step, and
// the steps it has had.
struct GameServer::Mover {
    Table* table = nullptr;
    StepView view;
    int steps = 0;
};

void GameServer::WorkOutMove(KwzpRobotPlayer& robot, Table& t) {
    Table::RobotMove& m = t.robotMove;
    if (m.turn)
        m.choice = robot.OnOwnTurn(*t.round, m.chair);
    else
        m.answer = robot.OnClaim(*t.round, m.chair, t.round->PendingOptions(m.chair));
}

bool GameServer::PlanRobotMove(Table& t, size_t tag, uint64_t now) {
    bool turn = false;
    const int chair = NextRobotChair(t, &turn);
    if (chair < 0 || !RobotDue(t, now)) return false;
    t.robotMove = Table::RobotMove{};
    t.robotMove.chair = chair;
    t.robotMove.turn = turn;
    m_robotWorkers->Submit(tag, [&t](KwzpRobotPlayer& robot) {
        robot.Bind(t.robotMemory.get());
        WorkOutMove(robot, t);
        robot.Bind(nullptr);
    });
    return true;
}

void GameServer::PlaySteps(std::vector<Mover>& movers, uint64_t now) {
    size_t planned = 0;
    // Plays mover i's steps until its next one waits for a computer player's move (then planned),
    // for somebody else, or it has had its steps.
    auto drive = [&](size_t i) {
        Mover& m = movers[i];
        while (m.steps < kStepsPerTick) {
            if (PlanRobotMove(*m.table, i, now)) {
                ++planned;
                return;
            }
            ++m.steps;
            if (!AdvanceStep(*m.table, m.view, now)) return;
        }
    };
    for (size_t i = 0; i < movers.size(); ++i) drive(i);
    while (planned > 0) {
        const size_t i = m_robotWorkers->TakeDone(*m_robot);
        --planned;
        Mover& m = movers[i];
        ++m.steps;
        if (AdvanceStep(*m.table, m.view, now)) drive(i);
    }
}

void GameServer::Advance(Table& t) {
    if (t.tingPhase || t.settling) return;
    const uint64_t now = NowMs();
    // Only the steps below change the round: each step's view after it is the next one's before.
    StepView view = Capture(*t.round);
    for (int step = 0; step < kStepsPerTick && AdvanceStep(t, view, now); ++step) {}
}

bool GameServer::AdvanceStep(Table& t, StepView& view, uint64_t now) {
    KwzpRoundDriver& r = *t.round;
    // A move worked out before this step is this step's only.
    const Table::RobotMove planned = std::exchange(t.robotMove, Table::RobotMove{});
    if (!t.playing || t.settling || t.tingPhase) return false;
    if (r.Phase() == RoundPhase::ENDED) {
        FinishRound(t);
        return false;
    }
    bool turn = false;
    const int chair = NextRobotChair(t, &turn);
    if (chair < 0) {
        // A connected player is waited for: its time-out runs.
        const int waited = r.Phase() == RoundPhase::OWN_TURN ? r.CurrentChair() : FirstClaimer(r);
        if (waited >= 0 && waited < kChairs && t.deadline == 0)
            t.deadline = now + (r.Phase() == RoundPhase::OWN_TURN ? TurnWaitMs(t, waited) : ClaimWaitMs(t, waited));
        return false;
    }
    Table::RobotMove move = planned;
    if (move.chair != chair || move.turn != turn) {
        if (!RobotDue(t, now)) return false;
        t.robotMove.chair = chair;
        t.robotMove.turn = turn;
        WorkOutMove(RobotAt(t), t);
        move = std::exchange(t.robotMove, Table::RobotMove{});
    }
    const StepView before = view;
    if (turn) {
        int done = 0;
        if (move.choice.kind == TurnChoice::HU)
            done = r.DeclareSelfDrawnHu(chair);
        else if (move.choice.kind == TurnChoice::GANG)
            done = r.DeclareGang(chair, move.choice.tile);
        else
            done = RobotDiscard(t, chair, move.choice.tile);
        if (!done) r.PlayForChair(chair);
    } else if (!r.Answer(chair, move.answer)) {
        r.Answer(chair, ClaimAnswer{});
    }
    view = AfterStep(t, before);
    return true;
}

void GameServer::Tick() {
    const uint64_t now = NowMs();
    std::vector<Mover> moving;  // the tables whose steps are played below
    for (auto& tp : m_tables) {
        Table& t = *tp;
        if (!t.playing && t.fillAt && now >= t.fillAt) {
            t.fillAt = 0;
            SeatRobots(t);
        }
        if (!t.playing) KeepAutoPlayReady(t, now);
        if (!t.playing) KeepHeldChairs(t, now);
        if (!t.playing && t.startPending) TryStartRound(t);
        if (!t.playing || t.settling) continue;
        if (t.tingPhase) {
            if (now < t.tingDeadline) continue;
            {
                std::lock_guard<std::mutex> g(m_statsLock);
                ++m_stats.timeouts;
            }
            EndTingPhase(t);  // the chairs that did not decide have not declared
        }
        // A draw whose client does not ask for it is told it anyway: the turn goes on without it.
        if (m_options.heldDrawMs >= 0 && t.round->Phase() == RoundPhase::OWN_TURN) {
            const int chair = t.round->CurrentChair();
            if (chair >= 0 && chair < kChairs && t.seats[size_t(chair)].heldDraw >= 0 &&
                now - t.seats[size_t(chair)].heldDrawAt >= uint64_t(m_options.heldDrawMs)) {
                if (m_options.logTimeouts)
                    std::fprintf(stderr,
                                 "kwzp_server: table %d: chair %d's draw told unasked (its draw not asked for)\n",
                                 t.number, chair);
                ReleaseHeldDraw(t, chair);
            }
        }
        if (t.deadline && now >= t.deadline) {
            // Time is up for the players waited for: played for, as the client's own time-out would.
            {
                std::lock_guard<std::mutex> g(m_statsLock);
                ++m_stats.timeouts;
            }
            KwzpRoundDriver& r = *t.round;
            const StepView before = Capture(r);
            if (r.Phase() == RoundPhase::OWN_TURN) {
                const int chair = r.CurrentChair();
                if (m_options.logTimeouts)
                    std::fprintf(stderr, "kwzp_server: table %d: chair %d's turn timed out%s\n", t.number, chair,
                                 t.seats[size_t(chair)].heldDraw >= 0 ? " (its draw not asked for)" : "");
                if (chair >= 0 && chair < kChairs && t.seats[size_t(chair)].heldDraw >= 0 &&
                    t.seats[size_t(chair)].conn)
                    ++t.seats[size_t(chair)].lateAsks;
                ReleaseHeldDraw(t, chair);
                r.PlayForChair(chair);
                PlayedForOnTimeout(t, chair);
            } else {
                for (int c = 0; c < kChairs; ++c)
                    if (r.PendingOptions(c)) {
                        if (m_options.logTimeouts)
                            std::fprintf(stderr, "kwzp_server: table %d: chair %d's claim timed out\n", t.number, c);
                        r.PlayForChair(c);
                        PlayedForOnTimeout(t, c);
                    }
            }
            AfterStep(t, before);
        }
        if (!t.tingPhase && !t.settling) moving.push_back(Mover{&t, Capture(*t.round), 0});
    }
    PlaySteps(moving, now);
}

}  // namespace srv

namespace srv {

std::string GameServer::DescribeWait(Table& t) {
    static const char* const kPhases[] = {"idle", "own turn", "claim window", "robbing window", "ended"};
    static const char* const kKinds[] = {"empty", "player", "computer"};
    const uint64_t now = NowMs();
    bool anyone = false;
    for (const Seat& s : t.seats) anyone = anyone || s.kind != SEAT_EMPTY;
    if (!anyone && !t.playing) return "";
    std::string line = "table " + std::to_string(t.number) + (t.robotTable ? " (computer players)" : "") + ": " +
                       std::to_string(t.rounds) + " rounds; ";
    if (t.settling) {
        line += "the round's settlement being committed";
    } else if (t.playing) {
        KwzpRoundDriver& r = *t.round;
        line += "playing, " + std::string(kPhases[int(r.Phase())]) + ", chair " + std::to_string(r.CurrentChair());
        for (int c = 0; c < kChairs; ++c)
            if (r.PendingOptions(c)) line += ", chair " + std::to_string(c) + " may claim";
        line += t.deadline ? ", played for in " + std::to_string(int64_t(t.deadline) - int64_t(now)) + " ms"
                           : ", no time-out";
    } else {
        line += "between rounds";
        line += t.startPending ? ", start pending" : "";
        line += t.fillAt ? ", computer players in " + std::to_string(int64_t(t.fillAt) - int64_t(now)) + " ms" : "";
    }
    for (int c = 0; c < kChairs; ++c) {
        const Seat& s = t.seats[c];
        line += "; chair " + std::to_string(c) + " " + kKinds[s.kind];
        if (s.kind == SEAT_EMPTY) continue;
        line += s.ready ? " ready" : " not ready";
        if (s.kind == SEAT_HUMAN && !s.conn) line += " (left)";
        if (t.holds[c].userId) line += ", held for player " + std::to_string(t.holds[c].userId);
        if (s.heldDraw >= 0) line += ", its draw not asked for";
    }
    return line;
}

}  // namespace srv
