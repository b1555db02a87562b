/*
 * Keeps match runs and their entries in SQLite tables that share a database with the accounts
 * table, so one transaction can change an entry and a player's silver together. Open must succeed
 * first, as it creates the tables; Load then picks the current run, and the MatchRun it fills keys
 * the later writes. A run goes from sign-up through BeginStage, RecordRound and CloseStage until
 * it ends or is cancelled. Methods that take a MatchRun pointer change the caller's copy only
 * after the database write succeeded, so memory never runs ahead of the file.
 */
#include "tools/server/server_match_store.h"
#include "tools/server/sqlite_helpers.h"

#include <sqlite3.h>

namespace srv {

namespace {

using Statement = SqliteStatement;

using Transaction = SqliteTransaction;

// Entries reads these columns by position, 0 for user_id up to 11 for seq, so a change of order
// here needs the same change there.
constexpr const char* kEntryColumns =
    "user_id, name, robot, fee, points, state, out_stage, slot, stage_rounds, rank, award, seq";

}  // namespace

MatchStore::~MatchStore() { Close(); }

bool MatchStore::Exec(const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    // The text is copied at once because the next SQLite call on this connection may overwrite it.
    m_error = sqlite3_errmsg(m_db);
    return false;
}

bool MatchStore::Open(const std::string& path) {
    // A second call keeps the open connection, even when it names another path.
    if (m_db) return true;
    if (!OpenStoreDatabase(path, &m_db, &m_error)) return false;
    if (!Exec("CREATE TABLE IF NOT EXISTS match_runs ("
              " match_id INTEGER NOT NULL, run INTEGER NOT NULL, phase INTEGER NOT NULL,"
              " start_at INTEGER NOT NULL, stage INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (match_id, run))") ||
        !Exec("CREATE TABLE IF NOT EXISTS match_entries ("
              " match_id INTEGER NOT NULL, run INTEGER NOT NULL, user_id INTEGER NOT NULL, name BLOB NOT NULL,"
              " robot INTEGER NOT NULL, fee INTEGER NOT NULL, points INTEGER NOT NULL DEFAULT 0,"
              " state INTEGER NOT NULL DEFAULT 0, out_stage INTEGER NOT NULL DEFAULT 0,"
              " slot INTEGER NOT NULL DEFAULT -1, stage_rounds INTEGER NOT NULL DEFAULT 0,"
              " rank INTEGER NOT NULL DEFAULT 0, award INTEGER NOT NULL DEFAULT 0, seq INTEGER NOT NULL,"
              " PRIMARY KEY (match_id, run, user_id))") ||
        // One row per award paid: a close that is written again pays nobody twice.
        !Exec("CREATE TABLE IF NOT EXISTS match_awards ("
              " match_id INTEGER NOT NULL, run INTEGER NOT NULL, stage INTEGER NOT NULL, user_id INTEGER NOT NULL,"
              " amount INTEGER NOT NULL, PRIMARY KEY (match_id, run, stage, user_id))") ||
        // One row per 段位分 credited: a player's final place of a run counts once.
        !Exec("CREATE TABLE IF NOT EXISTS match_duan ("
              " match_id INTEGER NOT NULL, run INTEGER NOT NULL, user_id INTEGER NOT NULL,"
              " points INTEGER NOT NULL, PRIMARY KEY (match_id, run, user_id))")) {
        // Exec has already stored the error text, and dropping the connection lets a later Open
        // try every table again.
        Close();
        return false;
    }
    return true;
}

void MatchStore::Close() {
    if (m_db) sqlite3_close(m_db);
    // The null handle makes a repeated Close do nothing, lets Open connect again, and makes
    // Entries and Load return false.
    m_db = nullptr;
}

bool MatchStore::Entries(const MatchRun& run, std::vector<MatchEntry>* out) {
    // The caller's old entries go even when the read then fails.
    out->clear();
    if (!m_db) return false;
    const std::string sql =
        std::string("SELECT ") + kEntryColumns + " FROM match_entries WHERE match_id = ?1 AND run = ?2 ORDER BY seq";
    Statement s(m_db, sql.c_str());
    s.Bind(1, run.matchId).Bind(2, run.run);
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        MatchEntry e;
        e.userId = uint32_t(s.Int(0));
        e.name = s.Blob(1);
        e.robot = s.Int(2) != 0;
        e.fee = s.Int(3);
        e.points = s.Int(4);
        e.state = int(s.Int(5));
        e.outStage = int(s.Int(6));
        e.slot = int(s.Int(7));
        e.stageRounds = int(s.Int(8));
        e.rank = int(s.Int(9));
        e.award = s.Int(10);
        e.seq = s.Int(11);
        out->push_back(e);
    }
    // Any code other than SQLITE_DONE means the read broke off; out then holds just the rows read
    // before it.
    return rc == SQLITE_DONE;
}

