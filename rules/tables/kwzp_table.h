// CKwzpTable: this game's table. On the client it is built for one hand evaluation (the board
// fills hands, jokers and the m_external* and gate fields, calls the waiting-tile scans and
// drops it); the same class carries the server-side round state, scoring in fan units and the
// records for the clients. One thread at a time; building one installs the tile callbacks.
// Chairs outside 0..3 answer the failure value (0, or -1 for a chair or a position).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rules/tiles/hu_tests.h"
#include "rules/tables/mahjong_table.h"

struct CountsSummary;

// ---- fans ----
constexpr int KWZP_FAN_COUNT = 32;
struct KwzpFan {
    const char* name;  // GBK
    int32_t points;
};
extern const KwzpFan kKwzpFans[KWZP_FAN_COUNT];
enum KwzpFanNumber {
    FAN_XIAO_HU = 0,
    FAN_QI_DUI = 1,
    FAN_LONG_QI_DUI = 2,
    FAN_DAI_GEN = 3,
    FAN_GANG_SHANG_HUA = 4,
    FAN_GANG_SHANG_PAO = 5,
    FAN_TIAN_HU = 6,
    FAN_DI_HU = 7,
    FAN_GANG = 8,
    FAN_KA = 9,
    FAN_BIAN = 10,
    FAN_DIAO = 11,
    FAN_MING_GUI = 12,
    FAN_AN_GUI = 13,
    FAN_SHOU_BA_YI = 14,
    FAN_TIAN_JIAO = 15,
    FAN_FENG_QI_DUI = 16,
    FAN_WEI_DING_YI = 17,
    FAN_QUE_MEN = 18,
    FAN_DIAO_WANG = 19,
    FAN_KOU_DA_JIANG = 20,
    FAN_LOU_SHANG_LOU = 21,
    FAN_YI_TIAO_LONG = 22,
    FAN_HONG_FENG = 23,
    FAN_HEI_FENG = 24,
    FAN_GAN_SE = 25,
    FAN_ZHUANG_JIA_HU = 26,
    FAN_WANG_BAO = 27,
    FAN_ZI_MO = 28,
};

// Hu-mode bit of the waiting-tile scans (the tile is only tried, not in the hand).
constexpr uint32_t HU_MODE_SCAN = 0x20;
// One tile id of each kind, in the order the scans try them.
constexpr int WAIT_CANDIDATE_COUNT = 34;
extern const int32_t WAIT_CANDIDATES[WAIT_CANDIDATE_COUNT];
// The decomposition search gives up beyond this many nested calls.
constexpr int SEARCH_CALL_LIMIT = 10000;
constexpr int SEARCH_STOP = 8;

// Digits from the units upwards: 1 for each of the five shapes with a non-zero count.
int EncodeShapeDigits(const int32_t counts[5]);
// Nothing for v < 1; else out[k] = k-th decimal digit while digits remain (the rest untouched).
void DecodeShapeDigits(int v, int32_t out[5]);
// The k-th tail position, k = *counter before it grows: tailEnd - 2, - 1, - 4, - 3, ... plus
// the wall length when negative. *skipped = 0. The second argument is not used.
int TailDrawPosition(int tailEnd, int ignored, int wallLength, int* counter, int* skipped);
// Entries of type run over the three dragons / over three different winds (no joker slots).
int CountDragonRuns(const HuRecord& record);
int CountWindRuns(const HuRecord& record);

// The table's record stream: a heap block that doubles when full (64 bytes at first).
class KwzpByteBuffer {
public:
    KwzpByteBuffer();
    virtual ~KwzpByteBuffer() = default;
    void Append(const uint8_t* data, size_t n);
    void Clear() { m_length = 0; }
    size_t Capacity() const { return m_capacity; }
    size_t Length() const { return m_length; }
    const uint8_t* Data() const { return m_block.get(); }

private:
    size_t m_capacity = 64;
    size_t m_length = 0;
    std::unique_ptr<uint8_t[]> m_block;
};

