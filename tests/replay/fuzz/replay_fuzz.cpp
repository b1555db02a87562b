// Fuzz entry for the replay reader: the bytes are loaded as a table file and as a match file, and
// every record, block and the snapshot of what loads is read to its last byte. Built as a
// libFuzzer target with clang (KWZP_FUZZ=ON) and run over tests/data/replay/corpus by the unit
// tests in every build.
#include <cstddef>
#include <cstdint>
#include <string>

#include "replay/replay_format.h"

// Answers how many of the two layouts loaded the bytes.
int KwzpFuzzReplay(const uint8_t* data, size_t size) {
    int loaded = 0;
    for (ReplayKind kind : {ReplayKind::Table, ReplayKind::Match}) {
        ReplayImage image;
        std::string error, warning;
        if (image.Load(kind, data, size, "kwzp", 3, 1, &error, &warning) != ReplayRefusal::None) {
            if (image.IsLoaded() || error.empty()) __builtin_trap();
            continue;
        }
        ++loaded;
        const ReplayLayout& L = LayoutOf(kind);
        const uint8_t* end = image.Bytes().data() + image.Bytes().size();
        volatile uint32_t sum = 0;
        auto touch = [&](const uint8_t* p, size_t n) {
            if (n && (p < image.Bytes().data() || p + n > end)) __builtin_trap();
            for (size_t i = 0; i < n; ++i) sum = sum + p[i];
        };
        touch(image.TableBlock(), L.tableBlockBytes);
        for (uint32_t i = 0; i < image.PlayerCount(); ++i) touch(image.PlayerBlock(i), L.playerBlockBytes);
        for (uint32_t i = 0; i < image.RecordCount(); ++i) touch(image.Record(i).data, image.Record(i).length);
        if (image.HasSnapshot()) touch(image.Snapshot().data, image.Snapshot().length);
    }
    return loaded;
}

#ifdef KWZP_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KwzpFuzzReplay(data, size);
    return 0;
}
#endif
