// The board's reading of the round's table snapshot: the table-tiles block (melds, discards,
// flowers by chair) and the check that a snapshot is safe to rebuild the table from. Every read
// is bounds-checked (a read outside the record answers 0).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum MeldGroup { MELD_PENG = 0, MELD_CHI = 1, MELD_EXPOSED_GANG = 2, MELD_CONCEALED_GANG = 3, MELD_ADDED_GANG = 4 };
constexpr int kMeldRecordsPerChair = 6;
constexpr int kMeldRecordWords = 7;
constexpr int kTableTileLists = 36;

// Byte offsets inside the table-tiles block.
namespace table_tiles {
constexpr size_t BLOCK = 196;        // inside the snapshot
constexpr size_t GROUP_BYTES = 688;  // 4 chairs x 168 bytes + 4 counts
constexpr size_t CHAIR_BYTES = 168;
constexpr size_t RECORD_BYTES = 28;
constexpr size_t COUNTS = 672;  // inside a group
constexpr size_t DISCARDS = 3440, DISCARD_COUNTS = 4016, FLOWERS = 4032, FLOWER_COUNTS = 4608;
constexpr size_t LIST_CHAIR_BYTES = 144;
}  // namespace table_tiles

class TableTilesView {
public:
    TableTilesView(const uint8_t* snapshot, size_t size) : m_data(snapshot), m_size(size) {}
    int32_t MeldCount(int group, int chair) const;
    int32_t MeldWord(int group, int chair, int record, int word) const;
    int32_t DiscardCount(int chair) const;
    int32_t Discard(int chair, int i) const;
    int32_t FlowerCount(int chair) const;
    int32_t Flower(int chair, int i) const;

private:
    int32_t Word(size_t byte) const;
    const uint8_t* m_data;
    size_t m_size;
};

// Empty when the snapshot may be restored, else what is wrong (for the log). wallSize: the wall
// positions in use; chairs: the chair count.
std::string CheckTableSnapshot(const uint8_t* snapshot, size_t size, int wallSize, int chairs);
