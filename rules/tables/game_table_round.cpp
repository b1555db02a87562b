// The game table's round start, settlement, escapes, loss protection and anonymous profiles.
#include <algorithm>
#include <cstring>

#include "net/qfx_utils.h"
#include "platform/clock.h"
#include "rules/tables/frame_utils.h"
#include "rules/tables/game_table.h"
#include "rules/tables/game_table_records.h"

using namespace table_record;

namespace {

// Rounds up for a non-negative a and a positive b: 7 over 3 gives (7 + 3 - 1) / 3 = 3. A zero
// divisor gives 0 instead of a fault.
int64_t CeilDiv(int64_t a, int64_t b) { return b == 0 ? 0 : (a + b - 1) / b; }

// The smallest positive value among n, 0 when there is none.
int32_t SmallestPositive(const int32_t* values, int n) {
    // Zero doubles as the "nothing found yet" mark, which works because zeros and negatives are
    // skipped: {0, -5, 300, 120} gives 120.
    int32_t best = 0;
    for (int i = 0; i < n; ++i)
        if (values[i] > 0 && (best == 0 || values[i] < best)) best = values[i];
    return best;
}

// Room type 6: the tiered fee of a positive win.
int32_t TieredFee(int32_t win, int32_t feePerHundred, int32_t maxPercent) {
    // The fee counts whole hundreds of the win, and from 10001 on it is multiplied by one step per
    // started 20000, up to five. A win of 45000 at 2 per hundred gives 450 * 2 = 900, times
    // CeilDiv(45000, 20000) = 3, so 2700. With a maxPercent of 5 the limit is 450 * 5 = 2250, and
    // that is what is charged.
    if (win < 101) return 0;
    int64_t fee = int64_t(win / 100) * feePerHundred;
    if (win > 10000 && win < 100001)
        fee *= CeilDiv(win, 20000);
    else if (win >= 100001)
        fee *= 5;
    return Clamp32(std::min<int64_t>(fee, int64_t(win / 100) * maxPercent));
}

}  // namespace

// ---- round start ----

int CGameTable::StartRound(int* outChair, const RoundStartValues& v) {
    // The checks run from cheap to derived, and the first that fails ends the start with its code.
    // Where one player or empty chair is to blame, its number goes to outChair; the dummy lets
    // callers pass null. A partial start needs only enough ready players, while a full one needs
    // every chair taken.
    int dummy = -1;
    int* out = outChair ? outChair : &dummy;
    const bool partial = IsAnyOption1000() && !IsAnyOption2();
    int ready = m_chairCount;
    if (!partial) {
        for (int c = 0; c < m_chairCount; ++c)
            if (!m_seat[c]) {
                *out = c;
                return ROUND_TOO_FEW_PLAYERS;
            }
    } else {
        // In a partial start, ready counts only seated players whose ready flag is set. Too few of
        // them is nobody's fault in particular, so no chair is reported.
        ready = 0;
        for (int c = 0; c < m_chairCount; ++c) ready += m_seat[c] && (m_chairFlags[c] & CHAIR_FLAG_READY);
        if (ready < v.minReadyPlayers) return ROUND_TOO_FEW_PLAYERS;
    }

    ++m_roundCounter;
    m_roundStartTick = plat::TickCount();
    m_baseScore = ComputeBaseScore(v.baseScore);

    // The words are packed without gaps, so an empty chair in a partial start can't spoil the "all
    // have this bit" answers. A seated player who isn't ready still counts here.
    int32_t rights[GAME_TABLE_MAX_CHAIRS];
    int counted = 0;
    for (int c = 0; c < m_chairCount; ++c)
        if (ready == m_chairCount || m_seat[c]) rights[counted++] = m_rightsWord[c];
    m_allHave2 = AllHaveBit2(rights, counted);
    m_allHave4 = AllHaveBit4(rights, counted);
    m_allHave4000 = AllHaveBit4000(rights, counted);

    // The parameters must be stored before ComputeBaseSilver runs, since it takes the room type
    // and the cap from m_roundParams. Settlement and escapes later work from this same copy.
    m_roundParams =
        RoundParams{v.silverMultiplier, v.minSilver, v.feePerHundred,     v.maxEscapePenalty, v.escapeSharePercent,
                    v.bigWinThreshold,  v.roomType,  v.fixedFee,          v.maxBaseSilver,    v.maxRoundSeconds,
                    v.minScore,         v.maxScore,  v.feePerTenThousand, v.feeThreshold};
    StopCountDown();
    // Has to come before the limits below, because playing() relies on the idle marks set here to
    // leave out those sitting out.
    MarkIdlePlayers(partial);

    auto playing = [&](int c) { return m_seat[c] && !m_seat[c]->idle; };
    // Silver matters only if everyone counted has bit 4 and the rule flag 0x400000 is clear.
    // Otherwise neither the base silver nor the silver minimum is looked at.
    if (m_allHave4 && !(m_ruleFlags & 0x400000)) {
        m_baseSilver = ComputeBaseSilver(v.silverMultiplier);
        for (int c = 0; c < m_chairCount; ++c)
            if (playing(c) && m_seat[c]->silver < v.minSilver) {
                *out = c;
                return ROUND_TOO_LITTLE_SILVER;
            }
    }
    // Both score limits are inclusive: a score equal to minScore or to maxScore may play.
    for (int c = 0; c < m_chairCount; ++c)
        if (playing(c) && m_seat[c]->score < v.minScore) {
            *out = c;
            return ROUND_SCORE_TOO_LOW;
        }
    for (int c = 0; c < m_chairCount; ++c)
        if (playing(c) && m_seat[c]->score > v.maxScore) {
            *out = c;
            return ROUND_SCORE_TOO_HIGH;
        }
    // Idle players have the round counted too, but only someone playing can be refused for it. The
    // count is raised before the comparison, so with a limit of 10 the eleventh round is refused.
    for (int c = 0; c < m_chairCount; ++c) {
        if (!m_seat[c]) continue;
        ++m_seat[c]->roundsPlayed;
        if (!m_seat[c]->idle && m_seat[c]->roundsPlayed > v.maxRoundsPerPlayer) {
            *out = c;
            return ROUND_PLAYER_ROUNDS_USED;
        }
    }
    if (m_roundCounter > v.maxRounds) return ROUND_TABLE_ROUNDS_USED;

    // Taken only once all the checks have passed and before the round hooks run. The fee code
    // reads word 0 of each chair's row to tell whether the chair counts, and word 6 as its silver.
    TakeStartSnapshot(0);
    OnRoundStarting();
    OnRoundStarted();
    ChooseDealer();
    CanStartRound();
    MarkPlaying();
    GiveTurnToDealer();
    AssignSoloGroups();
    UpdateFirstRoundFlag();
    QfxMakeUniqueIdIfEmpty(m_roundId);
    return ROUND_STARTED;
}

