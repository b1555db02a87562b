// The game board's replay board: made when the application plays a replay, when the room asks
// for recordings, or when the player's setting records every round (on by default).
#include <cstring>
#include <vector>

#include "app/core/kwzp_app.h"
#include "app/core/replay_board.h"
#include "app/notifications/notify_records.h"
#include "board/kwzp_board.h"
#include "engine/core/visual_object.h"
#include "platform/bytes.h"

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

namespace {

constexpr uint32_t kCardCaughtId = 229160;
constexpr size_t kCardCaughtWords = 8;

void SendOwnMove(SceneEntity* replayBoard, uint32_t id, const int32_t* words, size_t count) {
    ReplayBoardServices* replay = AsReplay(replayBoard);
    if (!replay) return;
    std::vector<uint8_t> bytes(4 * count);
    for (size_t i = 0; i < count; ++i) plat::StoreLe32(bytes.data() + 4 * i, static_cast<uint32_t>(words[i]));
    replay->RecordOwnMove(id, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

}  // namespace

void CKwzpBoard::RecordOwnMeld(uint32_t id, const int32_t* meld, int replacementTile, int replacementPosition) {
    // The words the others' record holds: owner, source, the claimed tile and the own tiles; the
    // request's identity words and the reply's words are not part of it.
    if (!Tiles().ValidTile(replacementTile) || replacementPosition < 0 || replacementPosition >= kWallEntries)
        replacementTile = replacementPosition = -1;
    NtfMeldLaid r{};
    r.owner = MyChair();
    r.source = meld[MP_SOURCE];
    r.claimed = meld[MP_CLAIMED];
    for (int i = 0; i < 3; ++i) r.own[i] = meld[MP_OWN + i];
    r.replacementTile = replacementTile;
    r.replacementPosition = replacementPosition;
    int32_t words[MP_WORDS];
    std::memcpy(words, &r, sizeof r);
    SendOwnMove(m_replayBoard, id, words, MP_WORDS);
}

void CKwzpBoard::RecordOwnDraw(int tile, int position) {
    // The board draws only a tile it knows from a place on the wall.
    if (!Tiles().ValidTile(tile) || position < 0 || position >= kWallEntries) return;
    NtfCardCaught r{};
    r.chair = MyChair();
    r.tile = tile;
    r.position = position;
    r.faceDownPosition = -1;
    int32_t words[kCardCaughtWords] = {};
    std::memcpy(words, &r, sizeof r);
    SendOwnMove(m_replayBoard, kCardCaughtId, words, kCardCaughtWords);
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
