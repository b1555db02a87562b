// The local game server's side of the records it exchanges with the client: request and
// notification ids, result codes, and the byte layouts of the records it reads and writes, as
// named offsets. Every record is built and read field by field (32-bit little-endian words,
// GBK texts NUL-terminated in fixed fields); reads are bounds-checked and answer 0 / "" outside.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace srv {

using Bytes = std::vector<uint8_t>;

// ---- the greeting and the version the server speaks
constexpr const char kGreeting[] = "Hello! Quorvandelix.";  // sent with its NUL: 21 bytes
constexpr uint32_t kGreetingBytes = sizeof kGreeting;
constexpr uint32_t kVersionMajor = 3, kVersionMinor = 1;
constexpr size_t kVersionReplyWords = 7;
constexpr uint16_t kDefaultPort = 21519;

// ---- requests
constexpr uint32_t REQ_CHECK_VERSION = 201001;
constexpr uint32_t REQ_LATENCY_REPORT = 201020;
constexpr uint32_t REQ_OPEN_SAFEBOX = 200040, REQ_TAKE_SILVER = 200041, REQ_SAVE_SILVER = 200042,
                   REQ_QUERY_PROTECT_PWD = 200043;
constexpr uint32_t REQ_ENTER_GAME = 200110;
constexpr uint32_t REQ_LEAVE_TABLE = 201120, REQ_LEAVE_GAME = 201125, REQ_QUERY_GAME_RUNNING = 201130,
                   REQ_QUERY_TABLE_SNAPSHOT = 201140, REQ_START_GAME = 201160, REQ_START_CHECKED = 201165,
                   REQ_NOTIFY_FAILURE_REPORT = 201162, REQ_CALL = 201200, REQ_CHAT_LINE = 201210, REQ_CHAT = 201211,
                   REQ_ASK_EXIT = 201212, REQ_ANSWER_EXIT = 201213, REQ_CHANGE_TABLE = 201300,
                   REQ_START_LIMITED = 201302, REQ_TAKE_SILVER_AWARD = 201303;
constexpr uint32_t REQ_LOTTERY_DRAW = 214102;
constexpr uint32_t REQ_TAKE_DIBAO = 214000, REQ_TAKE_DIBAO_EX = 214001, REQ_GET_DIBAO_CONFIG = 214010;
constexpr uint32_t REQ_THROW_CARDS = 222080, REQ_CATCH_CARD = 229000, REQ_PASS = 229005, REQ_PENG = 229010,
                   REQ_GANG = 229015, REQ_CHI = 229020, REQ_MAKE_PENG = 229025, REQ_MAKE_CHI = 229030,
                   REQ_GANG_ON_DISCARD = 229045, REQ_GANG_CONCEALED = 229047, REQ_GANG_ADDED = 229049,
                   REQ_FLOWER = 229060, REQ_HU = 229080, REQ_GAME_MSG = 229510, REQ_ASK_LOOKON = 229550,
                   REQ_ANSWER_LOOKON = 229560, REQ_TING_CHOICE = 229810, REQ_TIAOWU_THROW = 229811,
                   REQ_TAKE_ALLOWANCE = 229812, REQ_RECHARGE = 229816;

// ---- notifications
constexpr uint32_t NTF_SERVER_TEXT = 60031, NTF_CALL = 201200, NTF_CHAT_LINE = 201210, NTF_ASK_EXIT = 201212,
                   NTF_ANSWER_EXIT = 201213, NTF_PLAYER_STARTED = 201160, NTF_PLAYER_LEFT = 211010,
                   NTF_PLAYER_ENTERED = 211011, NTF_LOOKER_LEFT = 211020, NTF_ROUND_INFO = 211040,
                   NTF_ROUND_RESULT = 211080, NTF_TABLE_STATE = 211160, NTF_PLAYER_OFFLINE = 211240,
                   NTF_SEAT_SILVER = 211600, NTF_TABLE_PLAYERS = 211700, NTF_CARDS_THROWN = 222170,
                   NTF_CARD_CAUGHT = 229160, NTF_CLAIM_WAIT = 229165, NTF_PENG = 229170, NTF_CHI = 229175,
                   NTF_GANG = 229180, NTF_PENG_LAID = 229185, NTF_CHI_LAID = 229190, NTF_GANG_LAID = 229195,
                   NTF_CONCEALED_GANG_LAID = 229197, NTF_ADDED_GANG_LAID = 229199, NTF_ASK_LOOKON = 229550,
                   NTF_ANSWER_LOOKON = 229570, NTF_TILES_SHOWN = 229580, NTF_GAME_MSG = 229500, NTF_WIN = 229800,
                   NTF_TING_RESULT = 229810;

