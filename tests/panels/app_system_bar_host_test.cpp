// The running client's system bar host: quick-phrase voices play at the board's effect volume.
#include <gtest/gtest.h>

#include "app/core/board_services.h"
#include "app/core/kwzp_app.h"
#include "panels/sidebar/app_system_bar_host.h"

namespace {

class VolumeBoard : public GameBoardServices {
public:
    void OnInitDone() override {}
    void ClearTable() override {}
    void HideTableControls() override {}
    float GetEffectVolume() override { return volume; }
    float volume = 0.0f;
};

class BoardApp : public CKwzpApp {
public:
    GameBoardServices* GetGameBoard() override { return board; }
    GameBoardServices* board = nullptr;
};

TEST(AppSystemBarHost, EffectVolumeIsTheBoards) {
    BoardApp app;
    AppSystemBarHost host(&app);
    VolumeBoard board;
    app.board = &board;
    for (float v : {0.0f, 0.3f, 1.0f}) {
        board.volume = v;
        EXPECT_FLOAT_EQ(host.GetEffectVolume(), v);
    }
    // Before the board exists nothing plays through it; the full volume is the engine's own.
    app.board = nullptr;
    EXPECT_FLOAT_EQ(host.GetEffectVolume(), 1.0f);
}

}  // namespace
