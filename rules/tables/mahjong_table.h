// CMahjongTable: the mahjong layer of the table: the wall, every chair's concealed hand as tile
// counts, the exposed melds, discards and flowers, jokers, claims and the score history.
// One thread at a time; this layer takes no lock. Every construction installs the six
// process-wide tile callbacks (the last table built sets them for all).
// Chairs are 0-based; a chair, wall position or tile id outside the table answers the failure
// value (-1, 0, or -999999 for a status) and changes nothing.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "rules/tables/game_table.h"
#include "rules/tiles/hu_tests.h"
#include "rules/tiles/tile_ids.h"

constexpr int TILE_WALL_COUNT = 136;  // tiles in this game's wall (ids 0..135)
constexpr int MAHJONG_CHAIRS = 4;     // chairs of the meld, discard, flower and claim fields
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

// Rule flag bits read by this layer (beyond the tile library's).
constexpr uint32_t RULE_FLAG_JOKER_NEXT = 0x2;
constexpr uint32_t RULE_FLAG_SIXTEEN_TILES = 0x10;
constexpr uint32_t RULE_FLAG_ROB_EXPOSED_GANG = 0x1000;
constexpr uint32_t RULE_FLAG_ROB_ADDED_GANG = 0x2000;
constexpr uint32_t RULE_FLAG_JOKER_DISCARD_LOCK = 0x20000;
constexpr uint32_t RULE_FLAG_MULTIPLE_WINNERS = 0x40000;
constexpr uint32_t RULE_FLAG_LIABILITY = 0x80000;

constexpr uint32_t TABLE_STATUS_REQUESTS_REFUSED = 0x1000000;
constexpr uint32_t TABLE_STATUS_EXPOSED_GANG_PENDING = 0x2000000;
constexpr uint32_t TABLE_STATUS_ADDED_GANG_PENDING = 0x4000000;
constexpr uint32_t TABLE_STATUS_PENDING_GANG_OTHER = 0x8000000;

// Result flags of the frame's result word that this layer sets or reads.
constexpr int32_t RESULT_FLAG_DRAWN = 0x2;
constexpr int32_t RESULT_FLAG_HU_ON_DISCARD = 0x1000000, RESULT_FLAG_SELF_DRAWN = 0x2000000,
                  RESULT_FLAG_ROBBED_GANG = 0x4000000, RESULT_FLAG_SEVERAL_WINNERS = 0x10000000;

