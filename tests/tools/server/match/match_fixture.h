// The match room fixture: a local server with a match room, loopback clients that build their
// records from the byte layouts the client reads, and the database rows it keeps.
#pragma once
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "tools/game_server/server_fixture.h"

namespace matchtest {

using namespace gstest;
using gstest::fixture::GameServerTest;

constexpr uint32_t kEnterMatch = 201220, kPlayerDetail = 201230, kSignUp = 201231, kGiveUp = 201232;
constexpr uint32_t kNtfRound = 211150, kNtfRanking = 211170, kNtfEnd = 211190, kNtfResult = 211191, kNtfBegin = 211199,
                   kNtfCancel = 211201, kNtfSignUpOk = 211203, kNtfQuitOk = 211204, kNtfSignUpFailed = 211205,
                   kNtfQuitFailed = 211206, kNtfCard = 211241, kNtfSignUpCount = 211242;
constexpr uint32_t kOk = 10, kNotExist = 1000, kExists = 1001, kInvalid = 1011, kNotEnough = 60005, kEntered = 210500,
                   kNoSignUp = 210521, kWashout = 210531, kLate = 210540;
constexpr int32_t kMatch = 7, kFee = 100, kStartSilver = 20000;

inline Bytes EnterMatchRecord(uint32_t user, uint32_t matchId) {
    Bytes b(176, 0);
    Put(b, 0, user);
    Put(b, 8, 7);  // game
    Put(b, 12, matchId);
    Put(b, 16, 3);  // room
    Put(b, 20, uint32_t(-1));
    Put(b, 24, uint32_t(-1));
    return b;
}

inline Bytes SignUpRecord(uint32_t user) {
    Bytes b(56, 0);
    Put(b, 0, user);
    Put(b, 4, 7);
    Put(b, 8, 3);
    return b;
}

inline const Notification* Last(TestClient& c, uint32_t id) {
    const Notification* last = nullptr;
    for (const Notification& n : c.Inbox())
        if (n.id == id) last = &n;
    return last;
}

inline std::string ReasonOf(const Notification& n) {
    std::string text;
    for (size_t i = 16; i < n.data.size() && n.data[i]; ++i) text.push_back(char(n.data[i]));
    return text;
}

// One row of the match's entries as the database holds it.
struct Row {
    int64_t robot = 0, fee = 0, points = 0, state = 0, outStage = 0, rank = 0, award = 0;
};

class MatchRoomTest : public GameServerTest {
protected:
    srv::ServerOptions MatchOptions() {
        srv::ServerOptions o = Options();
        o.turnMs = 20;
        o.claimMs = 20;
        o.tingMs = 20;
        o.matchId = kMatch;
        o.matchFee = kFee;
        o.matchCountdownS = 1;
        o.matchPlayers = 8;
        o.matchRounds = 1;
        o.matchAwards = "3000,2000,1000";
        o.matchPauseMs = 0;
        // A round's result is read this long before the next round or the match's end.
        o.readyWaitMs = 200;
        return o;
    }

    // Four players, two rounds, each round long enough to leave and come back in it: the dropped
    // chair is played for at the computer players' pace meanwhile.
    srv::ServerOptions LeaveAndComeBackOptions() {
        srv::ServerOptions o = MatchOptions();
        o.matchPlayers = 4;
        o.matchRounds = 2;
        o.turnMs = 150;
        o.claimMs = 100;
        o.robotMoveMs = 30;
        return o;
    }

    TestClient& Joined(uint32_t user, uint32_t expectCode = kNoSignUp) {
        TestClient& c = NewClient();
        EXPECT_TRUE(c.Connect(m_server->Port()));
        c.userId = user;
        EXPECT_EQ(EnterCode(c), expectCode);
        return c;
    }

    uint32_t EnterCode(TestClient& c, Bytes* reply = nullptr, uint32_t matchId = 0) {
        uint32_t code = 0;
        EXPECT_TRUE(c.Request(kEnterMatch, EnterMatchRecord(c.userId, matchId), &code, reply));
        return code;
    }

    uint32_t Ask(TestClient& c, uint32_t id, uint32_t user = 0) {
        uint32_t code = 0;
        EXPECT_TRUE(c.Request(id, SignUpRecord(user ? user : c.userId), &code));
        return code;
    }

    int64_t Silver(uint32_t user) {
        srv::Account a;
        EXPECT_TRUE(m_server->Accounts().Get(user, &a));
        return a.silver;
    }
    int32_t Score(uint32_t user) {
        srv::Account a;
        EXPECT_TRUE(m_server->Accounts().Get(user, &a));
        return a.score;
    }

    // The database rows, read with SQL of the test's own.
    std::map<uint32_t, Row> Rows(int* phase = nullptr, int* stage = nullptr) {
        std::map<uint32_t, Row> rows;
        sqlite3* db = nullptr;
        const std::string path = m_home.Text() + "kwzp_server.db";
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* st = nullptr;
        const char* sql = "SELECT e.user_id, e.robot, e.fee, e.points, e.state, e.out_stage, e.rank, e.award,"
                          " r.phase, r.stage FROM match_entries e JOIN match_runs r"
                          " ON r.match_id = e.match_id AND r.run = e.run WHERE e.match_id = ?1 AND e.run = 1";
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int(st, 1, kMatch);
            while (sqlite3_step(st) == SQLITE_ROW) {
                Row r{sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 2), sqlite3_column_int64(st, 3),
                      sqlite3_column_int64(st, 4), sqlite3_column_int64(st, 5), sqlite3_column_int64(st, 6),
                      sqlite3_column_int64(st, 7)};
                rows[uint32_t(sqlite3_column_int64(st, 0))] = r;
                if (phase) *phase = sqlite3_column_int(st, 8);
                if (stage) *stage = sqlite3_column_int(st, 9);
            }
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return rows;
    }

    // Places 1..8 each once; the four who left after the first stage are ranked 5..8; awards by rank.
    void ExpectFinalPlaces(const std::map<uint32_t, Row>& rows) {
        ASSERT_EQ(rows.size(), 8u);
        std::set<int64_t> ranks;
        int outAtOne = 0;
        for (const auto& [user, r] : rows) {
            ranks.insert(r.rank);
            if (r.outStage == 1) {
                ++outAtOne;
                EXPECT_GE(r.rank, 5) << user;
            }
            const int64_t award = r.rank == 1 ? 3000 : r.rank == 2 ? 2000 : r.rank == 3 ? 1000 : 0;
            EXPECT_EQ(r.award, award) << user;
            EXPECT_EQ(r.fee, r.robot ? 0 : kFee) << user;
        }
        EXPECT_EQ(ranks, (std::set<int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        // The rounds were played: their results moved the points.
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const auto& r) { return r.second.points != 0; }));
        EXPECT_EQ(outAtOne, 4);
    }
};

// The rounds a player of this arrangement (NTF_MATCH_ROUND) has played in the run: the count the
// client's match list header shows, plus one, as the round in play.
inline int32_t PlayedIn(const Bytes& arrangement, uint32_t user) {
    for (size_t at = 244; at + 288 <= arrangement.size(); at += 288)
        if (Get(arrangement, at) == user) return GetInt(arrangement, at + 208);
    ADD_FAILURE() << "user " << user << " is not in the arrangement";
    return -1;
}

}  // namespace matchtest
