// Messages at a table: chat relayed as data and the call (GameServer::Chat, Call).
#pragma once
#include "tools/server/game_server.h"
