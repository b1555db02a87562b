// The client's requests to the game server: their ids, the result codes their builders look at and
// the records they send. Every record is little-endian 32-bit words with GBK texts NUL-terminated in
// fixed fields; a builder zero-fills the record before it sets the fields.
// The builders are operations of the connection (game_connection.h); the board, the main view and
// the panels call them, never the raw ids.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/core/result_codes.h"

// ---- request ids of the game frame ----
constexpr uint32_t REQ_LATENCY_REPORT = 201020;
constexpr uint32_t REQ_LEAVE_TABLE = 201120;
constexpr uint32_t REQ_LEAVE_GAME = 201125;
constexpr uint32_t REQ_QUERY_TABLE_SNAPSHOT = 201140;
constexpr uint32_t REQ_START_GAME = 201160;
constexpr uint32_t REQ_MATCH_ROUND_DONE = 201161;
constexpr uint32_t REQ_NOTIFY_FAILURE_REPORT = 201162;
constexpr uint32_t REQ_START_GAME_CHECKED = 201165;
constexpr uint32_t REQ_IDENTITY_VALUE = 201180;
constexpr uint32_t REQ_CALL = 201200;
constexpr uint32_t REQ_CHAT_LINE = 201210;
constexpr uint32_t REQ_CHAT = 201211;
constexpr uint32_t REQ_ASK_EXIT = 201212;
constexpr uint32_t REQ_ANSWER_EXIT = 201213;
constexpr uint32_t REQ_MATCH_BEGIN_DONE = 201221;
constexpr uint32_t REQ_PLAYER_DETAIL = 201230;
constexpr uint32_t REQ_MATCH_SIGNUP = 201231;
constexpr uint32_t REQ_MATCH_GIVEUP = 201232;
constexpr uint32_t REQ_CHANGE_TABLE = 201300;
constexpr uint32_t REQ_START_GAME_CHECKED_IN_ROOM = 201302;
constexpr uint32_t REQ_TAKE_SILVER_AWARD = 201303;
constexpr uint32_t REQ_LOTTERY_DRAW = 214102;
// Safe box.
constexpr uint32_t REQ_OPEN_SAFEBOX = 200040;
constexpr uint32_t REQ_TAKE_SILVER = 200041;
constexpr uint32_t REQ_SAVE_SILVER = 200042;
constexpr uint32_t REQ_QUERY_PROTECT_PWD = 200043;
// ---- the mahjong layer's and this game's table actions (above 220000) ----
constexpr uint32_t REQ_THROW_CARDS = 222080;
constexpr uint32_t REQ_CATCH_CARD = 229000;
constexpr uint32_t REQ_PASS = 229005;
constexpr uint32_t REQ_PENG = 229010;
constexpr uint32_t REQ_GANG = 229015;
constexpr uint32_t REQ_CHI = 229020;
constexpr uint32_t REQ_MAKE_PENG = 229025;
constexpr uint32_t REQ_MAKE_CHI = 229030;
constexpr uint32_t REQ_GANG_ON_DISCARD = 229045;
constexpr uint32_t REQ_GANG_CONCEALED = 229047;
constexpr uint32_t REQ_GANG_ADDED = 229049;
constexpr uint32_t REQ_FLOWER = 229060;
constexpr uint32_t REQ_HU = 229080;
constexpr uint32_t REQ_GAME_MSG = 229510;
constexpr uint32_t REQ_ASK_LOOKON = 229550;
constexpr uint32_t REQ_ANSWER_LOOKON = 229560;
constexpr uint32_t REQ_TING_CHOICE = 229810;
constexpr uint32_t REQ_TIAOWU_THROW = 229811;
constexpr uint32_t REQ_TAKE_ALLOWANCE = 229812;
constexpr uint32_t REQ_RECHARGE = 229816;

