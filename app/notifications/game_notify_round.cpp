// Round-play notifications: who started, the round's information, the moves, the ting marks, the
// win, the round's result and the whole table state after a reconnection.
#include "app/core/game_app.h"
#include "app/notifications/game_notify.h"
#include "app/core/kwzp_app.h"

namespace {

// Carries the course of a round from the payloads to the game data and the game board. The
// handlers that keep data store it first and call the board afterwards, because several board
// calls take no payload and have to find the new state elsewhere. OnRoundInfo sets the started
// flag and OnRoundResult clears it; the seat and player handlers test that flag. The single moves
// are not stored here: they go to the board as raw bytes and length.
constexpr int kQuickPhraseKinds = 4;

}  // namespace

// ---- round start ---------------------------------------------------------------------------------

void CMahjongNotify::MarkStarted(const NotifyPayload& p) {
    // The game data gets the whole payload before the chair is checked; the check below guards
    // only the board call.
    if (CKwzpGameData* data = GameData()) data->MarkChair(p.Data(), p.Length());
    NtfPlayerStartedHead head{};
    // The callers have made sure that the head is there. Read leaves its target untouched on a
    // short payload, hence the zeroed head.
    p.Read(head);
    const int chair = head.chair;
    if (ValidSeat(chair))
        if (GameBoardServices* board = Board()) board->OnPlayerStarted(chair);
}

void CMahjongNotify::OnPlayerStarted(const NotifyPayload& p) {
    if (!p.HasBytes(sizeof(NtfPlayerStartedHead))) return;
    MarkStarted(p);
}

void CKwzpNotify::OnPlayerStarted(const NotifyPayload& p) {
    if (!p.HasBytes(sizeof(NtfPlayerStartedHead))) return;
    // The chair is marked first, so a payload of 16 to 23 bytes, too short for a phrase, still
    // counts as a start.
    MarkStarted(p);
    NtfPlayerStarted started;
    if (!p.Read(started) || started.mark != kQuickPhraseMark) return;
    CKwzpGameData* data = GameData();
    // Phrases are played only while the round number is below the limit.
    if (!data || data->GetRoundNumber() >= kQuickPhraseRoundLimit) return;
    // The speaker is word 0 and the started chair word 3, so the two may differ and the speaker
    // needs a check of its own.
    const int speaker = started.head.speakerChair;
    const int kind = started.phraseKind;
    // Kinds 0 to 3 are valid; a kind of 4 is dropped without a sound.
    if (!ValidSeat(speaker) || kind < 0 || kind >= kQuickPhraseKinds) return;
    if (GameBoardServices* board = Board()) board->PlayQuickSpeakSound(speaker, kind);
}

// Also reached through OnTableInfoTail, with the bytes that follow the players of a table
// information.
void CKwzpNotify::OnRoundInfo(const NotifyPayload& p) {
    CGameApp* app = App();
    // Only a whole round block starts a round: anything else changes nothing.
    if (!app || p.Length() != kwzp_record::COMPACT_BYTES) return;
    app->SetGameStarted();
    // Stored before the board is called, since the board's OnRoundInfo gets no payload.
    if (CKwzpGameData* data = GameData()) data->StoreRoundInfo(p.Data(), p.Length());
    if (GameBoardServices* board = Board()) board->OnRoundInfo();
}

void CKwzpNotify::OnTableState(const NotifyPayload& p) {
    CGameApp* app = App();
    // A snapshot is whole or it is not one.
    if (!app || !p.HasBytes(kwzp_record::SNAPSHOT_BYTES)) return;
    GameBoardServices* board = Board();
    // The seats are emptied before the snapshot is stored, and the player boards are redrawn only
    // at the end.
    if (board) board->ResetSeats();
    // Exactly the snapshot's size is passed on, so extra bytes at the payload's end are left out.
    if (CKwzpGameData* data = GameData()) data->StoreTableSnapshot(p.Data(), kwzp_record::SNAPSHOT_BYTES);
    if (SystemBarServices* bar = Bar()) {
        // The bar has separate calls for match and ordinary tables; exactly one of them runs.
        if (app->IsMatchMode())
            bar->OnMatchTableSnapshot();
        else
            bar->OnTableSnapshot();
    }
    if (board) board->UpdatePlayerBoards();
}

// ---- moves ---------------------------------------------------------------------------------------

