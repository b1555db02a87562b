// CMahjongTable: the round information, melds record, snapshot, status record and result
// record, and the mahjong steps of the frame's settlement.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "rules/tables/game_table_records.h"
#include "rules/tables/mahjong_table.h"

using namespace mahjong_record;

namespace {

// Copies n words into a caller's buffer of `size` bytes; answers the bytes copied, 0 when
// the buffer is too small.
int CopyOut(void* buffer, int size, const int32_t* words, int n) {
    // The negative test has to come before the cast: size_t(-1) is a huge number and would pass
    // the size comparison.
    if (!buffer || size < 0 || size_t(size) < sizeof(int32_t) * size_t(n)) return 0;
    // Clearing the whole buffer first means that bytes past the record read as 0, not as whatever
    // the caller had there. The answer still counts just the record, so 10 words copied into a
    // 64-byte buffer give 40.
    std::memset(buffer, 0, size_t(size));
    std::memcpy(buffer, words, sizeof(int32_t) * size_t(n));
    return n * 4;
}

}  // namespace

// Fills the round information as a flat array of words and answers its length in bytes, although
// the capacity is passed in words. A null or short buffer gives 0 and is left untouched.
int CMahjongTable::BuildRoundInfo(int32_t* out, int words) {
    if (!out || words < INFO_WORDS) return 0;
    std::fill(out, out + INFO_WORDS, 0);
    // The round id is raw bytes, not a number: its 32 bytes take up eight consecutive words from
    // INFO_ROUND_ID.
    std::memcpy(out + INFO_ROUND_ID, m_roundId, 32);
    out[INFO_ROUND] = m_roundCounter;
    out[INFO_BASE_SILVER] = m_baseSilver;
    out[INFO_BASE_SCORE] = m_baseScore;
    out[INFO_DEALER] = m_dealer;
    out[INFO_DEALER_STREAK] = m_dealerStreak;
    out[INFO_CURRENT] = GetCurrentChair();
    out[INFO_STATUS] = int32_t(m_status);
    // The mark tells whether the dealer can already win with the dealt hand. The test runs only
    // while the table is playing and for a chair that has melds and a hand here. GetFirstHandTile
    // names a tile already held, and TestSelfDrawnHu takes it out of the counts before testing, so
    // it isn't counted twice; a tile of -1 gives no hu and leaves the mark at 0.
    if ((m_status & TABLE_STATUS_PLAYING) && ValidMeldChair(m_dealer) &&
        TestSelfDrawnHu(m_dealer, GetFirstHandTile(m_dealer)) != 0)
        out[INFO_SELF_DRAWN_MARK] = 8;
    out[INFO_FIRST_RECEIVER] = m_firstReceiver;
    out[INFO_FIRST_PLAYER] = m_firstPlayer;
    out[INFO_DISCARD_WAIT] = m_discardWaitSeconds;
    out[INFO_RULE17] = m_rule17;
    out[INFO_RULE18] = m_rule18;
    out[INFO_ALL_HAVE_4] = m_allHave4;
    out[INFO_ALL_HAVE_4000] = m_allHave4000;
    std::copy(m_dice, m_dice + 4, out + INFO_DICE);
    out[INFO_CHAIR_WORD_FLAG] = m_chairWordFlag;
    // The rule flag forbids chi while the record says whether it is allowed, so the sense is
    // inverted here. The three flags below go out unchanged, reduced from a bit to 0 or 1.
    out[INFO_CHI_ALLOWED] = (m_ruleFlags & RULE_FLAG_NO_CHI) == 0;
    out[INFO_FLAG_20000000] = (m_ruleFlags & 0x20000000u) != 0;
    out[INFO_FLAG_40000000] = (m_ruleFlags & 0x40000000u) != 0;
    out[INFO_FLAG_80000000] = (m_ruleFlags & 0x80000000u) != 0;
    out[INFO_DEAL_START] = m_dealStart;
    out[INFO_JOKER_POSITION] = m_jokerIndicator;
    out[INFO_JOKER1] = m_jokerTile1;
    out[INFO_JOKER2] = m_jokerTile2;
    // m_jokerIndicator is a position in the wall, not a tile. A negative position means there is
    // no indicator, and the wall must not be indexed with it, so -1 is sent as the tile.
    out[INFO_JOKER_INDICATOR_TILE] = m_jokerIndicator >= 0 ? GetWallTile(m_jokerIndicator) : -1;
    out[INFO_TAIL_COUNT] = m_tailCount;
    out[INFO_HEAD_POSITION] = m_headPosition;
    out[INFO_CLAIM_WAIT] = m_claimWaitSeconds;
    out[INFO_WORD40] = 2;
    return INFO_WORDS * 4;
}

