// Tile, wall, hand and meld queries of the mahjong table.
#include <algorithm>
#include <utility>

#include "rules/tables/mahjong_table.h"

// Uses the shape and value stored in the wall entry, without the callbacks. A result outside the
// count table becomes -1, so callers must test it before indexing. With a stride of 10, shape 2
// and value 5 would give 25.
int CMahjongTable::EntryIndex(const WallTile& entry) const {
    const int index = entry.shape * Stride() + entry.value;
    return index >= 0 && index < TILE_COUNTS_SIZE ? index : -1;
}

// Asks the callbacks through GetShape and GetValue and does not check the range; CountTilesByIndex
// does that itself before it counts.
int CMahjongTable::TileToIndex(int tile) { return GetShape(tile) * Stride() + GetValue(tile); }

int CMahjongTable::IndexToShape(int index, int substitute) {
    // The substitute tile stands in for the joker, so when asked for, its index is answered with
    // the shape of the first joker tile and not with its own.
    if (substitute && (m_ruleFlags & RULE_FLAG_SUBSTITUTE) && m_jokerTile1 >= 0 &&
        index == GetSubstituteIndex(m_jokerTile1, m_jokerTile2, m_ruleFlags))
        return TileToIndex(m_jokerTile1) / Stride();
    return ShapeOfIndex(index);
}

int CMahjongTable::GetShape(int tile) { return m_callbacks.shape(tile, m_ruleFlags); }
int CMahjongTable::GetValue(int tile) { return m_callbacks.value(tile, m_ruleFlags); }
int CMahjongTable::IsJoker(int tile) { return IsJokerTile(tile, m_jokerTile1, m_jokerTile2, m_ruleFlags); }
int CMahjongTable::IsFlower(int tile) {
    if (tile < 0) return 0;
    return IsFlowerTile(tile, m_jokerTile1, m_jokerTile2, m_ruleFlags);
}
int CMahjongTable::IsSameKind(int tileA, int tileB) { return ::IsSameKind(tileA, tileB, m_ruleFlags); }

// Looks an id up without scanning the wall. An answer of -1 does not prove the tile absent: the
// index may be unusable, so callers fall back to a scan.
int CMahjongTable::IndexedWallPosition(int tile) {
    if (tile < 0 || tile >= TILE_ID_COUNT) return -1;
    // A position that no longer holds its id tells of tiles exchanged without WallChanged: the
    // index is built again once.
    for (int pass = 0; pass < 2; ++pass) {
        if (!m_wallIndexed) {
            m_wallPositions.fill(-1);
            // Positions are stored as int16_t, so a longer wall cannot be indexed and is always
            // scanned.
            m_wallDistinct = m_wall.size() <= size_t(INT16_MAX);
            for (size_t i = 0; i < m_wall.size() && m_wallDistinct; ++i) {
                const int id = m_wall[i].tile;
                if (id < 0 || id >= TILE_ID_COUNT) continue;
                // An id found twice turns the index off, because one position cannot stand for two
                // entries. It stays off until m_wallIndexed is cleared again.
                if (m_wallPositions[size_t(id)] >= 0) m_wallDistinct = false;
                m_wallPositions[size_t(id)] = int16_t(i);
            }
            m_wallIndexed = true;
        }
        if (!m_wallDistinct) return -1;
        const int p = m_wallPositions[size_t(tile)];
        if (p < 0) return -1;
        // Checked on every use, so a stale position is never returned. The first mismatch forces a
        // rebuild, and the second pass answers from the new index.
        if (size_t(p) < m_wall.size() && m_wall[size_t(p)].tile == tile) return p;
        m_wallIndexed = false;
    }
    return -1;
}

// Gives the first position holding the id. The scan also covers ids outside the index range and
// walls with repeated ids.
int CMahjongTable::FindWallIndex(int tile) {
    const int p = IndexedWallPosition(tile);
    if (p >= 0) return p;
    for (size_t i = 0; i < m_wall.size(); ++i)
        if (m_wall[i].tile == tile) return static_cast<int>(i);
    return -1;
}

int CMahjongTable::GetWallTile(int position) { return ValidPosition(position) ? m_wall[position].tile : -1; }

int CMahjongTable::GetTileOwner(int tile) {
    const int i = FindWallIndex(tile);
    return i < 0 ? -1 : m_wall[i].owner;
}