// ---- result codes the builders decide on ----
constexpr uint32_t RC_NO_PROTECT_PWD = 60000;
constexpr uint32_t RC_NOT_ENOUGH_SILVER = 60005;
constexpr uint32_t RC_PROTECT_PWD_LOCKED = 60029;
constexpr uint32_t RC_STORE_FORBIDDEN = 60042;
constexpr uint32_t RC_GIFT_MIN_ROUNDS = 60070;
constexpr uint32_t RC_GIFT_MIN_MINUTES = 60071;
constexpr uint32_t RC_DAILY_LIMIT = 60086;
constexpr uint32_t RC_GIFT_KEEP_MIN = 60092;
constexpr uint32_t RC_MONTHLY_LIMIT = 60095;
constexpr uint32_t RC_GAME_RUNNING = 210030;
constexpr uint32_t RC_RANDOM_SEAT_WAIT = 210085;
constexpr uint32_t RC_KEEP_PLAYING = 210086;
constexpr uint32_t RC_WAIT_RESULT_SUBMIT = 210087;
constexpr uint32_t RC_ENTER_TABLE_RECORD = 210200;
constexpr uint32_t RC_ENTER_TABLE_PLAYERS = 210210;
constexpr uint32_t RC_ENTER_TABLE_STATE = 210220;
constexpr uint32_t RC_MATCH_ENTERED = 210500;
constexpr uint32_t RC_MATCH_NO_SIGNUP = 210521;
constexpr uint32_t RC_MATCH_TEXT_CLOSE = 210530;
constexpr uint32_t RC_MATCH_WASHOUT = 210531;
constexpr uint32_t RC_MATCH_STARTED = 210533;
constexpr uint32_t RC_MATCH_ENDED = 210534;
constexpr uint32_t RC_MATCH_SYSTEM_CANCEL = 210536;
constexpr uint32_t RC_MATCH_SELF_CANCEL = 210537;
constexpr uint32_t RC_MATCH_WAIT_SIGNUP_CHECK = 210538;
constexpr uint32_t RC_MATCH_SYSTEM_REJECTED = 210539;
constexpr uint32_t RC_MATCH_LATE = 210540;
constexpr uint32_t RC_SILVER_TOO_LOW = 210541;
constexpr uint32_t RC_SILVER_TOO_HIGH = 210542;
constexpr uint32_t RC_CHANGE_TABLE_TOO_OFTEN = 210550;
constexpr uint32_t RC_TILE_NOT_AVAILABLE = 229101;
constexpr uint32_t RC_READY_NO_TRANSFER = 229600;
constexpr uint32_t RC_PLAYING_NO_TRANSFER = 229601;
constexpr uint32_t RC_BELOW_ROOM_MIN = 229603;
constexpr uint32_t RC_ABOVE_ROOM_MAX = 229604;

// ---- sizes ----
constexpr size_t kMachineIdBytes = 32;
constexpr size_t kIdentityRequestBytes = 32;  // identity followed by zeros
constexpr size_t kEnterTableRecordBytes = 108;
constexpr size_t kEnterMatchRecordBytes = 176;
constexpr size_t kLeaveRecordBytes = 96;
constexpr size_t kChatRecordBytes = 128;
constexpr size_t kChatTextAt = 48;
constexpr size_t kChatTextMax = 61;  // bytes of text before its NUL
constexpr size_t kAskExitRecordBytes = 84;
constexpr size_t kAskExitReasonBytes = 64;
constexpr size_t kLotteryDrawBytes = 428;
constexpr size_t kNotifyFailureBytes = 128;
constexpr size_t kSafeBoxQueryBytes = 76;
constexpr size_t kSilverTransferBytes = 112;
constexpr size_t kDibaoConfigRequestBytes = 320;
constexpr size_t kDibaoConfigWords = 31;
constexpr size_t kTakeDibaoBytes = 104;
constexpr size_t kTakeDibaoExBytes = 136;
constexpr size_t kSilverAwardBytes = 192;
constexpr size_t kAllowanceBytes = 36;
constexpr uint32_t kLatencyCapMs = 60000;
// The table snapshot and the table record the enter replies fill.
constexpr size_t kTableSnapshotBytes = 7500;
constexpr size_t kTableRecordBytes = 1096;

// The 16-byte head of most requests.
struct GameRequestIdentity {
    int32_t userId;
    int32_t roomId;
    int32_t tableNo;
    int32_t chair;
};
static_assert(sizeof(GameRequestIdentity) == 16);

struct GameEnterTableRecord {
    int32_t userId;
    int32_t userFlags;
    int32_t gameId;
    int32_t roomId;
    int32_t tableNo;
    int32_t chair;
    char machineId[kMachineIdBytes];
    int32_t lookOn;
    int32_t zero60[3];
    int32_t quickCatch;
    int32_t zero76[3];
    int32_t roomParamB;
    int32_t zero92[4];
};
static_assert(sizeof(GameEnterTableRecord) == kEnterTableRecordBytes);

struct GameEnterMatchRecord {
    int32_t userId;
    int32_t userFlags;
    int32_t gameId;
    int32_t matchId;
    int32_t roomId;
    int32_t tableNo;
    int32_t chair;
    char machineId[kMachineIdBytes];
    int32_t lookOn;
    int32_t roomParamA;
    int32_t roomParamB;
    int32_t zero72[26];
};
static_assert(sizeof(GameEnterMatchRecord) == kEnterMatchRecordBytes);

// The 32-byte head of the table actions: identity, 0, table number, own chair, own user id.
struct GameTableActionHead {
    GameRequestIdentity identity;
    int32_t zero;
    int32_t tableNo;
    int32_t chair;
    int32_t userId;
};
static_assert(sizeof(GameTableActionHead) == 32);