void CMahjongNotify::OnCardsThrown(const NotifyPayload& p) {
    // No length is checked in this handler or in the other plain forwards below, so the board must
    // compare the length with the layout before it reads a field.
    if (GameBoardServices* board = Board()) board->OnCardsThrown(p.Data(), p.Length());
}

void CMahjongNotify::OnCardCaught(const NotifyPayload& p) {
    if (GameBoardServices* board = Board()) board->OnCardCaught(p.Data(), p.Length());
}

void CMahjongNotify::OnClaimWait(const NotifyPayload& p) {
    if (GameBoardServices* board = Board()) board->OnClaimWait(p.Data(), p.Length());
}

void CMahjongNotify::OnPeng(const NotifyPayload& p) {
    if (GameBoardServices* board = Board()) board->OnPeng(p.Data(), p.Length());
}

void CMahjongNotify::OnChi(const NotifyPayload& p) {
    if (GameBoardServices* board = Board()) board->OnChi(p.Data(), p.Length());
}

void CMahjongNotify::OnGang(const NotifyPayload& p) {
    if (GameBoardServices* board = Board()) board->OnGang(p.Data(), p.Length());
}

void CMahjongNotify::OnPengLaid(const NotifyPayload& p) {
    if (GameBoardServices* board = Board()) board->OnPengLaid(p.Data(), p.Length());
}

void CMahjongNotify::OnChiLaid(const NotifyPayload& p) {
    if (GameBoardServices* board = Board()) board->OnChiLaid(p.Data(), p.Length());
}

void CMahjongNotify::OnHua(const NotifyPayload& p) {
    if (GameBoardServices* board = Board()) board->OnHua(p.Data(), p.Length());
}

void CMahjongNotify::OnGameMessageReply(const NotifyPayload& p) {
    if (GameBoardServices* board = Board()) board->OnGameMessageReply(p.Data(), p.Length());
}

void CMahjongNotify::OnTilesShown(const NotifyPayload& p) {
    if (GameBoardServices* board = Board()) board->OnTilesShown(p.Data(), p.Length());
}

void CMahjongNotify::OnGangLaid(uint32_t id, const NotifyPayload& p) {
    // The id goes along because a gang on a discard, a concealed one and an added one share a
    // record layout.
    if (GameBoardServices* board = Board()) board->OnGangLaid(id, p.Data(), p.Length());
}

void CKwzpNotify::OnGangLaid(uint32_t id, const NotifyPayload& p) {
    if (GameBoardServices* board = Board()) board->OnGangLaid(id, p.Data(), p.Length());
}

void CMahjongNotify::OnPlayerOffline(const NotifyPayload& p) {
    // Word 0 is the user id of the player gone offline.
    NtfOneWord offline;
    if (!p.Read(offline)) return;
    if (GameBoardServices* board = Board()) board->OnPlayerOffline(offline.value);
}

void CMahjongNotify::OnReadyReset() {
    CGameApp* app = App();
    // Ready marks are reset only between rounds; during a game the message is dropped.
    if (!app || app->IsGameStarted()) return;
    if (GameBoardServices* board = Board()) board->OnReadyReset();
}

// Accepts the notification and does nothing with it.
void CKwzpNotify::OnTableStream(const NotifyPayload&) {}

// ---- round end -----------------------------------------------------------------------------------

void CKwzpNotify::OnTingResult(const NotifyPayload& p) {
    if (GameBoardServices* board = Board()) board->OnTingResult(p.Data(), p.Length());
}

void CKwzpNotify::OnWin(const NotifyPayload& p) {
    if (GameBoardServices* board = Board()) board->OnWin(p.Data(), p.Length());
}

void CKwzpNotify::OnRoundResult(const NotifyPayload& p) {
    CGameApp* app = App();
    CKwzpGameData* data = GameData();
    // The result is taken whole or not at all: one the game data refuses changes nothing.
    if (!app || !data || !data->StoreResultRecord(p.Data(), p.Length())) return;
    // Cleared before the result is applied and shown, so whatever runs from here on sees the round
    // as over.
    app->ClearGameStarted();
    app->ApplyRoundResult(p.Data(), p.Length());
    // The board comes last, when both the game data and the application hold the result.
    if (GameBoardServices* board = Board()) board->OnGameResult(p.Data(), p.Length());
}
