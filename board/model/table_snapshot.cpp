/*
 * Reads the table-tiles block out of a raw snapshot and decides whether the snapshot can be turned
 * back into a table. The view's accessors turn a chair and an index into a byte offset, and one
 * private reader adds the block's start and fetches the word. The checker reads the header words
 * directly, then lays a view over the same bytes for melds, discards and flowers. It checks each
 * count before walking the list it governs and stops at the first mismatch. The view keeps just a
 * pointer and a size, so the buffer must outlive it.
 */
#include "board/model/table_snapshot.h"

#include "rules/gamedata/kwzp_game_data.h"

using namespace table_tiles;

int32_t TableTilesView::Word(size_t byte) const {
    return m_data ? kwzp_record::ReadWord(m_data, m_size, BLOCK + byte) : 0;
}

// The four counts follow the group's records: group 2, chair 1 is at 688 * 2 + 672 + 4 = 2052 in
// the block.
int32_t TableTilesView::MeldCount(int group, int chair) const {
    if (group < 0 || group > 4 || chair < 0 || chair > 3) return 0;
    return Word(GROUP_BYTES * group + COUNTS + 4 * chair);
}

// A bad index gives -1, while a read past the buffer gives 0, which is a valid tile. Group 1,
// chair 2, record 3, word 0 is at 688 + 336 + 84 = 1108.
int32_t TableTilesView::MeldWord(int group, int chair, int record, int word) const {
    if (group < 0 || group > 4 || chair < 0 || chair > 3 || record < 0 || record >= kMeldRecordsPerChair || word < 0 ||
        word >= kMeldRecordWords)
        return -1;
    return Word(GROUP_BYTES * group + CHAIR_BYTES * chair + RECORD_BYTES * record + 4 * word);
}

int32_t TableTilesView::DiscardCount(int chair) const {
    return chair < 0 || chair > 3 ? 0 : Word(DISCARD_COUNTS + 4 * chair);
}

int32_t TableTilesView::Discard(int chair, int i) const {
    if (chair < 0 || chair > 3 || i < 0 || i >= kTableTileLists) return -1;
    return Word(DISCARDS + LIST_CHAIR_BYTES * chair + 4 * i);
}

int32_t TableTilesView::FlowerCount(int chair) const {
    return chair < 0 || chair > 3 ? 0 : Word(FLOWER_COUNTS + 4 * chair);
}

int32_t TableTilesView::Flower(int chair, int i) const {
    if (chair < 0 || chair > 3 || i < 0 || i >= kTableTileLists) return -1;
    return Word(FLOWERS + LIST_CHAIR_BYTES * chair + 4 * i);
}

namespace {

bool TileOrNone(int32_t t) { return t == -1 || (t >= 0 && t < 152); }
bool Tile(int32_t t) { return t >= 0 && t < 152; }

}  // namespace

std::string CheckTableSnapshot(const uint8_t* s, size_t size, int wallSize, int chairs) {
    using namespace kwzp_record;
    // The size comes first because reads past the end answer 0, and 0 would pass most of the
    // checks below.
    if (!s || size < SNAPSHOT_BYTES) return "short snapshot";
    auto word = [&](int w) { return ReadWord(s, size, 4 * static_cast<size_t>(w)); };
    auto at = [&](size_t byte) { return ReadWord(s, size, byte); };
    auto chair = [&](int32_t c) { return c >= 0 && c < chairs; };
    auto pos = [&](int32_t p) { return p >= 0 && p < wallSize; };
    // The round counter is counted back by one for the score history.
    if (word(RI_ROUND) < 0) return "round number";
    if (!chair(word(RI_DEALER))) return "dealer chair";
    if (!chair(word(RI_CURRENT))) return "current chair";
    if (!pos(word(RI_DEAL_START))) return "wall start";
    if (!pos(word(RI_HEAD_POSITION))) return "wall head";
    const int32_t tail = word(RI_TAIL_COUNT);
    // A count may equal wallSize; a position must stay below it.
    if (tail < 0 || tail > wallSize) return "tail count";
    if (word(RI_JOKER_INDICATOR) != -1) {
        if (!Tile(word(RI_JOKER_INDICATOR))) return "joker indicator tile";
        if (!pos(word(RI_JOKER_POSITION))) return "joker indicator position";
    }
    if (!TileOrNone(word(RI_JOKER1)) || !TileOrNone(word(RI_JOKER2))) return "joker tile";
    if (at(SN_TAIL_POSITION) >= wallSize) return "face-down wall position";
    for (int c = 0; c < 4; ++c) {
        const int32_t n = at(SN_HAND_COUNTS + 4 * c);
        if (n < 0 || n > 14) return "hand count";
        // The winning tile is checked just for chairs whose out-kind is set; otherwise its value
        // is ignored.
        if (at(SN_OUT_KINDS + 4 * c) != 0 && !Tile(at(SN_WIN_TILES + 4 * c))) return "winning tile";
    }
    for (int i = 0; i < 32; ++i)
        if (!TileOrNone(at(SN_OWN_HAND + 4 * i))) return "own hand tile";
    const TableTilesView v(s, size);
    for (int g = 0; g < 5; ++g)
        for (int c = 0; c < 4; ++c) {
            const int32_t n = v.MeldCount(g, c);
            if (n < 0 || n > kMeldRecordsPerChair) return "meld count";
            // Peng and chi fill three tile words, the gangs four. Word 4 holds the source chair in
            // both cases.
            const int tiles = (g == MELD_PENG || g == MELD_CHI) ? 3 : 4;
            for (int r = 0; r < n; ++r) {
                for (int w = 0; w < tiles; ++w)
                    if (!Tile(v.MeldWord(g, c, r, w))) return "meld tile";
                if (!chair(v.MeldWord(g, c, r, 4))) return "meld source chair";
            }
        }
    for (int c = 0; c < 4; ++c) {
        const int32_t d = v.DiscardCount(c), f = v.FlowerCount(c);
        if (d < 0 || d > kTableTileLists) return "discard count";
        if (f < 0 || f > kTableTileLists) return "flower count";
        for (int i = 0; i < d; ++i)
            if (!TileOrNone(v.Discard(c, i))) return "discard tile";
        for (int i = 0; i < f; ++i)
            if (!TileOrNone(v.Flower(c, i))) return "flower tile";
    }
    for (int i = 0; i < 64; ++i)
        if (!TileOrNone(at(SN_KEEP_LIST + 4 * i))) return "forbidden tile";
    // Four chairs with 64 tile kinds each, in the layout SendDeclareThrow writes.
    for (int i = 0; i < 256; ++i) {
        const int32_t n = at(SN_CHECK_COUNTS + 4 * i);
        if (n < 0 || n > 4) return "revealed count";
    }
    return {};
}