// Out kinds of a chair.
constexpr int32_t OUT_PLAYING = 0, OUT_HU_ON_DISCARD = 1, OUT_SELF_DRAWN = 2, OUT_ROBBED_GANG = 4,
                  OUT_TING_AT_DRAW = 32;
constexpr int KWZP_CHAIRS = 4;
constexpr int KWZP_CLAIM_LIST = 64;
constexpr int KWZP_KEEP_LIST = 64;
constexpr int KWZP_PASSED_INDEXES = 49;
constexpr int STREAM_EVENT_CODE = 229700;
constexpr int FAN_RECORD_WORDS_KWZP = 43;
constexpr int KWZP_RESULT_BASE_BYTES = 2276;
constexpr int KWZP_SNAPSHOT_BYTES = 7500;
constexpr int KWZP_COMPACT_BYTES = 2340;
constexpr int KWZP_STATUS_BYTES = 1096;
// The gang unit is 2 to this exponent: 1 unit.
constexpr int32_t KWZP_GANG_EXPONENT = 0;

class CKwzpTable : public CMahjongTable {
public:
    // This game's 31 values (those of MahjongTableParams{}, with this class's shape and value
    // callbacks).
    CKwzpTable();
    explicit CKwzpTable(const MahjongTableParams& params);
    // This game's values for a table of a room (a server's table; the board's is -1, -1).
    static MahjongTableParams GameParams(int32_t roomId = -1, int32_t tableId = -1);
    ~CKwzpTable() override;

    void Reset(int full) override;
    int ResetRound() override;
    int GetNextChair(int chair) override;
    int GetPrevChair(int chair) override;
    int GetRandomChair() override;
    // Reads the room's discard, claim and tianjiao waits from the settings file, then chooses.
    void ChooseDealer() override;
    int IsPlaying() override { return CGameTable::IsPlaying(); }
    int GetSnapshotSize() override { return KWZP_SNAPSHOT_BYTES; }
    int GetExtraRecordSize() override { return KWZP_COMPACT_BYTES; }
    int GetResultRecordSize() override { return KWZP_RESULT_BASE_BYTES + 172 * m_chairCount; }
    int GetStatusRecordSize() override { return KWZP_STATUS_BYTES; }
    int BuildSnapshot(void* buffer, int size) override { return BuildSnapshot(buffer, size, -1, 1); }
    int BuildExtraRecord(void* buffer, int size) override { return BuildExtraRecord(buffer, size, -1, 1); }
    int FillRoundScores(const int32_t* record, int x, int chair, int32_t* out8) override;
    int IsOnWinningSide(const int32_t* record, int x, int chair) override;
    void SetResultDraw() override { SetResultDraw(0); }
    // The frame's penalty, with a loss the chair already has this round added to the units.
    int32_t ComputeEscapePenalty(int chair, int32_t multiple, int32_t* share) override;