int CMahjongTable::GetTileStatus(int tile) {
    const int i = FindWallIndex(tile);
    return i < 0 ? TILE_STATUS_ABSENT : m_wall[i].status;
}

// Checks owner and status with one lookup. A missing tile matches only owner -1 with the absent
// status, the same values GetTileOwner and GetTileStatus give for it.
bool CMahjongTable::WallTileIs(int tile, int owner, int status) {
    const int i = FindWallIndex(tile);
    if (i < 0) return owner == -1 && status == TILE_STATUS_ABSENT;
    return m_wall[size_t(i)].owner == owner && m_wall[size_t(i)].status == status;
}

// Returns the status that was replaced. The hand counts are not changed, so a tile leaving a hand
// also needs RemoveFromHand.
int CMahjongTable::SetTileStatus(int tile, int status) {
    // The one entry of the id.
    if (const int p = IndexedWallPosition(tile); p >= 0) return std::exchange(m_wall[size_t(p)].status, status);
    int replaced = 0;
    // Without an index, every entry with this id is changed. The answer is the old status of the
    // last one, or 0 when there was none.
    for (auto& entry : m_wall)
        if (entry.tile == tile) {
            replaced = entry.status;
            entry.status = status;
        }
    return replaced;
}

// Like SetTileStatus, this leaves the hand counts alone; MoveTileToChair changes owner and counts
// together.
int CMahjongTable::SetTileOwner(int tile, int chair) {
    if (const int p = IndexedWallPosition(tile); p >= 0) return std::exchange(m_wall[size_t(p)].owner, chair);
    int replaced = 0;
    for (auto& entry : m_wall)
        if (entry.tile == tile) {
            replaced = entry.owner;
            entry.owner = chair;
        }
    return replaced;
}

// Takes the first wall entry of that kind, whoever owns it and whatever its status.
int CMahjongTable::FindTileOfIndex(int index) {
    const int shape = index / Stride(), value = index % Stride();
    for (const auto& entry : m_wall)
        if (entry.shape == shape && entry.value == value) return entry.tile;
    return -1;
}

// Decided by the wall entry and not by the hand counts, so a tile that has been discarded or
// melded no longer qualifies.
int CMahjongTable::HoldsTile(int chair, int tile) {
    if (tile == -1) return 0;
    const int i = FindWallIndex(tile);
    return i >= 0 && m_wall[i].owner == chair && m_wall[i].status == TILE_IN_HAND;
}

// Entries of -1 are empty places and are skipped, but at least one real tile is required. If the
// chair holds 12 and 30, then {12, -1, 30} passes, while {12, 12, -1} fails for naming a tile
// twice.
int CMahjongTable::HoldsTiles(int chair, const int32_t* tiles, int n) {
    if (!tiles || n < 1) return 0;
    bool any = false;
    for (int i = 0; i < n; ++i) {
        if (tiles[i] >= 0) any = true;
        if (tiles[i] == -1) continue;
        for (int j = 0; j < i; ++j)
            if (tiles[j] == tiles[i]) return 0;
        if (!HoldsTile(chair, tiles[i])) return 0;
    }
    return any ? 1 : 0;
}

// Reads a fixed 64 entries, so a shorter list must be padded with -1 up to that size.
int CMahjongTable::HoldsTileList(int chair, const int32_t* tiles64) { return HoldsTiles(chair, tiles64, 64); }

// Lists the hand in wall order and pads the rest with -1. A hand larger than n is cut off, and the
// answer is then n.
int CMahjongTable::ListHandTiles(int chair, int32_t* out, int n) {
    if (!out || n < 1) return 0;
    std::fill(out, out + n, -1);
    if (chair < 0) return 0;
    int count = 0;
    for (const auto& entry : m_wall) {
        if (entry.owner != chair || entry.status != TILE_IN_HAND) continue;
        out[count++] = entry.tile;
        if (count >= n) break;
    }
    return count;
}

// First means first in wall order, not lowest in kind. MakeAutoDiscard discards this tile.
int CMahjongTable::GetFirstHandTile(int chair) {
    if (chair < 0) return -1;
    for (const auto& entry : m_wall)
        if (entry.owner == chair && entry.status == TILE_IN_HAND) return entry.tile;
    return -1;
}

int CMahjongTable::FindFlowerInHand(int chair) {
    if (chair < 0) return -1;
    for (const auto& entry : m_wall)
        if (entry.owner == chair && entry.status == TILE_IN_HAND && IsFlower(entry.tile)) return entry.tile;
    return -1;
}

