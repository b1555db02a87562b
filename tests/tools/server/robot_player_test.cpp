// Computer players: four robots play seeded rounds to their end at one table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "platform/clock.h"
#include "support/round_test_support.h"
#include "rules/tile_notation.h"
#include "rules/tiles/meld_tables.h"
#include "tools/server/robot_player.h"

namespace {

using namespace round_test;

using RobotPlayerTest = RoundFixture;

TEST_F(RobotPlayerTest, FourRobotsPlaySeededRoundsToTheEnd) {
    KwzpRobotPlayer robot;
    KwzpSeatPlayer* const players[4] = {&robot, &robot, &robot, &robot};
    int won = 0, drawn = 0, hus = 0, gangs = 0;
    for (int table = 0; table < 4; ++table) {
        const uint64_t seed = 7000 + uint64_t(table);
        plat::SeedRandom(seed);
        // Numbered tables play the common rules; table -1 (the last) the one-suit rule, as a
        // missing settings file gives it.
        CKwzpTable t(CKwzpTable::GameParams(-1, table == 4 - 1 ? -1 : table));
        SeatFour(t);
        KwzpRoundDriver round(t);
        for (int r = 0; r < 10; ++r) {
            ASSERT_EQ(round.Start(PlainRoom()), ROUND_STARTED);
            int steps = 0;
            while (round.Phase() != RoundPhase::ENDED) {
                ASSERT_LT(++steps, 2000) << "seed " << seed << " round " << r;
                round.Play(players, 1);
                ASSERT_EQ(CheckTilePlaces(t), "") << "seed " << seed << " round " << r << " step " << steps;
                if (steps % 16 == 0) {
                    ASSERT_EQ(CheckRecordsDecode(t), "") << "seed " << seed << " round " << r << " step " << steps;
                }
            }
            ASSERT_EQ(CheckRecordsDecode(t), "") << "seed " << seed << " round " << r;
            EXPECT_EQ(round.RefusedRequests(), 0) << "seed " << seed << " round " << r;
            ASSERT_EQ(CheckRoundEnd(round), "") << "seed " << seed << " round " << r;
            (t.WinnerCount() > 0 ? won : drawn) += 1;
            hus += t.WinnerCount();
            for (int c = 0; c < 4; ++c) gangs += t.GetMeldCount(c);
        }
    }
    RecordProperty("won", won);
    RecordProperty("drawn", drawn);
    RecordProperty("hus", hus);
    RecordProperty("gangs", gangs);
    // Robots that play for the wait win far more rounds than the scripted players.
    EXPECT_GT(won, 15);
}

}  // namespace

namespace {

// A client that leaves mid-round: its chair is first played for by the table's automatic
// discard (no player), then taken over by a robot; the round still plays to its end.
TEST_F(RobotPlayerTest, AChairLeftMidRoundIsPlayedFor) {
    KwzpRobotPlayer robot;
    ScriptedPlayer client;
    plat::SeedRandom(31);
    CKwzpTable t(CKwzpTable::GameParams(-1, 3));
    SeatFour(t);
    KwzpRoundDriver round(t);
    for (int r = 0; r < 10; ++r) {
        ASSERT_EQ(round.Start(PlainRoom()), ROUND_STARTED);
        KwzpSeatPlayer* players[4] = {&robot, &client, &robot, &robot};
        for (int step = 0; round.Phase() != RoundPhase::ENDED; ++step) {
            ASSERT_LT(step, 2000);
            if (step == 10) players[1] = nullptr;  // the client is gone
            if (step == 40) players[1] = &robot;   // a robot takes the chair
            round.Play(players, 1);
            ASSERT_EQ(CheckTilePlaces(t), "") << "round " << r << " step " << step;
        }
        EXPECT_EQ(round.RefusedRequests(), 0);
        EXPECT_EQ(CheckRoundEnd(round), "") << "round " << r;
    }
}

// A memo of scores answers as the scan does: seeded hands near a wait, each asked of a scratch
// table with a memo and of one without, for varied chairs, one-suit flags and joker tiles, and
// hands asked before asked again (the memo keeps the last few, so older ones are scanned again).
TEST_F(RobotPlayerTest, RememberedWaitScoresAreTheScansOwn) {
    std::mt19937 rng(4711);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    CKwzpTable t(CKwzpTable::GameParams(-1, 0));
    CKwzpTable plain, remembering;
    CKwzpTable::WaitScoreMemo memo;
    struct Asked {
        TileCounts counts;
        int chair, ganSe, joker;
    };
    std::vector<Asked> asked;
    int joker = -1, waiting = 0, again = 0;
    for (int n = 0; n < 240; ++n) {
        if (n % 40 == 0) {
            joker = n % 80 == 0 ? tn::IdOf(1 + pick(9) + 10 * pick(3), 0) : -1;
            t.SetJokerTiles(joker, -1);
        }
        TileCounts c{};
        int tiles = 0;
        auto add = [&](int i) {
            if (c[size_t(i)] < 4) ++c[size_t(i)], ++tiles;
        };
        const int a = pick(3), b = (a + 1 + pick(2)) % 3;
        for (int m = 0; m < 4; ++m) {
            const int s = (pick(2) ? a : b) * 10, i = s + 1 + pick(7);
            if (pick(3))
                add(i), add(i + 1), add(i + 2);
            else
                add(i), add(i), add(i);
        }
        const int pair = (pick(2) ? a : b) * 10 + 1 + pick(9);
        add(pair), add(pair);
        while (tiles > 13) {
            const int i = 1 + pick(37);
            if (c[size_t(i)] > 0) --c[size_t(i)], --tiles;
        }
        const Asked now{c, pick(4), pick(2), joker};
        const Asked& q =
            asked.size() > 3 && pick(3) == 0 ? asked[asked.size() - 1 - size_t(pick(60) % asked.size())] : now;
        if (&q != &now) ++again;
        t.SetJokerTiles(q.joker, -1);
        const int expected = t.WaitScoreOfHand(q.chair, q.counts, q.ganSe, plain);
        EXPECT_EQ(t.WaitScoreOfHand(q.chair, q.counts, q.ganSe, remembering, &memo), expected)
            << tn::Format(q.counts) << " chair " << q.chair << " one-suit " << q.ganSe << " joker " << q.joker;
        t.SetJokerTiles(joker, -1);
        waiting += expected > 0;
        asked.push_back(now);
    }
    EXPECT_GT(waiting, 20);
    EXPECT_GT(again, 40);
}

// The robot skips the scan of a hand that cannot wait: on seeded hands near a wait (a complete
// hand less one tile, with one tile changed) and dealt hands, with 0, 1 or 2 jokers, a hand it
// skips never has a wait score.
// A seeded hand under construction: tiles of two suits (a and b, drawn first) and honours,
// four of a kind at most.
struct SeededHand {
    std::mt19937& rng;
    TileCounts c{};
    int tiles = 0;
    int a = Pick(3);
    int b = (a + 1 + Pick(2)) % 3;

