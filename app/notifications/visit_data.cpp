/*
 * Keeps the state of one visit to a game table in fixed arrays of seats, onlookers and match
 * players, plus room, table, match, ranking and score history. Updates that read a byte record
 * check its length before changing state, copy its parts out with memcpy, and return 0 when they
 * refuse it. User id 0 marks a free slot throughout, so look-ups reject it and clearing a record
 * frees its place. The launch parameters are shared state as well: several updates write the
 * user's own chair and table back there, and later calls compare against them. ResetVisit blanks
 * the visit but leaves those parameters alone.
 */
#include "app/notifications/visit_data.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/notifications/notify_records.h"
#include "platform/bytes.h"
#include "platform/textcodec.h"

namespace {

// A 32-bit word of a record at a byte offset (the caller checked the length).
using plat::WordAt;

// Copies a fixed text field of the same size, always NUL-terminated.
template <size_t N>
void CopyField(char (&to)[N], const char (&from)[N]) {
    // The source may come straight from a record without a terminator. Text that fills all N bytes
    // loses its last one to the NUL below.
    std::memcpy(to, from, N);
    to[N - 1] = '\0';
}

// A count from outside limited to 0..limit.
int ClampCount(int32_t count, int limit) { return count < 0 ? 0 : std::min<int32_t>(count, limit); }

// Guards the array bounds, not the size of the table in play: at a table with fewer chairs, the
// higher seats still pass here. IsTableChair is the stricter test.
bool ValidChair(int chair) { return chair >= 0 && chair < kSeatCount; }

// A value and a change from the server, held at the ends of the 32-bit range instead of overflowing.
int32_t AddHeld(int32_t value, int32_t change) {
    // The sum is taken in 64 bits because signed 32-bit overflow is undefined. 2147483647 plus 1
    // becomes 2147483648 here and is then held at 2147483647.
    const int64_t sum = static_cast<int64_t>(value) + change;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// A counter from the server one round further, held at the top of the range.
void CountHeld(int32_t& counter) { counter = AddHeld(counter, 1); }

}  // namespace

// Copies at most size - 1 bytes and at most textMax, so with size 16 and textMax 32 the limit is
// 15. Null text leaves an empty field. The text must not lie inside the field, because the field
// is zeroed before the text is read.
void CopyFieldText(char* field, size_t size, const char* text, size_t textMax) {
    if (!field || size == 0) return;
    std::memset(field, 0, size);
    if (!text) return;
    const size_t limit = std::min(size - 1, textMax);
    // strnlen stops at the limit, so text without a terminator, as in a network record, is not
    // read past its end. The memset above has already supplied the terminating NUL.
    const size_t n = plat::GbkFitLength(std::string_view(text, strnlen(text, limit)), limit);
    std::memcpy(field, text, n);
}

// A field with no NUL in its size bytes is taken whole, so the result can be exactly size
// characters long. The field pointer must not be null.
std::string FieldText(const char* field, size_t size) {
    const void* end = std::memchr(field, 0, size);
    return std::string(field, end ? static_cast<const char*>(end) - field : size);
}

CGameVisitData::CGameVisitData() = default;

// Level names go too, so until a new block is parsed GetLevelName gives an empty string. The score
// history has its own reset because its first round starts at 1, not 0.
void CGameVisitData::ResetVisit() {
    m_room = {};
    m_table = {};
    m_match = {};
    m_matchHeader = {};
    for (auto& p : m_matchPlayers) p = {};
    m_matchState = {};
    m_roundResult = {};
    m_ranking = {};
    ClearSeats();
    ClearLookOns();
    m_levelNames.clear();
    m_matchId = 0;
    ResetScoreHistory();
}

// Run this after ResetVisit, which would blank the three fields again. A later ApplyTableInitData
// or ApplyMatchInitData replaces them with the received room.
void CGameVisitData::TakeLaunchRoomFields() {
    const GameLaunchParams& launch = Launch();
    m_room.options = launch.roomOptions;
    m_room.type = launch.roomType;
    m_room.features = launch.roomFeatures;
}

// ---- look-ups ----

GameUserRecord* CGameVisitData::SeatRecord(int chair) { return ValidChair(chair) ? &m_seats[chair] : nullptr; }

// The chair count is limited to the seat array, so loops up to this value can index m_seats
// directly.
int CGameVisitData::TableChairs() { return ClampCount(GetChairCount(), kSeatCount); }

bool CGameVisitData::IsTableChair(int chair) { return chair >= 0 && chair < TableChairs(); }

// Keeps a user in one seat at a time: with user 7 in seats 1 and 3, a call for chair 3 blanks seat
// 1 and returns 1. Id 0 is turned away first, since it would match the empty seats and count them
// as vacated.
int CGameVisitData::VacateOtherSeats(int userId, int chair) {
    int vacated = 0;
    if (userId == 0) return 0;
    for (int other = 0; other < kSeatCount; ++other) {
        if (other == chair || m_seats[other].userId != userId) continue;
        m_seats[other] = {};
        ++vacated;
    }
    return vacated;
}

int CGameVisitData::CountOccupiedSeats() const {
    int occupied = 0;
    for (const auto& s : m_seats)
        if (s.userId != 0) ++occupied;
    return occupied;
}

// A valid slot gives a record even when nobody is in it, so callers must look at userId before
// using the rest.
GameUserRecord* CGameVisitData::LookOnRecord(int slot) {
    return slot >= 0 && slot < kLookOnSlots ? &m_lookOns[slot] : nullptr;
}

GameMatchPlayerRecord* CGameVisitData::MatchPlayer(int index) {
    return index >= 0 && index < kMatchPlayerSlots ? &m_matchPlayers[index] : nullptr;
}

void CGameVisitData::ClearSeats() {
    for (auto& s : m_seats) s = {};
}

void CGameVisitData::ClearLookOns() {
    for (auto& s : m_lookOns) s = {};
}

// Seats are searched before onlookers, so a user present in both is answered from the seat. The
// pointer leads into the member arrays, and the next update may blank or refill the record behind
// it.
GameUserRecord* CGameVisitData::FindUser(int userId) {
    if (userId == 0) return nullptr;
    for (auto& s : m_seats)
        if (s.userId == userId) return &s;
    for (auto& s : m_lookOns)
        if (s.userId == userId) return &s;
    return nullptr;
}

GameMatchPlayerRecord* CGameVisitData::FindMatchPlayer(int userId) {
    if (userId == 0) return nullptr;
    for (auto& p : m_matchPlayers)
        if (p.userId == userId) return &p;
    return nullptr;
}

// Match players are indexed by chair here. The result is -1 outside match mode, for an index out
// of range and while valueFlag is 0.
int CGameVisitData::GetMatchPlayerValue(int chair) {
    const GameMatchPlayerRecord* player = MatchPlayer(chair);
    if (!IsMatchMode() || !player || player->valueFlag == 0) return -1;
    return player->value;
}

int CGameVisitData::GetUserIdAtChair(int chair) {
    const GameUserRecord* seat = SeatRecord(chair);
    return seat ? seat->userId : 0;
}

// Gives the chair stored in the record, not the index of the slot where it was found. For an
// onlooker it is therefore the chair noted in the onlooker's record, and -1 means the user is
// unknown.
int CGameVisitData::GetUserChair(int userId) {
    const GameUserRecord* user = FindUser(userId);
    return user ? user->chair : -1;
}

int CGameVisitData::IsSeatedUser(int userId) {
    if (userId == 0) return 0;
    for (const auto& s : m_seats)
        if (s.userId == userId) return 1;
    return 0;
}

// A seat takes precedence: someone both seated and in an onlooker slot is reported as seated, in
// line with the search order of FindUser.
int CGameVisitData::IsLookOnUser(int userId) {
    if (userId == 0 || IsSeatedUser(userId)) return 0;
    for (const auto& s : m_lookOns)
        if (s.userId == userId) return 1;
    return 0;
}

int CGameVisitData::IsUserMember(int userId) {
    const GameUserRecord* user = FindUser(userId);
    return user && (user->flags & kUserFlagMember) ? 1 : 0;
}

int CGameVisitData::IsUserHighlighted(int userId) {
    const GameUserRecord* user = FindUser(userId);
    return user && (user->flags & kUserFlagHighlighted) ? 1 : 0;
}

int CGameVisitData::GetUserLookOnMark(int userId) {
    const GameUserRecord* user = FindUser(userId);
    return user ? user->lookOnMark : 0;
}

std::string CGameVisitData::GetUserNameAtChair(int chair) {
    const GameUserRecord* seat = SeatRecord(chair);
    return seat ? FieldText(seat->name, sizeof seat->name) : std::string();
}

std::string CGameVisitData::GetUserName(int userId) {
    const GameUserRecord* user = FindUser(userId);
    return user ? FieldText(user->name, sizeof user->name) : std::string();
}

namespace {
// Name "Ann" with alias "A1" gives "Ann[A1]"; without an alias the name stands alone. A null
// record gives an empty string, so the look-up results can be passed in unchecked.
std::string DisplayNameOf(const GameUserRecord* user) {
    if (!user) return {};
    const std::string name = FieldText(user->name, sizeof user->name);
    const std::string alias = FieldText(user->alias, sizeof user->alias);
    return alias.empty() ? name : name + "[" + alias + "]";
}
}  // namespace

std::string CGameVisitData::GetDisplayNameAtChair(int chair) { return DisplayNameOf(SeatRecord(chair)); }

std::string CGameVisitData::GetDisplayName(int userId) { return DisplayNameOf(FindUser(userId)); }

std::string CGameVisitData::GetLevelName(int level) {
    const auto it = m_levelNames.find(level);
    return it == m_levelNames.end() ? std::string() : it->second;
}

// The whole chain before the question mark is the condition: the user must not be looking on, the
// room must be a silver room, and its type must carry the input-bar bit.
int CGameVisitData::CanMoveSilverInGame() {
    return !Launch().lookOn && IsSilverRoom() && (m_room.type & kRoomTypeSilverByInputBar) ? 1 : 0;
}

int CGameVisitData::IsReplayUploadWanted() { return IsReplayMode() ? 0 : m_matchHeader.replayUpload; }

// Takes the first free slot and returns false when none is left. It does not check whether the
// user is already listed, nor does it change m_table.lookOnCount; both are up to the caller. A
// record with userId 0 would leave its slot free.
bool CGameVisitData::AddLookOnUser(const GameUserRecord& record) {
    for (auto& slot : m_lookOns) {
        if (slot.userId == 0) {
            slot = record;
            return true;
        }
    }
    return false;
}

// Names are separated by bars and keyed by position: "A|B||C" stores A as level 0 and B as level
// 1, then stops at the empty name. Existing entries are not removed, which is why
// ApplyTableInitData clears the map first.
void CGameVisitData::ParseLevelNames(const char* block, size_t size) {
    const std::string text = FieldText(block, size);
    size_t start = 0;
    for (int k = 0; k < kLevelNameCount; ++k) {
        const size_t bar = text.find('|', start);
        // After a trailing bar, start equals the text length. substr allows that and returns an
        // empty string, so the loop ends at the test below.
        const std::string name = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (name.empty()) break;
        m_levelNames[k] = name;
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
}

// ---- score history ----

int CGameVisitData::GetRoundScore(int chair, int slot) const {
    // The slot is a position in the ring, not a round number: the round counted as r from 0 lies
    // at r % kScoreRing until a later round overwrites it.
    if (!ValidChair(chair) || slot < 0 || slot >= kScoreRing) return 0;
    return m_scoreRing[chair][slot];
}

int CGameVisitData::GetScoreTotal(int chair) const { return ValidChair(chair) ? m_scoreTotal[chair] : 0; }

// The ring keeps the latest rounds and overwrites the oldest, while the totals go on adding. With
// a ring of ten slots, for example, a count of 23 writes slot 3. Once the ring has wrapped, a
// total can no longer be rebuilt from it.
void CGameVisitData::AddRoundScores(const int32_t scores[8]) {
    const int slot = m_roundCount % kScoreRing;
    const int chairs = ClampCount(GetChairCount(), kSeatCount);
    for (int chair = 0; chair < chairs; ++chair) {
        m_scoreRing[chair][slot] = scores[chair];
        m_scoreTotal[chair] = AddHeld(m_scoreTotal[chair], scores[chair]);
    }
    // Going past the largest value would overflow, and a negative count would give a negative slot
    // index in the next call.
    if (m_roundCount < INT32_MAX) ++m_roundCount;  // the server may have set the largest count
}

// The first round is set to 1 here, so a caller that needs another heading must set it after this
// call, as ApplyMatchTable does.
void CGameVisitData::ResetScoreHistory() {
    std::memset(m_scoreRing, 0, sizeof m_scoreRing);
    std::memset(m_scoreTotal, 0, sizeof m_scoreTotal);
    m_roundCount = 0;
    m_firstScoreRound = 1;
}

void CGameVisitData::SetScoreHistory(const int32_t ring[8][kScoreRing], const int32_t totals[8], int count) {
    std::memcpy(m_scoreRing, ring, sizeof m_scoreRing);
    std::memcpy(m_scoreTotal, totals, sizeof m_scoreTotal);
    // A negative count is taken as 0, since AddRoundScores derives its ring index from it by
    // remainder.
    m_roundCount = count < 0 ? 0 : count;
    m_firstScoreRound = 1;
}

// ---- briefs ----

void CGameVisitData::PackPlayerBrief(GamePlayerBrief& brief, const GameUserRecord& record) {
    // The level name and experience are not packed, because UnpackPlayerBrief works them out again
    // from level and onlineSeconds. A field added to the brief has to be added to both methods.
    brief = {};
    brief.userId = record.userId;
    brief.flags = record.flags;
    brief.state = record.state;
    brief.table = record.table;
    brief.chair = record.chair;
    brief.value17 = record.value17;
    brief.value18 = record.value18;
    brief.netSpeed = record.netSpeed;
    brief.character = record.character;
    CopyField(brief.name, record.name);
    CopyField(brief.alias, record.alias);
    brief.silver = record.silver;
    brief.level = record.level;
    brief.score = record.score;
    brief.disconnections = record.disconnections;
    brief.won = record.won;
    brief.lost = record.lost;
    brief.drawn = record.drawn;
    brief.played = record.played;
    brief.onlineSeconds = record.onlineSeconds;
}

// Overwrites what the brief carries and leaves the rest, such as lookOn and lookOnMark, as it was.
// Callers that want a fresh seat clear it first.
void CGameVisitData::UnpackPlayerBrief(GameUserRecord& record, const GamePlayerBrief& brief) {
    record.userId = brief.userId;
    record.flags = brief.flags;
    record.state = brief.state;
    record.table = brief.table;
    record.chair = brief.chair;
    record.value17 = brief.value17;
    record.value18 = brief.value18;
    record.netSpeed = brief.netSpeed;
    record.character = brief.character;
    CopyField(record.name, brief.name);
    CopyField(record.alias, brief.alias);
    record.silver = brief.silver;
    record.level = brief.level;
    // Looked up in the names parsed from the hall's data, so those must be loaded before briefs
    // arrive. A level without a name leaves the field empty.
    CopyFieldText(record.levelName, sizeof record.levelName, GetLevelName(brief.level).c_str());
    record.score = brief.score;
    record.disconnections = brief.disconnections;
    record.won = brief.won;
    record.lost = brief.lost;
    record.drawn = brief.drawn;
    record.played = brief.played;
    record.onlineSeconds = brief.onlineSeconds;
    // Integer division keeps whole minutes: 125 seconds give 2.
    record.experience = brief.onlineSeconds / 60;
}

namespace {
// Copying avoids reading a struct through a pointer that may not be aligned for it. The caller
// must have checked that the record reaches past offset plus one brief.
GamePlayerBrief BriefAt(const uint8_t* record, size_t offset) {
    GamePlayerBrief brief;
    std::memcpy(&brief, record + offset, sizeof brief);
    return brief;
}
}  // namespace

// ---- updates ----

int CGameVisitData::ApplyTableInfo(const uint8_t* record, size_t length) {
    // Brief i goes to seat i, whatever chair the brief names; ApplyTablePlayers, in contrast, goes
    // by the chair in the brief. The own chair comes from the chairUsers list and stays as it was
    // if the user is not listed.
    NtfTableInfoHead head;
    if (!record || length < sizeof head) return 0;
    std::memcpy(&head, record, sizeof head);
    // Limited before the multiplication below: a negative count would turn into a huge unsigned
    // size there.
    const int count = ClampCount(head.playerCount, kSeatCount);
    if (length < kTableInfoBriefsAt + count * sizeof(GamePlayerBrief)) return 0;
    // Players beyond the table's chairs have no seat.
    const int chairs = TableChairs();
    const int seated = std::min(count, chairs);
    GameLaunchParams& own = Launch();
    for (int chair = 0; chair < chairs; ++chair) {
        if (head.chairUsers[chair] == own.userId) {
            own.chair = chair;
            break;
        }
    }
    own.table = head.table;
    m_table.tableNo = own.table;
    // Seats beyond the new list would otherwise keep the people of the previous table.
    ClearSeats();
    for (int i = 0; i < seated; ++i) {
        UnpackPlayerBrief(m_seats[i], BriefAt(record, kTableInfoBriefsAt + i * sizeof(GamePlayerBrief)));
        VacateOtherSeats(m_seats[i].userId, i);  // named twice: the later seat holds
    }
    // Counted from the seats after duplicates are gone. Four briefs with the same user in seats 0
    // and 2 give 3, not the 4 the record announced.
    m_table.seatCount = CountOccupiedSeats();
    return 1;
}

// Merges into the present seats instead of rebuilding them: seats past the count keep their
// records and seatCount is left alone. An entry naming the own chair is passed over, so seat i
// then stays as it is.
int CGameVisitData::ApplyPlayerEntries(const uint8_t* record, size_t length) {
    if (!record || length < kPlayerEntriesBriefsAt) return 0;
    const int count = ClampCount(WordAt(record, 8), kSeatCount);
    if (length < kPlayerEntriesBriefsAt + count * sizeof(GamePlayerBrief)) return 0;
    const int ownChair = Launch().chair;
    for (int i = 0; i < count; ++i) {
        const GamePlayerBrief brief = BriefAt(record, kPlayerEntriesBriefsAt + i * sizeof(GamePlayerBrief));
        if (brief.chair != ownChair) UnpackPlayerBrief(m_seats[i], brief);
    }
    return 1;
}

// The own chair and the length are checked before the first write, so a refused record leaves
// seats and launch parameters untouched.
int CGameVisitData::ApplyTablePlayers(const uint8_t* record, size_t length) {
    NtfTablePlayersHead head;
    if (!record || length < sizeof head) return 0;
    std::memcpy(&head, record, sizeof head);
    const int ownChair = head.ownChair;
    if (!IsTableChair(ownChair)) return 0;
    const int count = ClampCount(head.playerCount, kSeatCount);
    if (length < kTablePlayersBriefsAt + count * sizeof(GamePlayerBrief)) return 0;
    GameLaunchParams& own = Launch();
    own.chair = ownChair;
    own.table = head.table;
    m_table.tableNo = own.table;
    ClearSeats();
    for (int i = 0; i < count; ++i) {
        const GamePlayerBrief brief = BriefAt(record, kTablePlayersBriefsAt + i * sizeof(GamePlayerBrief));
        // A brief with a chair outside the table is dropped by itself and the others are still
        // used. If two briefs name one chair, the later one overwrites the earlier.
        if (!IsTableChair(brief.chair)) continue;
        UnpackPlayerBrief(m_seats[brief.chair], brief);
        VacateOtherSeats(brief.userId, brief.chair);
    }
    m_table.seatCount = CountOccupiedSeats();
    return 1;
}

// Chair and match player share one index. State, level and score are not written, so they keep
// what the seat held before; ApplyMatchTable clears the seats first, OnMatchEntered does not.
void CGameVisitData::BuildSeatFromMatchPlayer(int chair, int table) {
    GameUserRecord* seat = SeatRecord(chair);
    if (!seat) return;
    const GameMatchPlayerRecord& p = m_matchPlayers[chair];
    seat->userId = p.userId;
    seat->flags = p.flags;
    seat->value17 = p.values[0];
    seat->value18 = p.values[1];
    seat->character = p.values[2];
    CopyField(seat->name, p.name);
    CopyField(seat->alias, p.alias);
    seat->silver = p.silver;
    seat->disconnections = p.disconnections;
    seat->won = p.won;
    seat->lost = p.lost;
    seat->drawn = p.drawn;
    seat->played = p.played;
    seat->onlineSeconds = p.onlineSeconds;
    seat->table = table;
    seat->chair = chair;
    seat->lookOn = 0;
    std::memset(seat->unused38, 0, sizeof seat->unused38);
    seat->lookOnMark = 0;
    // The test for 0 keeps an empty player record from matching a launch user id of 0 and moving
    // the own chair.
    if (p.userId != 0 && p.userId == Launch().userId) {
        Launch().chair = chair;
        Launch().table = table;
    }
}

int CGameVisitData::ApplyMatchTable(const uint8_t* record, size_t length) {
    if (!record || length < sizeof(GameMatchTableHeader)) return 0;
    GameMatchTableHeader header;
    std::memcpy(&header, record, sizeof header);
    const int count = ClampCount(header.playerCount, kMatchPlayerSlots);
    if (length < sizeof header + count * sizeof(GameMatchPlayerRecord)) return 0;
    // The limited count is what gets stored, so the next record's count is compared with a value
    // limited in the same way.
    header.playerCount = count;
    // The score history is the rounds of this table's group in this knock-out round: another
    // table, round or group, or a new run (the user's rounds played count from 0 again), starts
    // it over, headed with the round the user plays next.
    bool sameGroup = header.matchId == m_matchHeader.matchId && header.tableNo == m_matchHeader.tableNo &&
                     header.knockoutRound == m_matchHeader.knockoutRound && count == m_matchHeader.playerCount;
    // Must be read before the loop below, which copies the new records over the array this pointer
    // leads into.
    const GameMatchPlayerRecord* own = FindMatchPlayer(Launch().userId);
    const int playedBefore = own ? own->played : 0;
    m_matchHeader = header;
    for (int i = 0; i < count; ++i) {
        // Saved before the copy overwrites it. Users are compared slot by slot, so the same people
        // in another order also count as a new group.
        const int userBefore = m_matchPlayers[i].userId;
        std::memcpy(&m_matchPlayers[i], record + sizeof header + i * sizeof(GameMatchPlayerRecord),
                    sizeof(GameMatchPlayerRecord));
        sameGroup = sameGroup && m_matchPlayers[i].userId == userBefore;
    }
    // Searched again because the user may now be at another index.
    own = FindMatchPlayer(Launch().userId);
    const int played = own ? own->played : 0;
    if (!sameGroup || played < playedBefore) {
        ResetScoreHistory();
        // Has to follow the reset, which sets the first round to 1. With 3 rounds played the
        // history is headed with round 4.
        SetFirstScoreRound(played < INT32_MAX ? played + 1 : played);
        RefreshAdvertBar();
    }
    m_room.roomId = header.roomId;
    m_matchId = header.matchId;
    m_table.tableNo = header.tableNo;
    ClearSeats();
    // Match players beyond the table's chairs stay in m_matchPlayers but get no seat.
    const int seated = std::min(count, TableChairs());
    for (int i = 0; i < seated; ++i) {
        BuildSeatFromMatchPlayer(i, header.tableNo);
        VacateOtherSeats(m_seats[i].userId, i);
    }
    m_table.seatCount = CountOccupiedSeats();
    return 1;
}

int CGameVisitData::OnEnterTableRecord(const uint8_t*, size_t) {
    OnEnterTableEvent(11);
    return 1;
}

// The record's content is not read; its arrival is the signal. A chair of -1 is replaced with 0
// before the game is marked as started and the event is raised, so neither step meets a negative
// chair. OnEnterTableState does the same with its own event number.
int CGameVisitData::OnEnterTablePlayers(const uint8_t*, size_t) {
    if (Launch().chair == -1) Launch().chair = 0;
    SetGameStarted();
    OnEnterTableEvent(12);
    return 1;
}

int CGameVisitData::OnEnterTableState(const uint8_t*, size_t) {
    if (Launch().chair == -1) Launch().chair = 0;
    SetGameStarted();
    OnEnterTableEvent(13);
    return 1;
}

// The reply holds the bytes of one player followed directly by the match state, and the length
// must cover both. The player goes to index 0 and then to seat 0, whatever the launch chair says.
int CGameVisitData::OnMatchEntered(const uint8_t* reply, size_t length) {
    if (!reply || length < kMatchEnteredPlayerBytes + sizeof(GameMatchState)) return 0;
    if (Launch().chair == -1) Launch().chair = 0;
    std::memcpy(&m_matchPlayers[0], reply, kMatchEnteredPlayerBytes);
    std::memcpy(&m_matchState, reply + kMatchEnteredPlayerBytes, sizeof m_matchState);
    // Set after the copy and before the seat is built, so the value from the state block replaces
    // whatever the reply put in this field.
    m_matchPlayers[0].matchState = m_matchState.word9;
    BuildSeatFromMatchPlayer(0, Launch().table);
    OnMatchInfoUpdated();
    return 1;
}

// Match mode updates the match players, other modes the seats. Score and silver are set to the
// value before the round plus the change, not added to what is stored, so an earlier difference is
// not carried on. The played, won, lost and drawn counters do add up, so applying one result twice
// counts the round twice.
int CGameVisitData::ApplyRoundResult(const uint8_t* record, size_t length) {
    if (!record || length < sizeof(GameRoundResult)) return 0;
    std::memcpy(&m_roundResult, record, sizeof m_roundResult);
    const GameRoundResult& r = m_roundResult;
    const bool silverRoom = IsSilverRoom() != 0;
    if (IsMatchMode()) {
        const int players = ClampCount(r.playerCount, kMatchPlayerSlots);
        for (int i = 0; i < players; ++i) {
            m_matchPlayers[i].score = AddHeld(r.scoreBefore[i], r.scoreChange[i]);
            m_matchPlayers[i].silver = AddHeld(r.silverBefore[i], r.silverChange[i]);
            // The arrangement comes once a knock-out round: the rounds played after it are
            // counted here, so that the match list's header names the round in play.
            CountHeld(m_matchPlayers[i].played);
        }
    } else {
        const int chairs = ClampCount(GetChairCount(), kSeatCount);
        for (int chair = 0; chair < chairs; ++chair) {
            GameUserRecord& seat = m_seats[chair];
            // The mask has one bit for each chair: 5, binary 101, leaves chairs 0 and 2 unchanged.
            // Their changes still enter the score history further down.
            if (seat.userId == 0 || (r.noUpdateMask & (1 << chair))) continue;
            seat.level = r.newLevel[chair];
            CopyFieldText(seat.levelName, sizeof seat.levelName, r.newLevelName[chair], sizeof r.newLevelName[chair]);
            seat.score = AddHeld(r.scoreBefore[chair], r.scoreChange[chair]);
            seat.silver = AddHeld(r.silverBefore[chair], r.silverChange[chair]);
            CountHeld(seat.played);
            // The room decides what counts as winning. In a silver room, a silver change of +50
            // with a score change of -2 is a win; elsewhere it is a loss. A change of 0 is a draw.
            const int32_t change = silverRoom ? r.silverChange[chair] : r.scoreChange[chair];
            if (change > 0)
                CountHeld(seat.won);
            else if (change < 0)
                CountHeld(seat.lost);
            else
                CountHeld(seat.drawn);
        }
    }
    AddRoundScores(silverRoom ? r.silverChange : r.scoreChange);
    RefreshAdvertBar();
    RefillUserList();
    ClearUserList();
    RefreshPlayerCard();
    return 1;
}

// Handles a single occupied seat and books the round as played and lost, whatever the sign of
// scoreChange. The score history is not touched.
int CGameVisitData::ApplySeatScore(const uint8_t* record, size_t length) {
    NtfSeatScore change;
    if (!record || length < sizeof change) return 0;
    std::memcpy(&change, record, sizeof change);
    GameUserRecord* seat = SeatRecord(change.chair);
    if (!seat || seat->userId == 0) return 0;
    seat->level = change.level;
    CopyFieldText(seat->levelName, sizeof seat->levelName, change.levelName, sizeof change.levelName);
    seat->score = AddHeld(change.score, change.scoreChange);
    seat->silver = AddHeld(change.silver, change.silverChange);
    CountHeld(seat->played);
    CountHeld(seat->lost);
    RefillUserList();
    RefreshPlayerCard();
    return 1;
}

// The record carries the new amount of silver, not a difference. In match mode it goes to the
// match player with the same index and the seat keeps its own figure, but the seat must still be
// occupied.
int CGameVisitData::ApplySeatSilver(const uint8_t* record, size_t length) {
    NtfSeatSilver change;
    if (!record || length < sizeof change) return 0;
    std::memcpy(&change, record, sizeof change);
    const int chair = change.chair;
    GameUserRecord* seat = SeatRecord(chair);
    if (change.changed == 0 || !seat || seat->userId == 0) return 0;
    if (IsMatchMode())
        m_matchPlayers[chair].silver = change.silver;
    else
        seat->silver = change.silver;
    RefillUserList();
    RefreshPlayerCard();
    OnSilverChanged(record);
    return 1;
}

// Here the amount is a difference and may be negative. In match mode the new sum is copied to the
// match player, so the two records agree afterwards. An amount of 0 or an unknown own user changes
// nothing and refreshes nothing.
int CGameVisitData::AddOwnSilver(int32_t amount) {
    GameUserRecord* own = FindUser(Launch().userId);
    if (amount == 0 || !own) return 0;
    own->silver = AddHeld(own->silver, amount);
    if (IsMatchMode())
        if (GameMatchPlayerRecord* player = FindMatchPlayer(own->userId)) player->silver = own->silver;
    RefillUserList();
    RefreshPlayerCard();
    return 1;
}

int CGameVisitData::ApplySeatNames(const uint8_t* record, size_t length) {
    const int chairs = ClampCount(GetChairCount(), kSeatCount);
    // One entry for each chair of the table is required, including empty ones, since a name is
    // found by chair: chair 2 starts at twice the entry size.
    if (!record || length < chairs * kSeatNameEntryBytes) return 0;
    for (int chair = 0; chair < chairs; ++chair) {
        GameUserRecord& seat = m_seats[chair];
        if (seat.userId == 0) continue;
        CopyFieldText(seat.name, sizeof seat.name, reinterpret_cast<const char*>(record + chair * kSeatNameEntryBytes),
                      kSeatNameEntryBytes);
    }
    OnSeatNamesChanged(record);
    return 1;
}

// The change must name the chair stored in that user's record, and a value equal to the current
// one is refused, so 1 means that a seated player's character really changed.
int CGameVisitData::SetUserCharacter(const uint8_t* record, size_t length) {
    NtfUserValue change;
    if (!record || length < sizeof change) return 0;
    std::memcpy(&change, record, sizeof change);
    const int userId = change.userId;
    const int chair = change.chair;
    const int character = change.value;
    if (!ValidChair(chair) || character < 0) return 0;
    GameUserRecord* user = FindUser(userId);
    if (!user || user->chair != chair || user->character == character) return 0;
    // In a random-table room, a user who is playing accepts changes to the own character only;
    // someone looking on accepts them for others too.
    if (IsRandomTableRoom() && !Launch().lookOn && userId != Launch().userId) return 0;
    user->character = character;
    RefillUserList();
    const bool seated = IsSeatedUser(userId) != 0;
    if (seated && GetPlayerCardUserId() == userId) RefreshPlayerCard();
    // For an onlooker the character is stored and the list refilled, yet the result is 0.
    return seated ? 1 : 0;
}

// The chair is checked for range but not compared with the user's record. No display is refreshed
// here; a result of 1 tells the caller that the member bit was flipped.
int CGameVisitData::SetUserMember(const uint8_t* record, size_t length) {
    NtfUserValue change;
    if (!record || length < sizeof change) return 0;
    std::memcpy(&change, record, sizeof change);
    const int userId = change.userId;
    if (!ValidChair(change.chair)) return 0;
    GameUserRecord* user = FindUser(userId);
    if (!user) return 0;
    const int32_t flags = change.value ? (user->flags | kUserFlagMember) : (user->flags & ~kUserFlagMember);
    if (flags == user->flags) return 0;
    user->flags = flags;
    return 1;
}

// A record may end partway through the entries. The ranking is blanked first, so missing entries
// read as zeros instead of leftovers, and bytes past the structure are ignored.
int CGameVisitData::StoreMatchRanking(const uint8_t* record, size_t length) {
    if (!record || length < offsetof(GameMatchRanking, entries)) return 0;
    m_ranking = {};
    std::memcpy(&m_ranking, record, std::min(length, sizeof m_ranking));
    m_ranking.count = ClampCount(m_ranking.count, kRankingSlots);
    return 1;
}

// Smallest key comes first, with the own entry ahead of the top group and that group ahead of the
// rest. Values 30 (own), 5 (top) and 2 give keys -9999970, -999995 and 2. The top group is known
// by its position in the stored order, so sort a stored ranking once; a second pass would judge
// positions already moved.
void CGameVisitData::SortMatchRanking() {
    const int n = ClampCount(m_ranking.count, kRankingSlots);
    if (n == 0) return;
    const int top = m_ranking.topCount;
    const int ownId = Launch().userId;
    // 64 bits leave room for the subtraction even when the value is near the bottom of the 32-bit
    // range.
    int64_t key[kRankingSlots];
    for (int i = 0; i < n; ++i) {
        const GameRankingEntry& e = m_ranking.entries[i];
        key[i] = e.value;
        if (e.userId == ownId)
            key[i] -= 10000000;
        else if (m_ranking.topFlag && i < top)
            key[i] -= 1000000;
    }
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (key[i] > key[j]) {
                // Keys and entries are swapped together, because the keys are not recomputed.
                // Entries with equal keys may change their order: with keys 2, 2, 1, the first
                // swap moves the first 2 behind the second.
                std::swap(key[i], key[j]);
                std::swap(m_ranking.entries[i], m_ranking.entries[j]);
            }
        }
    }
    OnRankingSorted();
}

