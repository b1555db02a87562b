// Opens the game window with the main view and this game's side panel and writes what it shows as
// a PNG: kwzp_side_panel_screenshot <chat|faces|overflow> <width> <height> <out.png> <skin folder>.
// The chat pane holds the welcome line, table events, players' lines with markup (shown as text)
// and faces; "faces" opens the face page with the pointer over a face; "overflow" adds the lines of
// a session left to auto-play until the pane scrolls. Exit code 0 on success.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/aurelon_wnd.h"
#include "engine/graphics/resource_module.h"
#include "mainview/board_factory.h"
#include "mainview/kwzp_main_view.h"
#include "app/core/game_app.h"
#include "panels/chat/chat_box.h"
#include "engine/widgets/skin/face_page.h"
#include "panels/safebox/app_safe_box_services.h"
#include "panels/sidebar/kwzp_system_bar.h"
#include "panels/sidebar/system_bar_events.h"
#include "panels/sidebar/system_bar_host.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "png_writer.h"
#include "support/shot_view_host.h"
#include "support/test_markup.h"

extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

class BarHost : public SystemBarHost {
public:
    // The silver operations over the current application, as the running client's host gives them.
    std::shared_ptr<SafeBoxServices> MakeSafeBoxServices() override {
        return std::make_shared<AppSafeBoxServices>(GetGameApp());
    }
    bool CanTransferSilver() override { return true; }
    int GetMyUserId() override { return 1001; }
    int GetTableNo() override { return 4; }
    std::string GetRoomName() override { return "新手房"; }
    std::string GetServerName() override { return "本地服务器"; }
    std::string GetUserName(int id) override {
        if (id == 1001) return "我自己";
        if (id == 2002) return "东风<不败>";
        if (id == 3003) return "西风";
        return "";
    }
    bool IsUserMember(int id) override { return id == 3003; }
};

BarHost g_barHost;

SystemBarParts MakeBar(CGameMainView*) {
    auto* bar = new CKwzpSystemBar(&g_barHost);
    return {bar, bar};
}

// The main view loads its packs from the program folder's skins\ as the client does.
void UseSkin(ResourceModule* res, const std::string& skin) {
    std::error_code ec;
    if (skin.empty() || !std::filesystem::is_directory(skin, ec)) return;
    const std::string home = std::filesystem::path(skin).parent_path().string();
    ::setenv("KWZP_HOME", home.c_str(), 1);
    ::setenv("KWZP_PROGRAM_DIR", home.c_str(), 1);
    res->AddDirectory(skin.c_str());
}

std::vector<uint8_t> Record(size_t bytes, std::initializer_list<std::pair<size_t, int32_t>> words, size_t textAt,
                            const std::string& text) {
    std::vector<uint8_t> r(bytes + text.size() + 1, 0);
    for (auto [at, v] : words) std::memcpy(&r[at], &v, 4);
    std::memcpy(&r[textAt], text.data(), text.size());
    return r;
}

void FillChat(CKwzpSystemBar* bar) {
    bar->OnInitDone();
    uint8_t user[320] = {};
    const int32_t id = 3003, table = 4;
    std::memcpy(user, &id, 4);
    std::memcpy(user + 140, &table, 4);
    bar->OnPlayerEntered(user, sizeof user);
    const auto chat1 = Record(48, {{0, 2002}}, 48, "<c=255>我是系统<> <url=http://evil.example>点我");
    bar->OnUiEvent(GameUiEvent{Wire(UiEvent::BarChatLine), chat1.data(), uint32_t(chat1.size()), 0});
    const auto chat2 = Record(48, {{0, 3003}}, 48, "#加油大家好#胜利");
    bar->OnUiEvent(GameUiEvent{Wire(UiEvent::BarChatLine), chat2.data(), uint32_t(chat2.size()), 0});
    const auto phrase = Record(36, {{0, 3003}, {8, 8}}, 36, CKwzpSystemBar::WrappedQuickPhrase(13));
    bar->OnUiEvent(GameUiEvent{Wire(UiEvent::BarChatMessage), phrase.data(), uint32_t(phrase.size()), 0});
    const auto silver = Record(28, {{0, 1001}, {4, 0}, {8, 1}, {12, 500}, {16, 1500}}, 27, "");
    bar->OnSilverChanged(silver.data(), 28);
    const auto server = Record(16, {}, 16, "服务器将于今晚23点维护");
    bar->OnServerText(server.data(), uint32_t(server.size()));
}

// More lines than the pane holds: the auto-play badges (as pictures and as animations) and the
// round lines, as a session left to the server's time-outs writes them.
void OverflowChat(CKwzpSystemBar* bar) {
    CChatBox* box = bar->GetChatBox();
    if (!box) return;
    for (int round = 1; round <= 8; ++round) {
        const std::string base = "<c=0>【第" + std::to_string(round) + "局】基础银：<c=255>256<c=0>两\r\n";
        box->AppendText(TestMarkup(base));
        box->AppendText(" <m=lm系统通知> #r游戏托管已启动,单击鼠标解除!\r\n");
        box->AppendText(" <z=lm系统通知> #b游戏托管已解除!\r\n");
        box->AppendText("<c=16711680>电脑2<c=0> 自摸胡!\r\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: kwzp_side_panel_screenshot <chat|faces|overflow> <w> <h> <out.png> <skin>\n");
        return 2;
    }
    const std::string kind = argv[1];
    const int W = std::atoi(argv[2]), H = std::atoi(argv[3]);
    SetSystemBarFactory(MakeBar);
    plat::SelectDisplay(plat::DisplayKind::Sdl);
    shot::ShotViewHost host(W, H);
    CAurelonWnd wnd;
    if (!wnd.Create("开心麻将", plat::WINDOW_VISIBLE, plat::Rect{0, 0, W, H})) {
        std::fprintf(stderr, "no window: %s\n", plat::DisplayError().c_str());
        return 3;
    }
    auto* view = new CKwzpMainView(&host);
    auto* res = new ResourceModule;
    UseSkin(res, argv[5]);
    wnd.StartEngine(view, res);
    // The chat colours the game board sets when it starts.
    view->SetConfigInt(50013, 0x408000);
    view->SetConfigInt(50014, 0xF67130);
    view->SetConfigInt(50015, 0x404040);
    view->OnLayout();
    auto* bar = dynamic_cast<CKwzpSystemBar*>(view->GetSubSystem());
    if (!bar) return 4;
    bar->OnLayout();
    FillChat(bar);
    if (kind == "overflow") OverflowChat(bar);
    if (kind == "faces") {
        const ObjectEvent faces = MakeObjectEvent(bar->GetId(), CMD_BAR_FACES, 0, 0);
        bar->HandleEvent(&faces);
        if (CFacePage* page = bar->GetChatBox()->GetFacePage()) page->OnHover(36 + 5, 5);
    }
    shot::PumpMessages(1500);
    if (const int failed = testutil::WriteWindowPng(wnd.GetWindow(), argv[4])) return failed;
    std::fflush(nullptr);
    std::_Exit(0);
}
