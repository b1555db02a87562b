// The replay board ("GameReplay") as the game board sees it: the board hangs it under itself,
// reads the file it plays and seats the user from the file's header. The replay folder makes it;
// the program registers the maker before the engine starts (InstallReplayBoards). Without a maker
// the board has no replay board: nothing is recorded and no file is played. UI thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class CGameApp;
class VisualObject;

// What a loaded replay board gives the game board.
class ReplayBoardServices {
public:
    virtual ~ReplayBoardServices() = default;
    // The loaded file's bytes and the replay's table block (null and 0: none).
    virtual const uint8_t* GetFileData(size_t* size) const = 0;
    virtual const uint8_t* GetTableBlock(size_t* size) const = 0;
    // The longest wait between two recorded steps while it plays.
    virtual void SetMaxStepWait(uint32_t ms) = 0;
    // A move of the own chair the server tells the others of and not the client (its own meld, its
    // replacement draw), as the notification the others got; kept while a round is recorded.
    virtual void RecordOwnMove(uint32_t id, const uint8_t* data, uint32_t length) {
        (void)id;
        (void)data;
        (void)length;
    }
};

// Where a replay file's header seats the user; only a table file names the game.
struct ReplaySeat {
    bool hasGameId = false;
    int32_t gameId = 0;
    int32_t userId = 0;
    int32_t chair = 0;
};

struct ReplayBoardMaker {
    // A new replay board (the match layout or the table layout), not yet in the scene; it also
    // implements ReplayBoardServices.
    VisualObject* (*make)(CGameApp* app, bool matchReplay) = nullptr;
    // True when the file the command line named is a match round's replay of this game.
    bool (*pendingIsMatch)(const std::string& appName) = nullptr;
    // The seat in a replay file's header; false when the file is not a replay of this game.
    bool (*readSeat)(const uint8_t* file, size_t size, const std::string& appName, ReplaySeat* seat) = nullptr;
};

void SetReplayBoardMaker(const ReplayBoardMaker& maker);
// The registered maker; every function null when none was.
const ReplayBoardMaker& GetReplayBoardMaker();