// A full start clears the idle mark of everyone seated and leaves the idle counters alone. In a
// partial start a ready player's counter goes back to 0, and the others are marked idle and have
// theirs raised, so it holds consecutive rounds sat out.
void CGameTable::MarkIdlePlayers(int partial) {
    for (int c = 0; c < m_chairCount; ++c) {
        TableUser* u = m_seat[c];
        if (!u) continue;
        u->idle = 0;
        if (!partial) continue;
        if (m_chairFlags[c] & CHAIR_FLAG_READY) {
            m_idleRounds[c] = 0;
        } else {
            u->idle = 1;
            ++m_idleRounds[c];
        }
    }
}

// A positive configured value wins outright. Zero or less means the base is derived from the
// seated players' scores, with an empty chair entered as 0.
int32_t CGameTable::ComputeBaseScore(int32_t value) {
    if (value > 0) return value;
    int32_t scores[GAME_TABLE_MAX_CHAIRS] = {};
    for (int c = 0; c < m_chairCount; ++c) scores[c] = m_seat[c] ? m_seat[c]->score : 0;
    return LookUpBaseScore(scores);
}

int32_t CGameTable::LookUpBaseScore(const int32_t* scores) {
    if (HasFixedBaseScore()) return m_tableInfo[31];
    return RateFromPoorest(scores, 0, m_chairCount, m_levelScale);
}

// Works from the silver the seats hold at the moment of the call, so the answer changes once a
// result has been applied. It also needs m_allHave2 and m_roundParams to be set already.
int32_t CGameTable::ComputeBaseSilver(int32_t multiplier) {
    int32_t silver[GAME_TABLE_MAX_CHAIRS] = {};
    for (int c = 0; c < m_chairCount; ++c) silver[c] = m_seat[c] ? m_seat[c]->silver : 0;
    const int32_t step = m_allHave2 ? 0 : m_tableId;
    const int64_t raw = int64_t(LookUpBaseSilver(silver, step)) * multiplier;
    const int32_t cap = m_roundParams.maxBaseSilver;
    // A cap of 0 or less means no cap. In rooms 0 and 1 it is a plain upper limit: raw 800 with
    // cap 500 gives 500. In rooms 7 to 9 it applies only when the poorest player with silver holds
    // at least the cap: with the same numbers a poorest of 300 leaves 800, and one of 600 gives
    // 500.
    switch (m_roundParams.roomType) {
    case 0:
    case 1:
        return Clamp32(cap > 0 ? std::min<int64_t>(raw, cap) : raw);
    case 7:
    case 8:
    case 9:
        return cap > 0 && SmallestPositive(silver, m_chairCount) >= cap ? cap : Clamp32(raw);
    default:
        return Clamp32(raw);
    }
}

