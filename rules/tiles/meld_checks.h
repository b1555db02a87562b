// Checks over the melds of a HuRecord, and stepping through the tail of the wall while
// skipping one position. Free functions without state; a record's meld count is read only as
// far as the record holds (0..8 entries).
#pragma once
#include <cstdint>

#include "rules/tiles/hu_tests.h"

// Entries of type MELD_QUAD.
int CountQuadMelds(const HuRecord& record);
// Negative (joker) slots over all entries.
int CountJokerSlots(const HuRecord& record);
// The entries holding a joker slot, each of which must stay a valid meld with every joker read
// as its own kind (CheckMeldEntry); 0 as soon as one does not, else how many there were.
int CountNaturalJokerMelds(const HuRecord& record, int joker1, int joker2, uint32_t flags);
// 1 when the entry, with negative slots read as their absolute value, is a valid run, triplet,
// pair or quad; 0 otherwise (also for other types and slots outside the tile indexes).
int CheckMeldEntry(const MeldEntry& entry, int joker1, int joker2, uint32_t flags);
// The next tail position: tailEnd - 2, - 1, - 4, - 3, ... by *counter (plus wallLength when
// negative). When it falls on skipPosition the next one of that order is taken instead,
// *skipped = 1 and the counter moves one more. The counter grows by 1; answers the position.
int NextTailDrawPosition(int tailEnd, int skipPosition, int wallLength, int* counter, int* skipped);
