// A live client at a table whose round the recorder writes, then the same client in replay mode
// playing the file back: the fixture of the recorder tests, and the records they hand it.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/bytes.h"
#include "platform/files.h"
#include "replay/game_replay.h"
#include "replay/recording_dispatch.h"
#include "replay_spies.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "support/round_start_record.h"
#include "support/temp_home.h"

namespace replaytest {

// The own user of every live table, and its chair.
constexpr int kOwnUser = 1001, kOwnChair = 1;

inline void SetWord(Bytes& b, size_t index, int32_t v) {
    plat::StoreLe32(b.data() + 4 * index, static_cast<uint32_t>(v));
}

// A record of that many words, zero but the (index, value) pairs set.
inline Bytes RecordWords(size_t words, std::initializer_list<std::pair<size_t, int32_t>> set = {}) {
    Bytes b(4 * words, 0);
    for (const auto& [at, v] : set) SetWord(b, at, v);
    return b;
}

using roundrec::RoundStart;

inline Bytes ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The live table of a fixture: its home folder's prefix, the launch title, the folder the
// recorder makes of that title, and the table's number.
struct LiveTableSetup {
    const char* homePrefix;
    std::string title;
    std::string folder;
    int tableNo;
};

template <class App, class View = ReplayView>
class LiveTable : public ::testing::Test, protected BoardEngine {
protected:
    explicit LiveTable(LiveTableSetup s) : setup(std::move(s)), home(setup.homePrefix) {}
    using BoardEngine::Run;  // not the test's own Run

    void SetUp() override { plat::SetClock(&clock); }
    void TearDown() override {
        Stop();
        plat::SetClock(nullptr);
    }
    // A client at the table, the own user at its chair among players p0..p3 (users 1000..1003);
    // in replay mode one with nothing set.
    void Start(bool replayMode) {
        app = std::make_unique<App>();
        app->view = &view;
        app->LoadGameSettings();
        if (replayMode) {
            app->SetReplayMode(1);
        } else {
            app->Launch().userId = kOwnUser;
            app->Launch().chair = kOwnChair;
            std::snprintf(app->Launch().title, sizeof app->Launch().title, "%s", setup.title.c_str());
            app->Table().tableNo = setup.tableNo;
            app->Table().seatCount = 4;
            for (int c = 0; c < 4; ++c) {
                GameUserRecord* seat = app->SeatRecord(c);
                seat->userId = 1000 + c;
                seat->chair = c;
                std::snprintf(seat->name, sizeof seat->name, "p%d", c);
            }
            SetUpLiveTable();
        }
        ASSERT_TRUE(StartBoard(view));
    }
    // What a fixture's table has beyond that, set before the board starts.
    virtual void SetUpLiveTable() {}
    void Stop() {
        view.board = nullptr;
        core.reset();
        app.reset();
    }
    // As the game window hands a live notification on; the board then runs for settleMs.
    void Live(uint32_t id, const Bytes& b) {
        RecordingNotifyDispatch dispatch(app.get(), app->GetNotifyDispatch());
        dispatch.OnNotify(id, b.data(), static_cast<uint32_t>(b.size()));
        dispatch.RecordLastNotify(id, b.data(), static_cast<uint32_t>(b.size()));
        Run(settleMs);
    }
    // The recorder's folder for the own user and the title: the program's name (GBK), and the
    // disk's (what the platform maps it to).
    std::string FolderText() const { return home.Text() + "hall/replays/1001/" + setup.folder + "/"; }
    std::filesystem::path Folder() const { return plat::MapPath(FolderText()); }
    std::vector<std::filesystem::path> Files() const {
        std::vector<std::filesystem::path> out;
        if (std::filesystem::is_directory(Folder()))
            for (const auto& e : std::filesystem::directory_iterator(Folder())) out.push_back(e.path());
        return out;
    }
    // A client in replay mode on the file, as `kwzp --replay FILE` starts: the board opens it once
    // the engine has run.
    void OpenReplay(const std::string& path) {
        SetReplayFileToOpen(path);
        Start(true);
        if (!HasFatalFailure()) Run(50);
    }
    // Steps the replay through its last record, letting each step's animations end.
    void StepToEnd() {
        while (replay->GetRecordIndex() < replay->Image().RecordCount()) {
            replay->OnNextStep();
            Run(300);
        }
    }

    LiveTableSetup setup;
    testutil::TempHome home;
    View view;
    std::unique_ptr<App> app;
    uint32_t settleMs = 100;
};

}  // namespace replaytest
