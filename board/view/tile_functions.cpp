/*
 * Answers the board's questions about tile kinds, jokers and claims by passing the round's jokers
 * and rule flags to the rules' functions of the same names. Nothing is cached, so an answer
 * follows the board's present game data. The list helpers share one convention: a fixed length,
 * with -1 marking a free entry anywhere in the list.
 */
#include "board/view/tile_functions.h"

#include <algorithm>

#include "board/mahjong_board.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "rules/tiles/claim_tests.h"
#include "rules/tiles/tile_ids.h"

namespace {

// The board's sixth shape: the eight flowers after the seasons.
constexpr int kFirstFlowerId = 144;
bool IsBoardFlowerId(int tile) { return tile >= kFirstFlowerId && tile < TILE_ID_COUNT; }

}  // namespace

int TileFunctions::JokerTile1() const {
    CKwzpGameData* gd = m_board.GetGameData();
    return gd ? gd->GetJokerTile1() : -1;
}

int TileFunctions::JokerTile2() const {
    CKwzpGameData* gd = m_board.GetGameData();
    return gd ? gd->GetJokerTile2() : -1;
}

// Both limits count: the board may use fewer ids than the rules' table holds.
bool TileFunctions::ValidTile(int tile) const {
    return tile >= 0 && tile < m_board.GetTileIdCount() && tile < TILE_ID_COUNT;
}

void TileFunctions::ClearTileList(int32_t* list) const {
    if (list) std::fill(list, list + kTileListSize, -1);
}

int TileFunctions::GetTileShape(int tile) const {
    if (tile < 0) return 0;
    // Has to come before the rules' function, which would put these ids in shape 4.
    if (IsBoardFlowerId(tile)) return 5;
    return ::GetTileShape(tile, 0);
}

int TileFunctions::GetTileValue(int tile) const {
    // Brings the rules' 9..16 down to 1..8: id 144 has value 1 here.
    if (IsBoardFlowerId(tile)) return ::GetTileValue(tile, 0) - 8;
    return ::GetTileValue(tile, 0);
}

// Flower 144 gives 5 * 10 + 1 = 51.
int TileFunctions::TileToIndex(int tile) const {
    CKwzpGameData* gd = m_board.GetGameData();
    if (IsSubstitute(tile) && !(gd && gd->SubstitutesKeepTheirFace())) {
        const int j = JokerTile1();
        return GetTileShape(j) * 10 + GetTileValue(j);
    }
    return GetTileShape(tile) * 10 + GetTileValue(tile);
}

int TileFunctions::CountTileList(const int32_t* list) const {
    if (!list) return 0;
    return static_cast<int>(std::count_if(list, list + kTileListSize, [](int32_t t) { return t != -1; }));
}

// Clears every entry equal to the tile and leaves the gaps; later entries do not move up.
void TileFunctions::RemoveFromTileList(int32_t* list, int tile) const {
    if (!list) return;
    std::replace(list, list + kTileListSize, static_cast<int32_t>(tile), -1);
}

// Writes matches from the front and leaves the rest of the list as it was, so the caller clears it
// first. The tile itself is left out by id, its copies are found by shape and value.
void TileFunctions::FindSameKindTiles(int tile, int32_t* list) const {
    if (!list) return;
    const int shape = GetTileShape(tile), value = GetTileValue(tile);
    int n = 0;
    for (int k = 0; k < std::min(m_board.GetHandSlotCount(), kHandSlots) && n < kTileListSize; ++k) {
        CKwzpCardLayer* t = m_board.Hand().HandTile(3, k);
        if (t && t->m_present && t->m_tile != tile && GetTileShape(t->m_tile) == shape &&
            GetTileValue(t->m_tile) == value)
            list[n++] = t->m_tile;
    }
}

int TileFunctions::IsFlower(int tile) const {
    return IsFlowerTile(tile, JokerTile1(), JokerTile2(), m_board.GetRuleFlags());
}

int TileFunctions::IsJoker(int tile) const {
    return IsJokerTile(tile, JokerTile1(), JokerTile2(), m_board.GetRuleFlags());
}

int TileFunctions::IsSubstitute(int tile) const {
    return IsSubstituteTile(tile, JokerTile1(), JokerTile2(), m_board.GetRuleFlags());
}

bool TileFunctions::CanPeng(const int32_t* list, int tile, int32_t* out) const {
    // The rules answer with a bit mask: 1 for peng, 2 for an exposed gang, 4 for chi. The leading
    // :: selects the rules' function; without it the call would mean this member.
    return (::CanPeng(list, kTileListSize, tile, JokerTile1(), JokerTile2(), m_board.GetRuleFlags(), out) & 1) != 0;
}

bool TileFunctions::CanExposedGang(const int32_t* list, int tile, int32_t* out) const {
    return (::CanExposedGang(list, kTileListSize, tile, JokerTile1(), JokerTile2(), m_board.GetRuleFlags(), out) & 2) !=
           0;
}

bool TileFunctions::CanChi(const int32_t* list, int tile, int32_t* out) const {
    return (::CanChi(list, kTileListSize, tile, JokerTile1(), JokerTile2(), m_board.GetRuleFlags(), out,
                     kTileListSize) &
            4) != 0;
}
