// CGameTable: the game frame's table. One object is one table of a room: who sits where, who looks
// on, the round's status word, whose turn it is and for how long, and the countdown.
// Driven by one thread at a time; only the locked value and CountActiveUsers take the table's lock.
// Times are 32-bit millisecond ticks from plat::TickCount(); differences are unsigned.
// Chairs are 0-based; operations given a chair outside 0..chairCount-1 answer their failure value
// (-1 for a chair, 0 for a yes/no) and change nothing.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "rules/tables/table_user.h"

constexpr int GAME_TABLE_MAX_CHAIRS = 8;
constexpr int TABLE_INFO_WORDS = 61;
constexpr int START_SNAPSHOT_WORDS = 18;

// Status bits of the frame.
constexpr uint32_t TABLE_STATUS_PLAYING = 0x1;
constexpr uint32_t TABLE_STATUS_WAITING = 0x2;
constexpr uint32_t TABLE_STATUS_PAUSED = 0x1000;

// Per-chair flag bits.
constexpr int32_t CHAIR_FLAG_LISTED = 0x1;
constexpr int32_t CHAIR_FLAG_READY = 0x2;
constexpr int32_t CHAIR_FLAG_AUTO = 0x8;
constexpr int32_t CHAIR_FLAG_16 = 0x10;
constexpr int32_t CHAIR_FLAG_AUTO2 = 0x20;

// The parameters of the last round start that the table keeps.
struct RoundParams {
    int32_t silverMultiplier = 0;
    int32_t minSilver = 0;
    int32_t feePerHundred = 0;
    int32_t maxEscapePenalty = 0;
    int32_t escapeSharePercent = 0;
    int32_t bigWinThreshold = 0;
    int32_t roomType = 0;
    int32_t fixedFee = 0;
    int32_t maxBaseSilver = 0;
    int32_t maxRoundSeconds = 0;
    int32_t minScore = 0;
    int32_t maxScore = 0;
    int32_t feePerTenThousand = 0;
    int32_t feeThreshold = 0;
};

// The values a round start is given; all but baseScore, maxRoundsPerPlayer, maxRounds and
// minReadyPlayers are kept as the round's parameters.
struct RoundStartValues {
    int32_t silverMultiplier = 0, minSilver = 0, feePerHundred = 0, maxEscapePenalty = 0;
    int32_t escapeSharePercent = 0, bigWinThreshold = 0, roomType = 0, fixedFee = 0;
    int32_t maxBaseSilver = 0, maxRoundSeconds = 0, baseScore = 0, minScore = 0, maxScore = 0;
    int32_t maxRoundsPerPlayer = 0, maxRounds = 0, minReadyPlayers = 0, feePerTenThousand = 0;
    int32_t feeThreshold = 0;
};

// Answers of StartRound.
constexpr int ROUND_STARTED = 1;
constexpr int ROUND_TOO_FEW_PLAYERS = -10010;
constexpr int ROUND_TOO_LITTLE_SILVER = -10001;
constexpr int ROUND_SCORE_TOO_LOW = -10100;
constexpr int ROUND_SCORE_TOO_HIGH = -10200;
constexpr int ROUND_PLAYER_ROUNDS_USED = -10300;
constexpr int ROUND_TABLE_ROUNDS_USED = -10400;

class CGameTable {
public:
    CGameTable(int32_t roomId, int32_t tableId, int32_t levelScale, int32_t chairCount, uint32_t ruleFlags,
               int32_t sixthValue, int32_t seventhValue);
    virtual ~CGameTable();
    CGameTable(const CGameTable&) = delete;
    CGameTable& operator=(const CGameTable&) = delete;

    // Table information (61 words; a shorter record is read as far as it goes, the rest 0).
    virtual int SetTableInfo(const int32_t* info, int words = TABLE_INFO_WORDS);
    virtual int ClearTableInfo();
    virtual int HasFixedBaseScore();
    virtual void OnTableHook() {}

    virtual void Reset(int full);
    virtual void ClearChair(int chair);
    virtual int ResetRound();
    virtual void ResetAll();

