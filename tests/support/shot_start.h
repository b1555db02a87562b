// The start-up the screenshot programs share: the sample table's named players, and the game window
// with the main view as its root, its skin loaded and laid out once.
#pragma once
#include <cstdio>
#include <string>

#include "board/board_fixture.h"
#include "engine/core/aurelon_wnd.h"
#include "engine/graphics/resource_module.h"
#include "mainview/kwzp_main_view.h"
#include "platform/display.h"
#include "platform/textcodec.h"
#include "support/shot_skin.h"

namespace shot {

// The sample table with the own user at chair 1 and four named players (user ids 500 to 503);
// false when the game data refuse the table.
inline bool SeatSampleTable(boardtest::BoardApp& app) {
    app.Launch().chair = 1;
    if (!app.GetGameData()->StoreTableSnapshot(boardtest::SampleTable().bytes.data(), kwzp_record::SNAPSHOT_BYTES))
        return false;
    const char* names[4] = {"东风吹", "自己人", "南山客", "一二三四五六七八"};
    for (int c = 0; c < 4; ++c)
        if (GameUserRecord* r = app.SeatRecord(c)) {
            r->userId = 500 + c;
            r->character = 1;
            CopyFieldText(r->name, sizeof r->name, names[c]);
        }
    return true;
}

// Opens the window of width x height with the main view over `host` as the engine's root (the
// application's main view too); null, said on stderr, when there is no window.
inline CKwzpMainView* StartMainView(CAurelonWnd& wnd, MainViewHost* host, boardtest::BoardApp& app, int width,
                                    int height, const std::string& skin) {
    if (!wnd.Create("开心麻将", plat::WINDOW_VISIBLE, plat::Rect{0, 0, width, height})) {
        std::fprintf(stderr, "no window: %s\n", plat::DisplayError().c_str());
        return nullptr;
    }
    auto* view = new CKwzpMainView(host);
    app.view = view;
    auto* res = new ResourceModule;
    LoadSkin(res, skin);
    wnd.StartEngine(view, res);
    view->OnLayout();
    return view;
}

}  // namespace shot