// Builds the record in a local array of full size first, so a caller's buffer that is too small
// gets nothing at all and never half a record.
int CMahjongTable::BuildExtraRecord(void* buffer, int size) {
    int32_t info[INFO_WORDS];
    BuildRoundInfo(info, INFO_WORDS);
    return CopyOut(buffer, size, info, INFO_WORDS);
}

// Lays the melds out by list, then chair, then slot, followed by discards and flowers by chair. It
// answers words, unlike BuildRoundInfo, which answers bytes. BuildSnapshot embeds the same layout,
// so a change here also moves what the snapshot carries.
int CMahjongTable::BuildMeldsRecord(int32_t* out, int words) {
    if (!out || words < MELDS_WORDS) return 0;
    std::fill(out, out + MELDS_WORDS, 0);
    const int n = std::min<int>(m_chairCount, MAHJONG_CHAIRS);
    for (int list = 0; list < MELD_LIST_COUNT; ++list) {
        int32_t* block = out + MELDS_LIST_BLOCK * list;
        for (int c = 0; c < MAHJONG_CHAIRS; ++c) {
            // Tiles and source, the first five words of a slot, start at -1 because 0 can be a
            // real tile or chair. The last two words stay 0 from the fill above. This runs before
            // the chair test below, so seats that the table doesn't have also show empty slots and
            // a count of 0.
            for (int m = 0; m < MELDS_PER_LIST; ++m)
                std::fill(block + MELDS_CHAIR_BLOCK * c + MELD_WORDS * m,
                          block + MELDS_CHAIR_BLOCK * c + MELD_WORDS * m + 5, -1);
            if (c >= n) continue;
            const auto& melds = m_melds[c][list];
            // Melds beyond the room of the record are dropped, and the count is cut with them, so
            // it always matches the slots that were filled.
            const int count = std::min<int>(int(melds.size()), MELDS_PER_LIST);
            for (int m = 0; m < count; ++m) {
                int32_t* slot = block + MELDS_CHAIR_BLOCK * c + MELD_WORDS * m;
                std::copy(melds[size_t(m)].tiles, melds[size_t(m)].tiles + 4, slot);
                slot[4] = melds[size_t(m)].source;
                slot[5] = melds[size_t(m)].unused1;
                slot[6] = melds[size_t(m)].unused2;
            }
            block[MELDS_LIST_COUNTS + c] = count;
        }
    }
    // Works like the meld lists: unused slots hold -1, chairs beyond the table keep count 0, and a
    // list longer than MELDS_TILE_SLOTS loses its newest entries, since the copy starts at the
    // front.
    auto copyTiles = [&](const std::vector<int32_t>* lists, int at, int countsAt) {
        for (int c = 0; c < MAHJONG_CHAIRS; ++c) {
            int32_t* slots = out + at + MELDS_TILE_SLOTS * c;
            std::fill(slots, slots + MELDS_TILE_SLOTS, -1);
            if (c >= n) continue;
            const int count = std::min<int>(int(lists[c].size()), MELDS_TILE_SLOTS);
            std::copy(lists[c].begin(), lists[c].begin() + count, slots);
            out[countsAt + c] = count;
        }
    };
    copyTiles(m_discards, MELDS_DISCARDS, MELDS_DISCARD_COUNTS);
    copyTiles(m_flowers, MELDS_FLOWERS, MELDS_FLOWER_COUNTS);
    return MELDS_WORDS;
}

