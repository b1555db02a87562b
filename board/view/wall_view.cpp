// The wall: stacks of two along the four sides, mirrored from the round's wall positions.
#include <algorithm>

#include "board/view/wall_view.h"

#include "board/mahjong_board.h"
#include "net/qfx_log.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "rules/tables/kwzp_table.h"
#include "rules/tiles/meld_checks.h"

// A stack on each of four sides takes 8 tiles, so size / 8 is the common count, and leftover pairs
// go to chairs 0, 2 and 1 in that order. With 108 tiles the base is 13 and the rest 4, giving 14,
// 13, 14, 13 for chairs 0 to 3.
void WallView::GetWallStackCounts(int out[4]) {
    const int size = m_board.GetTileIdCount();
    const int base = size / 8, r = size % 8;
    for (int c = 0; c < 4; ++c) out[c] = base;
    if (r >= 2) ++out[0];
    if (r >= 4) ++out[2];
    if (r >= 6) ++out[1];
}

int WallView::GetWallSideStacks(int side) {
    int counts[4];
    GetWallStackCounts(counts);
    // Sides are relative to the own chair, counts are by chair: side 3 seen from chair 2 is chair
    // 1. The second modulo brings a negative sum back into 0 to 3.
    return counts[((side + m_board.MyChair()) % 4 + 4) % 4];
}

// Wall positions run through the chairs in order, two per stack. With 108 tiles chair 2 starts at
// 2 * 14 + 2 * 13 = 54.
int WallView::GetWallSideStart(int side) {
    int counts[4];
    GetWallStackCounts(counts);
    const int chair = ((side + m_board.MyChair()) % 4 + 4) % 4;
    int start = 0;
    for (int c = 0; c < chair; ++c) start += 2 * counts[c];
    return start;
}

void WallView::BuildWall() {
    // Only forgets the old pointers; sprites still filed here are not returned to the pool by
    // this.
    m_wall.fill(nullptr);
    for (int side = 0; side < 4; ++side) {
        const int n = GetWallSideStacks(side);
        const int start = GetWallSideStart(side);
        for (int i = 0; i < n; ++i) {
            const int pos = start + 2 * i;
            if (pos + 1 >= kWallEntries) return;
            CKwzpCardLayer* top = m_board.TakeFreeTile();
            if (!top) return;
            // Marked before the second take, since a sprite counts as free until its place
            // changes.
            top->m_place = PLACE_WALL;
            CKwzpCardLayer* low = m_board.TakeFreeTile();
            if (!low) {
                // A stack is filed whole or not at all, so the lone top tile is given up.
                top->Reset();
                return;
            }
            low->m_place = PLACE_WALL;
            // The even position is the upper tile of a stack and the odd one the lower.
            m_wall[pos] = top;
            m_wall[pos + 1] = low;
            static const int topDepth[4] = {1400, 1200, 1400, 1600};
            static const int lowDepth[4] = {1200, 1000, 1200, 1400};
            int dt = topDepth[side], dl = lowDepth[side];
            // Depth falls along side 0 and rises along side 2. Position 10 on side 0 gives 1390
            // and 1190; as pos stays below 168, less than the gap of 200, every top there keeps a
            // greater depth than every low tile of its side.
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
                m_board.ApplyTile(pair[j]);
            }
        }
    }
}

void WallView::ShowWall(int flag) {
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

WallView::WallView(CMahjongBoard& board) : m_board(board), m_tailStep(&NextTailDrawPosition) {}

void WallView::UpdateWall() { UpdateWallWith(m_tailStep, m_extraTailSteps); }

// Brings the wall in line with the round's positions by removing tiles only. Emptied entries are
// skipped, so it can run again as the round goes on, but a tile once removed returns only through
// BuildWall.
void WallView::UpdateWallWith(TailStep tailStep, int extraTailSteps) {
    CKwzpGameData* gd = m_board.GetGameData();
    if (!gd) return;
    const int size = std::min(m_board.GetTileIdCount(), kWallEntries);
    const int start = gd->GetDealStartPosition(), head = gd->GetHeadPosition(), tail = gd->GetTailCount();
    // The server's wall words are used only inside the wall: any other value leaves the wall whole.
    if (size <= 0 || start < 0 || start >= size || head < 0 || head >= size || tail < 0 || tail > size) {
        QfxLog("round wall words ignored: start %d, head %d, tail count %d", start, head, tail);
        return;
    }
    if (gd->HasJokerIndicatorTile()) {
        if (CKwzpCardLayer* t = WallTile(gd->GetJokerIndicatorPosition())) {
            t->m_faceShown = 1;
            t->m_tile = gd->GetJokerIndicatorTile();
            m_board.ApplyTile(t);
        }
    }
    // Both values carry over between steps: the step function advances counter, and the loop ends
    // when it equals tail. The guard bounds the loop should counter never get there.
    int counter = 0, flag = 0;
    for (int guard = 0; counter != tail && guard < size + extraTailSteps; ++guard) {
        const int pos = tailStep(start, gd->GetJokerIndicatorPosition(), size, &counter, &flag);
        if (CKwzpCardLayer* t = WallTile(pos)) {
            // The entry is cleared along with the return, so the wall keeps no pointer to a sprite
            // that may be reused elsewhere.
            m_wall[pos] = nullptr;
            m_board.ReturnToPool(t);
        }
    }
    // Walks from start round the end of the wall up to, but not including, head: size 108, start
    // 100 and head 5 clear 100 to 107 and 0 to 4. When head equals start there is no stop and the
    // whole ring is cleared.
    for (int i = 0; i < size; ++i) {
        const int pos = (start + i) % size;
        if (start != head && pos == head) break;
        if (CKwzpCardLayer* t = WallTile(pos)) {
            m_wall[pos] = nullptr;
            m_board.ReturnToPool(t);
        }
    }
}

// Refiles the wall's own sprite as slot 0 of the seat's hand instead of taking a new one. An empty
// position or invalid seat gives null and changes nothing.
CKwzpCardLayer* WallView::DrawFromWall(int seat, int position, int tile) {
    CKwzpCardLayer* t = WallTile(position);
    if (!t || !m_board.ValidSeat(seat)) return nullptr;
    t->m_present = 1;
    t->m_standing = 1;
    t->m_seat = seat;
    t->m_index = 0;
    t->m_groupSize = m_board.GetHandSize();
    t->m_place = PLACE_HAND;
    t->m_jokerMark = 0;
    if (m_board.HandTiles().IsHandFaceKnown(seat)) {
        t->m_faceShown = 1;
        t->m_tile = tile;
    } else {
        t->m_faceShown = 0;
        // For a hand whose face is not known the tile argument is dropped, so the sprite carries
        // no value.
        t->m_tile = kNoTile;
    }
    m_wall[position] = nullptr;
    // The object slot 0 referred to before is no longer on the table.
    if (CKwzpCardLayer* old = m_board.m_handSlots[seat][0]; old && old != t) m_board.ReturnToPool(old);
    m_board.m_handSlots[seat][0] = t;
    m_board.ApplyTile(t);
    return t;
}

void WallView::PrepareWall() {
    // Building comes first because ShowWall reaches only tiles already filed in m_wall.
    BuildWall();
    ShowWall(1);
    m_board.ClearRoundState();
}
