// The game board's replay board: made when the application plays a replay, when the room asks
// for recordings, or when the player's setting records every round (on by default).
#include "app/core/kwzp_app.h"
#include "board/kwzp_board.h"
#include "app/core/replay_board.h"
#include "engine/core/visual_object.h"

namespace {

constexpr uint32_t kReplayMaxStepWaitOnBoard = 5000;

ReplayBoardServices* AsReplay(SceneEntity* e) { return dynamic_cast<ReplayBoardServices*>(e); }

}  // namespace

void CKwzpBoard::CreateReplayBoard() {
    CGameApp* app = GetGameApp();
    if (!app) return;
    auto* game = dynamic_cast<CKwzpApp*>(app);
    const bool recordSetting = game && game->Settings().recordReplays != 0;
    if (!recordSetting && !app->IsReplayRecordingOn() && !app->IsReplayMode()) return;
    // A replay opened from the command line takes its board from the file: a match round's file
    // has the match layout whatever mode the client started in.
    const ReplayBoardMaker& maker = GetReplayBoardMaker();
    const bool matchFile = app->IsReplayMode() && maker.pendingIsMatch && maker.pendingIsMatch(app->GetAppName());
    SceneEntity* replay = MakeReplayBoard(app->IsMatchMode() != 0 || matchFile);
    if (!replay) return;
    m_replayBoard = replay;
    replay->SetTopMost();
    replay->SetZ(10000.0);
    if (app->IsReplayMode())
        replay->Activate();
    else
        replay->Deactivate();
    replay->Refresh();
}

SceneEntity* CKwzpBoard::MakeReplayBoard(bool matchReplay) {
    const ReplayBoardMaker& maker = GetReplayBoardMaker();
    VisualObject* replay = maker.make ? maker.make(GetGameApp(), matchReplay) : nullptr;
    if (!replay) return nullptr;
    AddChild(replay);
    if (!replay->IsAttached()) {
        delete replay;
        return nullptr;
    }
    if (ReplayBoardServices* services = AsReplay(replay)) services->SetMaxStepWait(kReplayMaxStepWaitOnBoard);
    return replay;
}

const uint8_t* CKwzpBoard::GetReplayFileData(size_t* size) {
    ReplayBoardServices* replay = AsReplay(m_replayBoard);
    if (!replay) {
        *size = 0;
        return nullptr;
    }
    return replay->GetFileData(size);
}

const uint8_t* CKwzpBoard::GetReplayTableBlock(size_t* size) {
    ReplayBoardServices* replay = AsReplay(m_replayBoard);
    if (!replay) {
        *size = 0;
        return nullptr;
    }
    return replay->GetTableBlock(size);
}
