// A board that writes down the operations its handlers reach (instead of running the later
// layers' operations) and name boards that write down what the board asks of them.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "board/play/kwzp_claim_row.h"
#include "board/play/kwzp_hand_tiles.h"

namespace boardtest {

// It has two bases because the board adds it to the scene as an entity and talks to it as a player
// board. Calls leave nothing but log entries, for example SetChair(2) becomes "SetChair(2)" and
// Layout() becomes "Layout".
class FakePlate : public SceneEntity, public CPlayerBoard {
public:
    explicit FakePlate(int seat) : m_madeFor(seat) {}
    void Create(int seat) override { Log("Create", seat); }
    void SetChair(int chair) override { Log("SetChair", chair); }
    void SetSeatIndex(int seat) override { Log("SetSeatIndex", seat); }
    void Layout() override { Log("Layout"); }
    void HideAnimation() override { Log("HideAnimation"); }
    void SetAutoPlay(int on) override { Log("SetAutoPlay", on); }
    void SetOffline(int on) override { Log("SetOffline", on); }
    void HideBankerDice() override { Log("HideBankerDice"); }
    void ClearRound() override { Log("ClearRound"); }
    void HideTingMark() override { Log("HideTingMark"); }
    void ShowOuterTingMark() override { Log("ShowOuterTingMark"); }
    void ShowDanceBadge() override { Log("ShowDanceBadge"); }
    // Compares whole entries, argument included: "SetChair" alone does not match "SetChair(2)".
    bool Has(const std::string& entry) const {
        for (const std::string& e : log)
            if (e == entry) return true;
        return false;
    }

    // The seat given at construction. Create and SetSeatIndex only log theirs, so a test can
    // compare the two.
    int m_madeFor;
    std::vector<std::string> log;

private:
    void Log(const char* what, int v) { log.push_back(std::string(what) + "(" + std::to_string(v) + ")"); }
    void Log(const char* what) { log.push_back(what); }
};

// Requests that write down the game messages' types instead of sending them.
class RecordingRequests : public BoardRequests {
public:
    RecordingRequests(CMahjongBoard& board, std::vector<uint32_t>& messages)
        : BoardRequests(board), m_messages(messages) {}
    // Keeps the type alone and drops the payload, so no pointer into the sender's memory is held.
    // It returns 0 without sending.
    int SendGameMsg(uint32_t type, const void*, int, int) override {
        m_messages.push_back(type);
        return 0;
    }

private:
    // Refers to the board's own vector, so tests read the messages from the board and need not
    // reach this object.
    std::vector<uint32_t>& m_messages;
};

// A clock that writes down its hiding and answers a turn pointer the test sets.
class RecordingClock : public ClockView {
public:
    RecordingClock(CMahjongBoard& board, std::vector<std::string>& log, const int& target)
        : ClockView(board), m_log(log), m_target(target) {}
    void HideClock() override { m_log.push_back("HideClock"); }
    // The target is held by reference, so a test can change it at any time after construction.
    // With 6 the answer is 6; with -1 the real clock answers.
    int GetClockTarget() override { return m_target >= 0 ? m_target : ClockView::GetClockTarget(); }

private:
    std::vector<std::string>& m_log;
    const int& m_target;
};

// A claim row that writes down its showing instead of showing the buttons.
class RecordingClaimRow : public KwzpClaimRow {
public:
    RecordingClaimRow(CKwzpBoard& board, std::vector<std::string>& log) : KwzpClaimRow(board), m_log(log) {}
    void ShowClaimButtonRow(int on) override { m_log.push_back("ShowClaimButtonRow(" + std::to_string(on) + ")"); }

private:
    std::vector<std::string>& m_log;
};

// Sounds that write down a music setting's application instead of playing the music.
class MusicSettingSound : public BoardSound {
public:
    MusicSettingSound(CMahjongBoard& board, std::vector<std::string>& log) : BoardSound(board), m_log(log) {}
    void ApplyMusicSetting() override { m_log.push_back("ApplyMusicSetting"); }

private:
    std::vector<std::string>& m_log;
};

// Hand tiles whose marks' reset can leave the own row disabled and whose own drawn tile the test
// can set.
class RecordingHandTiles : public KwzpHandTiles {
public:
    // Both switches are held by reference, so a test may flip them while the board is running.
    RecordingHandTiles(CKwzpBoard& board, const int& drawnPresent, const bool& disableOwnTilesOnMarks)
        : KwzpHandTiles(board), m_drawnPresent(drawnPresent), m_disableOwnTilesOnMarks(disableOwnTilesOnMarks) {}
    // The real reset runs first, so the disabling has the last word whatever the reset does to the
    // tiles. Empty hand slots yield null and are skipped.
    void ClearTileMarks() override {
        KwzpHandTiles::ClearTileMarks();
        if (!m_disableOwnTilesOnMarks) return;
        for (int k = 0; k < kHandSlots; ++k)
            if (CKwzpCardLayer* t = m_kwzp.Hand().HandTile(3, k)) t->m_disabled = 1;
    }
    // The override applies to seat 3 alone, and only from 0 upwards: 1 answers true, 0 answers
    // false. With -1, or for another seat, the real hand tiles decide.
    bool IsDrawnTilePresent(int seat) override {
        return m_drawnPresent >= 0 && seat == 3 ? m_drawnPresent == 1 : KwzpHandTiles::IsDrawnTilePresent(seat);
    }

private:
    const int& m_drawnPresent;
    const bool& m_disableOwnTilesOnMarks;
};

// Dispatch stays that of the real board, while the operations it reaches end in a log entry and a
// fixed answer. ClearRevealedMarks also runs the real operation, and so does UpdatePlayerBoards
// while runUpdate is set.
class RecordingBoard : public CKwzpBoard {
public:
    // The parts are replaced in the constructor's body because they take references to this
    // class's members, which are initialised by then. The base constructor has finished too, so
    // these replace whatever parts it set up.
    RecordingBoard() : CKwzpBoard(::GetGameApp()) {
        SetRequests(std::make_unique<RecordingRequests>(*this, gameMessages));
        SetClock(std::make_unique<RecordingClock>(*this, log, clockTarget));
        SetClaimRow(std::make_unique<RecordingClaimRow>(*this, log));
        SetSound(std::make_unique<MusicSettingSound>(*this, log));
        m_handTiles = std::make_unique<RecordingHandTiles>(*this, drawnPresent, disableOwnTilesOnMarks);
    }
    // Shared by the board, its clock, claim row and sound, so the order of calls across these
    // parts can be checked. The plates keep logs of their own.
    std::vector<std::string> log;
    std::vector<uint32_t> gameMessages;
    int clockTarget = -1;   // >= 0: the turn pointer answers this
    int drawnPresent = -1;  // >= 0: the own drawn tile is (1) or is not (0) present
    bool disableOwnTilesOnMarks = false;
    bool noVolumeButton = false;
    bool replayBoard = false;
    // Stays -1 until a replay board is really made, so a test can tell "never asked or refused"
    // from a match flag of 0.
    int replayMade = -1;  // the match flag MakeReplayBoard got
    // Left empty, these make their getters return null with size 0. The returned pointers lead
    // into the vectors, so a test should not resize them while the board still uses the data.
    std::vector<uint8_t> replayFile, replayBlock;

