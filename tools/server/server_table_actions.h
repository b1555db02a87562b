// Table actions of a seated player in a round (GameServer::TableAction): the discards and the
// draw asked for, hu (server_table_actions.cpp), the claims and gangs (server_claims.cpp). A
// request out of turn, naming tiles the chair does not hold or too short for its words is
// refused and changes nothing.
#pragma once
#include "tools/server/game_server.h"
