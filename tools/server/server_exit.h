// Leaving and exit requests: the running-game query, leaving (refused in a running round unless
// forced: the room allows force quit, or the other chairs agreed to the player's exit request),
// and exit requests relayed to the other players with their answers (GameServer::LeaveRequest,
// QueryGameRunning, AskExit, AnswerExit, MayLeaveRunningRound).
#pragma once
#include <cstdint>

#include "tools/server/server_records.h"

namespace srv {

// At most this many exit requests of one player in a round.
constexpr int kExitRequestsPerRound = 2;

// The answer notification (NTF_ANSWER_EXIT) of a chair to a requester.
Bytes ExitAnswer(uint32_t answering, int table, int chair, uint32_t requester, bool agreed);

}  // namespace srv
