// Tile ids, tile lists, sorting and the rule tests of the board.
#include <algorithm>
#include <vector>

#include "app/core/kwzp_app.h"
#include "board/mahjong_board.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "rules/tiles/claim_tests.h"
#include "rules/tiles/tile_ids.h"

void CMahjongBoard::ClearTileList(int32_t* list) {
    if (list) std::fill(list, list + kTileListSize, -1);
}

int CMahjongBoard::GetTileShape(int tile) {
    if (tile < 36) return 0;
    if (tile < 72) return 1;
    if (tile < 108) return 2;
    if (tile < 136) return 3;
    if (tile < 144) return 4;
    if (tile < 152) return 5;
    return -1;
}

int CMahjongBoard::GetTileValue(int tile) {
    if (tile < 0) return 0;
    if (tile < 108) return tile % 9 + 1;
    if (tile < 136) return (tile - 108) % 7 + 1;
    if (tile < 144) return (tile - 136) % 8 + 1;
    if (tile < 152) return (tile - 144) % 8 + 1;
    return 0;
}

int CMahjongBoard::TileToIndex(int tile) {
    CKwzpGameData* gd = GetGameData();
    if (IsSubstitute(tile) && !(gd && gd->SubstitutesKeepTheirFace())) {
        const int j = JokerTile1();
        return GetTileShape(j) * 10 + GetTileValue(j);
    }
    return GetTileShape(tile) * 10 + GetTileValue(tile);
}

int CMahjongBoard::CountTileList(const int32_t* list) {
    if (!list) return 0;
    return static_cast<int>(std::count_if(list, list + kTileListSize, [](int32_t t) { return t != -1; }));
}

void CMahjongBoard::RemoveFromTileList(int32_t* list, int tile) {
    if (!list) return;
    std::replace(list, list + kTileListSize, static_cast<int32_t>(tile), -1);
}

int CMahjongBoard::SetSeatTileIds(int seat, int withDrawn, const int32_t* list) {
    if (!ValidSeat(seat) || !list) return 0;
    int k = withDrawn ? 0 : 1;
    for (int e = 0; e < kTileListSize && k < kHandSlots; ++e) {
        if (list[e] == -1) continue;
        if (CKwzpCardLayer* t = m_handSlots[seat][k]) {
            t->m_tile = list[e];
            ++k;
        }
    }
    return withDrawn ? k : k - 1;
}

void CMahjongBoard::FindSameKindTiles(int tile, int32_t* list) {
    if (!list) return;
    const int shape = GetTileShape(tile), value = GetTileValue(tile);
    int n = 0;
    for (int k = 0; k < std::min(GetHandSlotCount(), kHandSlots) && n < kTileListSize; ++k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        if (t && t->m_present && t->m_tile != tile && GetTileShape(t->m_tile) == shape &&
            GetTileValue(t->m_tile) == value)
            list[n++] = t->m_tile;
    }
}

void CMahjongBoard::SortTileRange(CKwzpCardLayer** slots, int first, int last) {
    if (!slots || first < 0 || last >= kHandSlots || first >= last) return;
    CKwzpGameData* gd = GetGameData();
    const bool jokersSort = gd && gd->SortsJokersInHand();
    // A tile's marks travel with it: a hand marked while the sort bar was still gliding (a ting
    // declaration at the start of play) would otherwise offer other tiles than the ones checked.
    struct Entry {
        int key;
        int tile;
        int32_t disabled;
        int32_t selected;
        bool taken;
    };
    std::vector<Entry> byKey;
    std::vector<int> keys;
    int jokerKey = -1;
    for (int s = first; s <= last; ++s) {
        CKwzpCardLayer* t = slots[s];
        if (!t) continue;
        int key;
        if (!jokersSort && IsJoker(t->m_tile))
            key = jokerKey--;
        else
            key = TileToIndex(t->m_tile);
        keys.push_back(key);
        byKey.push_back({key, t->m_tile, t->m_disabled, t->m_selected, false});
    }
    std::stable_sort(keys.begin(), keys.end(), [](int a, int b) { return a > b; });
    size_t pos = 0;
    for (int s = first; s <= last; ++s) {
        CKwzpCardLayer* t = slots[s];
        if (!t || pos >= keys.size()) continue;
        for (Entry& e : byKey)
            if (!e.taken && e.key == keys[pos]) {
                e.taken = true;
                t->m_tile = e.tile;
                t->m_disabled = e.disabled;
                t->m_selected = e.selected;
                break;
            }
        ++pos;
    }
}

void CMahjongBoard::SetTileCursor(CMahjongCardLayer* tile) {
    if (!tile) return;
    if (GetClockTarget() != 6) {
        tile->SetClickEvent(Wire(BoardEvent::OwnIdle));
        return;
    }
    switch (GetSelectionMode()) {
    case 3:
        tile->SetClickEvent(Wire(BoardEvent::OwnChiPick));
        break;
    case 1:
        tile->SetClickEvent(Wire(BoardEvent::OwnPengPick));
        break;
    case 2:
        tile->SetClickEvent(Wire(BoardEvent::OwnGangPick));
        break;
    case 0:
        tile->SetClickEvent(IsDrawnTilePresent(3) ? Wire(BoardEvent::OwnDiscard) : Wire(BoardEvent::OwnIdle));
        break;
    default:
        break;
    }
}

void CMahjongBoard::ApplyOwnTileCursors() {
    if (IsLookOn()) return;
    for (int k = std::min(GetHandSlotCount(), kHandSlots) - 1; k >= 0; --k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        if (t && t->m_standing && t->m_present) SetTileCursor(t);
    }
}

void CMahjongBoard::PlayBoardSound(const char* name) {
    auto* app = dynamic_cast<CMahjongApp*>(GetGameApp());
    if (app && app->GetKeepSilence()) return;
    SceneObject::PlaySound(name, 1, nullptr);
}

int CMahjongBoard::IsFlower(int tile) { return IsFlowerTile(tile, JokerTile1(), JokerTile2(), GetRuleFlags()); }
int CMahjongBoard::IsJoker(int tile) { return IsJokerTile(tile, JokerTile1(), JokerTile2(), GetRuleFlags()); }
int CMahjongBoard::IsSubstitute(int tile) { return IsSubstituteTile(tile, JokerTile1(), JokerTile2(), GetRuleFlags()); }

bool CMahjongBoard::CanPeng(const int32_t* list, int tile, int32_t* out) {
    return (::CanPeng(list, kTileListSize, tile, JokerTile1(), JokerTile2(), GetRuleFlags(), out) & 1) != 0;
}

bool CMahjongBoard::CanExposedGang(const int32_t* list, int tile, int32_t* out) {
    return (::CanExposedGang(list, kTileListSize, tile, JokerTile1(), JokerTile2(), GetRuleFlags(), out) & 2) != 0;
}

bool CMahjongBoard::CanChi(const int32_t* list, int tile, int32_t* out) {
    return (::CanChi(list, kTileListSize, tile, JokerTile1(), JokerTile2(), GetRuleFlags(), out, kTileListSize) & 4) !=
           0;
}
