// The game table's record operations: filling and applying the round's result record, the
// player records and headers sent to clients, and the players list.
#include <cstring>

#include "rules/tables/frame_utils.h"
#include "rules/tables/game_table.h"
#include "rules/tables/game_table_records.h"

using namespace table_record;

namespace {

// The offset counts bytes, not words, because titles sit as plain char text inside records that
// are otherwise arrays of 32-bit words.
char* TextAt(int32_t* words, int byteOffset) { return reinterpret_cast<char*>(words) + byteOffset; }
const char* TextAt(const int32_t* words, int byteOffset) { return reinterpret_cast<const char*>(words) + byteOffset; }

// Copies a zero-terminated title of at most size - 1 bytes.
void CopyTitle(char* to, const char* from, int size) {
    // Leaves room for the terminator, so size must be at least 1. A longer title is cut at size -
    // 1 bytes, and bytes after the terminator keep what they held.
    const size_t n = strnlen(from, static_cast<size_t>(size - 1));
    std::memcpy(to, from, n);
    to[n] = 0;
}

}  // namespace

// Writes the "before" half of the result, which ApplyResult later adds the deltas to. An empty
// chair gets zeros unless the values come from the start snapshot.
void CGameTable::FillScoresAndSilver(int32_t* result, int) {
    const bool fromSnapshot = IsAnyOption1000();
    for (int c = 0; c < m_chairCount; ++c) {
        int32_t score = 0, silver = 0;
        // The snapshot is read without looking at the seat, so a chair's values do not depend on
        // who sits there now or on what has changed since.
        if (fromSnapshot) {
            score = m_startSnapshot[c][5];
            silver = m_startSnapshot[c][6];
        } else if (m_seat[c]) {
            score = m_seat[c]->score;
            silver = m_seat[c]->silver;
        }
        result[RESULT_SCORE_BEFORE + c] = score;
        result[RESULT_SILVER_BEFORE + c] = silver;
    }
}

// Computes each new value from the record's "before" and delta words, not from the user's current
// ones, so applying the same record twice gives the same score and silver. The before, delta and
// level words must all be filled by then.
void CGameTable::ApplyResult(const int32_t* result) {
    // When silver is off, the score and level are still applied and the user's silver stays as it
    // is.
    const bool silverOn = m_allHave4 && m_baseSilver != 0;
    for (int c = 0; c < m_chairCount; ++c) {
        TableUser* u = m_seat[c];
        // An idle user sat the round out and keeps score, silver and level.
        if (!u || u->idle) continue;
        u->score = result[RESULT_SCORE_BEFORE + c] + result[RESULT_SCORE_DELTA + c];
        u->level = result[RESULT_LEVEL_AFTER + c];
        if (silverOn) {
            // The sum is taken in 64 bits so that it cannot wrap, and a loss larger than the
            // holding ends at zero: 300 before with a delta of -500 gives -200, stored as 0.
            const int64_t silver = int64_t(result[RESULT_SILVER_BEFORE + c]) + result[RESULT_SILVER_DELTA + c];
            u->silver = silver < 0 ? 0 : static_cast<int32_t>(silver);
        }
    }
}

void CGameTable::ApplyNoResult(int32_t* result) {
    for (int c = 0; c < m_chairCount; ++c) {
        if (!m_seat[c]) continue;
        result[RESULT_SCORE_DELTA + c] = 0;
        result[RESULT_SILVER_DELTA + c] = 0;
        // Repeating the current level makes a later ApplyResult leave the level unchanged. The
        // words of empty chairs are not touched.
        result[RESULT_LEVEL_AFTER + c] = m_seat[c]->level;
    }
}

void CGameTable::FillLevelTitles(int32_t* result, int, const LevelTitleMap& titles) {
    // With option 1 at the table the title bytes of the record stay as they were.
    if (IsAnyOption1()) return;
    for (int c = 0; c < m_chairCount; ++c)
        LookupMapText(titles, static_cast<uint32_t>(result[RESULT_LEVEL_AFTER + c]),
                      TextAt(result, RESULT_TITLE_BYTE + TITLE_BYTES * c), TITLE_BYTES);
}

