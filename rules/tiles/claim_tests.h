// Claim tests: may a hand claim a tile by peng, exposed gang or chi, does it hold a concealed
// four, does it hold a given flower. The counts tests take a TileCounts of the hand and do not
// change it; the wrappers take the hand as n tile ids (-1 empty), preset out[0..n-1] to -1 and,
// on success, list the hand tiles the claim would use. Each answers its RULE_RESULT_* or 0.
#pragma once
#include <cstdint>

#include "rules/tiles/tile_ids.h"

int CountsAllowPeng(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags);
int CountsAllowExposedGang(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags);
// First index 1..63 held exactly four times (joker kinds skipped unless claimable); *index = it
// or 0. The tile is not used.
int FindConcealedGangIndex(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, int* index);
int CountsHoldFlower(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags);
int CountsAllowChi(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags);

// Run tests on counts that already hold the claimed tile.
int CountsAllowRun(const TileCounts& counts, int index, int joker1, int joker2, uint32_t flags);
int HasSuitRunAt(const TileCounts& counts, int index);
int HasHonourRunAt(const TileCounts& counts, int index);

// out holds at least max(n, 2) ids (CanPeng), max(n, 3) (CanExposedGang), max(n, 4) (CanGang).
int CanPeng(const int32_t* hand, int n, int tile, int joker1, int joker2, uint32_t flags, int32_t* out);
int CanExposedGang(const int32_t* hand, int n, int tile, int joker1, int joker2, uint32_t flags, int32_t* out);
// Concealed four anywhere in the hand; the tile is ignored.
int CanGang(const int32_t* hand, int n, int tile, int joker1, int joker2, uint32_t flags, int32_t* out);
int CanConcealedGang(const int32_t* hand, int n, int joker1, int joker2, uint32_t flags, int32_t* out);
// Answers the whole-hand chi test. Lists, as two ids each, every pair of hand places that runs
// with the tile, stopping when the next pair would not fit in outCapacity ids.
int CanChi(const int32_t* hand, int n, int tile, int joker1, int joker2, uint32_t flags, int32_t* out, int outCapacity);