    // Gives null when the seat has no plate or one of another kind, so tests should check it
    // before use.
    FakePlate* Plate(int seat) { return dynamic_cast<FakePlate*>(GetPlayerBoard(seat)); }

    CPlayerBoard* MakePlayerBoard(int seat) override {
        auto* p = new FakePlate(seat);
        AddChild(p);
        return p;
    }
    // Refuses with null unless replayBoard is set; otherwise a plain entity stands in for the
    // replay window.
    SceneEntity* MakeReplayBoard(bool match) override {
        if (!replayBoard) return nullptr;
        replayMade = match ? 1 : 0;
        SceneEntity* e = CreateEntity();
        return e;
    }
    const uint8_t* GetReplayFileData(size_t* size) override {
        *size = replayFile.size();
        return replayFile.empty() ? nullptr : replayFile.data();
    }
    const uint8_t* GetReplayTableBlock(size_t* size) override {
        *size = replayBlock.size();
        return replayBlock.empty() ? nullptr : replayBlock.data();
    }
    Button* CreateButton(const char* picture, uint32_t ev, const Markup* tip, int hand, uint32_t style,
                         uint32_t extra) override {
        // Lets a test build the board with this one control missing. The name is compared as a
        // std::string because == on two char pointers would compare addresses.
        if (noVolumeButton && std::string(picture) == "btn_Volume") return nullptr;
        return CKwzpBoard::CreateButton(picture, ev, tip, hand, style, extra);
    }

