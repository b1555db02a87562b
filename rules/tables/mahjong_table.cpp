/*
 * Sets up, clears and tears down the mahjong layer's state on top of CGameTable. Clearing has two
 * depths: Reset(0) wipes what belongs to one deal, while a nonzero argument also wipes the
 * seating, dealer streak and scores carried between deals. ResetRound clears that carried part
 * alone in this layer. The rule numbers set by the constructor survive both.
 */
#include "rules/tables/mahjong_table.h"

#include <algorithm>
#include <cstring>

CMahjongTable::CMahjongTable(const MahjongTableParams& p)
    : CGameTable(p.roomId, p.tableId, p.levelScale, p.chairCount, p.ruleFlags, p.frameValue6, p.frameValue7),
      m_wallSize(p.wallSize), m_tileCopies(p.tileCopies), m_rule10(p.rule10), m_rule11(p.rule11),
      m_countLength(p.countLength), m_indexStride(p.indexStride), m_countLengthB(p.countLengthB),
      m_discardWaitSeconds(p.discardWaitSeconds), m_rule18(p.rule18), m_rule17(p.rule17), m_highBid(p.highBid),
      m_lowBid(p.lowBid), m_defaultBid(p.defaultBid), m_claimWaitSeconds(p.claimWaitSeconds), m_rule23(p.rule23),
      m_huKinds(p.huKinds), m_optionWord2(p.optionWord2) {
    // Needs the initializer list to have run, since Reset copies m_defaultBid into m_winningBid.
    CMahjongTable::Reset(1);
    InstallTileCallbacks(p.callbacks);
    // Read back after the install, so this copy holds the set in force; a later table's install
    // leaves the copy unchanged.
    m_callbacks = CurrentTileCallbacks();
}

CMahjongTable::~CMahjongTable() { CMahjongTable::Reset(1); }

void CMahjongTable::Reset(int full) {
    CGameTable::Reset(full);
    if (full) {
        m_chairWordFlag = 0;
        m_dealerStreak = 1;
        // -1 means not chosen, because 0 is a valid chair.
        m_firstReceiver = m_firstPlayer = -1;
        std::memset(m_scoreHistory, 0, sizeof m_scoreHistory);
        std::memset(m_scoreTotals, 0, sizeof m_scoreTotals);
    }
    std::memset(m_dice, 0, sizeof m_dice);
    m_wall.clear();
    // Drops the tile-to-position index, which would otherwise still point into the emptied wall.
    WallChanged();
    for (auto& counts : m_handCounts) counts.fill(0);
    m_bidCount = 0;
    for (auto& bid : m_bids) bid = BidEntry{};
    m_winningBid = m_defaultBid;
    m_dealStart = 0;
    m_jokerIndicator = m_jokerTile1 = m_jokerTile2 = -1;
    m_lastDiscardTick = 0;
    m_snapshotWord = 0;
    m_headCount = m_tailCount = m_headPosition = 0;
    std::memset(m_claimOptions, 0, sizeof m_claimOptions);
    std::memset(m_claimMarks, 0, sizeof m_claimMarks);
    m_pendingGangTile = m_pendingGangMaker = m_pendingGangSource = -1;
    std::memset(m_jokerDiscards, 0, sizeof m_jokerDiscards);
    m_jokerLockChair = -1;
    m_jokerLockCount = 0;
    m_replacementChain = 0;
    m_pendingGangTick = 0;
    for (int c = 0; c < MAHJONG_CHAIRS; ++c) {
        for (auto& list : m_melds[c]) list.clear();
        m_discards[c].clear();
        m_flowers[c].clear();
    }
    std::memset(m_pengCounts, 0, sizeof m_pengCounts);
    std::memset(m_chiCounts, 0, sizeof m_chiCounts);
    std::memset(m_gangCounts, 0, sizeof m_gangCounts);
    std::memset(m_draws, 0, sizeof m_draws);
    std::memset(m_huValues, 0, sizeof m_huValues);
    for (auto& record : m_huRecords) record = HuRecord{};
    m_loser = m_firstWinner = -1;
    m_winnerCount = 0;
    m_winningTile = -1;
    // Clears only bits 0xE0: a status of 0x1E0 becomes 0x100, so the own-turn bit stays.
    m_status &= ~(TABLE_STATUS_AFTER_CHI | TABLE_STATUS_AFTER_PENG | TABLE_STATUS_AFTER_REPLACEMENT);
}

// Repeats the full branch of Reset; a new field carried between deals must be cleared in both.
int CMahjongTable::ResetRound() {
    CGameTable::ResetRound();
    m_chairWordFlag = 0;
    m_dealerStreak = 1;
    m_firstReceiver = m_firstPlayer = -1;
    std::memset(m_scoreHistory, 0, sizeof m_scoreHistory);
    std::memset(m_scoreTotals, 0, sizeof m_scoreTotals);
    return 0;
}

// The bound is the array size, not the table's chair count, so an unused chair within it still
// gets a pointer. The pointer is to the live counts, which later moves change.
const TileCounts* CMahjongTable::HandCounts(int chair) const {
    return chair >= 0 && chair < GAME_TABLE_MAX_CHAIRS ? &m_handCounts[chair] : nullptr;
}
