// The client's entry: the launch line is the first argument. The application object lives for the
// whole run; its start-up connects, checks the version and creates the game window, and the UI
// thread's message loop runs until the window closes. The program is where the screens meet the
// application: the game window gets the main view as its root, and the main view gets the board.
#include <sys/stat.h>

#include <memory>
#include <string>

#include "app/core/kwzp_app.h"
#include "client/ui_map.h"
#include "app/windows/frame_window.h"
#include "board/kwzp_board.h"
#include "engine/widgets/scene_prompts.h"
#include "mainview/app_main_view_host.h"
#include "mainview/board_factory.h"
#include "mainview/kwzp_main_view.h"
#include "panels/sidebar/app_system_bar_host.h"
#include "panels/sidebar/kwzp_system_bar.h"
#include "platform/msgloop.h"
#include "platform/shell.h"
#include "platform/startup_trace.h"
#include "replay/game_replay.h"
#include "replay/recording_dispatch.h"

namespace {

GameBoardParts MakeBoard(CGameMainView*) {
    auto* board = new CKwzpBoard(GetGameApp());  // the scene owns it once the view adds it
    return {board, board};
}

// The side panel "SubSystem" and its host, bound to the application.
SystemBarParts MakeSystemBar(CGameMainView*) {
    static AppSystemBarHost host(GetGameApp());
    auto* bar = new CKwzpSystemBar(&host);  // the scene owns it once the view adds it
    return {bar, bar};
}

class CKwzpClientApp : public CKwzpApp {
public:
    // Live notifications reach the round recorder after their handlers.
    GameNotifyDispatch* GetNotifyDispatch() override { return &m_recording; }
    // Without its skin the client does not start: its window would be empty.
    std::vector<std::string> SkinPacks() const override { return CKwzpMainView::SkinPacks(); }

protected:
    std::unique_ptr<GameFrameServices> MakeFrameWindow() override {
        std::unique_ptr<GameFrameServices> frame = CKwzpApp::MakeFrameWindow();
        auto* window = dynamic_cast<CGameFrameWnd*>(frame.get());
        if (!window) return frame;
        m_host = std::make_unique<AppMainViewHost>(this);
        m_host->InstallBoxHooks();
        auto* view = new CKwzpMainView(m_host.get());  // the engine owns the root from StartEngine on
        window->SetMainView(view);
        window->StartEngine(view);
        InstallUiMapWriter(view);
        return frame;
    }

private:
    std::unique_ptr<AppMainViewHost> m_host;
    RecordingNotifyDispatch m_recording{this, CKwzpApp::GetNotifyDispatch()};
};

}  // namespace

int main(int argc, char** argv) {
    plat::StartupTrace("main");
    ::umask(077);  // whatever the client writes is its user's alone
    plat::SetCommandLine(argc, argv);
    InstallScenePrompts();  // the scene objects' message boxes are widgets
    SetGameBoardFactory(&MakeBoard);
    SetSystemBarFactory(&MakeSystemBar);
    InstallReplayBoards();
    static CKwzpClientApp theApp;
    const auto& args = plat::CommandLineArgs();
    const std::string launchLine = args.empty() ? std::string() : args[0];
    // kwzp --replay FILE: plays the file without hall or server.
    std::string replayFile;
    if (ParseReplayOption(args, &replayFile)) {
        SetReplayFileToOpen(replayFile);
        theApp.SetReplayMode(1);
    }
    plat::EnsureMessageQueue();
    int exitCode = 1;
    plat::StartupTrace("app constructed");
    if (theApp.InitInstance(launchLine)) exitCode = plat::RunMessageLoop();
    theApp.ExitInstance();
    return exitCode;
}