    explicit SeededHand(std::mt19937& r) : rng(r) {}
    int Pick(int n) { return int(rng() % unsigned(n)); }
    void Add(int i) {
        if (c[size_t(i)] < 4) ++c[size_t(i)], ++tiles;
    }
    int Suit() { return (Pick(2) ? a : b) * 10; }
};

TEST_F(RobotPlayerTest, HandsSkippedWithoutAScanNeverWait) {
    std::mt19937 rng(99);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    CKwzpTable t(CKwzpTable::GameParams(-1, 0));
    CKwzpTable scratch;
    const int jokerIndex = 35;
    t.SetJokerTiles(tn::IdOf(jokerIndex, 0), -1);
    int waiting = 0, skipped = 0;
    for (int n = 0; n < 3000; ++n) {
        SeededHand h(rng);
        TileCounts& c = h.c;
        int& tiles = h.tiles;
        auto add = [&](int i) { h.Add(i); };
        auto suit = [&] { return h.Suit(); };
        if (n % 2 == 0) {
            // Four melds and a pair, less one tile, perhaps one tile changed.
            for (int m = 0; m < 4; ++m) {
                const int s = suit();
                if (pick(3)) {
                    const int i = s + 1 + pick(7);
                    add(i), add(i + 1), add(i + 2);
                } else {
                    const int i = pick(4) ? s + 1 + pick(9) : 31 + pick(7);
                    add(i), add(i), add(i);
                }
            }
            const int p = suit() + 1 + pick(9);
            add(p), add(p);
        } else {
            while (tiles < 14) add(pick(5) ? suit() + 1 + pick(9) : 31 + pick(7));
        }
        while (tiles > 13) {
            const int i = 1 + pick(37);
            if (c[size_t(i)] > 0) --c[size_t(i)], --tiles;
        }
        if (n % 4 == 0) {
            const int i = 1 + pick(37);
            if (c[size_t(i)] > 0) --c[size_t(i)], --tiles;
            add(suit() + 1 + pick(9));
        }
        // Jokers: up to two tiles of the joker kind.
        for (int j = pick(3); j > 0 && tiles > 0; --j) {
            const int i = 1 + pick(37);
            if (c[size_t(i)] > 0 && i != jokerIndex) --c[size_t(i)], ++c[size_t(jokerIndex)];
        }
        if (tiles != 13) continue;
        const int score = t.WaitScoreOfHand(0, c, 0, scratch);
        const bool may = KwzpRobotPlayer::MayWait(t, c);
        waiting += score > 0;
        skipped += !may;
        ASSERT_TRUE(may || score == 0) << "hand " << tn::Format(c) << " waits with score " << score;
    }
    RecordProperty("waiting", waiting);
    RecordProperty("skipped", skipped);
    EXPECT_GT(waiting, 100);
    EXPECT_GT(skipped, 300);
}

}  // namespace

