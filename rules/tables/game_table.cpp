/*
 * Keeps who sits at a table, whose turn it is and how long it has lasted, the table's status and
 * the rules for groups and results. m_userMap owns the user records, while m_seat and the look-on
 * maps only point at them, so a record's pointers have to go before or together with the record.
 * SetTableInfo puts the table into waiting, SetupSeats picks the dealer and clears the old round,
 * and StartTurn or SetCurrentChair then moves the turn. The time-out tests compare the current
 * tick with the ticks those calls stamped, using unsigned differences that survive the wrap of the
 * tick.
 */
#include "rules/tables/game_table.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "rules/tables/frame_utils.h"
#include "rules/tables/settings_reads.h"

namespace {

uint32_t Now() { return plat::TickCount(); }

int AnyHas(const int32_t* words, int n, uint32_t mask) { return AnyHasBits(words, n, mask); }
int AllHave(const int32_t* words, int n, uint32_t mask) { return AllHaveBits(words, n, mask); }

}  // namespace

CGameTable::CGameTable(int32_t roomId, int32_t tableId, int32_t levelScale, int32_t chairCount, uint32_t ruleFlags,
                       int32_t sixthValue, int32_t seventhValue)
    : m_roomId(roomId), m_tableId(tableId), m_levelScale(levelScale),
      // Every per-chair array has room for 8 chairs; a count outside 1..8 would index past them.
      m_chairCount(std::clamp(chairCount, 1, GAME_TABLE_MAX_CHAIRS)), m_ruleFlags(ruleFlags), m_sixthValue(sixthValue),
      m_seventhValue(seventhValue) {
    // Only OnTableHook runs with this -1; the full Reset after it sets the dealer to 0, which is
    // what a new table starts with.
    m_dealer = -1;
    m_keptResultValue = -1;
    OnTableHook();
    CGameTable::Reset(1);
    CGameTable::ClearTableInfo();
    std::memset(m_startSnapshot, 0, sizeof m_startSnapshot);
}

// Emptying the user map deletes the records the table still owns.
CGameTable::~CGameTable() { CGameTable::Reset(1); }

int CGameTable::SetTableInfo(const int32_t* info, int words) {
    std::memset(m_tableInfo, 0, sizeof m_tableInfo);
    // A short record leaves the remaining words 0, a long one is cut at TABLE_INFO_WORDS, and a
    // null one gives all zeros.
    if (info && words > 0) std::memcpy(m_tableInfo, info, sizeof(int32_t) * std::min(words, TABLE_INFO_WORDS));
    m_roundCounter = m_tableInfo[30];
    m_turnTick = m_statusTick = Now();
    // Replaces the whole status, so a playing bit left from before is dropped too.
    SetStatus(TABLE_STATUS_WAITING);
    return 1;
}

int CGameTable::ClearTableInfo() {
    std::memset(m_tableInfo, 0, sizeof m_tableInfo);
    return 0;
}

int CGameTable::HasFixedBaseScore() { return m_tableInfo[1] != 0; }

void CGameTable::FreeKeptResult() {
    m_keptResult.clear();
    // clear() alone keeps the capacity; this asks for the memory to be given back.
    m_keptResult.shrink_to_fit();
    m_keptResultValue = -1;
}

