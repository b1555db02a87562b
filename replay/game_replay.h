// The replay board: a small bar over the table (play/stop, reset, previous, next, open, a
// progress bar and the time) that loads a ".lmrep" file, puts the application into replay mode,
// sets the table up from the file and hands the recorded notifications to the application's
// dispatcher, with their timing or step by step. The same object is the recorder: it collects
// the live notifications of a round and writes them into the replay folder.
// CGameTableReplay and CGameMatchReplay give the two file layouts. UI thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/replay_board.h"
#include "engine/core/visual_object.h"
#include "replay/replay_format.h"

class Button;
class CGameApp;
class ProgressBar;
class SurfaceEntity;

// Events the board sends to itself.
constexpr uint32_t UIE_REPLAY_PLAY = 80000001;
constexpr uint32_t UIE_REPLAY_TICK = 80000002;
constexpr uint32_t UIE_REPLAY_RESET = 80000003;
constexpr uint32_t UIE_REPLAY_PREV = 80000004;
constexpr uint32_t UIE_REPLAY_NEXT = 80000005;
constexpr uint32_t UIE_REPLAY_OPEN = 80000006;
constexpr uint32_t UIE_REPLAY_TIP_SHOW = 80000007;
constexpr uint32_t UIE_REPLAY_TIP_HIDE = 80000008;
// The file named on the command line, opened once the table exists.
constexpr uint32_t UIE_REPLAY_OPEN_PENDING = 80000009;
// The progress bar's thumb moving and released (p1: the value, a double).
constexpr uint32_t EVT_REPLAY_BAR_DRAG = 19840362;
constexpr uint32_t EVT_REPLAY_BAR_RELEASE = 19840374;

constexpr const char* kReplayBoardName = "ReplayBoard";
// The board's result window.
constexpr const char* kResultWindowName = "GameResult";
// The notification that starts a round and carries the snapshot after it, and the round's result.
constexpr uint32_t kReplayRoundStartId = 211040;
constexpr uint32_t kReplayRoundEndId = 211080;
constexpr uint32_t kReplayDefaultMaxStepWait = 10000;
// The longest title part of a file name, in bytes.
constexpr size_t kReplayTitleMaxBytes = 48;

// A file to open as soon as a replay board exists (the command line's --replay); taken once.
void SetReplayFileToOpen(const std::string& path);
std::string TakeReplayFileToOpen();
// The layout of that file, from its header (a match round's replay needs the match board); Table
// when there is none or the header names another game.
ReplayKind PendingReplayKind(const std::string& appName);
// The seat a replay file's header keeps (see ReplayBoardMaker::readSeat).
bool ReadReplaySeat(const uint8_t* file, size_t size, const std::string& appName, ReplaySeat* seat);
// Registers the replay boards with the game board (SetReplayBoardMaker).
void InstallReplayBoards();

// Keeps a title for a file or folder name: ASCII letters and digits, '-' and '_', and whole GBK
// characters; everything else becomes '_'. At most maxBytes, never half a character; an empty
// result becomes "replay".
std::string SafeReplayName(const std::string& gbkTitle, size_t maxBytes = kReplayTitleMaxBytes);

class CGameReplay : public VisualObject, public ReplayBoardServices {
public:
    // The application the replay serves, for its whole life (may be null in tests).
    CGameReplay(ReplayKind kind, CGameApp* app);
    ~CGameReplay() override;

    void OnCreate() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override;

    // ---- playback ----
    virtual void PlayStop();
    virtual void OnPreviousStep();
    virtual void OnNextStep();
    // Reads and loads the file; true when it plays.
    virtual bool LoadFile(const std::string& path);
    virtual void OpenFileDialog();
    // The folder the open button lists (GBK, ending in '/').
    std::string ChooserFolder() const;
    virtual void Reset();
    virtual void Tick();
    void SetMaxStepWait(uint32_t ms) override { m_maxStepWait = ms; }

    // ---- recorder ----
    virtual void StartRecording();
    virtual void WriteTableBlock() = 0;
    virtual void WritePlayerBlock(int index) = 0;
    virtual void AppendRecord(uint32_t id, const uint8_t* data, uint32_t length);
    virtual void AppendSnapshot(const uint8_t* record, uint32_t length);
    // Ends the recording. With write set, compresses and writes the file; false when that failed
    // (the reason goes to the log). path gets the file's path either way.
    virtual bool Save(bool write, std::string* path);
    // "<hall>replays/<user id>/<title>/<title>_<date and time>.lmrep", folders made; empty when
    // they cannot be made.
    virtual std::string BuildSavePath();
    // A live notification (after its handler ran): starts, extends and saves the round's recording.
    void OnLiveNotify(uint32_t id, const uint8_t* data, uint32_t length);
    // A live notification about to be handled: a round the client joined mid-way starts its
    // recording here, from the table snapshot the client holds before the notification changes it.
    void OnLiveNotifyBefore(uint32_t id);
    // Starts the recording of a round joined mid-way from the table snapshot the client holds.
    void StartFromStoredTable();
    // An own move the live table made (RecordOwnMove): recorded after the notification being
    // handled, if any, as the live table showed it after that notification's handler.
    void RecordOwnMove(uint32_t id, const uint8_t* data, uint32_t length) override;

