// The safe box and the subsidies: moving silver between the safe box and the game between
// rounds, the subsidy for a player nearly out of silver, awards (not run here)
// (GameServer::SafeBox, Subsidy).
#pragma once
#include "tools/server/game_server.h"
