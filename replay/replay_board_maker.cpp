// The replay boards as the game board makes them, and the seat a file's header keeps.
#include "platform/bytes.h"
#include "replay/game_replay.h"

namespace {

// The caller gets a newly allocated board; nothing here keeps a pointer to it or deletes it.
VisualObject* MakeReplay(CGameApp* app, bool matchReplay) {
    if (matchReplay) return new CGameMatchReplay(app);
    return new CGameTableReplay(app);
}

bool PendingIsMatch(const std::string& appName) { return PendingReplayKind(appName) == ReplayKind::Match; }

}  // namespace

// On false the seat is left untouched.
bool ReadReplaySeat(const uint8_t* file, size_t size, const std::string& appName, ReplaySeat* seat) {
    ReplayKind kind = ReplayKind::Table;
    if (!file || !DetectReplayKind(file, size, appName, &kind)) return false;
    const ReplayLayout& layout = LayoutOf(kind);
    seat->hasGameId = kind == ReplayKind::Table;
    // Little-endian, so bytes 39 30 00 00 give 12345. For a match file gameId keeps whatever the
    // caller had in it, so hasGameId must be tested first.
    if (seat->hasGameId) seat->gameId = static_cast<int32_t>(plat::LoadLe32(file + kReplayGameIdAt));
    seat->userId = static_cast<int32_t>(plat::LoadLe32(file + layout.userIdAt));
    seat->chair = static_cast<int32_t>(plat::LoadLe32(file + layout.chairAt));
    return true;
}

// The game board reaches these functions through pointers, which lets MakeReplay and
// PendingIsMatch stay local to this file.
void InstallReplayBoards() {
    ReplayBoardMaker maker;
    maker.make = &MakeReplay;
    maker.pendingIsMatch = &PendingIsMatch;
    maker.readSeat = &ReadReplaySeat;
    SetReplayBoardMaker(maker);
}
