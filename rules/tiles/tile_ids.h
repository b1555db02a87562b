// Tile ids, tile indexes, TileCounts, the rule flag word and the tile callbacks.
// A tile id names one physical tile (0..151, -1 or any negative value: no tile); a tile index
// names its kind, shape x 10 + value (suits 1-9, 11-19, 21-29, winds 31-34, dragons 35-37,
// flowers 41-56; 0 is no index). Every function reaches shape and value through the callbacks.
// The callbacks in force belong to the calling thread: they start as this game's functions and a
// table constructor installs its own set for the thread that makes it (the table also keeps the
// set for its own conversions), so rule code runs on several threads without sharing them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

constexpr int TILE_ID_COUNT = 152;
constexpr int TILE_INDEX_STRIDE = 10;
constexpr int TILE_COUNTS_SIZE = 64;
constexpr int JOKER_SUBSTITUTE_INDEX = 37;
constexpr int NO_TILE = -1;

// How many tiles of each kind a hand holds, by tile index.
using TileCounts = std::array<int32_t, TILE_COUNTS_SIZE>;

// Rule flag word bits tested by the rules library.
constexpr uint32_t RULE_FLAG_JOKERS = 0x1;
constexpr uint32_t RULE_FLAG_SUBSTITUTE = 0x4;
constexpr uint32_t RULE_FLAG_JOKER_CLAIMABLE = 0x8;
constexpr uint32_t RULE_FLAG_HONOUR_CHI = 0x20;
constexpr uint32_t RULE_FLAG_NO_CHI = 0x100;
constexpr uint32_t RULE_FLAG_NO_HU_MODE1 = 0x200;
constexpr uint32_t RULE_FLAG_NO_HU_MODE4 = 0x400;
constexpr uint32_t RULE_FLAG_SEVEN_HONOURS_NO_JOKER = 0x400000;
constexpr uint32_t RULE_FLAG_SECOND_DICE = 0x10000000;
// This game's rule word.
constexpr uint32_t RULE_FLAGS_DEFAULT = 0xB001272B;

// Results of the rule tests; callers OR them into one word. A failed test answers 0.
constexpr int RULE_RESULT_PENG = 1;
constexpr int RULE_RESULT_GANG = 2;
constexpr int RULE_RESULT_CHI = 4;
constexpr int RULE_RESULT_HU = 8;
constexpr int RULE_RESULT_FLOWER = 16;

// The six tile callbacks.
using TileShapeCallback = int (*)(int tile, uint32_t flags);
using TileValueCallback = int (*)(int tile, uint32_t flags);
using FlowerTestCallback = int (*)(int index, int joker1, int joker2, uint32_t flags);
using HonourTestCallback = int (*)(int index, int joker1, int joker2, uint32_t flags);
using JokerTestCallback = int (*)(int index, int joker1, int joker2, uint32_t flags);
using SubstituteIndexCallback = int (*)(int jokerIndex1, int jokerIndex2, uint32_t flags);

struct TileCallbacks {
    TileShapeCallback shape = nullptr;
    TileValueCallback value = nullptr;
    FlowerTestCallback flower = nullptr;
    HonourTestCallback honour = nullptr;
    JokerTestCallback joker = nullptr;
    SubstituteIndexCallback substitute = nullptr;
};

// This game's six functions.
TileCallbacks DefaultTileCallbacks();
// Replaces the calling thread's set; a null member falls back to this game's function.
void InstallTileCallbacks(const TileCallbacks& callbacks);
// The calling thread's set.
const TileCallbacks& CurrentTileCallbacks();

// ---- this game's callback functions ----
namespace tile_kinds {
// Every id's shape and value, worked out once: the conversions sit in the rules' inner loops.
struct KindsOfIds {
    int8_t shape[TILE_ID_COUNT];
    int8_t value[TILE_ID_COUNT];
    constexpr KindsOfIds() : shape(), value() {
        for (int tile = 0; tile < TILE_ID_COUNT; ++tile) {
            shape[tile] = int8_t(tile < 108 ? tile / 36 : tile < 136 ? 3 : 4);
            value[tile] = int8_t(tile < 108 ? tile % 9 + 1 : tile < 136 ? (tile - 108) % 7 + 1 : tile - 135);
        }
    }
};
inline constexpr KindsOfIds kKinds{};
inline bool InRange(int tile) { return static_cast<uint32_t>(tile) < static_cast<uint32_t>(TILE_ID_COUNT); }
}  // namespace tile_kinds

