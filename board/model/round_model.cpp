/*
 * Holds what each chair has declared and won in a round, refilled from a table snapshot or changed
 * one mark at a time. LoadDeclarations and LoadWins overwrite separate tables, so a full restore
 * takes both. The win kinds then decide which chairs the search for the next or previous player
 * skips.
 */
#include "board/model/round_model.h"

#include <algorithm>
#include <iterator>

#include "rules/gamedata/kwzp_game_data.h"

DeclarationTables::DeclarationTables() {
    forbiddenTiles.fill(-1);
    winTile.fill(-1);
}

int DeclarationTables::Mark(int mark, int chair) const {
    if (mark < 0 || mark >= kMarks || chair < 0 || chair > 3) return 0;
    return marks[size_t(mark)][size_t(chair)];
}

bool DeclarationTables::SetMark(int mark, int chair, int value) {
    if (mark < 0 || mark >= kMarks || chair < 0 || chair > 3) return false;
    marks[size_t(mark)][size_t(chair)] = value;
    return true;
}

bool DeclarationTables::AnyDeclared(int chair, bool withEarly) const {
    return Mark(1, chair) || Mark(2, chair) || Mark(3, chair) || (withEarly && Mark(0, chair));
}

size_t DeclarationTables::MarkByte(int mark) {
    using namespace kwzp_record;
    static const size_t at[kMarks] = {SN_AUTO_DISCARD, SN_FIRST_READY, SN_SECOND_READY, SN_CHAIR_MARKS};
    // The mask keeps the index inside the four entries, so mark 4 reads entry 0; it matches the
    // table only while kMarks is 4.
    return at[mark & 3];
}

void DeclarationTables::LoadDeclarations(const uint8_t* snapshot, size_t size) {
    using namespace kwzp_record;
    // Without a snapshot each word reads 0, which clears the marks and counts.
    auto at = [&](size_t byte) { return snapshot ? ReadWord(snapshot, size, byte) : 0; };
    for (int m = 0; m < kMarks; ++m)
        for (int c = 0; c < 4; ++c) marks[size_t(m)][size_t(c)] = at(MarkByte(m) + 4 * size_t(c));
    for (size_t i = 0; i < forbiddenTiles.size(); ++i) forbiddenTiles[i] = at(SN_KEEP_LIST + 4 * i);
    // Each chair owns 64 consecutive words: chair 2, index 5 lies 4 * (128 + 5) = 532 bytes past
    // the start.
    for (size_t c = 0; c < revealedCounts.size(); ++c)
        for (size_t i = 0; i < revealedCounts[c].size(); ++i)
            revealedCounts[c][i] = at(SN_CHECK_COUNTS + 4 * (64 * c + i));
}

void DeclarationTables::LoadWins(const uint8_t* snapshot, size_t size) {
    using namespace kwzp_record;
    auto at = [&](size_t byte) { return snapshot ? ReadWord(snapshot, size, byte) : 0; };
    for (size_t c = 0; c < 4; ++c) {
        winKind[c] = at(SN_OUT_KINDS + 4 * c);
        winTile[c] = at(SN_WIN_TILES + 4 * c);
    }
}

void DeclarationTables::ClearWins() {
    winKind.fill(0);
    winTile.fill(-1);
}

int DeclarationTables::CountWinners(int chairs) const {
    int out = 0;
    for (int c = 0; c < std::min(chairs, 4); ++c)
        if (winKind[size_t(c)] != 0) ++out;
    return out;
}

int DeclarationTables::NextChairInPlay(int chair, int chairs) const {
    // With four chairs, the third winner ends the search with -1.
    if (chairs <= 0 || CountWinners(chairs) >= chairs - 1) return -1;
    // The second modulo lifts a negative remainder: chair -3 of 4 gives -2, then 2.
    int c = ((chair + 1) % chairs + chairs) % chairs;
    // From chair 1 of 4 with chair 2 out, c goes from 2 to 3. The c < 4 test protects the
    // four-entry array.
    for (int guard = 0; guard < chairs && c < 4 && winKind[size_t(c)] != 0; ++guard) c = (c + 1) % chairs;
    return c;
}

int DeclarationTables::PrevChairInPlay(int chair, int chairs) const {
    if (chairs <= 0 || CountWinners(chairs) >= chairs - 1) return -1;
    int c = ((chair + chairs - 1) % chairs + chairs) % chairs;
    for (int guard = 0; guard < chairs && c < 4 && winKind[size_t(c)] != 0; ++guard) c = (c + chairs - 1) % chairs;
    return c;
}

void RoundModel::ClearRoundState() { std::fill(std::begin(roundState), std::end(roundState), 0); }
