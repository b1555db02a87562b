// CKwzpTable: construction, state, scoring in fan units and the records for the clients.
#include "rules/tables/kwzp_table.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "net/qfx_log.h"
#include "rules/tables/frame_utils.h"
#include "rules/tables/settings_reads.h"
#include "rules/gamedata/kwzp_game_data.h"

using namespace kwzp_record;

// Position carries meaning here: BuildResult sends the names in this order and DealerUnits picks
// its entry by a FAN_ index. Moving an entry would therefore pair names and points with the wrong
// fan, while the blank entries at the end keep the table at its full length.
const KwzpFan kKwzpFans[KWZP_FAN_COUNT] = {
    {"小胡", 1},    {"七对", 10},   {"龙七对", 3}, {"带根", 1},   {"杠上花", 0}, {"杠上炮", 1}, {"天胡", 5},
    {"地胡", 5},    {"杠", 1},      {"卡", 1},     {"边", 1},     {"吊", 1},     {"明归", 1},   {"暗归", 2},
    {"手把一", 2},  {"天叫", 1},    {"凤七对", 4}, {"未定义", 2}, {"缺门", 1},   {"调王", 1},   {"扣大将", 5},
    {"楼上楼", 10}, {"一条龙", 10}, {"红风", 1},   {"黑风", 1},   {"干色", 2},   {"庄家胡", 1}, {"王爆", 1},
    {"自摸", 1},    {"", 0},        {"", 0},       {"", 0},
};

// ---------------------------------------------------------------- KwzpByteBuffer

KwzpByteBuffer::KwzpByteBuffer() : m_block(new uint8_t[64]) {}

// Grows by doubling until the free space holds n bytes: with 60 of 64 bytes used, adding 10 moves
// to a block of 128. The data must not lie inside this buffer, because growing releases the old
// block before the new bytes are copied.
void KwzpByteBuffer::Append(const uint8_t* data, size_t n) {
    if (n == 0) return;
    // Doubling needs a capacity above zero, since zero would stay zero and the loop would not end.
    size_t capacity = m_capacity;
    while (capacity - m_length < n) capacity *= 2;
    if (capacity != m_capacity) {
        std::unique_ptr<uint8_t[]> bigger(new uint8_t[capacity]);
        // The old bytes have to be copied before the assignment below, which frees the block that
        // holds them.
        std::memcpy(bigger.get(), m_block.get(), m_length);
        m_block = std::move(bigger);
        m_capacity = capacity;
    }
    std::memcpy(m_block.get() + m_length, data, n);
    m_length += n;
}

// ---------------------------------------------------------------- construction and state

MahjongTableParams CKwzpTable::GameParams(int32_t roomId, int32_t tableId) {
    MahjongTableParams params;
    params.roomId = roomId;
    params.tableId = tableId;
    // The functions behind GetShapeCallback and GetValueCallback: the conversions know them.
    params.callbacks.shape = &GetTileShape;
    params.callbacks.value = &GetTileValue;
    return params;
}

CKwzpTable::CKwzpTable() : CKwzpTable(GameParams()) {}

// Reset gives the state arrays their starting values, so it runs before the object is used. The
// fan limits are set here and not in Reset; m_maxFan is the cap that HuUnits applies.
CKwzpTable::CKwzpTable(const MahjongTableParams& params)
    : CMahjongTable(params), m_recordStream(std::make_unique<KwzpByteBuffer>()) {
    CKwzpTable::Reset(1);
    m_minFan = 0;
    m_maxFan = 20;
}

CKwzpTable::~CKwzpTable() { CKwzpTable::Reset(1); }

// Clears the state of this layer after that of the base. A full value of 0 differs here only in
// keeping m_drawsKept, the count of drawn rounds that ChooseNextDealer carries from one round to
// the next.
void CKwzpTable::Reset(int full) {
    CMahjongTable::Reset(full);
    std::fill(std::begin(m_answered), std::end(m_answered), 0);
    std::fill(std::begin(m_claimPriority), std::end(m_claimPriority), 0);
    std::fill(std::begin(m_outKind), std::end(m_outKind), 0);
    m_huOrderCounter = 0;
    std::fill(std::begin(m_huOrder), std::end(m_huOrder), 0);
    // Tile and chair entries start at -1 where 0 could be mistaken for a real tile or chair.
    std::fill(std::begin(m_winTile), std::end(m_winTile), -1);
    m_discardAfterReplacement = 0;
    std::fill(std::begin(m_roundScore), std::end(m_roundScore), 0);
    std::fill(std::begin(m_gangScore), std::end(m_gangScore), 0);
    std::fill(std::begin(m_gangExtra), std::end(m_gangExtra), 0);
    std::fill(std::begin(m_dealtInBy), std::end(m_dealtInBy), 0);
    for (auto& entry : m_claimList) entry[0] = entry[1] = -1;
    ClearRoundMarks();
    m_ganSeAllowed = 0;
    m_ganSeActive = 0;
    m_dealerWon = 0;
    if (full) m_drawsKept = 0;
    m_externalMelds = 0;
    m_externalBaseValue = 0;
    std::fill(std::begin(m_chairMark), std::end(m_chairMark), 0);
    m_waitScanAllowed = 0;
    m_externalMeldShapes = 0;
    m_boardWord = 0;
}

// Clears only the marks shared with Reset. Scores, out kinds and the hu order stay as they are at
// this level, so this does not replace Reset.
int CKwzpTable::ResetRound() {
    CMahjongTable::ResetRound();
    ClearRoundMarks();
    return 0;
}

