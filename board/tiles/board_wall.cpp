// The wall: stacks of two along the four sides, mirrored from the round's wall positions.
#include <algorithm>

#include "board/kwzp_board.h"
#include "net/qfx_log.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "rules/tables/kwzp_table.h"
#include "rules/tiles/meld_checks.h"

// Keeps m_wall in step with the round: BuildWall fills it with stacks of two, ShowWall shows or
// hides them, and UpdateWallWith takes out what has been drawn from either end. An entry's
// position runs through the chairs in order, with the upper tile of a stack at the even position
// and the lower one after it. A tile leaving the wall has its entry cleared, whether it goes to a
// hand or back to the pool.
void CMahjongBoard::GetWallStackCounts(int out[4]) {
    const int size = GetTileIdCount();
    const int base = size / 8, r = size % 8;
    for (int c = 0; c < 4; ++c) out[c] = base;
    // The stacks left over go to chairs 0, 2 and 1 in that order. For 108 tiles the base is 13 and
    // the remainder 4, which gives 14, 13, 14, 13: 54 stacks.
    if (r >= 2) ++out[0];
    if (r >= 4) ++out[2];
    if (r >= 6) ++out[1];
}

int CMahjongBoard::GetWallSideStacks(int side) {
    int counts[4];
    GetWallStackCounts(counts);
    // Turns a side as seen on screen into a chair. Adding 4 before the second remainder keeps the
    // index in range for a negative chair.
    return counts[((side + MyChair()) % 4 + 4) % 4];
}

int CMahjongBoard::GetWallSideStart(int side) {
    int counts[4];
    GetWallStackCounts(counts);
    const int chair = ((side + MyChair()) % 4 + 4) % 4;
    int start = 0;
    // Two positions per stack: with 108 tiles chair 2 starts at 2 * (14 + 13) = 54.
    for (int c = 0; c < chair; ++c) start += 2 * counts[c];
    return start;
}

void CMahjongBoard::BuildWall() {
    m_wall.fill(nullptr);
    for (int side = 0; side < 4; ++side) {
        const int n = GetWallSideStacks(side);
        const int start = GetWallSideStart(side);
        for (int i = 0; i < n; ++i) {
            const int pos = start + 2 * i;
            if (pos + 1 >= kWallEntries) return;
            CKwzpCardLayer* top = TakeFreeTile();
            if (!top) return;
            top->m_place = PLACE_WALL;
            CKwzpCardLayer* low = TakeFreeTile();
            if (!low) {
                // Half a stack is not kept: the upper tile goes back to its reset state and the
                // wall ends at the last full pair.
                top->Reset();
                return;
            }
            low->m_place = PLACE_WALL;
            m_wall[pos] = top;
            m_wall[pos + 1] = low;
            static const int topDepth[4] = {1400, 1200, 1400, 1600};
            static const int lowDepth[4] = {1200, 1000, 1200, 1400};
            // The upper tile lies 200 above the lower one. Along side 0 depth falls with the
            // position and along side 2 it rises: position 10 on side 0 gives 1390 and 1190.
            int dt = topDepth[side], dl = lowDepth[side];
            if (side == 0) {
                dt -= pos;
                dl -= pos;
            } else if (side == 2) {
                dt += pos;
                dl += pos;
            }
            CKwzpCardLayer* pair[2] = {top, low};
            for (int j = 0; j < 2; ++j) {
                pair[j]->m_seat = side;
                pair[j]->m_groupSize = 2 * n;
                pair[j]->m_index = 2 * i + j;
                pair[j]->m_depth = static_cast<uint32_t>(j == 0 ? dt : dl);
                ApplyTile(pair[j]);
            }
        }
    }
}

void CMahjongBoard::ShowWall(int flag) {
    for (CKwzpCardLayer* t : m_wall) {
        if (!t) continue;
        t->m_present = flag;
        if (flag)
            t->Activate();
        else
            t->Deactivate();
        t->Refresh();
    }
}

void CMahjongBoard::UpdateWall() {
    // The mahjong layer's tail steps over the joker indicator; this game's replaces it.
    UpdateWallWith(&NextTailDrawPosition, 0);
}

void CKwzpBoard::UpdateWall() { UpdateWallWith(&TailDrawPosition, 1); }

void CMahjongBoard::UpdateWallWith(TailStep tailStep, int extraTailSteps) {
    CKwzpGameData* gd = GetGameData();
    if (!gd) return;
    const int size = std::min(GetTileIdCount(), kWallEntries);
    const int start = gd->GetDealStartPosition(), head = gd->GetHeadPosition(), tail = gd->GetTailCount();
    // The server's wall words are used only inside the wall: any other value leaves the wall whole.
    if (size <= 0 || start < 0 || start >= size || head < 0 || head >= size || tail < 0 || tail > size) {
        QfxLog("round wall words ignored: start %d, head %d, tail count %d", start, head, tail);
        return;
    }
    // Turned up before tiles are removed, so the indicator is already face up if it stays in the
    // wall.
    if (gd->HasJokerIndicatorTile()) {
        if (CKwzpCardLayer* t = WallTile(gd->GetJokerIndicatorPosition())) {
            t->m_faceShown = 1;
            t->m_tile = gd->GetJokerIndicatorTile();
            ApplyTile(t);
        }
    }
    int counter = 0, flag = 0;
    // The step function advances the counter; the guard ends the loop should it fail to reach the
    // tail count.
    for (int guard = 0; counter != tail && guard < size + extraTailSteps; ++guard) {
        const int pos = tailStep(start, gd->GetJokerIndicatorPosition(), size, &counter, &flag);
        if (CKwzpCardLayer* t = WallTile(pos)) {
            m_wall[pos] = nullptr;
            ReturnToPool(t);
        }
    }
    // Clears from the deal start up to, but not including, the head, wrapping at the end: size
    // 108, start 100 and head 4 remove 100 to 107 and 0 to 3. If start equals head there is no
    // stop, and the full circle is cleared.
    for (int i = 0; i < size; ++i) {
        const int pos = (start + i) % size;
        if (start != head && pos == head) break;
        if (CKwzpCardLayer* t = WallTile(pos)) {
            m_wall[pos] = nullptr;
            ReturnToPool(t);
        }
    }
}

CKwzpCardLayer* CMahjongBoard::DrawFromWall(int seat, int position, int tile) {
    CKwzpCardLayer* t = WallTile(position);
    if (!t || !ValidSeat(seat)) return nullptr;
    t->m_present = 1;
    t->m_standing = 1;
    t->m_seat = seat;
    t->m_index = 0;
    t->m_groupSize = GetHandSize();
    t->m_place = PLACE_HAND;
    t->m_jokerMark = 0;
    // The id is stored only when the seat's hand is already known; otherwise the tile stays face
    // down with no id, whatever was passed in.
    if (IsHandFaceKnown(seat)) {
        t->m_faceShown = 1;
        t->m_tile = tile;
    } else {
        t->m_faceShown = 0;
        t->m_tile = kNoTile;
    }
    m_wall[position] = nullptr;
    // The object slot 0 referred to before is no longer on the table.
    if (CKwzpCardLayer* old = m_handSlots[seat][0]; old && old != t) ReturnToPool(old);
    m_handSlots[seat][0] = t;
    ApplyTile(t);
    return t;
}

CKwzpCardLayer* CKwzpBoard::DrawFromWall(int seat, int position, int tile) {
    return CMahjongBoard::DrawFromWall(seat, position, tile);
}

void CMahjongBoard::PrepareWall() {
    // Must come first, as ShowWall works on the entries built here.
    BuildWall();
    ShowWall(1);
    ClearRoundState();
}