bool MatchStore::Load(int32_t matchId, int64_t startAtMs, MatchRun* run, std::vector<MatchEntry>* entries) {
    if (!m_db) return false;
    {
        // Run numbers only grow within a match, so the highest one is the latest. With no row,
        // run->run stays 0.
        Statement s(m_db, "SELECT run, phase, start_at, stage FROM match_runs WHERE match_id = ?1"
                          " ORDER BY run DESC LIMIT 1");
        s.Bind(1, matchId);
        *run = MatchRun{};
        run->matchId = matchId;
        if (s.Step() == SQLITE_ROW) {
            run->run = int32_t(s.Int(0));
            run->phase = int(s.Int(1));
            run->startAtMs = s.Int(2);
            run->stage = int(s.Int(3));
        }
    }
    // A run still in sign-up or playing is resumed with its stored start time, and startAtMs is
    // ignored. If run 3 has ended, run 4 is inserted with startAtMs; a match without runs gets run
    // 1.
    if (run->run == 0 || run->phase == MATCH_ENDED || run->phase == MATCH_CANCELLED) {
        MatchRun next;
        next.matchId = matchId;
        next.run = run->run + 1;
        next.startAtMs = startAtMs;
        // The literal phase 0 is MATCH_SIGNUP, the same value a fresh MatchRun holds, so the row
        // and next agree.
        Statement s(m_db, "INSERT INTO match_runs (match_id, run, phase, start_at, stage) VALUES (?1, ?2, 0, ?3, 0)");
        if (!s.Bind(1, matchId).Bind(2, next.run).Bind(3, startAtMs).Done()) {
            m_error = sqlite3_errmsg(m_db);
            return false;
        }
        *run = next;
    }
    return Entries(*run, entries);
}

bool MatchStore::Insert(const MatchRun& run, const MatchEntry& e) {
    // Only these columns come from e; points, state, slot and the rest take the table's defaults,
    // such as slot -1. The sequence number is one above the highest left in the run: the first
    // entry gets 1, and with 1 and 3 left after a withdrawal the next gets 4. Needs no transaction
    // of its own, as SignUp and AddRobots call it inside theirs.
    Statement s(m_db, "INSERT INTO match_entries (match_id, run, user_id, name, robot, fee, seq)"
                      " VALUES (?1, ?2, ?3, ?4, ?5, ?6,"
                      " (SELECT COALESCE(MAX(seq), 0) + 1 FROM match_entries WHERE match_id = ?1 AND run = ?2))");
    return s.Bind(1, run.matchId)
        .Bind(2, run.run)
        .Bind(3, e.userId)
        .Bind(4, e.name)
        .Bind(5, e.robot ? 1 : 0)
        .Bind(6, e.fee)
        .Done();
}

