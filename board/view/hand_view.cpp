/*
 * Keeps the seats' rows of tile objects in order inside the board's m_handSlots: slot 0 is the
 * drawn tile, the standing row runs upward from slot 1, and melds fill blocks from the top end.
 * The border between row and melds is not stored; it is found by scanning down for the last
 * present standing tile. Taking a tile shifts the ones above it down and inserting the drawn one
 * shifts them up, with m_index adjusted along the way because it repeats the slot number. At the
 * end of a round faces are written first, then sorted, then the row is turned from standing to
 * laid down.
 */
#include "board/view/hand_view.h"

#include <algorithm>
#include <vector>

#include "board/mahjong_board.h"
#include "engine/core/scene_object.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "rules/tiles/tile_ids.h"

CKwzpCardLayer** HandView::HandSlotsForTest(int seat) {
    return seat >= 0 && seat < kSeats ? m_board.m_handSlots[seat] : nullptr;
}

CKwzpCardLayer* HandView::HandTile(int seat, int slot) const {
    return seat >= 0 && seat < kSeats && slot >= 0 && slot < kHandSlots ? m_board.m_handSlots[seat][slot] : nullptr;
}

// The slot number indexes the array directly, so it must be below kHandSlots. A new object gets
// its place in the row but no face here; the caller sets that.
CKwzpCardLayer* HandView::OwnHandSlot(int slot) {
    CKwzpCardLayer*& t = m_board.m_handSlots[3][slot];
    if (t) return t;
    t = m_board.TakeFreeTile();
    if (!t) return nullptr;
    t->m_place = PLACE_HAND;
    t->m_seat = 3;
    t->m_standing = 1;
    t->m_index = slot;
    t->m_groupSize = m_board.GetHandSize();
    return t;
}

// Scanning from the top passes over melds, which are not standing, and stops at the row's upper
// end. The answer is 0 when the drawn tile stands alone and -1 for an empty row.
int HandView::GetLastStandingSlot(int seat) {
    if (!m_board.ValidSeat(seat)) return -1;
    for (int k = std::min(m_board.GetHandSlotCount(), kHandSlots) - 1; k >= 0; --k)
        if (PresentStanding(m_board.m_handSlots[seat][k])) return k;
    return -1;
}

int HandView::GetStandingTiles(int seat, int32_t* list) {
    // Cleared before the seat check, so an invalid seat still leaves the caller with an empty
    // list.
    m_board.Tiles().ClearTileList(list);
    if (!m_board.ValidSeat(seat)) return 0;
    int n = 0;
    for (int k = 0; k < m_board.GetHandSize() && n < kTileListSize; ++k)
        if (PresentStanding(m_board.m_handSlots[seat][k])) list[n++] = m_board.m_handSlots[seat][k]->m_tile;
    return n;
}

// Unlike GetStandingTiles this does not clear the list first: entries from the returned count on
// keep their old values.
int HandView::GetSelectedTiles(int32_t* list) {
    int n = 0;
    for (int k = 0; k < m_board.GetHandSize() && n < kTileListSize; ++k) {
        CKwzpCardLayer* t = m_board.m_handSlots[3][k];
        if (PresentStanding(t) && t->m_selected) list[n++] = t->m_tile;
    }
    return n;
}

// Does not ask whether the tile stands, so a tile in a meld can match too; TakeTileFromHand
// therefore searches again. Of equal tiles the highest slot wins, and the drawn tile in slot 0 is
// found last.
int HandView::FindTileSlot(int seat, int tile) {
    if (!m_board.ValidSeat(seat)) return -1;
    for (int k = std::min(m_board.GetHandSlotCount(), kHandSlots) - 1; k >= 0; --k) {
        CKwzpCardLayer* t = m_board.m_handSlots[seat][k];
        if (t && t->m_present && t->m_tile == tile) return k;
    }
    return -1;
}

// Answers for the own seat alone and leaves *out untouched for the others. In a view 800 high the
// margin is 7, so the rectangle ends 42 above the board's bottom edge.
void HandView::GetHandRect(int seat, EntityRect* out) {
    if (seat != 3 || !out) return;
    const int viewH = m_board.GetViewHeight();
    const int margin = viewH < 768 ? 5 : viewH < 900 ? 7 : 9;
    const int height = m_board.Geometry().GetMetrics()[1] + 10;
    const int width = m_board.Geometry().GetMetrics()[0] * m_board.GetHandSize() + 12;
    const EntityRect r = m_board.Geometry().GetBoardRect();
    out->left = r.left + ((r.right - r.left) - width) / 2;
    out->right = out->left + width;
    out->bottom = r.bottom - 35 - margin;
    out->top = out->bottom - height;
}