void CKwzpTable::ClearRoundMarks() {
    std::memset(m_passedCounts, 0, sizeof m_passedCounts);
    std::fill(std::begin(m_autoDiscardMark), std::end(m_autoDiscardMark), 0);
    std::fill(std::begin(m_huMark), std::end(m_huMark), -1);
    std::fill(std::begin(m_firstReadyMark), std::end(m_firstReadyMark), 0);
    std::memset(m_winnerPayer, 0, sizeof m_winnerPayer);
    std::fill(std::begin(m_secondReadyMark), std::end(m_secondReadyMark), 0);
    std::fill(std::begin(m_presetDiscard), std::end(m_presetDiscard), -1);
    std::fill(std::begin(m_keepList), std::end(m_keepList), -1);
    for (auto& counts : m_checkCounts) counts.fill(0);
    // PayGang takes its unit from this exponent, so a change made during play ends here.
    m_gangExponent = KWZP_GANG_EXPONENT;
    m_resetWords[0] = m_resetWords[1] = -1;
}

// Play runs towards lower chair numbers: a step of count - 1 equals -1 modulo the count, so with
// four chairs 0 is followed by 3. Stepping this way keeps the remainder from going negative.
int CKwzpTable::GetNextChair(int chair) { return StepToPlayingChair(chair, m_chairCount - 1); }

int CKwzpTable::GetPrevChair(int chair) { return StepToPlayingChair(chair, 1); }

// Walks from chair in the given direction and passes over chairs that are already out. The
// starting chair may itself be out. Chairs at or above KWZP_CHAIRS have no out kind and count as
// playing.
int CKwzpTable::StepToPlayingChair(int chair, int step) {
    if (!ValidChair(chair)) return -1;
    auto out = [&](int c) { return c < KWZP_CHAIRS && m_outKind[c] != 0; };
    int playing = 0;
    for (int c = 0; c < m_chairCount; ++c) playing += !out(c);
    // With nobody left playing the loop below would not end, and with one chair left it could hand
    // back the starting chair. Callers must be ready for -1.
    if (playing <= 1) return -1;
    int c = chair;
    do c = (c + step) % m_chairCount;
    while (out(c));
    return c;
}

// Only the first round is random; after that the current dealer is the answer.
int CKwzpTable::GetRandomChair() { return IsFirstRound() ? RandomBelow(m_chairCount) : m_dealer; }

void CKwzpTable::Log(const char* text) {
    if (m_logSink)
        m_logSink(text);
    else
        QfxLogWriteLine(text);
}

// ---------------------------------------------------------------- scoring

int32_t CKwzpTable::HuUnits(int chair) const {
    // A hu value of zero or less means there is no paid hand, so it gives no units.
    if (!ValidMeldChair(chair) || m_huValues[chair] <= 0) return 0;
    // The cap applies to payment only and leaves m_huValues alone: with a cap of 20, a value of 25
    // pays 20.
    return std::min(m_huValues[chair], m_maxFan);
}

// Depends on m_dealerWon, which ComputeResultFlags sets; before that call the answer is 0 even for
// a dealer with a winning hand.
int32_t CKwzpTable::DealerUnits(int chair) const {
    return m_dealerWon && ValidMeldChair(chair) && chair == m_dealer ? kKwzpFans[FAN_ZHUANG_JIA_HU].points : 0;
}

// Posts a hand to m_roundScore. The out kind of the winner must already be set, because it decides
// between one payer and all chairs still playing. The result is the amount per payer, not the
// winner's gain: a self-drawn hand of 3 units against three playing chairs gives the winner 9 and
// returns 3.
int CKwzpTable::PayHu(int winner, int payer, int /*x*/) {
    if (!ValidMeldChair(winner)) return 0;
    const int32_t v = HuUnits(winner);
    if (m_outKind[winner] != OUT_SELF_DRAWN) {
        // A hand won from another chair needs a valid payer other than the winner; otherwise no
        // score moves.
        if (!ValidMeldChair(payer) || payer == winner) return 0;
        m_roundScore[payer] -= v;
        m_roundScore[winner] += v;
        return v;
    }
    for (int c = 0; c < m_chairCount && c < KWZP_CHAIRS; ++c) {
        // Chairs that have already left play do not pay for a later self-drawn hand.
        if (c == winner || m_outKind[c] != OUT_PLAYING) continue;
        m_roundScore[c] -= v;
        m_roundScore[winner] += v;
    }
    return v;
}

// Charges the chairs still playing for a gang and returns the maker's running gang score, not the
// amount of this gang. With exponent 1 and 2 units, a payer gives 2 * 2 = 4, so three payers bring
// the maker 12.
int CKwzpTable::PayGang(int maker, int unitsPerPayer) {
    if (!ValidMeldChair(maker)) return 0;
    // The unit is 2 to the gang exponent; exponents outside 0..20 pay the plain unit.
    const int exponent = m_gangExponent >= 0 && m_gangExponent <= 20 ? m_gangExponent : 0;
    const int32_t amount = unitsPerPayer * (int32_t(1) << exponent);
    // Holds the changes of the latest gang only, while m_gangScore and m_roundScore keep adding
    // up.
    std::fill(std::begin(m_lastGangDelta), std::end(m_lastGangDelta), 0);
    for (int c = 0; c < m_chairCount && c < KWZP_CHAIRS; ++c) {
        if (c == maker || m_outKind[c] != OUT_PLAYING) continue;
        m_roundScore[c] -= amount;
        m_gangScore[c] -= amount;
        m_lastGangDelta[c] -= amount;
        m_roundScore[maker] += amount;
        m_gangScore[maker] += amount;
        m_lastGangDelta[maker] += amount;
        // Remembers who paid whom, row for the maker and column for the payer, so that
        // SetResultDraw can give the amounts back.
        m_gangCounts[maker][c] += amount;
    }
    return m_gangScore[maker];
}

namespace {
// A null or too short request becomes chair -1, which PayGang turns away without touching the
// scores.
int RequestChair(const int32_t* request, int words) {
    return request && words > mahjong_record::REQ_CHAIR ? request[mahjong_record::REQ_CHAIR] : -1;
}
}  // namespace