    // Users. AddPlayer answers the user count, or -1 when the chair is invalid or taken or the
    // table full (the record is dropped then).
    virtual int AddPlayer(std::unique_ptr<TableUser> user);
    virtual int RemovePlayer(int32_t userId, int deleteIt);
    virtual void RemoveLookOnUser(int32_t userId, int chair);
    virtual void RemoveUserEverywhere(int32_t userId, int deleteIt);
    virtual int IsPlayer(int32_t userId);
    virtual int IsLookOn(int32_t userId);
    virtual int IsTableFull();
    virtual int IsTableEmpty();
    virtual int IsTableReady();
    virtual int IsValidChair(int chair);
    virtual int GetUserCount();
    virtual TableUser* FindPlayer(int32_t userId);
    virtual TableUser* FindLookOnUser(int32_t userId);

    virtual void ChooseDealer();
    virtual int CanStartRound() { return 1; }
    virtual void OnRoundStarting() {}
    virtual void OnRoundStarted() {}
    virtual int SetupSeats(const int32_t* a, int b);

    // Round start: ROUND_STARTED or one of the refusals above; the offending chair goes to
    // *outChair (not for too few ready players in partial mode, nor for the table's round limit).
    virtual int StartRound(int* outChair, const RoundStartValues& values);
    virtual void MarkIdlePlayers(int partial);
    virtual int32_t ComputeBaseScore(int32_t value);
    virtual int32_t LookUpBaseScore(const int32_t* scores);
    virtual int32_t ComputeBaseSilver(int32_t multiplier);
    virtual int32_t LookUpBaseSilver(const int32_t* silver, int32_t step);

    virtual int GetStatusRecordSize() { return 88; }
    // Writes the 88-byte TableStatusRecord; answers the bytes written, 0 when size is too small.
    virtual int BuildStatusRecord(void* buffer, int size);
    virtual int GetSnapshotSize() { return 0; }
    virtual int BuildSnapshot(void* buffer, int size);
    virtual int GetExtraRecordSize() { return 0; }
    virtual int BuildExtraRecord(void* buffer, int size);
    virtual int GetResultRecordSize() { return 432; }
    virtual int GetResultFlagsA() { return 0; }
    virtual int GetResultFlagsB() { return 0; }
    virtual int IsNotPlaying();

    // Groups (teams).
    virtual int CountGroups();
    virtual int CountChairsInGroup(int group);
    virtual int CountChairsOutsideGroup(int group);
    virtual int FindChairInGroup(int chair, int group);
    virtual int FindChairOutsideGroup(int chair, int group);
    virtual int AssignSoloGroups();
    virtual int OnSeatsSetup(const int32_t*, int) { return 0; }
    virtual int IsSameChair(int a, int b) { return a == b; }
    virtual void UpdateFirstRoundFlag();
    virtual int GetFirstRoundFlag(const int32_t* a, int b);

    // Turns.
    virtual int GetCurrentChair() { return m_currentChair; }
    virtual int StartTurn(int chair, int seconds);
    virtual void SetCurrentChair(int chair);
    virtual void StampTurnTime();
    virtual int GetNextChair(int chair);
    virtual int GetPrevChair(int chair);
    virtual int GiveTurnToDealer();
    virtual int GetRandomChair();
    virtual int GetRandomChairFor(const int32_t* a, int b);
    // Reseeds the table's own random source (dealer, dice, wall): a seeded table repeats its
    // rounds whatever other tables draw.
    void SeedRandom(uint64_t seed) { m_random.Seed(seed); }
    virtual int32_t GetFirstWord(const int32_t* record, int x);
    virtual int32_t GetSecondWord(const int32_t* record, int x);

    // Status word; every change stamps the status time.
    virtual void AddStatus(uint32_t bits);
    virtual void RemoveStatus(uint32_t bits);
    virtual void SetStatus(uint32_t value);
    virtual void MarkPlaying() { AddStatus(TABLE_STATUS_PLAYING); }
    virtual void StampStatus() { AddStatus(0); }
    virtual void MarkPaused() { AddStatus(TABLE_STATUS_PAUSED); }
    virtual void UnmarkPaused() { RemoveStatus(TABLE_STATUS_PAUSED); }

    virtual int FillRoundScores(const int32_t* record, int x, int chair, int32_t* out8);
    virtual int IsOnWinningSide(const int32_t* record, int x, int chair);
    virtual int IsRoundValid() { return 1; }
    virtual int IsSettlementAllowed() { return 1; }
    virtual void SetResultWin(int x, int flag);
    virtual void SetResultDraw();
    virtual int32_t GetTableInfoWord1();