// Word layouts of the mahjong layer's records (32-bit words; unnamed words are 0).
namespace mahjong_record {

// Round information (the compact record of this layer), 49 words.
constexpr int INFO_WORDS = 49;
constexpr int INFO_ROUND_ID = 0, INFO_ROUND = 8, INFO_BASE_SILVER = 9, INFO_BASE_SCORE = 10, INFO_DEALER = 11,
              INFO_DEALER_STREAK = 12, INFO_CURRENT = 13, INFO_STATUS = 14, INFO_SELF_DRAWN_MARK = 15,
              INFO_FIRST_RECEIVER = 16, INFO_FIRST_PLAYER = 17, INFO_DISCARD_WAIT = 18, INFO_RULE17 = 19,
              INFO_RULE18 = 20, INFO_ALL_HAVE_4 = 21, INFO_ALL_HAVE_4000 = 22, INFO_DICE = 23,
              INFO_CHAIR_WORD_FLAG = 27, INFO_CHI_ALLOWED = 28, INFO_FLAG_20000000 = 29, INFO_FLAG_40000000 = 30,
              INFO_FLAG_80000000 = 31, INFO_DEAL_START = 32, INFO_JOKER_POSITION = 33, INFO_JOKER1 = 34,
              INFO_JOKER2 = 35, INFO_JOKER_INDICATOR_TILE = 36, INFO_TAIL_COUNT = 37, INFO_HEAD_POSITION = 38,
              INFO_CLAIM_WAIT = 39, INFO_WORD40 = 40;

// Melds record, 1156 words: for each meld list k (peng, chi, exposed, concealed, added gang)
// a block at 172k of six 7-word melds per chair (at 42c) and the four counts at 172k + 168;
// then 36 discards and 36 flowers per chair with their counts.
constexpr int MELDS_WORDS = 1156;
constexpr int MELDS_LIST_BLOCK = 172, MELDS_CHAIR_BLOCK = 42, MELD_WORDS = 7, MELDS_PER_LIST = 6,
              MELDS_LIST_COUNTS = 168;
constexpr int MELDS_DISCARDS = 860, MELDS_DISCARD_COUNTS = 1004, MELDS_FLOWERS = 1008, MELDS_FLOWER_COUNTS = 1152,
              MELDS_TILE_SLOTS = 36;

// Snapshot, 2359 words.
constexpr int SNAPSHOT_WORDS = 2359;
constexpr int SNAP_TABLE = 0, SNAP_FRAME_VALUE3 = 1, SNAP_CHAIRS = 2, SNAP_RULE_FLAGS = 3, SNAP_CHAIR_EXTRA0 = 4,
              SNAP_RIGHTS = 12, SNAP_SETTLEMENT_FLAGS = 20, SNAP_ROUND_PARAMS = 23, SNAP_FIRST_ROUND_FLAG = 29,
              SNAP_ROUND = 30, SNAP_DEALER = 31, SNAP_GROUPS = 32, SNAP_DICE = 40, SNAP_STATUS = 44, SNAP_CURRENT = 45,
              SNAP_THINK_MS = 46, SNAP_EVENT_COUNTERS = 54, SNAP_FOLLOWING_WORDS = 62, SNAP_CHAIR_FLAGS = 70,
              SNAP_BASE_SCORE = 78, SNAP_BASE_SILVER = 79, SNAP_RESULT_FLAGS = 80, SNAP_THINK_ELAPSED = 81,
              SNAP_SEATS_VALUE = 82, SNAP_ANY_OPTION1 = 83, SNAP_RULES = 84, SNAP_VIEWER_WORDS = 99, SNAP_HANDS = 131,
              SNAP_HAND_SLOTS = 64, SNAP_BID_COUNT = 643, SNAP_BIDS = 644, SNAP_WINNING_BID = 868,
              SNAP_OPTION_WORDS = 875, SNAP_CHAIR_WORD_FLAG = 879, SNAP_CLAIM_OPTIONS = 885, SNAP_PENDING_GANG = 893,
              SNAP_JOKER_DISCARDS = 896, SNAP_JOKER_LOCK = 900, SNAP_CLAIM_COUNTS = 903, SNAP_MELDS = 951,
              SNAP_SCORE_HISTORY = 2107, SNAP_SCORE_TOTALS = 2347;

// Table status record, 1096 bytes: the frame's 22 words, then the score history and totals.
constexpr int STATUS_BYTES = 1096;
constexpr int STATUS_SCORE_HISTORY = 22, STATUS_SCORE_TOTALS = 262;

// Result record, 172 words (the frame's words 0..107 and these).
constexpr int RESULT_WORDS = 172;
constexpr int RESULT_FIRST_ROUND_ADD = 108, RESULT_EXPOSED_GANGS = 109, RESULT_CONCEALED_GANGS = 113,
              RESULT_ADDED_GANGS = 117, RESULT_FLOWERS = 121, RESULT_HU_VALUES = 125, RESULT_WINNERS = 129,
              RESULT_LOSER = 133, RESULT_FIRST_WINNER = 134, RESULT_WINNING_TILE = 135, RESULT_DEALER_STREAK = 136,
              RESULT_NEXT_DEALER = 137, RESULT_LIABLE_USER = 138, RESULT_WINNER_COUNT = 139;

// Request records: the words the table reads.
constexpr int REQ_CHAIR = 3, REQ_SOURCE = 4, REQ_TILE = 5, REQ_HAND_TILES = 6, REQ_GANG_KIND = 9, REQ_PASSED_UNTIL = 11;
constexpr int REQ_MIN_WORDS = 10;
constexpr int REQ_HU_KIND = 6, REQ_ROBBED_KIND = 7, REQ_BID_PASS = 4, REQ_BID_VALUE = 5;
constexpr int DISCARD_AUTO = 20, DISCARD_COUNT = 25, DISCARD_TILES = 26, DISCARD_SLOTS = 64;
constexpr int DISCARD_WORDS = DISCARD_TILES + DISCARD_SLOTS;

}  // namespace mahjong_record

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
    // GetTileOwner(tile) == owner && GetTileStatus(tile) == status, from one walk of the wall.
    bool WallTileIs(int tile, int owner, int status);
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

    // ---- round preparation: wall, dice, dealing and draws ----
    // The round start's steps: dice, the wall and the deal, the head of the wall.
    void OnRoundStarted() override;
    void ChooseDealer() override;
    int CanStartRound() override;
    virtual int GetDealStartPosition();
    virtual int GetJokerIndicatorPosition();
    virtual int GetJokerTile();
    virtual int GetFirstReceiver() { return m_dealer; }
    virtual int GetFirstPlayer() { return m_dealer; }
    // Empties the wall and fills it with the tile ids 0..W-1 in random order.
    virtual int BuildWall();
    // Appends one wall entry per tile id; answers how many.
    virtual int FillWall(const std::vector<int32_t>& tiles);
    virtual int GetHandSize();
    // Deals every hand from the deal start (the hands are emptied first); answers the tiles dealt.
    virtual int DealTiles();
    virtual int CheckWall();
    // The id of the next kind in the tile's cycle (9 -> 1, last wind -> first wind, last dragon
    // -> first dragon); -1 for a tile outside 0..135.
    virtual int GetNextTileInCycle(int tile);
    // Wall positions answered, -1 when there is nothing to draw.
    virtual int DrawFromHead(int chair);
    virtual int BurnHeadTile();
    // The tile id drawn, -1 when there is nothing to draw.
    virtual int DrawFromTail(int chair);
    // Test facility over "test.ini" beside the program (section "Card"): with "Made" 0 the
    // wall list's first W entries ("Total") or the value are written, otherwise read back into
    // the list (as far as the fields and the list go) or the value. Answer 1 / the value.
    virtual int RecordOrForceWall(std::vector<int32_t>& tiles);
    virtual int RecordOrForceValue(const char* key, int* value);
    virtual int IsWallExhausted(int chair);
    virtual int IsTailExhausted(int chair);

    // ---- turn states and claims (those the draws and gangs use) ----
    void MarkPlaying() override;
    // Answer the status word.
    virtual uint32_t EnterTurnAfterReplacement(int chair);
    // Answers the current chair after the move.
    virtual int GiveTurnAfterReplacement(int chair);
    virtual int SkipsTurnAfterReplacement(int /*chair*/) { return 0; }
    virtual int ClearPendingGang();
    virtual int ClearClaimOptions();
    // Requests: `words` is the record's length; a record shorter than its words, or a chair
    // outside the table, changes nothing and answers 0.
    virtual int ExecuteConcealedGang(const int32_t* request, int words);
    // Word 3 the chair, word 4 the flower: it is laid out and the chair takes the replacement
    // turn; answers 0.
    virtual int ExecuteFlower(const int32_t* request, int words);
    // A tail draw for the chair, then the flower laid out; answers the tile drawn (-1 none).
    virtual int ReplaceFlower(int chair, int flower);
    virtual int OnFlowerDone(const int32_t* /*request*/, int /*words*/) { return 0; }
    // Time-outs measured from the current chair's think time (milliseconds).
    virtual int IsClaimTimedOut(int chair, uint32_t* elapsed);
    virtual int IsDiscardTimedOut(int chair);
    // Seating: the first receiver (a random chair here) and the first player (the dealer).
    int SetupSeats(const int32_t* record, int words) override;
    virtual int ChooseFirstReceiver(const int32_t* record, int words);
    virtual int ChooseFirstPlayer(const int32_t* /*record*/, int /*words*/) { return m_dealer; }
    // Hooks at the end of the matching execution; this layer answers 0.
    virtual int OnExposedGangDone(const int32_t* /*request*/, int /*words*/) { return 0; }
    virtual int OnConcealedGangDone(const int32_t* /*request*/, int /*words*/) { return 0; }
    virtual int OnAddedGangDone(const int32_t* /*request*/, int /*words*/) { return 0; }
    // Result records of RESULT_WORDS or more words (`words` is their length). The next dealer
    // (the record's next-dealer word); a record too short for it answers the dealer.
    virtual int ChooseNextDealer(const int32_t* record, int words);
    virtual int UpdateDealerStreak(const int32_t* record, int words);
    // The next dealer of the result record (SetupSeats makes it the dealer); the frame's random
    // chair for a record too short to name one.
    int GetRandomChairFor(const int32_t* record, int words) override;
    int GetFirstRoundFlag(const int32_t* record, int words) override;

    // ---- turn flow, discards, claims and hu resolution ----
    // Turn states answer the status word; turn moves the current chair.
    virtual uint32_t EnterClaimWindow();
    virtual uint32_t EnterOwnTurn();
    virtual uint32_t EnterTurnAfterPeng(int chair);
    virtual uint32_t EnterTurnAfterChi(int chair);
    virtual int PassTurnToNext();
    virtual int RestartTurn() { return m_currentChair; }
    virtual int GiveTurnAfterPeng(int chair);
    virtual int GiveTurnAfterChi(int chair);
    virtual int EndBidding();
    virtual int AssignDealerGroups();
    virtual int IsStatusBit200Clear() { return (m_status & 0x200) == 0; }
    virtual int IsRequestOpen() { return (m_status & TABLE_STATUS_REQUESTS_REFUSED) == 0; }
    virtual int IsRequestOpenB() { return (m_status & TABLE_STATUS_REQUESTS_REFUSED) == 0; }
    virtual int ClearResultFlags() {
        m_resultKind = 0;
        return 0;
    }
    virtual int ReservedHook1() { return 1; }
    virtual int ReservedHook2() { return 1; }
    virtual int ReservedHook3() { return 1; }
    // A chair passing on the claim window (this game: CKwzpTable::PassClaim).
    virtual int PassClaim(int /*chair*/, int /*x*/) { return 0; }
    virtual int ReservedHook5() { return 0; }
    virtual int ReservedHook6() { return 0; }
    // The frame's start, then the chair-word flag.
    int StartRound(int* outChair, const RoundStartValues& values) override;
    // Discard requests hold DISCARD_WORDS words: word 25 the count, 26.. the tiles.
    virtual int MakeAutoDiscard(int32_t* request, int words);
    // The chair's tiles (the first is the discard); n entries, -1 empty. Answers 1, 0 refused.
    virtual int DiscardTiles(int chair, const int32_t* tiles, int n);
    virtual int OnJokerDiscarded(int chair);
    virtual int OnTileDiscarded(int chair);
    virtual int IsSoleClaimer(int chair, int discarder);
    virtual int CanResolveClaim(int chair);
    virtual int IsHuPendingElsewhere(const int32_t* request, int words);
    virtual int IsClaimPendingElsewhere(const int32_t* request, int words);
    // Validations answer 1 when the request may be carried out, else 0.
    virtual int ValidatePengRequest(const int32_t* request, int words);
    virtual int ValidateChiRequest(const int32_t* request, int words);
    virtual int ValidateExposedGangRequest(const int32_t* request, int words);
    virtual int ValidateConcealedGangRequest(const int32_t* request, int words);
    virtual int ValidateAddedGangRequest(const int32_t* request, int words);
    virtual int ValidateGangRequest(const int32_t* request, int words);
    virtual int ValidateFlowerRequest(const int32_t* request, int words);
    // The request is in/out: a derived layer may change its hu kind.
    virtual int ValidateHuRequest(int32_t* request, int words);
    virtual int ValidateRobExposedGang(int chair, int source, int tile);
    virtual int ValidateRobAddedGang(int chair, int source, int tile);
    virtual int ValidateHuOnDiscard(int chair, int source, int tile);
    virtual int ValidateSelfDrawnHu(int chair, int source, int tile);
    // Executions answer 0.
    virtual int ExecutePeng(const int32_t* request, int words);
    virtual int ExecuteChi(const int32_t* request, int words);
    virtual int ExecuteExposedGang(const int32_t* request, int words);
    virtual int ExecuteAddedGang(const int32_t* request, int words);
    virtual int OnPengDone(const int32_t* /*request*/, int /*words*/) { return 0; }
    virtual int OnChiDone(const int32_t* /*request*/, int /*words*/) { return 0; }
    virtual int RecordPendingGang(const int32_t* request, int words);
    // out: words 0..3 chair, source, tile, gang kind; 4 + c the robbing result of chair c
    // (outWords >= 8). Answers the number of possible robbers.
    virtual int FindRobbers(const int32_t* request, int words, int32_t* out, int outWords);
    virtual int CanBeRobbed(const int32_t* request, int words);
    virtual int CanBeRobbedSinceGang(const int32_t* request, int words);
    // Answers the number of winners; their hu values and records are kept.
    virtual int ExecuteHu(const int32_t* request, int words);
    virtual int ResolveRobExposedGang(int chair, int source, int tile);
    virtual int ResolveRobAddedGang(int chair, int source, int tile);
    virtual int ResolveHuOnDiscard(int chair, int discarder, int tile);
    virtual int ResolveSelfDrawnHu(int chair, int x, int tile);
    // A bid request (word 3 chair, 4 pass flag, 5 value); *done = 1 when the bidding ended.
    virtual int OnBid(const int32_t* request, int words, int* done);

    // ---- claim and hu tests ----
    virtual int TestSelfDrawnHu(int chair, int tile);
    virtual int TestHu(int chair, int tile, HuRecord* record, uint32_t mode);
    virtual int TestHuForChair(int chair, int tile, HuRecord* record, uint32_t mode);
    virtual int EvaluateBestHu(int chair, int tile, HuRecord* record, uint32_t mode);
    // Runs the fan checks that the option word enables on the record; this layer has no fan
    // value and answers 0.
    virtual int CollectFans(int chair, int tile, HuRecord* record, uint32_t mode);
    // Claim tests on the chair's counts: RULE_RESULT_* or 0 (0 for a chair outside 0..3).
    virtual int TestPeng(int chair, int tile);
    // kind 1 exposed gang on a discard, 2 added gang (a peng of the kind), 4 concealed gang.
    virtual int TestGang(int chair, int tile, int kind);
    virtual int HasPengOfTile(int chair, int tile);
    virtual int TestChi(int chair, int tile);
    virtual int TestFlower(int chair, int tile);
    // What the chair may do with the tile among `wanted` (peng 1, gang 2, chi 4, hu 8).
    virtual int GetClaimOptions(int chair, int tile, HuRecord* record, uint32_t wanted);
    // 0 while requests are refused; else copies the counts to out and answers 1.
    virtual int CopyCountsIfOpen(int chair, const TileCounts& counts, int a, int b, TileCounts* out);
    // The fan checks: each sets its bit in the record's word 0 when it applies and answers it
    // (CheckJokerLock: bit 0x2 of word 1), else 0.
    virtual int CheckHeavenlyHand(int chair, int tile, HuRecord* record, uint32_t mode);
    virtual int CheckEarthlyHand(int chair, int tile, HuRecord* record, uint32_t mode);
    virtual int CheckDealerWin(int chair, int tile, HuRecord* record, uint32_t mode);
    virtual int CheckAllTriplets(int chair, int tile, HuRecord* record, uint32_t mode);
    virtual int CheckPureOneSuit(int chair, int tile, HuRecord* record, uint32_t mode);
    virtual int CheckOneSuitWithHonours(int chair, int tile, HuRecord* record, uint32_t mode);
    virtual int CheckAllHonours(int chair, int tile, HuRecord* record, uint32_t mode);
    virtual int CheckNoJoker(int chair, int tile, HuRecord* record, uint32_t mode);
    virtual int CheckNaturalJokers(int chair, int tile, HuRecord* record, uint32_t mode);
    virtual int CheckThreeJokers(int chair, int tile, HuRecord* record, uint32_t mode);
    virtual int CheckFourJokers(int chair, int tile, HuRecord* record, uint32_t mode);
    virtual int CheckWinAfterReplacement(int chair, int tile, HuRecord* record, uint32_t mode);
    virtual int CheckSingleTileLeft(int chair, int tile, HuRecord* record, uint32_t mode);
    virtual int CheckLastTile(int chair, int tile, HuRecord* record, uint32_t mode);
    virtual int CheckJokerLock(int chair, int tile, HuRecord* record, uint32_t mode);
    virtual int CheckConcealedHand(int chair, int tile, HuRecord* record, uint32_t mode);
    virtual int CheckAllClaimedOnDiscard(int chair, int tile, HuRecord* record, uint32_t mode);

    // ---- round records and settlement ----
    // Builders answer the bytes (or words, as said) written, 0 when the buffer is too small.
    virtual int BuildRoundInfo(int32_t* out, int words);
    int GetExtraRecordSize() override { return mahjong_record::INFO_WORDS * 4; }
    int BuildExtraRecord(void* buffer, int size) override;
    // MELDS_WORDS words; answers the words written.
    virtual int BuildMeldsRecord(int32_t* out, int words);
    int GetSnapshotSize() override { return mahjong_record::SNAPSHOT_WORDS * 4; }
    int BuildSnapshot(void* buffer, int size) override { return BuildSnapshot(buffer, size, -1, 1); }
    // A viewer outside the table (or hide set) sees no hand.
    virtual int BuildSnapshot(void* buffer, int size, int viewer, int hide);
    int GetStatusRecordSize() override { return mahjong_record::STATUS_BYTES; }
    int BuildStatusRecord(void* buffer, int size) override;
    int GetResultRecordSize() override { return mahjong_record::RESULT_WORDS * 4; }
    // `result` holds GetResultRecordSize() bytes.
    int BuildResult(int32_t* result, int x, int chair) override;
    virtual int ComputeResultFlags(int chair);
    virtual int GetHuReplyCode(int chair);
    int FillRoundScores(const int32_t* record, int x, int chair, int32_t* out8) override;
    virtual int ComputeHuScores(const int32_t* /*record*/, int /*x*/, int /*chair*/, int32_t* /*out8*/) { return 0; }
    virtual int FinishRoundScores(const int32_t* /*record*/, int /*x*/, int /*chair*/, int32_t* /*out8*/) { return 1; }
    // The liable chair (-1 none); its user's word 1 goes to the result record's liable word.
    virtual int ApplyLiability(const int32_t* record, int x, int chair, int32_t* deltas);
    int IsOnWinningSide(const int32_t* record, int x, int chair) override;
    int OnPlayersListed(const int32_t* record, int x, int32_t* scores, int32_t* silver) override;
    int32_t Negate(int32_t) override { return -8; }
    void ApplyResult(const int32_t* result) override;

    // Read access for owners and tests.
    const std::vector<WallTile>& Wall() const { return m_wall; }
    // Null for a chair outside 0..7.
    const TileCounts* HandCounts(int chair) const;
    int32_t JokerTile1() const { return m_jokerTile1; }
    int32_t JokerTile2() const { return m_jokerTile2; }
    void SetJokerTiles(int32_t joker1, int32_t joker2) {
        m_jokerTile1 = joker1;
        m_jokerTile2 = joker2;
    }
    int32_t WinningBid() const { return m_winningBid; }
    int32_t ClaimOptionsOf(int chair) const { return chair >= 0 && chair < MAHJONG_CHAIRS ? m_claimOptions[chair] : 0; }
    // Empty for a chair outside 0..3 or a list outside the five.
    const std::vector<int32_t>& Discards(int chair) const {
        static const std::vector<int32_t> none;
        return ValidMeldChair(chair) ? m_discards[chair] : none;
    }
    const std::vector<TableMeld>& Melds(int chair, int list) const {
        static const std::vector<TableMeld> none;
        return ValidMeldChair(chair) && list >= 0 && list < MELD_LIST_COUNT ? m_melds[chair][list] : none;
    }
    int32_t WinnerCount() const { return m_winnerCount; }
    int32_t FirstWinner() const { return m_firstWinner; }
    int32_t TailCount() const { return m_tailCount; }
    int32_t HeadCount() const { return m_headCount; }
    int32_t DealerStreak() const { return m_dealerStreak; }

