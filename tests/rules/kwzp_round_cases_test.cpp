// Known deals played through the round driver: the wall, dice and dealer come from "test.ini"
// (section "Card", as a test build of the server reads them), so each case starts from hands it
// names. Claim priority, several winners, the joker-discard lock and gang robbing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "platform/clock.h"
#include "support/round_test_support.h"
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
    // The first dealer is forced; later the deal moves as the results say.
    int GetRandomChair() override {
        if (!IsFirstRound()) return CKwzpTable::GetRandomChair();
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
        // A numbered table: the one-suit rule is off without a settings file.
        MahjongTableParams p = GameParams(-1, 0);
        p.ruleFlags = rules;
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
    std::string tail = "";  // replacement draws in order
};

class KwzpRoundCasesTest : public RoundFixture {
protected:
    void SetUp() override {
        RoundFixture::SetUp();
        plat::SeedRandom(5);
    }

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
        int tailCount = 0, flag = 0;
        for (int index : tn::Parse(deal.tail).indexes) {
            const int q = probe.TailPosition(start, 0, 136, &tailCount, &flag);
            ASSERT_EQ(wall[size_t(q)], -1) << "tail position " << q << " is taken";
            wall[size_t(q)] = id(index);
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
        m_folder.Put("test.ini", "[Card]\r\nMade=1\r\nDice1=1\r\nDice2=1\r\nDice3=1\r\nDice4=1\r\nDealer=0\r\nTotal=" +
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

    // A gang of meldKind that nobody robbed: made, and its maker (chair 1) takes the
    // replacement draw on its own turn.
    void ExpectGangMade(int meldKind) {
        CKwzpTable& t = *m_table;
        EXPECT_EQ(t.Melds(1, meldKind).size(), 1u);
        EXPECT_EQ(m_round->Phase(), RoundPhase::OWN_TURN);
        EXPECT_EQ(m_round->CurrentChair(), 1);
        EXPECT_EQ(t.GetCurrentChair(), 1);
        EXPECT_EQ(t.CountHandTiles(1), 11);  // the replacement draw
        EXPECT_EQ(CheckTilePlaces(t), "");
    }
    // Chair 2 robs chair 1's gang of meldKind on tile: the gang is undone and chair 2 has won.
    void RobGang(int meldKind, int tile) {
        CKwzpTable& t = *m_table;
        ASSERT_EQ(m_round->Phase(), RoundPhase::ROB_WINDOW);
        ASSERT_EQ(m_round->PendingOptions(2), CLAIM_HU);
        ASSERT_EQ(m_round->Answer(2, Claim(2, CLAIM_HU)), 1);
        EXPECT_EQ(t.m_outKind[2], OUT_ROBBED_GANG);
        EXPECT_EQ(t.m_winTile[2], tile);
        EXPECT_EQ(t.Melds(1, meldKind).size(), 0u);
    }
    // kSevenPairsDeal up to chair 1's draw: the dealer throws 1m, chair 2 pengs it and throws 4z.
    void PlayToChairOneDraw() {
        ASSERT_EQ(m_round->Discard(0, Held(0, "1m")), 1);
        ASSERT_EQ(m_round->PendingOptions(2), CLAIM_PENG);
        ASSERT_EQ(m_round->Answer(2, Claim(2, CLAIM_PENG)), 1);
        ASSERT_EQ(m_round->CurrentChair(), 2);
        EXPECT_EQ(m_round->CanDeclareSelfDrawnHu(2), 0);
        ASSERT_EQ(m_round->Discard(2, Held(2, "4z")), 1);
        ASSERT_EQ(m_round->CurrentChair(), 1);
    }

    std::unique_ptr<ForcedTable> m_table;
    std::unique_ptr<KwzpRoundDriver> m_round;
};

// Chairs 2 and 3 both wait on 5m (seven pairs).
const Deal kTwoWaitDeal = {{"5m 1p 5p 1s 9s 1z 2z 3z 4z 6z 7z 8s 2s 3p", "2m 3s 5s 7s 9s 44z 1z 6z 7z 88m 2z",
                            "11m 22m 33m 44m 66p 77p 5m", "11m 33m 66m 99m 22p 88p 5m"},
                           "9m"};

TEST_F(KwzpRoundCasesTest, SeveralWinnersOnOneDiscard) {
    struct Case {
        const char* name;
        uint32_t rules;
        int order2, order3;
    };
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
    struct Case {
        const char* name;
        uint32_t rules;
        int accepted;
    };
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

// Chair 2 makes an exposed gang of 9m on the dealer's first discard (so a hu of a single fan is
// enough for it) and waits on 5m; chair 1 holds three 5m. The dealer draws the fourth 5m and
// throws it: chair 1 makes an exposed gang of it, which chair 2 could rob.
const Deal kRobExposedDeal = {{"9m 1p 9p 1s 9s 1z 2z 3z 4z 6z 7z 8s 2s 3p", "555m 3s 5s 7s 9s 44z 1z 6z 7z 8m",
                               "999m 46m 123p 456p 11p", "67m 1m 8m 2p 4p 6p 8p 2s 4s 6s 2z 3z"},
                              "7m 5m",
                              "3m"};

TEST_F(KwzpRoundCasesTest, GangRobbingFollowsTheRuleWord) {
    struct Case {
        const char* name;
        uint32_t rules;
        bool robbed;
    };
    const Case cases[] = {
        {"this game's word refuses robbing an exposed gang", kThisGame, false},
        {"a word that allows it", (kThisGame | RULE_FLAG_ROB_EXPOSED_GANG) & ~RULE_FLAG_NO_HU_MODE4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(kRobExposedDeal, c.rules);
        CKwzpTable& t = *m_table;
        ASSERT_EQ(m_round->Discard(0, Held(0, "9m")), 1);
        ASSERT_EQ(m_round->PendingOptions(2) & CLAIM_GANG, CLAIM_GANG);
        ASSERT_EQ(m_round->Answer(2, Claim(2, CLAIM_GANG)), 1);
        ASSERT_EQ(m_round->CurrentChair(), 2);
        ASSERT_EQ(t.TileToIndex(m_round->DrawnTile()), 3);  // the replacement from the tail
        ASSERT_EQ(m_round->Discard(2, m_round->DrawnTile()), 1);
        ASSERT_EQ(m_round->CurrentChair(), 1);
        ASSERT_EQ(m_round->Discard(1, m_round->DrawnTile()), 1);
        ASSERT_EQ(m_round->CurrentChair(), 0);
        const int fourth = m_round->DrawnTile();
        ASSERT_EQ(t.TileToIndex(fourth), 5);
        ASSERT_EQ(m_round->Discard(0, fourth), 1);
        ASSERT_EQ(m_round->PendingOptions(1) & CLAIM_GANG, CLAIM_GANG);
        ASSERT_EQ(m_round->PendingOptions(2), 0);  // no hu on a discard under this game's word
        ASSERT_EQ(m_round->Answer(1, Claim(1, CLAIM_GANG)), 1);
        if (!c.robbed) {
            ExpectGangMade(MELDS_EXPOSED_GANG);  // 13 - 3 + the replacement draw
            continue;
        }
        RobGang(MELDS_EXPOSED_GANG, fourth);
        if (HasFatalFailure()) return;
        EXPECT_EQ(t.CountHandTiles(1), 14);  // its three 5m stay in its hand, and it draws next
        EXPECT_EQ(t.m_roundScore[2] - t.m_gangScore[2], -(t.m_roundScore[1] - t.m_gangScore[1]));
        EXPECT_EQ(CheckTilePlaces(t), "");
    }
}

// The fourth 5m of kRobExposedDeal, thrown by the dealer when chi and hu on a discard are
// offered, is wanted by every chair: chair 2 waits on it (its gang makes a one-fan hu count),
// chair 1 holds three, chair 3 holds 6m 7m.
TEST_F(KwzpRoundCasesTest, ClaimPriorityHuOverGangOverPengOverChi) {
    struct Case {
        const char* name;
        int answers[4];
        int chair;
        int kind;
    };
    const Case cases[] = {
        {"every claim: the hu", {0, CLAIM_GANG, CLAIM_HU, CLAIM_CHI}, 2, CLAIM_HU},
        {"no hu: the gang", {0, CLAIM_GANG, CLAIM_PASS, CLAIM_CHI}, 1, CLAIM_GANG},
        {"peng over chi", {0, CLAIM_PENG, CLAIM_PASS, CLAIM_CHI}, 1, CLAIM_PENG},
        {"chi alone", {0, CLAIM_PASS, CLAIM_PASS, CLAIM_CHI}, 3, CLAIM_CHI},
        {"every chair passes", {0, CLAIM_PASS, CLAIM_PASS, CLAIM_PASS}, 3, CLAIM_PASS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(kRobExposedDeal, kOpenClaims);
        CKwzpTable& t = *m_table;
        // Chair 2 makes its gang of the dealer's 9m (chair 3 could chi it and passes).
        ASSERT_EQ(m_round->Discard(0, Held(0, "9m")), 1);
        ASSERT_EQ(m_round->Answer(2, Claim(2, CLAIM_GANG)), 1);
        if (m_round->PendingOptions(3)) {
            ASSERT_EQ(m_round->Answer(3, ClaimAnswer{}), 1);
        }
        ASSERT_EQ(m_round->CurrentChair(), 2);
        ASSERT_EQ(m_round->Discard(2, m_round->DrawnTile()), 1);
        ASSERT_EQ(m_round->CurrentChair(), 1);
        ASSERT_EQ(m_round->Discard(1, m_round->DrawnTile()), 1);
        ASSERT_EQ(m_round->CurrentChair(), 0);
        const int fifth = m_round->DrawnTile();
        ASSERT_EQ(t.TileToIndex(fifth), 5);
        ASSERT_EQ(m_round->Discard(0, fifth), 1);
        ASSERT_EQ(m_round->Phase(), RoundPhase::CLAIM_WINDOW);
        EXPECT_EQ(m_round->PendingOptions(1), CLAIM_PENG | CLAIM_GANG);
        EXPECT_EQ(m_round->PendingOptions(2), CLAIM_HU);
        EXPECT_EQ(m_round->PendingOptions(3), CLAIM_CHI);
        // The next chair holds the turn while the window is open.
        EXPECT_EQ(m_round->CurrentChair(), 3);
        for (int chair : {1, 2, 3}) ASSERT_EQ(m_round->Answer(chair, Claim(chair, c.answers[chair])), 1) << chair;
        switch (c.kind) {
        case CLAIM_HU:
            EXPECT_EQ(t.m_outKind[2], OUT_HU_ON_DISCARD);
            EXPECT_EQ(t.m_dealtInBy[2], 0);
            EXPECT_EQ(t.m_winTile[2], fifth);
            EXPECT_EQ(t.Melds(1, MELDS_EXPOSED_GANG).size(), 0u);
            break;
        case CLAIM_GANG:
            EXPECT_EQ(t.Melds(1, MELDS_EXPOSED_GANG).size(), 1u);
            break;
        case CLAIM_PENG:
            EXPECT_EQ(t.Melds(1, MELDS_PENG).size(), 1u);
            break;
        case CLAIM_CHI:
            EXPECT_EQ(t.Melds(3, MELDS_CHI).size(), 1u);
            break;
        default:
            EXPECT_EQ(t.Discards(0), std::vector<int32_t>{fifth});
            break;  // the 9m went to the gang
        }
        // Whoever claimed takes its own turn; after a hu or no claim the next chair draws.
        EXPECT_EQ(m_round->Phase(), RoundPhase::OWN_TURN);
        EXPECT_EQ(t.GetCurrentChair(), c.kind == CLAIM_HU ? 1 : c.chair);
        EXPECT_EQ(CheckTilePlaces(t), "");
    }
}

TEST_F(KwzpRoundCasesTest, GangTilesListEachConcealedFourOnce) {
    // The dealer holds four 1m and four 9p: one tile of each kind, whichever copy comes first.
    const Deal deal = {{"1111m 9999p 1s 3s 5s 1z 2z 3z", "234m 234p 234s 44z 66z", "567m 567p 678s 11z 22z",
                        "888m 88p 999s 33z 66z 7z"},
                       "5m"};
    Start(deal, kThisGame);
    CKwzpTable& t = *m_table;
    const std::vector<int32_t> gangs = m_round->GangTiles(0);
    std::vector<int> kinds;
    for (int32_t tile : gangs) {
        EXPECT_TRUE(t.HoldsTile(0, tile));
        kinds.push_back(t.TileToIndex(tile));
    }
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int>{1, 19}));
    // Not its turn: none.
    EXPECT_TRUE(m_round->GangTiles(1).empty());
}

TEST_F(KwzpRoundCasesTest, AddedGangRobbingFollowsTheRuleWord) {
    // Chair 1 pengs the dealer's 5m and throws 9m, on which chair 2 makes an exposed gang; chair 1
    // then draws the fourth 5m and adds it to its peng, and chair 2 waits on 5m.
    const Deal deal = {{"5m 1p 9p 1s 9s 1z 2z 3z 4z 6z 7z 8s 2s 3p", "55m 9m 3s 5s 7s 9s 44z 1z 6z 7z 8m",
                        "999m 46m 123p 456p 11p", "67m 1m 8m 2p 4p 6p 8p 2s 4s 6s 2z 3z"},
                       "5m",
                       "3m"};
    struct Case {
        const char* name;
        uint32_t rules;
        bool robbed;
    };
    const Case cases[] = {
        // The word allows robbing an added gang, but its hu test refuses a hu on a robbed tile.
        {"this game's word: the gang is made", kThisGame, false},
        {"a word whose hu test takes a robbed tile", kThisGame & ~RULE_FLAG_NO_HU_MODE4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(deal, c.rules);
        CKwzpTable& t = *m_table;
        ASSERT_EQ(m_round->Discard(0, Held(0, "5m")), 1);
        ASSERT_EQ(m_round->Answer(1, Claim(1, CLAIM_PENG)), 1);
        ASSERT_EQ(m_round->Discard(1, Held(1, "9m")), 1);
        ASSERT_EQ(m_round->Answer(2, Claim(2, CLAIM_GANG)), 1);
        ASSERT_EQ(m_round->Discard(2, m_round->DrawnTile()), 1);
        ASSERT_EQ(m_round->CurrentChair(), 1);
        const int fourth = m_round->DrawnTile();
        ASSERT_EQ(t.TileToIndex(fourth), 5);
        ASSERT_EQ(m_round->GangTiles(1), std::vector<int32_t>{fourth});
        ASSERT_EQ(m_round->DeclareGang(1, fourth), 1);
        if (!c.robbed) {
            ExpectGangMade(MELDS_ADDED_GANG);
            continue;
        }
        RobGang(MELDS_ADDED_GANG, fourth);
        if (HasFatalFailure()) return;
        // The robbed tile left the maker's hand for good: its status no longer says it is held.
        EXPECT_EQ(t.GetTileStatus(fourth), TILE_OUT_OF_PLAY);
        EXPECT_EQ(t.CountHandTiles(1), 11);  // 10 left, and the next draw is its own
        int32_t hand[32];
        t.ListHandTiles(1, hand, 32);
        EXPECT_EQ(std::count(hand, hand + 32, fourth), 0);
        EXPECT_EQ(CheckTilePlaces(t), "");
        // The round goes on from the chair after the winner.
        EXPECT_EQ(m_round->Phase(), RoundPhase::OWN_TURN);
        EXPECT_EQ(m_round->CurrentChair(), 1);
    }
}

// The dealer throws 1m, chair 2 pengs it and throws 4z; chair 1 draws 7p and wins by itself
// (seven pairs).
const Deal kSevenPairsDeal = {{"1m 9m 1p 9p 1s 9s 1z 2z 3z 4z 6z 7z 8p 8s", "22m 44m 66m 88m 33p 55p 7p",
                               "11m 3p 4p 6p 7p 2s 3s 6s 7s 4z 6z 7z", "2m 5m 8m 2p 5p 2s 5s 8s 1z 2z 3z 4z 6z"},
                              "7p"};

TEST_F(KwzpRoundCasesTest, ForcedWallPlaysAKnownHand) {
    Start(kSevenPairsDeal, kThisGame);
    CKwzpTable& t = *m_table;
    PlayToChairOneDraw();
    if (HasFatalFailure()) return;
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

TEST_F(KwzpRoundCasesTest, NextDealerFollowsTheResult) {
    KwzpSeatPlayer* const autoPlay[4] = {};
    // No chair can win once its hu mark is cleared, so an auto-played round is drawn.
    auto blockHu = [&] { std::fill(std::begin(m_table->m_huMark), std::end(m_table->m_huMark), 0); };
    auto nextDealer = [&] { return m_round->Result()[size_t(mahjong_record::RESULT_NEXT_DEALER)]; };

    {
        SCOPED_TRACE("drawn rounds keep the dealer twice, the third passes the deal");
        Start(kRobExposedDeal, kThisGame);
        for (int round = 0; round < 3; ++round) {
            if (round > 0) {
                ASSERT_EQ(m_round->Start(PlainRoom()), ROUND_STARTED);
            }
            ASSERT_EQ(m_table->GetDealer(), 0);
            blockHu();
            ASSERT_EQ(m_round->Play(autoPlay), 0);
            ASSERT_NE(m_table->ResultKind() & RESULT_FLAG_DRAWN, 0);
            EXPECT_EQ(nextDealer(), round < 2 ? 0 : 3) << round;
        }
        ASSERT_EQ(m_round->Start(PlainRoom()), ROUND_STARTED);
        EXPECT_EQ(m_table->GetDealer(), 3);
    }
    {
        SCOPED_TRACE("a drawn round with a gang passes the deal");
        const Deal gang = {{"1111m 9p 1s 9s 1z 2z 3z 4z 6z 7z 8s", "555m 3s 5s 7s 9s 44z 1z 6z 7z 8m",
                            "999m 46m 123p 456p 11p", "67m 2m 8m 2p 4p 6p 8p 2s 4s 6s 2z 3z"},
                           ""};
        Start(gang, kThisGame);
        blockHu();
        ASSERT_EQ(m_round->DeclareGang(0, Held(0, "1m")), 1);
        ASSERT_EQ(m_round->Play(autoPlay), 0);
        EXPECT_EQ(nextDealer(), 3);
    }
    {
        SCOPED_TRACE("the dealer wins and keeps the deal");
        const Deal heaven = {{"11m 22m 33m 44m 55p 66p 77p", "555m 3s 5s 7s 9s 44z 1z 6z 7z 8m",
                              "999m 46m 123p 456p 11p", "67m 2m 8m 2p 4p 6p 8p 2s 4s 6s 2z 3z"},
                             ""};
        Start(heaven, kThisGame);
        ASSERT_EQ(m_round->DeclareSelfDrawnHu(0), 1);
        blockHu();
        ASSERT_EQ(m_round->Play(autoPlay), 0);
        EXPECT_EQ(nextDealer(), 0);
    }
    {
        SCOPED_TRACE("another chair wins: the deal passes");
        Start(kSevenPairsDeal, kThisGame);
        PlayToChairOneDraw();
        if (HasFatalFailure()) return;
        ASSERT_EQ(m_round->DeclareSelfDrawnHu(1), 1);
        blockHu();
        ASSERT_EQ(m_round->Play(autoPlay), 0);
        EXPECT_EQ(nextDealer(), 3);
    }
}

}  // namespace
