// Wait-pattern hu tests: the hand wins with the tile, and the tile completes one particular meld
// (a pair, a pair with a joker, a triplet, the middle or the edge of a run, either end of an
// open run). Arguments as for CanHuWithTile: counts is the hand without the tile, kind carries
// the hu-mode bits. Each answers RULE_RESULT_HU (8) or 0; on success the record holds the
// decomposition of the rest of the hand followed by the completed meld, and the test's bit is
// ORed into record word 1 (flags2). The record may be null.
#pragma once
#include <cstdint>

#include "rules/tiles/hu_tests.h"

// Bits of HuRecord::flags2.
constexpr int32_t WAIT_JOKER_PAIR = 0x1;
constexpr int32_t WAIT_PAIR = 0x10;
constexpr int32_t WAIT_TRIPLET = 0x20;
constexpr int32_t WAIT_MIDDLE = 0x40;
constexpr int32_t WAIT_EDGE = 0x80;
constexpr int32_t WAIT_TWO_SIDED = 0x100;

// Rule flag bits that forbid a joker-completed variant unless the tile is self-drawn.
constexpr uint32_t RULE_FLAG_PAIR_WAIT_NO_JOKER = 0x1000000;
constexpr uint32_t RULE_FLAG_PAIR_WAIT_NO_JOKER_ON_ROB = 0x4000;  // with hu mode 0x4
constexpr uint32_t RULE_FLAG_TRIPLET_WAIT_NO_JOKER = 0x2000000;
constexpr uint32_t RULE_FLAG_MIDDLE_WAIT_NO_JOKER = 0x4000000;

int CanHuJokerPairWait(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                       HuRecord* record, uint32_t kind);
int CanHuPairWait(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                  HuRecord* record, uint32_t kind);
int CanHuTripletWait(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                     HuRecord* record, uint32_t kind);
int CanHuMiddleWait(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                    HuRecord* record, uint32_t kind);
int CanHuEdgeWait(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                  HuRecord* record, uint32_t kind);
int CanHuTwoSidedWait(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                      HuRecord* record, uint32_t kind);

// The six wait tests, then the pairs hand, fourteen singles, seven honours, only honours and
// two-five-eight (the last two with the variant word); 8 at the first success, else 0.
int CanHuAnyPattern(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                    HuRecord* record, uint32_t kind, uint32_t variant);