    virtual int GetLevelOfScore(int32_t score, int32_t scale);
    virtual void ComputeLevels(const int32_t* scores, const int32_t* deltas, int32_t* out);
    virtual int32_t SumChairs(const int32_t* words);
    virtual int GetMaxFeePercent() { return 5; }
    virtual int CheckZeroSum(int32_t* deltas, int32_t* fees, int32_t totalFee);
    virtual int GetRoundDuration(int32_t* seconds, int32_t* minutes);
    virtual int OnPlayersListed(const int32_t*, int, int32_t*, int32_t*) { return 0; }

    virtual int IsPlaying();
    virtual int IsRecentArrival(int chair, int seconds);
    virtual int GetActingChair(int chair, int seconds);
    virtual int32_t GetPayFactor(int a, int b, int32_t v);
    virtual int32_t Negate(int32_t v) { return -v; }
    virtual int32_t SplitAmongGroup(int a, int b, int32_t total);
    virtual int IsChairUnopposed(int chair);

    // Rights and options over the per-chair words.
    // Whether the rule word has rule or some chair's rights word has right (asked with 0x1000000, 0x100000).
    virtual int AnyChairHasRightOrRule(uint32_t right, uint32_t rule);
    virtual int IsNotAllRight4();
    // Whether some chair's rights word has this bit (0x400, 0x80000 and 0x200 are asked for).
    virtual int AnyChairHasRight(uint32_t right);
    virtual int IsWaiting();
    virtual int IsIdleTooLong();
    virtual int IsAnyOption1();
    virtual int HasUsers();

    // Time-outs.
    virtual int IsTurnTimedOut();
    virtual int IsTableStalled();
    virtual int IsChairAuto(int chair);
    virtual int IsChairFlag16(int chair);
    virtual int CountChairEvent(int chair);
    virtual int IsChairTimedOut(int chair);
    virtual int HasAnyOption1();
    virtual int IsFirstRound();
    virtual int CanFinishRound() { return 1; }
    virtual int32_t GetUserWord13(int32_t userId);
    virtual int IsWithinStartWindow(int seconds);
    virtual void SetChairReady(int chair);

    // Countdown before a round.
    virtual int CanCountDown() { return 0; }
    virtual int IsCountingDown();
    virtual int StartCountDown(int on, int seconds);
    virtual int GetCountDownSeconds() { return m_countDownSeconds; }
    virtual int CountSeatedUsers();
    virtual int GetCountDownLeft(uint32_t now);
    virtual void StopCountDown();

    // Records (layouts in game_table_records.h). A result record holds RESULT_WORDS words; player
    // arrays hold chairCount records of PLAYER_WORDS words; a players list 5 + 13 x chairCount words.
    virtual void FillScoresAndSilver(int32_t* result, int x);
    virtual void ApplyResult(const int32_t* result);
    virtual void ApplyNoResult(int32_t* result);
    virtual void FillLevelTitles(int32_t* result, int x, const LevelTitleMap& titles);
    virtual int BuildPlayerResults(const int32_t* result, int x, int32_t* players);
    virtual int BuildResultHeader(const int32_t* result, int x, int y, int32_t value, int32_t* header,
                                  int32_t* players);
    virtual int BuildActivePlayerResults(const int32_t* result, int x, int32_t* players);
    virtual int BuildActiveResultHeader(const int32_t* result, int x, int y, int32_t value, int32_t* header,
                                        int32_t* players);
    virtual void AddPlayedMinutes(const int32_t* players);
    virtual int IsBigWin(const int32_t* result);
    virtual void FillAbsentMask(int32_t* result);
    virtual int BuildPlayersList(int32_t* out, const LevelTitleMap& titles);
    virtual int BuildEscapeResult(const int32_t* escape, int a, int b, int chairs, int32_t value, int32_t* header,
                                  int32_t* player);
    virtual void AddEscapeMinutes(const int32_t* player);