// ---- result codes
constexpr uint32_t RC_SUCCESS = 10, RC_OBJECT_NOT_EXIST = 1000, RC_OBJECT_EXISTS = 1001, RC_REQUEST_FAILED = 1010,
                   RC_INVALID_PARAM = 1011, RC_UNSUPPORTED = 10000, RC_REQUEST_NOT_DONE = 10100,
                   RC_NOT_ENOUGH_SILVER = 60005, RC_SERVER_TEXT = 60031, RC_PROTECT_NONE = 60000,
                   RC_FEATURE_UNSUPPORTED = 60017, RC_SERVER_BUSY = 60087, RC_AUTH_FAILED = 210008,
                   RC_GAME_NOT_READY = 210010, RC_NO_LOOKON_SEAT = 210020, RC_GAME_RUNNING = 210030,
                   RC_KEEP_PLAYING = 210086, RC_ENTER_TABLE_RECORD = 210200, RC_ENTER_TABLE_PLAYERS = 210210,
                   RC_ENTER_TABLE_STATE = 210220, RC_SILVER_TOO_LOW = 210541, RC_SILVER_TOO_HIGH = 210542,
                   RC_CHANGE_TABLE_TOO_OFTEN = 210550, RC_READY_NO_TRANSFER = 229600, RC_PLAYING_NO_TRANSFER = 229601,
                   RC_BELOW_ROOM_MIN = 229603, RC_ABOVE_ROOM_MAX = 229604, RC_TILE_NOT_AVAILABLE = 229101,
                   RC_THROW_REFUSED = 229450, RC_CLAIM_PENDING = 210050;

// ---- word access
void PutWord(Bytes& b, size_t offset, uint32_t value);  // grows b as needed
uint32_t GetWord(const Bytes& b, size_t offset);        // 0 outside
int32_t GetInt(const Bytes& b, size_t offset);
// Writes text into a field of `field` bytes: cut to field - 1 bytes on a GBK character boundary,
// NUL-terminated, the rest zero-filled. Grows b as needed.
void PutText(Bytes& b, size_t offset, size_t field, const std::string& text);
// The NUL-terminated text of a field (at most field bytes, never past the end of b).
std::string GetText(const Bytes& b, size_t offset, size_t field);
Bytes Words(std::initializer_list<uint32_t> words);

// ---- GameRequestIdentity, the 16-byte head of most requests
namespace identity {
constexpr size_t USER = 0, ROOM = 4, TABLE = 8, CHAIR = 12, BYTES = 16;
}

// ---- GameEnterTableRecord (108 bytes), optionally followed by a GamePlayerBrief (244 in all)
namespace enter {
constexpr size_t USER = 0, FLAGS = 4, GAME = 8, ROOM = 12, TABLE = 16, CHAIR = 20, MACHINE = 24, MACHINE_BYTES = 32,
                 LOOK_ON = 56, QUICK_CATCH = 72, ROOM_PARAM_B = 88, BYTES = 108, WITH_BRIEF_BYTES = 244;
}

// ---- GamePlayerBrief (136 bytes on the wire; the first 120 are used)
namespace brief {
constexpr size_t USER = 0, FLAGS = 4, STATE = 8, TABLE = 12, CHAIR = 16, VALUE_A = 20, VALUE_B = 24, SPEED = 28,
                 CHARACTER = 32, NAME = 36, NAME_BYTES = 32, ALIAS = 68, ALIAS_BYTES = 16, SILVER = 84, LEVEL = 88,
                 SCORE = 92, DISCONNECTS = 96, WON = 100, LOST = 104, DRAWN = 108, PLAYED = 112, ONLINE_SECONDS = 116,
                 BYTES = 136;
}

// ---- NTF_TABLE_PLAYERS (211700): word 2 table, word 3 the receiver's chair, word 4 count,
// words 5.. per-chair status (bit 0x2 started), briefs from byte 68 (each unpacked by its chair)
namespace table_players {
constexpr size_t TABLE = 8, OWN_CHAIR = 12, COUNT = 16, STATUS = 20, BRIEFS = 68;
constexpr uint32_t STATUS_STARTED = 0x2;
}  // namespace table_players

