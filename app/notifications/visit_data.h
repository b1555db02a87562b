// What the client knows about the current visit: the room, the table, the match, the users at the
// table's chairs and those looking on, the level names, the last round result, the match ranking
// and the round-score history. The hall fills it at start-up, the server's replies and notifications
// update it, the screens read it through the accessors.
//
// The records are exchanged with the hall and the server byte for byte: little-endian 32-bit words,
// GBK texts NUL-terminated in fixed fields. Every structure below is that layout. Records that come
// from outside are taken with a length: one shorter than its layout is refused, and every count and
// chair in it is checked against the tables (8 seats, 64 onlookers, 8 match players, 100 ranking
// entries) before it indexes anything.
//
// CGameApp derives from CGameVisitData; the hooks at the end reach the screens. UI thread only.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "app/core/launch_params.h"

static_assert(std::endian::native == std::endian::little, "the visit records are little-endian");

constexpr int kSeatCount = 8;
constexpr int kLookOnSlots = 64;
constexpr int kMatchPlayerSlots = 8;
constexpr int kRankingSlots = 100;
constexpr int kScoreRing = 30;
constexpr int kLevelNameCount = 60;

// User flags.
constexpr int32_t kUserFlagMember = 0x1;
constexpr int32_t kUserFlagHighlighted = 0x1000;
// Room options, types and features.
constexpr int32_t kRoomOptionSilver = 0x4;
constexpr int32_t kRoomOption4000 = 0x4000;
constexpr int32_t kRoomType2 = 0x2;
constexpr int32_t kRoomTypeRandomTable = 0x8;
constexpr int32_t kRoomType40 = 0x40;
constexpr int32_t kRoomType80 = 0x80;
constexpr int32_t kRoomTypeSilverByInputBar = 0x1000000;
constexpr int32_t kRoomFeatureReplay = 0x20000;
// Match states.
constexpr int32_t kMatchStateStarted = 500;
constexpr int32_t kMatchStateFinished = 600;

// One user (320 bytes).
struct GameUserRecord {
    int32_t userId;  // 0 = empty slot
    int32_t flags;   // kUserFlagMember, kUserFlagHighlighted
    int32_t state;
    int32_t unused3[2];
    char name[32];
    char alias[16];
    int32_t value17;  // carried unchanged through briefs and match records
    int32_t value18;
    int32_t character;
    int32_t silver;
    int32_t level;
    char levelName[16];
    int32_t score;
    int32_t experience;  // minutes
    int32_t disconnections;
    int32_t netSpeed;
    int32_t won;
    int32_t lost;
    int32_t drawn;
    int32_t played;
    int32_t onlineSeconds;
    int32_t table;
    int32_t chair;
    int32_t lookOn;
    int32_t unused38[3];
    int32_t lookOnMark;  // non-zero: no look-on request boxes from this user
    int32_t unused42[38];
};
static_assert(sizeof(GameUserRecord) == 320);

// The room (444 bytes kept; the match-mode block from the hall is 572 bytes).
struct GameRoomInfo {
    int32_t roomId;
    int32_t unused1[2];
    int32_t noticeFileKey;
    int32_t options;
    char name[64];
    char webHost[64];
    char noticeHost[64];
    char serverName[76];
    int32_t noticeInterval;  // seconds, match mode
    int32_t type;
    int32_t paramA;
    int32_t unused75;
    int32_t paramB;
    int32_t features;
    int32_t unused78[2];
    int32_t hasLevelNames;  // non-zero: the hall's initial data carry the level-name block
    int32_t unused81[30];
};
static_assert(sizeof(GameRoomInfo) == 444);
constexpr size_t kMatchRoomBlockBytes = 572;

// The table (176 bytes).
struct GameTableInfo {
    int32_t tableNo;
    int32_t unused1;
    int32_t seatCount;
    int32_t lookOnCount;
    int32_t unused4[40];
};
static_assert(sizeof(GameTableInfo) == 176);

// The match (1480 bytes).
struct GameMatchInfo {
    uint8_t unused0[72];
    char name[128];  // the window title in match mode
    char text[1280];
};
static_assert(sizeof(GameMatchInfo) == 1480);

// The head of a match arrangement (244 bytes).
struct GameMatchTableHeader {
    int32_t roomId;
    int32_t matchId;
    int32_t tableNo;
    int32_t playerCount;
    int32_t unused4[31];
    int32_t replayUpload;
    int32_t unused36[20];
    int32_t knockoutRound;  // byte 224
    int32_t unused57[4];
};
static_assert(sizeof(GameMatchTableHeader) == 244);