int32_t CGameTable::LookUpBaseSilver(const int32_t* silver, int32_t step) {
    return StakeFromPoorest(silver, step, m_chairCount);
}

int CGameTable::BuildStatusRecord(void* buffer, int size) {
    // Returns the bytes written, or 0 with the buffer untouched when it is null or too small. The
    // record is built in a local array and copied, so the caller's buffer needs no alignment and
    // words without a value go out as zero.
    if (!buffer || size < table_record::STATUS_BYTES) return 0;
    int32_t words[table_record::STATUS_BYTES / 4] = {};
    words[STATUS_ROOM] = m_roomId;
    words[STATUS_TABLE] = m_tableId;
    words[STATUS_CHAIRS] = m_chairCount;
    words[STATUS_BASE_SCORE] = m_baseScore;
    words[STATUS_BASE_SILVER] = m_baseSilver;
    for (int c = 0; c < GAME_TABLE_MAX_CHAIRS; ++c) words[table_record::STATUS_CHAIR_FLAGS + c] = m_chairFlags[c];
    words[STATUS_ROUND] = m_roundCounter;
    words[STATUS_KICK_TIME] = GetKickTime();
    std::memcpy(buffer, words, table_record::STATUS_BYTES);
    return table_record::STATUS_BYTES;
}

// ---- settlement ----

int CGameTable::BuildResult(int32_t* result, int x, int chair) {
    // The order matters: scores and deltas are filled first, loss protection then eases single
    // losses, and only after that are losses capped and fees taken, each step changing the same
    // delta words. Nothing is written to the seats here; FinishRound does that afterwards.
    std::memset(result, 0, sizeof(int32_t) * table_record::RESULT_WORDS);
    result[RESULT_KIND] = m_resultKind;
    result[RESULT_CHAIRS] = m_chairCount;
    result[RESULT_ROUND] = m_roundCounter;
    result[RESULT_DEALER] = m_dealer;
    for (int c = 0; c < GAME_TABLE_MAX_CHAIRS; ++c) result[RESULT_GROUP + c] = m_group[c];
    result[RESULT_BASE_SCORE] = m_baseScore;
    result[RESULT_BASE_SILVER] = m_baseSilver;
    FillScoresAndSilver(result, x);
    FillRoundScores(result, x, chair, result + RESULT_ROUND_SCORES);
    result[RESULT_WINNING_SIDE] = IsOnWinningSide(result, x, chair);

    int32_t* scoreDeltas = result + RESULT_SCORE_DELTA;
    int32_t* silverDeltas = result + RESULT_SILVER_DELTA;
    int32_t* fees = result + RESULT_FEE;
    OnPlayersListed(result, x, scoreDeltas, silverDeltas);
    ApplyLossProtection(result, x, silverDeltas);

    // Without silver play this whole step is skipped, and the fee words keep the zeros from the
    // clearing above.
    if (m_allHave4 && m_baseSilver != 0) {
        int32_t totalFee = 0;
        const int room = m_roundParams.roomType;
        // These rooms take the fee first, and only what is left can be lost. With the own-silver
        // cap, a player holding 1000 who pays 50 and loses 1200 is cut to -950, and with the fee
        // comes to -1000, exactly what he had.
        if (room == 7 || room == 8 || room == 9) {
            int32_t after[GAME_TABLE_MAX_CHAIRS] = {};
            totalFee = PrechargeFees(result + RESULT_SILVER_BEFORE, after, fees);
            CapLosses(after, silverDeltas);
            for (int c = 0; c < m_chairCount; ++c) silverDeltas[c] -= fees[c];
        } else {
            // In the other rooms losses are capped against the full silver first, so that fees are
            // worked out on the wins that are really paid out.
            CapLosses(result + RESULT_SILVER_BEFORE, silverDeltas);
            totalFee = ChargeFees(silverDeltas, fees);
        }
        CheckZeroSum(silverDeltas, fees, totalFee);
    }
    ComputeLevels(result + RESULT_SCORE_BEFORE, scoreDeltas, result + RESULT_LEVEL_AFTER);
    result[RESULT_FLAGS] |= GetResultFlagsA() | GetResultFlagsB();
    FillAbsentMask(result);
    return 1;
}

// The next base silver has to be computed last, because it is derived from the seats' silver,
// which ApplyResult may have just changed. It uses the multiplier stored at the round's start.
int CGameTable::FinishRound(int32_t* result, int x, int chair, int abandoned, const LevelTitleMap& titles) {
    BuildResult(result, x, chair);
    if (abandoned)
        ApplyNoResult(result);
    else
        ApplyResult(result);
    FillLevelTitles(result, x, titles);
    FillNextBaseSilver(result);
    return 1;
}

void CGameTable::FillNextBaseSilver(int32_t* result) {
    result[RESULT_NEXT_BASE_SILVER] = ComputeBaseSilver(m_roundParams.silverMultiplier);
}

