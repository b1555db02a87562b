// CMahjongTable: the mahjong layer of the table: the wall, every chair's concealed hand as tile
// counts, the exposed melds, discards and flowers, jokers, claims and the score history.
// One thread at a time; this layer takes no lock. Every construction installs the six
// process-wide tile callbacks (the last table built sets them for all).
// Chairs are 0-based; a chair, wall position or tile id outside the table answers the failure
// value (-1, 0, or -999999 for a status) and changes nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "rules/game_table.h"
#include "rules/hu_tests.h"
#include "rules/tile_ids.h"

constexpr int TILE_WALL_COUNT = 136;   // tiles in this game's wall (ids 0..135)
constexpr int MAHJONG_CHAIRS = 4;       // chairs of the meld, discard, flower and claim fields
constexpr int MELD_LIST_COUNT = 5;
constexpr int BID_SLOTS = 32;
constexpr int SCORE_HISTORY_ROUNDS = 30;
constexpr int SHAPE_COUNTERS = 5;
constexpr int32_t TILE_STATUS_ABSENT = -999999;

// Meld lists of a chair.
enum MeldList { MELDS_PENG = 0, MELDS_CHI, MELDS_EXPOSED_GANG, MELDS_CONCEALED_GANG, MELDS_ADDED_GANG };

// Tile status values of a wall entry.
constexpr int32_t TILE_IN_WALL = 0;
constexpr int32_t TILE_IN_HAND = 1;
constexpr int32_t TILE_OUT_OF_PLAY = -1;
constexpr int32_t TILE_TAKEN = -2;
constexpr int32_t TILE_PENG_OWN = 10;
constexpr int32_t TILE_PENG_CLAIMED = 30;
constexpr int32_t TILE_CHI_OWN = 14;
constexpr int32_t TILE_CHI_CLAIMED = 34;
constexpr int32_t TILE_GANG_OWN = 12;
constexpr int32_t TILE_GANG_CLAIMED = 32;
constexpr int32_t TILE_FLOWER_LAID = 16;

// Status bits this layer adds to the frame's status word.
constexpr uint32_t TABLE_STATUS_AFTER_CHI = 0x20;
constexpr uint32_t TABLE_STATUS_AFTER_PENG = 0x40;
constexpr uint32_t TABLE_STATUS_AFTER_REPLACEMENT = 0x80;
constexpr uint32_t TABLE_STATUS_OWN_TURN = 0x100;
constexpr uint32_t TABLE_STATUS_CLAIM_WINDOW = 0x400;

struct WallTile {
    int32_t tile = -1;
    int32_t shape = -1;
    int32_t value = 0;
    int32_t status = TILE_IN_WALL;
    int32_t owner = -1;
    int32_t unused1 = -1;
    int32_t unused2 = 0;
};

struct TableMeld {
    int32_t tiles[4] = {-1, -1, -1, -1};
    int32_t source = -1;
    int32_t unused1 = 0;
    int32_t unused2 = 0;
};

struct BidEntry {
    int32_t chair = 0;
    int32_t pass = 0;
    int32_t value = 0;
    int32_t unused[4] = {};
};

// The 31 construction values; MahjongTableParams{} holds this game's.
struct MahjongTableParams {
    int32_t roomId = -1;
    int32_t tableId = -1;
    int32_t levelScale = 1;
    int32_t chairCount = 4;
    uint32_t ruleFlags = RULE_FLAGS_DEFAULT;
    int32_t frameValue6 = 0;
    int32_t frameValue7 = 3;
    int32_t wallSize = TILE_WALL_COUNT;
    int32_t tileCopies = 4;
    int32_t rule10 = 32;
    int32_t rule11 = 0;
    int32_t countLength = 49;
    int32_t indexStride = TILE_INDEX_STRIDE;
    int32_t countLengthB = 49;
    int32_t rule15 = 0;
    int32_t discardWaitSeconds = 15;
    int32_t rule17 = 0x7FFFFFFF;
    int32_t rule18 = 2;
    int32_t highBid = 400;
    int32_t lowBid = 0;
    int32_t defaultBid = 100;
    int32_t claimWaitSeconds = 10;
    int32_t rule23 = 100;
    int32_t huKinds = static_cast<int32_t>(HU_KINDS_DEFAULT);
    int32_t optionWord2 = 0;
    TileCallbacks callbacks = DefaultTileCallbacks();
};