int CKwzpTable::OnConcealedGangDone(const int32_t* request, int words) {
    return PayGang(RequestChair(request, words), 2);
}
// An exposed gang is charged at one unit to the playing chairs alike; the chair that gave the tile
// is not singled out here.
int CKwzpTable::OnExposedGangDone(const int32_t* request, int words) {
    return PayGang(RequestChair(request, words), 1);
}
int CKwzpTable::OnAddedGangDone(const int32_t* request, int words) { return PayGang(RequestChair(request, words), 1); }

// Builds the round's scores in out8: first the dealer fan and the posted scores, then the hu
// scores, then liability when the rule flag asks for it. The dealer fan is booked into
// m_roundScore itself, so this should run once per round. out8 needs room for eight words.
int CKwzpTable::FillRoundScores(const int32_t* record, int x, int chair, int32_t* out8) {
    if (!out8) return 0;
    if (const int32_t unit = DealerUnits(m_dealer); unit != 0) {
        for (int c = 0; c < m_chairCount && c < KWZP_CHAIRS; ++c)
            if (c != m_dealer) m_roundScore[c] -= unit;
        if (ValidMeldChair(chair)) m_roundScore[chair] += 3 * unit;
    }
    for (int c = 0; c < KWZP_CHAIRS; ++c) out8[c] = m_roundScore[c];
    ComputeHuScores(record, x, chair, out8);
    if (m_ruleFlags & RULE_FLAG_LIABILITY) ApplyLiability(record, x, chair, out8);
    // Points only move between chairs, so the sum must be zero. If it is not, the error is logged
    // and the round is settled with zeros for all eight entries. This has to follow the steps
    // above, since they still change out8.
    int32_t sum = 0;
    for (int c = 0; c < m_chairCount && c < 8; ++c) sum += out8[c];
    if (sum != 0) {
        Log("错误的记分错误，记分总和不为0!");
        for (int c = 0; c < 8; ++c) out8[c] = 0;
    }
    return 0;
}

int CKwzpTable::FinishRoundScores(const int32_t* /*record*/, int /*x*/, int /*chair*/, int32_t* out8) {
    if (!out8) return 0;
    const int n = std::min<int>(m_chairCount, KWZP_CHAIRS);
    for (int c = 0; c < n; ++c) {
        for (size_t k = 0; k < m_melds[c][MELDS_CONCEALED_GANG].size(); ++k) {
            // The maker is credited 8 and then pays 2 along with the rest, so at four chairs the
            // maker nets 6, the others lose 2 each and the sum stays zero.
            out8[c] += 8;
            for (int d = 0; d < n; ++d) out8[d] -= 2;
        }
        for (const TableMeld& meld : m_melds[c][MELDS_EXPOSED_GANG]) {
            out8[c] += 1;
            // Here the source recorded in the meld pays alone, unlike PayGang, which charges the
            // chairs still playing.
            if (ValidMeldChair(meld.source)) out8[meld.source] -= 1;
        }
        for (const TableMeld& meld : m_melds[c][MELDS_ADDED_GANG]) {
            out8[c] += 1;
            if (ValidMeldChair(meld.source)) out8[meld.source] -= 1;
        }
    }
    return 1;
}

// Ignores its arguments, so the answer is the same whichever chair is asked about. After a draw it
// is 1; with a winner it depends on whether the dealer has a hu value above zero.
int CKwzpTable::IsOnWinningSide(const int32_t*, int, int) {
    if (m_resultKind & 2) return 1;
    if (m_winnerCount != 0) return ValidMeldChair(m_dealer) && m_huValues[m_dealer] > 0;
    return 0;
}

// Closes a drawn round: it marks the playing chairs that were waiting for a tile, then takes back
// the gang payments.
int CKwzpTable::SetResultDraw(int value) {
    m_discardAfterReplacement = 0;
    for (int c = 0; c < m_chairCount && c < KWZP_CHAIRS; ++c) {
        if (m_outKind[c] != OUT_PLAYING) continue;
        int special = 0, onlySpecial = 0;
        // Only chairs still playing are examined, so the out kind of an earlier winner is kept. A
        // positive wait score is what makes a chair count as waiting.
        if (GetBestWaitScore(c, &m_huRecords[c], &special, &onlySpecial, 0) > 0) m_outKind[c] = OUT_TING_AT_DRAW;
    }
    for (int i = 0; i < KWZP_CHAIRS; ++i) {
        for (int j = 0; j < KWZP_CHAIRS; ++j) {
            // Reverses what PayGang posted: if chair 0 took 4 from chair 2, chair 2 gets 4 back
            // and chair 0 loses 4. m_gangCounts is not cleared here, so a second call would refund
            // the same amounts again.
            m_roundScore[j] += m_gangCounts[i][j];
            m_roundScore[i] -= m_gangCounts[i][j];
        }
    }
    std::fill(std::begin(m_gangScore), std::end(m_gangScore), 0);
    std::fill(std::begin(m_gangExtra), std::end(m_gangExtra), 0);
    // A value of -1 runs the settlement above but leaves the result kind as it was.
    if (value != -1) m_resultKind = 2;
    return m_resultKind;
}

// Any nonzero out kind counts as a finished hand. Run this before FillRoundScores, which needs
// m_dealerWon for the dealer fan. When no chair is out it returns 0 and leaves m_dealerWon
// unchanged.
int CKwzpTable::ComputeResultFlags(int chair) {
    m_resultKind = 0;
    bool any = false;
    for (int c = 0; c < KWZP_CHAIRS; ++c) any = any || m_outKind[c] != 0;
    if (!any) return 0;
    m_resultKind = 1;
    m_dealerWon = chair == m_dealer;
    return 8;
}