// Records are placed by chair and not packed: with chairs 0 and 2 of three taken, records 0 and 2
// are filled, record 1 stays all zero and the answer is 2. The answer is therefore no bound for
// walking the array.
int CGameTable::BuildPlayerResults(const int32_t* result, int, int32_t* players) {
    std::memset(players, 0, sizeof(int32_t) * PLAYER_WORDS * static_cast<size_t>(m_chairCount));
    int32_t seconds = 0, minutes = 0;
    // Read once before the loop, so all records of the round carry the same duration.
    GetRoundDuration(&seconds, &minutes);
    int built = 0;
    for (int c = 0; c < m_chairCount; ++c) {
        const TableUser* u = m_seat[c];
        if (!u) continue;
        int32_t* p = players + PLAYER_WORDS * c;
        const int32_t delta = result[RESULT_SCORE_DELTA + c];
        p[PLAYER_USER] = u->userId;
        p[PLAYER_ROOM] = m_roomId;
        p[PLAYER_TABLE] = m_tableId;
        p[PLAYER_CHAIR] = c;
        p[PLAYER_BASE_SCORE] = result[RESULT_BASE_SCORE];
        p[PLAYER_BASE_SILVER] = result[RESULT_BASE_SILVER];
        p[PLAYER_SCORE_BEFORE] = result[RESULT_SCORE_BEFORE + c];
        p[PLAYER_SILVER_BEFORE] = result[RESULT_SILVER_BEFORE + c];
        p[PLAYER_MINUTES] = minutes;
        p[PLAYER_SECONDS] = seconds;
        p[PLAYER_ONE] = 1;
        // Exactly one of won, lost and drawn is 1, decided by the score delta alone; the silver
        // delta plays no part.
        p[PLAYER_WON] = delta >= 1;
        p[PLAYER_LOST] = delta < 0;
        p[PLAYER_DRAWN] = delta == 0;
        p[PLAYER_SCORE_DELTA] = delta;
        p[PLAYER_SILVER_DELTA] = result[RESULT_SILVER_DELTA + c];
        p[PLAYER_LEVEL_AFTER] = result[RESULT_LEVEL_AFTER + c];
        CopyTitle(TextAt(p, PLAYER_TITLE_BYTE), TextAt(result, RESULT_TITLE_BYTE + TITLE_BYTES * c), TITLE_BYTES);
        p[PLAYER_FEE] = result[RESULT_FEE + c];
        ++built;
    }
    return built;
}

int CGameTable::BuildResultHeader(const int32_t* result, int x, int, int32_t value, int32_t* header, int32_t* players) {
    std::memset(header, 0, sizeof(int32_t) * HEADER_WORDS);
    // The count is the number of chairs, empty ones included, to match the chair-indexed player
    // records.
    header[HEADER_COUNT] = m_chairCount;
    header[HEADER_ROOM] = m_roomId;
    header[HEADER_VALUE] = value;
    if (!IsNotAllRight4()) header[HEADER_FLAGS] |= HEADER_FLAG_RIGHT4;
    if (IsBigWin(result)) header[HEADER_FLAGS] |= HEADER_FLAG_BIG_WIN;
    header[HEADER_CREATED] = static_cast<int32_t>(m_createdTick);
    // Must run before the loop below, since it clears the whole player array and would wipe the
    // value written there.
    BuildPlayerResults(result, x, players);
    for (int c = 0; c < m_chairCount; ++c) {
        if (!m_seat[c]) continue;
        players[PLAYER_WORDS * c + PLAYER_ROOM] = m_roomId;
        players[PLAYER_WORDS * c + PLAYER_VALUE] = value;
    }
    return 1;
}

