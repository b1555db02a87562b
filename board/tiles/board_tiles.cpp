// The tiles in the hands, discard rows and the thrown place (single-slot operations).
#include <algorithm>

#include "board/mahjong_board.h"
#include "engine/core/scene_object.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "rules/tiles/tile_ids.h"

int CMahjongBoard::GetLastStandingSlot(int seat) {
    if (!ValidSeat(seat)) return -1;
    for (int k = std::min(GetHandSlotCount(), kHandSlots) - 1; k >= 0; --k)
        if (PresentStanding(m_handSlots[seat][k])) return k;
    return -1;
}

int CMahjongBoard::GetStandingTiles(int seat, int32_t* list) {
    Tiles().ClearTileList(list);
    if (!ValidSeat(seat)) return 0;
    int n = 0;
    for (int k = 0; k < GetHandSize() && n < kTileListSize; ++k)
        if (PresentStanding(m_handSlots[seat][k])) list[n++] = m_handSlots[seat][k]->m_tile;
    return n;
}

int CMahjongBoard::GetSelectedTiles(int32_t* list) {
    int n = 0;
    for (int k = 0; k < GetHandSize() && n < kTileListSize; ++k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        if (PresentStanding(t) && t->m_selected) list[n++] = t->m_tile;
    }
    return n;
}

int CMahjongBoard::FindTileSlot(int seat, int tile) {
    if (!ValidSeat(seat)) return -1;
    for (int k = std::min(GetHandSlotCount(), kHandSlots) - 1; k >= 0; --k) {
        CKwzpCardLayer* t = m_handSlots[seat][k];
        if (t && t->m_present && t->m_tile == tile) return k;
    }
    return -1;
}

void CMahjongBoard::GetHandRect(int seat, EntityRect* out) {
    if (seat != 3 || !out) return;
    const int viewH = GetViewHeight();
    const int margin = viewH < 768 ? 5 : viewH < 900 ? 7 : 9;
    const int height = m_metrics[1] + 10;
    const int width = m_metrics[0] * GetHandSize() + 12;
    const EntityRect r = GetBoardRect();
    out->left = r.left + ((r.right - r.left) - width) / 2;
    out->right = out->left + width;
    out->bottom = r.bottom - 35 - margin;
    out->top = out->bottom - height;
}

int CMahjongBoard::FindDropSlot(int movingIndex, int x, int y) {
    const int tw = m_metrics[0], th = m_metrics[1];
    const int slots = std::min(GetHandSlotCount(), kHandSlots);
    for (int k = 0; k < slots; ++k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        if (!PresentStanding(t) || t->m_index == movingIndex) continue;
        const int left = static_cast<int>(t->GetLeft());
        if (x >= left && x < left + tw && y >= 0 && y < th + 10) return k;
    }
    const int last = GetLastStandingSlot(3);
    const int first = IsDrawnTilePresent(3) ? 0 : 1;
    CKwzpCardLayer* lastTile = HandTile(3, last);
    CKwzpCardLayer* firstTile = HandTile(3, first);
    if (lastTile && x < static_cast<int>(lastTile->GetLeft())) return -1;
    if (firstTile && x > static_cast<int>(firstTile->GetRight())) return first;
    return movingIndex;
}

int CMahjongBoard::CountOwnFlowers() {
    int n = 0;
    for (int k = 0; k < GetHandSize(); ++k)
        if (PresentStanding(m_handSlots[3][k]) && Tiles().IsFlower(m_handSlots[3][k]->m_tile)) ++n;
    return n;
}

int CMahjongBoard::FindOwnFlower() {
    for (int k = 0; k < GetHandSize(); ++k)
        if (PresentStanding(m_handSlots[3][k]) && Tiles().IsFlower(m_handSlots[3][k]->m_tile)) return k;
    return 0;
}

void CMahjongBoard::RefreshSeatTiles(int seat) {
    if (!ValidSeat(seat)) return;
    for (int k = 0; k < std::min(GetHandSlotCount(), kHandSlots); ++k) ApplyTile(m_handSlots[seat][k]);
    if (seat == 3) ApplyOwnTileCursors();
}

bool CMahjongBoard::IsDrawnTilePresent(int seat) {
    return ValidSeat(seat) && m_handSlots[seat][0] && m_handSlots[seat][0]->m_present;
}

bool CMahjongBoard::IsHandFaceKnown(int seat) {
    return ValidSeat(seat) && m_handSlots[seat][1] && m_handSlots[seat][1]->m_tile != kNoTile;
}

bool CMahjongBoard::HasDisabledTile() {
    for (int k = 0; k < GetHandSize(); ++k)
        if (PresentStanding(m_handSlots[3][k]) && m_handSlots[3][k]->m_disabled) return true;
    return false;
}