SignUpResult MatchStore::SignUp(const MatchRun& run, uint32_t userId, const std::string& name, int64_t fee) {
    Transaction t(m_db);
    if (!t.Open()) return SignUpResult::Failed;
    {
        Statement s(m_db, "SELECT 1 FROM match_entries WHERE match_id = ?1 AND run = ?2 AND user_id = ?3");
        // Asked before any charge, so a repeated sign-up gets its own answer instead of a primary
        // key failure reported as Failed.
        if (s.Bind(1, run.matchId).Bind(2, run.run).Bind(3, userId).Step() == SQLITE_ROW) return SignUpResult::Twice;
    }
    {
        Statement s(m_db, "SELECT silver FROM accounts WHERE user_id = ?1");
        if (s.Bind(1, userId).Step() != SQLITE_ROW) return SignUpResult::NoAccount;
        // Silver equal to the fee is enough: 500 pays a fee of 500 and leaves 0. The charge below
        // has no such condition itself, so this check must stay in the same transaction.
        if (s.Int(0) < fee) return SignUpResult::NotEnough;
    }
    Statement charge(m_db, "UPDATE accounts SET silver = silver - ?2 WHERE user_id = ?1");
    MatchEntry e;
    e.userId = userId;
    e.name = name;
    e.fee = fee;
    // The charge and the entry are committed together; if either fails, Commit is not reached and
    // neither is kept.
    if (!charge.Bind(1, userId).Bind(2, fee).Done() || !Insert(run, e) || !t.Commit()) return SignUpResult::Failed;
    return SignUpResult::Done;
}

bool MatchStore::Withdraw(const MatchRun& run, uint32_t userId) {
    Transaction t(m_db);
    if (!t.Open()) return false;
    int64_t fee = 0;
    {
        // The refund is the fee stored with the entry, which is what this player paid, whatever
        // the match costs now. Without an entry there is nothing to return and the result is
        // false.
        Statement s(m_db, "SELECT fee FROM match_entries WHERE match_id = ?1 AND run = ?2 AND user_id = ?3");
        if (s.Bind(1, run.matchId).Bind(2, run.run).Bind(3, userId).Step() != SQLITE_ROW) return false;
        fee = s.Int(0);
    }
    Statement refund(m_db, "UPDATE accounts SET silver = silver + ?2 WHERE user_id = ?1");
    // Neither statement looks at the phase, so the caller must keep to the time before the start.
    Statement drop(m_db, "DELETE FROM match_entries WHERE match_id = ?1 AND run = ?2 AND user_id = ?3");
    return refund.Bind(1, userId).Bind(2, fee).Done() &&
           drop.Bind(1, run.matchId).Bind(2, run.run).Bind(3, userId).Done() && t.Commit();
}

bool MatchStore::GiveUp(const MatchRun& run, uint32_t userId, int stage) {
    Transaction t(m_db);
    if (!t.Open()) return false;
    // The condition state = 0 (ENTRY_IN) limits this to players still in the match, so one already
    // out keeps its state and stage.
    Statement s(m_db, "UPDATE match_entries SET state = ?4, out_stage = ?5"
                      " WHERE match_id = ?1 AND run = ?2 AND user_id = ?3 AND state = 0");
    // An UPDATE that matches no row still succeeds, so the change count is what tells an unknown
    // or already departed player from a real one.
    return s.Bind(1, run.matchId).Bind(2, run.run).Bind(3, userId).Bind(4, ENTRY_GAVE_UP).Bind(5, stage).Done() &&
           sqlite3_changes(m_db) == 1 && t.Commit();
}

bool MatchStore::AddRobots(const MatchRun& run, const std::vector<MatchEntry>& robots) {
    Transaction t(m_db);
    if (!t.Open()) return false;
    // All robots enter or none: one failed insert, for example a user id already in the run,
    // returns before Commit.
    for (const MatchEntry& e : robots)
        if (!Insert(run, e)) return false;
    return t.Commit();
}

