// The replay tests' stand-ins: a dispatcher that writes down every notification it is handed, a
// main view that reaches the board (the dispatcher's handlers and the recorder find it so), and a
// headless engine with the board in it, run on a manual clock.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/windows/frame_window.h"
#include "board/board_fixture.h"
#include "engine/core/input_module.h"
#include "platform/clock.h"
#include "replay/game_replay.h"
#include "support/shot_skin.h"

namespace replaytest {

using Bytes = std::vector<uint8_t>;

struct Seen {
    uint32_t id;
    Bytes data;
    bool operator==(const Seen&) const = default;
};

// Writes down every notification; passes it on to inner when one is set.
class SpyDispatch : public GameNotifyDispatch {
public:
    int OnNotify(uint32_t id, const uint8_t* data, uint32_t length) override {
        seen.push_back({id, Bytes(data, data + length)});
        return inner ? inner->OnNotify(id, data, length) : 1;
    }
    void RecordLastNotify(uint32_t id, const uint8_t* data, uint32_t length) override {
        if (inner) inner->RecordLastNotify(id, data, length);
    }
    std::vector<uint32_t> Ids() const {
        std::vector<uint32_t> out;
        for (const Seen& s : seen) out.push_back(s.id);
        return out;
    }
    GameNotifyDispatch* inner = nullptr;
    std::vector<Seen> seen;
};

class ReplayView : public boardtest::FakeView {
public:
    GameBoardServices* GetGameBoard() override { return board; }
    GameBoardServices* board = nullptr;
};

// A headless engine with the game board in it, and the board's replay part.
struct BoardEngine {
    // Starts the engine and adds a 1024x768 "MainGame" board that view reaches; false when the
    // engine did not start. Clickable: with the generated skin (the controls have their sizes and
    // places) and the input module, so that a test clicks as the window reports the mouse.
    bool StartBoard(ReplayView& view, bool clickable = false) {
        core = std::make_unique<GameCore>();
        if (!boardtest::StartHeadlessEngine(core.get(), &resources, &scene, &paint)) return false;
        if (clickable) {
            shot::LoadSkin(resources, KWZP_REPLAY_SKIN_DIR);
            input = new InputModule;
            if (core->LoadModule(input, true, true) != AURELON_RETURN_OK) return false;
        }
        root = new LayoutObject;
        scene->AddObject(root, nullptr);
        board = new CKwzpBoard(GetGameApp());
        board->SetName("MainGame");
        EntityRect rect{0, 0, 1024, 768};
        board->SetLayoutRect(&rect);
        view.board = board;
        scene->AddObject(board, root);
        replay = dynamic_cast<CGameReplay*>(board->GetReplayBoard());
        return true;
    }
    // Runs the engine for ms on the clock (a fixture makes it the platform's), 10 ms a tick.
    void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            clock.Advance(10);
            core->Tick();
        }
    }

    plat::ManualClock clock{5000};
    std::unique_ptr<GameCore> core;
    ResourceModule* resources = nullptr;
    ObjectModule* scene = nullptr;
    boardtest::NullPaint* paint = nullptr;
    InputModule* input = nullptr;
    LayoutObject* root = nullptr;
    CKwzpBoard* board = nullptr;
    CGameReplay* replay = nullptr;
};

// A board that plays back a recorded file from its start, as `kwzp --replay FILE` opens it, on
// the engine's manual clock.
class RecordedReplay : public ::testing::Test, protected BoardEngine {
protected:
    explicit RecordedReplay(std::string file, bool clickable = false)
        : m_file(std::move(file)), m_clickable(clickable) {}
    using BoardEngine::Run;  // not the test's own Run
    void SetUp() override {
        plat::SetClock(&clock);
        app = std::make_unique<boardtest::BoardApp>();
        app->view = &view;
        app->LoadGameSettings();
        app->SetReplayMode(1);
        SetReplayFileToOpen(m_file);
        ASSERT_TRUE(StartBoard(view, m_clickable));
    }
    void TearDown() override {
        view.board = nullptr;
        core.reset();
        app.reset();
        plat::SetClock(nullptr);
    }
    ReplayView view;
    std::unique_ptr<boardtest::BoardApp> app;

private:
    std::string m_file;
    bool m_clickable;
};

}  // namespace replaytest