    // ---- hu test, decomposition and fans ----
    int ListWaitingTiles(int chair, HuRecord* best, std::vector<int32_t>* tiles, uint32_t mode);
    int ListWaitingTilesFiltered(int chair, HuRecord* best, std::vector<int32_t>* tiles, uint32_t mode);
    // Gates: with gate set it answers 0 unless m_waitScanAllowed, and while m_ganSeActive also
    // unless m_ganSeAllowed (the outputs are then left alone).
    virtual int GetBestWaitScore(int chair, HuRecord* best, int* special, int* onlySpecial, int gate);
    // GetBestWaitScore's answer with gate 1, without the record and the special-hand answers
    // (the searches need not find what cannot beat the best so far). With `above` > 0 a value
    // not above it tells only that the best is not above it either (what cannot beat it is not
    // searched); a value above it is the best.
    int BestWaitValue(int chair, int above = 0);
    // The best fan total of the hand with the tile (0: no hu); the record gets its decomposition.
    int EvaluateHu(int chair, int tile, HuRecord* record, uint32_t mode);
    int LacksOneSuit(int chair, int tile);
    // The general test of counts without the tile. Its record holds the best decomposition on a
    // hu; on 0 it is cleared or holds a decomposition that did not count, except that during
    // EvaluateHu (which reads it only on a hu) such a decomposition may be left out.
    virtual int TestHuWithJokers(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags,
                                 uint32_t enable, HuRecord* record, uint32_t mode, int chair);
    // Answers SEARCH_STOP (8), 0, or (outermost call) the best total. counts are restored.
    virtual int SearchDecomposition(TileCounts& counts, int j1, int j2, int i1, int i2, int tileIndex, uint32_t flags,
                                    uint32_t enable, HuRecord* best, int* bestTotal, int pairTaken, int chair, int tile,
                                    HuRecord* work, uint32_t mode, int maxFan, int* counter);
    // Final: the search bounds the totals from the fans this evaluation gives.
    virtual int EvaluateFans(int chair, int tile, HuRecord* record, uint32_t mode) final;
    // This game's fan value of a decomposition is EvaluateFans.
    int CollectFans(int chair, int tile, HuRecord* record, uint32_t mode) override {
        return EvaluateFans(chair, tile, record, mode);
    }
    // The table's hu tests: the chair must keep to two suits (one while GanSe is active) and
    // carry a mark; then the pairs hand and the search with jokers (EvaluateHu). TestHu is
    // TestHuForChair, which answers 8 or 0 and fills the record on a hu.
    int TestHu(int chair, int tile, HuRecord* record, uint32_t mode) override {
        return TestHuForChair(chair, tile, record, mode);
    }
    int TestHuForChair(int chair, int tile, HuRecord* record, uint32_t mode) override;
    int EvaluateBestHu(int chair, int tile, HuRecord* record, uint32_t mode) override;
    int GetBaseValue(int chair);
    int MatchMeldsToHand(int chair, int tile, const HuRecord* record, uint32_t mode);
    int HasYiTiaoLong(int chair, int tile, const HuRecord* record, uint32_t mode);

    // ---- table operations ----
    virtual int CanTingAfterDiscard(int chair, const int32_t* tile);
    // The best wait score of the chair's hand held as `counts`, with its melds as they are, judged
    // as after a discard: a nested table with both jokers and the one-suit gates (0: no wait).
    // ganSeTable: whether the table plays the one-suit rule (m_ganSeActive, or IsGanSeTable).
    int WaitScoreOfHand(int chair, const TileCounts& counts, int ganSeTable);
    // The same on a scratch table of the caller's, so that a series of scores builds no table;
    // only the fields the scan reads are set, so the scratch serves any table and chair. With a
    // memo (kept with that scratch table, which nothing else changes), a score asked again with
    // every one of those fields the same is answered from the memo. `above` as BestWaitValue's.
    struct WaitScoreMemo {
        struct Entry {
            uint64_t hash = 0;  // of the counts, so that most entries are told apart at once
            TileCounts counts{};
            int32_t fields[10] = {};
            int value = 0;
            int above = 0;  // the scan's own: a value not above it is not the best
        };
        static constexpr int kEntries = 32;
        Entry entries[kEntries];
        int used = 0, next = 0;
    };
    int WaitScoreOfHand(int chair, const TileCounts& counts, int ganSeTable, CKwzpTable& scratch,
                        WaitScoreMemo* memo = nullptr, int above = 0);
    virtual int IsEdgeWait(int chair, int tile, const HuRecord* record, uint32_t mode);
    int GetJokerIndicatorPosition() override;
    int IsWallExhausted(int chair) override;
    int DrawFromHead(int chair) override;
    // Words 3, 4, 5 and 6-8 of the action record: chair, further word, gang tile, hand tiles.
    int ExecuteConcealedGang(const int32_t* action, int words) override;
    int32_t LookUpBaseSilver(const int32_t* amounts, int32_t step) override;
    // The wall in the order of ShuffleOrder.
    int BuildWall() override;
    // Indexes 1..37 that are no multiple of 10 each held as often as the copies-per-kind rule.
    int CheckWall() override;
    // The mahjong layer's, and the discard no longer follows a replacement draw.
    int ClearPendingGang() override;
    // Claim options of this game: no flower; no peng while the chair's mark is set, no gang of
    // a dragon then; chi under the rule word; hu only on an index the chair has not let pass
    // since its last turn, unless it carries a readiness mark.
    int GetClaimOptions(int chair, int tile, HuRecord* record, uint32_t mode) override;
    int CopyCountsIfOpen(int chair, const TileCounts& counts, int a, int b, TileCounts* out) override;
    // The result record's next dealer (the dealer for a record too short to name one).
    int ChooseFirstReceiver(const int32_t* record, int words) override;
    // Only for the current chair in a claim window: the claim wait + 2 s has passed, or no other
    // chair has options left.
    int IsClaimTimedOut(int chair, uint32_t* elapsed) override;
    int IsDiscardTimedOut(int chair) override;
    // The tail draw at TailPosition (or the next entry when that one has left the wall).
    int DrawFromTail(int chair) override;
    // Lays the flower out (without counting a replacement) and gives the replacement turn.
    int ExecuteFlower(const int32_t* request, int words) override;
    // The mahjong layer's start, then every chair's flowers are replaced.
    int CanStartRound() override;
    virtual int ReplaceFlowerAndDraw(int chair, int flower);