bool MatchStore::Postpone(MatchRun* run, int64_t startAtMs) {
    // One statement is atomic by itself, so no explicit transaction is opened.
    Statement s(m_db, "UPDATE match_runs SET start_at = ?3 WHERE match_id = ?1 AND run = ?2");
    if (!s.Bind(1, run->matchId).Bind(2, run->run).Bind(3, startAtMs).Done()) return false;
    run->startAtMs = startAtMs;
    return true;
}

bool MatchStore::Cancel(MatchRun* run) {
    Transaction t(m_db);
    if (!t.Open()) return false;
    // The outer WHERE is essential: for an account without an entry the inner SELECT yields NULL,
    // and silver + NULL would wipe that account's silver. The entries themselves stay; the
    // cancelled phase is what makes Load open a new run.
    Statement refund(m_db, "UPDATE accounts SET silver = silver + (SELECT fee FROM match_entries e"
                           " WHERE e.match_id = ?1 AND e.run = ?2 AND e.user_id = accounts.user_id)"
                           " WHERE user_id IN (SELECT user_id FROM match_entries WHERE match_id = ?1 AND run = ?2)");
    Statement close(m_db, "UPDATE match_runs SET phase = ?3 WHERE match_id = ?1 AND run = ?2");
    if (!refund.Bind(1, run->matchId).Bind(2, run->run).Done() ||
        !close.Bind(1, run->matchId).Bind(2, run->run).Bind(3, MATCH_CANCELLED).Done() || !t.Commit())
        return false;
    run->phase = MATCH_CANCELLED;
    return true;
}

bool MatchStore::BeginStage(MatchRun* run, int stage, const std::vector<std::pair<uint32_t, int>>& slots) {
    Transaction t(m_db);
    if (!t.Open() || !WriteStage(*run, stage, slots) || !t.Commit()) return false;
    run->phase = MATCH_PLAYING;
    run->stage = stage;
    return true;
}

bool MatchStore::WriteStage(const MatchRun& run, int stage, const std::vector<std::pair<uint32_t, int>>& slots) {
    Statement phase(m_db, "UPDATE match_runs SET phase = ?3, stage = ?4 WHERE match_id = ?1 AND run = ?2");
    // Every slot is cleared first, so players missing from slots are left without a table instead
    // of keeping last stage's. Only listed players get stage_rounds 0, and points carry over from
    // stage to stage.
    Statement clear(m_db, "UPDATE match_entries SET slot = -1 WHERE match_id = ?1 AND run = ?2");
    if (!phase.Bind(1, run.matchId).Bind(2, run.run).Bind(3, MATCH_PLAYING).Bind(4, stage).Done() ||
        !clear.Bind(1, run.matchId).Bind(2, run.run).Done())
        return false;
    for (const auto& [user, slot] : slots) {
        Statement s(m_db, "UPDATE match_entries SET slot = ?4, stage_rounds = 0"
                          " WHERE match_id = ?1 AND run = ?2 AND user_id = ?3");
        if (!s.Bind(1, run.matchId).Bind(2, run.run).Bind(3, user).Bind(4, slot).Done()) return false;
    }
    return true;
}

bool MatchStore::RecordRound(const MatchRun& run, const std::vector<std::pair<uint32_t, int64_t>>& deltas) {
    Transaction t(m_db);
    if (!t.Open()) return false;
    // A delta may be negative: 30 points and 2 rounds with a delta of -12 become 18 points and 3
    // rounds. The whole list commits together, so the players of a table cannot differ in rounds
    // counted because of a failed write.
    for (const auto& [user, delta] : deltas) {
        Statement s(m_db, "UPDATE match_entries SET points = points + ?4, stage_rounds = stage_rounds + 1"
                          " WHERE match_id = ?1 AND run = ?2 AND user_id = ?3");
        if (!s.Bind(1, run.matchId).Bind(2, run.run).Bind(3, user).Bind(4, delta).Done()) return false;
    }
    return t.Commit();
}

