/*
 * Fills one table object with the kind counts of a hand and puts its waiting-tile scans to work on
 * them. Index turns tile ids into kind indexes and answers 0 for whatever has none, which the
 * counting methods then skip. Prepare sets the fields of the scans and belongs before them;
 * WaitingDiscards runs one scan per kind on changed counts and puts the hand back afterwards.
 */
#include "rules/analysis/declaration_analysis.h"

#include <map>

// The mask keeps the chair in 0..3 for the count arrays: 5 becomes 1.
DeclarationAnalysis::DeclarationAnalysis(int chair, int joker1, int joker2)
    : m_table(std::make_unique<CKwzpTable>()), m_chair(chair & 3) {
    m_table->SetJokerTiles(joker1, joker2);
}

DeclarationAnalysis::~DeclarationAnalysis() = default;

int DeclarationAnalysis::Index(int tile) {
    if (tile < 0 || tile >= TILE_ID_COUNT) return 0;
    const int index = m_table->TileToIndex(tile);
    // The table's answer is range-checked too, because callers use it as an array subscript.
    return index > 0 && index < TILE_COUNTS_SIZE ? index : 0;
}

int DeclarationAnalysis::Shape(int index) { return index > 0 ? m_table->IndexToShape(index, 1) : -1; }

void DeclarationAnalysis::Prepare(int ownGangs, int meldSuitDigits, int twoSuits, int oneSuit, int ganSe) {
    // The first joker is read back from the table, so the one given to the constructor stays while
    // the second becomes -1.
    m_table->SetJokerTiles(m_table->JokerTile1(), -1);
    m_table->m_externalMelds = 1;
    m_table->m_externalBaseValue = ownGangs;
    m_table->m_externalMeldShapes = meldSuitDigits;
    m_table->m_waitScanAllowed = twoSuits;
    m_table->m_ganSeAllowed = oneSuit;
    m_table->m_ganSeActive = ganSe;
}

void DeclarationAnalysis::Add(int tile, int n) { AddAt(Index(tile), n); }

void DeclarationAnalysis::Clear() {
    Counts().fill(0);
    Revealed().fill(0);
}

int DeclarationAnalysis::BestScore(int* kouDaJiang, int* onlyKouDaJiang) {
    HuRecord record;
    ClearHuRecord(&record);
    return m_table->GetBestWaitScore(m_chair, &record, kouDaJiang, onlyKouDaJiang, 1);
}

int DeclarationAnalysis::List(HuRecord* record, std::vector<int32_t>* tiles, bool filtered, uint32_t mode) {
    if (record) ClearHuRecord(record);
    if (tiles) tiles->clear();
    return filtered ? m_table->ListWaitingTilesFiltered(m_chair, record, tiles, mode)
                    : m_table->ListWaitingTiles(m_chair, record, tiles, mode);
}

std::vector<int32_t> DeclarationAnalysis::WaitingDiscards(const std::vector<int32_t>& standing) {
    std::vector<int32_t> out;
    // Counts() refers into the table itself, so the trial hands below overwrite it; this copy
    // restores it at the end.
    const TileCounts saved = Counts();
    TileCounts all{};
    for (int32_t tile : standing) {
        const int index = Index(tile);
        if (index) ++all[size_t(index)];
    }
    // Two tiles of a kind leave the same hand behind: one scan answers both.
    std::map<int, bool> waits;
    for (int32_t tile : standing) {
        const int index = Index(tile);
        auto it = waits.find(index);
        if (it == waits.end()) {
            Counts() = all;
            // Tiles without a kind share map entry 0, and their scan sees the counted hand with
            // nothing taken away.
            if (index) --Counts()[size_t(index)];
            int x = 0, y = 0;
            it = waits.emplace(index, BestScore(&x, &y) > 0).first;
        }
        if (it->second) out.push_back(tile);
    }
    Counts() = saved;
    return out;
}