void CGameTable::ApplyLossProtection(const int32_t* result, int x, int32_t* deltas) {
    if (IsLossProtectionOn()) ProtectLosses(result, x, deltas);
}

// Cuts each loss to its cap and takes the uncovered part back from the winners in proportion to
// their wins. With a cap of 100, deltas {-300, 200, 100} leave 200 uncovered; the winners give
// back 134 and 67, which makes {-100, 66, 33}. Shares round up, so the winners don't get more than
// the losers pay.
int32_t CGameTable::CapLosses(const int32_t* baseSilver, int32_t* deltas) {
    const int n = m_chairCount;
    int32_t entry[GAME_TABLE_MAX_CHAIRS];
    // Shares are measured against this untouched copy, so the order in which several losers are
    // handled doesn't shift the proportions.
    std::copy(deltas, deltas + n, entry);
    int64_t wins = 0;
    for (int c = 0; c < n; ++c) wins += entry[c] > 0 ? entry[c] : 0;
    // With the flag each player can lose up to his own silver. Without it everyone is limited by
    // the poorest chair with silver, and if no chair has any, the cap is 0 and all losses vanish.
    const bool ownCap = (m_ruleFlags & 0x4000000) != 0;
    const int32_t poorest = SmallestPositive(baseSilver, n);
    for (int c = 0; c < n; ++c) {
        const int64_t cap = ownCap ? std::max(baseSilver[c], 0) : poorest;
        if (deltas[c] >= 0 || -int64_t(deltas[c]) <= cap) continue;
        const int64_t uncovered = -int64_t(deltas[c]) - cap;
        deltas[c] = Clamp32(-cap);
        if (wins <= 0) continue;
        for (int w = 0; w < n; ++w) {
            if (entry[w] <= 0) continue;
            const int64_t share = CeilDiv(uncovered * entry[w], wins);
            deltas[w] = Clamp32(std::max<int64_t>(int64_t(deltas[w]) - share, 0));
        }
    }
    return SumChairs(deltas);
}

// Fees come off the deltas in place and are added to the fee words; the return value is their sum.
// Room types other than 6 and 1 charge nothing here.
int32_t CGameTable::ChargeFees(int32_t* deltas, int32_t* fees) {
    const int n = m_chairCount;
    int64_t total = 0;
    if (m_roundParams.roomType == 6) {
        for (int c = 0; c < n; ++c) {
            if (deltas[c] <= 0) continue;
            const int32_t fee = TieredFee(deltas[c], m_roundParams.feePerHundred, GetMaxFeePercent());
            deltas[c] -= fee;
            fees[c] += fee;
            total += fee;
        }
    } else if (m_roundParams.roomType == 1) {
        const bool fromSnapshot = IsAnyOption1000();
        int64_t shortfall = 0;
        for (int c = 0; c < n; ++c) {
            int64_t silver;
            // With option 1000 the silver comes from the start snapshot, and chairs with no
            // positive word 0 there pay nothing. Otherwise the live seats decide.
            if (fromSnapshot) {
                if (m_startSnapshot[c][0] <= 0) continue;
                silver = m_startSnapshot[c][6];
            } else {
                if (!m_seat[c]) continue;
                silver = m_seat[c]->silver;
            }
            // A player pays only from what he still holds after the round. With a fee of 50 and 30
            // left he pays 30, and 20 goes to the shortfall.
            const int64_t held = std::max<int64_t>(silver + deltas[c], 0);
            const int64_t pay = std::min<int64_t>(m_roundParams.fixedFee, held);
            shortfall += m_roundParams.fixedFee - pay;
            deltas[c] = Clamp32(deltas[c] - pay);
            fees[c] = Clamp32(fees[c] + pay);
            total += pay;
        }
        // Winners make up the shortfall in chair order, the first one giving as much as he can
        // before the next is asked. Each take is limited to the remaining win, so no win turns
        // into a loss.
        for (int c = 0; c < n && shortfall > 0; ++c) {
            if (deltas[c] <= 0) continue;
            const int64_t take = std::min<int64_t>(deltas[c], shortfall);
            deltas[c] = Clamp32(deltas[c] - take);
            fees[c] = Clamp32(fees[c] + take);
            total += take;
            shortfall -= take;
        }
    }
    return Clamp32(total);
}

