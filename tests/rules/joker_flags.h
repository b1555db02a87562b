// Short names for the joker rule flags the tile tests combine in their tables of cases.
#pragma once
#include <cstdint>

#include "rules/tiles/tile_ids.h"

inline constexpr uint32_t J = RULE_FLAG_JOKERS;
inline constexpr uint32_t JC = RULE_FLAG_JOKERS | RULE_FLAG_JOKER_CLAIMABLE;