bool MatchStore::CloseStage(MatchRun* run, int stage, const std::vector<MatchPlace>& places, bool end,
                            const std::vector<std::pair<uint32_t, int>>& nextSlots) {
    Transaction t(m_db);
    // The order matters: places are written first, then the next stage clears the slots and seats
    // those who go on. Closing stage 2 without end starts stage 3; with end, nextSlots is ignored.
    if (!t.Open() || !WritePlaces(*run, stage, places, end) || (!end && !WriteStage(*run, stage + 1, nextSlots)) ||
        !t.Commit()) {
        m_error = sqlite3_errmsg(m_db);
        return false;
    }
    if (end) {
        // The stage number stays at the last one played.
        run->phase = MATCH_ENDED;
    } else {
        run->phase = MATCH_PLAYING;
        run->stage = stage + 1;
    }
    return true;
}

bool MatchStore::WritePlaces(const MatchRun& run, int stage, const std::vector<MatchPlace>& places, bool end) {
    // Both CASE expressions see the row as it was before the update. A player still in who goes
    // out at stage 3 gets state 1 and out_stage 3; writing the place again finds state 1 and
    // leaves out_stage alone.
    for (const MatchPlace& p : places) {
        // A player who gave up keeps that state (and the stage it left in).
        Statement s(m_db, "UPDATE match_entries SET rank = ?4, award = ?5,"
                          " state = CASE state WHEN 2 THEN 2 ELSE ?6 END,"
                          " out_stage = CASE WHEN state = 0 THEN ?7 ELSE out_stage END"
                          " WHERE match_id = ?1 AND run = ?2 AND user_id = ?3");
        if (!s.Bind(1, run.matchId)
                 .Bind(2, run.run)
                 .Bind(3, p.userId)
                 .Bind(4, p.rank)
                 .Bind(5, p.award)
                 .Bind(6, p.state)
                 .Bind(7, p.state == ENTRY_IN ? 0 : stage)
                 .Done())
            return false;
        if (p.award > 0) {
            // The award row goes in before the silver moves, and its key decides whether to pay.
            // The change count must be read straight after this insert, before another statement
            // replaces it.
            Statement paid(m_db, "INSERT OR IGNORE INTO match_awards (match_id, run, stage, user_id, amount)"
                                 " VALUES (?1, ?2, ?3, ?4, ?5)");
            if (!paid.Bind(1, run.matchId).Bind(2, run.run).Bind(3, stage).Bind(4, p.userId).Bind(5, p.award).Done())
                return false;
            if (sqlite3_changes(m_db) == 0) continue;  // paid by an earlier write of this close
            // Computer players have no account: the update finds no row for them.
            Statement credit(m_db, "UPDATE accounts SET silver = silver + ?2 WHERE user_id = ?1");
            if (!credit.Bind(1, p.userId).Bind(2, p.award).Done()) return false;
        }
        // Unlike the award, this value may be negative and lower the score, hence the test against
        // 0. The key has no stage, so a run counts once for each player.
        if (p.duan != 0) {
            Statement noted(m_db, "INSERT OR IGNORE INTO match_duan (match_id, run, user_id, points)"
                                  " VALUES (?1, ?2, ?3, ?4)");
            if (!noted.Bind(1, run.matchId).Bind(2, run.run).Bind(3, p.userId).Bind(4, p.duan).Done()) return false;
            if (sqlite3_changes(m_db) == 0) continue;  // credited by an earlier write of this place
            Statement credit(m_db, "UPDATE accounts SET score = score + ?2 WHERE user_id = ?1");
            if (!credit.Bind(1, p.userId).Bind(2, p.duan).Done()) return false;
        }
    }
    // Only an ending close sets the phase here; otherwise CloseStage lets WriteStage write phase
    // and stage.
    if (end) {
        Statement close(m_db, "UPDATE match_runs SET phase = ?3 WHERE match_id = ?1 AND run = ?2");
        if (!close.Bind(1, run.matchId).Bind(2, run.run).Bind(3, MATCH_ENDED).Done()) return false;
    }
    return true;
}

}  // namespace srv