// Collects the full table state as words for one viewer. The words are gathered in a zeroed vector
// and copied out at the end, so a field that is skipped below reads as 0 and the caller's buffer
// is written in one go.
int CMahjongTable::BuildSnapshot(void* buffer, int size, int viewer, int hide) {
    if (!buffer || size < GetSnapshotSize()) return 0;
    std::vector<int32_t> w(SNAPSHOT_WORDS, 0);
    w[SNAP_TABLE] = m_tableId;
    w[SNAP_FRAME_VALUE3] = m_levelScale;
    w[SNAP_CHAIRS] = m_chairCount;
    w[SNAP_RULE_FLAGS] = int32_t(m_ruleFlags);
    std::copy(m_optionWord, m_optionWord + 8, &w[SNAP_CHAIR_EXTRA0]);
    std::copy(m_rightsWord, m_rightsWord + 8, &w[SNAP_RIGHTS]);
    w[SNAP_SETTLEMENT_FLAGS] = m_allHave2;
    w[SNAP_SETTLEMENT_FLAGS + 1] = m_allHave4;
    w[SNAP_SETTLEMENT_FLAGS + 2] = m_allHave4000;
    const int32_t params[5] = {m_roundParams.silverMultiplier, m_roundParams.minSilver, m_roundParams.feePerHundred,
                               m_roundParams.maxEscapePenalty, m_roundParams.escapeSharePercent};
    std::copy(params, params + 5, &w[SNAP_ROUND_PARAMS]);
    w[SNAP_FIRST_ROUND_FLAG] = m_firstRoundFlag;
    w[SNAP_ROUND] = m_roundCounter;
    w[SNAP_DEALER] = m_dealer;
    std::copy(m_group, m_group + 8, &w[SNAP_GROUPS]);
    std::copy(m_dice, m_dice + 4, &w[SNAP_DICE]);
    w[SNAP_STATUS] = int32_t(m_status);
    w[SNAP_CURRENT] = m_currentChair;
    for (int c = 0; c < 8; ++c) {
        w[SNAP_THINK_MS + c] = int32_t(m_thinkMs[c]);
        w[SNAP_EVENT_COUNTERS + c] = m_eventCounter[c];
        w[SNAP_FOLLOWING_WORDS + c] = m_idleRounds[c];
        w[SNAP_CHAIR_FLAGS + c] = m_chairFlags[c];
    }
    w[SNAP_BASE_SCORE] = m_baseScore;
    w[SNAP_BASE_SILVER] = m_baseSilver;
    w[SNAP_RESULT_FLAGS] = m_resultKind;
    // The time is sent as milliseconds already used, not as the raw tick, and stays 0 when no
    // chair is on turn or the clock hasn't been started. Without the second test a zero start tick
    // would report the whole tick count as thinking time.
    if (ValidChair(m_currentChair) && m_thinkTick != 0)
        w[SNAP_THINK_ELAPSED] = int32_t(plat::TickCount() - m_thinkTick);
    w[SNAP_SEATS_VALUE] = m_seatsValue;
    w[SNAP_ANY_OPTION1] = HasAnyOption1();
    const int32_t rules[15] = {m_wallSize,    m_tileCopies,    m_rule10,       m_rule11,
                               m_countLength, m_indexStride,   m_countLengthB, m_discardWaitSeconds,
                               m_rule17,      m_rule18,        m_highBid,      m_lowBid,
                               m_defaultBid,  m_firstReceiver, m_firstPlayer};
    std::copy(rules, rules + 15, &w[SNAP_RULES]);
    // The viewer words depend on who is looking: 0 throughout for the dealer, -1 for anyone else.
    std::fill(&w[SNAP_VIEWER_WORDS], &w[SNAP_VIEWER_WORDS] + 32, viewer == m_dealer ? 0 : -1);
    // Hands start as -1 and just the viewer's own block is then filled, so other players' tiles
    // don't leave the table in this record. A nonzero hide keeps back the viewer's own hand too,
    // and the bound of 8 matches the eight hand blocks reserved here.
    std::fill(&w[SNAP_HANDS], &w[SNAP_HANDS] + 8 * SNAP_HAND_SLOTS, -1);
    if (ValidChair(viewer) && viewer < 8 && !hide)
        ListHandTiles(viewer, &w[size_t(SNAP_HANDS + SNAP_HAND_SLOTS * viewer)], SNAP_HAND_SLOTS);
    w[SNAP_BID_COUNT] = m_bidCount;
    // A bid takes seven words: chair, pass and value, then four more copied as they are. All
    // BID_SLOTS entries are written, and m_bidCount above tells how many count.
    for (int b = 0; b < BID_SLOTS; ++b) {
        int32_t* entry = &w[size_t(SNAP_BIDS + 7 * b)];
        entry[0] = m_bids[b].chair, entry[1] = m_bids[b].pass, entry[2] = m_bids[b].value;
        std::copy(m_bids[b].unused, m_bids[b].unused + 4, entry + 3);
    }
    const int32_t round[7] = {m_winningBid,   m_dealStart,        m_jokerIndicator, m_jokerTile1,
                              m_snapshotWord, m_claimWaitSeconds, m_rule23};
    std::copy(round, round + 7, &w[SNAP_WINNING_BID]);
    const int32_t options[4] = {m_huKinds, m_optionWord2, m_zeroWords[0], m_zeroWords[1]};
    std::copy(options, options + 4, &w[SNAP_OPTION_WORDS]);
    const int32_t heads[6] = {m_chairWordFlag, m_dealerStreak, m_jokerTile2, m_headCount, m_tailCount, m_headPosition};
    std::copy(heads, heads + 6, &w[SNAP_CHAIR_WORD_FLAG]);
    std::copy(m_claimOptions, m_claimOptions + 4, &w[SNAP_CLAIM_OPTIONS]);
    std::copy(m_claimMarks, m_claimMarks + 4, &w[SNAP_CLAIM_OPTIONS + 4]);
    const int32_t pending[3] = {m_pendingGangTile, m_pendingGangMaker, m_pendingGangSource};
    std::copy(pending, pending + 3, &w[SNAP_PENDING_GANG]);
    std::copy(m_jokerDiscards, m_jokerDiscards + 4, &w[SNAP_JOKER_DISCARDS]);
    w[SNAP_JOKER_LOCK] = m_jokerLockChair;
    w[SNAP_JOKER_LOCK + 1] = m_jokerLockCount;
    w[SNAP_JOKER_LOCK + 2] = m_replacementChain;
    // These tables are copied row by row, 16 words each, in the order peng, chi, gang. The first
    // index is the chair the tile came from and the second the chair that made the meld, as
    // ApplyLiability reads them.
    std::copy(&m_pengCounts[0][0], &m_pengCounts[0][0] + 16, &w[SNAP_CLAIM_COUNTS]);
    std::copy(&m_chiCounts[0][0], &m_chiCounts[0][0] + 16, &w[SNAP_CLAIM_COUNTS + 16]);
    std::copy(&m_gangCounts[0][0], &m_gangCounts[0][0] + 16, &w[SNAP_CLAIM_COUNTS + 32]);
    BuildMeldsRecord(&w[SNAP_MELDS], MELDS_WORDS);
    // The history runs chair by chair: the score of chair c in slot s lies at word c *
    // SCORE_HISTORY_ROUNDS + s of this block.
    std::copy(&m_scoreHistory[0][0], &m_scoreHistory[0][0] + 8 * SCORE_HISTORY_ROUNDS, &w[SNAP_SCORE_HISTORY]);
    std::copy(m_scoreTotals, m_scoreTotals + 8, &w[SNAP_SCORE_TOTALS]);
    return CopyOut(buffer, size, w.data(), SNAPSHOT_WORDS);
}