    // ---- the loaded image ----
    virtual bool LoadBuffer(const uint8_t* data, size_t size);
    virtual void Prepare() = 0;
    const ReplayImage& Image() const { return m_image; }
    const uint8_t* GetFileData(size_t* size) const override;
    const uint8_t* GetTableBlock(size_t* size) const override;

    // ---- stepping ----
    virtual void SeekToRecord(uint32_t n);
    virtual void SeekToTime(uint32_t ms);
    // Dispatches the record at the cursor; the time of the next one, or -1 at the end.
    virtual int64_t Step();
    virtual void StepBack();
    uint32_t GetCurrentTime() const { return m_lastTime; }
    virtual void UpdateButtons();
    virtual void Draw();
    virtual void ShowTip(uint32_t buttonId);
    virtual void DispatchRecord(uint32_t id, const uint8_t* data, uint32_t length);
    bool IsRecording() const { return m_recording; }
    void SetPreviousStepEnabled(bool on);

    // ---- state, for the board and tests ----
    bool IsPlaying() const { return m_playing; }
    uint32_t GetRecordIndex() const { return m_index; }
    uint64_t GetPendingTick() const { return m_tickAction; }
    uint32_t GetMaxStepWait() const { return m_maxStepWait; }
    uint32_t GetReferenceTime() const { return m_refTime; }
    Button* GetButton(uint32_t code) const;
    ProgressBar* GetProgressBar() const { return m_progress; }
    const ReplayWriter& Writer() const { return m_writer; }

protected:
    CGameApp* App() const;
    void CancelTick();
    void SetPlayPicture(const char* name);
    // In replay mode, once the file's seats are loaded: the board seats itself around its chair.
    void SeatBoard();
    // The result window shown at the round's end leaves the bar usable: the bar moves off it.
    void KeepClearOfResult();
    // The score tab's history as it stood before the recorded round.
    void StartScoreHistory();
    void MakeButton(size_t slot, const char* picture, uint32_t code, double centreX);
    void WriteUserNameFile(const std::string& folder, const std::string& userFolder);

    ReplayKind m_kind;
    CGameApp* m_app;
    ReplayImage m_image;
    ReplayWriter m_writer;
    uint32_t m_maxStepWait = kReplayDefaultMaxStepWait;
    uint32_t m_index = 0;
    uint32_t m_lastTime = 0;
    uint32_t m_refTime = 0;
    uint64_t m_tickAction = 0;
    bool m_playing = false;
    bool m_recording = false;
    bool m_previousLocked = false;
    uint32_t m_startTick = 0;
    // The table snapshot record of a round joined mid-way, kept until the save puts it last.
    std::vector<uint8_t> m_pendingSnapshot;
    // Own moves made while a live notification was handled, recorded after it.
    struct HeldMove {
        uint32_t id;
        std::vector<uint8_t> data;
    };
    std::vector<HeldMove> m_heldMoves;
    bool m_handlingLive = false;
    void FlushHeldMoves();
    // The file being played, as it was named.
    std::string m_loadedPath;
    SurfaceEntity* m_face = nullptr;
    SurfaceEntity* m_tip = nullptr;
    ProgressBar* m_progress = nullptr;
    Button* m_buttons[5] = {};  // play, reset, previous, next, open
};

class CGameTableReplay : public CGameReplay {
public:
    explicit CGameTableReplay(CGameApp* app) : CGameReplay(ReplayKind::Table, app) {}
    void WriteTableBlock() override;
    void WritePlayerBlock(int index) override;
    void Prepare() override;
};

class CGameMatchReplay : public CGameReplay {
public:
    explicit CGameMatchReplay(CGameApp* app) : CGameReplay(ReplayKind::Match, app) {}
    void WriteTableBlock() override;
    void WritePlayerBlock(int index) override;
    void Prepare() override;
};

// The replay board under the application's game board, or null.
CGameReplay* FindReplayBoard(CGameApp* app);