// Leaves before unchanged and writes the silver remaining after fees to after, which BuildResult
// then uses as the limit for losses. The deltas are not touched here; the caller subtracts the
// fees itself.
int32_t CGameTable::PrechargeFees(const int32_t* before, int32_t* after, int32_t* fees) {
    const int n = m_chairCount;
    std::copy(before, before + n, after);
    const RoundParams& p = m_roundParams;
    int64_t total = 0;
    auto pay = [&](int c, int64_t fee) {
        // Keeps a payment between zero and what the chair has left, so fees alone can't push
        // silver below zero.
        const int64_t paid = std::clamp<int64_t>(fee, 0, std::max(after[c], 0));
        after[c] = Clamp32(after[c] - paid);
        fees[c] = Clamp32(fees[c] + paid);
        total += paid;
    };
    if (p.roomType == 7) {
        for (int c = 0; c < n; ++c) pay(c, p.fixedFee);
    } else if (p.roomType == 8) {
        // Room 8 charges everyone the same amount, based on the poorest chair with silver: 20000
        // at 50 per ten thousand is 100. If that chair is below the threshold, nobody pays.
        const int32_t lowest = SmallestPositive(before, n);
        if (lowest >= p.feeThreshold) {
            const int64_t fee = CeilDiv(int64_t(lowest) * p.feePerTenThousand, 10000);
            for (int c = 0; c < n; ++c) {
                if (IsAnyOption1000() && (m_startSnapshot[c][0] <= 0 || m_startSnapshot[c][6] <= 0)) continue;
                pay(c, fee);
            }
        }
    } else if (p.roomType == 9) {
        // In room 9 each chair is judged and charged on its own silver, rounded up: 20001 at 50
        // per ten thousand gives 101.
        for (int c = 0; c < n; ++c)
            if (before[c] >= p.feeThreshold) pay(c, CeilDiv(int64_t(before[c]) * p.feePerTenThousand, 10000));
    }
    return Clamp32(total);
}

// The one-player counterpart of ChargeFees. A fixed fee the player can't cover is simply reduced,
// with no winners to make up the rest.
int32_t CGameTable::ChargeEscapeFee(int32_t silver, int32_t* delta) {
    int64_t fee = 0;
    if (m_roundParams.roomType == 6) {
        if (*delta > 0) fee = TieredFee(*delta, m_roundParams.feePerHundred, GetMaxFeePercent());
    } else if (m_roundParams.roomType == 1) {
        fee = std::clamp<int64_t>(int64_t(silver) + *delta, 0, m_roundParams.fixedFee);
    }
    *delta = Clamp32(*delta - fee);
    return Clamp32(fee);
}

// The one-player counterpart of PrechargeFees. Room 8 needs the whole table's poorest chair, and
// takes it from the start snapshot rather than the live seats. The result is limited to the silver
// given.
int32_t CGameTable::PrechargeEscapeFee(int32_t silver) {
    const RoundParams& p = m_roundParams;
    int64_t fee = 0;
    if (p.roomType == 7) {
        fee = p.fixedFee;
    } else if (p.roomType == 8) {
        int32_t snapshotSilver[GAME_TABLE_MAX_CHAIRS] = {};
        for (int c = 0; c < m_chairCount; ++c) snapshotSilver[c] = m_startSnapshot[c][6];
        const int32_t lowest = SmallestPositive(snapshotSilver, m_chairCount);
        if (lowest >= p.feeThreshold) fee = CeilDiv(int64_t(lowest) * p.feePerTenThousand, 10000);
    } else if (p.roomType == 9) {
        if (silver >= p.feeThreshold) fee = CeilDiv(int64_t(silver) * p.feePerTenThousand, 10000);
    }
    return Clamp32(std::clamp<int64_t>(fee, 0, std::max(silver, 0)));
}

// A penalty is a negative amount, so it comes from a negative multiple. With -4, a base of 100 and
// 250 silver, -400 is cut to -250; a maximum of 200 makes it -200, and a share of 30 percent is
// then 60, as a positive number. A maximum of 0 means no limit.
int32_t CGameTable::ComputeEscapePenalty(int chair, int32_t multiple, int32_t* share) {
    if (share) *share = 0;
    if (!ValidChair(chair) || !m_seat[chair]) return 0;
    int64_t p = int64_t(multiple) * m_baseSilver;
    if (m_seat[chair]->silver < -p) p = -int64_t(m_seat[chair]->silver);
    if (m_roundParams.maxEscapePenalty > 0 && -p > m_roundParams.maxEscapePenalty)
        p = -int64_t(m_roundParams.maxEscapePenalty);
    if (share) *share = Clamp32(-(p * m_roundParams.escapeSharePercent) / 100);
    return Clamp32(p);
}