int CMahjongTable::BuildStatusRecord(void* buffer, int size) {
    if (!buffer || size < mahjong_record::STATUS_BYTES) return 0;
    int32_t w[mahjong_record::STATUS_BYTES / 4] = {};
    // The base class writes its part first, with the whole record as its room. The scores go in
    // afterwards so that nothing it puts into those words can replace them.
    CGameTable::BuildStatusRecord(w, mahjong_record::STATUS_BYTES);
    std::copy(&m_scoreHistory[0][0], &m_scoreHistory[0][0] + 8 * SCORE_HISTORY_ROUNDS, w + STATUS_SCORE_HISTORY);
    std::copy(m_scoreTotals, m_scoreTotals + 8, w + STATUS_SCORE_TOTALS);
    return CopyOut(buffer, size, w, mahjong_record::STATUS_BYTES / 4);
}

// ---------------------------------------------------------------- settlement

int CMahjongTable::BuildResult(int32_t* result, int x, int chair) {
    if (!result) return 0;
    // Cleared at the start so that a round in which ApplyLiability finds nobody doesn't report the
    // liable player of an earlier round. It is copied into the record last, after the base call.
    m_liableUserWord = 0;
    // The range includes RESULT_WINNER_COUNT itself, hence the + 1. Chairs beyond the table aren't
    // visited by the loop below and keep these zeros.
    std::fill(result + RESULT_FIRST_ROUND_ADD, result + RESULT_WINNER_COUNT + 1, 0);
    const int n = std::min<int>(m_chairCount, MAHJONG_CHAIRS);
    for (int c = 0; c < n; ++c) {
        result[RESULT_EXPOSED_GANGS + c] = int32_t(m_melds[c][MELDS_EXPOSED_GANG].size());
        result[RESULT_CONCEALED_GANGS + c] = int32_t(m_melds[c][MELDS_CONCEALED_GANG].size());
        result[RESULT_ADDED_GANGS + c] = int32_t(m_melds[c][MELDS_ADDED_GANG].size());
        result[RESULT_FLOWERS + c] = int32_t(m_flowers[c].size());
        result[RESULT_HU_VALUES + c] = m_huValues[c];
        // A win is a hu value above 0. Negative values, such as the -1000 that GetHuReplyCode
        // looks for, don't make a winner.
        result[RESULT_WINNERS + c] = m_huValues[c] > 0;
    }
    result[RESULT_LOSER] = m_loser;
    result[RESULT_FIRST_WINNER] = m_firstWinner;
    result[RESULT_WINNING_TILE] = m_winningTile;
    result[RESULT_DEALER_STREAK] = m_dealerStreak;
    // The winner count first: the next dealer depends on it.
    result[RESULT_WINNER_COUNT] = m_winnerCount;
    // The record size is in bytes and ChooseNextDealer expects words, hence the division.
    result[RESULT_NEXT_DEALER] = ChooseNextDealer(result, GetResultRecordSize() / 4);
    const int answer = CGameTable::BuildResult(result, x, chair);
    result[RESULT_LIABLE_USER] = m_liableUserWord;
    return answer;
}

