// CMahjongTable: dice, the wall, dealing and the draws from its head and tail.
#include <algorithm>

#include <cstdlib>
#include <string>

#include "net/qfx_utils.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "rules/tables/frame_utils.h"
#include "rules/tables/mahjong_table.h"
#include "rules/tiles/meld_checks.h"

namespace {
// Brings a position into 0..w-1, negative ones included: with w = 136, -3 % 136 is -3 in C++, and
// adding 136 before the second % gives 133. A wall of no length gives 0 instead of a division by
// zero.
int Wrap(int64_t p, int w) { return w > 0 ? int(((p % w) + w) % w) : 0; }
}  // namespace

void CMahjongTable::OnRoundStarted() {
    RollDice(m_random, &m_dice[0], &m_dice[1], 0);
    if (m_ruleFlags & RULE_FLAG_SECOND_DICE)
        RollDice(m_random, &m_dice[2], &m_dice[3], 1);
    else
        m_dice[2] = m_dice[3] = 0;
}

// The steps depend on each other in this order: the deal start needs the dealer, the deal needs
// the wall, the start and the first receiver, and the joker tile is read from the wall at the
// indicator, which is itself counted from the deal start. The dice must be rolled before.
void CMahjongTable::ChooseDealer() {
    BuildWall();
    m_dealer = GetRandomChair();
    m_dealStart = GetDealStartPosition();
    m_firstReceiver = GetFirstReceiver();
    DealTiles();
    m_jokerIndicator = GetJokerIndicatorPosition();
    m_jokerTile1 = GetJokerTile();
    m_firstPlayer = GetFirstPlayer();
}

// Refuses no round: it counts the dealt tiles as drawn and puts the head just behind them. Four
// chairs of 13 make 53, the number DealTiles gives out, so a deal from position 48 leaves the head
// at 101.
int CMahjongTable::CanStartRound() {
    m_headCount = m_chairCount * GetHandSize() + 1;
    m_headPosition = Wrap(int64_t(m_dealStart) + m_headCount, m_wallSize);
    return 1;
}

int CMahjongTable::GetDealStartPosition() {
    const int n = m_chairCount, w = m_wallSize;
    if (n < 1 || w < 1) return 0;
    const int s = m_dice[0] + m_dice[1];
    const int64_t side = w / n;
    // With 4 chairs, 136 tiles, dice adding to 7 and dealer 1, a side is 34 and the start is (4 -
    // 3) * 34 + 14 + 34 = 82. Dealer 3 gives 150, which wraps to 14.
    return Wrap((n - s % n) * side + 2 * int64_t(s) + int64_t(m_dealer) * side, w);
}

int CMahjongTable::GetJokerIndicatorPosition() {
    if (!(m_ruleFlags & RULE_FLAG_JOKERS) || m_wallSize < 1) return -1;
    return Wrap(int64_t(m_dealStart) - 2 * (m_dice[0] + m_dice[1]) + m_wallSize, m_wallSize);
}

int CMahjongTable::GetJokerTile() {
    if (!(m_ruleFlags & RULE_FLAG_JOKERS) || m_jokerIndicator < 0) return -1;
    const int tile = GetWallTile(m_jokerIndicator);
    if (tile < 0) return -1;
    return (m_ruleFlags & RULE_FLAG_JOKER_NEXT) ? GetNextTileInCycle(tile) : tile;
}

int CMahjongTable::GetNextTileInCycle(int tile) {
    if (tile < 0 || tile >= TILE_WALL_COUNT) return -1;
    if (tile < 108) return tile % 36 == 35 ? tile - 35 : tile + 1;
    // Honours repeat every seven ids, and the wrap goes to the first group whatever group the tile
    // is in: 118 gives 10 % 7 = 3 and so 108.
    const int inGroup = (tile - 108) % 7;
    if (inGroup == 3) return 108;  // last wind -> first wind
    if (inGroup == 6) return 112;  // last dragon -> first dragon
    return tile + 1;
}