// Settles a single player who leaves the round, following the same order of fees and caps as
// BuildResult. Returns 0 and leaves the record untouched if it is null or the chair is invalid or
// empty. The before values are copied before the seat is changed, so they stay those from before
// the escape.
int CGameTable::SettleEscape(int32_t* escape, int, int chair, int keep, const LevelTitleMap& titles) {
    if (!escape || !ValidChair(chair) || !m_seat[chair]) return 0;
    TableUser* u = m_seat[chair];
    std::memset(escape, 0, sizeof(int32_t) * ESCAPE_WORDS);
    escape[ESCAPE_USER] = u->userId;
    escape[ESCAPE_CHAIR] = chair;
    escape[ESCAPE_ROUND] = m_roundCounter;
    escape[ESCAPE_BASE_SCORE] = m_baseScore;
    escape[ESCAPE_BASE_SILVER] = m_baseSilver;
    escape[ESCAPE_SCORE_BEFORE] = u->score;
    escape[ESCAPE_SILVER_BEFORE] = u->silver;
    int32_t gameValue = 0, scoreDelta = 0, silverDelta = 0;
    GetEscapeScore(chair, &gameValue, &scoreDelta, &silverDelta);

    const bool silverOn = m_allHave4 && m_baseSilver != 0;
    int32_t fee = 0;
    if (silverOn) {
        const int room = m_roundParams.roomType;
        // As in BuildResult, the fee is set aside first in these rooms, and the loss is held
        // against the silver that remains.
        if (room == 7 || room == 8 || room == 9) {
            fee = PrechargeEscapeFee(u->silver);
            ClampLossToSilver(u->silver - fee, &silverDelta);
            silverDelta -= fee;
        } else {
            ClampLossToSilver(u->silver, &silverDelta);
            fee = ChargeEscapeFee(u->silver, &silverDelta);
        }
        CheckEscapeZeroSum(&silverDelta, &fee);
    }
    int32_t levelAfter = GetLevelOfScore(Clamp32(int64_t(u->score) + scoreDelta), m_levelScale);
    // Without keep the seat takes the new score, level and silver, the silver not falling below 0.
    // With keep the seat stays as it is, and the record reports zero deltas and the current level
    // to match.
    if (!keep) {
        u->score = Clamp32(int64_t(u->score) + scoreDelta);
        u->level = levelAfter;
        if (silverOn) u->silver = Clamp32(std::max<int64_t>(int64_t(u->silver) + silverDelta, 0));
    } else {
        scoreDelta = silverDelta = 0;
        levelAfter = u->level;
    }
    escape[ESCAPE_GAME_VALUE] = gameValue;
    escape[ESCAPE_SCORE_DELTA] = scoreDelta;
    escape[ESCAPE_SILVER_DELTA] = silverDelta;
    escape[ESCAPE_FEE] = fee;
    escape[ESCAPE_LEVEL_AFTER] = levelAfter;
    if (!IsAnyOption1())
        LookupMapText(titles, static_cast<uint32_t>(levelAfter), reinterpret_cast<char*>(escape) + ESCAPE_TITLE_BYTE,
                      TITLE_BYTES);
    return 1;
}

// The old copy is dropped before the arguments are checked, so a null or empty result works as a
// plain clear. The size is in 32-bit words, not bytes.
void CGameTable::KeepResult(const int32_t* result, int words, int32_t value) {
    FreeKeptResult();
    if (!result || words <= 0) return;
    m_keptResult.assign(reinterpret_cast<const uint8_t*>(result), reinterpret_cast<const uint8_t*>(result + words));
    m_keptResultValue = value;
}

// Lays the scores, silver, levels and fees of the given player records over the kept result and
// applies it again. Returns 0 if no full result is kept or the input is too short.
int CGameTable::ReapplyResult(const int32_t* header, int words, const LevelTitleMap& titles) {
    if (m_keptResult.size() < sizeof(int32_t) * table_record::RESULT_WORDS) return 0;
    if (!header || words < HEADER_WORDS) return 0;
    // A record count that differs from the table's chairs returns 1 without applying anything.
    // This comes before the length check, which relies on the count: four chairs need 9 + 29 * 4 =
    // 125 words.
    if (header[HEADER_COUNT] != m_chairCount) return 1;
    if (words < HEADER_WORDS + PLAYER_WORDS * m_chairCount) return 0;
    int32_t kept[table_record::RESULT_WORDS];
    std::memcpy(kept, m_keptResult.data(), sizeof kept);
    for (int i = 0; i < m_chairCount; ++i) {
        const int32_t* p = header + HEADER_WORDS + PLAYER_WORDS * i;
        // Records are matched by the chair they name, not by their position. One with an invalid
        // chair is skipped, and that chair's kept values stay.
        const int c = p[PLAYER_CHAIR];
        if (!ValidChair(c)) continue;
        kept[RESULT_SCORE_BEFORE + c] = p[PLAYER_SCORE_BEFORE];
        kept[RESULT_SILVER_BEFORE + c] = p[PLAYER_SILVER_BEFORE];
        kept[RESULT_SCORE_DELTA + c] = p[PLAYER_SCORE_DELTA];
        kept[RESULT_SILVER_DELTA + c] = p[PLAYER_SILVER_DELTA];
        kept[RESULT_LEVEL_AFTER + c] = p[PLAYER_LEVEL_AFTER];
        kept[RESULT_FEE + c] = p[PLAYER_FEE];
    }
    ApplyResult(kept);
    kept[RESULT_FLAGS] |= GetResultFlagsA() | GetResultFlagsB();
    // Must follow ApplyResult, as the base silver is worked out from the seats.
    FillNextBaseSilver(kept);
    ComputeLevels(kept + RESULT_SCORE_BEFORE, kept + RESULT_SCORE_DELTA, kept + RESULT_LEVEL_AFTER);
    FillLevelTitles(kept, 0, titles);
    std::memcpy(m_keptResult.data(), kept, sizeof kept);
    return 1;
}

