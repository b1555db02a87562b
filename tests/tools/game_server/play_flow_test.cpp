// The local server plays what the board sends: four scripted clients at one table with a seeded
// deal, each request written from the byte layouts here; the opening ting decision, the
// discards, the claims and their second requests, the three gangs, a self-drawn hu, the refused
// requests, the relayed game messages, and the deal file's own checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "rules/gamedata/kwzp_game_data.h"
#include "rules/tiles/tile_ids.h"
#include "server_fixture.h"
#include "tools/server/server_deal.h"

namespace {

using namespace gstest;
using namespace gstest::fixture;

constexpr uint32_t kTingChoice = 229810, kPass = 229005, kGangClaim = 229015, kChiClaim = 229020, kMakePeng = 229025,
                   kMakeChi = 229030, kGangOnDiscard = 229045, kGangConcealed = 229047, kGangAdded = 229049,
                   kHu = 229080;
constexpr uint32_t kCatch = 229000, kNtfTing = 229810, kNtfClaimWait = 229165, kNtfPeng = 229170, kNtfChi = 229175,
                   kNtfWin = 229800;
constexpr uint32_t kPending = 210050, kThrowRefused = 229450, kTileNotAvailable = 229101;

int Kind(int32_t tile) { return TileToIndex(tile, 0); }

// Words of a record.
int32_t W(const Bytes& b, size_t word) { return GetInt(b, 4 * word); }

class PlayFlowTest : public GameServerTest {
protected:
    // Four players at table 1 and no computer players; the deal file in the home folder.
    void SeatFour(const std::string& deal, int tingMs) {
        const std::string path = m_home.Text() + "deal.txt";
        std::ofstream(path) << deal;
        srv::ServerOptions o = Options();
        o.fillWaitMs = -1;
        o.turnMs = m_turnMs;
        o.claimMs = m_claimMs;
        o.tingMs = tingMs;
        o.heldDrawMs = m_heldDrawMs;
        o.dealFile = path;
        // Chi and the hu on a discard are allowed at this table.
        o.ruleFlags = RULE_FLAGS_DEFAULT & ~(RULE_FLAG_NO_CHI | RULE_FLAG_NO_HU_MODE1);
        StartServer(o);
        for (int chair = 0; chair < 4; ++chair) {
            TestClient& c = NewClient();
            ASSERT_EQ(Enter(c, 15001 + uint32_t(chair), 1, chair), kEnterRecord);
            m_at[chair] = &c;
        }
        uint32_t code = 0;
        for (TestClient* c : m_at) ASSERT_TRUE(c->Request(kStartChecked, c->Identity(), &code));
        ASSERT_TRUE(PumpUntil(
            [&] {
                return std::all_of(m_at, m_at + 4, [](TestClient* c) { return c->Find(kNtfRoundInfo) != nullptr; });
            },
            5000));
        for (int chair = 0; chair < 4; ++chair) {
            CKwzpGameData data;
            const Bytes& info = m_at[chair]->Find(kNtfRoundInfo)->data;
            ASSERT_TRUE(data.StoreRoundInfo(info.data(), info.size()));
            int32_t hand[32];
            data.GetOwnHandTiles(hand);
            for (int32_t t : hand)
                if (t >= 0) m_hand[chair].push_back(t);
        }
    }

    // The k-th notification of the id at a client (0 first), waited for.
    const Notification* Nth(int chair, uint32_t id, size_t k, uint32_t ms = 5000) {
        TestClient& c = *m_at[chair];
        PumpUntil(
            [&] {
                AskHeldDraws();
                return c.Count(id) > k;
            },
            ms);
        size_t seen = 0;
        for (const Notification& n : c.Inbox())
            if (n.id == id && seen++ == k) return &n;
        return nullptr;
    }
    std::vector<int> Kinds(int chair) {
        std::vector<int> k;
        for (int32_t t : m_hand[chair]) k.push_back(Kind(t));
        std::sort(k.begin(), k.end());
        return k;
    }
    // n tiles of the kind from the chair's hand (taken out of it).
    std::vector<int32_t> Take(int chair, int kind, size_t n = 1) {
        std::vector<int32_t> out;
        auto& h = m_hand[chair];
        for (auto it = h.begin(); it != h.end() && out.size() < n;)
            if (Kind(*it) == kind)
                out.push_back(*it), it = h.erase(it);
            else
                ++it;
        EXPECT_EQ(out.size(), n) << "chair " << chair << " holds fewer than " << n << " of kind " << kind;
        out.resize(n, -1);
        return out;
    }
    Bytes Record(int chair, size_t bytes) { return m_at[chair]->Identity(uint32_t(bytes)); }
    uint32_t Ask(int chair, uint32_t id, const Bytes& r, Bytes* reply = nullptr) {
        uint32_t code = 0;
        EXPECT_TRUE(m_at[chair]->Request(id, r, &code, reply));
        return code;
    }
    // The discard request: the table action head, count 1, the tile, the operation type.
    Bytes ThrowRecord(int chair, int32_t tile, uint32_t type = 0, size_t bytes = 108) {
        Bytes t = Record(chair, bytes);
        Put(t, 20, 1);
        Put(t, 24, uint32_t(chair));
        Put(t, 28, m_at[chair]->userId);
        Put(t, 80, 1);
        Put(t, 84, type);
        Put(t, 100, 1);
        for (size_t k = 0; k < 64 && 104 + 4 * k + 4 <= bytes; ++k) Put(t, 104 + 4 * k, uint32_t(-1));
        Put(t, 104, uint32_t(tile));
        t.resize(bytes);
        return t;
    }
    // A claim record: word 4 the chair that threw, 5 the tile, 6.. the own tiles.
    Bytes ClaimRecord(int chair, int from, int32_t tile, const std::vector<int32_t>& own, size_t bytes = 64) {
        Bytes r = Record(chair, 64);
        Put(r, 16, uint32_t(from));
        Put(r, 20, uint32_t(tile));
        for (size_t k = 0; k < 3; ++k) Put(r, 24 + 4 * k, uint32_t(k < own.size() ? own[k] : -1));
        r.resize(bytes);
        return r;
    }
    // Passes every claim offered on the last discard by the chairs not named.
    void PassOthers(int discarder, int except, size_t discardNo) {
        for (int k = 0; k < 4; ++k) {
            if (k == discarder || k == except) continue;
            const Notification* n = Nth(k, kNtfThrown, discardNo);
            if (n && W(n->data, 6 + size_t(k)) != 0) {
                Bytes r = ClaimRecord(k, discarder, W(n->data, 21), {});
                m_at[k]->Send(kPass, r);
            }
        }
    }
    // The chair's second request of a claim: asked again after NTF_CLAIM_WAIT while pending.
    uint32_t Settle(int chair, uint32_t id, const Bytes& r, Bytes* reply, size_t* waits) {
        uint32_t code = Ask(chair, id, r, reply);
        if (code == kPending) {
            TestClient& c = *m_at[chair];
            const size_t want = ++*waits;
            auto flagged = [&] {
                return size_t(std::count_if(c.Inbox().begin(), c.Inbox().end(), [&](const Notification& n) {
                    return n.id == kNtfClaimWait && W(n.data, 6 + size_t(chair)) != 0;
                }));
            };
            EXPECT_TRUE(PumpUntil(
                [&] {
                    AskHeldDraws();
                    return flagged() >= want;
                },
                5000))
                << "no claim-wait notice for chair " << chair;
            code = Ask(chair, id, r, reply);
        }
        return code;
    }

