/*
 * Checks the free helper functions on plain arrays, bit words, score tables, random numbers,
 * elapsed time and map texts, mostly at their edges: empty input, -1 entries, overflow and short
 * buffers. Most helpers depend only on their arguments. The random and time tests also rely on
 * process-wide state in plat, so they seed the generator or install a clock before the first call.
 * The dice and shuffle helpers are handed a generator of their own instead.
 */
#include "rules/tables/frame_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/clock.h"

namespace {

// In these arrays -1 means an empty entry. SameSet skips such entries when it compares values but
// still compares the full sizes, so {1, 2, -1} equals {2, -1, 1} but not its first two entries.
TEST(FrameArrays, SetTestsSkipEmptyEntries) {
    const int32_t withGap[] = {1, 2, -1};
    const int32_t other[] = {2, 1, 5};
    const int32_t same[] = {2, -1, 1};
    const int32_t dup[] = {3, -1, 3};
    const int32_t twoGaps[] = {-1, 4, -1};
    EXPECT_EQ(SameSet(withGap, 3, other, 3), 0);  // 5 is missing from the first
    EXPECT_EQ(SameSet(withGap, 3, same, 3), 1);
    EXPECT_EQ(SameSet(withGap, 3, same, 2), 0);   // sizes differ
    EXPECT_EQ(ContainsValue(withGap, 3, -1), 0);  // -1 is never contained
    EXPECT_EQ(ContainsValue(withGap, 3, 2), 1);
    EXPECT_EQ(ContainsAll(other, 3, withGap, 3), 1);
    EXPECT_EQ(AllDistinct(dup, 3), 0);
    EXPECT_EQ(AllDistinct(twoGaps, 3), 1);  // repeated -1 does not count
    EXPECT_EQ(CountValid(twoGaps, 3), 1);
    EXPECT_EQ(SumInts(other, 3), 8);

    int32_t filled[5] = {7, 7, 7, 7, 7};
    // Only the first four entries may change; the fifth is a guard that must keep its 7.
    FillInvalid(filled, 4);
    EXPECT_EQ(filled[3], -1);
    EXPECT_EQ(filled[4], 7);
}

TEST(FrameArrays, CopyMeldListReplacesTheDestination) {
    using Meld = std::array<int32_t, 7>;
    std::vector<Meld> src = {{1, 2, 3, -1, 0, 0, 0}, {9, 9, 9, 9, 2, 0, 0}};
    std::vector<Meld> dst = {{5, 5, 5, 5, 5, 5, 5}};
    EXPECT_EQ(CopyMeldList(dst, src), 2);
    EXPECT_EQ(dst, src);
    // Source and destination are the same list here, so clearing the destination before reading
    // the source would lose both melds.
    EXPECT_EQ(CopyMeldList(dst, dst), 2);
    EXPECT_EQ(CopyMeldList(dst, std::vector<Meld>{}), 0);
}

TEST(FrameBits, AllAndAnyOverSeatWords) {
    // Bit 0x2 is in all three words, 0x4 is missing from the last and 0x4000 is only in the
    // second.
    const int32_t words[] = {0x6, 0x4006, 0x2};
    EXPECT_EQ(AllHaveBits(words, 0, 0x2), 1);  // vacuously true
    EXPECT_EQ(AnyHasBits(words, 0, 0x2), 0);
    EXPECT_EQ(AllHaveBit2(words, 3), 1);
    EXPECT_EQ(AllHaveBit4(words, 3), 0);
    EXPECT_EQ(AllHaveBit4(words, 2), 1);
    EXPECT_EQ(AllHaveBit4000(words, 3), 0);
    EXPECT_EQ(AnyHasBits(words, 3, 0x4002), 1);  // needs all bits of the mask in one word
    // 0x4001 fails although the second word has 0x4000, because no word has bit 0x1.
    EXPECT_EQ(AnyHasBits(words, 3, 0x4001), 0);
}

TEST(FrameLevels, LevelAndStakeTables) {
    struct Case {
        const char* name;
        int32_t score, unit;
        int level;
    };
    // Level thresholds are multiplied by the unit: level 4 starts at 100, so with unit 10 it
    // starts at 1000. With unit 100000000 that product is 10000000000, which does not fit in 32
    // bits and so must be computed in a wider type.
    const Case cases[] = {
        {"threshold of level 4", 100, 1, 4},
        {"just below", 99, 1, 3},
        {"top level", 86640, 1, 19},
        {"far above the top", 2000000000, 1, 19},
        {"below level 1", 9, 1, 0},
        {"unit scales thresholds", 1000, 10, 4},
        {"zero score", 0, 1, 0},
        {"negative score", -50, 1, 0},
        {"huge unit does not overflow", 100, 100000000, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(LevelFromScore(c.score, c.unit), c.level) << c.name;

    const int32_t amounts[] = {5000, 350};
    // The smallest amount decides: 350 gives stake 2, whatever the 5000 beside it.
    EXPECT_EQ(StakeFromPoorest(amounts, 0, 2), 2);
    EXPECT_EQ(StakeFromPoorest(amounts, 25, 2), 6);  // 2 x (25 / 10 + 1)
    const int32_t poor[] = {50, 90000};
    EXPECT_EQ(StakeFromPoorest(poor, 0, 2), 1);
    const int32_t rich[] = {80000};
    EXPECT_EQ(StakeFromPoorest(rich, 0, 1), 512);
    // A count of 0 must be handled before the array is read, as the pointer is null.
    EXPECT_EQ(StakeFromPoorest(nullptr, 0, 0), 1);  // no players: the lowest stake

    const int32_t level7[] = {650, 1000};
    EXPECT_EQ(RateFromPoorest(level7, 0, 2, 1), 14);
    EXPECT_EQ(RateFromPoorest(nullptr, 0, 0, 1), 1);
}

// Seeds two separate generators with the same constant: the process-wide one behind the calls that
// take no generator, and the member passed to RollDice and ShuffleIndexes. Each test thus starts
// from the same state and repeats exactly.
class FrameRandom : public ::testing::Test {
protected:
    void SetUp() override { plat::SeedRandom(20261214); }
    plat::Random random{20261214};
};

TEST_F(FrameRandom, CallsInTheSameSecondDiffer) {
    // Reseeding from the clock made every call of one second repeat the same value.
    std::set<int> seen;
    for (int i = 0; i < 50; ++i) seen.insert(RandomBelow(1000000));
    // A few equal draws are tolerated, since independent values may collide.
    EXPECT_GT(seen.size(), 45u);
}

TEST_F(FrameRandom, RangesAndDegenerateArguments) {
    EXPECT_EQ(RandomBelow(0), 0);  // no division by zero
    EXPECT_EQ(RandomBelow(-3), 0);
    EXPECT_EQ(RandomInRange(7, 7), 7);
    // An empty or reversed range answers its lower argument.
    EXPECT_EQ(RandomInRange(9, 8), 9);  // empty range (hi - lo + 1 == 0)
    EXPECT_EQ(RandomInRange(5, -5), 5);
    std::set<int> values;
    for (int i = 0; i < 400; ++i) {
        const int v = RandomInRange(-2, 2);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 2);
        values.insert(v);
        // The span is 2^32 values, so hi - lo + 1 overflows an int. Each result is valid here; the
        // call only has to return.
        const int w = RandomInRange(INT32_MIN, INT32_MAX);  // span wider than an int
        (void)w;
    }
    // Both bounds are inclusive, so -2 to 2 must produce five different values.
    EXPECT_EQ(values.size(), 5u);
}

TEST_F(FrameRandom, SameSeedRepeatsTheDice) {
    int32_t a[20], b[20];
    // The last argument is i here and 0 in the second run. Equal results show that the dice follow
    // the generator's state and not that argument.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(RollDice(random, &a[2 * i], &a[2 * i + 1], i), 1);
    random.Seed(20261214);
    for (int i = 0; i < 10; ++i) RollDice(random, &b[2 * i], &b[2 * i + 1], 0);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(a[i], b[i]);
        EXPECT_GE(a[i], 1);
        EXPECT_LE(a[i], 6);
    }
}

TEST_F(FrameRandom, ShuffleIsAPermutationInFrontOfTheList) {
    std::vector<int32_t> list = {100, 200};
    // The ten new indexes go in front of what the list already holds, so 100 and 200 move to
    // places 10 and 11.
    EXPECT_EQ(ShuffleIndexes(random, list, 10, 0), 1);
    ASSERT_EQ(list.size(), 12u);
    EXPECT_EQ(list[10], 100);
    EXPECT_EQ(list[11], 200);
    std::vector<int32_t> head(list.begin(), list.begin() + 10);
    std::sort(head.begin(), head.end());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(head[size_t(i)], i);

    std::vector<int32_t> empty;
    EXPECT_EQ(ShuffleIndexes(random, empty, 0, 0), 1);
    EXPECT_TRUE(empty.empty());

    // Every place sees several values over many shuffles.
    std::set<int32_t> firsts;
    // The generator is not reseeded between rounds, so the shuffles differ; 60 of them are ample
    // for each of the four values to come first once.
    for (int k = 0; k < 60; ++k) {
        std::vector<int32_t> l;
        ShuffleIndexes(random, l, 4, k);
        firsts.insert(l[0]);
    }
    EXPECT_EQ(firsts.size(), 4u);
}

TEST(FrameTime, ElapsedTimeFromAManualClock) {
    // Starts 4096 ticks before the 32-bit counter wraps.
    plat::ManualClock clock(0xFFFFF000u);
    plat::SetClock(&clock);
    int32_t s = -1, m = -1;
    // A start tick of 0 means no start: the call answers 0 and still overwrites both outputs.
    EXPECT_EQ(GetElapsedTime(0, &s, &m, 1000), 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(m, 0);

    const uint32_t start = clock.TickCount();
    clock.Advance(125500);  // crosses the 32-bit wrap
    // Unsigned subtraction gives 125500 ms across the wrap. The seconds are the whole time, 125,
    // not the 5 left over after 2 minutes.
    EXPECT_EQ(GetElapsedTime(start, &s, &m, 1000), 1);
    EXPECT_EQ(s, 125);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(GetElapsedTime(start, &s, &m, 100), 1);  // above the limit
    EXPECT_EQ(s, 0);
    EXPECT_EQ(m, 0);
    // The installed clock is a local object, so it must be removed before the test returns.
    plat::SetClock(nullptr);
}

TEST(FrameMaps, LookupCopiesAtMostTheDestination) {
    std::map<uint32_t, MapText> map;
    MapText full;
    std::memset(full.text, 'x', sizeof full.text);  // 36 bytes, no terminator
    map[7] = full;
    MapText hello{};
    std::strcpy(hello.text, "你好");
    map[8] = hello;

    char dest[64];
    std::memset(dest, '#', sizeof dest);
    EXPECT_EQ(LookupMapText(map, 7, dest, sizeof dest), 1);
    // The text fills its 36 bytes without a terminator, so the copy has to add one; otherwise the
    // '#' filling would lengthen the string.
    EXPECT_EQ(std::strlen(dest), 36u);

    char small[5];
    // Two characters of two bytes and the terminator fill the five bytes exactly.
    EXPECT_EQ(LookupMapText(map, 8, small, sizeof small), 1);
    EXPECT_EQ(std::strlen(small), 4u);
    EXPECT_STREQ(small, "你好");

    // A cut inside a two-byte character keeps only whole characters.
    char odd[4];
    // Three bytes are left beside the terminator. The first character takes two, and the third
    // byte would be half of the next one, so it is dropped.
    EXPECT_EQ(LookupMapText(map, 8, odd, sizeof odd), 1);
    EXPECT_STREQ(odd, "你");

    char untouched[8] = "keep";
    EXPECT_EQ(LookupMapText(map, 9, untouched, sizeof untouched), 0);
    EXPECT_STREQ(untouched, "keep");
}

}  // namespace
