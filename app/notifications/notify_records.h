// The payload layouts of the notifications the handlers read, one structure per layout: 32-bit
// little-endian words and fixed GBK text fields, named. A handler reads a layout only from a
// payload that holds all of it (NotifyPayload::Read), or reads a named field's offset.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "app/notifications/visit_data.h"

constexpr int kOpenHourPeriodsMax = 8;

// A payload as the handlers read it: words and texts only inside its length.
class NotifyPayload {
public:
    NotifyPayload(const uint8_t* data, uint32_t length) : m_data(data), m_length(data ? length : 0) {}
    const uint8_t* Data() const { return m_data; }
    uint32_t Length() const { return m_length; }
    // Holds words 0 .. words - 1.
    bool HasWords(size_t words) const { return words * 4 <= m_length; }
    bool HasBytes(size_t bytes) const { return bytes <= m_length; }
    // Word index; 0 when outside.
    int32_t Word(size_t index) const;
    // The NUL-terminated text from byte `at`, cut at the payload's end; empty when `at` is outside.
    std::string Text(size_t at) const;
    // The layout T at byte `at`: false, out untouched, when the payload does not hold all of it.
    template <class T>
    bool Read(T& out, size_t at = 0) const {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!m_data || at > m_length || sizeof(T) > m_length - at) return false;
        std::memcpy(&out, m_data + at, sizeof(T));
        return true;
    }
    // As much of the layout T as the payload holds, the rest zero; answers the bytes read.
    template <class T>
    size_t ReadPrefix(T& out) const {
        static_assert(std::is_trivially_copyable_v<T>);
        out = T{};
        const size_t n = m_data ? std::min<size_t>(m_length, sizeof(T)) : 0;
        if (n > 0) std::memcpy(&out, m_data, n);
        return n;
    }

private:
    const uint8_t* m_data;
    uint32_t m_length;
};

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
    int32_t chairFlags[kSeatCount];  // bit 0x2: the chair is ready
    int32_t unused13[4];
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

// ---- the round's notifications the game board reads (chairs 0-3) ----
constexpr int kBoardChairs = 4;
// A chair's claim flags: 0x01 peng, 0x02 gang, 0x04 chi, 0x08 hu, 0x20 pass.
constexpr int32_t kClaimFlagHu = 0x08;

// 222170: a chair discarded; `kind` tells a plain discard from the declaring ones.
struct NtfCardsThrown {
    int32_t unused0;
    int32_t chair;
    int32_t unused2[4];
    int32_t claimFlags[kBoardChairs];  // what each chair may claim of the discard
    int32_t unused10[6];
    int32_t kind;
    int32_t unused17[4];
    int32_t tile;
};
// The kou-da-jiang declaration adds the counts of the shown tiles, by tile index.
struct NtfCardsThrownWithCounts {
    NtfCardsThrown head;
    int32_t unused22[127];
    int32_t tileCounts[64];
};
static_assert(sizeof(NtfCardsThrown) == 88 && offsetof(NtfCardsThrown, kind) == 64);
static_assert(offsetof(NtfCardsThrownWithCounts, tileCounts) == 149 * 4 && sizeof(NtfCardsThrownWithCounts) == 852);

// 229160: a chair drew the tile at a wall position; faceDownPosition >= 0 turns that wall tile.
struct NtfCardCaught {
    int32_t chair;
    int32_t tile;
    int32_t position;
    int32_t unused3[2];
    int32_t faceDownPosition;
};
static_assert(sizeof(NtfCardCaught) == 24);

// 229165: the claim wait; a chair's flags are non-zero while it may still claim.
struct NtfClaimWait {
    int32_t unused0[6];
    int32_t claimFlags[kBoardChairs];
};
static_assert(sizeof(NtfClaimWait) == 40);

// 229170 and 229175: a chair calls a peng or a chi.
struct NtfClaimCall {
    int32_t unused0[3];
    int32_t chair;
};
static_assert(sizeof(NtfClaimCall) == 16);

