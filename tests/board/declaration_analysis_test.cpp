// The declaration analyses on own hands given as tables, checked against the table's own scans
// (a separate table of this game asked the same question): which discard waits and what it
// offers, the ting marking, the hand summaries, the gang check of a declared player, and the
// tiles the dance and koudajiang declarations show.
#include <algorithm>
#include <set>

#include "rules/analysis/declaration_analysis.h"
#include "board/play_fixture.h"
#include "rules/tables/kwzp_table.h"

namespace playtest {
namespace {

// Tile ids: suit s, value v (1..9), copy c (0..3) is s * 36 + c * 9 + v - 1.

class DeclTest : public PlayTest {
public:
    void SetUp() override {
        PlayTest::SetUp();
        manual = new Button;
        board->AddChild(manual);
        const ObjectEvent ev{board->GetId(), Wire(BoardEvent::DeclareDiscardA), 0, 0};
        manual->Create(PictureInfo{}, &ev, 0, 0);
        manual->Deactivate();
        manual->SetInputEnabledNotify(false);
        board->m_btnTiaowuManual = manual;
    }
    void Deal(const std::vector<int32_t>& tiles, int joker = -1) {
        StartPlaying(tiles);
        SetJoker(joker);
    }
    void SetJoker(int joker) {
        uint8_t* snap = app->GetGameData()->GetTableSnapshot();
        plat::StoreLe32(snap + 4 * kwzp_record::RI_JOKER1, static_cast<uint32_t>(joker));
    }
    // The table's answer: does the hand wait (at most two suits among its tiles).
    static bool Waits(const std::vector<int32_t>& tiles, int joker) {
        CKwzpTable t;
        t.SetJokerTiles(joker, -1);
        TileCounts counts{};
        for (int32_t tile : tiles) ++counts[size_t(t.TileToIndex(tile))];
        return t.WaitScoreOfHand(kOwnChair, counts, 0) > 0;
    }
    static std::vector<int32_t> Without(std::vector<int32_t> tiles, size_t i) {
        tiles.erase(tiles.begin() + static_cast<std::ptrdiff_t>(i));
        return tiles;
    }
    // The table's winning tiles of a hand (the board's analysis set-up, without melds).
    static std::vector<int32_t> WaitList(const std::vector<int32_t>& tiles, int joker, int honourPairs = 0) {
        DeclarationAnalysis a(kOwnChair, joker, -1);
        a.Prepare(0, 0, 1, 0, 0);
        a.Clear();
        for (int32_t tile : tiles) a.Add(tile);
        // Pairs of the first honour kinds (tile 108 is the first honour).
        for (int i = 0; i < honourPairs; ++i) a.AddAt(a.Index(108) + i, 2);
        std::vector<int32_t> w;
        a.List(nullptr, &w, false);
        return w;
    }
    std::vector<int32_t> ShownTiles() {
        std::vector<int32_t> out;
        for (int k = 1; k < 19; ++k)
            if (CKwzpCardLayer* t = board->Hand().HandTile(3, k);
                t && t->m_present && t->m_standing && board->m_shownFlags[k])
                out.push_back(t->m_tile);
        return out;
    }
    int SlotOf(int tile) {
        for (int k = 0; k < 19; ++k)
            if (CKwzpCardLayer* t = board->Hand().HandTile(3, k); t && t->m_tile == tile) return k;
        return -1;
    }
    Button* manual = nullptr;
};

// Hands of 14 (slot 0, the drawn tile, first).
const std::vector<int32_t> kThreeSuitsOneLoose = {T(S, 9), T(M, 1), T(M, 2), T(M, 3), T(M, 4),    T(M, 5), T(M, 6),
                                                  T(M, 7), T(M, 8), T(M, 9), T(P, 1), T(P, 1, 1), T(P, 2), T(P, 3)};
const std::vector<int32_t> kTwoSuits = {T(P, 9, 1), T(M, 1), T(M, 2), T(M, 3), T(M, 4),    T(M, 5), T(M, 6),
                                        T(M, 7),    T(M, 8), T(P, 9), T(P, 1), T(P, 1, 1), T(P, 2), T(P, 4)};
const std::vector<int32_t> kScattered = {T(M, 1),    T(M, 4),    T(M, 7),    T(P, 2),    T(P, 5),
                                         T(P, 8),    T(M, 9, 1), T(M, 2, 1), T(M, 5, 1), T(P, 3, 2),
                                         T(P, 6, 2), T(P, 9, 2), T(M, 8, 3), T(P, 7, 3)};

TEST_F(DeclTest, DiscardCheckAgreesWithTheTablesScanForEverySlot) {
    struct Case {
        const char* name;
        std::vector<int32_t> hand;
        int joker;
        std::set<int32_t> waitingDiscards;  // what must be among the answers (checked besides the scan)
    };
    const Case cases[] = {
        {"three suits, the loose one thrown", kThreeSuitsOneLoose, -1, {T(S, 9)}},
        {"two suits", kTwoSuits, -1, {}},
        {"nothing near a wait", kScattered, -1, {}},
        {"two jokers",
         {T(S, 5), T(S, 5, 1), T(M, 1), T(M, 2), T(M, 3), T(M, 5), T(M, 6), T(M, 7), T(P, 2), T(P, 2, 1), T(P, 7),
          T(P, 8), T(M, 9), T(P, 4)},
         T(S, 5),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deal(c.hand, c.joker);
        int offered = 0;
        for (size_t i = 0; i < c.hand.size(); ++i) {
            const int slot = SlotOf(c.hand[i]);
            ASSERT_GE(slot, 0);
            int kou = -1, barred = -1;
            const int r = board->CKwzpBoard::CheckDeclarationDiscard(slot, &kou, &barred);
            // Three suits never wait: the table's scan is asked only with at most two.
            std::vector<int32_t> rest = Without(c.hand, i);
            EXPECT_EQ(r == 1, Waits(rest, c.joker)) << "discard of " << c.hand[i];
            if (c.waitingDiscards.count(c.hand[i])) {
                EXPECT_EQ(r, 1) << c.hand[i];
            }
            if (r == 1) {
                ++offered;
                EXPECT_TRUE(kou == 0 || kou == 1);
                EXPECT_TRUE(barred == 0 || (barred == 1 && kou == 1));
            }
        }
        if (std::string(c.name) == "nothing near a wait") {
            EXPECT_EQ(offered, 0);
        }
    }
}

TEST_F(DeclTest, NoDeclarationOnceTingOrDanceIsDeclared) {
    for (int mark : {CKwzpBoard::DECL_TING, CKwzpBoard::DECL_DANCE}) {
        SCOPED_TRACE(mark);
        Deal(kThreeSuitsOneLoose);
        int kou = 0, barred = 0;
        ASSERT_EQ(board->CKwzpBoard::CheckDeclarationDiscard(0, &kou, &barred), 1);
        board->Declare().SetDeclared(mark, kOwnChair, 1);
        EXPECT_EQ(board->CKwzpBoard::CheckDeclarationDiscard(0, &kou, &barred), 0);
        board->Declare().SetDeclared(mark, kOwnChair, 0);
    }
    // A look-on user is never asked.
    Deal(kThreeSuitsOneLoose);
    app->Launch().lookOn = 1;
    int kou = 0, barred = 0;
    EXPECT_EQ(board->CKwzpBoard::CheckDeclarationDiscard(0, &kou, &barred), 0);
    app->Launch().lookOn = 0;
}

TEST_F(DeclTest, OneSuitRuleBarsATwoSuitHand) {
    Deal(kThreeSuitsOneLoose);
    uint8_t* snap = app->GetGameData()->GetTableSnapshot();
    plat::StoreLe32(snap + 4 * kwzp_record::RI_GANSE, 1);
    for (int k = 0; k < 14; ++k) {
        int kou = 0, barred = 0;
        EXPECT_EQ(board->CKwzpBoard::CheckDeclarationDiscard(k, &kou, &barred), 0) << k;
    }
}

TEST_F(DeclTest, TingMarkingEnablesExactlyTheWaitingDiscards) {
    // The marking leaves slot 0 out of its two-suit input: a loose third suit in slot 0 still
    // lets the hand be marked, and only its discard waits.
    struct Case {
        const char* name;
        std::vector<int32_t> hand;
        std::vector<int32_t> forbidden;
    };
    const Case cases[] = {
        {"third suit drawn", kThreeSuitsOneLoose, {}},
        {"two suits", kTwoSuits, {}},
        {"a forbidden kind, whichever copy", kTwoSuits, {T(P, 1, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deal(c.hand);
        board->m_forbiddenTiles.fill(-1);
        for (size_t i = 0; i < c.forbidden.size(); ++i) board->m_forbiddenTiles[i] = c.forbidden[i];
        board->Declare().MarkTingTiles();
        for (size_t i = 0; i < c.hand.size(); ++i) {
            CKwzpCardLayer* t = board->Hand().HandTile(3, SlotOf(c.hand[i]));
            ASSERT_NE(t, nullptr);
            bool expected = Waits(Without(c.hand, i), -1);
            for (int32_t f : c.forbidden)
                if (board->Tiles().TileToIndex(f) == board->Tiles().TileToIndex(c.hand[i])) expected = false;
            EXPECT_EQ(t->m_disabled == 0, expected) << "tile " << c.hand[i];
        }
    }
}

TEST_F(DeclTest, ThreeSuitsBeyondTheDrawnTileDisableEveryTile) {
    std::vector<int32_t> hand = kThreeSuitsOneLoose;
    std::swap(hand[0], hand[5]);  // the third suit now stands in the hand
    Deal(hand);
    EXPECT_EQ(board->Declare().HasAtMostTwoSuits(), 0);
    board->Declare().MarkTingTiles();
    for (int k = 0; k < 14; ++k) EXPECT_EQ(board->Hand().HandTile(3, k)->m_disabled, 1) << k;
}

TEST_F(DeclTest, HandSummariesReadTheOwnMelds) {
    Deal(kTwoSuits);
    EXPECT_EQ(board->Declare().GetMeldSuitDigits(), 0);
    EXPECT_EQ(board->Declare().CountOwnGangs(), 0);
    auto meld = [&](std::initializer_list<int> slots, int kind) {
        for (int k : slots) {
            board->Hand().HandTile(3, k)->m_meldKind = kind;
            board->Hand().HandTile(3, k)->m_standing = 0;
        }
    };
    // Three gang tiles are no gang yet.
    meld({1, 2, 3}, 2);
    EXPECT_EQ(board->Declare().CountOwnGangs(), 0);
    meld({4}, 2);
    EXPECT_EQ(board->Declare().CountOwnGangs(), 1);
    // Shapes 0 (the gang above) and 2: one digit each.
    board->Hand().HandTile(3, 5)->m_tile = T(S, 3);
    board->Hand().HandTile(3, 6)->m_tile = T(S, 3, 1);
    board->Hand().HandTile(3, 7)->m_tile = T(S, 3, 2);
    meld({5, 6, 7}, 1);
    EXPECT_EQ(board->Declare().GetMeldSuitDigits(), 101);
    // A chi is no peng or gang and counts for neither summary.
    meld({5, 6, 7}, 3);
    EXPECT_EQ(board->Declare().GetMeldSuitDigits(), 1);
}

TEST_F(DeclTest, GangOfADeclaredPlayerMustKeepTheWait) {
    // Four of a kind standing beside a whole suit (the suit's run is what lets these hands win):
    // in the first the kind is part of the wait, in the second it is not.
    const std::vector<int32_t> inWait = {T(P, 5, 1), T(M, 1), T(M, 1, 1), T(M, 1, 2), T(M, 1, 3), T(M, 2), T(M, 3),
                                         T(M, 4),    T(M, 5), T(M, 6),    T(M, 7),    T(M, 8),    T(M, 9), T(P, 5)};
    const std::vector<int32_t> apart = {T(P, 5), T(P, 1), T(P, 1, 1), T(P, 1, 2), T(P, 1, 3), T(M, 1), T(M, 2),
                                        T(M, 3), T(M, 4), T(M, 5),    T(M, 6),    T(M, 7),    T(M, 8), T(M, 9)};
    std::set<int> answers;
    for (const auto* hand : {&inWait, &apart}) {
        const int gang = hand == &inWait ? T(M, 1) : T(P, 1);
        Deal(*hand);
        EXPECT_EQ(board->Declare().IsGangAllowed(gang), 1) << "not declared";
        board->Declare().SetDeclared(CKwzpBoard::DECL_TING, kOwnChair, 1);
        const int answer = board->Declare().IsGangAllowed(gang);
        // The table's waits with three of the kind and with none.
        std::vector<int32_t> three = *hand, none;
        three.erase(std::find(three.begin(), three.end(), gang));
        for (int32_t t : *hand)
            if (board->Tiles().TileToIndex(t) != board->Tiles().TileToIndex(gang)) none.push_back(t);
        EXPECT_EQ(answer == 1, WaitList(three, -1) == WaitList(none, -1));
        answers.insert(answer);
        board->Declare().SetDeclared(CKwzpBoard::DECL_TING, kOwnChair, 0);
    }
    EXPECT_EQ(answers.size(), 2u) << "the hands should give both answers";
}

TEST_F(DeclTest, GangCheckOfPengAndOfRevealedTiles) {
    Deal(kTwoSuits);
    // An exposed peng of p1 and one standing p1: the fourth joins the peng at once.
    for (int k = 1; k <= 3; ++k) {
        board->Hand().HandTile(3, k)->m_tile = T(P, 1, k);
        board->Hand().HandTile(3, k)->m_meldKind = 1;
        board->Hand().HandTile(3, k)->m_standing = 0;
    }
    board->Hand().HandTile(3, 4)->m_tile = T(P, 1, 0);
    board->Hand().HandTile(3, 10)->m_tile = T(S, 1);
    board->Hand().HandTile(3, 11)->m_tile = T(S, 2);
    board->Declare().SetDeclared(CKwzpBoard::DECL_TING, kOwnChair, 1);
    EXPECT_EQ(board->Declare().IsGangAllowed(T(P, 1)), 1);
    // Four standing with one of them revealed: no gang.
    Deal({T(P, 9, 1), T(M, 1), T(M, 1, 1), T(M, 1, 2), T(M, 1, 3), T(M, 2), T(M, 3), T(P, 4), T(P, 5), T(P, 6), T(P, 7),
          T(P, 8), T(P, 9), T(P, 1)});
    board->Declare().ToggleShownMark(SlotOf(T(M, 1, 2)));
    EXPECT_EQ(board->Declare().IsGangAllowed(T(M, 1)), 0);
    // A kind not held four times is never ganged.
    EXPECT_EQ(board->Declare().IsGangAllowed(T(M, 2)), 0);
}

TEST_F(DeclTest, DanceSelectionShowsTilesThatStillMakeTheSameWait) {
    struct Case {
        const char* name;
        std::vector<int32_t> hand;  // slot 0 first; slot 0 is never shown
    };
    const Case cases[] = {
        {"runs and a pair",
         {T(S, 9), T(M, 1), T(M, 2), T(M, 3), T(M, 4), T(M, 5), T(M, 6), T(M, 7), T(M, 8), T(M, 9), T(P, 1), T(P, 1, 1),
          T(P, 2), T(P, 3)}},
        {"a triplet",
         {T(S, 9), T(M, 1), T(M, 2), T(M, 3), T(M, 4), T(M, 5), T(M, 6), T(M, 7), T(M, 8), T(M, 9), T(P, 1), T(P, 1, 1),
          T(P, 1, 2), T(P, 5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deal(c.hand);
        // With the manual pick open the choice is the analysis's own.
        manual->SetInputEnabledNotify(true);
        std::vector<int32_t> standing(c.hand.begin() + 1, c.hand.end());
        const std::vector<int32_t> w0 = WaitList(standing, -1);
        ASSERT_FALSE(w0.empty());
        board->Declare().AutoSelectDanceTiles();
        const std::vector<int32_t> shown = ShownTiles();
        EXPECT_LT(shown.size(), standing.size());
        // What is hidden are melds the wait does not need, and pairs that an honour pair stands
        // for: the shown tiles with such a pair wait for the same tiles as the whole hand.
        const size_t hidden = standing.size() - shown.size();
        EXPECT_TRUE(hidden % 3 == 0 || hidden % 3 == 2) << hidden;
        EXPECT_EQ(WaitList(shown, -1, hidden % 3 == 2 ? 1 : 0), w0);
        for (int k = 1; k < 19; ++k)
            if (board->m_shownFlags[k]) {
                EXPECT_EQ(board->Hand().HandTile(3, k)->m_meldKind, 4);
            }
        // Without the manual pick every standing tile of slots 1.. is shown.
        board->ClearRevealedMarks();
        manual->SetInputEnabledNotify(false);
        board->Declare().AutoSelectDanceTiles();
        EXPECT_EQ(ShownTiles().size(), standing.size());
    }
}

TEST_F(DeclTest, KouDaJiangMarkingWithoutAWaitChangesNothing) {
    Deal(kScattered);
    manual->SetInputEnabledNotify(false);
    board->Declare().MarkKouDaJiangTiles();
    EXPECT_TRUE(ShownTiles().empty());
    // With a wait and no manual pick, all standing tiles of slots 1.. are shown; slot 0 never.
    Deal(kThreeSuitsOneLoose);
    // Slot 0's loose tile out: the hand as it is after the discard that opened the choice.
    board->Hand().HandTile(3, 0)->m_present = 0;
    board->Declare().MarkKouDaJiangTiles();
    const bool waits =
        !WaitList(std::vector<int32_t>(kThreeSuitsOneLoose.begin() + 1, kThreeSuitsOneLoose.end()), -1).empty();
    if (waits) {
        HuRecord r;
        std::vector<int32_t> special;
        DeclarationAnalysis a(kOwnChair, -1, -1);
        a.Prepare(0, 0, 1, 0, 0);
        for (size_t i = 1; i < kThreeSuitsOneLoose.size(); ++i) a.Add(kThreeSuitsOneLoose[i]);
        a.List(&r, &special, true);
        EXPECT_EQ(ShownTiles().size(), special.empty() ? 0u : 13u);
    }
    EXPECT_EQ(board->m_shownFlags[0], 0);
}

TEST_F(DeclTest, CancelThrowsTheHeldBackTileWithoutMarks) {
    Deal(kThreeSuitsOneLoose);
    board->m_declareTile = T(S, 9);
    board->SetSelectionMode(6);
    board->Declare().ToggleShownMark(3);
    conn->On(222080, 10);
    board->Declare().CancelDeclareMarks();
    const auto sent = conn->Of(222080);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Word(26), T(S, 9));
    EXPECT_EQ(sent[0].Word(21), 0);  // a plain discard
    EXPECT_EQ(board->m_shownFlags[3], 0);
    EXPECT_EQ(board->m_declareTile, -1);
}

// The cancel button's event reaches the same operation (after the revealed marks are cleared).
TEST_F(DeclTest, TheCancelButtonThrowsTheHeldBackTile) {
    Deal(kThreeSuitsOneLoose);
    board->m_declareTile = T(S, 9);
    board->SetSelectionMode(6);
    board->Declare().ToggleShownMark(3);
    conn->On(222080, 10);
    const ObjectEvent ev = MakeObjectEvent(board->GetId(), 80001178, 0, 0);
    board->HandleEvent(&ev);
    const auto sent = conn->Of(222080);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Word(26), T(S, 9));
    EXPECT_EQ(board->m_shownFlags[3], 0);
    EXPECT_EQ(board->m_declareTile, -1);
}

TEST_F(DeclTest, DeclareButtonsFollowTheCheck) {
    Deal(kThreeSuitsOneLoose);
    for (Button** b :
         {&board->m_btnTing2, &board->m_btnCancelTing2, &board->m_btnTiaowuAuto, &board->m_btnKouDaJiang}) {
        *b = new Button;
        board->AddChild(*b);
        (*b)->Create(PictureInfo{}, nullptr, 0, 0);
        (*b)->Deactivate();
    }
    struct Case {
        int kou, barred;
        bool ting, koudajiang;
    };
    for (const Case& c : {Case{0, 0, true, false}, Case{1, 0, true, true}, Case{1, 1, false, true}}) {
        board->Declare().ShowDeclareButtons(c.kou, c.barred);
        EXPECT_EQ(On(board->m_btnTing2), c.ting);
        EXPECT_EQ(On(board->m_btnKouDaJiang), c.koudajiang);
        EXPECT_TRUE(On(board->m_btnCancelTing2));
        // The dance buttons are set up but never shown; the manual pick starts disabled.
        EXPECT_FALSE(board->m_btnTiaowuAuto->IsActive());
        EXPECT_FALSE(manual->IsInputEnabled());
        EXPECT_FALSE(board->m_btnPeng->IsActive());
        board->Declare().HideDeclareButtons();
        EXPECT_FALSE(board->m_btnTing2->IsActive());
        EXPECT_FALSE(board->m_btnKouDaJiang->IsActive());
        EXPECT_TRUE(board->m_btnPeng->IsActive());
    }
}

TEST_F(DeclTest, TingMarkOfTheResultOnlyForStatus32) {
    for (int status : {0, 1, 2, 31, 33}) board->Declare().ShowTingMark(2, status);
    EXPECT_EQ(board->m_seatEffects[2], nullptr);
    board->Declare().ShowTingMark(2, 32);
    ASSERT_NE(board->m_seatEffects[2], nullptr);
    EXPECT_TRUE(board->m_seatEffects[2]->IsActive());
    int x = 0, y = 0;
    board->GetSeatEffectPoint(2, &x, &y);
    EXPECT_EQ(board->m_seatEffects[2]->GetX(), x);
    EXPECT_EQ(board->m_seatEffects[2]->GetY(), y);
    board->Declare().ShowTingMark(7, 32);
}

TEST_F(DeclTest, EffectPointsBySeat) {
    int x = 1, y = 1;
    board->Declare().GetDeclareEffectPoint(7, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    board->Declare().GetDeclareEffectPoint(3, &x, &y);
    EXPECT_EQ(x, 512);
    EXPECT_EQ(y, 768 - board->Geometry().GetMetrics()[1] - 35);
    board->GetSeatEffectPoint(3, &x, &y);
    EXPECT_EQ(x, 512);
    EXPECT_EQ(y, 768 - board->Geometry().GetMetrics()[1] - 52);
    board->GetSeatEffectPoint(-1, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

// Marking tiles by hand after the dance throw: the manual pick is offered only while the marked
// tiles and a winning tile make whole melds of the waiting hand.
TEST_F(DeclTest, DanceMarksEnableTheManualPickOnlyForWholeMelds) {
    // After the throw of s9: m123 m456 m789 p1 p1 p2 p3 waits on p1 and p4.
    Deal(kThreeSuitsOneLoose);
    board->waitingDiscard = 1;
    conn->On(229811, 0);
    Click(Wire(BoardEvent::OwnDiscard), OwnTile(T(S, 9)));
    ASSERT_EQ(board->GetSelectionMode(), 6);
    EXPECT_FALSE(manual->IsInputEnabled());
    struct Step {
        const char* name;
        int tile;
        bool enabled;
    };
    const Step steps[] = {
        {"p2: no meld with any winning tile", T(P, 2), false},
        {"and p3: the run with p4", T(P, 3), true},
        {"and m1", T(M, 1), false},
        {"and m2", T(M, 2), false},
        {"and m3: two runs", T(M, 3), true},
        {"p2 off", T(P, 2), false},
        {"m1 off", T(M, 1), false},
        {"m2 off", T(M, 2), false},
        {"m3 off", T(M, 3), false},
        {"nothing marked", T(P, 3), false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        CKwzpCardLayer* t = OwnTile(s.tile);
        ASSERT_NE(t, nullptr);
        const int slot = SlotOf(s.tile);
        const int before = board->m_shownFlags[size_t(slot)];
        Click(Wire(BoardEvent::OwnDiscard), t);
        EXPECT_NE(board->m_shownFlags[size_t(slot)], before);
        EXPECT_EQ(t->m_meldKind, before ? 0 : 4);
        EXPECT_EQ(manual->IsInputEnabled(), s.enabled);
    }
    EXPECT_TRUE(ShownTiles().empty());
}

}  // namespace
}  // namespace playtest
