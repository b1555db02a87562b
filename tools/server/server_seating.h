// Seating: entering a table by table and chair (or at random) or to look on, coming back to the
// chair left mid-round, leaving, changing table, computer players taking the empty chairs, the
// players' records and the enter reply (GameServer::EnterGame, Leave, ChangeTable, SeatPlayer,
// SeatRobots, SendTablePlayers, BriefOf, ReplyEntered, SnapshotFor).
#pragma once
#include "tools/server/game_server.h"
