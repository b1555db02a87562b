// RoundModel: the round as the board knows it, as plain data: the chair count, the turn pointer's
// words (turn, clock target, claim phase, selection mode), the claim offers on the last thrown
// tile and this game's declaration tables with their restore from the table snapshot. No engine
// and no application: the board owns one and reads and writes it; tests build one directly.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// The board's record of one claim kind on the last thrown tile (the application's requests
// name their claim kinds ClaimOption).
struct BoardClaimOption {
    int32_t chair = 0;
    int32_t tile = 0;
    int32_t count = 0;
    int32_t candidates[32] = {};
    int32_t offered = 0;
    int32_t otherHu = 0;
    // Hu record only: the kind of gang a hu would rob (1 on a thrown tile, 2 added), 0 none.
    int32_t robbedGang = 0;
    int32_t more[11] = {};
};

// This game's declarations of the round: the revealed counts, the marks, the tiles a declared
// player may not throw, who has won with which tile, the own hand's shown marks.
struct DeclarationTables {
    // The marks: 0 early ting, 1 ting, 2 dance, 3 the table's ting mark.
    static constexpr int kMarks = 4;

    DeclarationTables();

    // A mark of a chair; 0 for a mark or chair outside 0..3.
    int Mark(int mark, int chair) const;
    // Sets a mark; false (nothing changed) for a mark or chair outside 0..3.
    bool SetMark(int mark, int chair, int value);
    // The chair declared ting, dance or the table's mark (withEarly: or the opening ting).
    bool AnyDeclared(int chair, bool withEarly) const;
    // The snapshot's byte offset of a mark's four chair words.
    static size_t MarkByte(int mark);
    // The marks, the forbidden tiles and the revealed counts from a table snapshot of size bytes
    // (words beyond the record read 0).
    void LoadDeclarations(const uint8_t* snapshot, size_t size);
    // The win kinds and winning tiles from a table snapshot.
    void LoadWins(const uint8_t* snapshot, size_t size);
    // Nobody has won.
    void ClearWins();
    // The chairs among the first `chairs` (at most 4) that have won.
    int CountWinners(int chairs) const;
    // The next chair upwards / downwards from chair that has not won, among `chairs`; -1 when no
    // chairs or at most one is left in play.
    int NextChairInPlay(int chair, int chairs) const;
    int PrevChairInPlay(int chair, int chairs) const;

    std::array<std::array<int32_t, 64>, 4> revealedCounts{};
    std::array<std::array<int32_t, 4>, kMarks> marks{};  // [mark][chair]
    std::array<int32_t, 64> forbiddenTiles{};
    std::array<int32_t, 4> winKind{};
    std::array<int32_t, 4> winTile{};
    std::array<int32_t, 32> shownFlags{};
    int32_t openingTingDone = 0;
};

struct RoundModel {
    // The turn pointer's words.
    enum RoundWord {
        RS_TURN_ACTIVE = 0,
        RS_CLOCK_TARGET = 1,
        RS_CLOCK_SHOWN = 2,
        RS_SELECTION_MODE = 3,
        RS_CLAIM_PHASE = 4
    };
    static constexpr int kRoundStateWords = 21;

    // Every turn-pointer word back to 0.
    void ClearRoundState();

    int32_t chairCount = 0;
    int32_t roundState[kRoundStateWords] = {};
    std::array<BoardClaimOption, 9> claimOptions{};
    DeclarationTables declarations;
    // The wall position that the restore shows face down (-1 none).
    int32_t hiddenWallPos = -1;
};