    // Settlement: the result record of the round decided by the chair (RESULT_WORDS words).
    virtual int BuildResult(int32_t* result, int x, int chair);
    virtual int FinishRound(int32_t* result, int x, int chair, int abandoned, const LevelTitleMap& titles);
    virtual void FillNextBaseSilver(int32_t* result);
    virtual void ApplyLossProtection(const int32_t* result, int x, int32_t* deltas);
    // Per-chair arrays of 8 words; each answers the total it computed.
    virtual int32_t CapLosses(const int32_t* baseSilver, int32_t* deltas);
    virtual int32_t ChargeFees(int32_t* deltas, int32_t* fees);
    virtual int32_t PrechargeFees(const int32_t* silverBefore, int32_t* silverAfter, int32_t* fees);
    // The fee of one chair; the fee leaves the delta.
    virtual int32_t ChargeEscapeFee(int32_t silver, int32_t* delta);
    virtual int32_t PrechargeEscapeFee(int32_t silver);
    virtual int32_t ComputeEscapePenalty(int chair, int32_t multiple, int32_t* share);
    // Fills the escape record (ESCAPE_WORDS words) of a player leaving during a round; 0 for a
    // missing record or an empty chair.
    virtual int SettleEscape(int32_t* escape, int x, int chair, int keep, const LevelTitleMap& titles);
    // Applies a result header with its player records (words in all) to the kept result.
    virtual int ReapplyResult(const int32_t* header, int words, const LevelTitleMap& titles);
    // Loss protection (never on in this game: IsLossProtectionOn answers 0).
    virtual void ProtectLosses(const int32_t* result, int x, int32_t* deltas);
    virtual int32_t ProtectLoss(int32_t loss);
    // Chance (percent), then up to `count` bands and rates; answers the bands written.
    virtual int GetProtectionTable(int32_t* chance, int32_t* bands, int32_t* rates, int count);
    virtual int ListProtectedUsers(int32_t* userIds, int32_t* amounts, int max);
    // Anonymous tables. info: TablePlayersInfo (16 + 34 x chairCount words); profile: 34 words.
    virtual int MakeAnonymousProfile(int viewer, int32_t* profile);
    virtual int GetAnonymousProfile(int viewer, int32_t* profile);
    virtual int DisguisePlayers(int viewer, int32_t* info);
    virtual void RememberProfiles(int viewer, const int32_t* info);
    virtual void RememberNames(const int32_t* info);

    virtual int GetEscapeScore(int chair, int32_t* delta, int32_t* penalty, int32_t* silverPenalty);
    virtual int ClampLossToSilver(int32_t silver, int32_t* delta);
    virtual int CheckEscapeZeroSum(int32_t* delta, int32_t* fee);
    virtual int IsAnyOption40();
    virtual int IsAnyOption2();
    virtual int IsAnyOption1000();
    virtual int AlwaysTrue() { return 1; }
    virtual void TakeStartSnapshot(int includeIdle);
    virtual int IsLossProtectionOn() { return 0; }

    // "KickTime" of section "SoloAlone" of the server settings file; 120 when absent.
    virtual int GetKickTime();
    // "游戏玩家" with the chair's heavenly stem for chairs 0..7, "游戏玩家" alone otherwise (GBK).
    virtual const char* GetSeatTitle(int chair);
    virtual int32_t GetLockedValue();
    virtual int CountActiveUsers();

    void SetLockedValue(int32_t value);
    // Keeps a copy of a result record for ReapplyResult (the derived layers decide when).
    void KeepResult(const int32_t* result, int words, int32_t value);
    const char* GetRoundId() const { return m_roundId; }

    // Read access for owners and tests.
    int32_t GetChairCount() const { return m_chairCount; }
    uint32_t GetRuleFlags() const { return m_ruleFlags; }
    uint32_t GetStatus() const { return m_status; }
    int GetDealer() const { return m_dealer; }
    TableUser* GetSeat(int chair) const;
    int32_t GetRoundCounter() const { return m_roundCounter; }

    // The server settings file for an executable path: the first four characters of the file
    // name followed by "svr.ini", in the executable's folder; empty for a path without a folder.
    static std::string KickSettingsPath(const std::string& exePath);
    // The executable's path (GBK) as the settings files are found from it.
    virtual std::string ProgramPath();

protected:
    bool ValidChair(int chair) const { return chair >= 0 && chair < m_chairCount; }
    void SumThinkTime(uint32_t now);
    void FreeKeptResult();
    // Uniform in 0..n-1 from the table's own source (no lock: a table is used by one thread).
    int RandomBelow(int n) { return m_random.Below(n); }