int CKwzpTable::ChooseNextDealer(const int32_t* record, int words) {
    const int n = m_chairCount;
    if (n < 1) return 0;
    // One chair down, the same direction as GetNextChair, but without passing over chairs that are
    // out. With four chairs dealer 0 is followed by 3.
    const int next = ((m_dealer + n - 1) % n + n) % n;
    if (m_resultKind & RESULT_FLAG_DRAWN) {
        // After a draw the dealer stays, unless a gang was made or this is the third draw in a
        // row: the counter goes to 1 and 2 with the same dealer, and on 3 it returns to zero and
        // the deal passes on.
        if (AnyGangMade() || ++m_drawsKept >= 3) {
            m_drawsKept = 0;
            return next;
        }
        return m_dealer;
    }
    if (!record || words <= mahjong_record::RESULT_WINNER_COUNT || record[mahjong_record::RESULT_WINNER_COUNT] == 0)
        return 0;
    m_drawsKept = 0;
    // A winning dealer keeps the deal, and any won round ends the run of draws.
    return ValidMeldChair(m_dealer) && m_huValues[m_dealer] > 0 ? m_dealer : next;
}

int CKwzpTable::GetDealStartPosition() {
    const int n = m_chairCount, w = m_wallSize;
    if (n < 1 || w < 1) return 0;
    const int d = m_dice[0] + m_dice[1];
    // Picks a side of the wall by counting back from the dealer by the dice sum, then goes in by
    // two tiles per pip. Dealer 1, dice 3 and 4, four chairs and 136 tiles give (1 - 3 + 4) * 34 +
    // 14 = 82.
    const int64_t p = int64_t(m_dealer - d % n + n) * (w / n) + 2 * d;
    return int(((p % w) + w) % w);
}

// A negative round score is taken off the multiple before the base works out the penalty: -10 with
// a score of -5 becomes -15. A score of zero or more changes nothing. The 64-bit sum and the clamp
// keep extreme values from wrapping.
int32_t CKwzpTable::ComputeEscapePenalty(int chair, int32_t multiple, int32_t* share) {
    int64_t units = multiple;
    if (ValidMeldChair(chair) && m_roundScore[chair] < 0) units -= -int64_t(m_roundScore[chair]);
    units = std::clamp<int64_t>(units, INT32_MIN, INT32_MAX);
    return CGameTable::ComputeEscapePenalty(chair, int32_t(units), share);
}

// Positive entries add and negative ones multiply, strictly in index order, so position matters:
// 2, 3, -2 gives 10, but 2, -2, 3 gives 7. A multiplier that comes before any points multiplies
// zero.
int CKwzpTable::TotalFan(const HuRecord& record, int n) {
    int64_t total = 0;
    for (int f = 0; f < n && f < HU_RECORD_FANS; ++f) {
        const int32_t p = record.fans[f];
        if (p > 0)
            total += p;
        else if (p < 0)
            total *= -int64_t(p);
        // Capping after each entry keeps the next 64-bit product within range, and the result fits
        // an int.
        total = std::min<int64_t>(total, INT32_MAX);
    }
    return int(total);
}

// Adds the sizes of the multipliers and does not multiply them: entries of -2 and -3 give 5.
int CKwzpTable::CountMultipliers(const HuRecord& record, int n) {
    int sum = 0;
    for (int f = 0; f < n && f < HU_RECORD_FANS; ++f)
        if (record.fans[f] < 0) sum -= record.fans[f];
    return sum;
}

// ---------------------------------------------------------------- settings readers

std::string CKwzpTable::GetSettingsPath() { return plat::ProgramFolderText() + "KwZpSvr.ini"; }

namespace {

// What stat tells of the file (or, while it is missing, of its folder: a file made there under any
// spelling changes it): file, size and times; and whether it changed within the last half second,
// where a second change in the same clock tick could not be told from the first.
bool FileStamp(const std::string& path, int64_t stamp[5]) {
    struct stat st {};
    int64_t size = 0;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        size = st.st_size;
    } else {
        // Without a slash, or when the folder cannot be read either, the stamp falls back to
        // zeros, which still compare equal from one call to the next.
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || ::stat(path.substr(0, slash + 1).c_str(), &st) != 0) st = {};
        // A size of -1 tells a missing file from an empty one, whose size is 0.
        size = -1;
    }
    // The change time is used for the half-second test because programs can set the modification
    // time freely, but not this one.
    const int64_t ctimeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    stamp[0] = int64_t(st.st_ino);
    stamp[1] = int64_t(st.st_dev);
    stamp[2] = size;
    stamp[3] = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp[4] = ctimeNs;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec - ctimeNs > 500000000;
}

}  // namespace

// Reads the settings file again only if its stamp differs from the cached one, or if the cached
// one was taken too soon after a change to be relied on.
void CKwzpTable::RefreshSettings() {
    const std::string file = GetSettingsPath();
    int64_t stamp[5] = {};
    // The stamp is taken before reading and stored afterwards. A change made during the read then
    // shows up as a different stamp at the next refresh.
    const bool settled = FileStamp(file, stamp);
    SettingsCache& c = m_settings;
    if (c.loaded && c.settled && std::equal(stamp, stamp + 5, c.stamp)) return;
    const std::string room = std::to_string(m_roomId);
    const std::string ganSeStart = "GanSeTableStart" + room, ganSeEnd = "GanSeTableEnd" + room,
                      maxAdjust = "maxAdjustNum" + room;
    // A row gives section, key, default and target. Several keys are or end in the room number, so
    // rooms can differ while sharing one file.
    const SettingRead reads[] = {
        {"GanSeRange", ganSeStart, 0, &c.ganSeStart},        {"GanSeRange", ganSeEnd, 0, &c.ganSeEnd},
        {"throwwaittime", room, 15, &c.discardWait},         {"pgchwaittime", room, 10, &c.claimWait},
        {"tianjiaowaittime", room, 10, &c.tianjiaoWait},     {"AdjustDeal", room, 0, &c.adjustDeal},
        {"AdjustDeal", maxAdjust, 0, &c.maxAdjust},          {"SoapWelfare", "IsActive", -1, &c.soapWelfare},
        {"DiBaoActiveID", "nDiBaoActiveID", -1, &c.dibaoId},
    };
    ReadSettingInts(reads, file);
    std::copy(stamp, stamp + 5, c.stamp);
    c.settled = settled;
    c.loaded = true;
}