// Builds the chair-indexed records in a local array first, then copies those of seated, non-idle
// users to the front. With four chairs, chair 1 empty and chair 2 idle, records 0 and 3 land at 0
// and 1 and the answer is 2. PLAYER_CHAIR still names the real chair.
int CGameTable::BuildActivePlayerResults(const int32_t* result, int x, int32_t* players) {
    int32_t all[PLAYER_WORDS * GAME_TABLE_MAX_CHAIRS];
    BuildPlayerResults(result, x, all);
    std::memset(players, 0, sizeof(int32_t) * PLAYER_WORDS * static_cast<size_t>(m_chairCount));
    int packed = 0;
    for (int c = 0; c < m_chairCount; ++c) {
        if (!m_seat[c] || m_seat[c]->idle) continue;
        std::memcpy(players + PLAYER_WORDS * packed++, all + PLAYER_WORDS * c, sizeof(int32_t) * PLAYER_WORDS);
    }
    return packed;
}

int CGameTable::BuildActiveResultHeader(const int32_t* result, int x, int, int32_t value, int32_t* header,
                                        int32_t* players) {
    std::memset(header, 0, sizeof(int32_t) * HEADER_WORDS);
    const int count = BuildActivePlayerResults(result, x, players);
    // Empty and idle chairs have no say here; one active chair without bit 4 is enough to keep the
    // flag off.
    bool allRight4 = true;
    for (int c = 0; c < m_chairCount; ++c)
        if (m_seat[c] && !m_seat[c]->idle && (m_rightsWord[c] & 4) == 0) allRight4 = false;
    header[HEADER_COUNT] = count;
    header[HEADER_ROOM] = m_roomId;
    header[HEADER_VALUE] = value;
    if (allRight4) header[HEADER_FLAGS] |= HEADER_FLAG_RIGHT4;
    if (m_layerMark) header[HEADER_FLAGS] |= HEADER_FLAG_LAYER_MARK;
    header[HEADER_CREATED] = static_cast<int32_t>(m_createdTick);
    // The records are packed, so the index runs over the count and not over chairs.
    for (int i = 0; i < count; ++i) {
        players[PLAYER_WORDS * i + PLAYER_ROOM] = m_roomId;
        players[PLAYER_WORDS * i + PLAYER_VALUE] = value;
    }
    return 1;
}

// Expects the chair-indexed array of BuildPlayerResults. The packed array of
// BuildActivePlayerResults would credit minutes from another chair's record.
void CGameTable::AddPlayedMinutes(const int32_t* players) {
    for (int c = 0; c < m_chairCount; ++c)
        if (m_seat[c]) m_seat[c]->minutes += players[PLAYER_WORDS * c + PLAYER_MINUTES];
}

int CGameTable::IsBigWin(const int32_t* result) {
    // A threshold of 0 switches the check off; otherwise any chair that lost no silver would count
    // as a big win.
    if (!(m_ruleFlags & 0x2000000) || m_roundParams.bigWinThreshold == 0) return 0;
    for (int c = 0; c < m_chairCount; ++c)
        if (result[RESULT_SILVER_DELTA + c] >= m_roundParams.bigWinThreshold) return 1;
    return 0;
}

// Bit c stands for chair c: with chair 1 empty and chair 3 idle the mask is 2 + 8 = 10.
void CGameTable::FillAbsentMask(int32_t* result) {
    int32_t mask = 0;
    for (int c = 0; c < m_chairCount; ++c)
        if (!m_seat[c] || m_seat[c]->idle) mask |= 1 << c;
    result[RESULT_ABSENT_MASK] = mask;
}

