// Word layouts of the records the game table builds for its clients. Records are arrays of
// 32-bit words; texts sit inside them as GBK bytes at the byte offsets given (zero-terminated).
#pragma once
#include <algorithm>
#include <cstdint>

// A sum of scores or silver brought into a record word.
inline int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

namespace table_record {

// TableStatusRecord, 88 bytes.
constexpr int STATUS_BYTES = 88;
constexpr int STATUS_ROOM = 0, STATUS_TABLE = 1, STATUS_CHAIRS = 2, STATUS_BASE_SCORE = 3, STATUS_BASE_SILVER = 4,
              STATUS_CHAIR_FLAGS = 5, STATUS_ROUND = 13, STATUS_KICK_TIME = 14;

// TableResultRecord, 432 bytes in the frame's layer; per-chair fields hold 8 words.
constexpr int RESULT_BYTES = 432;
constexpr int RESULT_WORDS = RESULT_BYTES / 4;
constexpr int RESULT_KIND = 0, RESULT_FLAGS = 1, RESULT_CHAIRS = 2, RESULT_ROUND = 3, RESULT_DEALER = 4,
              RESULT_GROUP = 5, RESULT_WINNING_SIDE = 13, RESULT_ROUND_SCORES = 14, RESULT_BASE_SCORE = 22,
              RESULT_BASE_SILVER = 23, RESULT_SCORE_BEFORE = 24, RESULT_SILVER_BEFORE = 32, RESULT_SCORE_DELTA = 40,
              RESULT_SILVER_DELTA = 48, RESULT_FEE = 56, RESULT_LEVEL_AFTER = 64, RESULT_NEXT_BASE_SILVER = 104,
              RESULT_ABSENT_MASK = 105;
constexpr int RESULT_TITLE_BYTE = 72 * 4;  // 16 bytes per chair
constexpr int TITLE_BYTES = 16;

// PlayerResultRecord, 116 bytes, one per player.
constexpr int PLAYER_BYTES = 116;
constexpr int PLAYER_WORDS = PLAYER_BYTES / 4;
constexpr int PLAYER_USER = 0, PLAYER_ROOM = 1, PLAYER_TABLE = 2, PLAYER_CHAIR = 3, PLAYER_VALUE = 4,
              PLAYER_BASE_SCORE = 5, PLAYER_BASE_SILVER = 6, PLAYER_SCORE_BEFORE = 7, PLAYER_SILVER_BEFORE = 8,
              PLAYER_MINUTES = 9, PLAYER_SECONDS = 10, PLAYER_ONE = 11, PLAYER_ZERO = 12, PLAYER_WON = 13,
              PLAYER_LOST = 14, PLAYER_DRAWN = 15, PLAYER_SCORE_DELTA = 16, PLAYER_SILVER_DELTA = 17,
              PLAYER_LEVEL_AFTER = 18, PLAYER_FEE = 23;
constexpr int PLAYER_TITLE_BYTE = 76;

// ResultHeader, 36 bytes, followed by the player records.
constexpr int HEADER_BYTES = 36;
constexpr int HEADER_WORDS = HEADER_BYTES / 4;
constexpr int HEADER_COUNT = 0, HEADER_ROOM = 1, HEADER_VALUE = 2, HEADER_FLAGS = 4, HEADER_CREATED = 6;
constexpr int32_t HEADER_FLAG_RIGHT4 = 0x1, HEADER_FLAG_BIG_WIN = 0x2, HEADER_FLAG_ESCAPE = 0x100,
                  HEADER_FLAG_LAYER_MARK = 0x200;

// EscapeRecord, 64 bytes.
constexpr int ESCAPE_BYTES = 64;
constexpr int ESCAPE_WORDS = ESCAPE_BYTES / 4;
constexpr int ESCAPE_USER = 0, ESCAPE_CHAIR = 1, ESCAPE_ROUND = 2, ESCAPE_GAME_VALUE = 3, ESCAPE_BASE_SCORE = 4,
              ESCAPE_BASE_SILVER = 5, ESCAPE_SCORE_BEFORE = 6, ESCAPE_SILVER_BEFORE = 7, ESCAPE_SCORE_DELTA = 8,
              ESCAPE_SILVER_DELTA = 9, ESCAPE_FEE = 10, ESCAPE_LEVEL_AFTER = 11;
constexpr int ESCAPE_TITLE_BYTE = 48;

// The players list: word 0 the chair count, from byte 20 one 52-byte entry per chair
// (user id, chair, score, silver, level, then from its byte 20 the level title).
constexpr int PLAYERS_LIST_ENTRY_BYTE = 20;
constexpr int PLAYERS_LIST_ENTRY_BYTES = 52;
constexpr int PLAYERS_LIST_TITLE_BYTE = 20;

// TablePlayersInfo: word 2 the chair count, words 3.. a presence flag per chair, from word 16 one
// AnonymousProfile (34 words) per chair.
constexpr int INFO_CHAIRS = 2, INFO_PRESENT = 3, INFO_PROFILES = 16;
constexpr int PROFILE_WORDS = 34;
constexpr int PROFILE_FLAG = 1, PROFILE_CHAIR = 4, PROFILE_W5 = 5, PROFILE_W6 = 6, PROFILE_W7 = 7, PROFILE_W8 = 8,
              PROFILE_W21 = 21, PROFILE_LEVEL = 22, PROFILE_W23 = 23;
constexpr int PROFILE_NAME_BYTE = 36, PROFILE_NAME_BYTES = 32;
constexpr int DISGUISE_ENTRY_BYTES = 32;
constexpr int NAME_ENTRY_BYTES = 52;

}  // namespace table_record