// ---- NTF_PLAYER_LEFT (211010)
namespace player_left {
constexpr size_t USER = 0, CHAIR = 4, TABLE = 28, AGREED = 32, BYTES = 40;
}

// ---- exit requests. REQ_ASK_EXIT (84 bytes): identity, the reason at 16 (64 bytes).
// NTF_ASK_EXIT (84 bytes): word 0 the requester, words 1-3 room, table, chair, the reason at 20.
// REQ_ANSWER_EXIT and NTF_ANSWER_EXIT (40 bytes): identity (of the one answering), word 4 the
// requester, word 5 1 agreed / 0 refused
namespace exit_request {
constexpr size_t USER = 0, REQUEST_REASON = 16, REASON = 20, REASON_BYTES = 64, BYTES = 84;
}
namespace exit_answer {
constexpr size_t REQUESTER = 16, AGREED = 20, BYTES = 40;
}
// Room options: bit 0x2, a player may force quit a running round.
constexpr uint32_t ROOM_FORCE_QUIT = 0x2;

// ---- NTF_PLAYER_STARTED (201160): the identity head of the player who started (user id,
// room, table, chair)
namespace player_started {
constexpr size_t CHAIR = 12, BYTES = 24;
}

// ---- chat (REQ_CHAT 201211 and NTF_CHAT_LINE 201210 share it): identity, machine id at 16,
// the text at 48 (at most 61 bytes and a NUL), 128 bytes
namespace chat {
constexpr size_t MACHINE = 16, TEXT = 48, TEXT_BYTES = 62, BYTES = 128;
}

// ---- NTF_CARDS_THROWN (222170): word 16 the kind (7 ting, 8 dance, 10 koudajiang declared);
// a koudajiang discard carries the declarer's shown tiles as 64 counts from word 149
namespace thrown {
constexpr size_t CHAIR = 4, CLAIM_FLAGS = 24, KIND = 64, TILE = 84, BYTES = 216, COUNTS = 596, COUNTS_BYTES = 852;
constexpr uint32_t KIND_TING = 7, KIND_DANCE = 8, KIND_KOUDAJIANG = 10;
}  // namespace thrown
// Claim flags of a chair in NTF_CARDS_THROWN and NTF_GANG.
constexpr uint32_t CLAIM_FLAG_PENG = 0x01, CLAIM_FLAG_GANG = 0x02, CLAIM_FLAG_CHI = 0x04, CLAIM_FLAG_HU = 0x08,
                   CLAIM_FLAG_PASS = 0x20;

// ---- NTF_CARD_CAUGHT (229160): the drawn tile only for the drawer, -1 for everyone else
namespace caught {
constexpr size_t CHAIR = 0, TILE = 4, WALL_POSITION = 8, FACE_DOWN_POSITION = 20, BYTES = 32;
}

// ---- NTF_PENG / NTF_CHI (229170 / 229175): word 3 the chair
namespace claim_announced {
constexpr size_t CHAIR = 12, BYTES = 16;
}

// ---- NTF_GANG (229180): a gang announced with its robbing window
namespace gang_announced {
constexpr size_t CHAIR = 0, ROB_CHAIR = 4, TILE = 8, KIND = 12, CLAIM_FLAGS = 16, BYTES = 32;
}

// ---- meld laid (229185 peng, 229190 chi, 229195 exposed gang, 229197 concealed, 229199 added):
// word 3 the chair that melds, word 4 the chair whose tile it took (own chair for concealed and
// added gangs), word 5 the claimed discard (a gang's fourth tile, the added tile), words 6..8
// the tiles from the melder's hand (-1 none; a concealed gang's only for the melder), words
// 10..11 the replacement draw of a concealed gang (tile for the melder only, else -1; its wall
// position), words 16..19 payments
namespace meld_laid {
constexpr size_t CHAIR = 12, SOURCE = 16, CLAIMED = 20, OWN = 24, REPLACEMENT = 40, REPLACEMENT_POSITION = 44,
                 PAYMENTS = 64, BYTES = 80;
}

// ---- NTF_ROUND_INFO (211040) and the table snapshot: the next tile at the wall's tail is
// another chair's concealed tile more often than not, so only its position is shown
namespace round_info {
constexpr size_t TAIL_POSITION = 4 * 241, TAIL_TILE = 4 * 242;
}
namespace snapshot {
constexpr size_t TAIL_POSITION = 6104, TAIL_TILE = 6108;
// The table's score history: 8 chairs x 30 rounds, then the 8 totals.
constexpr size_t SCORE_HISTORY = 5016, SCORE_TOTALS = 5976;
}  // namespace snapshot

