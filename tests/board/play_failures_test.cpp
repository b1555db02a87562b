// Requests the server refuses or that fail keep the hand as it was; game messages speak only for
// their sender's chair; short and garbage records change nothing and crash nothing.
#include <functional>
#include <random>

#include "board/play_fixture.h"

namespace playtest {
namespace {

// m1 x4, m5 x2 (peng of 4 and 13 below), m7 x2, p1 x2, p3, p5, s1, s3.
const std::vector<int32_t> kFailureHand = {0, 9, 18, 27, 4, 13, 6, 15, 36, 45, 38, 40, 72, 74};

// Every case scripts one outcome for one request id, plays the action through the board's own
// clicks and buttons, and compares the state with what it was just before.
TEST_F(PlayTest, RefusedAndFailedRequestsKeepTheHand) {
    struct Case {
        const char* name;
        uint32_t id;
        // When 0, the send itself fails and result is not used by the loop.
        int ok;
        uint32_t result;
        std::function<void(PlayTest*)> act;
    };
    auto discard = [](PlayTest* t) { t->Click(Wire(BoardEvent::OwnDiscard), t->board->Hand().HandTile(3, 5)); };
    auto peng = [](PlayTest* t) {
        t->Caught(0, 0, 120);
        t->Thrown(0, 22, {0, 0x01 | 0x20, 0, 0});
        t->Press(80001130);
    };
    // The four m1 in the hand (0, 9, 18, 27) make this gang, so no other chair has to throw first.
    auto concealed = [](PlayTest* t) {
        t->board->CheckConcealedGang();
        t->Press(80001131);
    };
    auto hu = [](PlayTest* t) {
        t->board->CheckSelfDrawnHu(8);
        t->Press(80001132);
    };
    // This gang also sends 229015. It is answered with 10 here so that the outcome under test is
    // the one scripted for 229045.
    auto gangOnDiscard = [](PlayTest* t) {
        t->Caught(0, 0, 120);
        t->Thrown(0, 24, {0, 0x02 | 0x20, 0, 0});
        t->conn->On(229015, 10, std::vector<int32_t>(12, 0));
        t->Press(80001131);
    };
    const Case cases[] = {
        {"discard refused", 222080, 1, 229450, discard},
        {"discard not sent", 222080, 0, 10100, discard},
        {"discard answered with a server text", 222080, 1, 60031, discard},
        {"peng refused", 229025, 1, 229450, peng},
        {"peng not sent", 229025, 0, 10100, peng},
        {"concealed gang refused", 229047, 1, 229450, concealed},
        {"concealed gang not sent", 229047, 0, 10100, concealed},
        {"hu not sent", 229080, 0, 10100, hu},
        {"gang on a discard refused", 229045, 1, 229450, gangOnDiscard},
        {"gang on a discard with a short reply", 229045, 1, 10, gangOnDiscard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartPlaying(kFailureHand);
        // Result 10 means accepted, so the short-reply case fails only through its length: it gets
        // 4 words where the others get 12.
        if (c.ok)
            conn->On(c.id, c.result, std::vector<int32_t>(c.result == 10 ? 4 : 12, 0));
        else
            conn->FailOn(c.id);
        // Taken before the action, which for a claim includes chair 0's draw and throw; the number
        // of tiles in use must come out even over the whole exchange.
        const auto before = OwnHand();
        const int inUse = board->Pool().CountInUse();
        c.act(this);
        EXPECT_EQ(conn->Of(c.id).size(), 1u) << "sent once, never again by itself";
        EXPECT_EQ(OwnHand(), before);
        EXPECT_EQ(board->Pool().CountInUse(), inUse);
        // A refusal is final, unlike result 210050, which leaves the claim pending.
        EXPECT_EQ(board->m_turnPending, 0);
        // Answers to one id are used in turn, and several cases share an id (222080 has three), so
        // a leftover could answer the next case.
        conn->answers.clear();
        conn->last.clear();
    }
}

TEST_F(PlayTest, FailedAddedGangForgetsItsTile) {
    // The gang takes two requests, 229015 and then 229049. The first pass fails the first one, the
    // second pass refuses the second.
    for (bool announceFails : {true, false}) {
        SCOPED_TRACE(announceFails);
        StartPlaying({4, 13, 22, 0, 9, 18, 6, 15, 36, 45, 38, 40, 72, 74});
        // A peng of m5 laid from the table snapshot's kind: place it as the own peng.
        Caught(0, 0, 120);
        // Tile 22 is dealt to the own hand but must come from chair 0, and a tile can be in one
        // place only.
        board->Hand().TakeTileFromHand(3, 22);
        Thrown(0, 22, {0, 0x01 | 0x20, 0, 0});
        Press(80001130);
        ASSERT_EQ(OwnMeldTiles(), (std::vector<int32_t>{4, 13, 22}));
        if (announceFails)
            conn->FailOn(229015);
        else
            conn->On(229049, 229450, std::vector<int32_t>(12, 0));
        const auto before = OwnHand();
        // Tiles of one kind are 9 apart, so 31 is the fourth m5 beside 4, 13 and 22.
        board->MakeAddedGang(31);
        EXPECT_EQ(board->m_gangTile, -1);
        EXPECT_EQ(OwnHand(), before);
        // A failed announcement must stop the gang before its second request goes out.
        EXPECT_EQ(conn->Of(229049).size(), announceFails ? 0u : 1u);
        conn->answers.clear();
        conn->last.clear();
    }
}

TEST_F(PlayTest, PendingGangClaimLocksTheHand) {
    StartPlaying(kFailureHand);
    Caught(0, 0, 120);
    Thrown(0, 24, {0, 0x02 | 0x20, 0, 0});
    conn->On(229015, 10, std::vector<int32_t>(12, 0));
    // With 210050 the gang is neither made nor refused yet, so the board must remember it and keep
    // the player from discarding meanwhile.
    conn->On(229045, 210050, std::vector<int32_t>(12, 0));
    Press(80001131);
    EXPECT_EQ(board->m_turnPending, 1);
    EXPECT_EQ(board->GetSelectionMode(), 2);
    // Empty slots and tiles that are not standing are passed over; only standing tiles have to be
    // locked.
    for (int k = 0; k < 14; ++k)
        if (CKwzpCardLayer* t = board->Hand().HandTile(3, k); t && t->m_standing) {
            EXPECT_EQ(t->m_disabled, 1) << k;
        }
}

TEST_F(PlayTest, AutoPlayMessagesSpeakOnlyForTheSendersChair) {
    StartPlaying(kFailureHand);
    // Word 4 is the payload length in bytes. Six words are 24 bytes and the first five are the
    // head, which leaves 4 for the chair in word 5.
    auto message = [&](int sender, uint32_t type, int chair, int declared = 4) {
        Rec m(6);
        m.W(0, 7).W(1, sender).W(2, static_cast<int32_t>(type)).W(4, declared).W(5, chair);
        board->OnGameMessageReply(m.data(), m.size());
    };
    message(kUserBase + 3, 19840329, 2);       // another player for chair 2: forged
    message(0, 19840329, 2);                   // no sender
    message(kUserBase + 2, 19840329, 7);       // no such chair
    message(kUserBase + 2, 19840329, 2, 400);  // more payload than the record holds
    // A negative length would pass a check that only asks whether it is too large.
    message(kUserBase + 2, 19840329, 2, -4);
    EXPECT_TRUE(board->autoOn.empty());
    message(kUserBase + 2, 19840329, 2);
    message(kUserBase + 0, 19840330, 0);
    EXPECT_EQ(board->autoOn, (std::vector<int>{2}));
    EXPECT_EQ(board->autoOff, (std::vector<int>{0}));
    // "Back in the game" likewise (for a player shown gone).
    board->OnPlayerOffline(kUserBase + 0);
    // Counted after the offline call, which adds a chat line of its own.
    const size_t lines = app->chat.size();
    message(kUserBase + 3, 19840324, 0);
    EXPECT_EQ(app->chat.size(), lines);
    message(kUserBase + 0, 19840324, 0);
    EXPECT_EQ(app->chat.size(), lines + 1);
}

TEST_F(PlayTest, OfflineRecordsNameAUser) {
    StartPlaying(kFailureHand);
    // For the own chair the board answers with a message to the server, under the own user id.
    board->OnPlayerOffline(kUserBase + kOwnChair);
    const auto msgs = conn->Of(229510);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Word(2), 19840325);
    EXPECT_EQ(msgs[0].Word(1), kUserBase + kOwnChair);
    const size_t lines = app->chat.size();
    board->OnPlayerOffline(kUserBase + 2);
    ASSERT_EQ(app->chat.size(), lines + 1);
    EXPECT_NE(app->chat.back().find("p2"), std::string::npos);
    board->OnPlayerOffline(2);  // a chair number is no user
    EXPECT_EQ(app->chat.size(), lines + 1);
}

TEST_F(PlayTest, ShortAndGarbageRecordsChangeNothing) {
    StartPlaying(kFailureHand);
    Caught(0, 0, 120);
    using Handler = std::function<void(const uint8_t*, uint32_t)>;
    // A lambda cannot capture a member by name, so the pointer is copied to a local first.
    CKwzpBoard* b = board;
    // Each number is the record length in words that its handler needs; OnGangLaid needs 12 for
    // 229197 but 9 for the other two ids.
    const std::vector<std::pair<int, Handler>> handlers = {
        {22, [b](const uint8_t* d, uint32_t n) { b->OnCardsThrown(d, n); }},
        {6, [b](const uint8_t* d, uint32_t n) { b->OnCardCaught(d, n); }},
        {10, [b](const uint8_t* d, uint32_t n) { b->OnClaimWait(d, n); }},
        {4, [b](const uint8_t* d, uint32_t n) { b->OnPeng(d, n); }},
        {4, [b](const uint8_t* d, uint32_t n) { b->OnChi(d, n); }},
        {8, [b](const uint8_t* d, uint32_t n) { b->OnGang(d, n); }},
        {9, [b](const uint8_t* d, uint32_t n) { b->OnPengLaid(d, n); }},
        {9, [b](const uint8_t* d, uint32_t n) { b->OnChiLaid(d, n); }},
        {9, [b](const uint8_t* d, uint32_t n) { b->OnGangLaid(229195, d, n); }},
        {12, [b](const uint8_t* d, uint32_t n) { b->OnGangLaid(229197, d, n); }},
        {9, [b](const uint8_t* d, uint32_t n) { b->OnGangLaid(229199, d, n); }},
        {7, [b](const uint8_t* d, uint32_t n) { b->OnHua(d, n); }},
        {5, [b](const uint8_t* d, uint32_t n) { b->OnGameMessageReply(d, n); }},
        {3, [b](const uint8_t* d, uint32_t n) { b->OnTilesShown(d, n); }},
        {71, [b](const uint8_t* d, uint32_t n) { b->OnWin(d, n); }},
        {10, [b](const uint8_t* d, uint32_t n) { b->OnTingResult(d, n); }},
        {17, [b](const uint8_t* d, uint32_t n) { b->OnTablePlayers(d, n); }},
        {6, [b](const uint8_t* d, uint32_t n) { b->OnAnswerLookOn(d, n); }},
        {1, [b](const uint8_t* d, uint32_t n) { b->OnAskLookOn(d, n); }},
    };
    const auto before = OwnHand();
    const int inUse = board->Pool().CountInUse();
    // Records one word too short, whatever their words say (all ones: chair 1, tile 1, flags set).
    for (const auto& [words, handler] : handlers) {
        SCOPED_TRACE(words);
        std::vector<uint8_t> shortRecord(4 * (words - 1), 0);
        for (size_t i = 0; i + 4 <= shortRecord.size(); i += 4) shortRecord[i] = 1;
        handler(shortRecord.data(), static_cast<uint32_t>(shortRecord.size()));
        // A null pointer with a sufficient length: checking the length alone would not catch it.
        handler(nullptr, 4 * words);
        EXPECT_EQ(OwnHand(), before);
        EXPECT_EQ(board->Pool().CountInUse(), inUse);
    }
    // A discard of kind 10 must carry its revealed counts (up to word 212).
    Rec kdj(22);
    // 22 words are enough for an ordinary discard, but kind 10 also reads 64 counts in words 149
    // to 212.
    kdj.W(1, 0).W(16, 10).W(21, 22);
    board->OnCardsThrown(kdj.data(), kdj.size());
    EXPECT_EQ(board->Declare().Declared(CKwzpBoard::DECL_TING_TABLE, 0), 0);
    // Garbage of every length: nothing crashes.
    std::mt19937 rng(7);
    // The fixed seed repeats the same bytes on every run, so a failure can be reproduced.
    for (int round = 0; round < 40; ++round)
        for (const auto& [words, handler] : handlers) {
            // Long enough to get past the length checks, with up to two extra words and three
            // stray bytes: for 4 words, round 5 gives 4 * (4 + 2) + 1 = 25 bytes.
            std::vector<uint8_t> junk(4 * (words + (round % 3)) + round % 4);
            for (uint8_t& x : junk) x = static_cast<uint8_t>(rng());
            handler(junk.data(), static_cast<uint32_t>(junk.size()));
        }
    // Garbage may pass as a valid move, so the hands are not compared with the earlier ones; what
    // must hold is that no slot still points to a tile marked free.
    for (int s = 0; s < kSeats; ++s)
        for (int k = 0; k < kHandSlots; ++k)
            if (CKwzpCardLayer* t = board->Hand().HandTile(s, k)) {
                EXPECT_NE(t->m_place, PLACE_FREE);
            }
}

}  // namespace
}  // namespace playtest
