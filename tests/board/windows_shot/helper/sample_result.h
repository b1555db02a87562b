// The round result the screenshot programs show: a sample record in the server's layout.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "board/kwzp_board.h"
#include "platform/bytes.h"

namespace shot {

// A round result: chair 2 wins on chair 0's discard with three fans, or (draw) nobody wins.
inline std::vector<uint8_t> SampleResultRecord(bool draw) {
    const size_t base = kwzp_record::RESULT_BASE_BYTES, rec = kwzp_record::FAN_RECORD_BYTES;
    std::vector<uint8_t> r(base + 4 * rec, 0);
    auto w = [&r](size_t byte, int32_t v) { plat::StoreLe32(r.data() + byte, static_cast<uint32_t>(v)); };
    const int32_t totals[4] = {-240, -80, 400, -80};
    for (int c = 0; c < 4; ++c) w(4 * (48 + c), draw ? 0 : totals[c]);
    w(4 * 23, 10);
    w(4 * 104, 1200);
    const char* names = "平胡|门前清|碰碰胡|清一色|杠上开花|海底捞月";
    std::memcpy(r.data() + kwzp_record::RS_FAN_NAMES_BYTE, names, std::strlen(names) + 1);
    w(4 * 145, 4);
    for (int c = 0; c < 4; ++c) w(base + rec * c, c);
    if (draw) {
        w(4 * 134, -1);
        w(4 * 140, 32);
        w(4 * 142, 32);
        return r;
    }
    w(4 * 129 + 8, 1);
    w(4 * 134, 2);
    w(4 * (140 + 2), 1);
    w(4 * (140 + 1), 32);
    w(4 * (56 + 2), 20);
    const size_t p = base + rec * 2;
    w(p + 4 * 39, 0);
    w(p + 4 * (3 + 1), 2);
    w(p + 4 * (3 + 2), 4);
    w(p + 4 * (3 + 3), -8);
    w(p + 4 * 35, 14);
    w(p + 4 * 36, 1);
    return r;
}

}  // namespace shot