// ---- NTF_WIN (229800): event 3 a win (word 3 the winner), event 4 the chair that plays on
// after a win (word 3)
namespace win {
constexpr size_t EVENT = 8, WINNER = 12, LOSER = 16, KIND = 20, TILE = 24, FORBIDDEN = 28, BYTES = 284;
constexpr size_t NEXT_CHAIR = 12;
constexpr uint32_t EVENT_WIN = 3, EVENT_NEXT = 4;
}  // namespace win

// ---- NTF_CLAIM_WAIT (229165): words 6..9, non-zero for the chair whose waiting claim is now
// decided in its favour (its client sends the claim's second request again)
namespace claim_wait {
constexpr size_t FLAGS = 24, BYTES = 40;
}

// ---- the opening ting decision. REQ_TING_CHOICE (64 bytes): word 9 the choice (1 declare,
// 0 decline, 2 the declaration time is over). NTF_TING_RESULT: words 6..9 per chair, -1 still
// deciding, 1 declared, 0 not
namespace ting {
constexpr size_t CHOICE = 36, REQUEST_BYTES = 40, REPLY_BYTES = 64, RESULT = 24, BYTES = 40;
constexpr int32_t CHOICE_DECLARE = 1, CHOICE_DECLINE = 0, CHOICE_TIME_OVER = 2, UNDECIDED = -1;
}  // namespace ting

// ---- game messages: REQ_GAME_MSG and NTF_GAME_MSG start with the 20-byte header (room, the
// sender's user id, type, 0, payload length), the payload follows
namespace game_msg {
constexpr size_t ROOM = 0, USER = 4, TYPE = 8, LENGTH = 16, HEAD_BYTES = 20, MAX_PAYLOAD = 4096;
}

// ---- NTF_SEAT_SILVER (211600): word 0 user, word 1 chair, word 2 the kind of change (non-zero),
// word 3 the amount moved, word 4 the new silver, word 6 where a subsidy went (0 the game)
namespace seat_silver {
constexpr size_t USER = 0, CHAIR = 4, KIND = 8, AMOUNT = 12, SILVER = 16, DESTINATION = 24, BYTES = 32;
constexpr uint32_t KIND_TAKEN = 1, KIND_SAVED = 2;  // out of the safe box, into it
constexpr uint32_t KIND_SUBSIDY = 3;
// A lottery prize: the others at the table learn the seat's new silver; the client writes no
// chat line for a kind above 4.
constexpr uint32_t KIND_LOTTERY = 5;
}  // namespace seat_silver

// ---- table actions: GameTableActionHead (32 bytes) then the action's words
namespace action {
constexpr size_t TABLE = 20, CHAIR = 24, USER = 28;
// ThrowCardsRecord
constexpr size_t THROW_KIND = 84, THROW_COUNT = 100, THROW_TILES = 104, THROW_MIN_BYTES = 108;
// the long form (616 bytes) of operation types 6 (dance) and 10 (koudajiang): 64 counts from word 90
constexpr size_t THROW_COUNTS = 360, THROW_LONG_BYTES = 616;
constexpr uint32_t THROW_PLAIN = 0, THROW_DANCE = 6, THROW_TING = 7, THROW_TIAOWU = 8, THROW_KOUDAJIANG = 10;
// claim records (64 bytes): words 4.. of the record; REQ_GANG's word 9 is its form (1 on a
// discard, 2 an added gang announced)
constexpr size_t CLAIM_CHAIR = 16, CLAIM_TILE = 20, CLAIM_OWN = 24, CLAIM_MIN_BYTES = 40, GANG_FORM = 36,
                 GANG_FORM_BYTES = 40, PAIR_BYTES = 32;
constexpr uint32_t GANG_FORM_DISCARD = 1, GANG_FORM_ADDED = 2;
// the 80-byte gang records (229045/47/49) and their 48-byte reply: word 1 the replacement tile,
// 2 its wall position, 3 its rule flags (0x8: it completes a hu), 4..7 the gang's payments
constexpr size_t GANG_BYTES = 36, GANG_REPLY_BYTES = 48, REPLY_TILE = 4, REPLY_POSITION = 8, REPLY_FLAGS = 12,
                 REPLY_PAYMENTS = 16;
constexpr uint32_t REPLY_FLAG_HU = 0x8;
// REQ_FLOWER (44 bytes): word 4 the flower; 32-byte reply as above
constexpr size_t FLOWER_TILE = 16, FLOWER_BYTES = 20, FLOWER_REPLY_BYTES = 32;
// REQ_HU: word 6 the form (2 self-drawn, 1 on a discard, 4 robbing a gang)
constexpr size_t HU_FORM = 24, HU_MIN_BYTES = 28;
constexpr size_t CATCH_REPLY_BYTES = 32;
constexpr size_t HU_ROBBED = 28;
}  // namespace action