// Turns the hu modes of the winners into result flags and stores them in m_resultKind, which the
// scoring methods read, so it has to run before them.
int CMahjongTable::ComputeResultFlags(int) {
    int32_t flags = 0;
    int winners = 0;
    for (int c = 0; c < MAHJONG_CHAIRS; ++c) {
        if (m_huValues[c] <= 0) continue;
        ++winners;
        const int32_t word = m_huRecords[c].flags;
        // The mode flags start afresh at each winner, so with several winners the highest winning
        // chair supplies them. The flag for several winners is added after the loop, where this
        // reset can't wipe it.
        flags = 0;
        if (word & HU_MODE_1) flags |= RESULT_FLAG_HU_ON_DISCARD;
        if (word & HU_MODE_SELF_DRAWN) flags |= RESULT_FLAG_SELF_DRAWN;
        if (word & HU_MODE_OTHERS_TILE) flags |= RESULT_FLAG_ROBBED_GANG;
    }
    if (winners > 1) flags |= RESULT_FLAG_SEVERAL_WINNERS;
    m_resultKind = flags;
    return flags;
}

int CMahjongTable::GetHuReplyCode(int chair) {
    return ValidMeldChair(chair) && m_huValues[chair] == -1000 ? 229100 : 10100;
}

// The order matters: the hu scores come first, liability then moves the losses between chairs, and
// FinishRoundScores sees the final split. The last step also runs for a draw or a round without a
// winner, where the first two are skipped.
int CMahjongTable::FillRoundScores(const int32_t* record, int x, int chair, int32_t* out8) {
    if (!(m_resultKind & RESULT_FLAG_DRAWN) && m_winnerCount != 0) {
        ComputeHuScores(record, x, chair, out8);
        if (m_ruleFlags & RULE_FLAG_LIABILITY) ApplyLiability(record, x, chair, out8);
    }
    FinishRoundScores(record, x, chair, out8);
    return 0;
}