// Loads the file on first use only. Later calls return the cached values, so they stay the same
// until RefreshSettings runs again at the next ChooseDealer.
const CKwzpTable::SettingsCache& CKwzpTable::Settings() {
    if (!m_settings.loaded) RefreshSettings();
    return m_settings;
}

int CKwzpTable::IsGanSeTable() {
    const SettingsCache& c = Settings();
    // The configured range is inclusive and counts tables from 1, while m_tableId counts from 0.
    // The default range of 0 to 0 therefore matches no table.
    return c.ganSeStart <= m_tableId + 1 && m_tableId + 1 <= c.ganSeEnd;
}

int CKwzpTable::GetDiscardWaitSetting() { return Settings().discardWait; }

int CKwzpTable::GetClaimWaitSetting() { return Settings().claimWait; }

int CKwzpTable::GetTianjiaoWaitSetting() { return Settings().tianjiaoWait; }

// The settings are refreshed first so that the waits and the deal switch come from the same read.
// AdjustDeal comes after the base step because it works on wall entries that already have owners.
void CKwzpTable::ChooseDealer() {
    RefreshSettings();  // the one look at the settings file a round
    m_discardWaitSeconds = GetDiscardWaitSetting();
    m_claimWaitSeconds = GetClaimWaitSetting();
    m_tianjiaoWait = GetTianjiaoWaitSetting();
    CMahjongTable::ChooseDealer();
    if (IsAdjustDealOn()) AdjustDeal();
}

int CKwzpTable::IsAdjustDealOn() { return Settings().adjustDeal; }

int CKwzpTable::GetMaxAdjustNum() { return Settings().maxAdjust; }

// Exchanges dealt tiles outside a chair's main suit for undealt ones, up to the configured number
// per chair. It walks the deal twice, first to count suits and then to swap. Owners stay with
// their wall positions, so the second walk meets the same chairs.
int CKwzpTable::AdjustDeal() {
    const int w = int(m_wall.size());
    const int n = std::min<int>(m_chairCount, KWZP_CHAIRS);
    // Needs hands of 13 and a wall holding the whole deal, 13 tiles per chair and one more for the
    // first receiver: 53 tiles for four chairs. Otherwise nothing is changed and the answer is 0.
    if (GetHandSize() != 13 || n < 1 || w < 13 * n + 1 || !ValidMeldChair(m_firstReceiver)) return 0;
    // The deal's order: three rounds of four tiles from the first receiver, then two more for
    // it and one for each other chair. visit(chair, position) answers false to end the chair's
    // share (or the replay in the last step).
    auto replay = [&](auto visit) {
        int p = ((m_dealStart % w) + w) % w;
        auto share = [&](int chair, int count) {
            for (int k = 0; k < count; ++k, p = (p + 1) % w)
                if (!ValidMeldChair(chair) || m_wall[size_t(p)].owner != chair || !visit(chair, p)) return false;
            return true;
        };
        for (int round = 0; round < 3; ++round) {
            int c = m_firstReceiver;
            for (int k = 0; k < n && c >= 0; ++k, c = GetNextChair(c)) share(c, 4);
        }
        // Three rounds of four make 12, and these two bring the first receiver to 14; the others
        // end at 13.
        share(m_firstReceiver, 2);
        int c = GetNextChair(m_firstReceiver);
        for (int k = 1; k < n && c >= 0; ++k, c = GetNextChair(c))
            if (!share(c, 1)) break;
    };
    int shapes[KWZP_CHAIRS][3] = {};
    replay([&](int chair, int p) {
        const int shape = m_wall[size_t(p)].shape;
        if (shape >= 0 && shape < 3) ++shapes[chair][shape];
        return true;
    });
    // The strict comparison lets the lower shape win a tie: counts of 5, 5 and 3 choose shape 0.
    int mainSuit[KWZP_CHAIRS] = {};
    for (int c = 0; c < n; ++c)
        for (int s = 1; s < 3; ++s)
            if (shapes[c][s] > shapes[c][mainSuit[c]]) mainSuit[c] = s;
    const int most = GetMaxAdjustNum();
    int exchanges[KWZP_CHAIRS] = {};
    // The first position after the deal; replacements are taken from here onwards, and undealtLeft
    // stops the walk before it comes round to dealt tiles.
    int next = ((m_dealStart + 13 * n + 1) % w + w) % w;
    int undealtLeft = w - (13 * n + 1);
    replay([&](int chair, int p) {
        WallTile& held = m_wall[size_t(p)];
        // Tiles with a shape outside 0 to 2 are never given away. Returning true moves on to the
        // chair's next tile instead of ending its share.
        if (held.shape < 0 || held.shape > 2 || held.shape == mainSuit[chair] || exchanges[chair] >= most) return true;
        // The joker indicator has to keep its tile, so its position is passed over and still
        // counts as used up.
        if (next == m_jokerIndicator && undealtLeft > 0) next = (next + 1) % w, --undealtLeft;
        if (undealtLeft <= 0) return true;
        WallTile& brought = m_wall[size_t(next)];
        next = (next + 1) % w;
        --undealtLeft;
        // Must be read before the swap, because the hand count to lower belongs to the tile that
        // leaves.
        const int oldIndex = EntryIndex(held);
        // Only the tiles trade places, so the wall keeps the same set of tiles. The tile brought
        // in is taken as it comes, even if it too is outside the main suit.
        std::swap(held.tile, brought.tile);
        WallChanged();
        // Shape and value are stored beside the tile, so both entries need them worked out again;
        // the new index below depends on that.
        for (WallTile* entry : {&held, &brought}) {
            entry->shape = GetShape(entry->tile);
            entry->value = GetValue(entry->tile);
        }
        const int newIndex = EntryIndex(held);
        // The hand counts must follow the wall. Entries without an index are not counted, hence
        // the checks for negative values.
        if (oldIndex >= 0) --m_handCounts[chair][size_t(oldIndex)];
        if (newIndex >= 0) ++m_handCounts[chair][size_t(newIndex)];
        ++exchanges[chair];
        return true;
    });
    return 1;
}