    // A claim-wait notice that flags no chair tells a drawer the claims are over: its draw is asked
    // for, as the board does (the drawn tile's notification follows the answer).
    static bool NoChairFlagged(const Notification& n) {
        return n.id == kNtfClaimWait && n.data.size() >= 40 && !W(n.data, 6) && !W(n.data, 7) && !W(n.data, 8) &&
               !W(n.data, 9);
    }
    Bytes CatchRecord(int chair) {
        Bytes r = Record(chair, 96);
        Put(r, 20, 1);
        Put(r, 24, uint32_t(chair));
        Put(r, 28, m_at[chair]->userId);
        return r;
    }
    void AskHeldDraws() {
        if (!m_askDraws) return;
        for (int k = 0; k < 4; ++k) {
            if (!m_at[k]) continue;
            const std::vector<Notification>& in = m_at[k]->Inbox();
            for (; m_drawsAsked[k] < in.size(); ++m_drawsAsked[k])
                if (NoChairFlagged(in[m_drawsAsked[k]])) m_at[k]->Send(kCatch, CatchRecord(k));
        }
    }

    TestClient* m_at[4] = {};
    std::vector<int32_t> m_hand[4];
    bool m_askDraws = true;
    int m_heldDrawMs = 3000;
    int m_turnMs = 20000, m_claimMs = 20000;
    size_t m_drawsAsked[4] = {};
};

// Chair 0 deals and makes every meld; the others pass; the walls give each draw in turn.
const char kDeal[] = R"(# the whole flow for chair 0
round
dealer 0
joker 33
hand 0 5 5 12 13 7 7 7 9 9 9 9 15 21 22
hand 3 5 7 1 3 17 19 23 25 27 29 31 32 35
hand 2 1 3 17 19 23 25 27 29 31 32 35 36 37
hand 1 1 3 17 19 23 25 27 29 31 32 36 37 33
head 2 4 6 14 8
tail 16 5 15
)";