// ---- loss protection ----

void CGameTable::ProtectLosses(const int32_t*, int, int32_t* deltas) {
    // Amounts from the round before are wiped first, so ListProtectedUsers reports only this run.
    // Protection covers seated, playing users with flag 0x1 who lost; the winners' deltas aren't
    // reduced to pay for it.
    std::memset(m_protectedAmount, 0, sizeof m_protectedAmount);
    for (int c = 0; c < m_chairCount; ++c) {
        const TableUser* u = m_seat[c];
        if (!u || u->idle || !(u->flags & 0x1) || deltas[c] >= 0) continue;
        const int32_t protectedDelta = ProtectLoss(deltas[c]);
        // Comes out positive: a loss of 200 eased to 180 is -180 - (-200) = 20.
        m_protectedAmount[c] = protectedDelta - deltas[c];
        deltas[c] = protectedDelta;
    }
}

// One roll decides whether the loss is eased at all, a second one by how much. The bands are
// widths added up to edges at 84, 96 and 100, so a pick of 90 falls in the second, at 50 percent,
// and turns -200 into -100.
int32_t CGameTable::ProtectLoss(int32_t loss) {
    int32_t chance = 0, bands[4] = {}, rates[4] = {};
    const int count = GetProtectionTable(&chance, bands, rates, 4);
    if (RandomBelow(100) > chance) return loss;
    const int pick = RandomBelow(100);
    int32_t rate = 0, edge = 0;
    for (int i = 0; i < count; ++i) {
        edge += bands[i];
        if (pick < edge) {
            rate = rates[i];
            break;
        }
    }
    // The rebate is taken on the size of the loss, so that it lessens the loss.
    const int64_t size = -int64_t(loss);
    // Division drops the fraction, so small losses would get nothing; the rebate is therefore at
    // least 1. A loss of 5 at 10 percent becomes 4. Limiting it to the size of the loss keeps a
    // loss from turning into a win.
    int64_t rebate = size * rate / 100;
    if (rebate < 2) rebate = 1;
    return Clamp32(loss + std::min(rebate, size));
}

int CGameTable::GetProtectionTable(int32_t* chance, int32_t* bands, int32_t* rates, int count) {
    *chance = 55;
    // With room for fewer than four entries the arrays are left alone, though the chance has
    // already been set. The bands add up to 100, so every pick finds one, and the last, being zero
    // wide, is never chosen.
    if (count < 4) return 0;
    static const int32_t kBands[4] = {84, 12, 4, 0}, kRates[4] = {10, 50, 100, 0};
    std::copy(kBands, kBands + 4, bands);
    std::copy(kRates, kRates + 4, rates);
    return 4;
}

// Fills both arrays in step, up to max entries, from the amounts left by the last ProtectLosses.
int CGameTable::ListProtectedUsers(int32_t* userIds, int32_t* amounts, int max) {
    int listed = 0;
    for (int c = 0; c < m_chairCount && listed < max; ++c) {
        const TableUser* u = m_seat[c];
        if (!u || !(u->flags & 0x1) || m_protectedAmount[c] <= 0) continue;
        userIds[listed] = u->userId;
        amounts[listed] = m_protectedAmount[c];
        ++listed;
    }
    return listed;
}

// ---- anonymous tables ----

int CGameTable::MakeAnonymousProfile(int, int32_t* profile) {
    // The chair word is an input: the caller sets it before the call. An invalid or empty chair
    // returns 0 with the profile unchanged.
    const int chair = profile[PROFILE_CHAIR];
    if (!ValidChair(chair) || !m_seat[chair]) return 0;
    const TableUser* u = m_seat[chair];
    // A generator of its own, seeded as the disguise asks, so the process's one stays untouched.
    plat::Random random(uint64_t(plat::TickCount()) + 10ull * uint32_t(u->profileSeedB) + uint32_t(u->profileSeedA));
    // The seed includes the tick count, so a later call for the same player can draw other values.
    // That is why GetAnonymousProfile restores some of them from memory. The draws share one
    // generator, so adding or reordering one changes those after it.
    profile[PROFILE_FLAG] = random.Next() % 100 < 10;
    profile[PROFILE_W5] = random.Next() % 2;
    profile[PROFILE_W6] = random.Next() % 107;
    profile[PROFILE_W7] = random.Next() % 91 + 10;
    int32_t w8 = random.Next() % 187;
    // Word 8 must not be 1 when word 5 is 0, nor 0 when word 5 is 1; the clashing draw is swapped
    // for the other value.
    if (profile[PROFILE_W5] == 0 && w8 == 1)
        w8 = 0;
    else if (profile[PROFILE_W5] == 1 && w8 == 0)
        w8 = 1;
    profile[PROFILE_W8] = w8;
    for (int w = 17; w <= 20; ++w) profile[w] = 0;
    profile[PROFILE_W21] = 1000;
    // The level is looked up for a score of 100, the value also put in word 23, so the real
    // player's score and level don't show.
    profile[PROFILE_LEVEL] = GetLevelOfScore(100, m_levelScale);
    profile[PROFILE_W23] = 100;
    for (int w = 24; w <= 29; ++w) profile[w] = 0;
    char* name = reinterpret_cast<char*>(profile) + PROFILE_NAME_BYTE;
    std::memset(name, 0, PROFILE_NAME_BYTES);
    // Copying one byte less than the cleared field keeps the final zero, even for a title that
    // fills it.
    std::strncpy(name, GetSeatTitle(chair), PROFILE_NAME_BYTES - 1);
    return 1;
}