    // ---- this game's turns, claims and hu resolution ----
    // Requests as the mahjong layer reads them; a claim request's word 11 names the chair up to
    // which the passed indexes are cleared.
    int MakeAutoDiscard(int32_t* request, int words) override;
    int DiscardTiles(int chair, const int32_t* tiles, int n) override;
    int IsSoleClaimer(int chair, int discarder) override;
    int CanResolveClaim(int chair) override;
    int ValidatePengRequest(const int32_t* request, int words) override;
    int ValidateChiRequest(const int32_t* request, int words) override;
    int ValidateExposedGangRequest(const int32_t* request, int words) override;
    int ValidateAddedGangRequest(const int32_t* request, int words) override;
    int IsHuPendingElsewhere(const int32_t* request, int words) override;
    int CanBeRobbed(const int32_t* request, int words) override;
    int CanBeRobbedSinceGang(const int32_t* request, int words) override;
    int ValidateHuRequest(int32_t* request, int words) override;
    // The chair passes on the claim window: its options go and it counts as answered. 1 once every
    // chair has answered, else 0 (also for a chair that had already answered).
    int PassClaim(int chair, int x) override;
    int ExecutePeng(const int32_t* request, int words) override;
    int ExecuteExposedGang(const int32_t* request, int words) override;
    int ExecuteHu(const int32_t* request, int words) override;
    int ResolveRobExposedGang(int chair, int from, int tile) override;
    int ResolveRobAddedGang(int chair, int from, int tile) override;
    int ResolveHuOnDiscard(int chair, int from, int tile) override;
    int ResolveSelfDrawnHu(int chair, int from, int tile) override;
    int FindRobbers(const int32_t* request, int words, int32_t* out, int outWords) override;
    virtual int QueueExtraHu(const int32_t* request, int words);
    // The winners on the tile get their hu order; the turn passes on after the last of them.
    virtual int RecordHu(int loser, int winner, int tile);
    virtual int TakeClaimedDiscard(const int32_t* request, int words, int result);
    // Priority of a claim on the tile of chair `from`: hu 400, gang 300, peng 200, chi 100, less
    // 1, 2, 3 for the chairs 3, 2, 1 seats after it; every hu 400 when several may win.
    virtual int GetClaimPriority(int chair, int from, int options);
    int LacksOneSuitAfterDiscard(int chair, int tile);
    void CountSuitMeldShapes(int chair, int mode, int32_t out[5]);
    int DidDealerWin() { return m_dealerWon; }
    int AnyGangMade();
    int HasAnyChairMark(int chair);