TEST_F(PlayFlowTest, ARoundWhereChairZeroPengsChisMakesEachGangAndWinsSelfDrawn) {
    ASSERT_NO_FATAL_FAILURE(SeatFour(kDeal, 20000));
    EXPECT_EQ(Kinds(0), (std::vector<int>{5, 5, 7, 7, 7, 9, 9, 9, 9, 12, 13, 15, 21, 22}));
    EXPECT_EQ(Kinds(1), (std::vector<int>{1, 3, 17, 19, 23, 25, 27, 29, 31, 32, 33, 36, 37}));

    // The opening ting: all decline; each chair is told every decision.
    for (int k = 0; k < 4; ++k) {
        Bytes r = Record(k, 64);
        Put(r, 36, 0);
        EXPECT_EQ(Ask(k, kTingChoice, r), kSuccess);
    }
    for (int k = 0; k < 4; ++k) {
        const Notification* n = Nth(k, kNtfTing, 0);
        ASSERT_NE(n, nullptr);
        for (size_t c = 0; c < 4; ++c) EXPECT_EQ(W(n->data, 6 + c), 0) << "chair " << c;
    }

    // Refused requests change nothing.
    const int32_t notHeld = m_hand[1][0];
    EXPECT_EQ(Ask(3, kThrow, ThrowRecord(3, m_hand[3][0])), kThrowRefused) << "out of turn";
    EXPECT_EQ(Ask(0, kThrow, ThrowRecord(0, notHeld)), kThrowRefused) << "not held";
    EXPECT_EQ(Ask(0, kThrow, ThrowRecord(0, m_hand[0][0], 0, 60)), kThrowRefused) << "too short";
    EXPECT_EQ(Ask(0, kThrow, ThrowRecord(0, m_hand[0][0], 7)), kThrowRefused) << "a ting that does not wait";
    EXPECT_EQ(Ask(0, kGangConcealed, ClaimRecord(0, 0, m_hand[0][0], {}, 20)), kFailed) << "too short";
    const int32_t aFive = *std::find_if(m_hand[0].begin(), m_hand[0].end(), [](int32_t t) { return Kind(t) == 5; });
    EXPECT_EQ(Ask(0, kGangConcealed, ClaimRecord(0, 0, aFive, {}, 80)), kFailed) << "two of the kind";
    Pump(All(), 200);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(m_at[k]->Count(kNtfThrown), 0u);
        EXPECT_EQ(m_at[k]->Count(kNtfConcealedLaid), 0u);
    }

    // A concealed gang of the four 9s: the answer carries the replacement from the tail; the
    // others see the meld with its hidden tiles and the replacement's wall position.
    std::vector<int32_t> nines = Take(0, 9, 4);
    Bytes reply;
    EXPECT_EQ(Ask(0, kGangConcealed, ClaimRecord(0, 0, nines[0], {nines[1], nines[2], nines[3]}, 80), &reply),
              kSuccess);
    ASSERT_EQ(reply.size(), 48u);
    EXPECT_EQ(Kind(W(reply, 1)), 16);
    const int32_t tailPosition = W(reply, 2);
    EXPECT_GE(tailPosition, 0);
    EXPECT_EQ(W(reply, 3) & 0x8, 0);
    m_hand[0].push_back(W(reply, 1));
    const Notification* concealed = Nth(1, kNtfConcealedLaid, 0);
    ASSERT_NE(concealed, nullptr);
    EXPECT_EQ(W(concealed->data, 3), 0);
    EXPECT_EQ(Kind(W(concealed->data, 5)), 9);
    for (size_t w : {6, 7, 8}) EXPECT_EQ(W(concealed->data, w), -1) << "word " << w;
    EXPECT_EQ(W(concealed->data, 10), -1);
    EXPECT_EQ(W(concealed->data, 11), tailPosition);
    int32_t paid = 0;
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(W(concealed->data, 16 + k), W(reply, 4 + k)) << "payment of chair " << k;
        paid += W(reply, 4 + k);
    }
    EXPECT_EQ(paid, 0);
    EXPECT_GT(W(reply, 4), 0) << "the gang's maker is paid";

    // A plain discard.
    const int32_t d21 = Take(0, 21)[0];
    EXPECT_EQ(Ask(0, kThrow, ThrowRecord(0, d21)), kSuccess);
    const Notification* thrown = Nth(1, kNtfThrown, 0);
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(W(thrown->data, 1), 0);
    EXPECT_EQ(W(thrown->data, 21), d21);
    EXPECT_EQ(W(thrown->data, 16), 0);
    PassOthers(0, -1, 0);

    // Chair 3 draws, then throws its 5: chair 0 pengs with the claim and the second request.
    const Notification* drawn = Nth(3, kNtfCaught, 0);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(W(drawn->data, 0), 3);
    EXPECT_EQ(Kind(W(drawn->data, 1)), 2);
    EXPECT_EQ(W(Nth(1, kNtfCaught, 0)->data, 1), -1) << "another's draw is not shown";
    m_hand[3].push_back(W(drawn->data, 1));
    const int32_t five = Take(3, 5)[0];
    EXPECT_EQ(Ask(3, kThrow, ThrowRecord(3, five)), kSuccess);
    const Notification* offer = Nth(0, kNtfThrown, 1);
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(W(offer->data, 6) & 0x21, 0x21) << "peng and pass offered";
    size_t waits = 0;
    const std::vector<int32_t> fives = Take(0, 5, 2);
    const Bytes peng = ClaimRecord(0, 3, five, fives);
    m_at[0]->Send(kPeng, peng);
    PassOthers(3, 0, 1);
    EXPECT_EQ(Settle(0, kMakePeng, peng, nullptr, &waits), kSuccess);
    const Notification* pengLaid = Nth(1, kNtfPengLaid, 0);
    ASSERT_NE(pengLaid, nullptr);
    EXPECT_EQ(W(pengLaid->data, 3), 0);
    EXPECT_EQ(W(pengLaid->data, 4), 3);
    EXPECT_EQ(W(pengLaid->data, 5), five);
    EXPECT_EQ(std::vector<int32_t>({W(pengLaid->data, 6), W(pengLaid->data, 7)}), fives);
    EXPECT_EQ(W(Nth(1, kNtfPeng, 0)->data, 3), 0);

    // The melder throws without a draw; chairs 3 and 2 throw what they draw, chair 1 its 14:
    // chair 0 chis it.
    EXPECT_EQ(Ask(0, kThrow, ThrowRecord(0, Take(0, 22)[0])), kSuccess);
    PassOthers(0, -1, 2);
    for (int k : {3, 2}) {
        const Notification* d = Nth(k, kNtfCaught, k == 3 ? 1 : 2);  // every draw is told to all
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(Ask(k, kThrow, ThrowRecord(k, W(d->data, 1))), kSuccess);
        PassOthers(k, -1, k == 3 ? 3 : 4);
    }
    const Notification* d14 = Nth(1, kNtfCaught, 3);  // its fourth: three of others, then its own
    ASSERT_NE(d14, nullptr);
    EXPECT_EQ(Kind(W(d14->data, 1)), 14);
    const int32_t fourteen = W(d14->data, 1);
    EXPECT_EQ(Ask(1, kThrow, ThrowRecord(1, fourteen)), kSuccess);
    ASSERT_NE(Nth(0, kNtfThrown, 5), nullptr);
    EXPECT_EQ(W(Nth(0, kNtfThrown, 5)->data, 6) & 0x04, 0x04) << "chi offered";
    const std::vector<int32_t> pair = {Take(0, 12)[0], Take(0, 13)[0]};
    const Bytes chi = ClaimRecord(0, 1, fourteen, pair);
    m_at[0]->Send(kChiClaim, chi);
    PassOthers(1, 0, 5);
    EXPECT_EQ(Settle(0, kMakeChi, chi, nullptr, &waits), kSuccess);
    const Notification* chiLaid = Nth(2, kNtfChiLaid, 0);
    ASSERT_NE(chiLaid, nullptr);
    EXPECT_EQ(W(chiLaid->data, 3), 0);
    EXPECT_EQ(W(chiLaid->data, 4), 1);
    EXPECT_EQ(W(chiLaid->data, 5), fourteen);
    EXPECT_EQ(std::vector<int32_t>({W(chiLaid->data, 6), W(chiLaid->data, 7)}), pair);
    EXPECT_EQ(W(Nth(2, kNtfChi, 0)->data, 3), 0);

    // Chair 3 throws its 7 onto chair 0's three: a gang on the discard (claim, then the 80-byte
    // request), whose answer carries the replacement; the others are told of its draw.
    EXPECT_EQ(Ask(0, kThrow, ThrowRecord(0, Take(0, 16)[0])), kSuccess);
    PassOthers(0, -1, 6);
    ASSERT_NE(Nth(3, kNtfCaught, 4), nullptr);
    const int32_t seven = Take(3, 7)[0];
    EXPECT_EQ(Ask(3, kThrow, ThrowRecord(3, seven)), kSuccess);
    EXPECT_EQ(W(Nth(0, kNtfThrown, 7)->data, 6) & 0x02, 0x02) << "gang offered";
    const std::vector<int32_t> sevens = Take(0, 7, 3);
    Bytes gangClaim = ClaimRecord(0, 3, seven, sevens);
    Put(gangClaim, 36, 1);
    Bytes claimReply;
    EXPECT_EQ(Ask(0, kGangClaim, gangClaim, &claimReply), kSuccess);
    EXPECT_EQ(claimReply.size(), 48u);
    PassOthers(3, 0, 7);
    EXPECT_EQ(Settle(0, kGangOnDiscard, ClaimRecord(0, 3, seven, sevens, 80), &reply, &waits), kSuccess);
    EXPECT_EQ(Kind(W(reply, 1)), 5);
    const int32_t lastFive = W(reply, 1);
    const Notification* gangLaid = Nth(1, kNtfGangLaid, 0);
    ASSERT_NE(gangLaid, nullptr);
    EXPECT_EQ(W(gangLaid->data, 3), 0);
    EXPECT_EQ(W(gangLaid->data, 4), 3);
    EXPECT_EQ(W(gangLaid->data, 5), seven);
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(W(gangLaid->data, 16 + k), W(reply, 4 + k));
    const Notification* replacement = Nth(1, kNtfCaught, 5);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(W(replacement->data, 0), 0);
    EXPECT_EQ(W(replacement->data, 1), -1);
    EXPECT_EQ(W(replacement->data, 2), W(reply, 2));

    // The fourth 5 onto the peng: announced (form 2), then the 80-byte request; its replacement
    // completes the hand and the answer says so.
    Bytes added = ClaimRecord(0, 0, lastFive, {fives[0], fives[1], five});
    Put(added, 36, 2);
    EXPECT_EQ(Ask(0, kGangClaim, added), kSuccess);
    EXPECT_EQ(Settle(0, kGangAdded, ClaimRecord(0, 0, lastFive, {fives[0], fives[1], five}, 80), &reply, &waits),
              kSuccess);
    EXPECT_EQ(Kind(W(reply, 1)), 15);
    EXPECT_EQ(W(reply, 3) & 0x8, 0x8);
    const Notification* addedLaid = Nth(2, kNtfAddedLaid, 0);
    ASSERT_NE(addedLaid, nullptr);
    EXPECT_EQ(W(addedLaid->data, 3), 0);
    EXPECT_EQ(W(addedLaid->data, 5), lastFive);

    // The self-drawn hu.
    const int32_t winning = W(reply, 1);
    Bytes hu = Record(0, 48);
    Put(hu, 16, 0);
    Put(hu, 20, uint32_t(winning));
    Put(hu, 24, 2);
    EXPECT_EQ(Ask(0, kHu, hu), kSuccess);
    for (int k = 0; k < 4; ++k) {
        const Notification* w = Nth(k, kNtfWin, 0);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(W(w->data, 2), 3);
        EXPECT_EQ(W(w->data, 3), 0);
        EXPECT_EQ(W(w->data, 5), 2);
        EXPECT_EQ(W(w->data, 6), winning);
        const Notification* next = Nth(k, kNtfWin, 1);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(W(next->data, 2), 4);
        EXPECT_EQ(W(next->data, 3), 3) << "the chair after the winner plays on";
    }
    // The melder was told of none of its own melds nor of its replacement draws.
    for (uint32_t id : {kNtfPengLaid, kNtfChiLaid, kNtfGangLaid, kNtfConcealedLaid, kNtfAddedLaid})
        EXPECT_EQ(m_at[0]->Count(id), 0u) << id;
    for (const Notification& n : m_at[0]->Inbox()) {
        if (n.id == kNtfCaught) {
            EXPECT_NE(W(n.data, 0), 0) << "a draw of chair 0 notified to it";
        }
    }

    // The others play the round out; chair 0 is settled as the winner.
    for (int k = 1; k < 4; ++k) AutoPlay(*m_at[k]);
    ASSERT_TRUE(PumpUntil([&] { return m_at[0]->Find(kNtfResult) != nullptr; }, 60000, {m_at[1], m_at[2], m_at[3]}));
    const auto settled = m_server->SettledRounds();
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_GT(settled[0].silverDelta[0], 0);
}