int CMahjongTable::BuildWall() {
    // A wall holds each tile id once: a second preparation without a reset starts afresh.
    m_wall.clear();
    WallChanged();
    std::vector<int32_t> order;
    ShuffleIndexes(m_random, order, m_wallSize, 0);
    return FillWall(order);
}

int CMahjongTable::FillWall(const std::vector<int32_t>& tiles) {
    for (int32_t tile : tiles) {
        WallTile entry;
        entry.tile = tile;
        entry.shape = GetShape(tile);
        entry.value = GetValue(tile);
        entry.status = TILE_IN_WALL;
        entry.owner = -1;
        entry.unused1 = -1;
        entry.unused2 = 0;
        m_wall.push_back(entry);
    }
    WallChanged();
    return int(tiles.size());
}

int CMahjongTable::GetHandSize() { return (m_ruleFlags & RULE_FLAG_SIXTEEN_TILES) ? 16 : 13; }

int CMahjongTable::DealTiles() {
    const int w = int(m_wall.size());
    if (w < 1 || !ValidChair(m_firstReceiver)) return 0;
    // give adds to the counts, so they must start from zero.
    for (auto& counts : m_handCounts) counts.fill(0);
    int p = Wrap(m_dealStart, w), dealt = 0;
    auto give = [&](int chair, int n) {
        for (int k = 0; k < n && ValidChair(chair); ++k) {
            WallTile& entry = m_wall[size_t(p)];
            entry.status = TILE_IN_HAND;
            entry.owner = chair;
            const int index = EntryIndex(entry);
            if (index >= 0 && chair < GAME_TABLE_MAX_CHAIRS) ++m_handCounts[chair][size_t(index)];
            p = (p + 1) % w;
            ++dealt;
        }
    };
    // Sixteen-tile hands take four rounds of four and one extra tile for the first receiver.
    // Otherwise three rounds leave twelve each; the first receiver then takes two and the others
    // one, which makes 14 and 13.
    const bool sixteen = GetHandSize() == 16;
    for (int round = 0; round < (sixteen ? 4 : 3); ++round) {
        int c = m_firstReceiver;
        for (int k = 0; k < m_chairCount && c >= 0; ++k, c = GetNextChair(c)) give(c, 4);
    }
    if (sixteen) {
        give(m_firstReceiver, 1);
        return dealt;
    }
    give(m_firstReceiver, 2);
    int c = GetNextChair(m_firstReceiver);
    for (int k = 1; k < m_chairCount && c >= 0; ++k, c = GetNextChair(c)) give(c, 1);
    return dealt;
}

int CMahjongTable::CheckWall() {
    int counts[TILE_COUNTS_SIZE] = {};
    for (const WallTile& entry : m_wall) {
        const int index = EntryIndex(entry);
        if (index >= 0) ++counts[index];
    }
    for (int i = 0; i < CountLen(m_countLength); ++i)
        if (i % Stride() != 0 && counts[i] != m_tileCopies) return 0;
    return 1;
}

int CMahjongTable::DrawFromHead(int chair) {
    // Cleared before the checks, so a refused draw resets these too.
    m_replacementChain = 0;
    ClearPendingGang();
    ClearClaimOptions();
    if (!ValidMeldChair(chair) || IsWallExhausted(chair)) return -1;
    const int w = int(m_wall.size());
    if (w < 1) return -1;
    int p = Wrap(m_headPosition, w);
    // The joker indicator stays where it lies: the head steps over it as over a tile out of the
    // wall (answering its position without the tile would stop the head there for good).
    p = TakeWallEntry(chair, p, m_jokerIndicator);
    if (p < 0) return -1;
    // The head moves on after a tile was given, so a failed draw leaves it in place. The answer is
    // a wall position, where DrawFromTail answers the tile id.
    ++m_headCount;
    m_headPosition = (p + 1) % w;
    return p;
}

int CMahjongTable::BurnHeadTile() {
    const int w = int(m_wall.size());
    if (w < 1) return -1;
    const int p = Wrap(m_headPosition, w);
    m_wall[size_t(p)].status = TILE_OUT_OF_PLAY;
    ++m_headCount;
    m_headPosition = (p + 1) % w;
    return m_headPosition;
}

