// Fuzz entry for the readers of outside resource files: ".ovr" packs and Pps pictures.
// Built as a libFuzzer target with clang (KWZP_FUZZ=ON) and run over
// tests/data/engine/resources by the unit tests in every build.
#include "engine/graphics/ovr_pack.h"
#include "engine/graphics/pps_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Input: byte 0 picks the reader (odd: Pps, even: pack); the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t* body = data + 1;
    const size_t n = size - 1;
    if (data[0] & 1) {
        ImageDescriptor picture{};
        if (DecodePps(body, n, picture)) {
            if ((picture.flags & IMAGE_FLAG_PALETTE_BLOCK) && !(picture.flags & IMAGE_FLAG_PALETTE))
                std::free(picture.palette);
            FreeImageDescriptor(&picture);
        }
        return 0;
    }
    PackMemoryReader reader(body, n);
    if (!reader.IsOpen() || reader.GetRecordCount() == 0) return 0;
    uint32_t index = 0;
    reader.Rewind();
    do {
        std::free(reader.ReadEntryAlloc(index));
        const OvrPackRecord record = reader.Current();
        if (record.size < 64) {
            uint8_t buffer[64];
            reader.ReadEntry(index, buffer, sizeof buffer);
        }
        ++index;
    } while (reader.Next(index % 3 == 0 ? reader.Current().type : 0));
    return 0;
}