// Chair 1's dealt hand waits (on 15), chair 2's does not.
const char kTingDeal[] = R"(round
dealer 0
joker 33
hand 1 1 2 3 4 5 6 7 8 9 11 12 13 15
hand 2 1 3 5 7 9 12 14 16 18 21 23 25 27
)";

// The opening ting: chair 1 declares, chair 2's declaration is refused (its hand does not
// wait) and it declines, chair 0 declines, chair 3 never answers and is taken as not declared
// when the time is up. Nobody plays meanwhile; the table keeps the marks.
TEST_F(PlayFlowTest, TheOpeningTingWaitsForEveryChairOrItsTimeOut) {
    ASSERT_NO_FATAL_FAILURE(SeatFour(kTingDeal, 1500));
    auto choose = [&](int chair, uint32_t choice, size_t bytes = 64) {
        Bytes r = Record(chair, 64);
        Put(r, 36, choice);
        r.resize(bytes);
        return Ask(chair, kTingChoice, r);
    };
    EXPECT_EQ(choose(1, 1), kSuccess);
    EXPECT_EQ(choose(2, 1), kFailed) << "no wait";
    EXPECT_EQ(choose(2, 5), kFailed) << "no such choice";
    EXPECT_EQ(choose(2, 0, 20), kFailed) << "too short";
    EXPECT_EQ(choose(2, 0), kSuccess);
    EXPECT_EQ(choose(0, 2), kSuccess) << "the declaration time is over: not declared";
    EXPECT_EQ(choose(0, 1), kFailed) << "decided already";
    EXPECT_EQ(Ask(0, kThrow, ThrowRecord(0, m_hand[0][0])), kThrowRefused) << "no play before the decision";
    Pump(All(), 300);
    EXPECT_EQ(m_at[0]->Count(kNtfTing), 0u) << "chair 3 has not decided";

    const Notification* result = Nth(3, kNtfTing, 0, 5000);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::vector<int32_t>({W(result->data, 6), W(result->data, 7), W(result->data, 8), W(result->data, 9)}),
              (std::vector<int32_t>{0, 1, 0, 0}));
    EXPECT_GE(m_server->Stats().timeouts, 1u);
    Bytes snapshot;
    ASSERT_EQ(Ask(1, 201140, Record(1, 32), &snapshot), kSuccess);
    EXPECT_EQ(GetInt(snapshot, 6132 + 4), 1) << "early ting of chair 1";
    EXPECT_EQ(GetInt(snapshot, 6164 + 4), 1) << "ting of chair 1";
    EXPECT_EQ(GetInt(snapshot, 6164 + 8), 0);
    EXPECT_EQ(Ask(0, kThrow, ThrowRecord(0, m_hand[0][0])), kSuccess);
    EXPECT_EQ(choose(3, 0), kFailed) << "the phase is over";
}