// 229180: a chair calls a gang (kind 1 concealed, 2 added); a chair with kClaimFlagHu may rob it.
struct NtfGangCall {
    int32_t chair;
    int32_t robbedChair;
    int32_t tile;
    int32_t kind;
    int32_t claimFlags[kBoardChairs];
};
static_assert(sizeof(NtfGangCall) == 32);

// 229185, 229190, 229195, 229197, 229199: a meld laid (peng, chi, gang on a discard, concealed
// gang, added gang); the concealed gang also names the replacement tile drawn after it.
struct NtfMeldLaid {
    int32_t unused0[3];
    int32_t owner;
    int32_t source;
    int32_t claimed;
    int32_t own[3];
    int32_t unused9;
    int32_t replacementTile;
    int32_t replacementPosition;
    int32_t unused12[8];
};
static_assert(sizeof(NtfMeldLaid) == 80 && offsetof(NtfMeldLaid, replacementPosition) == 44);
// The bytes every meld record holds, and a concealed gang's.
constexpr size_t kMeldLaidBytes = offsetof(NtfMeldLaid, unused9);
constexpr size_t kConcealedGangLaidBytes = offsetof(NtfMeldLaid, unused12);

// 229210: a chair laid a flower; replacementTile -1: none drawn yet.
struct NtfFlower {
    int32_t unused0[3];
    int32_t chair;
    int32_t flower;
    int32_t replacementTile;
    int32_t replacementPosition;
};
static_assert(sizeof(NtfFlower) == 28);

// 229580: a chair's hand shown to its watchers: count tiles.
constexpr int kShownTilesMax = 32;
struct NtfTilesShown {
    int32_t unused0;
    int32_t chair;
    int32_t count;
    int32_t tiles[kShownTilesMax];
};
constexpr size_t kTilesShownHeadBytes = offsetof(NtfTilesShown, tiles);
static_assert(kTilesShownHeadBytes == 12);

// 229810: the opening ting choice of each chair: -1 still deciding, 1 ting.
struct NtfTingResult {
    int32_t unused0[6];
    int32_t choice[kBoardChairs];
};
static_assert(sizeof(NtfTingResult) == 40);

// 229570: the answer to a look-on request.
struct NtfLookOnAnswer {
    int32_t answererId;
    int32_t unused1[2];
    int32_t chair;
    int32_t askerId;
    int32_t allowed;
};
static_assert(sizeof(NtfLookOnAnswer) == 24);

// 229800: type 4 gives the turn to a chair; type 3 is a win; other types are game messages.
constexpr int32_t kWinTypeTurn = 4, kWinTypeWin = 3;
struct NtfWinHead {
    int32_t unused0[2];
    int32_t type;
    int32_t chair;  // type 4: whose turn it is; type 3: the winner
};
// kind 1 on a discard (other: the discarder), 2 self-drawn, 4 robbing a gang (other: the ganger).
struct NtfWin {
    NtfWinHead head;
    int32_t other;
    int32_t kind;
    int32_t tile;
    int32_t forbiddenTiles[64];
};
static_assert(sizeof(NtfWinHead) == 16 && sizeof(NtfWin) == 284);

// 211080: the round's result; a chair's status kResultStatusTing shows its hand with the ting mark.
constexpr int32_t kResultStatusTing = 32;
struct NtfRoundResult {
    int32_t unused0[140];
    int32_t chairStatus[kBoardChairs];
};
static_assert(sizeof(NtfRoundResult) == 576);

// 229500 as the board reads it: the sender, the type and the length of the body after it.
struct NtfGameMessage {
    int32_t unused0;
    int32_t userId;
    int32_t type;
    int32_t unused3;
    int32_t length;
};
// The body of a message that speaks for a chair (back, auto-play on and off).
struct NtfGameMessageChair {
    int32_t chair;
};
static_assert(sizeof(NtfGameMessage) == 20 && sizeof(NtfGameMessageChair) == 4);
