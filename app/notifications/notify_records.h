// The payload layouts of the notifications the handlers read, one structure per layout: 32-bit
// little-endian words and fixed GBK text fields, named. A handler reads a layout only from a
// payload that holds all of it (NotifyPayload::Read), or reads a named field's offset.
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/notifications/visit_data.h"

constexpr int kOpenHourPeriodsMax = 8;

// 201200: one player calls another.
struct NtfCall {
    int32_t callerId;
    int32_t unused1[3];
    int32_t calledId;
};
static_assert(sizeof(NtfCall) == 20);

// 201213: the answer to an exit request.
struct NtfExitAnswer {
    int32_t answererId;
    int32_t unused1[3];
    int32_t askerId;
    int32_t agreed;
};
static_assert(sizeof(NtfExitAnswer) == 24);

// 211010: a player left the table.
struct NtfPlayerLeft {
    int32_t userId;
    int32_t chair;
    int32_t unused2[5];
    int32_t table;
    int32_t agreed;  // non-zero: the others agreed to the own exit
};
static_assert(sizeof(NtfPlayerLeft) == 36);

// 211000: a player quit and the game ends; the changes only when forced.
struct NtfPlayerQuitHead {
    int32_t unused0;
    int32_t chair;
    int32_t forced;
};
struct NtfPlayerQuit {
    NtfPlayerQuitHead head;
    int32_t unused3[2];
    int32_t scoreChange;
    int32_t silverChange;
};
static_assert(sizeof(NtfPlayerQuitHead) == 12 && sizeof(NtfPlayerQuit) == 28);

// 211020, 211025, 229550, 211240: one value.
struct NtfOneWord {
    int32_t value;  // 211020 / 229550: the user id; 211025: the hall's value; 211240: the chair
};

// 211028: the table information; kTableInfoBriefsAt bytes of head, then the players.
struct NtfTableInfoHead {
    int32_t unused0;
    int32_t table;
    int32_t playerCount;
    int32_t chairUsers[kSeatCount];  // the user id at each chair
    int32_t unused11[5];
};
static_assert(sizeof(NtfTableInfoHead) == kTableInfoBriefsAt);

// 211700: the players of the table (head of kTablePlayersBriefsAt bytes, then the players).
struct NtfTablePlayersHead {
    int32_t unused0[2];
    int32_t table;
    int32_t ownChair;
    int32_t playerCount;
    int32_t unused5[12];
};
static_assert(sizeof(NtfTablePlayersHead) == kTablePlayersBriefsAt);

// 211510: a seat's score and silver before and after, and its level.
struct NtfSeatScore {
    int32_t unused0;
    int32_t chair;
    int32_t unused2[4];
    int32_t score;
    int32_t silver;
    int32_t scoreChange;
    int32_t silverChange;
    int32_t unused10;
    int32_t level;
    char levelName[16];
};
static_assert(sizeof(NtfSeatScore) == 64);

// 211600: a seat's new silver; applied only when `changed` is set.
struct NtfSeatSilver {
    int32_t unused0;
    int32_t chair;
    int32_t changed;
    int32_t unused3;
    int32_t silver;
};
static_assert(sizeof(NtfSeatSilver) == 20);

// 211430 and 211440: a user's character, or member flag.
struct NtfUserValue {
    int32_t userId;
    int32_t chair;
    int32_t value;
};

// 211030: the players' records, entries of 52 bytes from byte 20.
struct NtfPlayerRecordsHead {
    int32_t count;
    int32_t unused1[4];
};
struct NtfPlayerRecordEntry {
    int32_t userId;
    int32_t unused1;
    int32_t score;
    int32_t silver;
    int32_t level;
    char levelName[32];
};
static_assert(sizeof(NtfPlayerRecordsHead) == 20 && sizeof(NtfPlayerRecordEntry) == 52);

// 211110, 211130, 211132: the user whose silver or score ends the table.
struct NtfGameEndUser {
    int32_t userId;
};
// 211134: a player's round limit.
struct NtfGameEndPlayerRounds {
    int32_t userId;
    int32_t unused1[2];
    int32_t limit;
};
// 211136: the table's round limit; 211210 and 211242: a count.
struct NtfThirdWord {
    int32_t unused0[2];
    int32_t value;
};
// 211137: the open hours, each "hhmm", the starts then the ends.
struct NtfOpenHours {
    int32_t unused0[2];
    int32_t count;
    int32_t unused3[4];
    int32_t start[kOpenHourPeriodsMax];
    int32_t end[kOpenHourPeriodsMax];
};
static_assert(offsetof(NtfOpenHours, start) == 28 && offsetof(NtfOpenHours, end) == 60);

// 211800: a player sat out rounds.
struct NtfIdleRounds {
    int32_t userId;
    int32_t chair;
    int32_t rounds;
};

// 201160: a player is ready; with mark kQuickPhraseMark it also says a quick phrase.
struct NtfPlayerStartedHead {
    int32_t speakerChair;
    int32_t unused1[2];
    int32_t chair;
};
struct NtfPlayerStarted {
    NtfPlayerStartedHead head;
    int32_t mark;
    int32_t phraseKind;
};
static_assert(sizeof(NtfPlayerStartedHead) == 16 && sizeof(NtfPlayerStarted) == 24);

// 229500: a game message; word 2 is its type.
struct NtfGameMessageHead {
    int32_t unused0[2];
    int32_t type;
};

// 211900: flags, members and restored points (the screens read them).
constexpr size_t kMemberCharmBytes = 13 * 4;

// Where the texts of the text notifications start.
constexpr size_t kServerTextAt = 16;           // 60031
constexpr size_t kChatLineTextAt = 48;         // 201210
constexpr size_t kChatMessageTextAt = 36;      // 211200
constexpr size_t kGameEndTextAt = 8;           // 211138
constexpr size_t kResultBoxTextAt = 32;        // 211410
constexpr size_t kRankingPageTextAt = 32;      // 211400
constexpr size_t kMatchReasonTextAt = 16;      // 211205, 211206
constexpr size_t kMatchNoticeTextAt = 24;      // 211243
constexpr size_t kLotteryBroadcastBytes = 52;  // 214103: word 4 and the texts at 20 and 52