// Only the words read here are replaced; the other room and table fields keep their values.
int CGameVisitData::LoadReplayTable(const uint8_t* block, size_t length) {
    if (!block || length < kReplayTableBytes) return 0;
    m_room.roomId = WordAt(block, 0);
    m_table.tableNo = WordAt(block, 4);
    m_table.seatCount = ClampCount(WordAt(block, 8), kSeatCount);
    m_room.options = WordAt(block, 16);
    m_room.type = WordAt(block, 64);
    return 1;
}

// Fills the caller's record and leaves the seats alone. The level name is read from the block
// itself, so no level names need to be loaded. Table, lookOn, netSpeed and experience are not set.
int CGameVisitData::LoadReplayPlayer(GameUserRecord& record, const uint8_t* block, size_t length) {
    if (!block || length < kReplayPlayerBytes) return 0;
    record.userId = WordAt(block, 0);
    record.flags = WordAt(block, 4);
    record.state = WordAt(block, 8);
    record.chair = WordAt(block, 12);
    record.value17 = WordAt(block, 16);
    record.value18 = WordAt(block, 20);
    record.character = WordAt(block, 24);
    // The offsets are consecutive: the name takes bytes 28 to 59, the alias 60 to 75, and silver
    // starts at 76. Changing one width shifts everything after it.
    CopyFieldText(record.name, sizeof record.name, reinterpret_cast<const char*>(block + 28), 32);
    CopyFieldText(record.alias, sizeof record.alias, reinterpret_cast<const char*>(block + 60), 16);
    record.silver = WordAt(block, 76);
    record.level = WordAt(block, 80);
    CopyFieldText(record.levelName, sizeof record.levelName, reinterpret_cast<const char*>(block + 84), 16);
    record.score = WordAt(block, 100);
    record.disconnections = WordAt(block, 104);
    record.won = WordAt(block, 108);
    record.lost = WordAt(block, 112);
    record.drawn = WordAt(block, 116);
    record.played = WordAt(block, 120);
    record.onlineSeconds = WordAt(block, 124);
    return 1;
}