// With full = 0 only the round's state goes: users, seats, rights, groups, dealer, round counter
// and round parameters stay. SetupSeats relies on this, as it chooses the dealer before it calls
// Reset(0).
void CGameTable::Reset(int full) {
    const uint32_t now = Now();
    if (full) {
        // This deletes the user records, so the look-on maps and seats that point at them are
        // emptied right after it.
        m_userMap.clear();
        for (auto& m : m_lookOnMaps) m.clear();
        std::fill(std::begin(m_seat), std::end(m_seat), nullptr);
        std::memset(m_rightsWord, 0, sizeof m_rightsWord);
        std::memset(m_optionWord, 0, sizeof m_optionWord);
        m_allHave2 = m_allHave4 = m_allHave4000 = 0;
        m_baseScore = m_baseSilver = 0;
        m_roundParams = RoundParams{};
        m_firstRoundFlag = 0;
        m_roundCounter = 0;
        m_dealer = 0;
        // -1 means no group; CountGroups skips such chairs.
        std::fill(std::begin(m_group), std::end(m_group), -1);
        m_seatsValue = 0;
        std::memset(m_arrivalTick, 0, sizeof m_arrivalTick);
        m_createdTick = now;
        std::memset(m_idleRounds, 0, sizeof m_idleRounds);
        std::fill(m_disguiseBuffer.begin(), m_disguiseBuffer.end(), 0);
        std::fill(m_namesBuffer.begin(), m_namesBuffer.end(), 0);
    }
    m_roundId[0] = 0;
    m_status = 0;
    m_statusTick = now;
    m_currentChair = -1;
    m_turnTick = m_thinkTick = m_roundStartTick = m_turnTimeoutMs = 0;
    std::memset(m_thinkMs, 0, sizeof m_thinkMs);
    std::memset(m_passMark, 0, sizeof m_passMark);
    std::memset(m_eventCounter, 0, sizeof m_eventCounter);
    std::memset(m_chairFlags, 0, sizeof m_chairFlags);
    std::memset(m_chairExtra, 0, sizeof m_chairExtra);
    std::memset(m_blockMatrix, 0, sizeof m_blockMatrix);
    std::memset(m_turnStartTick, 0, sizeof m_turnStartTick);
    m_resultKind = 0;
    FreeKeptResult();
    StopCountDown();
    m_layerMark = m_arrivalCheckOn = 0;
    std::memset(m_startSnapshot, 0, sizeof m_startSnapshot);
    std::memset(m_protectedAmount, 0, sizeof m_protectedAmount);
    SetLockedValue(0);
}

// Drops the chair's pointer and its words but not the user record, which stays in m_userMap until
// it is removed there.
void CGameTable::ClearChair(int chair) {
    if (!ValidChair(chair)) return;
    m_seat[chair] = nullptr;
    m_lookOnMaps[chair].clear();
    m_group[chair] = -1;
    m_rightsWord[chair] = m_optionWord[chair] = 0;
    m_arrivalTick[chair] = m_thinkMs[chair] = m_turnStartTick[chair] = 0;
    m_passMark[chair] = m_eventCounter[chair] = m_chairFlags[chair] = m_idleRounds[chair] = 0;
    for (auto& extra : m_chairExtra) extra[chair] = 0;
}

// Draws a different line than Reset(0): the dealer, round counter, base values and round
// parameters go back to their start values, while the chair flags, the round id and a running
// count-down stay. Seats, users, rights and groups are kept by both.
int CGameTable::ResetRound() {
    const uint32_t now = Now();
    m_allHave2 = m_allHave4 = m_allHave4000 = 0;
    m_baseScore = m_baseSilver = 0;
    m_roundParams = RoundParams{};
    m_firstRoundFlag = m_roundCounter = m_dealer = m_seatsValue = 0;
    m_status = 0;
    m_statusTick = now;
    m_currentChair = -1;
    m_turnTick = m_thinkTick = m_roundStartTick = m_turnTimeoutMs = 0;
    m_resultKind = 0;
    FreeKeptResult();
    m_createdTick = now;
    m_layerMark = m_arrivalCheckOn = 0;
    std::memset(m_thinkMs, 0, sizeof m_thinkMs);
    std::memset(m_passMark, 0, sizeof m_passMark);
    std::memset(m_eventCounter, 0, sizeof m_eventCounter);
    std::memset(m_turnStartTick, 0, sizeof m_turnStartTick);
    std::memset(m_blockMatrix, 0, sizeof m_blockMatrix);
    // Starts at 1 because row 0 of the extra words outlives the round; Reset and ClearChair do
    // clear it.
    for (int w = 1; w < 4; ++w) std::memset(m_chairExtra[w], 0, sizeof m_chairExtra[w]);
    std::memset(m_startSnapshot, 0, sizeof m_startSnapshot);
    std::fill(m_disguiseBuffer.begin(), m_disguiseBuffer.end(), 0);
    std::fill(m_namesBuffer.begin(), m_namesBuffer.end(), 0);
    SetLockedValue(0);
    return 0;
}

void CGameTable::ResetAll() { Reset(1); }