// Declaration discards. Chair 0 discards with a ting; chair 3 names its tile with 229811 (no
// answer, nothing told) and then discards it with a koudajiang in the long form; chair 2
// discards with a dance. The table keeps each chair's mark for the snapshot.
const char kDeclareDeal[] = R"(round
dealer 0
joker 33
hand 0 1 2 3 4 5 6 7 8 9 11 12 13 15 21
hand 3 1 2 3 4 5 6 7 8 9 11 12 13 16
hand 2 1 2 3 4 5 6 7 8 9 11 12 13 17
hand 1 21 22 23 24 25 26 27 28 29 14 14 16 17
head 22 15
)";

TEST_F(PlayFlowTest, DeclarationDiscardsCarryTheirKindAndTheTableKeepsTheMarks) {
    ASSERT_NO_FATAL_FAILURE(SeatFour(kDeclareDeal, 20000));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Ask(k, kTingChoice, Record(k, 64)), kSuccess);
    ASSERT_NE(Nth(0, kNtfTing, 0), nullptr);

    const int32_t t21 = Take(0, 21)[0];
    EXPECT_EQ(Ask(0, kThrow, ThrowRecord(0, t21, 7)), kSuccess) << "a ting";
    const Notification* ting = Nth(1, kNtfThrown, 0);
    ASSERT_NE(ting, nullptr);
    EXPECT_EQ(W(ting->data, 16), 7);
    EXPECT_EQ(W(ting->data, 21), t21);
    PassOthers(0, -1, 0);

    const Notification* drawn = Nth(3, kNtfCaught, 0);
    ASSERT_NE(drawn, nullptr);
    const int32_t t22 = W(drawn->data, 1);
    EXPECT_EQ(Kind(t22), 22);
    Bytes tiaowu = ThrowRecord(3, t22, 8);
    EXPECT_TRUE(m_at[3]->Send(229811, tiaowu));
    // The long form: the shown tiles' counts by kind from word 90.
    Bytes kou = ThrowRecord(3, t22, 10, 616);
    for (int kind = 1; kind <= 9; ++kind) Put(kou, 4 * (90 + size_t(kind)), 1);
    Bytes badCounts = kou;
    Put(badCounts, 4 * 91, 5);
    EXPECT_EQ(Ask(3, kThrow, badCounts), kThrowRefused) << "a count above 4";
    // Shown tiles the hand does not hold are refused: they would be shown to every player.
    struct Shown {
        const char* name;
        size_t kind;
        uint32_t count;
    } notHeld[] = {
        {"a dragon not held", 35, 1}, {"two of a kind held once", 1, 2},    {"the discarded tile", 22, 1},
        {"kind index 0", 0, 1},       {"a kind held once, 4 shown", 16, 4}, {"the last index", 63, 1},
    };
    for (const Shown& k : notHeld) {
        Bytes forged = kou;
        Put(forged, 4 * (90 + k.kind), k.count);
        EXPECT_EQ(Ask(3, kThrow, forged), kThrowRefused) << k.name;
    }
    Bytes shortKou = kou;
    shortKou.resize(108);
    EXPECT_EQ(Ask(3, kThrow, shortKou), kThrowRefused) << "the short form for a koudajiang";
    EXPECT_EQ(Ask(3, kThrow, ThrowRecord(3, m_hand[3][0])), kThrowRefused) << "not the tile named by 229811";
    Pump(All(), 200);
    EXPECT_EQ(m_at[1]->Count(kNtfThrown), 1u) << "229811 tells nobody";
    EXPECT_EQ(Ask(3, kThrow, kou), kSuccess);
    const Notification* kd = Nth(1, kNtfThrown, 1);
    ASSERT_NE(kd, nullptr);
    ASSERT_EQ(kd->data.size(), 852u);
    EXPECT_EQ(W(kd->data, 16), 10);
    EXPECT_EQ(W(kd->data, 21), t22);
    for (size_t kind = 0; kind < 64; ++kind)
        EXPECT_EQ(W(kd->data, 149 + kind), kind >= 1 && kind <= 9 ? 1 : 0) << "kind " << kind;
    PassOthers(3, -1, 1);

    const Notification* d2 = Nth(2, kNtfCaught, 1);
    ASSERT_NE(d2, nullptr);
    const int32_t t15 = W(d2->data, 1);
    EXPECT_EQ(Kind(t15), 15);
    EXPECT_EQ(Ask(2, kThrow, ThrowRecord(2, t15, 6, 616)), kSuccess) << "a dance";
    const Notification* dance = Nth(1, kNtfThrown, 2);
    ASSERT_NE(dance, nullptr);
    EXPECT_EQ(W(dance->data, 16), 8);
    Bytes snapshot;
    ASSERT_EQ(Ask(0, 201140, Record(0, 32), &snapshot), kSuccess);
    EXPECT_EQ(GetInt(snapshot, 6164 + 0), 1) << "ting of chair 0";
    EXPECT_EQ(GetInt(snapshot, 6180 + 8), 1) << "dance of chair 2";
    EXPECT_EQ(GetInt(snapshot, 7476 + 12), 1) << "koudajiang of chair 3";
    EXPECT_EQ(GetInt(snapshot, 6452 + 256 * 3 + 4 * 5), 1) << "chair 3's shown 5";
}