class CMahjongTable : public CGameTable {
public:
    explicit CMahjongTable(const MahjongTableParams& params = MahjongTableParams{});
    ~CMahjongTable() override;

    void Reset(int full) override;
    int ResetRound() override;

    // Board-facing.
    virtual int TileToIndex(int tile);
    virtual int IndexToShape(int index, int substitute);

    // Tile attributes.
    virtual int GetShape(int tile);
    virtual int GetValue(int tile);
    virtual int IsJoker(int tile);
    virtual int IsFlower(int tile);
    virtual int IsSameKind(int tileA, int tileB);

    // Wall lookups (the first entry of a tile id counts).
    virtual int FindWallIndex(int tile);
    virtual int GetWallTile(int position);
    virtual int GetTileOwner(int tile);
    virtual int GetTileStatus(int tile);
    virtual int SetTileStatus(int tile, int status);
    virtual int SetTileOwner(int tile, int chair);
    virtual int FindTileOfIndex(int index);
    virtual int HoldsTile(int chair, int tile);
    virtual int HoldsTiles(int chair, const int32_t* tiles, int n);
    virtual int HoldsTileList(int chair, const int32_t* tiles64);
    virtual int ListHandTiles(int chair, int32_t* out, int n);
    virtual int GetFirstHandTile(int chair);
    virtual int FindFlowerInHand(int chair);

    // Hand counts.
    virtual int CountHandTiles(int chair);
    virtual int AddWallTileToHand(int chair, int position);
    virtual int RemoveWallTileFromHand(int chair, int position);
    virtual int AddToHand(int chair, int tile);
    virtual int RemoveFromHand(int chair, int tile);
    virtual int MoveTileToChair(int tile, int chair);
    virtual int CountJokersInHand(int chair);
    virtual int FindNextChairWithTiles(int chair);

    // Count arrays given by the caller; the scans stop at rule numbers 12 (length) and 14 (B).
    virtual int CountKinds(const TileCounts& counts);
    virtual int CountKindsB(const TileCounts& counts);
    virtual int SumCounts(const TileCounts& counts);
    virtual int SumCountsB(const TileCounts& counts);
    virtual int FirstKind(const TileCounts& counts);
    virtual int FirstKindB(const TileCounts& counts);
    virtual int CountTilesByIndex(const int32_t* tiles, int n, TileCounts& counts);
    virtual int PickTilesByCounts(const TileCounts& counts, const int32_t* tiles, int n, int32_t* out);
    // out holds 64 entries.
    virtual int TakeHandTilesByCounts(const TileCounts& counts, int32_t* out, int chair);
    virtual int TakeTileOfIndex(std::vector<WallTile>& wallCopy, int chair, int index);
    virtual int CountUsedShapes(const int32_t* shapeCounters);

    // Melds.
    virtual int HasExposedMelds(int chair);
    virtual int IsPengMeld(int chair, const int32_t* tiles, int n);
    virtual int RemovePengMeld(int chair, const int32_t* tiles, int n);
    virtual int HasAddedGangWith(int chair, const int32_t* tiles, int n);
    virtual int FindInList(const std::vector<int32_t>& list, int32_t value);
    virtual void CountHuRecordShapes(const HuRecord& record, int substitute, int32_t* shapeCounters);
    virtual void CountMeldShapes(int chair, int substitute, int32_t* shapeCounters);
    virtual int AreMeldsTwoFiveEight(int chair);
    virtual int ClassifyExposedMelds(int chair);