// One match player (288 bytes).
struct GameMatchPlayerRecord {
    int32_t userId;
    int32_t flags;
    int32_t values[3];  // user words 17 to 19
    char name[32];
    char alias[16];
    int32_t unused17[5];
    int32_t valueFlag;  // word 22
    int32_t unused23;
    int32_t value;  // word 24
    int32_t unused25[21];
    int32_t rankValue;  // word 46, from the ranking list
    int32_t score;      // word 47
    int32_t silver;
    int32_t won;
    int32_t lost;
    int32_t drawn;
    int32_t played;
    int32_t disconnections;
    int32_t onlineSeconds;  // word 54
    int32_t unused55[11];
    int32_t matchState;  // word 66
    int32_t unused67[5];
};
static_assert(sizeof(GameMatchPlayerRecord) == 288);

// The match state (68 bytes).
struct GameMatchState {
    int32_t unused0[2];
    int32_t state;  // below 500 waiting, 500 started, 600 finished
    int32_t unused3[6];
    int32_t word9;  // goes to match player 0's word 66
    int32_t unused10[7];
};
static_assert(sizeof(GameMatchState) == 68);

// The last round result (432 bytes).
struct GameRoundResult {
    int32_t unused0[2];
    int32_t playerCount;  // match mode
    int32_t unused3[21];
    int32_t scoreBefore[8];
    int32_t silverBefore[8];
    int32_t scoreChange[8];
    int32_t silverChange[8];
    int32_t unused56[8];
    int32_t newLevel[8];
    char newLevelName[8][16];
    int32_t unused104;
    int32_t noUpdateMask;  // chairs not to update
    int32_t unused106[2];
};
static_assert(sizeof(GameRoundResult) == 432);

struct GameRankingEntry {
    int32_t userId;
    int32_t score;
    int32_t silver;
    int32_t value;
    int32_t unused4[12];
};
static_assert(sizeof(GameRankingEntry) == 64);

// The match ranking list (6424 bytes).
struct GameMatchRanking {
    int32_t unused0;
    int32_t count;  // at most 100
    int32_t topCount;
    int32_t unused3[2];
    int32_t topFlag;
    GameRankingEntry entries[kRankingSlots];
};
static_assert(sizeof(GameMatchRanking) == 6424);

// One player entry of server replies (136 bytes; the first 120 are used).
struct GamePlayerBrief {
    int32_t userId;
    int32_t flags;
    int32_t state;
    int32_t table;
    int32_t chair;
    int32_t value17;
    int32_t value18;
    int32_t netSpeed;
    int32_t character;
    char name[32];
    char alias[16];
    int32_t silver;
    int32_t level;
    int32_t score;
    int32_t disconnections;
    int32_t won;
    int32_t lost;
    int32_t drawn;
    int32_t played;
    int32_t onlineSeconds;
    int32_t unused30[4];
};
static_assert(sizeof(GamePlayerBrief) == 136);

// Record offsets of the update operations (where their brief lists start).
constexpr size_t kTableInfoBriefsAt = 64;
constexpr size_t kPlayerEntriesBriefsAt = 60;
constexpr size_t kTablePlayersBriefsAt = 68;
constexpr size_t kMatchEnteredPlayerBytes = 260;
constexpr size_t kSeatNameEntryBytes = 52;
constexpr size_t kReplayPlayerBytes = 128;
constexpr size_t kReplayTableBytes = 68;
// The hall's initial data.
constexpr size_t kLevelNameBlockBytes = 360;
constexpr size_t kMatchInitBytes = kMatchRoomBlockBytes + 176 + 320 + 1480;

// Copies a GBK text into a fixed field: at most size - 1 bytes, never half a character, NUL-filled.
void CopyFieldText(char* field, size_t size, const char* text, size_t textMax = static_cast<size_t>(-1));
// The text of a fixed field up to its NUL (or its end).
std::string FieldText(const char* field, size_t size);

class CGameVisitData {
public:
    CGameVisitData();
    virtual ~CGameVisitData() = default;
    CGameVisitData(const CGameVisitData&) = delete;
    CGameVisitData& operator=(const CGameVisitData&) = delete;

    // The launch fields: own user id, table, chair and look-on flag live there.
    virtual GameLaunchParams& Launch() = 0;
    virtual int IsMatchMode() = 0;
    virtual int IsReplayMode() = 0;
    virtual int GetChairCount() = 0;

    // Everything cleared; room options, type and features from launch fields 12 to 14.
    void ResetVisit();
    void TakeLaunchRoomFields();