// A game message is relayed to the table with the sender's own id, whatever the record says.
TEST_F(PlayFlowTest, AForgedGameMessageIsRelayedUnderItsSendersOwnId) {
    ASSERT_NO_FATAL_FAILURE(SeatFour(kTingDeal, 20000));
    Bytes msg(24, 0);
    Put(msg, 0, 77);
    Put(msg, 4, m_at[0]->userId);  // claims to be chair 0's player
    Put(msg, 8, 19840329);         // auto-play on
    Put(msg, 16, 4);
    Put(msg, 20, 0);  // for chair 0
    EXPECT_EQ(Ask(1, kGameMsg, msg), kSuccess);
    Bytes bad = msg;
    Put(bad, 16, 100);  // more payload than it carries
    EXPECT_EQ(Ask(1, kGameMsg, bad), kInvalid);
    EXPECT_EQ(Ask(1, kGameMsg, Bytes(12, 0)), kInvalid);
    for (int k = 0; k < 4; ++k) {
        const Notification* n = Nth(k, kNtfGameMsg, 0);
        ASSERT_NE(n, nullptr);
        ASSERT_EQ(n->data.size(), 24u);
        EXPECT_EQ(Get(n->data, 0), 0u);
        EXPECT_EQ(Get(n->data, 4), m_at[1]->userId);
        EXPECT_EQ(Get(n->data, 8), 19840329u);
        EXPECT_EQ(Get(n->data, 16), 4u);
        EXPECT_EQ(Get(n->data, 20), 0u);
    }
    Pump(All(), 200);
    EXPECT_EQ(m_at[2]->Count(kNtfGameMsg), 1u) << "the bad ones are not relayed";
}