int CKwzpTable::GetSoapWelfareActive() { return Settings().soapWelfare; }

int CKwzpTable::GetDiBaoActiveId() { return Settings().dibaoId; }

// Tail tiles go in pairs backwards from the deal start, the lower position of a pair first: with
// start 0 and 136 tiles the order is 134, 135, 132, 133. The call advances *tailCount, so passing
// the live counter uses up a draw.
int CKwzpTable::TailPosition(int dealStart, int /*x*/, int wallSize, int* tailCount, int* flag) {
    if (flag) *flag = 0;
    const int t = tailCount ? (*tailCount)++ : 0;
    int64_t p = int64_t(dealStart) - 2 + t % 2 - 2 * int64_t(t / 2);
    if (wallSize > 0) p = ((p % wallSize) + wallSize) % wallSize;
    return int(p);
}

// Shows the next tail tile without drawing it. With no tile to show, both the result and *position
// are -1.
int CKwzpTable::PeekTailTile(int* position) {
    if (position) *position = -1;
    const int w = int(m_wall.size());
    if (w < 1 || IsTailExhausted(-1)) return -1;
    // TailPosition raises the counter it is given, so it gets a copy and m_tailCount stays put.
    int count = m_tailCount, flag = 0;
    int p = TailPosition(m_dealStart, 0, w, &count, &flag);
    // An entry that has left the wall is passed over once, as the tail draw does.
    if (m_wall[size_t(p)].status != TILE_IN_WALL) p = (p + 1) % w;
    const WallTile& entry = m_wall[size_t(p)];
    if (entry.tile < 0 || entry.status != TILE_IN_WALL) return -1;
    if (position) *position = p;
    return entry.tile;
}

// ---------------------------------------------------------------- records

namespace {

// Writes into a buffer it does not own, which must outlive it. Offsets are in bytes even for
// words, so callers holding word indexes multiply by 4.
class WordWriter {
public:
    WordWriter(void* buffer, size_t size) : m_p(static_cast<uint8_t*>(buffer)), m_size(size) {}
    void Word(size_t byte, int32_t value) { WriteWord(m_p, m_size, byte, value); }
    void Words(size_t byte, const int32_t* values, int n) {
        for (int i = 0; i < n; ++i) Word(byte + 4 * size_t(i), values[i]);
    }
    void Fill(size_t byte, int32_t value, int n) {
        for (int i = 0; i < n; ++i) Word(byte + 4 * size_t(i), value);
    }
    void Bytes(size_t byte, const void* data, size_t n) {
        // The offset is tested first so that the subtraction cannot wrap. A block that does not
        // fit is dropped whole, not cut short.
        if (byte <= m_size && m_size - byte >= n) std::memcpy(m_p + byte, data, n);
    }

private:
    uint8_t* m_p;
    size_t m_size;
};

}  // namespace

// Also refreshes m_ganSeActive, so building the record changes the table. The size is given in
// words, but the result is in bytes, or 0 if the record does not fit.
int CKwzpTable::BuildRoundInfo(int32_t* out, int words) {
    if (!out || words < ROUND_INFO_WORDS) return 0;
    m_ganSeActive = IsGanSeTable();
    // The base fills the record first; the words below are then set over its output.
    CMahjongTable::BuildRoundInfo(out, words);
    out[RI_SELF_DRAWN_MARK] = 0;  // the snapshot sets it for its viewer
    out[RI_ANY_OPTION1] = IsAnyOption1();
    out[RI_TIANJIAO_WAIT] = m_tianjiaoWait;
    out[RI_GANSE] = m_ganSeActive;
    return ROUND_INFO_WORDS * 4;
}