    // ---- scoring and round end ----
    virtual int PayHu(int winner, int payer, int x);
    // Units each payer owes a winner for the hand (capped at m_maxFan), and the dealer fan's units
    // (only the dealer's, only when he won). Payments and the shown total both come from these.
    int32_t HuUnits(int chair) const;
    int32_t DealerUnits(int chair) const;
    // A winner's total fan as paid: HuUnits + DealerUnits.
    int32_t PaidFan(int chair) const { return HuUnits(chair) + DealerUnits(chair); }
    // The gang's maker is the request's acting chair (word 3); they answer its gang score.
    int OnConcealedGangDone(const int32_t* request, int words) override;
    int OnExposedGangDone(const int32_t* request, int words) override;
    int OnAddedGangDone(const int32_t* request, int words) override;
    int FinishRoundScores(const int32_t* record, int x, int chair, int32_t* out8) override;
    virtual int SetResultDraw(int value);
    int ComputeResultFlags(int chair) override;
    // The next dealer; a drawn round also counts the rounds that kept the dealer.
    int ChooseNextDealer(const int32_t* record, int words) override;
    int GetDealStartPosition() override;
    int ApplyLiability(const int32_t*, int, int, int32_t*) override { return -1; }

    // ---- records ----
    // Each builder checks the buffer size first and answers the bytes written or 0.
    int BuildRoundInfo(int32_t* out, int words) override;
    int BuildSnapshot(void* buffer, int size, int viewer, int hide) override;
    virtual int BuildExtraRecord(void* buffer, int size, int viewer, int hide);
    int BuildStatusRecord(void* buffer, int size) override;
    // `result` holds GetResultRecordSize() bytes; the settlement of the frame runs inside.
    int BuildResult(int32_t* result, int x, int chair) override;
    // BuildResult into a caller's buffer of `size` bytes; 0 when it is smaller than the record.
    int BuildResultRecord(void* buffer, int size, int chair);
    virtual int BuildFanRecord(int chair, int32_t out[43], const HuRecord& record);

    // ---- appended operations ----
    virtual int GetDealerMultiplier() { return 0; }
    virtual int TotalFan(const HuRecord& record, int n);
    virtual int CountMultipliers(const HuRecord& record, int n);
    virtual void SortAscending(int32_t* values, int n);
    virtual int CountMeldTiles(int chair, TileCounts& out, int kinds);
    virtual int ListMelds(int chair, HuRecord* record, int kinds);
    virtual int IsSameMeld(const int32_t a[7], const int32_t b[7]);
    virtual int IsTableEventCode(int code);
    virtual int AppendTableStream();
    virtual int GetStreamEntrySize() { return m_chairCount * 128; }
    virtual int ClearPassedBetween(int from, int to);
    virtual int CountFours(const HuRecord& record);
    virtual int IsAllTwoFiveEight(int chair, int x, const HuRecord& record, int y);
    virtual int IsAllTerminals(int chair, int x, const HuRecord& record, int y);
    virtual int IsAfterReplacement(int chair, int x, int y, uint32_t mode);
    virtual int CountFoursInHand(int chair, int tile, int x, uint32_t mode);
    virtual int GetMeldCount(int chair);
    virtual int CopyClaimPriorities(int32_t* out, int words);

    // ---- non-virtual members ----
    // The shape and value of a tile straight from this game's functions.
    int GetShape(int tile) final { return GetShapeCallback(tile, m_ruleFlags); }
    int GetValue(int tile) final { return GetValueCallback(tile, m_ruleFlags); }
    // GetShape x the index stride + GetValue, without the calls through the table's virtual
    // functions (the conversions sit in the scans' and the computer players' loops).
    int TileToIndex(int tile) final { return GetShape(tile) * Stride() + GetValue(tile); }
    static int GetShapeCallback(int tile, uint32_t flags) { return GetTileShape(tile, flags); }
    static int GetValueCallback(int tile, uint32_t flags) { return GetTileValue(tile, flags); }
    // Appends a random order of 0..size-1 (positions IsExcludedTile refuses are skipped).
    int ShuffleOrder(std::vector<int32_t>& order, int size, int seed, int x);
    bool IsExcludedTile(int) const { return false; }
    int KeepsOneSuit(int chair, int tile);
    int KeepsOneSuitWithout(int chair, int tile);
    // The settings file "KwZpSvr.ini" beside the program and the readers the records need.
    std::string GetSettingsPath();
    int IsGanSeTable();
    int GetDiscardWaitSetting();
    int GetClaimWaitSetting();
    int GetTianjiaoWaitSetting();
    int GetSoapWelfareActive();
    int GetDiBaoActiveId();
    // The room's deal adjustment ("AdjustDeal"): the switch and the most exchanges per chair.
    int IsAdjustDealOn();
    int GetMaxAdjustNum();
    // After a 13-tile deal: each chair's tiles outside its main suit are exchanged, up to the
    // most exchanges, with the wall tiles after the dealt part (the joker indicator stays).
    // Answers 1, or 0 (nothing changed) for other hand sizes or a wall too small for the deal.
    int AdjustDeal();
    // The wall position of the next tail draw (deal start - 2, - 1, - 4, - 3, ... wrapped by the
    // wall size) after *tailCount tail draws; *tailCount grows by one and *flag is cleared.
    int TailPosition(int dealStart, int x, int wallSize, int* tailCount, int* flag);
    // The tile that the next tail draw takes and its wall position (both -1 when there is none).
    int PeekTailTile(int* position);

