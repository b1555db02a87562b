// The replay file the screenshot programs open: a table of four players and six records, five
// minutes of chat lines one a minute (they change nothing on the table); the replay tests start
// their files the same way.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/bytes.h"
#include "replay/replay_format.h"

namespace shot {

// Starts a table replay: its header (user 1001 at `chair`), a table of four players and their
// blocks (users 1000 to 1003 named "player0" to "player3", or by `names`).
inline void StartTableReplay(ReplayWriter& w, int chair, const char* appName = "kwzp", int minor = 1,
                             const char* const* names = nullptr) {
    ReplayHeaderFields f;
    f.appName = appName;
    f.major = 3;
    f.minor = minor;
    f.userId = 1001;
    f.chair = chair;
    w.Start(ReplayKind::Table, f);
    uint8_t table[216] = {};
    plat::StoreLe32(table + 8, 4);
    w.AppendTableBlock(table, sizeof table);
    for (int c = 0; c < 4; ++c) {
        uint8_t player[192] = {};
        plat::StoreLe32(player, static_cast<uint32_t>(1000 + c));
        if (names)
            std::snprintf(reinterpret_cast<char*>(player + 28), 32, "%s", names[c]);
        else
            std::snprintf(reinterpret_cast<char*>(player + 28), 32, "player%d", c);
        w.AppendPlayerBlock(player, sizeof player);
    }
}

inline std::vector<uint8_t> SampleReplayFile() {
    ReplayWriter w;
    StartTableReplay(w, 1);
    const uint8_t line[64] = {};
    for (uint32_t i = 0; i < 6; ++i) w.AppendRecord(60000 * i, 211200, line, sizeof line);
    return w.Finish(0, 0);
}

}  // namespace shot