// Makes a new profile, then puts back the three words this viewer was shown before, so the
// disguise doesn't change between requests. An invalid viewer, or a table with nothing remembered
// yet, gets the new draws as they are.
int CGameTable::GetAnonymousProfile(int viewer, int32_t* profile) {
    if (!MakeAnonymousProfile(viewer, profile)) return 0;
    const int chair = profile[PROFILE_CHAIR];
    if (!m_disguiseBuffer.empty() && ValidChair(viewer)) {
        int32_t kept[3];
        // Entries form a square of viewers by chairs: with 4 chairs, viewer 2 looking at chair 1
        // is entry 2 * 4 + 1 = 9, at byte 288. RememberProfiles has to use the same formula.
        std::memcpy(kept, m_disguiseBuffer.data() + DISGUISE_ENTRY_BYTES * (viewer * m_chairCount + chair),
                    sizeof kept);
        profile[PROFILE_W5] = kept[0];
        profile[PROFILE_W6] = kept[1];
        profile[PROFILE_W8] = kept[2];
    }
    return 1;
}

// The viewer's own profile and absent chairs are left as they came in; the return value counts the
// profiles replaced. A viewer who isn't a valid chair sees everyone disguised, but nothing is
// remembered for him.
int CGameTable::DisguisePlayers(int viewer, int32_t* info) {
    int made = 0;
    for (int c = 0; c < m_chairCount; ++c) {
        if (c == viewer || !info[INFO_PRESENT + c]) continue;
        int32_t* profile = info + INFO_PROFILES + PROFILE_WORDS * c;
        profile[PROFILE_CHAIR] = c;
        made += MakeAnonymousProfile(viewer, profile);
    }
    RememberProfiles(viewer, info);
    return made;
}

void CGameTable::RememberProfiles(int viewer, const int32_t* info) {
    if (!ValidChair(viewer)) return;
    // The buffer is made on first use and sized for the chair count at that time, zero-filled.
    // Later calls overwrite only the entries of this viewer and the chairs present.
    if (m_disguiseBuffer.empty())
        m_disguiseBuffer.assign(size_t(DISGUISE_ENTRY_BYTES) * m_chairCount * m_chairCount, 0);
    for (int c = 0; c < m_chairCount; ++c) {
        if (c == viewer || !info[INFO_PRESENT + c]) continue;
        const int32_t* profile = info + INFO_PROFILES + PROFILE_WORDS * c;
        const int32_t kept[3] = {profile[PROFILE_W5], profile[PROFILE_W6], profile[PROFILE_W8]};
        std::memcpy(m_disguiseBuffer.data() + DISGUISE_ENTRY_BYTES * (viewer * m_chairCount + c), kept, sizeof kept);
    }
}

// Names are packed in chair order without gaps, so an entry's index is not the chair: with only
// chairs 0 and 3 present, they take entries 0 and 1.
void CGameTable::RememberNames(const int32_t* info) {
    if (m_namesBuffer.empty()) m_namesBuffer.assign(size_t(NAME_ENTRY_BYTES) * m_chairCount, 0);
    int packed = 0;
    for (int c = 0; c < m_chairCount; ++c) {
        if (!info[INFO_PRESENT + c]) continue;
        const char* name = reinterpret_cast<const char*>(info + INFO_PROFILES + PROFILE_WORDS * c) + PROFILE_NAME_BYTE;
        uint8_t* entry = m_namesBuffer.data() + NAME_ENTRY_BYTES * packed++;
        std::memset(entry, 0, NAME_ENTRY_BYTES);
        // At most 31 bytes are read, so a name without a terminator can't run past its field, and
        // the cleared entry supplies the closing zero.
        std::memcpy(entry, name, strnlen(name, PROFILE_NAME_BYTES - 1));
    }
}