    // Where the zero-sum failure is logged; the network log when no sink is set.
    void SetLogSink(std::function<void(const char*)> sink) { m_logSink = std::move(sink); }

    // Direct access for the owner (the board) and tests.
    TileCounts& HandCountsRef(int chair) { return m_handCounts[chair & 7]; }
    std::vector<TableMeld>& MeldList(int chair, MeldList list) { return m_melds[chair & 3][list]; }
    std::vector<WallTile>& WallRef() {
        WallChanged();
        return m_wall;
    }
    void SetHeadState(int headCount, int tailCount, int headPosition) {
        m_headCount = headCount, m_tailCount = tailCount, m_headPosition = headPosition;
    }
    void SetDice(int a, int b, int c, int d) { m_dice[0] = a, m_dice[1] = b, m_dice[2] = c, m_dice[3] = d; }
    void SetDealer(int chair) { m_dealer = chair; }
    void SetDealStart(int position) { m_dealStart = position; }
    void SetHuValue(int chair, int value) {
        if (ValidMeldChair(chair)) m_huValues[chair] = value;
    }
    int32_t HuValue(int chair) const { return chair >= 0 && chair < 4 ? m_huValues[chair] : 0; }
    int32_t ResultKind() const { return m_resultKind; }
    void SetResultKind(int32_t kind) { m_resultKind = kind; }
    int32_t GangCount(int maker, int payer) const { return m_gangCounts[maker & 3][payer & 3]; }
    int32_t ReplacementChain() const { return m_replacementChain; }
    int32_t DrawCount(int chair) const { return m_draws[chair & 3]; }
    const KwzpByteBuffer& RecordStream() const { return *m_recordStream; }