// Sums the hand counts, while ListHandTiles reads the wall. The two agree only as long as each
// change of owner or status is matched in the counts.
int CMahjongTable::CountHandTiles(int chair) {
    const TileCounts* counts = HandCounts(chair);
    if (!counts) return 0;
    int sum = 0;
    for (int32_t n : *counts) sum += n;
    return sum;
}

// Raises only the count of the tile's kind; owner and status of the wall entry have to be set
// separately.
int CMahjongTable::AddWallTileToHand(int chair, int position) {
    if (!HandCounts(chair) || !ValidPosition(position)) return 0;
    const int index = EntryIndex(m_wall[position]);
    if (index < 0) return 0;
    ++m_handCounts[chair][index];
    return 1;
}

int CMahjongTable::RemoveWallTileFromHand(int chair, int position) {
    if (!HandCounts(chair) || !ValidPosition(position)) return 0;
    const int index = EntryIndex(m_wall[position]);
    // A kind already at zero is refused, so taking the same tile out twice cannot make a count
    // negative.
    if (index < 0 || m_handCounts[chair][index] <= 0) return 0;
    --m_handCounts[chair][index];
    return 1;
}

int CMahjongTable::AddToHand(int chair, int tile) { return AddWallTileToHand(chair, FindWallIndex(tile)); }
int CMahjongTable::RemoveFromHand(int chair, int tile) { return RemoveWallTileFromHand(chair, FindWallIndex(tile)); }

// All checks come before the first change, so a refused move leaves both hands as they were. A
// tile already with that chair, or not in a hand, is refused.
int CMahjongTable::MoveTileToChair(int tile, int chair) {
    if (!HandCounts(chair)) return 0;
    const int i = FindWallIndex(tile);
    if (i < 0) return 0;
    WallTile& entry = m_wall[i];
    if (entry.status != TILE_IN_HAND || entry.owner == chair) return 0;
    const int index = EntryIndex(entry);
    if (index < 0) return 0;
    // Must come before the owner is overwritten, as it reads the old one. A former owner without a
    // hand is skipped, and the tile is then only added.
    if (HandCounts(entry.owner)) --m_handCounts[entry.owner][index];
    entry.owner = chair;
    ++m_handCounts[chair][index];
    return 1;
}

int CMahjongTable::CountJokersInHand(int chair) {
    const TileCounts* counts = HandCounts(chair);
    if (!counts) return 0;
    int extra = 0;
    // The helper returns one joker count and hands back a second through extra; the hand's total
    // is their sum.
    const int first = CountJokersInCounts(*counts, m_jokerTile1, m_jokerTile2, m_ruleFlags, &extra);
    return first + extra;
}

int CMahjongTable::FindNextChairWithTiles(int chair) {
    if (!ValidChair(chair)) return -1;
    // The walk ends on coming back to the starting chair, which is itself never the answer, or
    // when no next chair exists.
    for (int c = GetNextChair(chair); c >= 0 && c != chair; c = GetNextChair(c))
        if (CountHandTiles(c) != 0) return c;
    return -1;
}

// Looks only at the first m_countLength kinds, and counts a kind once however many tiles it has.
// The variant ending in B does the same with m_countLengthB.
int CMahjongTable::CountKinds(const TileCounts& counts) {
    int kinds = 0;
    for (int i = 0; i < CountLen(m_countLength); ++i) kinds += counts[i] != 0;
    return kinds;
}

int CMahjongTable::CountKindsB(const TileCounts& counts) {
    int kinds = 0;
    for (int i = 0; i < CountLen(m_countLengthB); ++i) kinds += counts[i] != 0;
    return kinds;
}

// Adds up only the kinds inside the count length, whereas CountHandTiles covers the whole table.
int CMahjongTable::SumCounts(const TileCounts& counts) {
    int sum = 0;
    for (int i = 0; i < CountLen(m_countLength); ++i) sum += counts[i];
    return sum;
}

int CMahjongTable::SumCountsB(const TileCounts& counts) {
    int sum = 0;
    for (int i = 0; i < CountLen(m_countLengthB); ++i) sum += counts[i];
    return sum;
}

// Gives the lowest index in use, or -1 for an empty table; index 0 is a valid answer.
int CMahjongTable::FirstKind(const TileCounts& counts) {
    for (int i = 0; i < CountLen(m_countLength); ++i)
        if (counts[i] != 0) return i;
    return -1;
}

