/*
 * Answers the system bar's questions and requests by passing them to the application object, whose
 * integer flags become bools on the way. The factories at the top give other panels hosts bound to
 * the same application. The plain forwarding methods use m_app untested, so they need a real
 * application. Where the connection, board, game data or main frame may be absent, the method
 * returns a neutral value or does nothing.
 */
#include "panels/sidebar/app_system_bar_host.h"

#include <cstring>

#include "app/core/app_notices.h"
#include "app/core/app_settings.h"
#include "app/core/game_app.h"
#include "app/core/kwzp_app.h"
#include "app/requests/game_connection.h"
#include "app/windows/frame_window.h"
#include "panels/advert/app_advert_bar_host.h"
#include "panels/lists/app_user_list_host.h"
#include "panels/lists/match_list_app_host.h"
#include "panels/safebox/app_safe_box_services.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "platform/screenshot.h"
#include "rules/gamedata/kwzp_game_data.h"

std::shared_ptr<UserListHost> AppSystemBarHost::MakeUserListHost() {
    // Each call makes a new host that the caller shares in owning; the application itself stays
    // owned elsewhere. The caller has to expect null.
    return m_app ? std::make_shared<AppUserListHost>(m_app) : nullptr;
}

std::shared_ptr<MatchListHost> AppSystemBarHost::MakeMatchListHost() {
    return m_app ? std::make_shared<AppMatchListHost>(m_app) : nullptr;
}

std::shared_ptr<AdvertBarHost> AppSystemBarHost::MakeAdvertBarHost() {
    return m_app ? std::make_shared<AppAdvertBarHost>(m_app) : nullptr;
}

std::shared_ptr<SafeBoxServices> AppSystemBarHost::MakeSafeBoxServices() {
    // Unlike the three factories above, this one makes its object even when m_app is null and
    // hands the null on.
    return std::make_shared<AppSafeBoxServices>(m_app);
}

bool AppSystemBarHost::IsMatchMode() { return m_app->IsMatchMode() != 0; }
bool AppSystemBarHost::IsRandomTableRoom() { return m_app->IsRandomTableRoom() != 0; }
bool AppSystemBarHost::IsLookOn() { return m_app->IsLookOn() != 0; }
bool AppSystemBarHost::IsOffline() { return m_app->IsOffline() != 0; }
bool AppSystemBarHost::CanTransferSilver() { return m_app->CanMoveSilverInGame() != 0; }
int AppSystemBarHost::GetChairCount() { return m_app->GetChairCount(); }
int AppSystemBarHost::GetMyUserId() { return m_app->GetUserId(); }
int AppSystemBarHost::GetMyChair() { return m_app->GetMyChair(); }
int AppSystemBarHost::GetTableNo() { return m_app->GetTableNo(); }
int AppSystemBarHost::GetGameId() { return m_app->GetGameId(); }
std::string AppSystemBarHost::GetAppName() { return m_app->GetAppName(); }
std::string AppSystemBarHost::GetRoomName() { return m_app->GetRoomName(); }
std::string AppSystemBarHost::GetServerName() { return m_app->GetServerName(); }
std::string AppSystemBarHost::GetUserName(int userId) { return m_app->GetUserName(userId); }
std::string AppSystemBarHost::GetDisplayName(int userId) { return m_app->GetDisplayName(userId); }
bool AppSystemBarHost::IsUserMember(int userId) { return m_app->IsUserMember(userId) != 0; }
bool AppSystemBarHost::IsUserHighlighted(int userId) { return m_app->IsUserHighlighted(userId) != 0; }

int AppSystemBarHost::GetUserGender(int userId) {
    // User id 0 is not looked up. It gives -1 like an unknown user, so callers must handle -1
    // besides the values a record holds.
    const GameUserRecord* user = userId ? m_app->FindUser(userId) : nullptr;
    return user ? user->value17 : -1;
}

float AppSystemBarHost::GetEffectVolume() {
    // Quick-phrase voices are effects: they follow the board's slider and switch.
    GameBoardServices* board = m_app->GetGameBoard();
    // Without a board there is no slider to follow, and 1.0 is used.
    return board ? board->GetEffectVolume() : 1.0f;
}

