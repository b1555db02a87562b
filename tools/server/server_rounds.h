// Rounds: starting when every chair is ready, driving the round through the table with the
// computer players and the time-outs of the players waited for, the notifications of each step
// (what changed between two views of the round), and the settlement at its end
// (GameServer::StartRequest, TryStartRound, Advance, Tick, AfterStep, FinishRound).
#pragma once
#include <cstddef>
#include <cstdint>

#include "rules/round/kwzp_round.h"
#include "tools/server/server_records.h"

namespace srv {

constexpr int kViewChairs = 4;

// What a step of the round may change, taken before and after it.
struct StepView {
    RoundPhase phase = RoundPhase::IDLE;
    int current = -1, drawn = -1, windowTile = -1, windowChair = -1;
    size_t discards[kViewChairs] = {};
    size_t melds[kViewChairs][MELD_LIST_COUNT] = {};
    int32_t outKind[kViewChairs] = {};
    int32_t score[kViewChairs] = {};  // the round's score so far (gangs pay into it)
};

StepView Capture(KwzpRoundDriver& r);
// The meld placement record of a chair's meld of a list; showOwn false: the own tiles are -1.
Bytes MeldLaid(const TableMeld& m, int list, int chair, bool showOwn);
// The next tile at the wall's tail is shown as -1 in the round information.
void HideTailTile(Bytes& info);
bool IsWinKind(int32_t kind);
// The wall position of a tile, -1 when it is not in the wall.
int WallPosition(CKwzpTable& t, int tile);
// A draw as its notice and the catch answer tell it: the drawer, the tile shown (-1 for a tile
// not seen), the drawn tile's wall position, no face-down wall tile.
Bytes DrawRecord(CKwzpTable& t, int chair, int drawn, int shown, size_t bytes);
// A chair's claim options as the flags of the discard and gang notifications.
uint32_t ClaimFlags(int options);
bool IsGangList(int list);
// The reply of a draw that follows a gang or a flower: word 1 the tile, 2 its wall position,
// 3 0x8 when it completes a self-drawn hu, 4..7 the payments; bytes long.
Bytes ReplacementReply(KwzpRoundDriver& r, int chair, const int32_t payments[4], size_t bytes);

}  // namespace srv