// Shape 0..4; -1 outside 0..151. Flags are ignored.
inline int GetTileShape(int tile, uint32_t /*flags*/) {
    return tile_kinds::InRange(tile) ? tile_kinds::kKinds.shape[tile] : -1;
}
// Value 1..9 (suits), 1..7 (honours), 1..16 (flowers); 0 outside 0..151.
inline int GetTileValue(int tile, uint32_t /*flags*/) {
    return tile_kinds::InRange(tile) ? tile_kinds::kKinds.value[tile] : 0;
}
int IsFlowerIndex(int index, int joker1, int joker2, uint32_t flags);
// The index itself for 31..34 (35..37), else 0.
int IsWindIndex(int index);
int IsDragonIndex(int index);
int IsHonourIndex(int index, int joker1, int joker2, uint32_t flags);
// Joker kinds need RULE_FLAG_JOKERS and joker 1 named; joker 2 alone makes no joker.
int IsJokerIndex(int index, int joker1, int joker2, uint32_t flags);
int FixedSubstituteIndex(int jokerIndex1, int jokerIndex2, uint32_t flags);

// ---- ids and indexes ----
// Shape callback x 10 + value callback; not guarded: a negative id gives -10.
int TileToIndex(int tile, uint32_t flags);
// MakeTileIndex of the tile's shape and value: 0 for a negative id or an id without a kind.
int KindIndexOfTile(int tile, uint32_t flags);
// shape x 10 + value, or 0 when shape < 0 or value < 1.
int MakeTileIndex(int shape, int value);
// True for an index that may address a TileCounts entry holding tiles (1..63).
inline bool IsCountIndex(int index) { return index > 0 && index < TILE_COUNTS_SIZE; }
// At least one tile of the kind at index is in counts.
inline bool Held(const TileCounts& counts, int index) {
    return IsCountIndex(index) && counts[static_cast<std::size_t>(index)] > 0;
}
// Lowest tile id whose index is the given one; -1 when none (and for an index below 1).
int IndexToTile(int index, uint32_t flags);
// 1 when both ids have the same index (callers skip negative ids, which all give -10).
int IsSameKind(int tileA, int tileB, uint32_t flags);
// Writes the index of each joker that is >= 0 (the other out is left alone); how many were.
int GetJokerIndexes(int joker1, int joker2, uint32_t flags, int* index1, int* index2);
int IsJokerTile(int tile, int joker1, int joker2, uint32_t flags);
int IsFlowerTile(int tile, int joker1, int joker2, uint32_t flags);
int GetSubstituteIndex(int joker1, int joker2, uint32_t flags);
// The index when it is the substitute index, else 0.
int IsSubstituteIndex(int index, int joker1, int joker2, uint32_t flags);
int IsSubstituteTile(int tile, int joker1, int joker2, uint32_t flags);
int IsTwoFiveEight(int index);

// ---- counting ----
// Adds each entry >= 0 that is a tile to counts (which the caller cleared); how many were added.
int CountTiles(const int32_t* hand, int n, TileCounts& counts, uint32_t flags);
// Joker-1 tiles held (0 unless jokers are in play and joker 1 is named); adds joker-2 tiles
// to *extra when joker 2's index is valid (extra may be null).
int CountJokersInCounts(const TileCounts& counts, int joker1, int joker2, uint32_t flags, int* extra);
int CountFlowerTiles(const TileCounts& counts, int joker1, int joker2, uint32_t flags);
// Copies, in hand order, up to max hand tiles of the tile's kind (or of the index) to out.
int CollectSameKind(const int32_t* hand, int n, int tile, int32_t* out, int max, uint32_t flags);
int CollectIndexTiles(const int32_t* hand, int n, int index, int32_t* out, int max, uint32_t flags);
void FillFourInvalid(int32_t* array);
