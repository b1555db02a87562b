/*
 * Keeps one replay board maker, copied in by value, until another replaces it.
 */
#include "app/core/replay_board.h"

namespace {

ReplayBoardMaker g_maker;

}  // namespace

void SetReplayBoardMaker(const ReplayBoardMaker& maker) { g_maker = maker; }

const ReplayBoardMaker& GetReplayBoardMaker() { return g_maker; }
