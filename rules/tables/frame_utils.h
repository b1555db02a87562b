// Small helpers shared by the table code: int arrays, per-seat bit words, random numbers, dice,
// elapsed time, levels and stakes. No state of their own; the random functions draw from the
// process-wide generator of platform/clock.h (plat::SeedRandom makes a test repeatable).
// Arrays are plain int32 arrays with an element count; -1 marks an empty entry.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/clock.h"

// ---- arrays ----
void FillInvalid(int32_t* array, int n);
int SumInts(const int32_t* array, int n);
// Entries that are >= 0.
int CountValid(const int32_t* array, int n);
// 1 when no two entries other than -1 are equal.
int AllDistinct(const int32_t* array, int n);
// 0 for a negative value; else 1 when some entry equals it.
int ContainsValue(const int32_t* array, int n, int32_t value);
// 1 when every item other than -1 is in the array.
int ContainsAll(const int32_t* array, int n, const int32_t* items, int m);
// 1 when n == m and each array contains all of the other.
int SameSet(const int32_t* a, int n, const int32_t* b, int m);

// Empties the destination and appends every meld record of the source in order; the new size.
template <class Meld>
int CopyMeldList(std::vector<Meld>& destination, const std::vector<Meld>& source) {
    if (&destination == &source) return int(destination.size());
    destination.assign(source.begin(), source.end());
    return int(destination.size());
}

// ---- bits over per-seat words ----
// 1 when every word has all bits of the mask (also for n = 0).
int AllHaveBits(const int32_t* words, int n, uint32_t mask);
// 1 when at least one word has all bits of the mask.
int AnyHasBits(const int32_t* words, int n, uint32_t mask);
int AllHaveBit2(const int32_t* words, int n);
int AllHaveBit4(const int32_t* words, int n);
int AllHaveBit4000(const int32_t* words, int n);

// ---- random numbers ----
// Uniform in 0..n-1; 0 when n <= 0.
int RandomBelow(int n);
// Uniform in lo..hi; lo when the range is empty (hi < lo).
int RandomInRange(int lo, int hi);
// Two dice 1..6 drawn from the given source; returns 1. The salt only kept two rolls in the same second apart and is unused.
int RollDice(plat::Random& random, int32_t* a, int32_t* b, int salt);
// Puts a random order of 0..n-1 (drawn from the given source) in front of what the list held; returns 1. The salt is unused.
int ShuffleIndexes(plat::Random& random, std::vector<int32_t>& list, int n, int salt);

// ---- time ----
// Seconds and minutes since a plat::TickCount() start tick; seconds above the limit read as 0.
// A start tick of 0 means not started: both outs 0, answer 0; else 1.
int GetElapsedTime(uint32_t startTick, int32_t* seconds, int32_t* minutes, int32_t limit);

// ---- levels and stakes ----
constexpr int LEVEL_COUNT = 20;
extern const int32_t kLevelThresholds[LEVEL_COUNT];
extern const int32_t kLevelRates[LEVEL_COUNT];

// Highest level 0..19 whose threshold x unit the score reaches; 0 for a score below 1.
int LevelFromScore(int32_t score, int32_t unit);
// Largest power of two not above max(poorest, 100) / 100, times step / 10 + 1.
// With no amounts (n <= 0) the poorest counts as 0.
int32_t StakeFromPoorest(const int32_t* amounts, int32_t step, int n);
// The rate of the poorest amount's level; the second word is unused.
int32_t RateFromPoorest(const int32_t* amounts, int32_t unused, int n, int32_t unit);

// ---- maps ----
constexpr int MAP_TEXT_BYTES = 36;
struct MapText {
    char text[MAP_TEXT_BYTES];
};
// Copies the key's text (GBK, cut to destinationSize - 1 bytes, zero-terminated) and answers 1;
// answers 0 and leaves the destination alone when the key is missing.
int LookupMapText(const std::map<uint32_t, MapText>& map, uint32_t key, char* destination, size_t destinationSize);
