// The window check's judgements of a long session, kept apart from the clicks so that they can be
// tried on made-up maps and logs: what the server's log says happened, whether a round's table is
// fresh at its start, whether a claim click changed anything and whether the client's memory grew.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/window_check/window_map.h"

namespace wcheck {

// What the local server's log (its standard error) told about the user since the last read.
struct ServerLogNews {
    std::vector<int> roundStarts;  // the user's table's round numbers, in order
    int drawsNotAskedFor = 0;      // the user's draws never asked for (told at last, or the turn timed out)
    int timeouts = 0;              // the user's turns and claims the server played at their time-out
};

// Reads the complete lines of `text` from `*offset` on and moves `*offset` past them. The user's
// table and chair come from the round start lines ("table T: round R started, user U at chair C");
// `*table` and `*chair` keep them between reads (-1 before the first start: any chair counts).
void ReadServerLog(const std::string& text, size_t* offset, uint32_t user, int* table, int* chair, ServerLogNews* news);

// The tile ids of the user's standing hand (the bottom seat), covered or not, sorted.
std::vector<int> OwnHandIds(const WindowMap& map);

// A wall this full shows a round that has just started (136 tiles less the deal and the first draws).
constexpr int kFreshWall = 40;

// "" when the map shows a fresh table for a round that has just started: a wall of kFreshWall tiles
// or more and a dealt hand other than `previousHand` (the last hand of the round before); else what
// is stale.
std::string StaleTableProblem(const WindowMap& map, const std::vector<int>& previousHand);

// The tile a player throws from `own` (OwnTiles, a discard due): a lone honour first, else the
// drawn tile (index 0), else the rightmost; never a joker while another tile is there. After
// `refused` throws that left the hand as it was, another tile in turn.
size_t DiscardChoice(const std::vector<MapTile>& own, int refused);

// What a claim click should change on the screen.
enum class ClaimKind { Peng, Gang, Hu };

// The screen before and after a claim click.
struct ClaimLook {
    std::vector<int> hand;          // OwnHandIds
    bool resultShown = false;       // the round's result window
    std::vector<std::string> chat;  // the chat pane's last lines
    std::vector<uint32_t> buttons;  // the lit buttons' codes
    static ClaimLook Of(const WindowMap& map);
};

// True when the screen shows the claim's effect, its refusal or the round's end: a peng or an
// exposed gang takes two or three tiles from the hand, a gang of the player's own tiles changes the
// hand's tiles, a hu ends the round; a new chat line (a refusal says why there) or a new button (a
// choice of gangs, the ting declaration) counts as well.
bool ClaimChangedScreen(ClaimKind kind, const ClaimLook& before, const ClaimLook& after);

// The client's private memory after each round: the median of five rounds after the first two (the
// caches filled) against the median of the last five. "" when it grew by `maxMb` or less (or with
// fewer than four samples); else the failure. `*report` gets the figures when they were compared.
std::string GrowthProblem(const std::vector<double>& samples, double maxMb, std::string* report);

}  // namespace wcheck