int CMahjongBoard::RestrictToFlowers() {
    const int n = CountOwnFlowers();
    if (n == 0) return 0;
    for (int k = 0; k < GetHandSize(); ++k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        if (PresentStanding(t)) t->m_disabled = Tiles().IsFlower(t->m_tile) ? 0 : 1;
    }
    return n;
}

void CMahjongBoard::AllowOnlyListedTiles() {
    const BoardClaimOption& chi = m_claimOptions[3];
    const int count = std::clamp(chi.count, 0, 32);
    for (int k = 0; k < GetHandSize(); ++k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        if (!PresentStanding(t)) continue;
        t->m_disabled = 1;
        for (int i = 0; i < count; ++i)
            if (chi.candidates[i] == t->m_tile) t->m_disabled = 0;
    }
}

void CMahjongBoard::AllowOnlyGangTiles() {
    int counts[TILE_COUNTS_SIZE] = {};
    for (int k = 0; k < GetHandSize(); ++k)
        if (PresentStanding(m_handSlots[3][k])) m_handSlots[3][k]->m_disabled = 1;
    for (int k = 0; k < std::min(GetHandSlotCount(), kHandSlots); ++k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        if (!t || !t->m_present || t->m_meldKind == 2 || t->m_meldKind == 3) continue;
        const int idx = ::TileToIndex(t->m_tile, 0);
        if (IsCountIndex(idx)) ++counts[idx];
    }
    for (int k = 0; k < GetHandSize(); ++k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        if (!PresentStanding(t)) continue;
        const int idx = ::TileToIndex(t->m_tile, 0);
        if (IsCountIndex(idx) && counts[idx] == 4) t->m_disabled = 0;
    }
}

void CMahjongBoard::ClearTileMarks() {
    for (int k = 0; k < GetHandSize(); ++k)
        if (CKwzpCardLayer* t = m_handSlots[3][k]) {
            t->m_disabled = 0;
            t->m_selected = 0;
        }
}

void CMahjongBoard::MoveOwnTile(int from, int to) {
    const int slots = std::min(GetHandSlotCount(), kHandSlots);
    if (to == -1) to = GetLastStandingSlot(3) + 1;
    if (from < 0 || from >= slots || to < 0 || to > slots) return;
    CKwzpCardLayer* o = m_handSlots[3][from];
    if (!o) return;
    CKwzpCardLayer** s = m_handSlots[3];
    if (from < to) {
        for (int i = from; i <= to - 2; ++i)
            if (PresentStanding(s[i]) && s[i + 1]) {
                s[i] = s[i + 1];
                s[i]->m_index -= 1;
            }
        s[to - 1] = o;
        o->m_index = to - 1;
    } else if (from > to) {
        if (to >= slots) return;
        for (int i = from; i >= to + 1; --i)
            if (PresentStanding(s[i]) && s[i - 1]) {
                s[i] = s[i - 1];
                s[i]->m_index += 1;
            }
        s[to] = o;
        o->m_index = to;
    }
    RefreshSeatTiles(3);
}

void CMahjongBoard::HideSeatFaces(int seat) {
    if (!ValidSeat(seat)) return;
    for (int k = 0; k < GetHandSize(); ++k)
        if (PresentStanding(m_handSlots[seat][k])) m_handSlots[seat][k]->m_tile = kNoTile;
}

void CMahjongBoard::SetSeatHand(int seat, const int32_t* list) {
    if (!ValidSeat(seat) || !list) return;
    int slot = IsDrawnTilePresent(seat) ? 0 : 1;
    for (int e = 0; e < kTileListSize && slot < kHandSlots; ++e) {
        CKwzpCardLayer* t = m_handSlots[seat][slot];
        if (list[e] == -1) {
            if (t) {
                t->m_present = 0;
                t->m_faceShown = 0;
            }
            continue;
        }
        if (!t) continue;
        t->m_tile = list[e];
        t->m_present = 1;
        t->m_faceShown = 1;
        ++slot;
    }
}

CKwzpCardLayer* CMahjongBoard::TakeTileFromHand(int seat, int tile) {
    if (!ValidSeat(seat) || FindTileSlot(seat, tile) < 0) return nullptr;
    CKwzpCardLayer** s = m_handSlots[seat];
    const int N = std::min(GetHandSize(), kHandSlots - 1);
    for (int k = N - 1; k >= 0; --k) {
        CKwzpCardLayer* o = s[k];
        if (!o || !o->m_standing || o->m_tile != tile) continue;
        if (k == 0) {
            s[0] = nullptr;
            return o;
        }
        for (int j = k; j < N; ++j) {
            if (!s[j]) continue;
            if (!s[j + 1] || !s[j + 1]->m_standing) {
                s[j] = nullptr;
                break;
            }
            s[j] = s[j + 1];
            s[j]->m_index -= 1;
        }
        return o;
    }
    return nullptr;
}