// ---- the hall's initial data ----

int CGameVisitData::ApplyTableInitData(const uint8_t* data, size_t length) {
    // The data holds room, table, seated users, onlookers and then, if the room says so, the level
    // names, with no gaps between them.
    constexpr size_t head = sizeof(GameRoomInfo) + sizeof(GameTableInfo);
    if (!data || length < head) return 0;
    GameRoomInfo room;
    GameTableInfo table;
    std::memcpy(&room, data, sizeof room);
    std::memcpy(&table, data + sizeof room, sizeof table);
    // Counts from the hall: negative or absurd ones are refused before they size anything.
    if (table.seatCount < 0 || table.lookOnCount < 0 || table.seatCount > 4096 || table.lookOnCount > 4096) return 0;
    const size_t seats = static_cast<size_t>(table.seatCount);
    const size_t lookOns = static_cast<size_t>(table.lookOnCount);
    const size_t levelsAt = head + (seats + lookOns) * sizeof(GameUserRecord);
    // Everything is measured before the members are overwritten, so data that is too short leaves
    // the previous visit intact.
    if (length < levelsAt + (room.hasLevelNames ? kLevelNameBlockBytes : 0)) return 0;

    m_room = room;
    m_table = table;
    ClearSeats();
    ClearLookOns();
    const GameLaunchParams& own = Launch();
    // With the first type bit set and the second clear, users in state 12 are left out, except at
    // the own chair.
    const bool filterState12 = (room.type & kRoomType40) && !(room.type & kRoomType2);
    for (size_t i = 0; i < seats; ++i) {
        GameUserRecord user;
        std::memcpy(&user, data + head + i * sizeof user, sizeof user);
        if (!ValidChair(user.chair)) continue;
        if (filterState12 && user.chair != own.chair && user.state == 12) continue;
        m_seats[user.chair] = user;
    }
    // Surplus onlookers are dropped, but the level names are still found, because levelsAt was
    // worked out from the full count in the data.
    const size_t kept = std::min<size_t>(lookOns, kLookOnSlots);
    for (size_t i = 0; i < kept; ++i)
        std::memcpy(&m_lookOns[i], data + head + (seats + i) * sizeof(GameUserRecord), sizeof(GameUserRecord));
    m_table.lookOnCount = static_cast<int32_t>(kept);
    if (room.hasLevelNames) {
        // Without a block in the data, the names loaded earlier stay in use.
        m_levelNames.clear();
        ParseLevelNames(reinterpret_cast<const char*>(data + levelsAt), kLevelNameBlockBytes);
    }
    int occupied = 0;
    for (const auto& s : m_seats)
        if (s.userId != 0) ++occupied;
    // Replaces the count from the data, which included users skipped above and empty records.
    m_table.seatCount = occupied;

    const GameUserRecord* mine = FindUser(own.userId);
    // A result of 0 here does not mean the data was refused: the state has already been replaced.
    // It means the own user is missing or differs from the launch parameters in chair or lookOn.
    return mine && mine->lookOn == own.lookOn && mine->chair == own.chair ? 1 : 0;
}

int CGameVisitData::ApplyMatchInitData(const uint8_t* data, size_t length) {
    if (!data || length < kMatchInitBytes) return 0;
    std::memcpy(&m_room, data, sizeof m_room);
    // The table starts at kMatchRoomBlockBytes, the size of the room block in the data, and the
    // offsets after it build on that instead of on sizeof m_room.
    std::memcpy(&m_table, data + kMatchRoomBlockBytes, sizeof m_table);
    ClearSeats();
    std::memcpy(&m_seats[0], data + kMatchRoomBlockBytes + sizeof m_table, sizeof(GameUserRecord));
    std::memcpy(&m_match, data + kMatchRoomBlockBytes + sizeof m_table + sizeof(GameUserRecord), sizeof m_match);
    // The data brings one player, stored in seat 0, so the own chair must be 0 to match. Onlookers
    // and match players are not cleared here.
    Launch().chair = 0;
    SetWindowTitle(GetMatchName());
    return 1;
}
