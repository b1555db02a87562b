/*
 * Answers the user list's questions and carries out its requests by forwarding them to the
 * application, or through it to the main view, the board and the connection. Those objects are
 * looked up again on every call and may be absent, so a call without one ends in a neutral answer:
 * null, false, 0, -1 or an empty string. The host keeps nothing but the application pointer, which
 * it does not own.
 */
#include "panels/lists/app_user_list_host.h"

#include "app/core/game_app.h"
#include "app/notifications/game_notify.h"
#include "app/notifications/notify_records.h"
#include "app/requests/game_connection.h"
#include "platform/display.h"

const GameUserRecord* AppUserListHost::SeatRecord(int chair) { return m_app ? m_app->SeatRecord(chair) : nullptr; }
const GameUserRecord* AppUserListHost::LookOnRecord(int slot) { return m_app ? m_app->LookOnRecord(slot) : nullptr; }
// Without an application the count is 4, not 0, so a loop over the chairs still runs and
// SeatRecord gives null for each of them.
int AppUserListHost::GetChairCount() { return m_app ? m_app->GetChairCount() : 4; }
int AppUserListHost::GetUserId() { return m_app ? m_app->GetUserId() : 0; }
int AppUserListHost::GetMyChair() { return m_app ? m_app->GetMyChair() : -1; }
bool AppUserListHost::IsLookOn() { return m_app && m_app->IsLookOn(); }
bool AppUserListHost::IsGameStarted() { return m_app && m_app->IsGameStarted(); }
bool AppUserListHost::IsRandomTableRoom() { return m_app && m_app->IsRandomTableRoom(); }
bool AppUserListHost::IsSilverRoom() { return m_app && m_app->IsSilverRoom(); }
// -1 stands for no chair, since 0 is a real one; the match list compares with -1 before it offers
// or makes a call.
int AppUserListHost::GetUserChair(int userId) { return m_app ? m_app->GetUserChair(userId) : -1; }
bool AppUserListHost::IsLookOnUser(int userId) { return m_app && m_app->IsLookOnUser(userId); }
std::string AppUserListHost::GetUserName(int userId) { return m_app ? m_app->GetUserName(userId) : std::string(); }
std::string AppUserListHost::GetUserNameAtChair(int chair) {
    return m_app ? m_app->GetUserNameAtChair(chair) : std::string();
}
uint32_t AppUserListHost::GetHeaderColour() { return m_app ? m_app->GetColorPlayerViewHeader() : 0; }
uint32_t AppUserListHost::GetTextColour() { return m_app ? m_app->GetColorPlayerViewText() : 0; }

std::string AppUserListHost::GetCharacterPicture(int characterId, int sizeKind) {
    MainViewServices* view = m_app ? m_app->GetMainView() : nullptr;
    return view ? view->GetCharacterPicture(characterId, sizeKind) : std::string();
}

void AppUserListHost::ShowPlayerInfo(int userId) {
    if (MainViewServices* view = m_app ? m_app->GetMainView() : nullptr) view->ShowPlayerInfo(userId, 1);
}

// The request goes out first, and the local call line is written only when the connection took it.
// A false result therefore means that nothing was sent and no line was shown.
bool AppUserListHost::CallPlayer(int userId, int chair) {
    CGameConnection* connection = m_app ? m_app->GetConnection() : nullptr;
    if (!connection || !connection->CallPlayer(userId)) return false;
    // The call line as a received call writes it: {caller, room, table, own chair, called, chair, 0 x 4}.
    const int32_t record[10] = {
        m_app->GetUserId(), m_app->GetRoomId(), m_app->GetTableNo(), m_app->GetMyChair(), userId, chair, 0, 0, 0, 0};
    // The handler gets the record as raw bytes, ten 32-bit words or 40 bytes, so their order and
    // width must stay as they are. Without a dispatcher the line is left out, but the call still
    // counts as made.
    if (CGameNotify* notify = m_app->GetNotifyDispatcher())
        notify->OnCall(NotifyPayload(reinterpret_cast<const uint8_t*>(record), sizeof record));
    return true;
}

bool AppUserListHost::HasLookOnAsk(int userId) {
    GameBoardServices* board = m_app ? m_app->GetGameBoard() : nullptr;
    return board && board->HasLookOnAsk(userId);
}

bool AppUserListHost::IsLookOnAllowed(int userId) {
    GameBoardServices* board = m_app ? m_app->GetGameBoard() : nullptr;
    return board && board->IsLookOnAllowed(userId);
}

bool AppUserListHost::AnswerLookOn(int userId, bool allow) {
    // The board answers as its box does, so both keep one record of the permission.
    GameBoardServices* board = m_app ? m_app->GetGameBoard() : nullptr;
    return board && board->AnswerLookOn(userId, allow ? 1 : 0);
}

bool AppUserListHost::CopyText(const std::string& text) { return plat::SetClipboardText(text); }
