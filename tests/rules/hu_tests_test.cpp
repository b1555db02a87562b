/*
 * Tables of hands in short notation drive the hu rules here: a case is parsed into tile counts, a
 * rule function judges it, and the result code and often the recorded melds are compared with
 * expected values. The first tests feed CanHu counts whose jokers are already set apart, later
 * ones check PrepareHuCounts, which does that setting apart, and then CanHuWithTile, which takes a
 * hand and the winning tile separately. The last tests drive the joker counters and record helpers
 * alone. The meld tables are switched for the whole process, so a test that turns them off must
 * turn them on again before it goes on.
 */
#include "rules/tiles/hu_tests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "joker_flags.h"
#include "rules/tiles/meld_tables.h"
#include "tile_notation.h"

namespace {

// Passed where runs of winds (1z to 4z) and of dragons (5z to 7z) may count as melds; without it
// honours form just pairs, triplets and quads.
constexpr uint32_t H = RULE_FLAG_HONOUR_CHI;
// Wider than HU_KINDS_DEFAULT: a fourteen singles hand wins under this word and loses under the
// default one, as the end of the pattern table shows.
constexpr uint32_t ALL_KINDS =
    HU_KIND_PAIRS | HU_KIND_FOURTEEN_SINGLES | HU_KIND_SEVEN_HONOURS | HU_KIND_ONLY_HONOURS | HU_KIND_TWO_FIVE_EIGHT;
// Joker tiles whose indexes mark the joker slots of records: 5m (index 5) and 1z (index 31).
const int kJoker1 = 4, kJoker2 = 108;

// Turns a meld into text such as "4: 31 31 0 0": the numeric type (1 run, 2 triplet, 4 pair, 8
// quad), then the four slots. Unused slots are printed too, so an expected string also demands
// that they are 0. A negative slot is a joker, written as minus the index of its kind.
std::string Slots(const MeldEntry& e) {
    std::string s = std::to_string(e.type) + ":";
    for (int k = 0; k < 4; ++k) {
        s += ' ';
        s += std::to_string(e.slots[k]);
    }
    return s;
}

// Keeps the order of the record, so a comparison fails on the right melds in the wrong order.
// Entries at or after meldCount are not looked at.
std::vector<std::string> Melds(const HuRecord& r) {
    std::vector<std::string> out;
    for (int k = 0; k < r.meldCount; ++k) out.push_back(Slots(r.melds[k]));
    return out;
}

// CanHu on prepared counts; the hand's '*' are wild jokers of kind 1.
int RunCanHu(const std::string& hand, uint32_t flags, uint32_t enable, uint32_t kind, HuRecord* record = nullptr) {
    const tn::Hand h = tn::Parse(hand);
    // Every '*' is passed as a joker of kind 1 and kind 2 gets 0, so a joker slot recorded through
    // this helper reads -5 and not -31. The two joker arguments are tile ids, not kind indexes.
    return CanHu(h.counts, h.jokers, 0, kJoker1, kJoker2, 0, flags, enable, record, kind);
}

struct HuCase {
    const char* name;
    const char* hand;
    // The enable word says which pattern tests may run, and kind asks for one of them. A kind
    // whose bit is missing from enable gives 0, and kind 0 asks for no pattern in particular,
    // which leaves the choice to enable.
    uint32_t flags, enable, kind;
    int expected;
};

TEST(HuDecomposition, Cases) {
    // Melds without a pair win, so 12 tiles can be enough, and so can the empty hand. "1122m"
    // fails because at most one pair is allowed and the other two tiles make no meld. In "1111m
    // 2222p 3333s 55z" the three quads and the pair use 4 + 4 + 4 + 2 = 14 tiles. "13z 55m *"
    // needs the honour rule, since its joker can finish just the run 1z, joker, 3z or 4z.
    const HuCase cases[] = {
        {"runs, triplets and a pair", "111234567888m 11z", 0, 0, 0, RULE_RESULT_HU},
        {"nine gates", "11112345678999m", 0, 0, 0, RULE_RESULT_HU},
        {"no pair needed", "123m 456m 789m 111p", 0, 0, 0, RULE_RESULT_HU},
        {"only a pair", "55s", 0, 0, 0, RULE_RESULT_HU},
        {"two pairs", "1122m", 0, 0, 0, 0},
        {"quads are melds", "1111m 2222p 3333s 55z", 0, 0, 0, RULE_RESULT_HU},
        {"one tile short", "111234567888m 1z", 0, 0, 0, 0},
        {"runs stop at 9", "89m 1p 11z", 0, 0, 0, 0},
        {"no honour runs without the rule", "123z 567z 44z", 0, 0, 0, 0},
        {"wind and dragon runs", "123z 567z 44z", H, 0, 0, RULE_RESULT_HU},
        {"wind run with a gap", "134z 124z 55m", H, 0, 0, RULE_RESULT_HU},
        {"winds and dragons never mix", "345z 11m", H, 0, 0, 0},
        {"a flower spoils everything", "123m 55z 1f", 0, ALL_KINDS, 0, 0},
        {"joker completes a triplet", "11m 456p *", 0, 0, 0, RULE_RESULT_HU},
        {"joker as a pair", "123m 456m 7m *", 0, 0, 0, RULE_RESULT_HU},
        {"joker fills a run gap", "13m 99p *", 0, 0, 0, RULE_RESULT_HU},
        {"joker below the lowest", "89s 22z *", 0, 0, 0, RULE_RESULT_HU},
        {"two jokers with one tile", "4p 77z **", 0, 0, 0, RULE_RESULT_HU},
        {"jokers alone: pair", "**", 0, 0, 0, RULE_RESULT_HU},
        {"jokers alone: triplet", "***", 0, 0, 0, RULE_RESULT_HU},
        {"jokers alone: three plus pair", "*****", 0, 0, 0, RULE_RESULT_HU},
        {"a lone joker", "123m *", 0, 0, 0, 0},
        {"joker with two winds", "13z 55m *", H, 0, 0, RULE_RESULT_HU},
        {"joker with two winds, no rule", "13z 55m *", 0, 0, 0, 0},
        {"empty hand", "", 0, 0, 0, RULE_RESULT_HU},
    };
    for (const HuCase& c : cases) {
        EXPECT_EQ(RunCanHu(c.hand, c.flags, c.enable, c.kind), c.expected) << c.name << ": " << c.hand;
        // The recursion leaves the counts as they were, whatever the answer.
        TileCounts counts = tn::Counts(c.hand);
        // The search takes tiles out of the counts as it goes and has to put them back on both
        // paths, success and failure. A missing restore would corrupt the branches tried next as
        // well as the caller's hand.
        const TileCounts before = counts;
        HuRecord r;
        // SearchDecomposition is called directly and adds to the record it is given, so the record
        // has to be cleared first. CanHu needs no such step: other tests hand it a record with no
        // initial value and read the melds after a win.
        ClearHuRecord(&r);
        // This inner function takes the joker kinds as indexes, 5 and 31, where CanHu takes the
        // tile ids 4 and 108.
        SearchDecomposition(counts, tn::Parse(c.hand).jokers, 0, 5, 31, 0, c.flags, 0, &r, 0);
        EXPECT_EQ(counts, before) << c.name;
    }
}

TEST(HuDecomposition, CountsNoHandCanHaveAreRefused) {
    // Such counts only come from corrupt data; the search must neither recurse without bound
    // nor accept them.
    struct Case {
        const char* name;
        // The count is added to what the base hand holds, and is not the final number.
        int index, count, jokers;
    };
    // Index 1 is 1m, held once in the base hand, so 1 + 999999 makes exactly a million. Index 5 is
    // 5m, not held, so its count becomes -3. The last case leaves the counts alone and changes
    // just the joker number.
    const Case cases[] = {
        {"a million of one kind", 1, 999999, 0},
        {"a negative count", 5, -3, 0},
        {"more jokers than tiles exist", 0, 0, 3000},
    };
    for (const Case& c : cases) {
        // The base hand wins by itself (run 123m, pair 55p), so a refusal can come only from the
        // amount added to it.
        TileCounts counts = tn::Counts("123m 55p");
        counts[size_t(c.index)] += c.count;
        EXPECT_EQ(CanHu(counts, c.jokers, 0, kJoker1, -1, 0, H, HU_KINDS_DEFAULT, nullptr, 0), 0) << c.name;
    }
}

// Melds are recorded while the recursion unwinds, so the meld taken last stands first. Here the
// search takes 111, 234, 567, 888 and then the pair 11z, and the record lists them from the pair
// back to 111.
TEST(HuDecomposition, TripletBeforeRunsAndInnermostFirst) {
    HuRecord r;
    ASSERT_EQ(RunCanHu("111234567888m 11z", 0, 0, 0, &r), RULE_RESULT_HU);
    EXPECT_EQ(Melds(r),
              (std::vector<std::string>{"4: 31 31 0 0", "2: 8 8 8 0", "1: 5 6 7 0", "1: 2 3 4 0", "2: 1 1 1 0"}));
}

TEST(HuDecomposition, JokerSlotsNameTheirKind) {
    HuRecord r;
    // Kind 1 jokers are 5m (slot -5), kind 2 jokers 1z (slot -31).
    const TileCounts counts = tn::Counts("13m 99p");
    // With 0 jokers of kind 1 and 1 of kind 2, the gap at 2m is filled by kind 2, which leaves -31
    // in the middle slot.
    ASSERT_EQ(CanHu(counts, 0, 1, kJoker1, kJoker2, 0, 0, 0, &r, 0), RULE_RESULT_HU);
    EXPECT_EQ(Melds(r), (std::vector<std::string>{"4: 19 19 0 0", "1: 1 -31 3 0"}));

    // The run is met first, and one joker of each kind is a tie, which kind 1 wins; the pair is
    // left with kind 2. The joker plays 7s but stands after 28 and 29, so its slot does not show
    // the place of the tile it stands for.
    ASSERT_EQ(CanHu(tn::Counts("89s 2z"), 1, 1, kJoker1, kJoker2, 0, 0, 0, &r, 0), RULE_RESULT_HU);
    EXPECT_EQ(Melds(r), (std::vector<std::string>{"4: 32 -31 0 0", "1: 28 29 -5 0"}));

    // With no jokers in play both joker tiles are -1. The run skips 2z, and the record keeps the
    // kinds really used, 31 33 34.
    ASSERT_EQ(CanHu(tn::Counts("134z"), 0, 0, -1, -1, 0, H, 0, &r, 0), RULE_RESULT_HU);
    EXPECT_EQ(Melds(r), (std::vector<std::string>{"1: 31 33 34 0"}));
    // Here the joker stands before the two winds, unlike the joker of the suit run 89s above,
    // which stands after them.
    ASSERT_EQ(CanHu(tn::Counts("34z"), 1, 0, kJoker1, kJoker2, 0, H, 0, &r, 0), RULE_RESULT_HU);
    EXPECT_EQ(Melds(r), (std::vector<std::string>{"1: -5 33 34 0"}));

    ASSERT_EQ(CanHu(tn::Counts(""), 3, 2, kJoker1, kJoker2, 0, 0, 0, &r, 0), RULE_RESULT_HU);
    // Three jokers of (3, 2): kind 2 twice (the smaller), then kind 1; the pair takes the rest.
    EXPECT_EQ(Melds(r), (std::vector<std::string>{"4: -5 -5 0 0", "2: -5 -31 -31 0"}));
}

// A yes of the meld tables records the layout the search finds first (the tables walk it
// without searching): the same melds in the same order as the search alone, where the first
// layout is not the only one (triplets or runs, the pair early or late, quads, honour runs,
// jokers of both kinds in sets and runs, more melds than the record holds).
TEST(HuDecomposition, TablesRecordTheSearchsFirstLayout) {
    // The hand field holds natural tiles and no '*', because j1 and j2 give the two joker kinds
    // separately.
    struct Case {
        const char* hand;
        int j1, j2;
        uint32_t flags;
    };
    // In "111222333m 44m" the nine low tiles are three triplets or three runs 123, so the order of
    // trying decides the record. In "11123m 456p 789s" the triplet 111 leaves 23 with no partner,
    // so the pair 11 and the run 123 must be found instead. The hand 111m to 999m makes nine melds
    // while a record holds eight, so both ways must also drop the same one.
    const Case cases[] = {
        {"111222333m 44m", 0, 0, 0},
        {"11122233344m", 0, 0, 0},
        {"222333444m 55m", 0, 0, 0},
        {"11112345678999m 5m", 0, 0, 0},
        {"1111m 2222p 3333s 55s", 0, 0, 0},
        {"11123m 456p 789s", 0, 0, 0},
        {"111m 222m 333m 444m 555m 666m 777m 888m 999m", 0, 0, 0},
        {"112233344z 55z", 0, 0, H},
        {"112233z 567z 77z", 0, 0, H},
        {"1123z", 1, 0, H},
        {"112233445m", 1, 1, 0},
        {"1m 23m", 2, 0, 0},
        {"13m 99p", 0, 1, 0},
        {"2223m 456p", 1, 1, 0},
        {"99s 5z", 3, 2, H},
        {"123456789m 1p", 2, 2, 0},
    };
    for (const Case& c : cases) {
        const TileCounts counts = tn::Counts(c.hand);
        HuRecord alone{}, tables{};
        // The search alone gives the reference record. The tables must be on again before the
        // second call, or the search would be compared with itself and later tests would run
        // without tables.
        SetMeldTablesEnabled(false);
        const int expected = CanHu(counts, c.j1, c.j2, kJoker1, kJoker2, 0, c.flags, 0, &alone, 0);
        SetMeldTablesEnabled(true);
        EXPECT_EQ(CanHu(counts, c.j1, c.j2, kJoker1, kJoker2, 0, c.flags, 0, &tables, 0), expected) << c.hand;
        // A hand that lost under both settings could give two empty records, and the meld
        // comparison would pass without testing anything.
        EXPECT_EQ(expected, RULE_RESULT_HU) << c.hand;
        EXPECT_EQ(Melds(tables), Melds(alone)) << c.hand;
    }
}

TEST(HuPatterns, Cases) {
    // A pairs hand wins when the jokers cover the kinds held an odd number of times: "1233m 5577p
    // 99s 117z *" has three of these (1m, 2m, 7z) and one joker, so it loses. Fourteen singles
    // wants suit tiles at least 3 apart, so 3s 6s 8s fails on 8 - 6 = 2. The other patterns look
    // at kinds and not at melds: "258m 5p 88s" wins with six tiles, and "123456z 147m *" with ten.
    const HuCase cases[] = {
        {"seven pairs", "1133m 5577p 99s 1177z", 0, HU_KIND_PAIRS, HU_KIND_PAIRS, RULE_RESULT_HU},
        {"six pairs, twelve tiles", "1133m 5577p 99s 11z", 0, HU_KIND_PAIRS, HU_KIND_PAIRS, RULE_RESULT_HU},
        {"thirteen tiles and a joker", "1133m 5577p 99s 117z *", 0, HU_KIND_PAIRS, HU_KIND_PAIRS, RULE_RESULT_HU},
        {"thirteen tiles, no joker", "1133m 5577p 99s 117z", 0, HU_KIND_PAIRS, HU_KIND_PAIRS, 0},
        {"three singles, one joker", "1233m 5577p 99s 117z *", 0, HU_KIND_PAIRS, HU_KIND_PAIRS, 0},
        {"four of a kind counts as two pairs", "1111m 5577p 99s 1177z", 0, HU_KIND_PAIRS, HU_KIND_PAIRS,
         RULE_RESULT_HU},
        {"pairs hand not enabled", "1133m 5577p 99s 1177z", 0, 0, HU_KIND_PAIRS, 0},
        {"fourteen singles", "147m 258p 369s 12345z", 0, HU_KIND_FOURTEEN_SINGLES, HU_KIND_FOURTEEN_SINGLES,
         RULE_RESULT_HU},
        {"fourteen singles with a joker", "147m 258p 369s 1234z *", 0, HU_KIND_FOURTEEN_SINGLES,
         HU_KIND_FOURTEEN_SINGLES, RULE_RESULT_HU},
        {"fourteen singles too close", "147m 258p 368s 12345z", 0, HU_KIND_FOURTEEN_SINGLES, HU_KIND_FOURTEEN_SINGLES,
         0},
        {"fourteen singles, 9 then next suit", "149m 258p 369s 12345z", 0, HU_KIND_FOURTEEN_SINGLES,
         HU_KIND_FOURTEEN_SINGLES, RULE_RESULT_HU},
        {"fourteen singles with a double", "147m 258p 369s 11234z", 0, HU_KIND_FOURTEEN_SINGLES,
         HU_KIND_FOURTEEN_SINGLES, 0},
        {"seven honours", "1234567z 147m 258p 3s", 0, HU_KIND_SEVEN_HONOURS, HU_KIND_SEVEN_HONOURS, RULE_RESULT_HU},
        {"seven honours, joker fills one", "123456z 147m * ", 0, HU_KIND_SEVEN_HONOURS, HU_KIND_SEVEN_HONOURS,
         RULE_RESULT_HU},
        {"seven honours, joker forbidden", "123456z 147m *", RULE_FLAG_SEVEN_HONOURS_NO_JOKER, HU_KIND_SEVEN_HONOURS,
         HU_KIND_SEVEN_HONOURS, 0},
        {"seven honours, two missing", "12345z 147m *", 0, HU_KIND_SEVEN_HONOURS, HU_KIND_SEVEN_HONOURS, 0},
        {"only honours", "1112z 3z 55z", 0, HU_KIND_ONLY_HONOURS, HU_KIND_ONLY_HONOURS, RULE_RESULT_HU},
        {"only honours with a suit tile", "1112z 3z 5m", 0, HU_KIND_ONLY_HONOURS, HU_KIND_ONLY_HONOURS, 0},
        {"only honours, nothing held", "", 0, HU_KIND_ONLY_HONOURS, HU_KIND_ONLY_HONOURS, 0},
        {"two-five-eight", "258m 5p 88s", 0, HU_KIND_TWO_FIVE_EIGHT, HU_KIND_TWO_FIVE_EIGHT, RULE_RESULT_HU},
        {"two-five-eight with a 3", "258m 3p", 0, HU_KIND_TWO_FIVE_EIGHT, HU_KIND_TWO_FIVE_EIGHT, 0},
        {"kind selects one test only", "1133m 5577p 99s 1177z", 0, ALL_KINDS, HU_KIND_FOURTEEN_SINGLES, 0},
        // With the game's enable word and no kind bit only the pairs hand and the decomposition run.
        {"default enable: pairs hand", "1133m 5577p 99s 1177z", 0, HU_KINDS_DEFAULT, 0, RULE_RESULT_HU},
        {"default enable: no fourteen singles", "147m 258p 369s 12345z", 0, HU_KINDS_DEFAULT, 0, 0},
        {"default enable: no seven honours", "1234567z 147m 258p 3s", 0, HU_KINDS_DEFAULT, 0, 0},
        {"all enabled: fourteen singles", "147m 258p 369s 12345z", 0, ALL_KINDS, 0, RULE_RESULT_HU},
    };
    for (const HuCase& c : cases) {
        HuRecord r;
        EXPECT_EQ(RunCanHu(c.hand, c.flags, c.enable, c.kind, &r), c.expected) << c.name;
    }
}

TEST(HuPatterns, PairsHandRecords) {
    HuRecord r;
    ASSERT_EQ(RunCanHu("1111m 5577p 99s 117z *", 0, HU_KIND_PAIRS, HU_KIND_PAIRS, &r), RULE_RESULT_HU);
    // Six entries stand for seven pairs, because 1111m is recorded as one quad entry worth two of
    // them. The joker completes the lone 7z, and the entries follow the order of the kinds.
    EXPECT_EQ(Melds(r), (std::vector<std::string>{"8: 1 1 1 1", "4: 15 15 0 0", "4: 17 17 0 0", "4: 29 29 0 0",
                                                  "4: 31 31 0 0", "4: 37 -5 0 0"}));
    // Three of a kind take one joker and make a quad.
    ASSERT_EQ(RunCanHu("111m 5577p 99s 1177z *", 0, HU_KIND_PAIRS, HU_KIND_PAIRS, &r), RULE_RESULT_HU);
    // The joker joins 1m, the one kind held an odd number of times, and 3 + 1 tiles give a quad
    // entry rather than two pairs.
    EXPECT_EQ(Slots(r.melds[0]), "8: 1 1 1 -5");
}

TEST(HuPatterns, WholeHandEntries) {
    struct Case {
        const char* hand;
        uint32_t kind;
        int32_t type;
    };
    const Case cases[] = {
        {"147m 258p 369s 12345z", HU_KIND_FOURTEEN_SINGLES, MELD_FOURTEEN_SINGLES},
        {"1234567z 147m 258p 3s", HU_KIND_SEVEN_HONOURS, MELD_SEVEN_HONOURS},
        {"1112z", HU_KIND_ONLY_HONOURS, MELD_ONLY_HONOURS},
        {"258m", HU_KIND_TWO_FIVE_EIGHT, MELD_TWO_FIVE_EIGHT},
    };
    for (const Case& c : cases) {
        HuRecord r;
        ASSERT_EQ(RunCanHu(c.hand, 0, ALL_KINDS, c.kind, &r), RULE_RESULT_HU) << c.hand;
        // A pattern win is a single entry whose type names the pattern and whose slots are all 0.
        // Code that reads melds must therefore not expect tiles in it.
        EXPECT_EQ(Melds(r), std::vector<std::string>{std::to_string(c.type) + ": 0 0 0 0"});
    }
}

TEST(HuPatterns, SubstituteMovesBackForWholeHandTests) {
    // 7z plays joker 1's kind (2m); for fourteen singles the lone tile there goes back to 7z.
    const uint32_t flags = J | RULE_FLAG_SUBSTITUTE;
    const tn::Hand h = tn::Parse("147m 258p 369s 1234z");
    const int joker = tn::Tile("2m");
    HuRecord r;
    // The last argument is a pattern kind here, while other calls pass a HU_MODE_ value in the
    // same place.
    EXPECT_EQ(CanHuWithTile(h.counts, tn::Tile("7z"), joker, -1, flags, HU_KIND_FOURTEEN_SINGLES, &r,
                            HU_KIND_FOURTEEN_SINGLES),
              RULE_RESULT_HU);
    TileCounts prepared = h.counts;
    int tileIndex = 0, j2 = 0;
    PrepareHuCounts(prepared, tn::Tile("7z"), joker, -1, &tileIndex, flags, 0, &j2);
    // Preparing moved the drawn 7z to index 2, the kind of joker 1, so index 37 is empty. No real
    // 2m was held, so no joker is counted.
    EXPECT_EQ(prepared[2], 1);
    EXPECT_EQ(prepared[37], 0);
    // The prepared counts hold 1m, 2m and 4m, which are too close for fourteen singles, so the
    // plain test refuses them.
    EXPECT_EQ(TestFourteenSingles(prepared, 0, 0, 2, 0, tileIndex, flags, HU_KIND_FOURTEEN_SINGLES, &r), 0);
    // The Try form moves the lone tile from index 2 back to 37 before it tests. Then 1m and 4m are
    // 3 apart again and the hand wins, which is what the full call above relies on.
    EXPECT_EQ(TryFourteenSingles(prepared, 0, 0, 2, 0, tileIndex, flags, HU_KIND_FOURTEEN_SINGLES, &r), RULE_RESULT_HU);
}

TEST(HuPrepare, JokersAndTile) {
    struct Case {
        const char* name;
        const char* hand;
        const char* tile;
        const char* joker1;
        const char* joker2;
        uint32_t flags;
        // Has an effect only with the claimable flag: the joker tiles then stay in the counts as
        // their own kind and both joker numbers are 0.
        int keep;
        const char* expectedCounts;
        int tileIndex, j1, j2;
    };
    // Joker tiles leave the counts before the substitutes move in. In "5m 77z" with joker 5m, the
    // real 5m becomes the one wild tile and the two 7z then become natural 5m, giving "55m 1p" and
    // j1 = 1. In the other order the moved tiles would be counted as jokers too, making 3. When 7z
    // is itself the joker kind, nothing moves.
    const Case cases[] = {
        {"no jokers in play", "55m 1z", "2p", "5m", "1z", 0, 0, "55m 1z 2p", 12, 0, 0},
        {"jokers taken out", "55m 1z", "2p", "5m", "1z", J, 0, "2p", 12, 2, 1},
        {"winning joker becomes wild", "5m 1z", "5m", "5m", nullptr, J, 0, "1z", 5, 2, 0},
        {"kept when claimable", "55m 1z", "2p", "5m", "1z", JC, 1, "55m 1z 2p", 12, 0, 0},
        {"keep needs claimable", "55m 1z", "2p", "5m", "1z", J, 1, "2p", 12, 2, 1},
        {"no tile", "55m", nullptr, "5m", nullptr, J, 0, "", 0, 2, 0},
        {"substitute plays joker 1", "5m 77z", "1p", "5m", nullptr, J | RULE_FLAG_SUBSTITUTE, 0, "55m 1p", 11, 1, 0},
        {"substitute of its own kind stays", "77z", nullptr, "7z", nullptr, JC | RULE_FLAG_SUBSTITUTE, 1, "77z", 0, 0,
         0},
    };
    for (const Case& c : cases) {
        TileCounts counts = tn::Counts(c.hand);
        // No case expects -3, so an output the function forgets to write fails the comparison.
        // With no tile the index must be written as 0.
        int tileIndex = -3, j2 = -3;
        const int j1 = PrepareHuCounts(counts, c.tile ? tn::Tile(c.tile) : -1, c.joker1 ? tn::Tile(c.joker1) : -1,
                                       c.joker2 ? tn::Tile(c.joker2) : -1, &tileIndex, c.flags, c.keep, &j2);
        EXPECT_EQ(tn::Format(counts), tn::Format(tn::Counts(c.expectedCounts))) << c.name;
        EXPECT_EQ(tileIndex, c.tileIndex) << c.name;
        EXPECT_EQ(j1, c.j1) << c.name;
        EXPECT_EQ(j2, c.j2) << c.name;
    }
}

TEST(HuWithTile, JokerRulesAndModes) {
    // Each flag blocks its own way of winning: NO1 stops a win in HU_MODE_1 and NO4 one in
    // HU_MODE_OTHERS_TILE. NO4 leaves HU_MODE_1 open, as the third case shows.
    const uint32_t NO1 = RULE_FLAG_NO_HU_MODE1, NO4 = RULE_FLAG_NO_HU_MODE4;
    struct Case {
        const char* name;
        const char* hand;  // without the tile
        const char* tile;
        const char* joker;
        uint32_t flags, kind;
        int expected;
    };
    // The 8 is the win code that other tests write as RULE_RESULT_HU. With "123m 456m 789m 111p
    // 5s" and a 9s of the joker kind, the 9s pairs with 5s if it is wild and is useless as itself.
    // So it wins when drawn, under J and under JC, but not in HU_MODE_1, where a claimable joker
    // counts just as its own kind and any other joker is refused.
    const Case cases[] = {
        {"plain self-drawn win", "123m 456m 789m 111p 5s", "5s", nullptr, 0, HU_MODE_SELF_DRAWN, 8},
        {"discard win forbidden by rule", "123m 456m 789m 111p 5s", "5s", nullptr, NO1, HU_MODE_1, 0},
        {"discard win allowed", "123m 456m 789m 111p 5s", "5s", nullptr, NO4, HU_MODE_1, 8},
        {"robbing forbidden by rule", "123m 456m 789m 111p 5s", "5s", nullptr, NO4, HU_MODE_OTHERS_TILE, 0},
        {"this game forbids both", "123m 456m 789m 111p 5s", "5s", nullptr, RULE_FLAGS_DEFAULT, HU_MODE_1, 0},
        {"not a win", "123m 456m 789m 111p 5s", "6s", nullptr, 0, HU_MODE_SELF_DRAWN, 0},
        // The winning tile is of the joker kind (9s) and completes nothing as its own kind.
        {"drawn joker is wild", "123m 456m 789m 111p 5s", "9s", "9s", J, HU_MODE_SELF_DRAWN, 8},
        {"discarded joker never wins, not claimable", "123m 456m 789m 111p 5s", "9s", "9s", J, HU_MODE_1, 0},
        {"robbed joker never wins, not claimable", "123m 456m 789m 111p 5s", "9s", "9s", J, HU_MODE_OTHERS_TILE, 0},
        {"discarded joker only as its own kind", "123m 456m 789m 111p 5s", "9s", "9s", JC, HU_MODE_1, 0},
        {"discarded joker wins as its own kind", "123m 456m 789m 111p 9s", "9s", "9s", JC, HU_MODE_1, 8},
        {"drawn joker claimable falls back to wild", "123m 456m 789m 111p 5s", "9s", "9s", JC, HU_MODE_SELF_DRAWN, 8},
        {"held joker used as wild", "123m 456m 789m 11p 5s 9s", "1p", "9s", J, HU_MODE_SELF_DRAWN, 8},
        {"held jokers natural when claimable", "123m 456m 789m 99s 11p", "1p", "9s", JC, HU_MODE_1, 8},
        {"jokers off: joker tile is natural", "123m 456m 789m 111p 5s", "9s", "9s", 0, HU_MODE_SELF_DRAWN, 0},
        {"flower in the hand", "123m 456m 789m 11p 1f", "1f", nullptr, 0, HU_MODE_SELF_DRAWN, 0},
    };
    for (const Case& c : cases) {
        const TileCounts counts = tn::Counts(c.hand);
        const int joker = c.joker ? tn::Tile(c.joker) : -1;
        HuRecord r;
        EXPECT_EQ(CanHuWithTile(counts, tn::Tile(c.tile), joker, -1, c.flags, HU_KINDS_DEFAULT, &r, c.kind), c.expected)
            << c.name;
        // The winning tile is added and jokers are taken out during the test, and none of that may
        // show in the hand of the caller.
        EXPECT_EQ(counts, tn::Counts(c.hand)) << c.name;
    }
}

TEST(HuWithTile, NaturalJokersPreferredWhenClaimable) {
    // 99s held as natural tiles make the pair; no joker slot is recorded.
    HuRecord r;
    ASSERT_EQ(CanHuWithTile(tn::Counts("123m 456m 789m 99s 11p"), tn::Tile("1p"), tn::Tile("9s"), -1, JC, 0, &r,
                            HU_MODE_SELF_DRAWN),
              RULE_RESULT_HU);
    for (int k = 0; k < r.meldCount; ++k)
        for (int s = 0; s < 4; ++s) EXPECT_GE(r.melds[k].slots[s], 0) << Slots(r.melds[k]);
    // Not claimable: the two 9s are wild and stand in somewhere.
    ASSERT_EQ(CanHuWithTile(tn::Counts("123m 456m 789m 99s 11p"), tn::Tile("1p"), tn::Tile("9s"), -1, J, 0, &r,
                            HU_MODE_SELF_DRAWN),
              RULE_RESULT_HU);
    // 9s has index 29, so its wild tiles are recorded as -29. Both have to appear: a joker missing
    // from the record would mean a win that does not use the whole hand.
    int jokerSlots = 0;
    for (int k = 0; k < r.meldCount; ++k)
        for (int s = 0; s < 4; ++s) jokerSlots += r.melds[k].slots[s] == -29;
    EXPECT_EQ(jokerSlots, 2);
}

// With claimable jokers held, the attempt with the jokers as their own kind comes first; the
// tables skip it where they show it fails. The answer and every record byte must stay those of
// the search alone, a record the hand does not win with included (cleared, whatever it held).
TEST(HuWithTile, ClaimableJokersSameAnswerAndRecordWithTables) {
    struct Case {
        const char* name;
        const char* hand;  // without the tile
        const char* tile;
        const char* joker1;
        const char* joker2;
        uint32_t flags, enable, kind;
        int expected;
        // Stays false for the losing flower hand, since a flower ends the test before the record
        // is cleared.
        bool cleared = false;  // the record ends cleared (a failed test that got past the flowers)
    };
    const uint32_t S = HU_MODE_SELF_DRAWN, D = HU_KINDS_DEFAULT;
    // Some hands win in one way only. "1111m 456m 789m 1p 9s" with 1p has 13 tiles, so it needs
    // the quad 1111m, and the wild 9s completes 11p to a triplet. "19m 19p 19s 1234567z 9s" with
    // 1m wins by seven honours, not by melds. The case "1 modulo 3" also has 13 tiles but no kind
    // held four times, so no quad can make the number fit.
    const Case cases[] = {
        {"own kind fails, wild wins", "123m 456m 789m 11p 5s 9s", "5s", "9s", nullptr, JC, D, S, 8},
        {"own kind wins", "123m 456m 789m 99s 11p", "1p", "9s", nullptr, JC, D, S, 8},
        {"neither wins", "123m 456m 79m 1p 5s 9s", "3p", "9s", nullptr, JC, D, S, 0, true},
        {"neither wins, 1 modulo 3", "123m 456m 789m 15p 9s", "3p", "9s", nullptr, JC, D, S, 0, true},
        {"two joker kinds", "123m 456m 78m 11p 55s 9p", "5s", "9s", "9p", JC, D, S, 8},
        {"two joker kinds, one an honour", "123m 456m 78m 11p 55s 1z", "5s", "9s", "1z", JC, D, S, 8},
        {"joker tile drawn", "123m 456m 789m 111p 5s", "9s", "9s", nullptr, JC, D, S, 8},
        {"joker tile discarded: own kind only", "123m 456m 789m 111p 5s", "9s", "9s", nullptr, JC, D, HU_MODE_1, 0,
         true},
        {"four jokers held", "123m 456m 78m 1p 9999s", "1p", "9s", nullptr, JC, D, S, 8},
        {"a kind held four times", "1111m 456m 789m 1p 9s", "1p", "9s", nullptr, JC, D, S, 8},
        {"pairs hand as own kind", "1133m 5577p 99s 11z 2z", "2z", "9s", nullptr, JC, D, S, 8},
        {"flower held", "123m 456m 789m 1p 9s 1f", "1p", "9s", nullptr, JC, D, S, 0},
        {"patterns enabled", "19m 19p 19s 1234567z 9s", "1m", "9s", nullptr, JC, D | ALL_KINDS, S, 8},
        {"this game's rule word", "123m 456m 789m 11p 5s 5p", "5s", "5p", nullptr, RULE_FLAGS_DEFAULT, D, S, 8},
        {"substitute rule", "123m 456m 789m 11p 5s 9s", "5s", "9s", nullptr, JC | RULE_FLAG_SUBSTITUTE, D, S, 8},
    };
    for (const Case& c : cases) {
        const TileCounts counts = tn::Counts(c.hand);
        const int tile = tn::Tile(c.tile), joker1 = tn::Tile(c.joker1), joker2 = c.joker2 ? tn::Tile(c.joker2) : -1;
        HuRecord on, off;
        // Both records start with the same filler bytes. Bytes that neither call writes stay
        // equal, so the memcmp below reports just a difference in what the two calls wrote, or a
        // byte that one of them left alone.
        std::memset(&on, 0x5A, sizeof on);
        std::memset(&off, 0x5A, sizeof off);
        SetMeldTablesEnabled(false);
        const int alone = CanHuWithTile(counts, tile, joker1, joker2, c.flags, c.enable, &off, c.kind);
        SetMeldTablesEnabled(true);
        EXPECT_EQ(CanHuWithTile(counts, tile, joker1, joker2, c.flags, c.enable, &on, c.kind), alone) << c.name;
        EXPECT_EQ(alone, c.expected) << c.name;
        EXPECT_EQ(std::memcmp(&on, &off, sizeof on), 0) << c.name;
        // The answer may not depend on whether a record is asked for, so the same hand is judged
        // again with a null record.
        EXPECT_EQ(CanHuWithTile(counts, tile, joker1, joker2, c.flags, c.enable, nullptr, c.kind), alone) << c.name;
        if (c.cleared) {
            // An empty initializer makes every field zero, which is the state a failed test must
            // leave in place of the filler bytes.
            const HuRecord cleared{};
            EXPECT_EQ(std::memcmp(&on, &cleared, sizeof on), 0) << c.name;
        }
    }
}

TEST(HuWithTile, PatternWrappersMarkTheRecord) {
    const TileCounts counts = tn::Counts("1133m 5577p 99s 117z");
    HuRecord r;
    ASSERT_EQ(CanHuPairsHand(counts, tn::Tile("7z"), -1, -1, 0, HU_KINDS_DEFAULT, &r, HU_MODE_SELF_DRAWN),
              RULE_RESULT_HU);
    // The wrapper puts the bit of its pattern in the flags of the record, so a caller can tell
    // which pattern won.
    EXPECT_EQ(r.flags, int32_t(HU_KIND_PAIRS));

    const TileCounts honours = tn::Counts("111z 222z 333z 55z 6z");
    const int six = tn::Tile("6z");
    struct Case {
        const char* name;
        uint32_t variant;
        int expected;
    };
    // Variant 0 sets no condition. Any other value must contain bit 0x1 for only honours, so 0x3
    // passes and 0x2 does not.
    for (const Case& c :
         {Case{"no variant", 0, 8}, Case{"variant with 0x1", 0x3, 8}, Case{"variant without 0x1", 0x2, 0}}) {
        EXPECT_EQ(CanHuOnlyHonours(honours, six, -1, -1, 0, ALL_KINDS, &r, 0, c.variant), c.expected) << c.name;
        if (c.expected) {
            EXPECT_EQ(r.flags, int32_t(HU_KIND_ONLY_HONOURS)) << c.name;
        }
    }
    const TileCounts tfe = tn::Counts("222m 555p 88s");
    // Two-five-eight looks at bit 0x2 of the variant where only honours looks at 0x1, so the same
    // value can allow one pattern and refuse the other.
    EXPECT_EQ(CanHuTwoFiveEight(tfe, tn::Tile("8s"), -1, -1, 0, ALL_KINDS, &r, 0, 0x1), 0);
    EXPECT_EQ(CanHuTwoFiveEight(tfe, tn::Tile("8s"), -1, -1, 0, ALL_KINDS, &r, 0, 0x2), 8);
    EXPECT_EQ(r.flags, int32_t(HU_KIND_TWO_FIVE_EIGHT));
    EXPECT_EQ(CanHuFourteenSingles(tn::Counts("147m 258p 369s 1234z"), tn::Tile("5z"), -1, -1, 0, ALL_KINDS, &r, 0), 8);
    EXPECT_EQ(r.flags, int32_t(HU_KIND_FOURTEEN_SINGLES));
    EXPECT_EQ(CanHuSevenHonours(tn::Counts("123456z 147m 258p"), tn::Tile("7z"), -1, -1, 0, ALL_KINDS, &r, 0), 8);
    EXPECT_EQ(r.flags, int32_t(HU_KIND_SEVEN_HONOURS));
    // A null record is allowed.
    EXPECT_EQ(CanHuPairsHand(counts, tn::Tile("7z"), -1, -1, 0, HU_KINDS_DEFAULT, nullptr, 0), 8);
}

// TakeJokers spends n jokers one by one, first saving both counts so that RestoreJokers can undo
// the step when the search backs out. It returns how many it really took, which is less than n
// when both kinds run out.
TEST(HuJokerBudget, TakeJokersPicksTheSmallerNonZeroKind) {
    struct Case {
        const char* name;
        int c1, c2, n;
        int taken, after1, after2;
    };
    // The choice is made again for each joker. From (2, 2) with n = 3, the tie takes kind 1 and
    // leaves (1, 2), kind 1 is now smaller and leaves (0, 2), and the empty kind is passed over,
    // leaving (0, 1).
    const Case cases[] = {
        {"tie takes kind 1", 1, 1, 1, 1, 0, 1}, {"smaller kind first", 3, 1, 1, 1, 3, 0},
        {"kind 2 empty", 2, 0, 2, 2, 0, 0},     {"kind 1 empty", 0, 2, 1, 1, 0, 1},
        {"alternates", 2, 2, 3, 3, 0, 1},       {"runs out", 1, 1, 3, 2, 0, 0},
        {"none at all", 0, 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int s1 = -9, s2 = -9, c1 = c.c1, c2 = c.c2;
        EXPECT_EQ(TakeJokers(&s1, &s2, &c1, &c2, c.n), c.taken) << c.name;
        EXPECT_EQ(c1, c.after1) << c.name;
        EXPECT_EQ(c2, c.after2) << c.name;
        // The saved values are the counts from before the first joker was taken, and they are
        // written even when nothing is taken.
        EXPECT_EQ(s1, c.c1) << c.name;
        EXPECT_EQ(s2, c.c2) << c.name;
        EXPECT_EQ(RestoreJokers(s1, s2, &c1, &c2), 1);
        EXPECT_EQ(c1, c.c1);
        EXPECT_EQ(c2, c.c2);
    }
    EXPECT_EQ(JokerTotal(2, 3), 5);
    // A negative count makes the whole total 0, not -1 + 3 = 2, so a bad count can't pass for a
    // smaller valid one.
    EXPECT_EQ(JokerTotal(-1, 3), 0);
}

// Picks one joker by the same rule as TakeJokers, the smaller kind that is not empty with ties to
// kind 1, lowers its count and returns its index. With (3, 1) that is kind 2, leaving (3, 0). With
// none left it returns 0, which is also the value of an unused slot.
TEST(HuJokerBudget, PickJokerIndex) {
    struct Case {
        const char* name;
        int used1, used2;
        int index, after1, after2;
    };
    const Case cases[] = {
        {"tie takes kind 1", 1, 1, 5, 0, 1},
        {"only kind 2", 0, 2, 31, 0, 1},
        {"smaller first", 1, 2, 5, 0, 2},
        {"more of kind 1, no kind 2", 2, 0, 5, 1, 0},
        {"more of kind 1, some kind 2", 3, 1, 31, 3, 0},
        {"none", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int u1 = c.used1, u2 = c.used2;
        EXPECT_EQ(PickJokerIndex(&u1, &u2, 5, 31), c.index) << c.name;
        EXPECT_EQ(u1, c.after1) << c.name;
        EXPECT_EQ(u2, c.after2) << c.name;
    }
}

TEST(HuRecordTest, MeldSlotsByType) {
    struct Case {
        const char* name;
        int32_t type;
        // For a run, shape2 picks the offsets from the index: 0 is i, i+1, i+2; 1 is i, i+2, i+3;
        // 2 is i, i+1, i+3. With a joker, shape1 is the offset it takes: index 31 with shape1 2
        // and shape2 1 gives 31 -5 34. Shape1 0 puts the joker in front, and the index is then the
        // lower of the two natural tiles, as in -5 33 34.
        int index, used1, used2, shape1, shape2;
        const char* slots;
    };
    const Case cases[] = {
        {"quad", MELD_QUAD, 7, 0, 0, 0, 0, "8: 7 7 7 7"},
        {"quad with a joker", MELD_QUAD, 7, 0, 1, 0, 0, "8: 7 7 7 -31"},
        {"triplet", MELD_TRIPLET, 7, 0, 0, 0, 0, "2: 7 7 7 0"},
        {"triplet, one joker", MELD_TRIPLET, 7, 1, 0, 0, 0, "2: 7 7 -5 0"},
        {"triplet, two jokers", MELD_TRIPLET, 7, 1, 1, 0, 0, "2: 7 -5 -31 0"},
        {"pair", MELD_PAIR, 7, 0, 0, 0, 0, "4: 7 7 0 0"},
        {"pair, one joker", MELD_PAIR, 7, 0, 1, 0, 0, "4: 7 -31 0 0"},
        {"pair, two jokers", MELD_PAIR, 7, 2, 0, 0, 0, "4: -5 -5 0 0"},
        {"run", MELD_RUN, 3, 0, 0, 0, 0, "1: 3 4 5 0"},
        {"run i, i+2, i+3", MELD_RUN, 31, 0, 0, 0, 1, "1: 31 33 34 0"},
        {"run i, i+1, i+3", MELD_RUN, 31, 0, 0, 0, 2, "1: 31 32 34 0"},
        {"run joker last", MELD_RUN, 3, 1, 0, 2, 0, "1: 3 4 -5 0"},
        {"run joker before i+3", MELD_RUN, 31, 1, 0, 2, 1, "1: 31 -5 34 0"},
        {"run joker in the middle", MELD_RUN, 3, 1, 0, 1, 0, "1: 3 -5 5 0"},
        {"run joker then i+3", MELD_RUN, 31, 0, 1, 1, 2, "1: 31 -31 34 0"},
        {"run joker first", MELD_RUN, 33, 1, 0, 0, 0, "1: -5 33 34 0"},
    };
    for (const Case& c : cases) {
        HuRecord r;
        ClearHuRecord(&r);
        // The return value is the number of melds after the call, hence 1 on a cleared record.
        EXPECT_EQ(RecordMeld(&r, c.type, c.index, c.used1, c.used2, 5, 31, c.shape1, c.shape2), 1) << c.name;
        EXPECT_EQ(Slots(r.melds[0]), c.slots) << c.name;
        EXPECT_EQ(r.melds[0].reserved[0], 0);
        EXPECT_EQ(r.melds[0].reserved[1], 0);
    }
    HuRecord r;
    ClearHuRecord(&r);
    // Jokers alone fill the meld, drawn by the smaller-first rule: with two of kind 1 and one of
    // kind 2, the slots become -31 -5 -5.
    RecordJokerMeld(&r, MELD_TRIPLET, 2, 1, 5, 31);
    RecordJokerMeld(&r, MELD_PAIR, 0, 2, 5, 31);
    EXPECT_EQ(Melds(r), (std::vector<std::string>{"2: -31 -5 -5 0", "4: -31 -31 0 0"}));
}

TEST(HuRecordTest, AppendsStopAtEightMelds) {
    HuRecord r;
    ClearHuRecord(&r);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(AppendMeld(&r, MELD_PAIR, k + 1, k + 1, 0, 0), k + 1);
    // These marks show whether an append to a full record still writes into the unused words.
    r.unused[0] = r.unused[1] = r.unused[2] = r.unused[3] = 0x5A5A5A5A;
    // A full record drops the meld and returns the old count, so a caller can't read the result as
    // a success flag. All three append functions must behave this way.
    EXPECT_EQ(AppendMeld(&r, MELD_PAIR, 9, 9, 0, 0), 8);
    EXPECT_EQ(RecordMeld(&r, MELD_QUAD, 9, 0, 0, 5, 31, 0, 0), 8);
    EXPECT_EQ(RecordJokerMeld(&r, MELD_TRIPLET, 3, 0, 5, 31), 8);
    EXPECT_EQ(r.meldCount, 8);
    for (int32_t w : r.unused) EXPECT_EQ(w, 0x5A5A5A5A);
    EXPECT_EQ(Slots(r.melds[7]), "4: 8 8 0 0");
    // A corrupt count is not trusted as an offset either.
    r.meldCount = 1000;
    EXPECT_EQ(AppendMeld(&r, MELD_PAIR, 1, 1, 0, 0), 1000);
    r.meldCount = -4;
    EXPECT_EQ(AppendMeld(&r, MELD_PAIR, 1, 1, 0, 0), -4);
}

TEST(HuRecordTest, MergeAddsFansAndOrsFlags) {
    HuRecord a, b;
    ClearHuRecord(&a);
    ClearHuRecord(&b);
    a.flags = 0x2;
    a.fans[1] = 3;
    a.fans2[31] = 1;
    a.meldCount = 2;
    b.flags = 0x10;
    b.flags2 = 0x4;
    b.flags3[1] = 0x8;
    b.fans[1] = 2;
    b.fans[31] = 7;
    b.fans2[31] = 5;
    b.meldCount = 5;
    MergeHuRecord(&a, &b);
    // Flags are joined bit by bit, 0x2 | 0x10 = 0x12, while fan counts are added, 3 + 2 = 5 for
    // fan 1.
    EXPECT_EQ(a.flags, 0x12);
    EXPECT_EQ(a.flags2, 0x4);
    EXPECT_EQ(a.flags3[1], 0x8);
    EXPECT_EQ(a.fans[1], 5);
    EXPECT_EQ(a.fans[31], 7);
    EXPECT_EQ(a.fans2[31], 6);
    // The target keeps its own meld count, 2 and not 2 + 5, since a merge combines scores and
    // flags and not melds.
    EXPECT_EQ(a.meldCount, 2);
    // Word layout: fan f is word 4 + f, the meld count word 68.
    const int32_t* words = reinterpret_cast<const int32_t*>(&a);
    // Other code may address the record by word number, so the layout is fixed as well as the
    // values: fan 1 must be word 4 + 1 = 5, and moving or resizing a field before the melds breaks
    // this check.
    EXPECT_EQ(words[5], 5);
    EXPECT_EQ(words[68], 2);
}

}  // namespace