// The row runs from right to left as slot numbers rise. Over another standing tile the answer is
// that tile's slot, left of the row it is -1 (which MoveOwnTile reads as the far end), right of
// the row it is the first slot, and elsewhere movingIndex, meaning no move.
int HandView::FindDropSlot(int movingIndex, int x, int y) {
    const int tw = m_board.Geometry().GetMetrics()[0], th = m_board.Geometry().GetMetrics()[1];
    const int slots = std::min(m_board.GetHandSlotCount(), kHandSlots);
    for (int k = 0; k < slots; ++k) {
        CKwzpCardLayer* t = m_board.m_handSlots[3][k];
        if (!PresentStanding(t) || t->m_index == movingIndex) continue;
        const int left = static_cast<int>(t->GetLeft());
        if (x >= left && x < left + tw && y >= 0 && y < th + 10) return k;
    }
    // With no standing tile this is -1, which HandTile turns into null, so the left edge test is
    // skipped.
    const int last = GetLastStandingSlot(3);
    const int first = m_board.HandTiles().IsDrawnTilePresent(3) ? 0 : 1;
    CKwzpCardLayer* lastTile = HandTile(3, last);
    CKwzpCardLayer* firstTile = HandTile(3, first);
    if (lastTile && x < static_cast<int>(lastTile->GetLeft())) return -1;
    if (firstTile && x > static_cast<int>(firstTile->GetRight())) return first;
    return movingIndex;
}

int HandView::CountOwnFlowers() {
    int n = 0;
    for (int k = 0; k < m_board.GetHandSize(); ++k)
        if (PresentStanding(m_board.m_handSlots[3][k]) && m_board.Tiles().IsFlower(m_board.m_handSlots[3][k]->m_tile))
            ++n;
    return n;
}

// 0 is the answer both for a flower in the drawn slot and for no flower, so it means something
// only when CountOwnFlowers is above 0.
int HandView::FindOwnFlower() {
    for (int k = 0; k < m_board.GetHandSize(); ++k)
        if (PresentStanding(m_board.m_handSlots[3][k]) && m_board.Tiles().IsFlower(m_board.m_handSlots[3][k]->m_tile))
            return k;
    return 0;
}

void HandView::RefreshSeatTiles(int seat) {
    if (!m_board.ValidSeat(seat)) return;
    for (int k = 0; k < std::min(m_board.GetHandSlotCount(), kHandSlots); ++k)
        m_board.ApplyTile(m_board.m_handSlots[seat][k]);
    // The tiles may have changed slots or marks, so the cursors are set again after they are
    // applied.
    if (seat == 3) m_board.HandTiles().ApplyOwnTileCursors();
}

void HandView::AllowOnlyListedTiles() {
    const BoardClaimOption& chi = m_board.m_claimOptions[3];
    const int count = std::clamp(chi.count, 0, 32);
    for (int k = 0; k < m_board.GetHandSize(); ++k) {
        CKwzpCardLayer* t = m_board.m_handSlots[3][k];
        if (!PresentStanding(t)) continue;
        // Disabled first and enabled again on a match, so an empty candidate list blocks the whole
        // standing row. Melds keep their state.
        t->m_disabled = 1;
        for (int i = 0; i < count; ++i)
            if (chi.candidates[i] == t->m_tile) t->m_disabled = 0;
    }
}

