// Tile ids, tile lists, sorting and the rule tests of the board.
#include <algorithm>
#include <vector>

#include "app/core/kwzp_app.h"
#include "board/mahjong_board.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "rules/tiles/claim_tests.h"
#include "rules/tiles/tile_ids.h"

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
        if (!jokersSort && Tiles().IsJoker(t->m_tile))
            key = jokerKey--;
        else
            key = Tiles().TileToIndex(t->m_tile);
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
    if (Clock().GetClockTarget() != 6) {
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
