// Table actions of a seated player in a round: discard, the draw asked for, pass, peng and its
// confirmation, chi, gang and hu (GameServer::TableAction). A request out of turn or naming tiles
// the chair does not hold is refused and changes nothing.
#pragma once
#include "tools/server/game_server.h"