int AppSystemBarHost::GetUserIdAtChair(int chair) { return m_app->GetUserIdAtChair(chair); }

int AppSystemBarHost::GetBaseSilver() {
    CKwzpGameData* data = m_app->GetGameData();
    return data ? data->GetBaseSilver() : 0;
}

void AppSystemBarHost::ResetScoreHistory() { m_app->ResetScoreHistory(); }
uint32_t AppSystemBarHost::TickCount() { return plat::TickCount(); }

bool AppSystemBarHost::SendChat(const std::string& text) {
    CGameConnection* c = m_app->GetConnection();
    // True needs both a connection and a non-zero answer from it; a missing connection counts as
    // not sent.
    return c && c->SendChat(text) != 0;
}

void AppSystemBarHost::RequestPlayerDetail(int userId) {
    if (CGameConnection* c = m_app->GetConnection()) c->RequestPlayerDetail(userId);
}

void AppSystemBarHost::SendRechargeNotice(int kind) {
    // The notice exists only on CKwzpConnection. The cast yields null for another kind of
    // connection and for none at all, and then nothing is sent.
    if (auto* c = dynamic_cast<CKwzpConnection*>(m_app->GetConnection())) c->SendRechargeNotice(kind);
}

void AppSystemBarHost::OpenUrlInHall(const std::string& url) { m_app->OpenUrlInHall(url, 1); }
void AppSystemBarHost::OpenUrlInBrowser(const std::string& url) { m_app->OpenUrlInBrowser(url, 0); }

void AppSystemBarHost::OpenFolder(const std::string& folder) {
    // Without a display there is nowhere to show a folder, so no program is started.
    if (plat::CurrentDisplayKind() == plat::DisplayKind::Headless) return;
    const std::filesystem::path path = plat::MapPath(folder);
    // The path is passed as an argument of its own, so spaces in it need no quoting. A path that
    // maps to nothing opens nothing.
    if (!path.empty()) plat::StartProgram("xdg-open", {path.string()});
}

std::string AppSystemBarHost::GetComplaintSite() {
    char text[260] = {};
    // The default applies when the setting is absent. A longer value is limited by the 260-byte
    // buffer.
    plat::GetProfileString("ADVERT", "Complaint", "http://kefu.kwzp.example", text, sizeof text,
                           m_app->GetAppIniPath().c_str());
    std::string site = text;
    // Blanks around the address would end up in the link. A text of blanks alone becomes empty
    // here.
    TrimSpaces(site);
    return site;
}

void AppSystemBarHost::OpenComplaintPage(const std::string& url) {
    m_app->OpenPageOrSayWhyNot(url, kNoComplaintAddressText);
}

void AppSystemBarHost::OpenPayPage() { m_app->OpenPayPage(); }

void AppSystemBarHost::StartNoticeDownload() {
    if (auto* frame = dynamic_cast<CGameFrameWnd*>(m_app->GetMainFrame())) frame->StartNotifyDownload();
}

bool AppSystemBarHost::CaptureScreen(ScreenImage* out) {
    GameFrameServices* frame = m_app->GetMainFrame();
    if (!out || !frame) return false;
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> pixels = plat::ReadWindowPixels(frame->GetWindowId(), &w, &h);
    // The vector counts pixels, not bytes. The product is formed in size_t so that a large window
    // cannot overflow an int, and *out is not written until this test has passed.
    if (pixels.empty() || w <= 0 || h <= 0 || pixels.size() < static_cast<size_t>(w) * static_cast<size_t>(h))
        return false;
    // Blue, green, red, alpha per pixel, the top row first; a bitmap keeps its bottom row first.
    out->width = w;
    out->height = h;
    out->depth = 32;
    out->stride = w * 4;
    out->bits.resize(static_cast<size_t>(out->stride) * static_cast<size_t>(h));
    // For a 3 by 2 window the stride is 12 bytes: source row 0 goes to byte 12 and row 1 to byte
    // 0. The source offset counts pixels, the target offset bytes.
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(out->bits.data() + static_cast<size_t>(h - 1 - y) * static_cast<size_t>(out->stride),
                    pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w), static_cast<size_t>(out->stride));
    return true;
}
