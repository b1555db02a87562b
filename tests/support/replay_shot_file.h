// The replay file the screenshot programs open: a table of four players and six records, five
// minutes of chat lines one a minute (they change nothing on the table).
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/bytes.h"
#include "replay/replay_format.h"

namespace shot {

inline std::vector<uint8_t> SampleReplayFile() {
    ReplayWriter w;
    ReplayHeaderFields f;
    f.appName = "kwzp";
    f.major = 3;
    f.minor = 1;
    f.userId = 1001;
    f.chair = 1;
    w.Start(ReplayKind::Table, f);
    uint8_t table[216] = {};
    plat::StoreLe32(table + 8, 4);
    w.AppendTableBlock(table, sizeof table);
    for (int c = 0; c < 4; ++c) {
        uint8_t player[192] = {};
        plat::StoreLe32(player, static_cast<uint32_t>(1000 + c));
        std::snprintf(reinterpret_cast<char*>(player + 28), 32, "player%d", c);
        w.AppendPlayerBlock(player, sizeof player);
    }
    const uint8_t line[64] = {};
    for (uint32_t i = 0; i < 6; ++i) w.AppendRecord(60000 * i, 211200, line, sizeof line);
    return w.Finish(0, 0);
}

}  // namespace shot