// Finds the player who must pay for everyone and moves all losses to that chair. A chair is liable
// when it fed the first winner three or more melds, or the first winner fed it that many; peng,
// chi and gang count together. Answers the chair, or -1 with the scores unchanged.
int CMahjongTable::ApplyLiability(const int32_t*, int, int, int32_t* deltas) {
    if (m_winnerCount == 0 || !ValidMeldChair(m_firstWinner)) return -1;
    const int w = m_firstWinner;
    auto madeOn = [&](int maker, int source) {
        return m_pengCounts[source][maker] + m_chiCounts[source][maker] + m_gangCounts[source][maker];
    };
    int liable = -1;
    // The search goes round the table from the winner's next chair, so if two chairs qualify the
    // nearer one in turn order pays. The step limit ends the loop even if GetNextChair never comes
    // back to the winner.
    int c = GetNextChair(w);
    for (int steps = 0; c >= 0 && c != w && steps < m_chairCount; ++steps, c = GetNextChair(c)) {
        if (ValidMeldChair(c) && (madeOn(w, c) > 2 || madeOn(c, w) > 2)) {
            liable = c;
            break;
        }
    }
    if (liable < 0) return -1;
    if (deltas) {
        const int n = std::min<int>(m_chairCount, GAME_TABLE_MAX_CHAIRS);
        int64_t losses = 0;
        // With chair 0 winning and chair 2 liable, scores of 12, -4, -4, -4 add up to losses of
        // -12 and become 12, 0, -12, 0. The sum has to be taken before the other chairs are
        // cleared, and in 64 bits so that it can't overflow before the clamp.
        for (int k = 0; k < n; ++k) losses += deltas[k] < 0 ? deltas[k] : 0;
        for (int k = 0; k < n; ++k)
            if (k != w && k != liable) deltas[k] = 0;
        deltas[liable] = Clamp32(losses);
    }
    m_liableUserWord = m_seat[liable] ? m_seat[liable]->flags : 0;
    return liable;
}

// The answer depends on the dealer alone, whichever chair is asked about: 1 when the dealer has a
// positive hu value in a round that isn't drawn.
int CMahjongTable::IsOnWinningSide(const int32_t*, int, int) {
    if (m_resultKind & RESULT_FLAG_DRAWN) return 0;
    if (m_winnerCount == 0 || !ValidMeldChair(m_dealer) || m_huValues[m_dealer] < 1) return 0;
    return 1;
}

// Converts round scores from units into points and silver. With a base score of 5, a chair at -3
// units gets -15. On a table with no base silver the silver array is left as the caller passed it.
int CMahjongTable::OnPlayersListed(const int32_t* record, int, int32_t* scores, int32_t* silver) {
    if (!record) return 0;
    const int n = std::min<int>(m_chairCount, GAME_TABLE_MAX_CHAIRS);
    for (int c = 0; c < n; ++c) {
        const int64_t units = record[table_record::RESULT_ROUND_SCORES + c];
        if (scores) scores[c] = Clamp32(int64_t(m_baseScore) * units);
        if (silver && m_baseSilver != 0) silver[c] = Clamp32(int64_t(m_baseSilver) * units);
    }
    return 0;
}

void CMahjongTable::ApplyResult(const int32_t* result) {
    if (!result) return;
    CGameTable::ApplyResult(result);
    if (m_roundCounter <= 0) return;
    // The history is a ring: round 1 goes to slot 0, and round SCORE_HISTORY_ROUNDS + 1 overwrites
    // it. Rounds count from 1, so the return above also keeps the index from going negative.
    const int slot = (m_roundCounter - 1) % SCORE_HISTORY_ROUNDS;
    for (int c = 0; c < GAME_TABLE_MAX_CHAIRS; ++c) {
        const int32_t value = m_baseSilver != 0 ? result[table_record::RESULT_SILVER_DELTA + c]
                                                : result[table_record::RESULT_SCORE_DELTA + c];
        m_scoreHistory[c][slot] = value;
        // Totals keep the sum of all rounds applied, including those already overwritten in the
        // ring, so they can't be rebuilt from the history.
        m_scoreTotals[c] = Clamp32(int64_t(m_scoreTotals[c]) + value);
    }
}