namespace {

// The server takes the robot's word on whether its discard leaves a wait, so that word must be
// the table's own: a player that checks every discard of seeded robot rounds against
// CanTingAfterDiscard, on a table with the one-suit rule and on one without; a question about
// another tile or a changed hand is left to the table (-1).
class CheckingRobot : public KwzpRobotPlayer {
public:
    TurnChoice OnOwnTurn(KwzpRoundDriver& round, int chair) override {
        const TurnChoice choice = KwzpRobotPlayer::OnOwnTurn(round, chair);
        if (choice.kind != TurnChoice::DISCARD) return choice;
        CKwzpTable& t = round.Table();
        const TileCounts hand = *t.HandCounts(chair);
        const int known = KnownDiscardWait(t, chair, choice.tile, hand, t.m_ganSeActive);
        EXPECT_EQ(known, t.CanTingAfterDiscard(chair, &choice.tile)) << "tile " << choice.tile;
        ++asked;
        waits += known == 1;
        EXPECT_EQ(KnownDiscardWait(t, chair, choice.tile, hand, !t.m_ganSeActive), -1);
        EXPECT_EQ(KnownDiscardWait(t, (chair + 1) % 4, choice.tile, hand, t.m_ganSeActive), -1);
        TileCounts changed = hand;
        ++changed[1];
        EXPECT_EQ(KnownDiscardWait(t, chair, choice.tile, changed, t.m_ganSeActive), -1);
        const int other = t.GetFirstHandTile(chair);
        if (other != choice.tile) {
            EXPECT_EQ(KnownDiscardWait(t, chair, other, hand, t.m_ganSeActive), -1);
        }
        return choice;
    }
    int asked = 0, waits = 0;
};

TEST_F(RobotPlayerTest, TheRobotsDiscardWaitIsTheTablesAnswer) {
    for (int table : {-1, 2}) {  // -1: the one-suit rule, as a missing settings file gives it
        CheckingRobot robot;
        KwzpSeatPlayer* const players[4] = {&robot, &robot, &robot, &robot};
        plat::SeedRandom(4100 + uint64_t(table + 1));
        CKwzpTable t(CKwzpTable::GameParams(-1, table));
        SeatFour(t);
        KwzpRoundDriver round(t);
        for (int r = 0; r < 4; ++r) {
            ASSERT_EQ(round.Start(PlainRoom()), ROUND_STARTED);
            EXPECT_EQ(t.m_ganSeActive, table == -1 ? 1 : 0);
            for (int step = 0; round.Phase() != RoundPhase::ENDED; ++step) {
                ASSERT_LT(step, 2000);
                round.Play(players, 1);
            }
        }
        EXPECT_GT(robot.asked, 50) << "table " << table;
        EXPECT_GT(robot.waits, 0) << "table " << table;
    }
}

}  // namespace

namespace {

// The robot's best wait score after a discard skips the candidates that cannot wait with one
// pass over the hand: it must be the best of the table's own scans of every candidate, with the
// meld tables and without, and a search told to stop at a score must reach it exactly when the
// best does. Seeded fourteen-tile hands near a win, with 0, 1 or 2 jokers (a joker kind held
// once, twice or beside other tiles), for both one-suit flags.
TEST_F(RobotPlayerTest, TheBestScoreAfterADiscardIsTheBestOfTheScans) {
    std::mt19937 rng(2024);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    CKwzpTable t(CKwzpTable::GameParams(-1, 0));
    CKwzpTable scratch;
    const int jokerIndex = 23;
    t.SetJokerTiles(tn::IdOf(jokerIndex, 0), -1);
    KwzpRobotPlayer robot;
    int waiting = 0, hands = 0;
    for (bool tables : {true, false}) {
        SetMeldTablesEnabled(tables);
        for (int n = 0; n < 120; ++n) {
            SeededHand h(rng);
            TileCounts& c = h.c;
            int& tiles = h.tiles;
            auto add = [&](int i) { h.Add(i); };
            auto suit = [&] { return h.Suit(); };
            for (int m = 0; m < 4; ++m) {
                const int i = suit() + 1 + pick(7);
                if (pick(3))
                    add(i), add(i + 1), add(i + 2);
                else
                    add(i), add(i), add(i);
            }
            const int p = pick(5) ? suit() + 1 + pick(9) : 31 + pick(7);
            add(p), add(p);
            for (int change = pick(3); change > 0; --change) {
                const int i = 1 + pick(37);
                if (c[size_t(i)] > 0) --c[size_t(i)], --tiles, add(suit() + 1 + pick(9));
            }
            for (int j = pick(3); j > 0; --j) {
                const int i = 1 + pick(37);
                if (c[size_t(i)] > 0 && i != jokerIndex && c[size_t(jokerIndex)] < 4)
                    --c[size_t(i)], ++c[size_t(jokerIndex)];
            }
            if (tiles != 14) continue;
            ++hands;
            const int ganSe = n % 2;
            int best = 0;
            for (int i = 1; i < TILE_COUNTS_SIZE; ++i) {
                if (c[size_t(i)] == 0) continue;
                TileCounts less = c;
                --less[size_t(i)];
                best = std::max(best, t.WaitScoreOfHand(0, less, ganSe, scratch));
            }
            waiting += best > 0;
            ASSERT_EQ(robot.BestScoreAfterDiscard(t, 0, c, ganSe), best)
                << tn::Format(c) << " one-suit " << ganSe << " meld tables " << tables;
            for (int enough : {1, best, best + 1}) {
                if (enough < 1) continue;
                EXPECT_EQ(robot.BestScoreAfterDiscard(t, 0, c, ganSe, enough) >= enough, best >= enough)
                    << tn::Format(c) << " enough " << enough << " meld tables " << tables;
            }
        }
    }
    SetMeldTablesEnabled(true);
    EXPECT_GT(hands, 150);
    EXPECT_GT(waiting, 25);
}

}  // namespace