    // Operations of later parts the handlers reach.
    void OnTimedCommand(const ObjectEvent* ev) override { Log("OnTimedCommand", ev->code); }
    int OnButtonCommand(const ObjectEvent* ev) override {
        Log("OnButtonCommand", ev->code);
        return 1;
    }
    int OnPlayCommand(const ObjectEvent* ev) override {
        Log("OnPlayCommand", ev->code);
        return 1;
    }
    int OnHandTileEvent(const ObjectEvent* ev) override {
        Log("OnHandTileEvent", ev->code);
        return 1;
    }
    void OnEliminationRound() override { Log("OnEliminationRound"); }
    bool AnswerLookOn(int a, int b) override {
        Log("AnswerLookOn", a, b);
        return true;
    }
    void OnTableEntered() override { Log("OnTableEntered"); }
    // The entry is written before the real update runs, so it precedes whatever that update logs.
    // Clearing runUpdate stops at the entry.
    void UpdatePlayerBoards() override {
        Log("UpdatePlayerBoards");
        if (runUpdate) CKwzpBoard::UpdatePlayerBoards();
    }
    void OnPlayerSeated(int c) override { Log("OnPlayerSeated", c); }
    void OnLookerEntered(int c) override { Log("OnLookerEntered", c); }
    void OnPlayerLeftTable(int c) override { Log("OnPlayerLeftTable", c); }
    void OnLookerLeft(int c) override { Log("OnLookerLeft", c); }
    void OnTableArranged() override { Log("OnTableArranged"); }
    void ToggleSettingsBoard() override { Log("ToggleSettingsBoard"); }
    void OnClockTick() override { Log("OnClockTick"); }
    void ResetForNewTable() override { Log("ResetForNewTable"); }
    void ToggleAutoPlay() override { Log("ToggleAutoPlay"); }
    void PrepareNextRound() override { Log("PrepareNextRound"); }
    void OnChangeTableClicked() override { Log("OnChangeTableClicked"); }
    // The three lottery entries carry other names than their methods, so expected logs must spell
    // OnLotteryInfo, OnLotteryInfoEx and OnLotteryResult.
    void OnLotteryStatus(intptr_t p) override { Log("OnLotteryInfo", static_cast<int>(p)); }
    void OnLotteryUpdate(intptr_t p) override { Log("OnLotteryInfoEx", static_cast<int>(p)); }
    void OnLotteryWin(intptr_t p) override { Log("OnLotteryResult", static_cast<int>(p)); }
    void PlayJokerAnimation() override { Log("PlayJokerAnimation"); }
    void ClearRevealedMarks() override {
        Log("ClearRevealedMarks");
        CKwzpBoard::ClearRevealedMarks();
    }
    // Only the tile is logged; the second argument is dropped. Returning 1 without a discard
    // leaves the hand as it was.
    int DiscardTile(int t, uint8_t) override {
        Log("DiscardTile", t);
        return 1;
    }
    int DiscardTileAt(int p) override {
        Log("DiscardTileAt", p);
        return 1;
    }
    bool runUpdate = true;

private:
    void Log(const char* what) { log.push_back(what); }
    // The 64-bit parameter keeps unsigned event codes positive in the text: code 80001110 is
    // written as "OnTimedCommand(80001110)".
    void Log(const char* what, int64_t a) { log.push_back(std::string(what) + "(" + std::to_string(a) + ")"); }
    void Log(const char* what, int a, int b) {
        log.push_back(std::string(what) + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }
};

// The fixture with a recording board; the pictures of the controls get known sizes.
class RecordingBoardTest : public BoardTest {
protected:
    // Drops what building the board wrote, so a test sees only the entries it causes. gameMessages
    // and the plates' logs are not cleared. rec is null if a subclass makes a different board.
    void SetUp() override {
        BoardTest::SetUp();
        if (rec) rec->log.clear();
    }
    // PrepareBoard runs before the board is handed to the fixture. Switches that steer creation,
    // such as noVolumeButton or replayBoard, belong there, since setting them in the test body can
    // be too late.
    CKwzpBoard* MakeBoard() override {
        rec = new RecordingBoard;
        PrepareBoard(rec);
        return rec;
    }
    void BeforeBoard() override;
    // What a test sets on the board before it enters the scene.
    virtual void PrepareBoard(RecordingBoard*) {}
    // The same board the fixture holds, typed so that tests reach the logs and switches without a
    // cast.
    RecordingBoard* rec = nullptr;
};

// The sizes the fixture's control pictures have.
struct ControlPicture {
    const char* name;
    uint32_t w, h;
};
// Declared without a length, so code that includes this header has to take the number of rows from
// the count below.
extern const ControlPicture kControlPictures[];
extern const size_t kControlPictureCount;

}  // namespace boardtest
