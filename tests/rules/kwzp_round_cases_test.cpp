// Known deals played through the round driver: the wall, dice and dealer come from "test.ini"
// (section "Card", as a test build of the server reads them), so each case starts from hands it
// names. Claim priority, several winners, the joker-discard lock and gang robbing.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/clock.h"
#include "round_test_support.h"
#include "tile_notation.h"

namespace {

using namespace round_test;

// The test build's table: wall, dice and dealer forced through the test facility.
class ForcedTable : public CKwzpTable {
public:
    explicit ForcedTable(uint32_t rules) : CKwzpTable(Params(rules)) {}
    void OnRoundStarted() override {
        int dice[4] = {};
        const char* keys[4] = {"Dice1", "Dice2", "Dice3", "Dice4"};
        for (int k = 0; k < 4; ++k) RecordOrForceValue(keys[k], &dice[k]);
        SetDice(dice[0], dice[1], dice[2], dice[3]);
    }
    int GetRandomChair() override {
        int dealer = 0;
        RecordOrForceValue("Dealer", &dealer);
        return dealer;
    }
    int BuildWall() override {
        std::vector<int32_t> order;
        ShuffleOrder(order, m_wallSize, 0, 0);
        RecordOrForceWall(order);
        WallRef().clear();
        return FillWall(order);
    }

private:
    static MahjongTableParams Params(uint32_t rules) {
        MahjongTableParams p;
        p.ruleFlags = rules;
        p.tableId = 0;  // a numbered table: the one-suit rule is off without a settings file
        p.callbacks.shape = &CKwzpTable::GetShapeCallback;
        p.callbacks.value = &CKwzpTable::GetValueCallback;
        return p;
    }
};

constexpr uint32_t kThisGame = RULE_FLAGS_DEFAULT;
// Chi and hu on a discard offered (this game's word offers neither).
constexpr uint32_t kOpenClaims = RULE_FLAGS_DEFAULT & ~(RULE_FLAG_NO_CHI | RULE_FLAG_NO_HU_MODE1);

// Hands of the four chairs (the dealer, chair 0, holds 14) and the head draws in order. The
// joker indicator is a 7z, so the joker is a 5z; the rest of the wall is filled in id order.
struct Deal {
    std::string hands[4];
    std::string draws;
};

class KwzpRoundCasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetClock(&m_clock);
        plat::SeedRandom(5);
    }
    void TearDown() override { plat::SetClock(nullptr); }

    // Writes test.ini for the deal and starts a round at a table of the rules given.
    void Start(const Deal& deal, uint32_t rules) {
        CKwzpTable probe;
        probe.SetDice(1, 1, 1, 1);
        probe.SetDealer(0);
        const int start = probe.GetDealStartPosition();
        probe.SetDealStart(start);
        const int indicator = probe.GetJokerIndicatorPosition();
        std::vector<int32_t> wall(136, -1);
        int used[TILE_COUNTS_SIZE] = {};
        bool taken[136] = {};
        auto id = [&](int index) {
            const int tile = tn::IdOf(index, used[index]++);
            taken[tile] = true;
            return tile;
        };
        wall[size_t(indicator)] = id(37);
        std::vector<int> hands[4];
        for (int c = 0; c < 4; ++c)
            for (int index : tn::Parse(deal.hands[c]).indexes) hands[c].push_back(id(index));
        ASSERT_EQ(hands[0].size(), 14u);
        for (int c = 1; c < 4; ++c) ASSERT_EQ(hands[c].size(), 13u) << c;
        // The deal: three times four tiles per chair from the dealer in turn order (0, 3, 2, 1),
        // then two to the dealer and one to each other chair.
        int p = start;
        size_t next[4] = {};
        auto give = [&](int chair, int n) {
            for (int k = 0; k < n; ++k, p = (p + 1) % 136) wall[size_t(p)] = hands[chair][next[chair]++];
        };
        for (int round = 0; round < 3; ++round)
            for (int chair : {0, 3, 2, 1}) give(chair, 4);
        give(0, 2);
        for (int chair : {3, 2, 1}) give(chair, 1);
        for (int index : tn::Parse(deal.draws).indexes) {
            if (p == indicator) p = (p + 1) % 136;
            wall[size_t(p)] = id(index);
            p = (p + 1) % 136;
        }
        int fill = 0;
        for (int32_t& tile : wall) {
            if (tile != -1) continue;
            while (taken[fill]) ++fill;
            tile = fill;
            taken[fill] = true;
        }
        std::ostringstream total;
        for (int32_t tile : wall) total << tile << '|';
        m_folder.Write("test.ini", "[Card]\r\nMade=1\r\nDice1=1\r\nDice2=1\r\nDice3=1\r\nDice4=1\r\nDealer=0\r\nTotal=" +
                                       total.str() + "\r\n");
        m_table = std::make_unique<ForcedTable>(rules);
        SeatFour(*m_table);
        m_round = std::make_unique<KwzpRoundDriver>(*m_table);
        ASSERT_EQ(m_round->Start(PlainRoom()), ROUND_STARTED);
        ASSERT_EQ(m_table->JokerTile1(), tn::IdOf(35, 0));
        for (int c = 0; c < 4; ++c) {
            TileCounts want = tn::Parse(deal.hands[c]).counts;
            ASSERT_EQ(*m_table->HandCounts(c), want) << "chair " << c;
        }
    }
    // The chair's tile of the kind named ("5m").
    int Held(int chair, const std::string& kind) {
        const int index = tn::Parse(kind).indexes[0];
        int32_t hand[32];
        m_table->ListHandTiles(chair, hand, 32);
        for (int32_t t : hand)
            if (t >= 0 && m_table->TileToIndex(t) == index) return t;
        return -1;
    }
    ClaimAnswer Claim(int chair, int kind) {
        ClaimAnswer a;
        a.kind = kind;
        if (kind != CLAIM_HU && kind != CLAIM_PASS) {
            EXPECT_TRUE(m_round->FindClaimTiles(chair, kind, m_round->WindowTile(), a.tiles)) << chair;
        }
        return a;
    }

    plat::ManualClock m_clock{50000};
    ProgramFolder m_folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::unique_ptr<ForcedTable> m_table;
    std::unique_ptr<KwzpRoundDriver> m_round;
};