// Takes ownership in any case: when the answer is -1, a record passed in is deleted on return. The
// chair comes from the record itself, and success answers the number of users.
int CGameTable::AddPlayer(std::unique_ptr<TableUser> owned) {
    TableUser* user = owned.get();
    if (!user) return -1;
    const int chair = user->chair;
    if (!ValidChair(chair)) return -1;
    // The count covers the whole map, so a full table also refuses a user id it already holds.
    if (GetUserCount() >= m_chairCount || m_seat[chair] != nullptr) return -1;
    m_seat[chair] = user;
    // A ready mark left by the chair's previous user must not count for the new one.
    m_chairFlags[chair] &= ~CHAIR_FLAG_READY;
    auto it = m_userMap.find(user->userId);
    if (it == m_userMap.end()) {
        m_userMap.emplace(user->userId, std::move(owned));
    } else {
        // The replaced record is deleted: nothing may keep pointing at it.
        TableUser* old = it->second.get();
        for (auto& seat : m_seat)
            if (seat == old) seat = nullptr;
        for (auto& m : m_lookOnMaps)
            for (auto& entry : m)
                if (entry.second == old) entry.second = nullptr;
        m_seat[chair] = user;
        it->second = std::move(owned);
    }
    return GetUserCount();
}

// Answers the chair the user sat on, or the chair in the record when no seat pointed at it; -1 for
// an unknown id. With deleteIt = 0 the record survives and belongs to the caller.
int CGameTable::RemovePlayer(int32_t userId, int deleteIt) {
    auto it = m_userMap.find(userId);
    if (it == m_userMap.end()) return -1;
    TableUser* user = it->second.get();
    int seatedAt = -1;
    // Searches by pointer over all chair places, since the chair number in the record does not
    // prove that the user is seated there.
    for (int c = 0; c < GAME_TABLE_MAX_CHAIRS; ++c)
        if (m_seat[c] == user) {
            m_seat[c] = nullptr;
            seatedAt = c;
        }
    // Read before the erase below, which may delete the record.
    const int chair = seatedAt >= 0 ? seatedAt : user->chair;
    if (!deleteIt) it->second.release();  // the caller keeps the record
    m_userMap.erase(it);
    // Only the chair the user sat on is cleared: a user who was not seated (one looking on)
    // must not wipe the chair of the player sitting there.
    if (seatedAt >= 0) ClearChair(seatedAt);
    return chair;
}

void CGameTable::RemoveLookOnUser(int32_t userId, int chair) {
    auto it = m_userMap.find(userId);
    if (it != m_userMap.end()) {
        // The erase deletes the record, so seats pointing at it are emptied first. The look-on
        // entry is then removed by user id, without touching the deleted record.
        for (auto& seat : m_seat)
            if (seat == it->second.get()) seat = nullptr;
        m_userMap.erase(it);
    }
    if (ValidChair(chair)) m_lookOnMaps[chair].erase(userId);
}

// With deleteIt = 0 only the look-on entries go; the record and its seat stay as they are.
void CGameTable::RemoveUserEverywhere(int32_t userId, int deleteIt) {
    if (deleteIt) {
        auto it = m_userMap.find(userId);
        if (it != m_userMap.end()) {
            for (auto& seat : m_seat)
                if (seat == it->second.get()) seat = nullptr;
            m_userMap.erase(it);
        }
    }
    for (auto& m : m_lookOnMaps) m.erase(userId);
}

int CGameTable::IsPlayer(int32_t userId) { return FindPlayer(userId) != nullptr; }
int CGameTable::IsLookOn(int32_t userId) { return FindLookOnUser(userId) != nullptr; }
int CGameTable::IsTableFull() { return GetUserCount() == m_chairCount; }
int CGameTable::IsTableEmpty() { return GetUserCount() == 0; }
// Needs word 1 of the table info as well as a full table, the same word HasFixedBaseScore tests.
int CGameTable::IsTableReady() { return IsTableFull() && m_tableInfo[1] != 0; }
int CGameTable::IsValidChair(int chair) { return ValidChair(chair); }
int CGameTable::GetUserCount() { return static_cast<int>(m_userMap.size()); }

// Players and lookers-on share one map, and the record's lookOn word tells them apart, so an id is
// found either here or by FindLookOnUser, not by both.
TableUser* CGameTable::FindPlayer(int32_t userId) {
    auto it = m_userMap.find(userId);
    return it != m_userMap.end() && it->second->lookOn == 0 ? it->second.get() : nullptr;
}

TableUser* CGameTable::FindLookOnUser(int32_t userId) {
    auto it = m_userMap.find(userId);
    return it != m_userMap.end() && it->second->lookOn != 0 ? it->second.get() : nullptr;
}