    // Fields of this layer (names kept from the rules; the board's meaning in comments).
    int32_t m_minFan = 0;
    int32_t m_maxFan = 20;
    int32_t m_answered[KWZP_CHAIRS] = {};
    int32_t m_claimPriority[KWZP_CHAIRS] = {};
    std::unique_ptr<KwzpByteBuffer> m_recordStream;
    int32_t m_outKind[KWZP_CHAIRS] = {};
    int32_t m_huOrderCounter = 0;
    int32_t m_huOrder[KWZP_CHAIRS] = {};
    int32_t m_winTile[KWZP_CHAIRS] = {-1, -1, -1, -1};
    int32_t m_discardAfterReplacement = 0;
    int32_t m_roundScore[KWZP_CHAIRS] = {};
    int32_t m_gangScore[KWZP_CHAIRS] = {};
    int32_t m_gangExtra[KWZP_CHAIRS] = {};
    int32_t m_lastGangDelta[KWZP_CHAIRS] = {};
    int32_t m_passedCounts[KWZP_CHAIRS][KWZP_PASSED_INDEXES] = {};
    int32_t m_dealtInBy[KWZP_CHAIRS] = {};
    int32_t m_claimList[KWZP_CLAIM_LIST][2] = {};
    int32_t m_claimRequest[12] = {};
    int32_t m_claimingChair = -1;
    int32_t m_autoDiscardMark[KWZP_CHAIRS] = {};
    int32_t m_huMark[KWZP_CHAIRS] = {-1, -1, -1, -1};
    int32_t m_tianjiaoWait = 10;
    int32_t m_firstReadyMark[KWZP_CHAIRS] = {};
    int32_t m_winnerPayer[KWZP_CHAIRS][KWZP_CHAIRS] = {};
    int32_t m_secondReadyMark[KWZP_CHAIRS] = {};
    int32_t m_presetDiscard[KWZP_CHAIRS] = {-1, -1, -1, -1};
    int32_t m_keepList[KWZP_KEEP_LIST] = {};
    TileCounts m_checkCounts[KWZP_CHAIRS] = {};  // the board: the revealed tiles
    int32_t m_gangExponent = KWZP_GANG_EXPONENT;
    int32_t m_resetWords[2] = {-1, -1};
    int32_t m_ganSeAllowed = 0;  // the board: m_oneSuitOnly
    int32_t m_ganSeActive = 0;
    int32_t m_dealerWon = 0;
    int32_t m_drawsKept = 0;
    int32_t m_externalMelds = 0;  // the board: m_analysisMode
    int32_t m_externalBaseValue = 0;
    int32_t m_chairMark[KWZP_CHAIRS] = {};
    int32_t m_waitScanAllowed = 0;     // the board: m_twoSuitsOnly
    int32_t m_externalMeldShapes = 0;  // the board: m_meldSuitDigits
    int32_t m_boardWord = 0;

protected:
    int IndexOf(int tile);
    bool IsJokerKind(int index);
    void GiveFan(HuRecord* record, int fan, int* total);
    // valueOnly: only the answer counts (best, tiles, winners and special are null), so the
    // searches may leave out what cannot beat the best total of the candidates before them.
    int ScanCandidates(int chair, HuRecord* best, std::vector<int32_t>* tiles, uint32_t mode, bool onlyDragonFans,
                       int* winners, int* special, bool valueOnly = false, int floorTotal = 0);

    int PayGang(int maker, int unitsPerPayer);
    int KeepsOneSuitCounts(int chair, const TileCounts& counts);
    void Log(const char* text);

    std::function<void(const char*)> m_logSink;

private:
    // The values of the settings file a round reads, kept by the table: read at the first ask and
    // again when the file has changed (its size, times or file; a missing file: its folder's),
    // which is looked at once a round, when the dealer is chosen.
    struct SettingsCache {
        bool loaded = false;
        bool settled = false;  // the file had not changed just before the values were read
        int64_t stamp[5] = {};
        int ganSeStart = 0, ganSeEnd = 0, discardWait = 15, claimWait = 10, tianjiaoWait = 10;
        int adjustDeal = 0, maxAdjust = 0, soapWelfare = -1, dibaoId = -1;
    };
    const SettingsCache& Settings();
    void RefreshSettings();
    SettingsCache m_settings;

    // The marks a new round starts without (Reset clears them too).
    void ClearRoundMarks();
    // The first chair still playing `step` seats on at a time (step 1: the previous chair,
    // m_chairCount - 1: the next); -1 for an invalid chair or fewer than two playing.
    int StepToPlayingChair(int chair, int step);