// Chair 1 holds three 5m (peng or gang), chair 3 can chi 5m with 6m 7m; the dealer discards its
// 5m. In the second deal chair 1 holds two 5m and chair 2 waits on 5m (seven pairs).
const Deal kFiveManDeal = {{"5m 1p 9p 1s 9s 1z 2z 3z 4z 6z 7z 8s 2s 3p", "555m 2m 3s 5s 7s 9s 44z 1z 6z 7z",
                            "1238m 6789m 11p 789p", "67m 1m 9m 2p 4p 6p 8p 2s 4s 6s 2z 3z"},
                           "9m"};

const Deal kHuPengChiDeal = {{"5m 1p 9p 1s 9s 1z 2z 3z 4z 6z 7z 8s 2s 3p", "55m 2m 3s 5s 7s 9s 44z 1z 6z 7z 8m",
                              "11m 22m 33m 44m 66p 77p 5m", "67m 1m 9m 2p 4p 6p 8p 2s 4s 6s 2z 3z"},
                             "9m"};

TEST_F(KwzpRoundCasesTest, ClaimPriorityHuOverGangOverPengOverChi) {
    struct Case { const char* name; const Deal* deal; int answers[4]; int chair; int kind; };
    const Case cases[] = {
        {"hu over peng and chi", &kHuPengChiDeal, {0, CLAIM_PENG, CLAIM_HU, CLAIM_CHI}, 2, CLAIM_HU},
        {"gang over chi", &kFiveManDeal, {0, CLAIM_GANG, CLAIM_PASS, CLAIM_CHI}, 1, CLAIM_GANG},
        {"peng over chi", &kFiveManDeal, {0, CLAIM_PENG, CLAIM_PASS, CLAIM_CHI}, 1, CLAIM_PENG},
        {"chi alone", &kFiveManDeal, {0, CLAIM_PASS, CLAIM_PASS, CLAIM_CHI}, 3, CLAIM_CHI},
        {"every chair passes", &kFiveManDeal, {0, CLAIM_PASS, CLAIM_PASS, CLAIM_PASS}, -1, CLAIM_PASS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(*c.deal, kOpenClaims);
        ASSERT_EQ(m_round->Discard(0, Held(0, "5m")), 1);
        ASSERT_EQ(m_round->Phase(), RoundPhase::CLAIM_WINDOW);
        const bool huDeal = c.deal == &kHuPengChiDeal;
        EXPECT_EQ(m_round->PendingOptions(1), huDeal ? CLAIM_PENG : CLAIM_PENG | CLAIM_GANG);
        EXPECT_EQ(m_round->PendingOptions(2), huDeal ? CLAIM_HU : 0);
        EXPECT_EQ(m_round->PendingOptions(3), CLAIM_CHI);
        for (int chair : {1, 2, 3}) {
            if (m_round->PendingOptions(chair) == 0) continue;
            ASSERT_EQ(m_round->Answer(chair, Claim(chair, c.answers[chair])), 1) << chair;
        }
        CKwzpTable& t = *m_table;
        switch (c.kind) {
        case CLAIM_HU:
            EXPECT_EQ(t.m_outKind[2], OUT_HU_ON_DISCARD);
            EXPECT_EQ(t.m_dealtInBy[2], 0);
            EXPECT_EQ(t.m_roundScore[0], -t.m_roundScore[2]);
            EXPECT_GT(t.m_roundScore[2], 0);
            EXPECT_EQ(t.Melds(1, MELDS_PENG).size(), 0u);
            break;
        case CLAIM_GANG: EXPECT_EQ(t.Melds(1, MELDS_EXPOSED_GANG).size(), 1u); break;
        case CLAIM_PENG: EXPECT_EQ(t.Melds(1, MELDS_PENG).size(), 1u); break;
        case CLAIM_CHI: EXPECT_EQ(t.Melds(3, MELDS_CHI).size(), 1u); break;
        default: EXPECT_EQ(t.Discards(0).size(), 1u); break;
        }
        if (c.kind != CLAIM_HU && c.kind != CLAIM_PASS) {
            EXPECT_EQ(t.GetCurrentChair(), c.chair);
        }
        // After every outcome the next chair to act holds its own turn.
        EXPECT_EQ(m_round->Phase(), RoundPhase::OWN_TURN);
        EXPECT_EQ(CheckTilePlaces(t), "");
    }
}

// Chairs 2 and 3 both wait on 5m (seven pairs).
const Deal kTwoWaitDeal = {{"5m 1p 5p 1s 9s 1z 2z 3z 4z 6z 7z 8s 2s 3p", "2m 3s 5s 7s 9s 44z 1z 6z 7z 88m 2z",
                            "11m 22m 33m 44m 66p 77p 5m", "11m 33m 66m 99m 22p 88p 5m"},
                           "9m"};

TEST_F(KwzpRoundCasesTest, SeveralWinnersOnOneDiscard) {
    struct Case { const char* name; uint32_t rules; int order2, order3; };
    const Case cases[] = {
        {"several winners allowed", kOpenClaims | RULE_FLAG_MULTIPLE_WINNERS, 2, 1},
        {"one winner: the next in turn", kOpenClaims, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(kTwoWaitDeal, c.rules);
        ASSERT_EQ(m_round->Discard(0, Held(0, "5m")), 1);
        ASSERT_EQ(m_round->PendingOptions(2) & CLAIM_HU, CLAIM_HU);
        ASSERT_EQ(m_round->PendingOptions(3) & CLAIM_HU, CLAIM_HU);
        ASSERT_EQ(m_round->Answer(2, Claim(2, CLAIM_HU)), 1);
        ASSERT_EQ(m_round->Answer(3, Claim(3, CLAIM_HU)), 1);
        CKwzpTable& t = *m_table;
        // Orders follow the turn from the discarder: chair 3 first, then chair 2.
        EXPECT_EQ(t.m_huOrder[2], c.order2);
        EXPECT_EQ(t.m_huOrder[3], c.order3);
        EXPECT_EQ(t.m_outKind[2] != OUT_PLAYING, c.order2 != 0);
        const int32_t paid = -t.m_roundScore[0];
        EXPECT_EQ(paid, t.m_roundScore[2] + t.m_roundScore[3]);
        EXPECT_EQ(CheckTilePlaces(t), "");
        // The round goes on with the chairs still playing.
        EXPECT_EQ(m_round->Phase(), RoundPhase::OWN_TURN);
        EXPECT_EQ(t.m_outKind[t.GetCurrentChair()], OUT_PLAYING);
    }
}

TEST_F(KwzpRoundCasesTest, JokerDiscardLocksClaims) {
    // The dealer throws its joker (5z); chair 3 draws and throws a 3s, of which chair 2 holds two.
    const Deal deal = {{"5z 1p 5p 1s 9s 1z 2z 3z 4z 6z 7z 8s 2s 3p", "2m 5s 7s 9s 44z 1z 6z 7z 88m 2z 9m",
                        "123m 46m 456p 789p 33s", "46m 123p 456p 789p 99p"},
                       "3s"};
    struct Case { const char* name; uint32_t rules; int accepted; };
    const Case cases[] = {
        {"lock on: the peng is refused", kThisGame | RULE_FLAG_JOKER_DISCARD_LOCK, 0},
        {"lock off: the peng is made", kThisGame, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(deal, c.rules);
        ASSERT_EQ(m_round->Discard(0, Held(0, "5z")), 1);
        ASSERT_EQ(m_round->Phase(), RoundPhase::OWN_TURN);
        ASSERT_EQ(m_round->CurrentChair(), 3);
        ASSERT_EQ(m_round->Discard(3, Held(3, "3s")), 1);
        ASSERT_EQ(m_round->PendingOptions(2) & CLAIM_PENG, CLAIM_PENG);
        EXPECT_EQ(m_round->Answer(2, Claim(2, CLAIM_PENG)), c.accepted);
        EXPECT_EQ(m_table->Melds(2, MELDS_PENG).size(), size_t(c.accepted));
    }
}

TEST_F(KwzpRoundCasesTest, GangRobbingFollowsTheRuleWord) {
    struct Case { const char* name; uint32_t rules; bool robbed; };
    const Case cases[] = {
        {"this game's word refuses robbing an exposed gang", kThisGame, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(kFiveManDeal, c.rules);
        CKwzpTable& t = *m_table;
        ASSERT_EQ(m_round->Discard(0, Held(0, "5m")), 1);
        ASSERT_EQ(m_round->PendingOptions(1), CLAIM_PENG | CLAIM_GANG);
        ASSERT_EQ(m_round->PendingOptions(2), 0);  // no hu on a discard under this game's word
        ASSERT_EQ(m_round->Answer(1, Claim(1, CLAIM_GANG)), 1);
        if (!c.robbed) {
            EXPECT_EQ(t.Melds(1, MELDS_EXPOSED_GANG).size(), 1u);
            EXPECT_EQ(m_round->Phase(), RoundPhase::OWN_TURN);
            EXPECT_EQ(t.GetCurrentChair(), 1);
            EXPECT_EQ(t.CountHandTiles(1), 11);  // 13 - 3 + the replacement draw
            continue;
        }
        ASSERT_EQ(m_round->Phase(), RoundPhase::ROB_WINDOW);
        ASSERT_EQ(m_round->PendingOptions(2), CLAIM_HU);
        ASSERT_EQ(m_round->Answer(2, Claim(2, CLAIM_HU)), 1);
        EXPECT_EQ(t.m_outKind[2], OUT_ROBBED_GANG);
        EXPECT_EQ(t.Melds(1, MELDS_EXPOSED_GANG).size(), 0u);
        EXPECT_EQ(CheckTilePlaces(t), "");
    }
}

TEST_F(KwzpRoundCasesTest, ForcedWallPlaysAKnownHand) {
    // The dealer throws 1m, chair 2 pengs it and throws 4z; chair 1 draws 7p and wins by itself
    // (seven pairs).
    const Deal deal = {{"1m 9m 1p 9p 1s 9s 1z 2z 3z 4z 6z 7z 8p 8s", "22m 44m 66m 88m 33p 55p 7p",
                        "11m 3p 4p 6p 7p 2s 3s 6s 7s 4z 6z 7z", "2m 5m 8m 2p 5p 2s 5s 8s 1z 2z 3z 4z 6z"},
                       "7p"};
    Start(deal, kThisGame);
    CKwzpTable& t = *m_table;
    ASSERT_EQ(m_round->Discard(0, Held(0, "1m")), 1);
    ASSERT_EQ(m_round->PendingOptions(2), CLAIM_PENG);
    ASSERT_EQ(m_round->Answer(2, Claim(2, CLAIM_PENG)), 1);
    ASSERT_EQ(m_round->CurrentChair(), 2);
    EXPECT_EQ(m_round->CanDeclareSelfDrawnHu(2), 0);
    ASSERT_EQ(m_round->Discard(2, Held(2, "4z")), 1);
    ASSERT_EQ(m_round->CurrentChair(), 1);
    EXPECT_EQ(t.TileToIndex(m_round->DrawnTile()), 17);
    ASSERT_EQ(m_round->CanDeclareSelfDrawnHu(1), 1);
    ASSERT_EQ(m_round->DeclareSelfDrawnHu(1), 1);
    EXPECT_EQ(t.m_outKind[1], OUT_SELF_DRAWN);
    EXPECT_EQ(t.m_huOrder[1], 1);
    const int32_t v = std::min(t.HuValue(1), t.m_maxFan);
    ASSERT_GT(v, 0);
    EXPECT_EQ(t.m_roundScore[1], 3 * v);
    for (int c : {0, 2, 3}) EXPECT_EQ(t.m_roundScore[c], -v) << c;
    // The others play on; the turn went to the chair after the winner.
    EXPECT_EQ(m_round->CurrentChair(), 0);
    ScriptedPlayer scripted;
    KwzpSeatPlayer* const players[4] = {&scripted, &scripted, &scripted, &scripted};
    EXPECT_EQ(m_round->Play(players), 0);
    EXPECT_EQ(CheckRoundEnd(*m_round), "");
    EXPECT_EQ(CheckTilePlaces(t), "");
    EXPECT_EQ(t.m_huOrder[1], 1);
}

}  // namespace