int CMahjongTable::FirstKindB(const TileCounts& counts) {
    for (int i = 0; i < CountLen(m_countLengthB); ++i)
        if (counts[i] != 0) return i;
    return -1;
}

// Adds to the counts it is given, so the caller clears them first for a fresh tally. Negative
// tiles and indexes outside the table are left out of the answer too.
int CMahjongTable::CountTilesByIndex(const int32_t* tiles, int n, TileCounts& counts) {
    int counted = 0;
    for (int i = 0; i < n; ++i) {
        if (tiles[i] < 0) continue;
        const int index = GetShape(tiles[i]) * Stride() + GetValue(tiles[i]);
        if (index < 0 || index >= TILE_COUNTS_SIZE) continue;
        ++counts[index];
        ++counted;
    }
    return counted;
}

// A count here only says whether a kind is wanted: a count of 1 with three such tiles in the list
// returns all three. The output is ordered by kind. It must not overlap the input, because it is
// filled with -1 first.
int CMahjongTable::PickTilesByCounts(const TileCounts& counts, const int32_t* tiles, int n, int32_t* out) {
    if (n < 1) return 0;
    std::fill(out, out + n, -1);
    int written = 0;
    for (int index = 0; index < CountLen(m_countLength); ++index) {
        if (counts[index] == 0) continue;
        for (int i = 0; i < n && written < n; ++i)
            if (tiles[i] >= 0 && TileToIndex(tiles[i]) == index) out[written++] = tiles[i];
    }
    return written;
}

// Here the counts are amounts, so a count of 2 takes at most two tiles. The output must have room
// for 64.
int CMahjongTable::TakeHandTilesByCounts(const TileCounts& counts, int32_t* out, int chair) {
    std::fill(out, out + 64, -1);
    // Tiles are marked as taken on a copy, so none is returned twice and the real wall stays
    // unchanged.
    std::vector<WallTile> copy = m_wall;
    int written = 0;
    for (int index = 0; index < CountLen(m_countLength); ++index) {
        for (int k = 0; k < counts[index] && written < 64; ++k) {
            const int tile = TakeTileOfIndex(copy, chair, index);
            // The hand has fewer tiles of this kind than asked for; go on with the next kind.
            if (tile == -1) break;
            out[written++] = tile;
        }
    }
    return written;
}

// Changing the status in the copy is what makes the next call for the same kind find a different
// tile.
int CMahjongTable::TakeTileOfIndex(std::vector<WallTile>& wallCopy, int chair, int index) {
    const int shape = index / Stride(), value = index % Stride();
    for (auto& entry : wallCopy) {
        if (entry.tile >= 0 && entry.owner == chair && entry.status == TILE_IN_HAND && entry.shape == shape &&
            entry.value == value) {
            entry.status = TILE_TAKEN;
            return entry.tile;
        }
    }
    return -1;
}

int CMahjongTable::CountUsedShapes(const int32_t* shapeCounters) {
    int used = 0;
    for (int s = 0; s < SHAPE_COUNTERS; ++s) used += shapeCounters[s] != 0;
    return used;
}

// Looks at all the meld lists of the chair, whichever kinds they hold.
int CMahjongTable::HasExposedMelds(int chair) {
    if (!ValidMeldChair(chair)) return 0;
    for (const auto& list : m_melds[chair])
        if (!list.empty()) return 1;
    return 0;
}

namespace {

// The first three tiles of the meld are exactly the given set (no -1 entries in the set).
bool FirstThreeMatch(const TableMeld& meld, const int32_t* tiles, int n) {
    int32_t want[3];
    int k = 0;
    for (int i = 0; i < n; ++i) {
        if (tiles[i] == -1) continue;
        // A fourth real tile means the set cannot be three tiles, so it never matches.
        if (k == 3) return false;
        want[k++] = tiles[i];
    }
    if (k != 3) return false;
    int32_t have[3] = {meld.tiles[0], meld.tiles[1], meld.tiles[2]};
    // Both sides are sorted, so a request may name the tiles in any order, although ExecutePeng
    // stores the claimed one last.
    std::sort(want, want + 3);
    std::sort(have, have + 3);
    return std::equal(want, want + 3, have);
}

bool HasDuplicates(const int32_t* tiles, int n) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            if (tiles[i] != -1 && tiles[i] == tiles[j]) return true;
    return false;
}

}  // namespace

