/*
 * Keeps the table snapshot, the round result and the chair status as raw byte buffers and answers
 * questions about the game by decoding 32-bit words from them on each call, so a store or setter
 * shows in the next answer. The Store methods check a record's length before they change anything,
 * and a refused record leaves the buffers as they were. The text methods join these words with
 * user names from the application services, and the layout methods work from the screen size and
 * chair count.
 */
#include "rules/gamedata/kwzp_game_data.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/markup_text.h"

using namespace kwzp_record;

namespace kwzp_record {

int32_t ReadWord(const uint8_t* block, size_t size, size_t byte) {
    // The offset is compared first because size - byte is unsigned and would wrap. In a block of 8
    // bytes, offset 4 reads the last word and offset 5 gives 0.
    if (!block || byte > size || size - byte < 4) return 0;
    const uint8_t* p = block + byte;
    // Bytes are joined lowest first, which works at any alignment and on any host byte order. The
    // casts to uint32_t keep the top shift out of the sign bit of an int; four 0xFF bytes give -1.
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void WriteWord(uint8_t* block, size_t size, size_t byte, int32_t value) {
    // A write that does not fit entirely is dropped without a sign to the caller.
    if (!block || byte > size || size - byte < 4) return;
    const uint32_t v = static_cast<uint32_t>(value);
    uint8_t* p = block + byte;
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

}  // namespace kwzp_record

namespace {

// Where each part of the compact snapshot goes in the table snapshot.
struct CompactPart {
    // Compact positions are counted in words but snapshot positions in bytes; StoreRoundInfo
    // multiplies only the former by 4.
    int firstWord;
    int words;
    size_t snapshotByte;
};
// Compact words 251..254 are copied to two places, the first-ready words and the chair marks.
// Words 579..582 go nowhere, so the jump from 323 + 256 to 583 is no overlap or slip in the
// offsets.
constexpr CompactPart kCompactParts[] = {
    {0, ROUND_INFO_WORDS, 0},   {49, 4, SN_HAND_COUNTS},      {53, 32, SN_OWN_HAND},     {85, 144, SN_FLOWERS},
    {229, 4, SN_FLOWER_COUNTS}, {233, 4, SN_OUT_KINDS},       {237, 4, SN_WIN_TILES},    {241, 1, SN_TAIL_POSITION},
    {242, 1, SN_TAIL_TILE},     {243, 4, SN_CLAIM_COMPANION}, {247, 4, SN_AUTO_DISCARD}, {251, 4, SN_FIRST_READY},
    {251, 4, SN_CHAIR_MARKS},   {255, 4, SN_SECOND_READY},    {259, 64, SN_KEEP_LIST},   {323, 256, SN_CHECK_COUNTS},
    {583, 1, SN_SOAP_WELFARE},  {584, 1, SN_DIBAO_ID},
};

// FormatBanner fills these four with round, dealer name, label and amount, so their placeholders
// must keep that order and type. The score and silver texts differ in the unit after the amount,
// the mahjong pair in its wider indent.
constexpr char kScoreBanner[] = "【第%d局】庄：<c=255>%s <>\r\n     %s：<c=255>%d<> 分\r\n";
constexpr char kSilverBanner[] = "【第%d局】庄：<c=255>%s <>\r\n     %s：<c=255>%d<> 两\r\n";
constexpr char kMahjongScoreBanner[] = "【第%d局】庄：<c=255>%s <>\r\n         %s：<c=255>%d<> 分\r\n";
constexpr char kMahjongSilverBanner[] = "【第%d局】庄：<c=255>%s <>\r\n         %s：<c=255>%d<> 两\r\n";
constexpr char kHistoryWin[] = "【第%d局】胡：<c=%d>%s <>\r\n";
constexpr char kHistoryDrawn[] = "【第%d局】流局！<>\r\n";
constexpr int kWinnerColour = 16711680;

}  // namespace

// ---------------------------------------------------------------- CMahjongGameData

Markup CMahjongGameData::MarkupSafeName(int chair) const {
    // A user name passes through EscapeName before it joins a text that has markup tags of its
    // own. Without services an empty name is used.
    return EscapeName(m_services ? m_services->GetUserNameAtChair(chair) : std::string());
}

std::string CMahjongGameData::GetStakeLabel() {
    // The label follows the application's game data object when there is one, and this object's
    // own room flag otherwise.
    CKwzpGameData* data = m_services ? m_services->GetGameData() : nullptr;
    const int silver = data ? data->IsSilverRoom() : IsSilverRoom();
    return silver ? "基础银" : "基础分";
}

std::string CMahjongGameData::GetGangText() { return "杠"; }

Markup CMahjongGameData::FormatBanner(MarkupFormat scoreFormat, MarkupFormat silverFormat) {
    const Markup dealer = MarkupSafeName(GetDealerChair());
    const Markup label = EscapeRichText(GetStakeLabel());
    // The room flag chooses format and amount together, so a silver text is never paired with the
    // base score.
    if (!IsSilverRoom()) return FormatMarkup(scoreFormat, GetRoundNumber(), dealer, label, GetBaseScore());
    return FormatMarkup(silverFormat, GetRoundNumber(), dealer, label, GetBaseSilver());
}

Markup CMahjongGameData::GetRoundBanner() { return FormatBanner(kMahjongScoreBanner, kMahjongSilverBanner); }

int CMahjongGameData::GetLayoutC() {
    const int width = m_services ? m_services->GetScreenWidth() : 0;
    // Multiplying before the integer division keeps precision: a width of 800 gives 11200 / 18 =
    // 622, and 612 after the small-screen deduction.
    return width * 14 / 18 - (SmallScreen() ? 10 : 0);
}

int CMahjongGameData::GetLayoutD() { return (m_services ? m_services->GetScreenHeight() : 0) / 6; }

int CMahjongGameData::GetLayoutE() { return SmallScreen() && m_geometryMode == 2 ? 72 : 36; }

int CMahjongGameData::GetLayoutF() {
    // Four chairs give 5 * 16 + 40 = 120 on a small screen and 5 * 32 + 40 = 200 otherwise.
    return SmallScreen() ? (m_chairCount + 1) * 16 + 40 : (m_chairCount + 1) * 32 + 40;
}

// Four chairs give 132 on a small screen and 164 otherwise.
int CMahjongGameData::GetLayoutG() { return SmallScreen() ? m_chairCount * 16 + 68 : m_chairCount * 24 + 68; }

// ---------------------------------------------------------------- CKwzpGameData

CKwzpGameData::CKwzpGameData(GameAppServices* services) : CMahjongGameData(services) {}

int32_t CKwzpGameData::SnapshotWord(int word) const {
    // A negative index must be caught before the cast to size_t turns it into a huge offset.
    // ReadWord answers 0 past the end, so a 0 may mean either a stored zero or no such word.
    return word < 0 ? 0 : ReadWord(m_snapshot.data(), m_snapshot.size(), size_t(word) * 4);
}

int32_t CKwzpGameData::ResultWord(int word) const {
    return word < 0 ? 0 : ReadWord(m_result.data(), m_result.size(), size_t(word) * 4);
}

// Shares the status word with IsDiscardTurn, which tests 0x100, so SetTableStatus changes both
// answers.
int CKwzpGameData::TestStatusBit1() { return (SnapshotWord(RI_STATUS) & 0x1) != 0; }
int CKwzpGameData::GetAllHave4000() { return SnapshotWord(RI_ALL_HAVE_4000); }

int CKwzpGameData::IsChairMarked(int chair) {
    if (chair < 0 || chair > 7) return 0;
    // The ready marks live in the status buffer, so ClearTableSnapshot does not remove them.
    const int32_t flags =
        ReadWord(m_status.data(), m_status.size(), kwzp_record::STATUS_CHAIR_FLAGS + 4 * size_t(chair));
    return (flags & CHAIR_READY_MARK) != 0;
}

int CKwzpGameData::GetTableStatus() { return SnapshotWord(RI_STATUS); }
void CKwzpGameData::SetTableStatus(int value) { WriteWord(m_snapshot.data(), m_snapshot.size(), RI_STATUS * 4, value); }
int CKwzpGameData::GetRoundNumber() { return SnapshotWord(RI_ROUND); }
int CKwzpGameData::GetBaseSilver() { return SnapshotWord(RI_BASE_SILVER); }
int CKwzpGameData::GetBaseScore() { return SnapshotWord(RI_BASE_SCORE); }
int CKwzpGameData::GetCurrentChair() { return SnapshotWord(RI_CURRENT); }
int CKwzpGameData::GetDealerChair() { return SnapshotWord(RI_DEALER); }

int CKwzpGameData::ClearTableSnapshot() {
    // Zeroed tile words hold 0, not the -1 that stands for no tile. Until the next store,
    // HasJokerIndicatorTile therefore answers 1 and GetOwnHandTiles counts 32.
    m_snapshot.fill(0);
    return 0;
}

void CKwzpGameData::SetCurrentChair(int chair) {
    WriteWord(m_snapshot.data(), m_snapshot.size(), RI_CURRENT * 4, chair);
}

int CKwzpGameData::MarkChair(const uint8_t* record, size_t length) {
    // The chair is the word in bytes 12..15, hence the minimum of 16 bytes.
    if (!record || length < 16) return -1;
    const int32_t chair = ReadWord(record, length, 12);
    if (chair < 0 || chair > 7) return -1;
    const size_t at = kwzp_record::STATUS_CHAIR_FLAGS + 4 * size_t(chair);
    // Reading the word back and adding one flag preserves the chair's other flags; ClearChairMark
    // masks out the same flag alone.
    WriteWord(m_status.data(), m_status.size(), at, ReadWord(m_status.data(), m_status.size(), at) | CHAIR_READY_MARK);
    return chair;
}

void CKwzpGameData::ClearChairMark(int chair) {
    if (chair < 0 || chair > 7) return;
    const size_t at = kwzp_record::STATUS_CHAIR_FLAGS + 4 * size_t(chair);
    WriteWord(m_status.data(), m_status.size(), at, ReadWord(m_status.data(), m_status.size(), at) & ~CHAIR_READY_MARK);
}

int CKwzpGameData::ClearAllChairMarks() {
    for (int c = 0; c < 8; ++c) ClearChairMark(c);
    return 0;
}

int CKwzpGameData::StoreRoundInfo(const uint8_t* compact, size_t length) {
    if (!compact || length != COMPACT_BYTES) return 0;
    // The copy below fills only the snapshot, so the marks in the status buffer have to be cleared
    // separately. This comes after the length check so that a refused record does not cost the
    // marks.
    ClearAllChairMarks();
    // Only the listed parts are overwritten; the rest of the snapshot keeps its earlier contents.
    // The bytes are copied undecoded, since the getters decode them when asked.
    for (const CompactPart& part : kCompactParts)
        std::memcpy(m_snapshot.data() + part.snapshotByte, compact + size_t(part.firstWord) * 4,
                    size_t(part.words) * 4);
    return 1;
}

int CKwzpGameData::StoreResultRecord(const uint8_t* record, size_t length) {
    if (!record || length < RESULT_BASE_BYTES) return 0;
    const int32_t count = ReadWord(record, length, RS_CHAIR_COUNT * 4);
    // The count is limited before it enters the length formula, where a negative value would turn
    // into a huge unsigned one.
    if (count < 0 || count > 8) return 0;
    if (length != RESULT_BASE_BYTES + FAN_RECORD_BYTES * size_t(count)) return 0;
    // A record with more chairs than the buffer has room for is accepted, but its surplus fan
    // records are left out.
    const int kept = std::min<int>(count, RESULT_MAX_FAN_RECORDS);
    // An accepted result also resets the status word in the snapshot, so IsDiscardTurn and
    // TestStatusBit1 answer 0 from here on.
    SetTableStatus(0);
    // Clearing first removes fan records of an earlier result that had more chairs.
    m_result.fill(0);
    std::memcpy(m_result.data(), record, RESULT_BASE_BYTES + FAN_RECORD_BYTES * size_t(kept));
    // The copied header still holds the sender's count; it is lowered to the kept number so that
    // readers do not expect records that were dropped.
    WriteWord(m_result.data(), m_result.size(), RS_CHAIR_COUNT * 4, kept);
    return 1;
}

int CKwzpGameData::StoreStatusRecord(const uint8_t* record, size_t length) {
    if (!record || length != kwzp_record::STATUS_BYTES) return 0;
    // This replaces the flags of all chairs, including marks set by MarkChair since the last
    // status record.
    std::memcpy(m_status.data(), record, kwzp_record::STATUS_BYTES);
    return 1;
}

int CKwzpGameData::StoreTableSnapshot(const uint8_t* snapshot, size_t length) {
    if (!snapshot || length != SNAPSHOT_BYTES) return 0;
    // Unlike StoreRoundInfo, this replaces the whole snapshot and leaves the ready marks alone.
    std::memcpy(m_snapshot.data(), snapshot, SNAPSHOT_BYTES);
    return 1;
}

int CKwzpGameData::IsChiAllowed() { return SnapshotWord(RI_CHI_ALLOWED); }
// Only -1 means there is no indicator tile; 0 counts as one.
int CKwzpGameData::HasJokerIndicatorTile() { return SnapshotWord(RI_JOKER_INDICATOR) != -1; }
int CKwzpGameData::IsDiscardTurn() { return (SnapshotWord(RI_STATUS) & 0x100) != 0; }
int CKwzpGameData::GetAnyOption1() { return SnapshotWord(RI_ANY_OPTION1); }
int CKwzpGameData::ShowsConcealedGangFace() { return SnapshotWord(RI_CONCEALED_GANG_FACE); }
int CKwzpGameData::IsSilverRoom() { return SnapshotWord(RI_SILVER_ROOM); }
int CKwzpGameData::SortsJokersInHand() { return SnapshotWord(RI_JOKERS_SORT_IN_HAND); }
int CKwzpGameData::SubstitutesKeepTheirFace() { return SnapshotWord(RI_SUBSTITUTES_OWN_FACE); }
// This and the next three questions test masks on the same word of the last stored result, which
// stays until another result replaces it.
int CKwzpGameData::IsDrawnRound() { return (ResultWord(RS_KIND) & RS_DRAWN) != 0; }
int CKwzpGameData::IsSelfDrawnHu() { return (ResultWord(RS_KIND) & RS_SELF_DRAWN) != 0; }
int CKwzpGameData::IsHuOnDiscard() { return (ResultWord(RS_KIND) & RS_HU_ON_DISCARD) != 0; }
int CKwzpGameData::IsRobbedGangHu() { return (ResultWord(RS_KIND) & RS_ROBBED_GANG) != 0; }
int CKwzpGameData::GetResultChair() { return ResultWord(RS_RESULT_CHAIR); }
int CKwzpGameData::GetDealerStreak() { return SnapshotWord(RI_DEALER_STREAK); }
int CKwzpGameData::GetHeadPosition() { return SnapshotWord(RI_HEAD_POSITION); }
int CKwzpGameData::GetDealStartPosition() { return SnapshotWord(RI_DEAL_START); }
int CKwzpGameData::GetTailCount() { return SnapshotWord(RI_TAIL_COUNT); }

void CKwzpGameData::GetDice(int32_t out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = SnapshotWord(RI_DICE + i);
}

int CKwzpGameData::GetJokerIndicatorTile() { return SnapshotWord(RI_JOKER_INDICATOR); }
int CKwzpGameData::GetJokerIndicatorPosition() { return SnapshotWord(RI_JOKER_POSITION); }
int CKwzpGameData::GetJokerTile1() { return SnapshotWord(RI_JOKER1); }
int CKwzpGameData::GetJokerTile2() { return SnapshotWord(RI_JOKER2); }
int CKwzpGameData::GetSelfDrawnHuMark() { return SnapshotWord(RI_SELF_DRAWN_MARK); }

int CKwzpGameData::GetOwnHandTiles(int32_t out[32]) {
    int count = -1;
    for (int i = 0; i < 32; ++i) {
        // All 32 entries are copied, but the hand ends at the first -1: with 13 tiles and -1 at
        // index 13 the answer is 13. Entries after that are not part of the count, and a hand
        // without -1 counts as 32.
        out[i] = ReadWord(m_snapshot.data(), m_snapshot.size(), SN_OWN_HAND + 4 * size_t(i));
        if (out[i] == -1 && count < 0) count = i;
    }
    return count < 0 ? 32 : count;
}

int CKwzpGameData::GetResultHandTiles(int chair, int32_t out[32]) {
    if (chair < 0 || chair >= RESULT_MAX_FAN_RECORDS) {
        // The output is filled even for a chair without a record, so callers never read unset
        // entries.
        std::fill(out, out + 32, -1);
        return 0;
    }
    int count = -1;
    for (int i = 0; i < 32; ++i) {
        // Each chair owns a block of 32 words; chair 2 starts 64 words after RS_HAND_TILES.
        out[i] = ResultWord(RS_HAND_TILES + 32 * chair + i);
        if (out[i] == -1 && count < 0) count = i;
    }
    return count < 0 ? 32 : count;
}

int CKwzpGameData::GetHandTileCount(int chair) {
    if (chair < 0 || chair > 3) return 0;
    // SN_HAND_COUNTS is a byte offset and SnapshotWord takes word indexes, hence the division by
    // 4.
    return SnapshotWord(int(SN_HAND_COUNTS / 4) + chair);
}

int CKwzpGameData::GetRuleValue17() { return SnapshotWord(RI_RULE17); }
int CKwzpGameData::GetDiscardWait() { return SnapshotWord(RI_DISCARD_WAIT); }
int CKwzpGameData::GetClaimWait() { return SnapshotWord(RI_CLAIM_WAIT); }
int CKwzpGameData::GetRoundInfoWord40() { return SnapshotWord(RI_WORD40); }
int CKwzpGameData::GetTianjiaoWait() { return SnapshotWord(RI_TIANJIAO_WAIT); }

std::string CKwzpGameData::GetGangText() { return "杠"; }

Markup CKwzpGameData::GetRoundBanner() { return FormatBanner(kScoreBanner, kSilverBanner); }

// The round number comes from the snapshot and the winners from the result, so the line is right
// only while both belong to the same round. A round counts as drawn here when no chair has a
// positive winner word; IsDrawnRound is not asked.
Markup CKwzpGameData::GetRoundHistoryLine() {
    // The clamp keeps the loops within the chairs that have a fan record, whatever the stored
    // count says.
    const int chairs = std::clamp<int32_t>(ResultWord(RS_CHAIR_COUNT), 0, RESULT_MAX_FAN_RECORDS);
    int winners = 0;
    for (int c = 0; c < chairs; ++c)
        if (ResultWord(RS_WINNERS + c) > 0) ++winners;
    if (winners == 0) return FormatMarkup(kHistoryDrawn, GetRoundNumber());

    // Every winner, in the order of his hu; a win the record gives no order (a self-drawn one) still
    // names its chair, after the ordered ones.
    std::vector<std::pair<int32_t, int>> ordered;  // (hu order, chair)
    for (int c = 0; c < chairs; ++c) {
        if (ResultWord(RS_WINNERS + c) <= 0) continue;
        // The fan records follow the fixed part of the result, one per chair, so the chair number
        // times the record size leads to its hu order.
        const int32_t order = ResultWord(int(RESULT_BASE_BYTES / 4) + FAN_RECORD_WORDS * c + FR_HU_ORDER);
        // The largest value sorts an unordered win to the end: orders 2, 0 and 1 for chairs 0, 1
        // and 2 name the chairs as 2, 0, 1.
        ordered.emplace_back(order > 0 ? order : INT32_MAX, c);
    }
    // The stable sort compares the order alone, so wins with equal order stay in chair order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Markup names;
    for (const auto& [order, chair] : ordered) {
        if (!names.empty()) names += ",";
        names += MarkupSafeName(chair);
    }
    return FormatMarkup(kHistoryWin, GetRoundNumber(), kWinnerColour, names);
}