TEST(DealFileTest, StatementsAreCheckedLineByLine) {
    struct Case {
        const char* text;
        const char* error;  // null: parsed
    } cases[] = {
        {"round\ndealer 2\njoker 33\nhand 1 1 2 3 # a comment\nhead 5 5\ntail 9\nround\n", nullptr},
        {"# only a comment\n", nullptr},
        {"dealer 1\n", "line 1"},
        {"round\ndealer 4\n", "line 2"},
        {"round\nhand 0 10\n", "not a tile kind"},
        {"round\nhand 0 38\n", "not a tile kind"},
        {"round\nhand 0 1 1 1 1 2 2 2 2 3 3 3 3 4 4 4\n", "more than 14"},
        {"round\nhand 0 5 5 5\nhead 5 5\n", "kind 5 named more than 4 times"},
        {"round\njoker x\n", "not a number"},
        {"round\nwall 1 2\n", "unknown statement"},
    };
    for (const Case& k : cases) {
        srv::DealPlan plan;
        std::string error;
        const bool ok = srv::ParseDeal(k.text, &plan, &error);
        EXPECT_EQ(ok, k.error == nullptr) << k.text << ": " << error;
        if (k.error) {
            EXPECT_NE(error.find(k.error), std::string::npos) << k.text << ": " << error;
        }
    }
    srv::DealPlan plan;
    std::string error;
    ASSERT_TRUE(srv::ParseDeal(cases[0].text, &plan, &error));
    ASSERT_EQ(plan.rounds.size(), 2u);
    EXPECT_EQ(plan.rounds[0].dealer, 2);
    EXPECT_EQ(plan.rounds[0].joker, 33);
    EXPECT_EQ(plan.rounds[0].hands[1], (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(plan.rounds[0].handGiven[1]);
    EXPECT_FALSE(plan.rounds[0].handGiven[0]);
    EXPECT_EQ(plan.rounds[0].head, (std::vector<int>{5, 5}));
    EXPECT_EQ(plan.rounds[1].dealer, -1);
}

// A deal file that cannot be read or parsed stops the server's start with the reason.
TEST_F(GameServerTest, AServerWithABadDealFileDoesNotStart) {
    srv::ServerOptions o = Options();
    o.dealFile = m_home.Text() + "missing.txt";
    srv::GameServer missing(o);
    EXPECT_FALSE(missing.Start());
    EXPECT_NE(missing.Error().find("missing.txt"), std::string::npos) << missing.Error();
    std::ofstream(m_home.Text() + "bad.txt") << "round\nhand 9 1\n";
    o.dealFile = m_home.Text() + "bad.txt";
    srv::GameServer bad(o);
    EXPECT_FALSE(bad.Start());
    EXPECT_NE(bad.Error().find("line 2"), std::string::npos) << bad.Error();
}

// Chair 3's hand waits on 15 (the one straight and the pair), which it draws after chair 0's
// first discard; chair 2 draws the 8 after it.
const char kHeldDrawDeal[] = R"(round
dealer 0
joker 33
hand 0 21 22 23 24 25 26 27 28 29 11 12 14 16 37
hand 3 1 2 3 4 5 6 7 8 9 11 12 13 15
hand 2 2 4 6 12 14 16 18 26 28 32 35 36 31
head 15 8
)";

// A player's draw after a discard waits for its client to ask (229000): the client is told the
// claims are over (229165 flagging nobody), the answer carries the tile and whether it may declare
// hu, and the tile's notice follows the answer. A client that acts without asking is told its draw
// first.
TEST_F(PlayFlowTest, ADrawWaitsForItsClientToAskAndTheAnswerOffersTheHu) {
    m_askDraws = false;
    ASSERT_NO_FATAL_FAILURE(SeatFour(kHeldDrawDeal, 20000));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Ask(k, kTingChoice, Record(k, 64)), kSuccess);
    ASSERT_NE(Nth(0, kNtfTing, 0), nullptr);
    EXPECT_EQ(Ask(0, kThrow, ThrowRecord(0, Take(0, 37)[0])), kSuccess);
    PassOthers(0, -1, 0);
    auto ownCaught = [&](int chair) {
        const std::vector<Notification>& in = m_at[chair]->Inbox();
        for (size_t i = 0; i < in.size(); ++i)
            if (in[i].id == kNtfCaught && W(in[i].data, 0) == chair) return int(i);
        return -1;
    };
    auto told = [&](int chair) {
        const std::vector<Notification>& in = m_at[chair]->Inbox();
        return std::any_of(in.begin(), in.end(), [](const Notification& n) { return NoChairFlagged(n); });
    };
    ASSERT_TRUE(PumpUntil([&] { return told(3); }, 5000)) << "chair 3 is told the claims are over";
    const Notification* others = Nth(1, kNtfCaught, 0);
    ASSERT_NE(others, nullptr);
    EXPECT_EQ(W(others->data, 0), 3);
    EXPECT_EQ(W(others->data, 1), -1) << "another's draw is not shown";
    Pump(All(), 200);
    EXPECT_EQ(ownCaught(3), -1) << "the drawer's tile waits for its request";

    Bytes reply;
    ASSERT_EQ(Ask(3, kCatch, CatchRecord(3), &reply), kSuccess);
    ASSERT_GE(reply.size(), 16u);
    EXPECT_EQ(W(reply, 0), 3);
    const int32_t fifteen = W(reply, 1);
    EXPECT_EQ(Kind(fifteen), 15);
    EXPECT_GE(W(reply, 2), 0) << "its wall position";
    EXPECT_EQ(W(reply, 3) & 0x8, 0x8) << "the drawn tile completes the hand";
    ASSERT_TRUE(PumpUntil([&] { return ownCaught(3) >= 0; }, 5000));
    EXPECT_EQ(W(m_at[3]->Inbox()[size_t(ownCaught(3))].data, 1), fifteen) << "the notice after the answer shows it";
    Bytes again;
    EXPECT_EQ(Ask(3, kCatch, CatchRecord(3), &again), kSuccess);
    EXPECT_EQ(W(again, 1), fifteen) << "asked again: the same tile, no second draw";

    // Chair 3 throws the 15 instead; chair 2 throws from its hand without asking for its draw.
    EXPECT_EQ(Ask(3, kThrow, ThrowRecord(3, fifteen)), kSuccess);
    PassOthers(3, -1, 1);
    ASSERT_TRUE(PumpUntil([&] { return told(2); }, 5000));
    EXPECT_EQ(Ask(2, kThrow, ThrowRecord(2, Take(2, 36)[0])), kSuccess);
    ASSERT_NE(Nth(2, kNtfThrown, 2), nullptr);
    const std::vector<Notification>& in = m_at[2]->Inbox();
    int ownThrow = -1;
    for (size_t i = 0; i < in.size(); ++i)
        if (in[i].id == kNtfThrown && W(in[i].data, 1) == 2) ownThrow = int(i);
    ASSERT_GE(ownCaught(2), 0) << "the draw is told";
    EXPECT_EQ(Kind(W(in[size_t(ownCaught(2))].data, 1)), 8);
    EXPECT_LT(ownCaught(2), ownThrow) << "before the discard";
}

// A client that lost track of its draw (it never asks) is told the tile anyway after a short wait:
// the round goes on with it long before the turn's time-out, and the chair plays the tile.
TEST_F(PlayFlowTest, ADrawNotAskedForIsToldAfterAShortWait) {
    m_askDraws = false;
    m_heldDrawMs = 300;
    ASSERT_NO_FATAL_FAILURE(SeatFour(kHeldDrawDeal, 20000));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Ask(k, kTingChoice, Record(k, 64)), kSuccess);
    ASSERT_NE(Nth(0, kNtfTing, 0), nullptr);
    EXPECT_EQ(Ask(0, kThrow, ThrowRecord(0, Take(0, 37)[0])), kSuccess);
    PassOthers(0, -1, 0);
    const Notification* caught = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (const Notification& n : m_at[3]->Inbox())
                if (n.id == kNtfCaught && W(n.data, 0) == 3 && W(n.data, 1) >= 0) caught = &n;
            return caught != nullptr;
        },
        5000))
        << "the held draw is told without a request";
    const int32_t tile = W(caught->data, 1);
    EXPECT_EQ(Kind(tile), 15);
    EXPECT_EQ(Ask(3, kThrow, ThrowRecord(3, tile)), kSuccess) << "the turn is still the chair's";
}

// A lagging client asks for its draw (229000) after the turn's time-out played it: by then the
// chair may have its next draw, but the ask is the old turn's (the client has not read that
// turn's notices yet), so it is refused and the draw is told by its notice; the client's next ask
// is answered.
// Chair 3's hand waits for nothing its first draws bring.
const char kLateAskDeal[] = R"(round
dealer 0
joker 33
hand 0 21 22 23 24 25 26 27 28 29 11 12 14 16 37
hand 3 1 1 4 4 7 7 11 14 17 21 24 27 36
hand 2 2 4 6 12 14 16 18 26 28 32 35 36 31
head 19 8 9 8 18 29
)";