protected:
    bool ValidMeldChair(int chair) const { return chair >= 0 && chair < MAHJONG_CHAIRS && chair < m_chairCount; }
    bool ValidPosition(int position) const { return position >= 0 && position < static_cast<int>(m_wall.size()); }
    int Stride() const { return m_indexStride > 0 ? m_indexStride : TILE_INDEX_STRIDE; }
    // IndexToShape(index, 0): the rules' own loops read it without a virtual call.
    int ShapeOfIndex(int index) const { return index / Stride(); }
    int CountLen(int length) const { return length < 0 ? 0 : (length > TILE_COUNTS_SIZE ? TILE_COUNTS_SIZE : length); }
    // Counts index of a wall entry; -1 when it falls outside the count array.
    int EntryIndex(const WallTile& entry) const;
    // Gives the chair the wall entry at position p (in range), or the next one when p has left
    // the wall or is `passOver`; answers the position taken, -1 when that one is out too.
    int TakeWallEntry(int chair, int p, int passOver = -1);
    // The valid chair's counts as the hu tests see them: less the tile when a self-drawn tile
    // is already in the hand.
    TileCounts HandBeforeTile(int chair, int tile, uint32_t mode);
    // ExecuteFlower with `chainStep` added to the replacement chain.
    int LayFlower(const int32_t* request, int words, int chainStep);

    int32_t m_dice[4] = {};
    // Rule numbers 8-14, 16, 18, 17, 19-21.
    int32_t m_wallSize, m_tileCopies, m_rule10, m_rule11, m_countLength, m_indexStride, m_countLengthB;
    int32_t m_discardWaitSeconds, m_rule18, m_rule17, m_highBid, m_lowBid, m_defaultBid;
    int32_t m_firstReceiver = -1;
    int32_t m_firstPlayer = -1;
    std::vector<WallTile> m_wall;
    // Whoever changes the wall's tile ids (not their status or owner) calls this.
    void WallChanged() { m_wallIndexed = false; }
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
    // The table's own tile callbacks (nulls filled with this game's functions).
    TileCallbacks m_callbacks;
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
    // Word 1 of the user record at the chair ApplyLiability made liable (0 none), for the
    // result record that the settlement is building.
    int32_t m_liableUserWord = 0;

private:
    // The wall position of each tile id, while the wall holds every id once: the lookups by id
    // need not walk the wall. Built on first use after a change (WallChanged).
    int IndexedWallPosition(int tile);
    std::array<int16_t, TILE_ID_COUNT> m_wallPositions{};
    bool m_wallIndexed = false;
    bool m_wallDistinct = false;
};
