// What a player sees of a replay's table, seat by seat, as one text two tables compare by.
#pragma once
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/kwzp_board.h"
#include "board/view/clock_view.h"
#include "engine/core/picture_entity.h"

namespace replaytest {

// The turn pointer's direction as drawn (2 x seat; -1 while it is hidden).
inline int PointerView(CKwzpBoard* board) {
    PictureEntity* hand = board->Clock().ClockHand();
    return hand && hand->IsActive() ? static_cast<int>(hand->GetCurrentFrame()) : -1;
}

// The standing tiles (-1 a back), the melds' tiles with their kind, the laid-down tiles, the
// discards, the wall's count and the turn pointer.
inline std::string TableView(CKwzpBoard* board) {
    std::vector<int32_t> standing[4], laid[4], discards[4];
    std::vector<std::pair<int32_t, int>> melds[4];
    int wall = 0;
    for (CKwzpCardLayer* t : board->Pool()) {
        if (!t || !t->m_present || t->m_seat < 0 || t->m_seat > 3) continue;
        const size_t seat = static_cast<size_t>(t->m_seat);
        const int32_t face = t->m_faceShown ? t->m_tile : -1;
        if (t->m_place == PLACE_WALL) {
            ++wall;
        } else if (t->m_place == PLACE_HAND && t->m_standing) {
            standing[seat].push_back(face);
        } else if (t->m_place == PLACE_HAND && t->m_meldKind > 0) {
            melds[seat].push_back({face, t->m_meldKind});
        } else if (t->m_place == PLACE_LAID_DOWN) {
            laid[seat].push_back(face);
        } else if (t->m_place == PLACE_DISCARD || t->m_place == PLACE_THROWN) {
            discards[seat].push_back(face);
        }
    }
    std::ostringstream out;
    out << "wall " << wall << "\n";
    for (size_t s = 0; s < 4; ++s) {
        std::sort(standing[s].begin(), standing[s].end());
        std::sort(melds[s].begin(), melds[s].end());
        std::sort(discards[s].begin(), discards[s].end());
        std::sort(laid[s].begin(), laid[s].end());
        out << "seat " << s << " standing";
        for (int32_t t : standing[s]) out << ' ' << t;
        out << " | melds";
        for (const auto& [t, k] : melds[s]) out << ' ' << t << '/' << k;
        out << " | laid down";
        for (int32_t t : laid[s]) out << ' ' << t;
        out << " | discards";
        for (int32_t t : discards[s]) out << ' ' << t;
        out << "\n";
    }
    out << "pointer " << PointerView(board) << "\n";
    return out.str();
}

}  // namespace replaytest