// The target is an insertion point counted before the tile is lifted out. Moving up from 2 to 5
// shifts slots 3 and 4 down to 2 and 3 and puts the tile in 4; moving down from 5 to 2 shifts 4, 3
// and 2 up and puts it in 2.
void HandView::MoveOwnTile(int from, int to) {
    const int slots = std::min(m_board.GetHandSlotCount(), kHandSlots);
    if (to == -1) to = GetLastStandingSlot(3) + 1;
    // A target equal to the slot count is allowed, because an upward move ends one slot below its
    // target.
    if (from < 0 || from >= slots || to < 0 || to > slots) return;
    CKwzpCardLayer* o = m_board.m_handSlots[3][from];
    if (!o) return;
    CKwzpCardLayer** s = m_board.m_handSlots[3];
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

// Standing tiles lose their face id; melds, which the table has seen, keep theirs.
void HandView::HideSeatFaces(int seat) {
    if (!m_board.ValidSeat(seat)) return;
    for (int k = 0; k < m_board.GetHandSize(); ++k)
        if (PresentStanding(m_board.m_handSlots[seat][k])) m_board.m_handSlots[seat][k]->m_tile = kNoTile;
}

// The row must have no gap: writing does not get past the first empty slot.
void HandView::SetSeatHand(int seat, const int32_t* list) {
    if (!m_board.ValidSeat(seat) || !list) return;
    int slot = m_board.HandTiles().IsDrawnTilePresent(seat) ? 0 : 1;
    for (int e = 0; e < kTileListSize && slot < kHandSlots; ++e) {
        CKwzpCardLayer* t = m_board.m_handSlots[seat][slot];
        // The slot is hidden but not passed, so the next id reuses it and shows it again. For 11,
        // -1, 12 from slot 1 on, slot 2 is hidden and then receives 12.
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

CKwzpCardLayer* HandView::TakeLeavingTile(int seat, int tile, bool* faceKnown) {
    const bool known = m_board.HandTiles().IsHandFaceKnown(seat);
    if (faceKnown) *faceKnown = known;
    if (known) {
        // Taking comes before inserting, because it frees the slot above the row that
        // InsertDrawnTile writes to without looking. If the drawn tile itself left, slot 0 is
        // empty and the insert does nothing.
        CKwzpCardLayer* t = TakeTileFromHand(seat, tile);
        InsertDrawnTile(seat);
        RefreshSeatTiles(seat);
        return t;
    }
    CKwzpCardLayer* t = HandTile(seat, 0);
    if (t) m_board.m_handSlots[seat][0] = nullptr;
    return t;
}

// Searches standing tiles from the top, so a meld tile of the same face is not torn out, and the
// drawn tile goes only when the row has no equal one. The object returned keeps its old fields;
// the caller gives it its new place.
CKwzpCardLayer* HandView::TakeTileFromHand(int seat, int tile) {
    if (!m_board.ValidSeat(seat) || FindTileSlot(seat, tile) < 0) return nullptr;
    CKwzpCardLayer** s = m_board.m_handSlots[seat];
    // One less than the array, so that s[j + 1] below stays inside it.
    const int N = std::min(m_board.GetHandSize(), kHandSlots - 1);
    for (int k = N - 1; k >= 0; --k) {
        CKwzpCardLayer* o = s[k];
        if (!o || !o->m_standing || o->m_tile != tile) continue;
        if (k == 0) {
            s[0] = nullptr;
            return o;
        }
        // Closes the gap. With slot 5 taken from a row ending at 10, slots 6 to 10 move to 5 to 9
        // and slot 10 is emptied. A meld tile is not standing and stops the shift.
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

// Writes ids and leaves presence alone, unlike SetSeatHand; -1 entries are skipped. The result is
// the number of ids written: 13 without a drawn tile fill slots 1 to 13, 14 with one fill slots 0
// to 13, so callers sort 1..n or 0..n-1.
int HandView::SetSeatTileIds(int seat, int withDrawn, const int32_t* list) {
    if (!m_board.ValidSeat(seat) || !list) return 0;
    int k = withDrawn ? 0 : 1;
    for (int e = 0; e < kTileListSize && k < kHandSlots; ++e) {
        if (list[e] == -1) continue;
        if (CKwzpCardLayer* t = m_board.m_handSlots[seat][k]) {
            t->m_tile = list[e];
            ++k;
        }
    }
    return withDrawn ? k : k - 1;
}

// The objects stay in their slots; ids and marks are dealt out anew among them in falling key
// order. Empty slots inside the range are passed over.
void HandView::SortTileRange(CKwzpCardLayer** slots, int first, int last) {
    if (!slots || first < 0 || last >= kHandSlots || first >= last) return;
    CKwzpGameData* gd = m_board.GetGameData();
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
        // Negative keys put jokers after the other tiles, in their old order among themselves.
        // Keys 5, joker, 9 come out as 9, 5, joker, matching where InsertDrawnTile puts a drawn
        // joker.
        if (!jokersSort && m_board.Tiles().IsJoker(t->m_tile))
            key = jokerKey--;
        else
            key = m_board.Tiles().TileToIndex(t->m_tile);
        keys.push_back(key);
        byKey.push_back({key, t->m_tile, t->m_disabled, t->m_selected, false});
    }
    std::stable_sort(keys.begin(), keys.end(), [](int a, int b) { return a > b; });
    size_t pos = 0;
    for (int s = first; s <= last; ++s) {
        CKwzpCardLayer* t = slots[s];
        if (!t || pos >= keys.size()) continue;
        // Equal tiles share a key, so the taken flag makes each entry serve once; otherwise two
        // equal tiles would both get the first one's marks.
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

// Moves the drawn tile into a row sorted by falling key. With keys 9, 7, 4, 2 in slots 1 to 4 and
// a drawn 5, the scan from the top stops at the 7, slots 3 and 4 move to 4 and 5, and the drawn
// tile lands in 3.
void HandView::InsertDrawnTile(int s) {
    if (!m_board.ValidSeat(s)) return;
    CKwzpCardLayer* d = m_board.m_handSlots[s][0];
    if (!d || !d->m_present) return;
    const int t = d->m_tile;
    const int k0 = GetLastStandingSlot(s);
    CKwzpGameData* gd = m_board.GetGameData();
    if (k0 + 1 >= kHandSlots) return;
    if (m_board.Tiles().IsJoker(t) && !(gd && gd->SortsJokersInHand())) {
        m_board.m_handSlots[s][k0 + 1] = d;
        d->m_tile = t;
        d->m_jokerMark = 1;
        d->m_index = k0 + 1;
    } else {
        const int key = m_board.Tiles().TileToIndex(t);
        d->m_tile = 151;  // stops the scan at slot 0 at the latest
        int j = k0;
        while (j > 0) {
            CKwzpCardLayer* o = m_board.m_handSlots[s][j];
            if (o && !m_board.Tiles().IsJoker(o->m_tile) && m_board.Tiles().TileToIndex(o->m_tile) >= key) break;
            --j;
        }
        // Runs from the top down, so no tile is overwritten before it has moved.
        for (int m = k0; m >= j + 1; --m) {
            m_board.m_handSlots[s][m + 1] = m_board.m_handSlots[s][m];
            if (m_board.m_handSlots[s][m + 1]) m_board.m_handSlots[s][m + 1]->m_index = m + 1;
        }
        m_board.m_handSlots[s][j + 1] = d;
        d->m_tile = t;
        d->m_index = j + 1;
    }
    m_board.m_handSlots[s][0] = nullptr;
}

// Moves the row down one slot so that its first tile becomes the drawn one, as needed after a
// meld, when the seat must throw without drawing. A row in 1 to 10 ends up in 0 to 9. Nothing
// happens when slot 0 is taken.
void HandView::FillDrawnSlot(int s) {
    if (!m_board.ValidSeat(s) || m_board.m_handSlots[s][0]) return;
    for (int j = 0; j < m_board.GetHandSize() && j + 1 < kHandSlots; ++j) {
        CKwzpCardLayer* next = m_board.m_handSlots[s][j + 1];
        if (!next || !next->m_standing) {
            m_board.m_handSlots[s][j] = nullptr;
            break;
        }
        m_board.m_handSlots[s][j] = next;
        next->m_index -= 1;
    }
    if (s == 3) m_board.HandTiles().RestrictToFlowers();
}

namespace {

// Clearing m_standing takes the tile out of the row for GetLastStandingSlot and the other scans,
// so this must follow any step that still needs the row.
void LayDownFields(CKwzpCardLayer* t, int s, int slot, int handSize) {
    t->m_present = 1;
    t->m_standing = 0;
    t->m_direction = (s + 2) % 4;
    t->m_place = PLACE_LAID_DOWN;
    t->m_index = slot;
    t->m_groupSize = handSize;
}

}  // namespace

void HandView::LayDownSeat(int s, const int32_t* list) {
    if (!m_board.ValidSeat(s)) return;
    const int n = SetSeatTileIds(s, 0, list);
    if (n == 0) return;
    SortTileRange(m_board.m_handSlots[s], 1, n);
    const int slots = std::min(m_board.GetHandSlotCount(), kHandSlots);
    // Covers the melds too, so tiles of a concealed gang lying face down are turned up; the
    // laid-down fields below go to slots 1 to n alone.
    for (int k = 1; k < slots; ++k)
        if (m_board.m_handSlots[s][k]) m_board.m_handSlots[s][k]->m_faceShown = 1;
    for (int k = 1; k <= n && k < kHandSlots; ++k)
        if (m_board.m_handSlots[s][k]) LayDownFields(m_board.m_handSlots[s][k], s, k, m_board.GetHandSize());
}

void HandView::LayDownSeatWithDrawn(int s, const int32_t* list) {
    if (!m_board.ValidSeat(s)) return;
    const int n = SetSeatTileIds(s, 1, list);
    if (n == 0) return;
    // Here the drawn tile is sorted in with the rest, so slot 0 ends up with the highest key.
    SortTileRange(m_board.m_handSlots[s], 0, n - 1);
    const int slots = std::min(m_board.GetHandSlotCount(), kHandSlots);
    for (int k = 0; k < slots; ++k)
        if (m_board.m_handSlots[s][k]) m_board.m_handSlots[s][k]->m_faceShown = 1;
    for (int k = 0; k < n && k < kHandSlots; ++k)
        if (m_board.m_handSlots[s][k]) LayDownFields(m_board.m_handSlots[s][k], s, k, m_board.GetHandSize());
}

void HandView::ShowWinTile(int s, int tile) {
    if (!m_board.ValidSeat(s)) return;
    CKwzpCardLayer* t = m_board.m_handSlots[s][0];
    // An empty drawn slot means the winning tile came from elsewhere, so a fresh object stands for
    // it; with none free nothing is shown.
    if (!t) t = m_board.TakeFreeTile();
    if (!t) return;
    m_board.m_handSlots[s][0] = t;
    t->m_faceShown = 1;
    t->m_tile = tile;
    t->m_seat = s;
    LayDownFields(t, s, 0, m_board.GetHandSize());
}

void HandView::LayDownSeatWithWinTile(int s, int winTile, const int32_t* list) {
    if (!m_board.ValidSeat(s)) return;
    const int n = SetSeatTileIds(s, 1, list);
    if (n == 0) return;
    const int k = FindTileSlot(s, winTile);
    if (k >= 0 && m_board.m_handSlots[s][0]) {
        // Swapping the faces puts the winning tile in slot 0, and the sort then starts at 1 to
        // keep it there.
        std::swap(m_board.m_handSlots[s][k]->m_tile, m_board.m_handSlots[s][0]->m_tile);
        SortTileRange(m_board.m_handSlots[s], 1, n - 1);
    } else {
        SortTileRange(m_board.m_handSlots[s], 0, n - 1);
    }
    const int slots = std::min(m_board.GetHandSlotCount(), kHandSlots);
    for (int j = 0; j < slots; ++j)
        if (m_board.m_handSlots[s][j]) m_board.m_handSlots[s][j]->m_faceShown = 1;
    for (int j = 0; j < n && j < kHandSlots; ++j)
        if (m_board.m_handSlots[s][j]) LayDownFields(m_board.m_handSlots[s][j], s, j, m_board.GetHandSize());
}

// Slot 0 stays empty until a draw. If the pool runs out, the slots not yet filled stay null.
void HandView::CreateHandTiles() {
    for (int s = 0; s < kSeats; ++s)
        for (CKwzpCardLayer*& t : m_board.m_handSlots[s]) {
            m_board.ReturnToPool(t);
            t = nullptr;
        }
    for (int s = 0; s < kSeats; ++s)
        for (int k = 1; k < m_board.GetHandSize() && k < kHandSlots; ++k) {
            CKwzpCardLayer* t = m_board.TakeFreeTile();
            if (!t) return;
            t->m_place = PLACE_HAND;
            t->m_standing = 1;
            t->m_seat = s;
            t->m_index = k;
            t->m_groupSize = m_board.GetHandSize();
            m_board.m_handSlots[s][k] = t;
        }
}

void HandView::ShowDealtSeat(int seat) {
    m_board.Sound().PlayBoardSound("SndThrow");
    RefreshSeatTiles(seat);
}
