/*
 * Answers the main view's questions and carries out its requests through the application, its game
 * connection and the platform layer. The connection, the main frame and the game data are fetched
 * anew at each call because they can be absent; a request then does nothing or reports Failed. The
 * application's integer flags are turned into bools on the way. The application is not owned and
 * must stay valid for as long as this host is used.
 */
#include "mainview/app_main_view_host.h"

#include <cstring>

#include "app/core/app_notices.h"
#include "app/core/game_app.h"
#include "app/core/hall_link.h"
#include "app/notifications/visit_data.h"
#include "app/requests/game_connection.h"
#include "engine/widgets/skin/system_message_box.h"
#include "mainview/match_app_host.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/ipc.h"
#include "platform/markup_text.h"
#include "platform/profile.h"
#include "rules/gamedata/kwzp_game_data.h"

// Returns 0 while there is no main frame, and the window calls below then pass that 0 to the
// platform.
uint32_t AppMainViewHost::Window() {
    GameFrameServices* frame = m_app->GetMainFrame();
    return frame ? frame->GetWindowId() : 0;
}

plat::Rect AppMainViewHost::GetWorkArea() { return plat::ScreenRect(); }
plat::Rect AppMainViewHost::GetWindowRect() { return plat::GetWindowRect(Window()); }
plat::Point AppMainViewHost::GetCursorPos() { return plat::GetCursorPos(); }

void AppMainViewHost::SetWindowPos(int x, int y, int width, int height) {
    // Moving also takes the window out of the topmost state.
    plat::SetTopMost(Window(), false);
    plat::MoveWindow(Window(), x, y, width, height);
}

void AppMainViewHost::FlashWindow() { plat::FlashWindow(Window()); }

void AppMainViewHost::Minimize() { plat::ShowWindow(Window(), plat::ShowCommand::Minimise); }

void AppMainViewHost::PostClose() {
    if (GameFrameServices* frame = m_app->GetMainFrame()) frame->PostClose();
}

bool AppMainViewHost::IsConnected() {
    // Having a connection object is not enough: it may still exist after the network is lost, and
    // a replay does not count as connected.
    return m_app->GetConnection() && !m_app->IsNetworkLost() && !m_app->IsReplayMode();
}
bool AppMainViewHost::IsLookOn() { return m_app->IsLookOn() != 0; }
bool AppMainViewHost::IsGameStarted() { return m_app->IsGameStarted() != 0; }
bool AppMainViewHost::IsMatchMode() { return m_app->IsMatchMode() != 0; }

MatchHost* AppMainViewHost::GetMatchHost() {
    // Later calls return the same object. This host owns it, so callers must not delete it or keep
    // it beyond the host's life.
    if (!m_matchHost && m_app) m_matchHost = std::make_unique<AppMatchHost>(m_app);
    return m_matchHost.get();
}
bool AppMainViewHost::IsMatchStarted() { return m_app->IsMatchStarted() != 0; }
bool AppMainViewHost::IsMatchFinished() { return m_app->IsMatchFinished() != 0; }
bool AppMainViewHost::IsOffline() { return m_app->IsOffline() != 0; }

bool AppMainViewHost::IsSilverRoom() {
    CKwzpGameData* data = m_app->GetGameData();
    // Without game data the answer is no.
    return data && data->IsSilverRoom();
}

bool AppMainViewHost::CanRequestForceQuit() { return m_app->NeedsForceQuit() != 0; }
bool AppMainViewHost::HasRoomOption4000() { return m_app->HasRoomOption4000() != 0; }
int AppMainViewHost::GetExitRequestCount() { return m_app->GetExitRequestCount(); }
uint32_t AppMainViewHost::GetExitRequestTick() { return m_app->GetExitRequestTick(); }

void AppMainViewHost::CountExitRequest(uint32_t tick) {
    // Without game data the request is not counted.
    if (CKwzpGameData* data = m_app->GetGameData()) data->CountExitRequest(tick);
}

uint32_t AppMainViewHost::TickCount() { return plat::TickCount(); }
std::string AppMainViewHost::GetGameTitle() { return m_app->GetGameTitle(); }
uint32_t AppMainViewHost::GetTitleTextColour() { return m_app->GetColorTitleText(); }

bool AppMainViewHost::FindUser(int userId, ExitRequestUser* out) {
    const GameUserRecord* user = m_app->FindUser(userId);
    if (!user) return false;
    // The name is a fixed array that may be filled to its end without a terminator, so the length
    // is bounded by the array size. For an unknown user nothing is written to out.
    out->name.assign(user->name, strnlen(user->name, sizeof user->name));
    out->character = user->character;
    return true;
}

std::string AppMainViewHost::GetCharacterDir(int character) { return m_app->GetCharacterDir(character); }

RequestOutcome AppMainViewHost::QueryGameRunning() {
    CGameConnection* c = m_app->GetConnection();
    if (!c) return RequestOutcome::Failed;
    const int state = c->QueryGameRunningState();
    // Three-way answer: -1 gives Failed, 0 gives No and 1 gives Yes. A missing connection is also
    // Failed, so callers can tell "not running" from "could not ask".
    return state < 0 ? RequestOutcome::Failed : state ? RequestOutcome::Yes : RequestOutcome::No;
}