TableUser* CGameTable::GetSeat(int chair) const { return ValidChair(chair) ? m_seat[chair] : nullptr; }

void CGameTable::ChooseDealer() { m_dealer = GetRandomChair(); }

int CGameTable::SetupSeats(const int32_t* a, int b) {
    m_dealer = GetRandomChairFor(a, b);
    OnSeatsSetup(a, b);
    GetFirstRoundFlag(a, b);
    m_seatsValue = GetSecondWord(a, b);
    // Must stay a partial reset: a full one would wipe the dealer and m_seatsValue set just above,
    // and the seats with them.
    Reset(0);
    return 1;
}

// Hands back a zeroed buffer and 0, so a caller does not read leftover bytes.
int CGameTable::BuildSnapshot(void* buffer, int size) {
    if (buffer && size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
    return 0;
}

int CGameTable::BuildExtraRecord(void* buffer, int size) {
    if (buffer && size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
    return 0;
}

int CGameTable::IsNotPlaying() { return (m_status & TABLE_STATUS_PLAYING) == 0; }
int CGameTable::IsPlaying() { return (m_status & TABLE_STATUS_PLAYING) != 0; }
// Not the opposite of IsPlaying: after a Reset the status is 0 and the table is neither waiting
// nor playing.
int CGameTable::IsWaiting() { return (m_status & TABLE_STATUS_WAITING) != 0; }

int CGameTable::CountGroups() {
    int count = 0;
    for (int c = 0; c < m_chairCount; ++c) {
        if (m_group[c] == -1) continue;
        bool seen = false;
        // A group is counted at its lowest chair only: groups {0, 1, 0, 1} count at chairs 0 and
        // 1, giving 2.
        for (int d = 0; d < c; ++d) seen = seen || m_group[d] == m_group[c];
        if (!seen) ++count;
    }
    return count;
}

int CGameTable::CountChairsInGroup(int group) {
    int count = 0;
    for (int c = 0; c < m_chairCount; ++c) count += m_group[c] == group;
    return count;
}

// Chairs without a group count as outside, unless group is -1 itself.
int CGameTable::CountChairsOutsideGroup(int group) { return m_chairCount - CountChairsInGroup(group); }

// Both searches start after the chair and end with the chair itself.
int CGameTable::FindChairInGroup(int chair, int group) { return FindNextChairByGroup(chair, group, true); }

int CGameTable::FindChairOutsideGroup(int chair, int group) { return FindNextChairByGroup(chair, group, false); }

int CGameTable::FindNextChairByGroup(int chair, int group, bool inGroup) {
    if (!ValidChair(chair)) return -1;
    int c = chair;
    // As many steps as chairs, so the walk comes back to its start: from chair 1 of 4 it tries 0,
    // 3, 2, 1.
    for (int i = 0; i < m_chairCount; ++i) {
        c = GetNextChair(c);
        if (c < 0) return -1;
        if ((m_group[c] == group) == inGroup) return c;
    }
    return -1;
}

int CGameTable::AssignSoloGroups() {
    for (int c = 0; c < m_chairCount; ++c) m_group[c] = c;
    return m_chairCount;
}

// Only sets the flag; it stays set through Reset(0) until a full Reset or ResetRound clears it.
void CGameTable::UpdateFirstRoundFlag() {
    if (m_roundCounter == 1) m_firstRoundFlag = 1;
}

int CGameTable::GetFirstRoundFlag(const int32_t*, int) { return m_firstRoundFlag; }

// Credits the time since m_thinkTick to the chair that is still current. Callers run it before
// they change the chair and must then restart m_thinkTick, or the same span would be added twice.
// A tick of 0 means no turn is being timed.
void CGameTable::SumThinkTime(uint32_t now) {
    if (ValidChair(m_currentChair) && m_thinkTick != 0) m_thinkMs[m_currentChair] += now - m_thinkTick;
}

int CGameTable::StartTurn(int chair, int seconds) {
    if (!ValidChair(chair)) return -1;
    const uint32_t now = Now();
    SumThinkTime(now);
    m_currentChair = chair;
    m_turnTick = m_thinkTick = now;
    m_turnStartTick[chair] = now;
    // Allows one second more than asked: 15 gives 16000 ms. The 64-bit product and the clamp keep
    // large values from wrapping, and -1 or less gives 0.
    m_turnTimeoutMs = static_cast<uint32_t>(std::clamp<int64_t>((int64_t(seconds) + 1) * 1000, 0, UINT32_MAX));
    return chair;
}

// Naming the current chair again changes nothing, so its think time runs on. Unlike StartTurn this
// leaves m_turnStartTick and the time-out alone, so IsChairTimedOut still measures from the
// chair's last StartTurn.
void CGameTable::SetCurrentChair(int chair) {
    if (chair == m_currentChair || !ValidChair(chair)) return;
    const uint32_t now = Now();
    SumThinkTime(now);
    m_currentChair = chair;
    m_turnTick = m_thinkTick = now;
}

// Restarts only the time GetActingChair looks at; IsTurnTimedOut uses m_thinkTick, so the player
// gains no extra time.
void CGameTable::StampTurnTime() { m_turnTick = Now(); }

int CGameTable::GetNextChair(int chair) {
    if (!ValidChair(chair)) return -1;
    // Turns run towards lower numbers: with 4 chairs, 2 goes to 1 and 0 goes to 3. Adding the
    // count first keeps the remainder from going negative.
    return (chair + m_chairCount - 1) % m_chairCount;
}

int CGameTable::GetPrevChair(int chair) {
    if (!ValidChair(chair)) return -1;
    return (chair + 1) % m_chairCount;
}

// When the dealer is not a valid chair the turn does not move, and the answer is the chair that
// had it.
int CGameTable::GiveTurnToDealer() {
    SetCurrentChair(m_dealer);
    return m_currentChair;
}

int CGameTable::GetRandomChair() { return RandomBelow(m_chairCount); }
int CGameTable::GetRandomChairFor(const int32_t*, int) { return RandomBelow(m_chairCount); }

int32_t CGameTable::GetFirstWord(const int32_t* record, int) { return record ? record[0] : 0; }
// A record that is not null must hold at least two words; the count passed along is not checked.
int32_t CGameTable::GetSecondWord(const int32_t* record, int) { return record ? record[1] : 0; }

void CGameTable::AddStatus(uint32_t bits) {
    m_statusTick = Now();
    m_status |= bits;
    // Playing ends waiting, but adding the waiting bit does not end playing. Like the other two
    // status setters this restarts m_statusTick even when no bit changes, which also restarts the
    // idle times measured from it.
    if (bits & TABLE_STATUS_PLAYING) m_status &= ~TABLE_STATUS_WAITING;
}

void CGameTable::RemoveStatus(uint32_t bits) {
    m_statusTick = Now();
    m_status &= ~bits;
}

void CGameTable::SetStatus(uint32_t value) {
    m_statusTick = Now();
    m_status = value;
}

int CGameTable::FillRoundScores(const int32_t*, int, int, int32_t*) { return 0; }

// Kind 1 is a win for the dealer's group, 4 and 8 are wins for the others, and a draw (2) has no
// winning side. With groups {0, 1, 0, 1}, dealer 0 and kind 4, chairs 1 and 3 win.
int CGameTable::IsOnWinningSide(const int32_t*, int, int chair) {
    if (!ValidChair(chair)) return 0;
    // Without a valid dealer nobody is on the dealer's side, so kind 1 has no winners and kinds 4
    // and 8 make winners of all valid chairs.
    const bool sameAsDealer = ValidChair(m_dealer) && m_group[chair] == m_group[m_dealer];
    if (m_resultKind & 1) return sameAsDealer;
    if (m_resultKind & 4) return !sameAsDealer;
    if (m_resultKind & 8) return !sameAsDealer;
    return 0;
}

void CGameTable::SetResultWin(int, int flag) { m_resultKind = flag ? 8 : 4; }
void CGameTable::SetResultDraw() { m_resultKind = 2; }
int32_t CGameTable::GetTableInfoWord1() { return m_tableInfo[1]; }

int CGameTable::GetLevelOfScore(int32_t score, int32_t scale) { return LevelFromScore(score, scale); }

void CGameTable::ComputeLevels(const int32_t* scores, const int32_t* deltas, int32_t* out) {
    // The level after the change: score 500 with delta -250 at scale 10 is 250, which reaches 10 x
    // 10 but not 30 x 10, so level 1.
    for (int c = 0; c < m_chairCount; ++c) out[c] = GetLevelOfScore(scores[c] + deltas[c], m_levelScale);
}

int32_t CGameTable::SumChairs(const int32_t* words) {
    int32_t sum = 0;
    for (int c = 0; c < m_chairCount; ++c) sum += words[c];
    return sum;
}

// Accepts any total of 0 or less, so a settlement may take money out but not create it. Deltas
// {30, -10, -10, -5} without a fee sum to 5: all deltas and fees are wiped and the answer is 0.
int CGameTable::CheckZeroSum(int32_t* deltas, int32_t* fees, int32_t totalFee) {
    if (SumChairs(deltas) + totalFee < 1) return 1;
    std::fill(deltas, deltas + m_chairCount, 0);
    std::fill(fees, fees + m_chairCount, 0);
    return 0;
}

int CGameTable::GetRoundDuration(int32_t* seconds, int32_t* minutes) {
    int32_t limit = m_roundParams.maxRoundSeconds;
    // Without a limit in the round parameters 60000 seconds applies; a longer time reads as 0.
    if (limit < 1) limit = 60000;
    return GetElapsedTime(m_roundStartTick, seconds, minutes, limit);
}

int CGameTable::IsRecentArrival(int chair, int seconds) {
    if (!ValidChair(chair)) return 0;
    // Arrival matters only between rounds, before the first one is counted and while the check is
    // switched on.
    if (IsPlaying() || m_roundCounter != 0 || !m_arrivalCheckOn) return 0;
    return m_arrivalTick[chair] != 0 && Now() - m_arrivalTick[chair] < static_cast<uint32_t>(seconds) * 1000u;
}

int CGameTable::GetActingChair(int chair, int seconds) {
    if (!ValidChair(chair)) return -1;
    // For the first seconds of a turn the asking chair is answered as it is; after that the
    // current chair is, which can be -1 when nobody has the turn.
    if (chair == m_currentChair || Now() - m_turnTick <= static_cast<uint32_t>(seconds) * 1000u) return chair;
    return m_currentChair;
}

int32_t CGameTable::GetPayFactor(int a, int b, int32_t v) {
    // Tested before the groups, because a chair shares its own group and would otherwise get 0.
    // With four solo groups and v = 3 the factors against one b are -3, 1, 1, 1 and sum to 0.
    if (a == b) return -v;
    if (ValidChair(a) && ValidChair(b) && m_group[a] == m_group[b]) return 0;
    return 1;
}

int32_t CGameTable::SplitAmongGroup(int a, int b, int32_t total) {
    if (a == b || !ValidChair(b)) return 0;
    const int group = m_group[b];
    const int members = CountChairsInGroup(group);
    if (members == 0) return 0;
    int32_t share = total / members;
    // The remainder goes to the first member found after b. With groups {0, 1, 1, 1}, b = 1 and
    // total 10 the share is 3; the walk from 1 tries 0, then 3, so chair 3 gets 4 and chair 2 gets
    // 3.
    if (a == FindChairInGroup(b, group)) share += total % members;
    return share;
}

int CGameTable::IsChairUnopposed(int chair) {
    if (!ValidChair(chair)) return 0;
    for (int other = 0; other < m_chairCount; ++other) {
        if (other == chair) continue;
        const TableUser* user = m_seat[other];
        // One such chair is enough to oppose: taken, not idle, not marked as passed and not
        // blocked in the asking chair's row. Empty chairs do not oppose.
        if (user && !user->idle && m_passMark[other] == 0 && m_blockMatrix[chair][other] == 0) return 0;
    }
    return 1;
}

int CGameTable::AnyChairHasRightOrRule(uint32_t right, uint32_t rule) {
    // The two masks match differently: one common bit of the rule mask is enough, but a single
    // chair must hold all bits of the right mask.
    return (m_ruleFlags & rule) != 0 || AnyHas(m_rightsWord, m_chairCount, right);
}
// One chair lacking the bit is enough for 1.
int CGameTable::IsNotAllRight4() { return !AllHave(m_rightsWord, m_chairCount, 4); }
int CGameTable::AnyChairHasRight(uint32_t right) { return AnyHas(m_rightsWord, m_chairCount, right); }
int CGameTable::IsAnyOption1() { return AnyHas(m_optionWord, m_chairCount, 1); }
int CGameTable::HasAnyOption1() { return IsAnyOption1() ? 1 : 0; }
int CGameTable::IsAnyOption40() { return AnyHas(m_optionWord, m_chairCount, 0x40); }
int CGameTable::IsAnyOption2() { return AnyHas(m_optionWord, m_chairCount, 2); }
int CGameTable::IsAnyOption1000() { return AnyHas(m_optionWord, m_chairCount, 0x1000); }
int CGameTable::HasUsers() { return !m_userMap.empty(); }

// Word 34 of the table info switches this test on; the time counts from the last status call, not
// from the last move.
int CGameTable::IsIdleTooLong() { return m_tableInfo[34] != 0 && Now() - m_statusTick >= 60001u; }

int CGameTable::IsTurnTimedOut() { return Now() - m_thinkTick >= m_turnTimeoutMs; }

int CGameTable::IsTableStalled() {
    const uint32_t now = Now();
    // Twice the turn's time plus 10 s: a turn started with 15 seconds has 16000 ms, so the table
    // counts as stalled after 42000 ms.
    if (IsPlaying()) return now - m_thinkTick >= 2u * m_turnTimeoutMs + 10000u;
    return now - m_statusTick >= 120001u;
}

int CGameTable::IsChairAuto(int chair) {
    return ValidChair(chair) && (m_chairFlags[chair] & (CHAIR_FLAG_AUTO | CHAIR_FLAG_AUTO2)) != 0;
}

int CGameTable::IsChairFlag16(int chair) { return ValidChair(chair) && (m_chairFlags[chair] & CHAIR_FLAG_16) != 0; }

int CGameTable::CountChairEvent(int chair) {
    if (!ValidChair(chair)) return 0;
    // Answers the new count, so a valid chair's first event gives 1, and 0 is left for an invalid
    // chair.
    return ++m_eventCounter[chair];
}

int CGameTable::IsChairTimedOut(int chair) {
    if (!ValidChair(chair)) return 0;
    // A chair on CHAIR_FLAG_AUTO is not waited for. CHAIR_FLAG_AUTO2 does not count here, although
    // IsChairAuto accepts both.
    if (m_chairFlags[chair] & CHAIR_FLAG_AUTO) return 1;
    return Now() - m_turnStartTick[chair] > m_turnTimeoutMs;
}

// True until the counter leaves 0, whereas UpdateFirstRoundFlag sets its flag when the counter is
// 1.
int CGameTable::IsFirstRound() { return m_roundCounter == 0; }

// An unknown user and a stored 0 give the same answer.
int32_t CGameTable::GetUserWord13(int32_t userId) {
    auto it = m_userMap.find(userId);
    if (it == m_userMap.end() || it->second->userId != userId) return 0;
    return it->second->profileSeedB;
}

int CGameTable::IsWithinStartWindow(int seconds) {
    if (seconds == 0) return 0;
    return Now() - m_roundStartTick < static_cast<uint32_t>(seconds) * 1000u;
}

void CGameTable::SetChairReady(int chair) {
    if (ValidChair(chair)) m_chairFlags[chair] |= CHAIR_FLAG_READY;
}

// A non-zero tick marks a started count. During play the count reads as off, but its tick stays
// stored until StopCountDown.
int CGameTable::IsCountingDown() { return IsNotPlaying() && CanCountDown() && m_countDownTick != 0; }

int CGameTable::StartCountDown(int on, int seconds) {
    if (!CanCountDown()) return 0;
    if (on) {
        // A running count is not restarted; asking again answers 0 and keeps the old end.
        if (IsCountingDown() || seconds < 1) return 0;
        m_countDownTick = Now();
        m_countDownSeconds = seconds;
    } else {
        StopCountDown();
    }
    return 1;
}

int CGameTable::CountSeatedUsers() {
    int count = 0;
    for (int c = 0; c < m_chairCount; ++c) count += m_seat[c] && m_seat[c]->userId > 0;
    return count;
}

int CGameTable::GetCountDownLeft(uint32_t now) {
    if (!IsCountingDown()) return 0;
    int64_t elapsed = (now - m_countDownTick) / 1000u;
    // The first second already counts as passed, so a count of 10 opens with 9.
    if (elapsed < 1) elapsed = 1;
    const int64_t left = m_countDownSeconds - elapsed;
    // While counting, the answer stays at 1 or more, leaving 0 to mean no count. A count of 10
    // gives 1 during its ninth second and 2 from the tenth on.
    return left < 1 ? 2 : static_cast<int>(left);
}

void CGameTable::StopCountDown() {
    m_countDownTick = 0;
    m_countDownSeconds = 0;
}

int CGameTable::GetEscapeScore(int, int32_t* delta, int32_t* penalty, int32_t* silverPenalty) {
    if (delta) *delta = 0;
    if (penalty) *penalty = 0;
    if (silverPenalty) *silverPenalty = 0;
    return 0;
}

int CGameTable::ClampLossToSilver(int32_t silver, int32_t* delta) {
    // With silver 100 a delta of -150 becomes -100 and the answer is 0; a loss of exactly 100
    // passes unchanged with 1.
    if (*delta < -silver) {
        *delta = -silver;
        return 0;
    }
    return 1;
}

int CGameTable::CheckEscapeZeroSum(int32_t* delta, int32_t* fee) {
    // The rule of CheckZeroSum for a single chair: a positive sum wipes both values.
    if (*delta + *fee < 1) return 1;
    *delta = *fee = 0;
    return 0;
}

void CGameTable::TakeStartSnapshot(int includeIdle) {
    // Without the option on some chair, the snapshot taken earlier is left as it is.
    if (!IsAnyOption1000()) return;
    std::memset(m_startSnapshot, 0, sizeof m_startSnapshot);
    for (int c = 0; c < m_chairCount; ++c) {
        const TableUser* u = m_seat[c];
        // A skipped chair keeps a row of zeros from the memset above.
        if (!u || (u->idle && !includeIdle)) continue;
        int32_t* s = m_startSnapshot[c];
        // Values are copied rather than the pointer kept, so the row still shows the start after
        // the record changes or is deleted.
        s[0] = u->userId;
        s[1] = u->flags;
        s[2] = u->chair;
        s[3] = u->lookOn;
        s[4] = u->idle;
        s[5] = u->score;
        s[6] = u->silver;
        s[7] = u->level;
        s[8] = u->minutes;
        s[9] = u->roundsPlayed;
    }
}

const char* CGameTable::GetSeatTitle(int chair) {
    static const char* const kTitles[GAME_TABLE_MAX_CHAIRS] = {"游戏玩家【甲】", "游戏玩家【乙】", "游戏玩家【丙】",
                                                               "游戏玩家【丁】", "游戏玩家【戊】", "游戏玩家【己】",
                                                               "游戏玩家【庚】", "游戏玩家【辛】"};
    // The titles are string constants and must not be freed; a chair out of range gets the title
    // without a seat mark.
    if (chair >= 0 && chair < GAME_TABLE_MAX_CHAIRS) return kTitles[chair];
    return "游戏玩家";
}

int32_t CGameTable::GetLockedValue() {
    // The lock is recursive, so a thread that already holds it can call this without blocking
    // itself.
    std::lock_guard<std::recursive_mutex> lock(m_secondLock);
    return m_lockedValue;
}

void CGameTable::SetLockedValue(int32_t value) {
    std::lock_guard<std::recursive_mutex> lock(m_secondLock);
    m_lockedValue = value;
}

int CGameTable::CountActiveUsers() {
    std::lock_guard<std::recursive_mutex> lock(m_secondLock);
    int count = 0;
    for (int c = 0; c < m_chairCount; ++c)
        if (m_seat[c] && !m_seat[c]->idle && m_seat[c]->IsActive()) ++count;
    return count;
}

std::string CGameTable::KickSettingsPath(const std::string& exePath) {
    const size_t slash = exePath.find_last_of("/\\");
    if (slash == std::string::npos) return {};
    const std::string name = exePath.substr(slash + 1);
    // The settings file lies beside the program and is named after the first four characters of
    // its file name: /games/abcdef.exe gives /games/abcdsvr.ini. A path without a folder gives an
    // empty answer.
    return exePath.substr(0, slash + 1) + name.substr(0, 4) + "svr.ini";
}

std::string CGameTable::ProgramPath() { return plat::ProgramFolderText() + plat::ProgramFileName(); }

int CGameTable::GetKickTime() {
    const std::string file = KickSettingsPath(ProgramPath());
    // The same 120 is the default handed to the settings read below, so both ways of lacking a
    // setting agree.
    if (file.empty()) return 120;
    return ReadSettingInt("SoloAlone", "KickTime", 120, file);
}
