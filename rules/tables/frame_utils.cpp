/*
 * Answers small questions for the table code about arrays, seat words, time and money. The array
 * checks build on one another: ContainsAll asks ContainsValue item by item, and SameSet asks
 * ContainsAll in both directions. The level and stake functions start from the smallest of the
 * given amounts, and LevelFromScore turns an amount into the index that both constant tables
 * share.
 */
#include "rules/tables/frame_utils.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/clock.h"
#include "platform/textcodec.h"

// Indexed by level and must stay ascending from 0: LevelFromScore scans from the top and stops at
// the first threshold reached.
const int32_t kLevelThresholds[LEVEL_COUNT] = {0,    10,   30,   60,    100,   200,   400,   640,   920,   1240,
                                               2140, 4640, 7390, 10390, 13640, 20640, 35640, 51640, 68640, 86640};
// Shares its index with kLevelThresholds, so a level moved there needs its rate moved here.
const int32_t kLevelRates[LEVEL_COUNT] = {1,  2,  3,  4,  5,  10,  12,  14,  16,  18,
                                          50, 55, 60, 65, 70, 150, 160, 170, 180, 190};

void FillInvalid(int32_t* array, int n) {
    for (int i = 0; i < n; ++i) array[i] = -1;
}

int SumInts(const int32_t* array, int n) {
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += array[i];
    return sum;
}

int CountValid(const int32_t* array, int n) {
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (array[i] >= 0) ++count;
    return count;
}

int AllDistinct(const int32_t* array, int n) {
    for (int i = 0; i < n; ++i) {
        if (array[i] == -1) continue;
        for (int j = i + 1; j < n; ++j)
            if (array[j] == array[i]) return 0;
    }
    return 1;
}

int ContainsValue(const int32_t* array, int n, int32_t value) {
    if (value < 0) return 0;
    for (int i = 0; i < n; ++i)
        if (array[i] == value) return 1;
    return 0;
}

// Only -1 is skipped; another negative item, such as -2, fails the whole test because
// ContainsValue refuses negatives.
int ContainsAll(const int32_t* array, int n, const int32_t* items, int m) {
    for (int i = 0; i < m; ++i) {
        if (items[i] == -1) continue;
        if (!ContainsValue(array, n, items[i])) return 0;
    }
    return 1;
}

// Repeats are not counted: {1, 1, 2} and {1, 2, 2} have equal sizes and contain each other, so
// they match.
int SameSet(const int32_t* a, int n, const int32_t* b, int m) {
    if (n != m) return 0;
    return ContainsAll(a, n, b, m) && ContainsAll(b, m, a, n) ? 1 : 0;
}

int AllHaveBits(const int32_t* words, int n, uint32_t mask) {
    for (int i = 0; i < n; ++i)
        if ((uint32_t(words[i]) & mask) != mask) return 0;
    return 1;
}

int AnyHasBits(const int32_t* words, int n, uint32_t mask) {
    for (int i = 0; i < n; ++i)
        if ((uint32_t(words[i]) & mask) == mask) return 1;
    return 0;
}

int AllHaveBit2(const int32_t* words, int n) { return AllHaveBits(words, n, 0x2); }
int AllHaveBit4(const int32_t* words, int n) { return AllHaveBits(words, n, 0x4); }
int AllHaveBit4000(const int32_t* words, int n) { return AllHaveBits(words, n, 0x4000); }

int RandomBelow(int n) { return plat::RandomBelow(n); }

int RandomInRange(int lo, int hi) {
    if (hi <= lo) return lo;
    // 64-bit, since the full int range spans 2^32 values, which an int cannot hold.
    const int64_t span = int64_t(hi) - lo + 1;
    if (span <= INT_MAX) return int(lo + plat::RandomBelow(int(span)));
    // Wider than an int: combine two draws (the tiny modulo bias does not matter here).
    const uint64_t r = (uint64_t(plat::RandomNext()) << 32) | plat::RandomNext();
    return int(lo + int64_t(r % uint64_t(span)));
}

int RollDice(plat::Random& random, int32_t* a, int32_t* b, int /*salt*/) {
    *a = random.Below(6) + 1;
    *b = random.Below(6) + 1;
    return 1;
}

int ShuffleIndexes(plat::Random& random, std::vector<int32_t>& list, int n, int /*salt*/) {
    if (n <= 0) return 1;
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[size_t(i)] = i;
    // Fisher-Yates: every order equally likely, no redrawing of taken values.
    for (int i = n - 1; i > 0; --i) std::swap(order[size_t(i)], order[size_t(random.Below(i + 1))]);
    // The order is shuffled apart and then inserted, so older entries keep their order behind it:
    // n = 3 on {7} may give {2, 0, 1, 7}.
    list.insert(list.begin(), order.begin(), order.end());
    return 1;
}

int GetElapsedTime(uint32_t startTick, int32_t* seconds, int32_t* minutes, int32_t limit) {
    if (startTick == 0) {
        *seconds = 0;
        *minutes = 0;
        return 0;
    }
    // Unsigned difference: right across the 32-bit wrap of the tick.
    const uint32_t elapsedMs = plat::TickCount() - startTick;
    int64_t s = elapsedMs / 1000;
    // Cleared before either output is written, so both read 0 together. Minutes cover the whole
    // time, not a remainder: 125 s gives 125 and 2.
    if (s > limit) s = 0;
    *seconds = int32_t(s);
    *minutes = int32_t(s / 60);
    return 1;
}

// For score 500 and unit 10, 60 x 10 is too high and 30 x 10 is reached, so the level is 2. The
// product is 64-bit because the top threshold overflows an int from a unit of 24787.
int LevelFromScore(int32_t score, int32_t unit) {
    if (score < 1) return 0;
    for (int i = LEVEL_COUNT - 1; i >= 0; --i)
        if (int64_t(score) >= int64_t(kLevelThresholds[i]) * unit) return i;
    return 0;
}

namespace {
int32_t Poorest(const int32_t* amounts, int n) {
    if (n <= 0) return 0;
    return *std::min_element(amounts, amounts + n);
}
}  // namespace

// A poorest amount of 1000 gives q = 10 and p = 8; step 20 gives a factor of 3, so the stake is
// 24.
int32_t StakeFromPoorest(const int32_t* amounts, int32_t step, int n) {
    const int64_t q = std::max<int64_t>(Poorest(amounts, n), 100) / 100;
    int64_t p = 1;
    while (p * 2 <= q) p *= 2;
    return int32_t(p * (step / 10 + 1));
}

int32_t RateFromPoorest(const int32_t* amounts, int32_t /*unused*/, int n, int32_t unit) {
    return kLevelRates[LevelFromScore(Poorest(amounts, n), unit)];
}

int LookupMapText(const std::map<uint32_t, MapText>& map, uint32_t key, char* destination, size_t destinationSize) {
    const auto it = map.find(key);
    if (it == map.end()) return 0;
    // The key exists, so the answer is 1; leaving here also keeps destinationSize - 1 from
    // wrapping.
    if (destinationSize == 0) return 1;
    // Never cut a two-byte character in half: a lone lead byte would swallow the terminator.
    const std::string_view text(it->second.text, strnlen(it->second.text, MAP_TEXT_BYTES));
    const size_t len = plat::GbkFitLength(text, destinationSize - 1);
    std::memcpy(destination, it->second.text, len);
    destination[len] = '\0';
    return 1;
}