    // ---- look-ups ----
    GameUserRecord* FindUser(int userId);
    GameMatchPlayerRecord* FindMatchPlayer(int userId);
    int GetMatchPlayerValue(int chair);
    int GetUserIdAtChair(int chair);
    int IsChairOccupied(int chair) { return GetUserIdAtChair(chair) != 0; }
    int GetUserChair(int userId);
    int IsSeatedUser(int userId);
    int IsLookOnUser(int userId);
    int IsUserMember(int userId);
    int IsUserHighlighted(int userId);
    int GetUserLookOnMark(int userId);
    std::string GetUserNameAtChair(int chair);
    std::string GetUserName(int userId);
    std::string GetDisplayNameAtChair(int chair);
    std::string GetDisplayName(int userId);
    std::string GetLevelName(int level);
    int GetRoomId() const { return m_room.roomId; }
    int GetTableNo() const { return m_table.tableNo; }
    int GetSeatRecordCount() const { return m_table.seatCount; }
    // The flag word kept beside the seat records: while it is not 0 a table reset of the board
    // leaves the name plates alone.
    int GetSeatRecordsFlag() const { return m_seatRecordsFlag; }
    void SetSeatRecordsFlag(int flag) { m_seatRecordsFlag = flag; }
    int GetMatchId() const { return m_matchId; }
    int GetRoomOptions() const { return m_room.options; }
    int GetRoomType() const { return m_room.type; }
    int GetRoomFeatures() const { return m_room.features; }
    int GetRoomParamA() const { return m_room.paramA; }
    int GetRoomParamB() const { return m_room.paramB; }
    int GetNoticeFileKey() const { return m_room.noticeFileKey; }
    int GetNoticeInterval() const { return m_room.noticeInterval; }
    int IsSilverRoom() const { return (m_room.options & kRoomOptionSilver) != 0; }
    int HasRoomOption4000() const { return (m_room.options & kRoomOption4000) != 0; }
    int HasRoomType2() const { return (m_room.type & kRoomType2) != 0; }
    int IsRandomTableRoom() const { return (m_room.type & kRoomTypeRandomTable) != 0; }
    int HasRoomType40() const { return (m_room.type & kRoomType40) != 0; }
    int HasRoomType80() const { return (m_room.type & kRoomType80) != 0; }
    int IsReplayRecordingOn() const { return (m_room.features & kRoomFeatureReplay) != 0; }
    // Whether the room has a feature bit (0x40000 is asked for; 0x20000 is the replay recording above).
    int HasRoomFeature(int32_t feature) const { return (m_room.features & feature) != 0; }
    int CanMoveSilverInGame();
    int IsReplayUploadWanted();
    int IsMatchWaiting() const { return m_matchState.state < kMatchStateStarted; }
    int IsMatchStarted() const { return m_matchState.state >= kMatchStateStarted; }
    int IsMatchFinished() const { return m_matchState.state >= kMatchStateFinished; }
    std::string GetRoomName() const { return FieldText(m_room.name, sizeof m_room.name); }
    std::string GetRoomWebHostText() const { return FieldText(m_room.webHost, sizeof m_room.webHost); }
    std::string GetServerName() const { return FieldText(m_room.serverName, sizeof m_room.serverName); }
    std::string GetNoticeHost() const { return FieldText(m_room.noticeHost, sizeof m_room.noticeHost); }
    std::string GetMatchName() const { return FieldText(m_match.name, sizeof m_match.name); }
    std::string GetMatchText() const { return FieldText(m_match.text, sizeof m_match.text); }

    // ---- the records themselves ----
    GameRoomInfo& Room() { return m_room; }
    GameTableInfo& Table() { return m_table; }
    GameMatchInfo& Match() { return m_match; }
    GameMatchTableHeader& MatchHeader() { return m_matchHeader; }
    GameMatchState& MatchState() { return m_matchState; }
    GameRoundResult& LastRoundResult() { return m_roundResult; }
    GameMatchRanking& MatchRanking() { return m_ranking; }
    // Chair 0..7 / slot 0..63 / index 0..7; null outside.
    GameUserRecord* SeatRecord(int chair);
    GameUserRecord* LookOnRecord(int slot);
    GameMatchPlayerRecord* MatchPlayer(int index);
    const std::map<int, std::string>& LevelNames() const { return m_levelNames; }
    void SetLevelName(int level, const std::string& name) { m_levelNames[level] = name; }
    void ClearSeats();
    void ClearLookOns();
    // The table's chairs (the game's chair count, at most 8) and whether a chair is one of them.
    int TableChairs();
    bool IsTableChair(int chair);
    // Empties every seat but `chair` that holds the user (a user sits at one chair); answers how many.
    int VacateOtherSeats(int userId, int chair);
    int CountOccupiedSeats() const;

    // Stores a user record in the first free look-on slot; false (dropped) when all 64 are taken.
    bool AddLookOnUser(const GameUserRecord& record);
    // The level-name block: up to 60 names separated by '|', ending at the first empty name.
    void ParseLevelNames(const char* block, size_t size);

