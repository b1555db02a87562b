// The round's information as the server sends it when a round starts (211040).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bytes.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace roundrec {

// Chair 0 deals, the own chair holds `own`, no jokers, nothing on the table yet.
inline std::vector<uint8_t> RoundStart(int32_t round, const std::vector<int32_t>& own) {
    using namespace kwzp_record;
    std::vector<uint8_t> b(COMPACT_BYTES, 0);
    auto set = [&b](size_t index, int32_t v) { plat::StoreLe32(b.data() + 4 * index, static_cast<uint32_t>(v)); };
    set(RI_ROUND, round);
    set(RI_BASE_SCORE, 1);
    set(RI_STATUS, 0x100);
    set(RI_DISCARD_WAIT, 15);
    set(RI_CLAIM_WAIT, 8);
    set(RI_DEAL_START, 20);
    set(RI_HEAD_POSITION, 73);
    for (int w : {RI_JOKER1, RI_JOKER2, RI_JOKER_INDICATOR}) set(static_cast<size_t>(w), -1);
    for (size_t c = 0; c < 4; ++c) set(49 + c, c == 0 ? 14 : 13);
    for (size_t i = 0; i < 32; ++i) set(53 + i, i < own.size() ? own[i] : -1);
    for (size_t i = 0; i < 144; ++i) set(85 + i, -1);
    for (size_t c = 0; c < 4; ++c) set(237 + c, -1);
    set(241, -1);
    set(242, -1);
    for (size_t i = 0; i < 64; ++i) set(259 + i, -1);
    return b;
}

}  // namespace roundrec
