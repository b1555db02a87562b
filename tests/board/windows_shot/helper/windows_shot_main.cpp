// Opens the game window on the sample table and writes one of the board's windows as a PNG:
// kwzp_board_windows_shot <result_win|result_draw|result_over_wins|settings|volume> <out.png> [skin folder].
// Exit code 0 on success; 9 when the win pictures show through the result window.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "app/core/game_app.h"
#include "board/kwzp_board.h"
#include "engine/core/aurelon_wnd.h"
#include "engine/graphics/resource_module.h"
#include "mainview/board_factory.h"
#include "mainview/kwzp_main_view.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/textcodec.h"
#include "png_writer.h"
#include "replay/game_replay.h"
#include "sample_result.h"
#include "support/shot_start.h"
#include "support/shot_view_host.h"

// LeakSanitizer looks this function up by name for its default options. With leak detection off, a
// leak report at exit cannot turn a good run's exit code into a failure.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

// One board object fills both fields of the returned parts, so the two pointers always name the
// same instance. The view argument is not used.
GameBoardParts MakeBoard(CGameMainView*) {
    auto* board = new CKwzpBoard(GetGameApp());
    return {board, board};
}

}  // namespace

int main(int argc, char** argv) {
    InstallReplayBoards();
    if (argc < 3) {
        std::fprintf(stderr, "usage: kwzp_board_windows_shot <result_win|result_draw|result_over_wins|settings|volume> "
                             "<out.png> [skin]\n");
        return 2;
    }
    const std::string kind = argv[1];
    const std::string skin = argc > 3 ? argv[3] : "";
    boardtest::BoardApp app;
    if (!shot::SeatSampleTable(app)) return 8;
    // The factory has to be in place before StartMainView, because the cast after it needs the
    // view's main game to be a CKwzpBoard; otherwise the program ends with 4.
    SetGameBoardFactory(MakeBoard);

    plat::SelectDisplay(plat::DisplayKind::Sdl);
    shot::ShotViewHost host(1024, 768);
    CAurelonWnd wnd;
    CKwzpMainView* view = shot::StartMainView(wnd, &host, app, 1024, 768, skin);
    if (!view) return 3;
    auto* board = dynamic_cast<CKwzpBoard*>(view->GetMainGame());
    if (!board) return 4;
    board->RestoreTable();
    shot::PumpMessages(200);
    bool windowChanged = false;
    if (kind == "result_over_wins") {
        // The result, then every seat's win picture: the window covers whatever of them reaches
        // under it, so its face looks as it does over the bare table.
        const std::vector<uint8_t> record = shot::SampleResultRecord(false);
        if (!app.GetGameData()->StoreResultRecord(record.data(), record.size())) return 5;
        board->ShowResult();
        shot::PumpMessages(800);
        int32_t w = 0, h = 0;
        // The reference picture: the result window is up, but no win picture has been asked for
        // yet. The second read comes after the same 800 ms of messages, so the two differ by what
        // ShowWinEffect added.
        const std::vector<uint32_t> bare = plat::ReadWindowPixels(wnd.GetWindow(), &w, &h);
        for (int seat = 0; seat < 4; ++seat) board->ShowWinEffect(seat);
        shot::PumpMessages(800);
        const std::vector<uint32_t> over = plat::ReadWindowPixels(wnd.GetWindow(), &w, &h);
        SceneEntity* window = board->m_resultBoard;
        // Two failed reads would both be empty and compare as equal, so an empty picture is an
        // error here, not a match.
        if (!window || bare.size() != over.size() || bare.empty()) return 10;
        // Inside the face's rounded, transparent rim.
        const int rim = 12;
        // The compared area is the window less the rim on each side, clamped to the picture. A
        // window at left 200 with width 600 gives x0 = 212 and x1 = 788, with x1 itself left out.
        const int x0 = std::max(0, static_cast<int>(window->GetLeft()) + rim);
        const int y0 = std::max(0, static_cast<int>(window->GetTop()) + rim);
        const int x1 = std::min(w, static_cast<int>(window->GetLeft() + window->GetWidth()) - rim);
        const int y1 = std::min(h, static_cast<int>(window->GetTop() + window->GetHeight()) - rim);
        // A window mostly outside the picture would leave too little to compare, so less than 100
        // pixels either way is an error.
        if (x1 - x0 < 100 || y1 - y0 < 100) return 11;
        // The break below leaves only the row; the flag in this condition ends the outer loop, so
        // one differing pixel is reported.
        for (int y = y0; y < y1 && !windowChanged; ++y)
            for (int x = x0; x < x1; ++x)
                if (bare[size_t(y) * w + x] != over[size_t(y) * w + x]) {
                    std::fprintf(stderr, "the result window is drawn over at %d,%d\n", x, y);
                    windowChanged = true;
                    break;
                }
    } else if (kind == "result_win" || kind == "result_draw") {
        const std::vector<uint8_t> record = shot::SampleResultRecord(kind == "result_draw");
        if (!app.GetGameData()->StoreResultRecord(record.data(), record.size())) return 5;
        board->ShowResult();
    } else if (kind == "settings") {
        board->ToggleSettingsBoard();
    } else if (kind == "volume") {
        board->SkillPanel().ShowControlPanel();
        board->Sound().OnVolumeClicked();
    }
    shot::PumpMessages(1500);
    // The PNG is written even when a difference was found, so the picture can be looked at. A
    // failed write returns its own code ahead of 9.
    if (const int failed = testutil::WriteWindowPng(wnd.GetWindow(), argv[2])) return failed;
    // _Exit runs no destructors and need not flush open streams, so they are flushed by hand
    // first.
    std::fflush(nullptr);
    std::_Exit(windowChanged ? 9 : 0);
}