constexpr int kThrowTileSlots = 64;
// The record of REQ_THROW_CARDS and 229811; this game's long form adds 64 tile counts.
struct ThrowCardsRecord {
    GameTableActionHead head;
    char machineId[kMachineIdBytes];
    int32_t zero16[4];
    int32_t word20;     // 1
    int32_t operation;  // the board's operation type
    int32_t zero22[3];
    int32_t count;                    // tiles thrown (1 from both boards)
    int32_t tiles[kThrowTileSlots];   // -1 for none
    int32_t counts[kThrowTileSlots];  // long form only: counts by tile index
};
static_assert(sizeof(ThrowCardsRecord) == 616);
constexpr size_t kThrowRecordBaseBytes = 104;  // + 4 x count
constexpr size_t kThrowLongFormBytes = 616;

// The head of a game message (REQ_GAME_MSG): room id, own user id, message type, 0, length.
struct MahjongMsgHeader {
    int32_t roomId;
    int32_t userId;
    int32_t type;
    int32_t zero;
    int32_t length;
};
static_assert(sizeof(MahjongMsgHeader) == 20);

// The board's claim options: entry 0 peng, 1 gang, 2 chi, 3 hu, 4 pass; 49 words each.
constexpr int kClaimOptionWords = 49;
enum ClaimOption { kClaimPeng = 0, kClaimGang = 1, kClaimChi = 2, kClaimHu = 3, kClaimPass = 4, kClaimOptionCount = 5 };
using ClaimOptionTable = int32_t[kClaimOptionCount][kClaimOptionWords];

// An entry of that table as the table-action records read it.
struct ClaimOptionEntry {
    int32_t chair;  // the claimed tile's discarder
    int32_t tile;
    int32_t count;
    int32_t own[3];  // the claimer's tiles of the meld
    int32_t unread33[33];
    int32_t robbedGang;  // hu entry: the kind of gang the hu robs, 0 none
    int32_t unread9[9];
};
static_assert(sizeof(ClaimOptionEntry) == kClaimOptionWords * 4 && offsetof(ClaimOptionEntry, robbedGang) == 39 * 4);

// The claim requests' records after the identity: pass (229005, 40 bytes), peng, chi and gang
// (229010, 229020, 229015: 64 bytes) and hu (229080, 48 bytes).
struct PassRequestRecord {
    GameRequestIdentity identity;
    int32_t chair;
    int32_t tile;
    int32_t zero[4];
};
static_assert(sizeof(PassRequestRecord) == 40);
struct MeldRequestRecord {
    GameRequestIdentity identity;
    int32_t chair;
    int32_t tile;
    int32_t own[3];    // peng and chi: two own tiles, then -1
    int32_t gangForm;  // gang only: 1 from the gang entry, 2 with the caller's three words
    int32_t zero[6];
};
static_assert(sizeof(MeldRequestRecord) == 64);
struct HuRequestRecord {
    GameRequestIdentity identity;
    int32_t chair;
    int32_t tile;
    int32_t kind;  // 1 on a discard, 2 self-drawn, 4 robbing a gang
    int32_t robbedGang;
    int32_t zero[4];
};
static_assert(sizeof(HuRequestRecord) == 48);
// A flower laid out (229210, 44 bytes).
struct FlowerRequestRecord {
    GameRequestIdentity identity;
    int32_t tile;
    int32_t zero[6];
};
static_assert(sizeof(FlowerRequestRecord) == 44);
// The opening ting choice (64 bytes).
struct TingChoiceRecord {
    GameRequestIdentity identity;
    int32_t zero4[5];
    int32_t choice;
    int32_t zero10[6];
};
static_assert(sizeof(TingChoiceRecord) == 64 && offsetof(TingChoiceRecord, choice) == 36);
// This game's 80-byte gang query: the meld request, then four words the reply's words 4-7 fill in.
struct GangQueryRecord {
    MeldRequestRecord meld;
    int32_t replyWords[4];
};
static_assert(sizeof(GangQueryRecord) == 80);
constexpr size_t kGangQueryReplyWordsFrom = 4;  // the reply word the first of replyWords copies

// Builds the 64-byte (or, with words = 20, 80-byte) table-action records the board sends; words not
// named are 0. identity is the request's head; options the board's claim-option table.
void BuildPassRecord(int32_t out[10], const GameRequestIdentity& identity, const ClaimOptionTable& options);
void BuildPengRecord(int32_t out[16], const GameRequestIdentity& identity, const ClaimOptionTable& options);
void BuildChiRecord(int32_t out[16], const GameRequestIdentity& identity, const ClaimOptionTable& options);
// Form 1 from the gang entry; form 2 with three words of the caller.
void BuildGangRecord(int32_t out[16], const GameRequestIdentity& identity, const ClaimOptionTable& options);
void BuildGangRecordForm2(int32_t out[16], const GameRequestIdentity& identity, const ClaimOptionTable& options,
                          const int32_t words[3]);
// ownChairForm: own chair, hu entry word 1, kind 2. Otherwise hu entry words 0-1 and kind 4 with the
// entry's word 39 when that word is non-zero, else kind 1.
void BuildHuRecord(int32_t out[12], const GameRequestIdentity& identity, const ClaimOptionTable& options,
                   bool ownChairForm);