    // ---- score history ----
    int GetRoundCount() const { return m_roundCount; }
    // The number of the first round held (a replay holds only its own round); 1 otherwise.
    int GetFirstScoreRound() const { return m_firstScoreRound; }
    void SetFirstScoreRound(int round) { m_firstScoreRound = round < 1 ? 1 : round; }
    int GetRoundScore(int chair, int slot) const;
    int GetScoreTotal(int chair) const;
    void AddRoundScores(const int32_t scores[8]);
    void ResetScoreHistory();
    // The board's copy: 240 scores (chair by chair, 30 each), the 8 totals, the round count.
    void SetScoreHistory(const int32_t ring[8][kScoreRing], const int32_t totals[8], int count);

    // ---- updates (lengths are the record's bytes; a short record changes nothing: answer 0) ----
    static void PackPlayerBrief(GamePlayerBrief& brief, const GameUserRecord& record);
    void UnpackPlayerBrief(GameUserRecord& record, const GamePlayerBrief& brief);
    virtual int ApplyTableInfo(const uint8_t* record, size_t length);
    virtual int ApplyPlayerEntries(const uint8_t* record, size_t length);
    virtual int ApplyTablePlayers(const uint8_t* record, size_t length);
    virtual int ApplyMatchTable(const uint8_t* record, size_t length);
    virtual int OnEnterTableRecord(const uint8_t* reply, size_t length);
    virtual int OnEnterTablePlayers(const uint8_t* reply, size_t length);
    virtual int OnEnterTableState(const uint8_t* reply, size_t length);
    virtual int OnMatchEntered(const uint8_t* reply, size_t length);
    virtual int ApplyRoundResult(const uint8_t* record, size_t length);
    virtual int ApplySeatScore(const uint8_t* record, size_t length);
    virtual int ApplySeatSilver(const uint8_t* record, size_t length);
    // Silver the server granted the user outside a round (a lottery prize): added to his own record
    // (held at the ends of the range) and shown again. 0 when there is no own record.
    int AddOwnSilver(int32_t amount);
    virtual int ApplySeatNames(const uint8_t* record, size_t length);
    virtual int SetUserCharacter(const uint8_t* record, size_t length);
    virtual int SetUserMember(const uint8_t* record, size_t length);
    // Stores a ranking list (6424 bytes, shorter lists zero-filled; at least the 24-byte head).
    virtual int StoreMatchRanking(const uint8_t* record, size_t length);
    virtual void SortMatchRanking();
    virtual int LoadReplayTable(const uint8_t* block, size_t length);
    virtual int LoadReplayPlayer(GameUserRecord& record, const uint8_t* block, size_t length);
    // The hall's initial data (deciphered). Table mode answers whether it was accepted: the own
    // record must be there with the launch line's chair and look-on flag. Match mode accepts any
    // block long enough.
    virtual int ApplyTableInitData(const uint8_t* data, size_t length);
    virtual int ApplyMatchInitData(const uint8_t* data, size_t length);
    // Builds seat `chair` from match player `chair`.
    void BuildSeatFromMatchPlayer(int chair, int table);

    // Hooks to the screens (nothing here; the application sends them on).
    virtual void SetGameStarted() {}
    virtual void RefreshAdvertBar() {}
    virtual void RefillUserList() {}
    virtual void ClearUserList() {}
    virtual void OnRankingSorted() {}
    virtual void RefreshPlayerCard() {}
    virtual int GetPlayerCardUserId() { return -1; }
    virtual void OnSilverChanged(const uint8_t*) {}
    virtual void OnSeatNamesChanged(const uint8_t*) {}
    virtual void OnEnterTableEvent(int which) { (void)which; }  // 11, 12, 13
    virtual void OnMatchInfoUpdated() {}
    virtual void SetWindowTitle(const std::string&) {}

protected:
    GameRoomInfo m_room{};
    GameTableInfo m_table{};
    GameMatchInfo m_match{};
    GameMatchTableHeader m_matchHeader{};
    GameMatchPlayerRecord m_matchPlayers[kMatchPlayerSlots]{};
    GameMatchState m_matchState{};
    GameRoundResult m_roundResult{};
    GameMatchRanking m_ranking{};
    GameUserRecord m_seats[kSeatCount]{};
    GameUserRecord m_lookOns[kLookOnSlots]{};
    int m_seatRecordsFlag = 0;
    std::map<int, std::string> m_levelNames;
    int m_matchId = 0;
    int32_t m_scoreRing[kSeatCount][kScoreRing]{};
    int32_t m_scoreTotal[kSeatCount]{};
    int m_roundCount = 0;
    int m_firstScoreRound = 1;
};