    // Read access for owners and tests.
    const std::vector<WallTile>& Wall() const { return m_wall; }
    // Null for a chair outside 0..7.
    const TileCounts* HandCounts(int chair) const;
    int32_t JokerTile1() const { return m_jokerTile1; }
    int32_t JokerTile2() const { return m_jokerTile2; }
    void SetJokerTiles(int32_t joker1, int32_t joker2) { m_jokerTile1 = joker1; m_jokerTile2 = joker2; }
    int32_t WinningBid() const { return m_winningBid; }
    int32_t DealerStreak() const { return m_dealerStreak; }

protected:
    bool ValidMeldChair(int chair) const { return chair >= 0 && chair < MAHJONG_CHAIRS && chair < m_chairCount; }
    bool ValidPosition(int position) const { return position >= 0 && position < static_cast<int>(m_wall.size()); }
    int Stride() const { return m_indexStride > 0 ? m_indexStride : TILE_INDEX_STRIDE; }
    int CountLen(int length) const { return length < 0 ? 0 : (length > TILE_COUNTS_SIZE ? TILE_COUNTS_SIZE : length); }
    // Counts index of a wall entry; -1 when it falls outside the count array.
    int EntryIndex(const WallTile& entry) const;

    int32_t m_dice[4] = {};
    // Rule numbers 8-14, 16, 18, 17, 19-21.
    int32_t m_wallSize, m_tileCopies, m_rule10, m_rule11, m_countLength, m_indexStride, m_countLengthB;
    int32_t m_discardWaitSeconds, m_rule18, m_rule17, m_highBid, m_lowBid, m_defaultBid;
    int32_t m_firstReceiver = -1;
    int32_t m_firstPlayer = -1;
    std::vector<WallTile> m_wall;
    TileCounts m_handCounts[GAME_TABLE_MAX_CHAIRS] = {};
    int32_t m_bidCount = 0;
    BidEntry m_bids[BID_SLOTS] = {};
    int32_t m_winningBid = 0;
    int32_t m_dealStart = 0;
    int32_t m_jokerIndicator = -1;
    int32_t m_jokerTile1 = -1;
    uint32_t m_lastDiscardTick = 0;
    int32_t m_snapshotWord = 0;
    // Rule numbers 22-25.
    int32_t m_claimWaitSeconds, m_rule23, m_huKinds, m_optionWord2;
    int32_t m_zeroWords[2] = {};
    int32_t m_chairWordFlag = 0;
    int32_t m_dealerStreak = 1;
    int32_t m_jokerTile2 = -1;
    int32_t m_headCount = 0;
    int32_t m_tailCount = 0;
    int32_t m_headPosition = 0;
    int32_t m_claimOptions[MAHJONG_CHAIRS] = {};
    int32_t m_claimMarks[MAHJONG_CHAIRS] = {};
    int32_t m_pendingGangTile = -1, m_pendingGangMaker = -1, m_pendingGangSource = -1;
    int32_t m_jokerDiscards[MAHJONG_CHAIRS] = {};
    int32_t m_jokerLockChair = -1;
    int32_t m_jokerLockCount = 0;
    int32_t m_replacementChain = 0;
    uint32_t m_pendingGangTick = 0;
    std::vector<TableMeld> m_melds[MAHJONG_CHAIRS][MELD_LIST_COUNT];
    std::vector<int32_t> m_discards[MAHJONG_CHAIRS];
    std::vector<int32_t> m_flowers[MAHJONG_CHAIRS];
    // Pengs, chis and exposed gangs made by chair c on tiles of chair s, at [s][c].
    int32_t m_pengCounts[MAHJONG_CHAIRS][MAHJONG_CHAIRS] = {};
    int32_t m_chiCounts[MAHJONG_CHAIRS][MAHJONG_CHAIRS] = {};
    int32_t m_gangCounts[MAHJONG_CHAIRS][MAHJONG_CHAIRS] = {};
    int32_t m_draws[MAHJONG_CHAIRS] = {};
    int32_t m_huValues[MAHJONG_CHAIRS] = {};
    HuRecord m_huRecords[MAHJONG_CHAIRS] = {};
    int32_t m_loser = -1;
    int32_t m_firstWinner = -1;
    int32_t m_winnerCount = 0;
    int32_t m_winningTile = -1;
    int32_t m_scoreHistory[GAME_TABLE_MAX_CHAIRS][SCORE_HISTORY_ROUNDS] = {};
    int32_t m_scoreTotals[GAME_TABLE_MAX_CHAIRS] = {};
};
