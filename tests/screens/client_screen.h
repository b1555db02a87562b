// The client's window built headless as its program builds it: the main view with its board and
// side panel over one application, with the generated skin, on the engine of the widget tests.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "board/board_fixture.h"
#include "board/kwzp_board.h"
#include "engine/widgets/widget_fixture.h"
#include "mainview/app_main_view_host.h"
#include "mainview/board_factory.h"
#include "mainview/kwzp_main_view.h"
#include "panels/sidebar/app_system_bar_host.h"
#include "panels/sidebar/kwzp_system_bar.h"
#include "replay/game_replay.h"
#include "support/shot_skin.h"
#include "support/shot_start.h"

class ClientScreenTest : public WidgetTest {
protected:
    void TearDown() override {
        SetGameBoardFactory(nullptr);
        SetSystemBarFactory(nullptr);
        SetReplayFileToOpen("");
        WidgetTest::TearDown();
        BarHost() = nullptr;
    }

    // The application with the sample table's players seated, for a window of w x h.
    void StartApp(int w, int h) {
        scene->SetViewCentre(w / 2, h / 2);
        scene->SetViewSize(w, h);
        paint->SetViewSize(w, h);
        shot::LoadSkin(resources, KWZP_SCREENS_SKIN_DIR);
        InstallReplayBoards();
        app = std::make_unique<boardtest::BoardApp>();
        viewHost = std::make_unique<AppMainViewHost>(app.get());
        barHost = std::make_unique<AppSystemBarHost>(app.get());
        BarHost() = barHost.get();
        ASSERT_TRUE(shot::SeatSampleTable(*app));
    }
    // The window on the application; with `restore`, the sample table mid-round.
    void OpenWindow(bool restore) {
        SetGameBoardFactory(&MakeBoard);
        SetSystemBarFactory(&MakeBar);
        view = new CKwzpMainView(viewHost.get());
        root->AddChild(view);
        view->Activate();
        app->view = view;
        viewHost->InstallBoxHooks();
        view->OnLayout();
        board = dynamic_cast<CKwzpBoard*>(view->GetMainGame());
        bar = dynamic_cast<CKwzpSystemBar*>(view->GetSubSystem());
        ASSERT_NE(board, nullptr);
        ASSERT_NE(bar, nullptr);
        if (restore) {
            board->RestoreTable();
            for (int chair = 0; chair < 4; ++chair) board->OnPlayerSeated(chair);
        }
        Run(500);
    }

    std::unique_ptr<boardtest::BoardApp> app;
    std::unique_ptr<AppMainViewHost> viewHost;
    std::unique_ptr<AppSystemBarHost> barHost;
    CKwzpMainView* view = nullptr;
    CKwzpBoard* board = nullptr;
    CKwzpSystemBar* bar = nullptr;

private:
    // The side panel's host of the window being built, as the client's program makes it.
    static AppSystemBarHost*& BarHost() {
        static AppSystemBarHost* host = nullptr;
        return host;
    }
    static GameBoardParts MakeBoard(CGameMainView*) {
        auto* b = new CKwzpBoard(GetGameApp());
        return {b, b};
    }
    static SystemBarParts MakeBar(CGameMainView*) {
        auto* b = new CKwzpSystemBar(BarHost());
        return {b, b};
    }
};