    // Identity and rules.
    int32_t m_roomId;
    int32_t m_tableId;
    int32_t m_levelScale;
    int32_t m_chairCount;
    uint32_t m_ruleFlags;
    int32_t m_sixthValue;
    int32_t m_seventhValue;

    // Users and seats.
    std::unordered_map<int32_t, std::unique_ptr<TableUser>> m_userMap;
    std::unordered_map<int32_t, TableUser*> m_lookOnMaps[GAME_TABLE_MAX_CHAIRS];
    TableUser* m_seat[GAME_TABLE_MAX_CHAIRS] = {};

    // Per-chair words.
    int32_t m_rightsWord[GAME_TABLE_MAX_CHAIRS] = {};
    int32_t m_optionWord[GAME_TABLE_MAX_CHAIRS] = {};
    int32_t m_group[GAME_TABLE_MAX_CHAIRS] = {};
    uint32_t m_arrivalTick[GAME_TABLE_MAX_CHAIRS] = {};
    uint32_t m_thinkMs[GAME_TABLE_MAX_CHAIRS] = {};
    uint32_t m_turnStartTick[GAME_TABLE_MAX_CHAIRS] = {};
    int32_t m_eventCounter[GAME_TABLE_MAX_CHAIRS] = {};
    int32_t m_chairFlags[GAME_TABLE_MAX_CHAIRS] = {};
    int32_t m_idleRounds[GAME_TABLE_MAX_CHAIRS] = {};
    int32_t m_protectedAmount[GAME_TABLE_MAX_CHAIRS] = {};
    int32_t m_passMark[GAME_TABLE_MAX_CHAIRS] = {};
    int32_t m_blockMatrix[GAME_TABLE_MAX_CHAIRS][GAME_TABLE_MAX_CHAIRS] = {};
    // Left to the derived layers. Word 0 survives ResetRound, words 1..3 do not.
    int32_t m_chairExtra[4][GAME_TABLE_MAX_CHAIRS] = {};

    // Seeded from the process's source, so a process seeded by a test repeats its tables.
    plat::Random m_random{(uint64_t(plat::RandomNext()) << 32) | plat::RandomNext()};

    // Round state.
    int32_t m_tableInfo[TABLE_INFO_WORDS] = {};
    uint32_t m_status = 0;
    uint32_t m_statusTick = 0;
    int32_t m_roundCounter = 0;
    int32_t m_firstRoundFlag = 0;
    int32_t m_dealer = -1;
    int32_t m_seatsValue = 0;
    char m_roundId[33] = {};
    int32_t m_currentChair = -1;
    uint32_t m_turnTick = 0;
    uint32_t m_thinkTick = 0;
    uint32_t m_roundStartTick = 0;
    uint32_t m_turnTimeoutMs = 0;
    int32_t m_allHave2 = 0, m_allHave4 = 0, m_allHave4000 = 0;
    RoundParams m_roundParams;
    int32_t m_baseScore = 0;
    int32_t m_baseSilver = 0;
    int32_t m_resultKind = 0;
    uint32_t m_createdTick = 0;
    uint32_t m_countDownTick = 0;
    int32_t m_countDownSeconds = 0;
    int32_t m_startSnapshot[GAME_TABLE_MAX_CHAIRS][START_SNAPSHOT_WORDS] = {};
    std::vector<uint8_t> m_keptResult;
    int32_t m_keptResultValue = -1;
    std::vector<uint8_t> m_disguiseBuffer;  // chairCount x chairCount x 32 bytes, made on first use
    std::vector<uint8_t> m_namesBuffer;     // chairCount x 52 bytes, made on first use
    // Marks the derived layers set: m_layerMark raises the result header's flag 0x200,
    // m_arrivalCheckOn lets IsRecentArrival answer.
    int32_t m_layerMark = 0;
    int32_t m_arrivalCheckOn = 0;

private:
    // The first chair after `chair` (by GetNextChair, ending with the chair itself) whose group
    // is `group` (inGroup) or another one; -1 when there is none.
    int FindNextChairByGroup(int chair, int group, bool inGroup);

    std::recursive_mutex m_firstLock;   // taken by no operation of this layer
    std::recursive_mutex m_secondLock;  // guards m_lockedValue and CountActiveUsers
    int32_t m_lockedValue = 0;
};