int CMahjongTable::DrawFromTail(int chair) {
    if (!ValidMeldChair(chair) || IsTailExhausted(chair)) return -1;
    const int w = int(m_wall.size());
    if (w < 1) return -1;
    int skipped = 0;
    int p = NextTailDrawPosition(m_dealStart, m_jokerIndicator, w, &m_tailCount, &skipped);
    if (!ValidPosition(p)) return -1;
    // When the draw passed over the indicator, that tile goes out of play under the drawing chair
    // without entering its hand counts.
    if (m_wall[size_t(p)].status == TILE_IN_WALL && skipped && ValidPosition(m_jokerIndicator)) {
        m_wall[size_t(m_jokerIndicator)].status = TILE_OUT_OF_PLAY;
        m_wall[size_t(m_jokerIndicator)].owner = chair;
    }
    p = TakeWallEntry(chair, p);
    return p < 0 ? -1 : m_wall[size_t(p)].tile;
}

// p must be a valid wall position. The step is made once at most: if the next tile is gone or is
// the one to pass over, the draw fails and nothing changes.
int CMahjongTable::TakeWallEntry(int chair, int p, int passOver) {
    const int w = int(m_wall.size());
    if (m_wall[size_t(p)].status != TILE_IN_WALL || p == passOver) p = (p + 1) % w;
    WallTile& entry = m_wall[size_t(p)];
    // A tile that is already out of the wall is never given a second time.
    if (entry.tile < 0 || entry.status != TILE_IN_WALL || p == passOver) return -1;
    entry.status = TILE_IN_HAND;
    entry.owner = chair;
    const int index = EntryIndex(entry);
    if (index >= 0) ++m_handCounts[chair][size_t(index)];
    ++m_draws[chair];
    return p;
}

// Head and tail share one limit: 53 dealt tiles in a wall of 136 leave 83 for both ends together.
int CMahjongTable::IsWallExhausted(int) { return m_headCount + m_tailCount >= m_wallSize; }
int CMahjongTable::IsTailExhausted(int) { return m_headCount + m_tailCount >= m_wallSize; }

namespace {
std::string TestSettingsPath() { return plat::ProgramFolderText() + "test.ini"; }
}  // namespace

// With Made at 0 the wall is written to the test settings as ids with a | after each, such as
// 12|7|; otherwise the stored ids replace the tiles in place. Places beyond the stored list keep
// the ids they came with.
int CMahjongTable::RecordOrForceWall(std::vector<int32_t>& tiles) {
    const std::string file = TestSettingsPath();
    const size_t w = std::min(tiles.size(), size_t(std::max(m_wallSize, 0)));
    if (plat::ReadProfileInt("Card", "Made", 0, file) == 0) {
        std::string text;
        for (size_t i = 0; i < w; ++i) text += std::to_string(tiles[i]) + "|";
        plat::WriteProfileString("Card", "Total", text, file);
        return 1;
    }
    char text[4096];
    plat::GetProfileString("Card", "Total", "", text, sizeof text, file.c_str());
    char* fields[514];
    char* rest = nullptr;
    const int count = QfxSplitFields(text, fields, 514, &rest);
    for (size_t i = 0; i < w && int(i) < count; ++i) tiles[i] = int32_t(std::strtol(fields[i], nullptr, 10));
    return 1;
}

// When values are forced, a key missing from the file sets *value to 0. The answer 0 can also mean
// a missing key name or pointer.
int CMahjongTable::RecordOrForceValue(const char* key, int* value) {
    if (!key || !*key || !value) return 0;
    const std::string file = TestSettingsPath();
    if (plat::ReadProfileInt("Card", "Made", 0, file) == 0)
        plat::WriteProfileString("Card", key, std::to_string(*value), file);
    else
        *value = plat::ReadProfileInt("Card", key, 0, file);
    return *value;
}