// Builds the full state as one viewer may see it. The whole buffer is cleared, even beyond the
// record, so parts skipped for this viewer read as zero. A buffer that is too small is left
// untouched and gives 0.
int CKwzpTable::BuildSnapshot(void* buffer, int size, int viewer, int hide) {
    if (!buffer || size < KWZP_SNAPSHOT_BYTES) return 0;
    std::memset(buffer, 0, size_t(size));
    WordWriter w(buffer, size_t(size));
    int32_t info[ROUND_INFO_WORDS];
    BuildRoundInfo(info, ROUND_INFO_WORDS);
    w.Words(0, info, ROUND_INFO_WORDS);
    std::vector<int32_t> melds(mahjong_record::MELDS_WORDS);
    BuildMeldsRecord(melds.data(), int(melds.size()));
    w.Words(SN_MELDS, melds.data(), int(melds.size()));

    const bool viewerValid = ValidMeldChair(viewer);
    if (viewerValid && (m_status & TABLE_STATUS_OWN_TURN) && viewer == m_currentChair &&
        TestSelfDrawnHu(viewer, GetFirstHandTile(viewer)))
        w.Word(RI_SELF_DRAWN_MARK * 4, 8);
    // While another chair is on its own turn, the only claim open to the viewer is robbing an
    // added gang, and it is shown only if FindRobbers found that chair able to.
    if ((m_status & TABLE_STATUS_OWN_TURN) && viewer != m_currentChair) {
        // m_claimRequest as FindRobbers keeps it: words 0..3 the gang request (chair, source,
        // tile, kind), word 4 + c the robbing result of chair c.
        if ((m_status & TABLE_STATUS_ADDED_GANG_PENDING) && viewerValid && (m_claimRequest[4 + viewer] & 8)) {
            w.Word(SN_CLAIM_OPTIONS + 4 * size_t(viewer), m_claimRequest[3]);
            w.Word(SN_CLAIM_COMPANION, m_claimRequest[2]);
        }
    } else if (m_status & TABLE_STATUS_CLAIM_WINDOW) {
        for (int c = 0; c < KWZP_CHAIRS; ++c)
            w.Word(SN_CLAIM_OPTIONS + 4 * size_t(c), m_claimOptions[c] | m_claimMarks[c]);
        if (m_status & TABLE_STATUS_EXPOSED_GANG_PENDING) {
            const int robbed = m_claimRequest[0];
            if (ValidMeldChair(robbed)) {
                // Overwrites the options written just above: the chair whose gang may be robbed
                // has nothing to claim, and its companion word of 1 marks its part. The claiming
                // chair below gets 2 in the same way.
                w.Word(SN_CLAIM_OPTIONS + 4 * size_t(robbed), 0);
                w.Word(SN_CLAIM_COMPANION + 4 * size_t(robbed), 1);
            }
        } else if (ValidMeldChair(m_claimingChair)) {
            w.Word(SN_CLAIM_OPTIONS + 4 * size_t(m_claimingChair), 0);
            w.Word(SN_CLAIM_COMPANION + 4 * size_t(m_claimingChair), 2);
        }
    }
    // The frame's four further per-chair words of the viewer.
    if (viewerValid)
        for (int k = 0; k < 4; ++k) w.Word(SN_FRAME_WORDS + 4 * size_t(k), m_chairExtra[k][viewer]);
    // The number of tiles is sent for all chairs, but the tiles themselves only for the viewer.
    for (int c = 0; c < KWZP_CHAIRS; ++c) w.Word(SN_HAND_COUNTS + 4 * size_t(c), CountHandTiles(c));
    int32_t tiles[32];
    // Filled with -1 beforehand, so a hidden hand or an invalid viewer sends no tiles instead of
    // zeros.
    std::fill(tiles, tiles + 32, -1);
    if (viewerValid && !hide) ListHandTiles(viewer, tiles, 32);
    w.Words(SN_OWN_HAND, tiles, 32);
    int tailPosition = -1;
    const int tailTile = PeekTailTile(&tailPosition);
    w.Word(SN_TAIL_POSITION, tailPosition);
    w.Word(SN_TAIL_TILE, tailTile);
    // Draws from the head and from the tail both shorten the wall, so both counters are taken off.
    w.Word(SN_WALL_LEFT, m_wallSize - m_headCount - m_tailCount);
    w.Word(SN_REPLACEMENT_CHAIN, m_replacementChain);
    w.Words(SN_SCORE_HISTORY, &m_scoreHistory[0][0], GAME_TABLE_MAX_CHAIRS * SCORE_HISTORY_ROUNDS);
    w.Words(SN_SCORE_TOTALS, m_scoreTotals, GAME_TABLE_MAX_CHAIRS);
    w.Words(SN_CHAIR_FLAGS, m_chairFlags, GAME_TABLE_MAX_CHAIRS);
    w.Words(SN_OUT_KINDS, m_outKind, KWZP_CHAIRS);
    w.Words(SN_WIN_TILES, m_winTile, KWZP_CHAIRS);
    w.Words(SN_AUTO_DISCARD, m_autoDiscardMark, KWZP_CHAIRS);
    w.Words(SN_HU_MARKS, m_huMark, KWZP_CHAIRS);
    w.Words(SN_FIRST_READY, m_firstReadyMark, KWZP_CHAIRS);
    w.Words(SN_SECOND_READY, m_secondReadyMark, KWZP_CHAIRS);
    w.Words(SN_KEEP_LIST, m_keepList, KWZP_KEEP_LIST);
    for (int c = 0; c < KWZP_CHAIRS; ++c)
        w.Words(SN_CHECK_COUNTS + 256 * size_t(c), m_checkCounts[c].data(), TILE_COUNTS_SIZE);
    w.Words(SN_CHAIR_MARKS, m_chairMark, KWZP_CHAIRS);
    w.Word(SN_SOAP_WELFARE, GetSoapWelfareActive());
    w.Word(SN_DIBAO_ID, GetDiBaoActiveId());
    return KWZP_SNAPSHOT_BYTES;
}

// A shorter record with fixed word positions: hand counts start at 49, the own hand at 53, the
// flowers at 53 + 32 = 85. The positions are part of the layout clients read, so they cannot be
// shifted on one side alone.
int CKwzpTable::BuildExtraRecord(void* buffer, int size, int viewer, int hide) {
    if (!buffer || size < KWZP_COMPACT_BYTES) return 0;
    std::memset(buffer, 0, size_t(size));
    WordWriter w(buffer, size_t(size));
    int32_t info[ROUND_INFO_WORDS];
    BuildRoundInfo(info, ROUND_INFO_WORDS);
    w.Words(0, info, ROUND_INFO_WORDS);
    for (int c = 0; c < KWZP_CHAIRS; ++c) w.Word(4 * (49 + size_t(c)), CountHandTiles(c));
    int32_t tiles[32];
    std::fill(tiles, tiles + 32, -1);
    if (ValidMeldChair(viewer) && !hide) ListHandTiles(viewer, tiles, 32);
    w.Words(4 * 53, tiles, 32);
    for (int c = 0; c < KWZP_CHAIRS; ++c) {
        const auto& flowers = m_flowers[c];
        // A chair has 36 flower slots. Extra flowers are left out and the count sent is capped as
        // well, so it matches the tiles listed.
        const int n = std::min<int>(int(flowers.size()), 36);
        w.Fill(4 * (85 + 36 * size_t(c)), -1, 36);
        w.Words(4 * (85 + 36 * size_t(c)), flowers.data(), n);
        w.Word(4 * (229 + size_t(c)), n);
    }
    int tailPosition = -1;
    const int tailTile = PeekTailTile(&tailPosition);
    w.Word(4 * 241, tailPosition);
    w.Word(4 * 242, tailTile);
    w.Words(4 * 233, m_outKind, KWZP_CHAIRS);
    w.Words(4 * 237, m_winTile, KWZP_CHAIRS);
    w.Fill(4 * 259, -1, 64);
    w.Word(4 * 583, GetSoapWelfareActive());
    w.Word(4 * 584, GetDiBaoActiveId());
    return KWZP_COMPACT_BYTES;
}