TEST_F(PlayFlowTest, AnAskThatComesAfterTheTimeOutPlayedItsTurnIsRefused) {
    m_askDraws = false;
    m_turnMs = 1500;
    m_claimMs = 300;
    ASSERT_NO_FATAL_FAILURE(SeatFour(kLateAskDeal, 20000));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Ask(k, kTingChoice, Record(k, 64)), kSuccess);
    ASSERT_NE(Nth(0, kNtfTing, 0), nullptr);
    EXPECT_EQ(Ask(0, kThrow, ThrowRecord(0, Take(0, 37)[0])), kSuccess);
    auto holds = [&](int chair) {
        const std::vector<Notification>& in = m_at[chair]->Inbox();
        return std::count_if(in.begin(), in.end(), [](const Notification& n) { return NoChairFlagged(n); });
    };
    auto ownThrows = [&](int chair) {
        const std::vector<Notification>& in = m_at[chair]->Inbox();
        return std::count_if(in.begin(), in.end(),
                             [&](const Notification& n) { return n.id == kNtfThrown && W(n.data, 1) == chair; });
    };
    ASSERT_TRUE(PumpUntil([&] { return holds(3) >= 1; }, 5000)) << "chair 3's draw is held";
    ASSERT_TRUE(PumpUntil([&] { return ownThrows(3) >= 1; }, 10000)) << "the time-out plays chair 3's turn";
    // The others' turns go by on their time-outs until chair 3 draws again.
    ASSERT_TRUE(PumpUntil([&] { return holds(3) >= 2; }, 20000)) << "chair 3's next draw is held";
    Bytes reply;
    EXPECT_EQ(Ask(3, kCatch, CatchRecord(3), &reply), kTileNotAvailable)
        << "the late ask is not answered with the next draw";
    ASSERT_EQ(Ask(3, kCatch, CatchRecord(3), &reply), kSuccess) << "the next ask is";
    ASSERT_GE(reply.size(), 16u);
    EXPECT_EQ(W(reply, 0), 3);
    EXPECT_GE(W(reply, 1), 0);
    EXPECT_EQ(ownThrows(3), 1) << "still chair 3's second turn";
}

// The dealer whose opening hand already wins is told so in its round information (word 15, the
// hu flag 0x8); the other chairs' records carry nothing there.
const char kOpeningWinDeal[] = R"(round
dealer 0
joker 33
hand 0 1 2 3 4 5 6 7 8 9 11 12 13 15 15
hand 3 21 22 23 24 25 26 27 28 29 11 12 14 16
head 8
)";

TEST_F(PlayFlowTest, RoundInformationTellsTheDealerItsOpeningHandWins) {
    ASSERT_NO_FATAL_FAILURE(SeatFour(kOpeningWinDeal, 20000));
    for (int k = 0; k < 4; ++k) {
        const Notification* info = m_at[k]->Find(kNtfRoundInfo);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(W(info->data, 15), k == 0 ? 0x8 : 0) << "chair " << k;
    }
}

// Chair 3's 5 is wanted by chair 0 (peng) and chair 2 (chi).
const char kContestDeal[] = R"(round
dealer 0
joker 33
hand 0 5 5 1 2 3 11 12 13 21 22 23 31 31 36
hand 3 5 11 13 15 17 19 1 3 7 9 25 27 29
hand 2 4 6 12 14 16 18 26 28 32 35 37 31 33
hand 1 21 22 24 26 28 12 14 16 18 31 32 35 37
head 8
)";

// A claim asked about while the window is open is "pending"; when the window is decided the
// claimer is told (229165 with its own word set) and asks again: the peng is granted, the chi
// that lost to it is refused, and the board of the loser never lays it.
TEST_F(PlayFlowTest, APendingClaimIsToldWhenItIsDecidedAndTheLoserIsRefused) {
    ASSERT_NO_FATAL_FAILURE(SeatFour(kContestDeal, 20000));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Ask(k, kTingChoice, Record(k, 64)), kSuccess);
    ASSERT_NE(Nth(0, kNtfTing, 0), nullptr);
    EXPECT_EQ(Ask(0, kThrow, ThrowRecord(0, Take(0, 23)[0])), kSuccess);
    PassOthers(0, -1, 0);
    ASSERT_NE(Nth(3, kNtfCaught, 0), nullptr);
    const int32_t five = Take(3, 5)[0];
    EXPECT_EQ(Ask(3, kThrow, ThrowRecord(3, five)), kSuccess);
    const Notification* offer = Nth(2, kNtfThrown, 1);
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(W(offer->data, 6 + 0) & 0x01, 0x01) << "peng for chair 0";
    EXPECT_EQ(W(offer->data, 6 + 2) & 0x04, 0x04) << "chi for chair 2";

    const Bytes peng = ClaimRecord(0, 3, five, Take(0, 5, 2));
    m_at[0]->Send(kPeng, peng);
    EXPECT_EQ(Ask(0, kMakePeng, peng), kPending) << "chair 2 has not answered";
    const Bytes chi = ClaimRecord(2, 3, five, {Take(2, 4)[0], Take(2, 6)[0]});
    m_at[2]->Send(kChiClaim, chi);
    EXPECT_EQ(Ask(2, kMakeChi, chi), kFailed) << "the peng came first";
    const Notification* wait = Nth(0, kNtfClaimWait, 0);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(std::vector<int32_t>({W(wait->data, 6), W(wait->data, 7), W(wait->data, 8), W(wait->data, 9)}),
              (std::vector<int32_t>{1, 0, 0, 0}));
    EXPECT_EQ(Ask(0, kMakePeng, peng), kSuccess);
    Pump(All(), 200);
    EXPECT_EQ(m_at[2]->Count(kNtfClaimWait), 0u) << "chair 2 was not waiting";
    EXPECT_EQ(m_at[2]->Count(kNtfChiLaid), 0u);
    ASSERT_NE(Nth(2, kNtfPengLaid, 0), nullptr);
    EXPECT_EQ(W(Nth(2, kNtfPengLaid, 0)->data, 3), 0);
    EXPECT_EQ(m_at[0]->Count(kNtfPengLaid), 0u);
}

}  // namespace
