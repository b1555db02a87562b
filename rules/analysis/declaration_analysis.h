// DeclarationAnalysis: the own hand as the waiting-tile scans see it. A table of this game is set
// up the way the board asks its questions (the round's jokers, the own melds summed up in the
// external-meld fields, the suit gates) and holds the own chair's counts; each analysis makes one,
// fills it and drops it. UI thread only (the table installs the process's tile callbacks).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "rules/tables/kwzp_table.h"

class DeclarationAnalysis {
public:
    // The scan mode of the board's questions (no hu mode bit: only the candidates are tried).
    static constexpr uint32_t kScanMode = 0x40000000;

    // A table for the chair (0..3) with both jokers set, for the hand summaries.
    DeclarationAnalysis(int chair, int joker1, int joker2);
    ~DeclarationAnalysis();
    DeclarationAnalysis(const DeclarationAnalysis&) = delete;
    DeclarationAnalysis& operator=(const DeclarationAnalysis&) = delete;

    // The kind index of a tile (0: none) and the shape of a kind (a substitute counts as the joker's).
    int Index(int tile);
    int Shape(int index);
    // The fields of the scans: the second joker is dropped, the external melds, the gates.
    void Prepare(int ownGangs, int meldSuitDigits, int twoSuits, int oneSuit, int ganSe);

    TileCounts& Counts() { return m_table->HandCountsRef(m_chair); }
    TileCounts& Revealed() { return m_table->m_checkCounts[m_chair]; }
    // One count more / less at the tile's kind (tiles without a kind change nothing).
    void Add(int tile, int n = 1);
    // Count at a kind index; 0 outside the table.
    int32_t CountAt(int index) { return index > 0 && index < TILE_COUNTS_SIZE ? Counts()[size_t(index)] : 0; }
    void AddAt(int index, int n) {
        if (index > 0 && index < TILE_COUNTS_SIZE) Counts()[size_t(index)] += n;
    }
    void Clear();

    // GetBestWaitScore with its gate: 0 when the hand waits for nothing.
    int BestScore(int* kouDaJiang, int* onlyKouDaJiang);
    // The winning tiles (all, or those of the koudajiang kind) and the best decomposition.
    int List(HuRecord* record, std::vector<int32_t>* tiles, bool filtered, uint32_t mode = kScanMode);
    // The tiles of `standing` whose discard leaves the rest waiting, in their order; every kind
    // is scanned once.
    std::vector<int32_t> WaitingDiscards(const std::vector<int32_t>& standing);

private:
    std::unique_ptr<CKwzpTable> m_table;
    int m_chair;
};