int CGameTable::BuildPlayersList(int32_t* out, const LevelTitleMap& titles) {
    // The list is all or nothing: one chair that is empty or not yet listed answers 0 and leaves
    // out untouched.
    for (int c = 0; c < m_chairCount; ++c)
        if (!(m_chairFlags[c] & CHAIR_FLAG_LISTED) || !m_seat[c]) return 0;
    // The layout constants are in bytes, hence the division by 4. Four chairs take 5 + 13 x 4 = 57
    // words.
    const size_t words = (PLAYERS_LIST_ENTRY_BYTE + PLAYERS_LIST_ENTRY_BYTES * static_cast<size_t>(m_chairCount)) / 4;
    std::memset(out, 0, sizeof(int32_t) * words);
    out[0] = m_chairCount;
    for (int c = 0; c < m_chairCount; ++c) {
        const TableUser* u = m_seat[c];
        int32_t* e = out + (PLAYERS_LIST_ENTRY_BYTE + PLAYERS_LIST_ENTRY_BYTES * c) / 4;
        e[0] = u->userId;
        e[1] = c;
        e[2] = u->score;
        e[3] = u->silver;
        e[4] = u->level;
        LookupMapText(titles, static_cast<uint32_t>(u->level), TextAt(e, PLAYERS_LIST_TITLE_BYTE),
                      PLAYERS_LIST_ENTRY_BYTES - PLAYERS_LIST_TITLE_BYTE);
    }
    return 1;
}

// Takes the player's data from the escape record and never from a seat, so it does not need the
// player to be still seated. It fills a single player record, not an array.
int CGameTable::BuildEscapeResult(const int32_t* escape, int, int, int chairs, int32_t value, int32_t* header,
                                  int32_t* player) {
    std::memset(header, 0, sizeof(int32_t) * HEADER_WORDS);
    std::memset(player, 0, sizeof(int32_t) * PLAYER_WORDS);
    header[HEADER_COUNT] = 1;
    header[HEADER_ROOM] = m_roomId;
    header[HEADER_VALUE] = value;
    // Clamped to 0..chairCount so that the scan of the rights words stays inside the table's
    // chairs: -1 becomes 0, and 10 at a four-chair table becomes 4.
    const int counted = chairs < 0 ? 0 : (chairs > m_chairCount ? m_chairCount : chairs);
    header[HEADER_FLAGS] = HEADER_FLAG_ESCAPE | (AnyHasBits(m_rightsWord, counted, 4) ? HEADER_FLAG_RIGHT4 : 0);
    header[HEADER_CREATED] = static_cast<int32_t>(m_createdTick);
    int32_t seconds = 0, minutes = 0;
    GetRoundDuration(&seconds, &minutes);
    player[PLAYER_USER] = escape[ESCAPE_USER];
    player[PLAYER_ROOM] = m_roomId;
    player[PLAYER_TABLE] = m_tableId;
    player[PLAYER_CHAIR] = escape[ESCAPE_CHAIR];
    player[PLAYER_VALUE] = value;
    player[PLAYER_BASE_SCORE] = escape[ESCAPE_BASE_SCORE];
    player[PLAYER_BASE_SILVER] = escape[ESCAPE_BASE_SILVER];
    player[PLAYER_SCORE_BEFORE] = escape[ESCAPE_SCORE_BEFORE];
    player[PLAYER_SILVER_BEFORE] = escape[ESCAPE_SILVER_BEFORE];
    player[PLAYER_MINUTES] = minutes;
    player[PLAYER_SECONDS] = seconds;
    player[PLAYER_ONE] = 1;
    // An escape counts as lost whatever the score delta is; won and drawn stay 0 from the clearing
    // above.
    player[PLAYER_LOST] = 1;
    player[PLAYER_SCORE_DELTA] = escape[ESCAPE_SCORE_DELTA];
    player[PLAYER_SILVER_DELTA] = escape[ESCAPE_SILVER_DELTA];
    player[PLAYER_LEVEL_AFTER] = escape[ESCAPE_LEVEL_AFTER];
    CopyTitle(TextAt(player, PLAYER_TITLE_BYTE), TextAt(escape, ESCAPE_TITLE_BYTE), TITLE_BYTES);
    player[PLAYER_FEE] = escape[ESCAPE_FEE];
    return 1;
}

void CGameTable::AddEscapeMinutes(const int32_t* player) {
    // Looks the user up by id, not by chair. An id no longer in the map is skipped, and find adds
    // no empty entry for it.
    auto it = m_userMap.find(player[PLAYER_USER]);
    if (it != m_userMap.end()) it->second->minutes += player[PLAYER_MINUTES];
}