// ---- safe box: query record (76 bytes) and silver transfer record (112 bytes)
namespace safebox {
constexpr size_t USER = 0, GAME = 4, MACHINE = 12, QUERY_BYTES = 76;
constexpr size_t ROOM = 8, TABLE = 12, CHAIR = 16, AMOUNT = 20, PROOF = 24, T_MACHINE = 48, SEAT_SILVER = 80,
                 DIRECTION = 84, TRANSFER_BYTES = 112;
constexpr uint32_t DIRECTION_SAVE = 1, DIRECTION_TAKE = 2;
// REQ_OPEN_SAFEBOX reply: 8 words, word 1 the safe-box amount, word 2 the silver in the game
constexpr size_t OPEN_REPLY_WORDS = 8;
}  // namespace safebox

// ---- subsidies and awards
namespace subsidy {
constexpr size_t CONFIG_REQUEST_BYTES = 320, CONFIG_VALUE = 20, CONFIG_REPLY_WORDS = 31;
// Configuration reply: status (negative: none), activity state (2: closed), claims a day, silver limit.
constexpr size_t CONFIG_STATUS = 4, CONFIG_STATE = 72, CONFIG_DAILY = 76, CONFIG_LIMIT = 80;
constexpr uint32_t CONFIG_STATE_OPEN = 1, CONFIG_STATE_CLOSED = 2;
constexpr size_t TAKE_NAME = 16, TAKE_VALUE = 52, TAKE_KIND = 56, TAKE_BYTES = 104, TAKE_EX_BYTES = 136;
constexpr size_t AWARD_USER = 0, AWARD_AMOUNT = 20, AWARD_BYTES = 192;
constexpr size_t ALLOWANCE_VALUE = 16, ALLOWANCE_BYTES = 36;
}  // namespace subsidy

// The stand-in's levels: every 100 段位分 (the account's score, not below 0) one level up, as
// many as the hall's level-name list holds (the last is kept above). The names are the hall's.
constexpr int32_t kLevelScoreStep = 100;
constexpr int32_t kLevelCount = 60;
int32_t LevelOfScore(int32_t score);
std::string LevelName(int32_t level);  // "1级" for level 0, GBK

// A GamePlayerBrief of one seated user.
struct BriefFields {
    uint32_t userId = 0;
    int32_t table = -1, chair = -1;
    std::string name;
    int32_t silver = 0, score = 0, won = 0, lost = 0, drawn = 0, played = 0;
};
void WriteBrief(Bytes& out, size_t offset, const BriefFields& f);

// ---- the stand-in hall's watch of its table (the server's own records, not the client's):
// REQ_HALL_WATCH: word 0 the hall's user, word 1 the table, the user's name at 8 (32 bytes,
// empty: none). The reply and every NTF_HALL_MEMBERS: word 0 a count, then that many members
// of 144 bytes: word 0 the change (joined, left, figures; the reply's first: the hall's own
// user's account), word 1 1 for an onlooker, then the member's GamePlayerBrief (an onlooker's
// chair: the chair it watches). A match player's hall follows no table (NO_TABLE): the account
// takes the name, the reply holds the account only, and no change follows.
constexpr uint32_t REQ_HALL_WATCH = 290100, NTF_HALL_MEMBERS = 290101;
namespace hall_watch {
constexpr size_t USER = 0, TABLE = 4, NAME = 8, NAME_BYTES = 32, BYTES = 40;
constexpr size_t COUNT = 0, MEMBERS = 4, CHANGE = 0, LOOK_ON = 4, BRIEF = 8, MEMBER_BYTES = 144;
constexpr uint32_t JOINED = 1, LEFT = 2, FIGURES = 3, OWN = 4;
constexpr int NO_TABLE = -1;
}  // namespace hall_watch

}  // namespace srv