RequestOutcome AppMainViewHost::LeaveGame(std::string* reason) {
    CGameConnection* c = m_app->GetConnection();
    if (!c) return RequestOutcome::Failed;
    std::string text;
    // A non-zero result is a refusal and its text the reason. The reason is left untouched on Yes
    // and when there is no connection, so the caller should pass in an empty string if it means to
    // show it.
    if (c->LeaveGame(text, m_app->GetUserId(), m_app->GetMyChair()) != 0) {
        *reason = text;
        return RequestOutcome::No;
    }
    // Allowed comes back without a text; a request without an answer keeps the send's error.
    if (!text.empty()) {
        *reason = text;
        return RequestOutcome::Failed;
    }
    return RequestOutcome::Yes;
}

void AppMainViewHost::AskExit(const std::string& reason) {
    // Dropped silently without a connection, as are the answer and the match requests below. The
    // caller gets no sign of it and has to check IsConnected if that matters.
    if (CGameConnection* c = m_app->GetConnection()) c->AskExit(reason);
}

void AppMainViewHost::AnswerExit(int requesterId, int agree) {
    if (CGameConnection* c = m_app->GetConnection()) c->AnswerExit(requesterId, agree);
}

void AppMainViewHost::MatchGiveUp() {
    if (CGameConnection* c = m_app->GetConnection()) c->MatchGiveUp();
}

void AppMainViewHost::MatchBeginDone() {
    if (CGameConnection* c = m_app->GetConnection()) c->MatchBeginDone();
}

void AppMainViewHost::MatchSignUp() {
    if (CGameConnection* c = m_app->GetConnection()) c->MatchSignUp();
}

void AppMainViewHost::EnterGame() { m_app->EnterGame(); }
// Sends the window id as an int, which is 0 while there is no main frame.
void AppMainViewHost::SendHallStatus() { m_app->SendHallStatus(static_cast<int>(Window())); }
void AppMainViewHost::StopCommThread() { m_app->StopCommThread(); }
void AppMainViewHost::AppendChatLine(const Markup& markup) { m_app->SendSystemBarEvent(markup); }
void AppMainViewHost::OpenUrlInBrowser(const std::string& url) { m_app->OpenUrlInBrowser(url, 0); }
void AppMainViewHost::OpenUrlInHall(const std::string& url) { m_app->OpenUrlInHall(url, 1); }
void AppMainViewHost::OpenPayPage() { m_app->OpenPayPage(); }
// GetShopUrl may come back empty, so the text for a missing address goes along with it.
void AppMainViewHost::OpenShopPage() { m_app->OpenPageOrSayWhyNot(GetShopUrl(), kNoShopAddressText); }

std::string AppMainViewHost::GetShopUrl() {
    // A missing entry reads as an empty string, which counts as no shop.
    const std::string host = plat::ReadProfileString("Web", "ShopHost", "", m_app->GetAppIniPath());
    // A host only: anything with a scheme, a path or blanks is not taken.
    if (host.empty() || host.find_first_of("/\\ \t?#@") != std::string::npos) return {};
    // A colon is not among the refused characters, so a host followed by a port passes; a full
    // address is caught by its slashes.
    return "http://" + host;
}

void AppMainViewHost::SendRechargeNotice(int kind) {
    // The cast gives null both for no connection and for one of another kind, and either way
    // nothing is sent.
    if (auto* c = dynamic_cast<CKwzpConnection*>(m_app->GetConnection())) c->SendRechargeNotice(kind);
}

void AppMainViewHost::InstallBoxHooks() {
    // The hooks are set on the box classes, not on one box, and outlast this call. The signer
    // holds the application pointer and the recharge handler holds this host, so both must live as
    // long as a box can call them.
    CGameApp* app = m_app;
    CSystemMessageBox::SetDefaultTitle(EscapeName(app->GetGameTitle()));  // the hall's text, on the title's one line
    CSystemMessageBox::SetLinkSigner([app](const std::string& url, int s) { return app->GetSignedUrl(url, s); });
    CKwzpMessageBox::SetRechargeHandler([this] {
        // The notice goes out before the pay page is opened.
        SendRechargeNotice(2);
        OpenPayPage();
    });
}

// ---- player card ----

bool AppMainViewHost::FindUserRecord(int userId, GameUserRecord* out) {
    // Copies the whole record, so the caller does not depend on how long the application keeps its
    // own.
    const GameUserRecord* user = m_app->FindUser(userId);
    if (!user || !out) return false;
    *out = *user;
    return true;
}

void AppMainViewHost::QueryPlayer(int userId) {
    // Only posts the question to the hall's window, with the game's remote window and the user id
    // as parameters. No answer comes back from this call.
    plat::PostToRemote(m_app->GetHallWnd(), WM_HALL_QUERY_PLAYER, m_app->GetGameRemoteWindow(),
                       static_cast<plat::LParam>(userId));
}

bool AppMainViewHost::IsRandomTableRoom() { return m_app->IsRandomTableRoom() != 0; }
int AppMainViewHost::GetUserId() { return m_app->GetUserId(); }
int AppMainViewHost::GetMyChair() { return m_app->GetMyChair(); }
int AppMainViewHost::GetUserChair(int userId) { return m_app->GetUserChair(userId); }

std::vector<int> AppMainViewHost::GetOtherSeatedUsers() {
    std::vector<int> users;
    // A chair number that matches no seat excludes nobody, so then everyone seated is returned.
    const int own = m_app->GetMyChair();
    for (int chair = 0; chair < m_app->TableChairs(); ++chair) {
        const int id = m_app->GetUserIdAtChair(chair);
        // Id 0 marks an empty chair. With ids 7, 0, 9, 4 on chairs 0 to 3 and own chair 2, the
        // result is 7, 4, in chair order.
        if (chair != own && id != 0) users.push_back(id);
    }
    return users;
}