    // Search states (counts, jokers left, pair taken) known to reach no complete
    // decomposition: such a branch has nothing to score, so it is not searched twice.
    // Kept for one search, or for all the searches of a scan that share jokers and rules.
    struct SearchMemo {
        static constexpr int WORDS = 2;
        struct Slot {
            uint64_t key[WORDS] = {};
            uint32_t generation = 0;
        };
        std::vector<Slot> slots;
        uint32_t generation = 0;
        uint64_t setup = 0;  // the joker indexes and rules the states belong to; 0: none
        void Begin();
        bool Contains(const uint64_t* key) const;
        void Insert(const uint64_t* key);
    };
    struct SearchContext;
    // One call of the search, with the remaining tile count, the memo key of the counts and a
    // lower bound of the lowest held index carried down.
    int SearchNode(SearchContext& s, int j1, int j2, int pairTaken, int held, uint64_t kx, uint64_t ky, int from);
    void SetFanBound(SearchContext& s, const TileCounts& counts, int j1, int j2, int pairTaken);
    bool CannotImprove(const SearchContext& s, int j1, int j2, int pairTaken) const;
    bool TakenPairGivesDiaoWang(const SearchContext& s) const;
    bool MayPairWithJoker(const TileCounts& c, int j1, int j2, int i1, int i2, int index, uint32_t flags);
    bool LayOutBesidePair(const TileCounts& c, int j1, int j2, int i1, int i2, int index, uint32_t flags);
    struct PairQuestion {
        bool asked = false;
        TileCounts counts{};
        int j1 = 0, j2 = 0, i1 = 0, i2 = 0, index = 0;
        uint32_t flags = 0;
        bool answer = false;
    };
    PairQuestion m_pairQuestion;  // the last MayPairWithJoker asked, with its answer
    // The last layout LayOutBesidePair asked of the tables (counts: those left beside the
    // pair): a scan's candidates leave the same ones.
    PairQuestion m_besidePair;
    // The counts are read only.
    int FanBoundOf(TileCounts& counts, int j1, int j2, int i1, int i2, int chair, int tile, uint32_t mode);
    SearchMemo m_searchMemo;
    int m_searchDepth = 0;
    uint64_t m_searchLeaves = 0;
    // What the fan evaluation of one chair reads from the table, taken once per scan or search
    // (the table does not change while they run).
    struct FanSetup;
    const FanSetup* m_fanSetup = nullptr;
    // EvaluateHu past its gates, with the chair's fan setup in place: copy holds the hand
    // without a self-drawn tile, summary sums it up. Inline: defined beside its one caller.
    inline int EvaluatePassedHu(int chair, int tile, int index, HuRecord* record, uint32_t mode, TileCounts& copy,
                                const CountsSummary& summary);
    // LacksOneSuit from the summary of the chair's hand counts.
    int LacksOneSuitOf(int chair, const CountsSummary& handSummary);
    // TestHuWithJokers on counts already prepared (the tile added, the jokers taken out), with
    // their summary; the counts are searched in place.
    int TestHuPrepared(TileCounts& prepared, const CountsSummary& summary, int j1, int j2, int tileIndex, int tile,
                       int joker1, int joker2, uint32_t flags, uint32_t enable, HuRecord* record, uint32_t mode,
                       int chair);
    // What a caller of a virtual hu step already knows, for the base implementation it calls
    // next (an override does not read it; the caller clears it after the call).
    // EvaluateHu's counts without jokers, with the tile's index and their summary once it is in.
    struct PreparedHu {
        TileCounts* counts = nullptr;
        int tile = -1, tileIndex = 0;
        const CountsSummary* summary = nullptr;
    };
    PreparedHu m_preparedHu;
    // TestHuPrepared's word to the search on counts without jokers whose complete
    // decompositions all score alike (ScoreIgnoresLayout): it may score one of them and take
    // the first from the meld tables.
    struct AlikeLayouts {
        const TileCounts* counts = nullptr;
        uint64_t held = 0;
        bool quads = false;
    };
    AlikeLayouts m_alikeLayouts;
    // Whether every complete decomposition without jokers of counts holding the kinds `held`
    // scores the same fans for the chair: no fan reads which melds they are.
    bool ScoreIgnoresLayout(int chair, int tile, uint64_t held, uint32_t flags);
    // The search's outcome on such counts, or -1 where only the search can tell.
    int ScoreAlikeLayouts(const TileCounts& c, const AlikeLayouts& alike, uint32_t flags, int chair, int tile,
                          uint32_t mode, HuRecord* best, int* bestTotal, int maxFan);
    class CandidateFilter;
    bool m_scanning = false;
    int m_scanFloor = 0;     // in a value-only scan: the best total of the candidates so far
    int m_laysOutTile = -1;  // in a scan: the candidate whose counts the meld tables lay out
};

// Installs this game's tile callbacks before anything else runs: two tables that live for the
// whole process (they carry no state anything reads).
void EnsureProcessTables();