// The base record comes first and the two activity words follow at their own offsets. The result
// is the size in bytes, or 0 if the buffer is too small.
int CKwzpTable::BuildStatusRecord(void* buffer, int size) {
    if (!buffer || size < KWZP_STATUS_BYTES) return 0;
    CMahjongTable::BuildStatusRecord(buffer, size);
    WordWriter w(buffer, size_t(size));
    w.Word(1080, GetSoapWelfareActive());
    w.Word(1084, GetDiBaoActiveId());
    return KWZP_STATUS_BYTES;
}

// Fills one chair's fan words. An invalid chair leaves them all zero and returns 0. The fans begin
// at word 3, ahead of the total at word 35, and the words after 39 stay zero.
int CKwzpTable::BuildFanRecord(int chair, int32_t out[43], const HuRecord& record) {
    std::fill(out, out + FAN_RECORD_WORDS_KWZP, 0);
    if (!ValidMeldChair(chair)) return 0;
    out[0] = chair;
    out[1] = record.flags;
    out[2] = record.flags2;
    std::copy(record.fans, record.fans + HU_RECORD_FANS, out + 3);
    // A winner's total is what each of his payers paid for the hand (the dealer fan only in the
    // dealer's own); another chair's is its record's fans.
    out[35] = m_huValues[chair] > 0 ? PaidFan(chair) : TotalFan(record, HU_RECORD_FANS);
    out[36] = m_gangExtra[chair];
    out[37] = m_gangScore[chair];
    out[38] = m_huOrder[chair];
    out[39] = m_dealtInBy[chair];
    return 1;
}

// Builds the result in a buffer of its own and copies it over once complete. On a missing or too
// small buffer the caller's memory is not touched.
int CKwzpTable::BuildResultRecord(void* buffer, int size, int chair) {
    const int needed = GetResultRecordSize();
    if (!buffer || needed < 1 || size < needed) return 0;
    std::vector<int32_t> words(size_t(needed) / 4);
    BuildResult(words.data(), 0, chair);
    std::memset(buffer, 0, size_t(size));
    std::memcpy(buffer, words.data(), size_t(needed));
    return needed;
}

// The result must have room for GetResultRecordSize() bytes, as that much is cleared before
// anything is written.
int CKwzpTable::BuildResult(int32_t* result, int x, int chair) {
    if (!result) return 0;
    const int n = std::clamp<int>(m_chairCount, 0, KWZP_CHAIRS);
    const int size = GetResultRecordSize();
    std::memset(result, 0, size_t(size));
    // Writes past the record's size are dropped: a table of fewer chairs has room for fewer
    // FanRecords.
    WordWriter w(result, size_t(size));
    for (int c = 0; c < KWZP_CHAIRS; ++c) {
        w.Word(RS_HAND_COUNTS_BYTE + 4 * size_t(c), CountHandTiles(c));
        int32_t tiles[32];
        ListHandTiles(c, tiles, 32);
        w.Words(4 * (RS_HAND_TILES + 32 * size_t(c)), tiles, 32);
    }
    std::string names;
    for (int f = 0; f < KWZP_FAN_COUNT; ++f) {
        names += kKwzpFans[f].name;
        if (f + 1 < KWZP_FAN_COUNT) names += '|';
    }
    // Blank names keep their separators, so the position in the split text equals the fan index.
    // The extra byte is the terminating zero.
    w.Bytes(RS_FAN_NAMES_BYTE, names.c_str(), names.size() + 1);
    for (int i = 0; i < KWZP_CHAIRS; ++i) {
        int32_t fan[FAN_RECORD_WORDS_KWZP];
        BuildFanRecord(i, fan, m_huRecords[i]);
        // 172 bytes are the 43 words of one fan record.
        w.Words(KWZP_RESULT_BASE_BYTES + 172 * size_t(i), fan, FAN_RECORD_WORDS_KWZP);
    }
    for (int c = 0; c < KWZP_CHAIRS; ++c) {
        int32_t kind = m_outKind[c];
        // A chair found waiting at a draw is shown as such only if it also carries a chair mark or
        // a first ready mark; the table's own m_outKind is not changed.
        if (kind == OUT_TING_AT_DRAW && !m_chairMark[c] && !m_firstReadyMark[c]) kind = 0;
        w.Word(RS_OUT_KINDS_BYTE + 4 * size_t(c), kind);
    }
    w.Word(RS_CHAIR_COUNT * 4, m_chairCount);
    w.Word(RS_DEALER_MULTIPLIER_BYTE, GetDealerMultiplier());
    // The mahjong layer's words and the frame's settlement; they keep the words above.
    const int answer = CMahjongTable::BuildResult(result, x, chair);
    // Rows are packed by the actual chair count, not by KWZP_CHAIRS: with three chairs the entry
    // for winner 1 and payer 2 is at index 3 * 1 + 2 = 5.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) w.Word(RS_RELATION_BYTE + 4 * size_t(n * i + j), m_winnerPayer[i][j]);
    return answer;
}
