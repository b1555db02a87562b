// What the local game server tells of a round: meld notifications decoded by the fields of the
// placement record, the peng confirmation, and the next tile at the wall's tail kept hidden.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "rules/tiles/tile_ids.h"
#include "server_fixture.h"

namespace {

using namespace gstest;
using namespace gstest::fixture;

constexpr uint32_t kPengConfirm = 229025, kSnapshot = 201140;

// The meld placement record: word 3 the melder, 4 the chair whose tile it took, 5 the claimed
// discard (a gang's fourth tile), 6-8 the tiles from the melder's hand.
struct MeldPlacement {
    int32_t owner = -1, source = -1, claimed = -1, own[3] = {-1, -1, -1};
    static MeldPlacement Decode(const Bytes& b) {
        MeldPlacement m;
        m.owner = GetInt(b, 4 * 3);
        m.source = GetInt(b, 4 * 4);
        m.claimed = GetInt(b, 4 * 5);
        for (size_t k = 0; k < 3; ++k) m.own[k] = GetInt(b, 4 * (6 + k));
        return m;
    }
};

// The discard notification: word 1 the chair, word 21 the tile.
constexpr size_t kThrownChair = 4, kThrownTile = 84;

bool IsMeld(uint32_t id) {
    return id == kNtfPengLaid || id == kNtfChiLaid || id == kNtfGangLaid || id == kNtfConcealedLaid ||
           id == kNtfAddedLaid;
}

// An onlooker of a table of computer players sees every meld laid: each one's claimed tile is
// the discard it took (or the gang's fourth tile), its own tiles come from the melder's hand, an
// added gang's own tiles are its peng's, and a concealed gang's hidden tiles stay hidden.
TEST_F(GameServerTest, MeldNotificationsNameTheClaimedTileThenTheMeldersOwn) {
    srv::ServerOptions o = Options();
    o.robotTables = 1;
    StartServer(o);
    TestClient& looker = NewClient();
    const uint32_t entered = Enter(looker, 13001, 0, -1, true);  // a round may be in play
    ASSERT_TRUE(entered == kEnterRecord || entered == kEnterState) << entered;
    std::map<uint32_t, int> seen;
    size_t checked = 0;
    std::map<int32_t, int32_t> lastDiscard;             // chair -> its last discard
    std::map<int32_t, std::vector<int32_t>> pengTiles;  // claimed tile's kind -> the peng's tiles
    auto check = [&] {
        for (; checked < looker.Inbox().size(); ++checked) {
            const Notification& n = looker.Inbox()[checked];
            if (n.id == kNtfThrown) lastDiscard[GetInt(n.data, kThrownChair)] = GetInt(n.data, kThrownTile);
            if (n.id == 211080) lastDiscard.clear(), pengTiles.clear();
            if (!IsMeld(n.id)) continue;
            ++seen[n.id];
            const MeldPlacement m = MeldPlacement::Decode(n.data);
            SCOPED_TRACE(n.id);
            EXPECT_GE(m.owner, 0);
            EXPECT_LT(m.owner, 4);
            EXPECT_GE(m.claimed, 0);
            const int kind = TileToIndex(m.claimed, RULE_FLAGS_DEFAULT);
            if (n.id == kNtfPengLaid || n.id == kNtfChiLaid || n.id == kNtfGangLaid) {
                EXPECT_NE(m.source, m.owner);
                if (lastDiscard.count(m.source)) {
                    EXPECT_EQ(m.claimed, lastDiscard[m.source]);
                }
                const int own = n.id == kNtfGangLaid ? 3 : 2;
                for (int k = 0; k < 3; ++k) {
                    if (k < own) {
                        EXPECT_GE(m.own[k], 0);
                        EXPECT_NE(m.own[k], m.claimed);
                    } else {
                        EXPECT_EQ(m.own[k], -1);
                    }
                }
                if (n.id == kNtfPengLaid) pengTiles[kind] = {m.claimed, m.own[0], m.own[1]};
            } else if (n.id == kNtfAddedLaid) {
                EXPECT_EQ(m.source, m.owner);
                if (pengTiles.count(kind)) {
                    std::vector<int32_t> own(m.own, m.own + 3), peng = pengTiles[kind];
                    std::sort(own.begin(), own.end());
                    std::sort(peng.begin(), peng.end());
                    EXPECT_EQ(own, peng);
                }
            } else {
                for (int32_t t : m.own) EXPECT_EQ(t, -1);  // hidden from an onlooker
            }
        }
    };
    ASSERT_TRUE(PumpUntil(
        [&] {
            check();
            return seen[kNtfPengLaid] >= 2 && seen[kNtfGangLaid] + seen[kNtfAddedLaid] + seen[kNtfConcealedLaid] >= 1;
        },
        60000))
        << "pengs " << seen[kNtfPengLaid] << ", gangs " << seen[kNtfGangLaid] << "/" << seen[kNtfAddedLaid] << "/"
        << seen[kNtfConcealedLaid];
}

// A table nobody is connected to or looks on builds no notifications but keeps the rest of each
// step: a table of computer players plays the same seeded rounds, settled the same, with an
// onlooker who hears every round as with nobody there. Each run starts from a new database (the
// computer players' totals are kept there).
TEST_F(GameServerTest, ATableNobodyHearsPlaysTheSameRoundsAsOneThatIsHeard) {
    uint64_t prints[2] = {};
    for (int heard = 0; heard < 2; ++heard) {
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(m_home.Text() + "kwzp_server.db" + suffix);
        srv::ServerOptions o = Options();
        o.tables = 1;
        o.robotTables = 1;
        o.roundsPerTable = 3;
        o.robotMoveMs = 2;  // slow enough for the onlooker to arrive before the first round ends
        StartServer(o);
        if (heard) {
            TestClient& looker = NewClient();
            const uint32_t entered = Enter(looker, 13201, 0, -1, true);
            ASSERT_TRUE(entered == kEnterRecord || entered == kEnterState) << entered;
            ASSERT_TRUE(PumpUntil([&] { return looker.Count(211080) >= 2; }, 60000)) << looker.Count(211080);
        }
        ASSERT_TRUE(m_server->WaitRobotTablesDone(60000));
        prints[heard] = m_server->Stats().resultsPrint;
        EXPECT_EQ(m_server->Stats().roundsPlayed, 3u);
        for (auto& c : m_clients) c->Close();
        m_clients.clear();
        m_server->Stop();
    }
    EXPECT_EQ(prints[0], prints[1]);
}

// Tables of computer players play the same seeded rounds whether their moves are worked out on
// the game thread alone or on several threads while the game thread plays the other tables:
// each table's moves depend on its own round and nothing else.
TEST_F(GameServerTest, RobotTablesPlayTheSameRoundsOnAnyNumberOfThreads) {
    constexpr int kTables = 6, kRounds = 3;
    const int threads[] = {0, 1, 3};
    uint64_t prints[3] = {};
    for (int run = 0; run < 3; ++run) {
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(m_home.Text() + "kwzp_server.db" + suffix);
        srv::ServerOptions o = Options();
        o.tables = kTables;
        o.robotTables = kTables;
        o.roundsPerTable = kRounds;
        o.robotThreads = threads[run];
        StartServer(o);
        ASSERT_TRUE(m_server->WaitRobotTablesDone(120000)) << threads[run] << " threads";
        prints[run] = m_server->Stats().resultsPrint;
        EXPECT_EQ(m_server->Stats().roundsPlayed, uint64_t(kTables * kRounds));
        m_server->Stop();
    }
    EXPECT_EQ(prints[1], prints[0]);
    EXPECT_EQ(prints[2], prints[0]);
}

// The peng confirmation answers success only for the chair's own peng that was laid: with no
// peng made (in a round or between rounds) it is refused, as the board must not place a meld;
// the melder is not sent the laid peng, which its board places on the success.
TEST_F(GameServerTest, PengConfirmationIsRefusedWithoutAPengAndAnswersTheLaidOne) {
    srv::ServerOptions o = Options();
    StartServer(o);
    TestClient& c = NewClient();
    TestClient& looker = NewClient();
    ASSERT_EQ(Enter(c, 13101, 1, 0), kEnterRecord);
    ASSERT_EQ(Enter(looker, 13102, 1, -1, true), kEnterRecord);
    auto confirm = [&](int32_t tile) {
        Bytes r = c.Identity(64);
        Put(r, 16, 1);
        Put(r, 20, uint32_t(tile));
        Put(r, 32, uint32_t(-1));
        uint32_t code = 0;
        EXPECT_TRUE(c.Request(kPengConfirm, r, &code));
        return code;
    };
    EXPECT_NE(confirm(5), kSuccess) << "between rounds";
    uint32_t code = 0;
    ASSERT_TRUE(c.Request(kStartChecked, c.Identity(), &code));
    ASSERT_TRUE(PumpUntil([&] { return c.Find(kNtfRoundInfo) != nullptr; }, 5000));
    for (int32_t tile : {0, 5, 77}) EXPECT_NE(confirm(tile), kSuccess) << "no peng, tile " << tile;

    // Rounds are played with every peng offered taken, until one is confirmed.
    AutoPlay(c);
    m_players[&c]->takePeng = true;
    size_t results = 0;
    const bool confirmed = PumpUntil(
        [&] {
            if (c.Count(kNtfResult) > results) {
                results = c.Count(kNtfResult);
                c.Request(kStartChecked, c.Identity(), &code);
            }
            for (const auto& p : m_players[&c]->pengConfirmations)
                if (p.code == kSuccess) return true;
            return false;
        },
        90000, {&c});
    ASSERT_TRUE(confirmed) << "no peng offered in " << results << " rounds";
    Pump(All(), 200);
    // The melder's board lays a granted peng itself: the notification goes to the others only.
    auto laidFor = [&](TestClient& viewer, uint32_t tile) {
        for (const Notification& n : viewer.Inbox()) {
            if (n.id != kNtfPengLaid) continue;
            const MeldPlacement m = MeldPlacement::Decode(n.data);
            if (m.owner == c.chair && m.claimed == int32_t(tile)) {
                EXPECT_GE(m.own[0], 0);
                EXPECT_GE(m.own[1], 0);
                return true;
            }
        }
        return false;
    };
    for (const auto& p : m_players[&c]->pengConfirmations) {
        EXPECT_EQ(p.code == kSuccess, laidFor(looker, p.tile)) << "tile " << p.tile << " answered " << p.code;
        EXPECT_FALSE(laidFor(c, p.tile)) << "tile " << p.tile;
    }
}

// The next tile at the wall's tail is another chair's concealed tile more often than not: the
// round information and the snapshot give its position and -1 for the tile.
TEST_F(GameServerTest, TheTailTileIsHiddenInTheRoundInformationAndTheSnapshot) {
    srv::ServerOptions o = Options();
    o.robotMoveMs = 20;
    StartServer(o);
    TestClient& c = NewClient();
    TestClient& looker = NewClient();
    ASSERT_EQ(Enter(c, 13201, 2, 0), kEnterRecord);
    ASSERT_EQ(Enter(looker, 13202, 2, -1, true), kEnterRecord);
    uint32_t code = 0;
    ASSERT_TRUE(c.Request(kStartChecked, c.Identity(), &code));
    ASSERT_TRUE(PumpUntil([&] { return c.Find(kNtfRoundInfo) && looker.Find(kNtfRoundInfo); }, 5000));
    for (TestClient* viewer : {&c, &looker}) {
        const Bytes& info = viewer->Find(kNtfRoundInfo)->data;
        EXPECT_GE(GetInt(info, 4 * 241), 0) << "the position is shown";
        EXPECT_EQ(GetInt(info, 4 * 242), -1);
        Bytes snapshot;
        ASSERT_TRUE(viewer->Request(kSnapshot, viewer->Identity(), &code, &snapshot));
        ASSERT_EQ(snapshot.size(), 7500u);
        EXPECT_GE(GetInt(snapshot, 6104), 0);
        EXPECT_EQ(GetInt(snapshot, 6108), -1);
    }
}

}  // namespace