namespace {

// Every choice a player makes, folded into one FNV-1a hash, with each round's winners.
class RecordingPlayer : public KwzpSeatPlayer {
public:
    explicit RecordingPlayer(KwzpSeatPlayer& inner) : m_inner(inner) {}
    TurnChoice OnOwnTurn(KwzpRoundDriver& round, int chair) override {
        const TurnChoice c = m_inner.OnOwnTurn(round, chair);
        Add({1, chair, int(c.kind), c.tile});
        return c;
    }
    ClaimAnswer OnClaim(KwzpRoundDriver& round, int chair, int options) override {
        const ClaimAnswer a = m_inner.OnClaim(round, chair, options);
        Add({2, chair, options, a.kind, a.tiles[0], a.tiles[1], a.tiles[2]});
        return a;
    }
    void Add(std::initializer_list<int> values) {
        for (int v : values)
            for (int b = 0; b < 4; ++b) hash = (hash ^ ((uint32_t(v) >> (8 * b)) & 0xFF)) * 1099511628211ull;
        ++choices;
    }
    uint64_t hash = 1469598103934665603ull;
    int choices = 0;

private:
    KwzpSeatPlayer& m_inner;
};

// The robots' choices on seeded deals are fixed: the same seeds must give the same discards,
// gangs, claims and winners, with the meld tables and without, on common and one-suit tables.
// The prints were recorded from the robots before their searches were cut short; a change of
// how the robot plays shows here, and so must be meant.
TEST_F(RobotPlayerTest, SeededDealsGiveTheSameChoices) {
    struct Case {
        bool tables;
        int table;  // -1: the one-suit rule
        uint64_t seed;
        uint64_t print;
    };
    const Case cases[] = {
        {true, 0, 8100, 0xcce9379e4019a8e5ull},   {true, 2, 8101, 0xc21e9497d4cea7e5ull},
        {true, -1, 8102, 0xaebb8e8af1c7c042ull},  {true, 3, 8105, 0x515379120c068a72ull},
        {true, -1, 8106, 0xb638c2602a8641a3ull},  {false, 1, 8103, 0x3c39b5ddb956922cull},
        {false, -1, 8104, 0x209ad455b9740b5cull}, {false, 0, 8107, 0xf860a8fa4e09d44bull},
    };
    // One robot for every table, as a server thread has: its memos must not change a choice.
    KwzpRobotPlayer robot;
    for (const Case& k : cases) {
        SetMeldTablesEnabled(k.tables);
        RecordingPlayer recorder(robot);
        KwzpSeatPlayer* const players[4] = {&recorder, &recorder, &recorder, &recorder};
        plat::SeedRandom(k.seed);
        CKwzpTable t(CKwzpTable::GameParams(-1, k.table));
        SeatFour(t);
        KwzpRoundDriver round(t);
        for (int r = 0; r < 8; ++r) {
            ASSERT_EQ(round.Start(PlainRoom()), ROUND_STARTED);
            for (int step = 0; round.Phase() != RoundPhase::ENDED; ++step) {
                ASSERT_LT(step, 2000);
                round.Play(players, 1);
            }
            recorder.Add({3, t.WinnerCount()});
        }
        EXPECT_GT(recorder.choices, 200);
        EXPECT_EQ(recorder.hash, k.print) << "seed " << k.seed << " table " << k.table << " meld tables " << k.tables
                                          << " print 0x" << std::hex << recorder.hash;
    }
    SetMeldTablesEnabled(true);
}

}  // namespace