int CMahjongTable::IsPengMeld(int chair, const int32_t* tiles, int n) {
    if (!ValidMeldChair(chair) || !tiles || HasDuplicates(tiles, n)) return 0;
    for (const auto& meld : m_melds[chair][MELDS_PENG])
        if (FirstThreeMatch(meld, tiles, n)) return 1;
    return 0;
}

// Returns straight after the erase, which leaves the iterator invalid; so at most one peng is
// removed.
int CMahjongTable::RemovePengMeld(int chair, const int32_t* tiles, int n) {
    if (!ValidMeldChair(chair) || !tiles) return 0;
    auto& list = m_melds[chair][MELDS_PENG];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (FirstThreeMatch(*it, tiles, n)) {
            list.erase(it);
            return 1;
        }
    }
    return 0;
}

// Each given tile must be among the four tiles of one and the same gang. Entries of -1 are
// ignored, so a list of nothing else matches any added gang.
int CMahjongTable::HasAddedGangWith(int chair, const int32_t* tiles, int n) {
    if (!ValidMeldChair(chair) || !tiles) return 0;
    for (const auto& meld : m_melds[chair][MELDS_ADDED_GANG]) {
        bool all = true;
        for (int i = 0; i < n && all; ++i)
            if (tiles[i] != -1) all = std::find(meld.tiles, meld.tiles + 4, tiles[i]) != meld.tiles + 4;
        if (all) return 1;
    }
    return 0;
}

int CMahjongTable::FindInList(const std::vector<int32_t>& list, int32_t value) {
    auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Clears the counters first and counts every filled slot of the record, while CountMeldShapes adds
// to what is there and counts a meld once.
void CMahjongTable::CountHuRecordShapes(const HuRecord& record, int substitute, int32_t* shapeCounters) {
    std::fill(shapeCounters, shapeCounters + SHAPE_COUNTERS, 0);
    // The clamp keeps a wrong meld count from reading past the record's array.
    const int melds = std::clamp(record.meldCount, 0, HU_RECORD_MAX_MELDS);
    for (int m = 0; m < melds; ++m) {
        for (int32_t index : record.melds[m].slots) {
            if (index <= 0) continue;
            const int shape = IndexToShape(index, substitute);
            if (shape >= 0 && shape < SHAPE_COUNTERS) ++shapeCounters[shape];
        }
    }
}

void CMahjongTable::CountMeldShapes(int chair, int substitute, int32_t* shapeCounters) {
    if (!ValidMeldChair(chair)) return;
    for (const auto& list : m_melds[chair]) {
        for (const auto& meld : list) {
            // The first tile stands for the whole meld. A meld without one is skipped.
            if (meld.tiles[0] < 0) continue;
            const int index = ::TileToIndex(meld.tiles[0], m_ruleFlags);
            if (index <= 0) continue;
            const int shape = IndexToShape(index, substitute);
            if (shape >= 0 && shape < SHAPE_COUNTERS) ++shapeCounters[shape];
        }
    }
}

// One tile that fails the test decides against the whole set. A chair without melds gets 0 and not
// a yes by default.
int CMahjongTable::AreMeldsTwoFiveEight(int chair) {
    if (!HasExposedMelds(chair)) return 0;
    for (const auto& list : m_melds[chair])
        for (const auto& meld : list)
            for (int32_t tile : meld.tiles)
                if (tile != -1 && !IsTwoFiveEight(::TileToIndex(tile, m_ruleFlags))) return 0;
    return 1;
}

int CMahjongTable::ClassifyExposedMelds(int chair) {
    if (!HasExposedMelds(chair)) return 0;
    // Has to start at zero, because CountMeldShapes only adds.
    int32_t counters[SHAPE_COUNTERS] = {};
    CountMeldShapes(chair, 0, counters);
    int kind = 0;
    // The two findings are added as separate bits: melds all of shape 3 give 1, melds that pass
    // AreMeldsTwoFiveEight give 2, and both together give 3.
    if (CountUsedShapes(counters) == 1 && counters[3] != 0) kind += 1;
    if (AreMeldsTwoFiveEight(chair)) kind += 2;
    // A value of its own for melds that fit neither case, so that callers can tell them from a
    // chair with no melds, which gives 0.
    return kind == 0 ? 0x10000000 : kind;
}
