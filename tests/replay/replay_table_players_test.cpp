// Players coming to and leaving the table during a recorded round: the replay tells them as the
// live table did (who came, to which table; who left), from the same notifications.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "platform/bytes.h"
#include "platform/textcodec.h"
#include "replay/game_replay.h"
#include "replay/recording_dispatch.h"
#include "replay_spies.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "support/temp_home.h"

namespace table_players {

namespace fs = std::filesystem;
using replaytest::Bytes;

constexpr int kOwnChair = 1;
constexpr int kTableNo = 4;
// Rooms whose seats may change while a round is played.
constexpr int32_t kSeatsDuringGame = 0x1000;

Bytes Words(size_t words, std::initializer_list<std::pair<size_t, int32_t>> set = {}) {
    Bytes b(4 * words, 0);
    for (const auto& [at, v] : set) plat::StoreLe32(b.data() + 4 * at, static_cast<uint32_t>(v));
    return b;
}

Bytes RoundStart() {
    using namespace kwzp_record;
    Bytes b(COMPACT_BYTES, 0);
    auto word = [&](int index, int32_t v) { plat::StoreLe32(b.data() + 4 * index, static_cast<uint32_t>(v)); };
    word(RI_ROUND, 1);
    word(RI_BASE_SCORE, 1);
    word(RI_STATUS, 0x100);
    word(RI_DISCARD_WAIT, 15);
    word(RI_CLAIM_WAIT, 8);
    word(RI_DEAL_START, 20);
    word(RI_HEAD_POSITION, 73);
    for (int w : {RI_JOKER1, RI_JOKER2, RI_JOKER_INDICATOR}) word(w, -1);
    for (int c = 0; c < 4; ++c) word(49 + c, c == 0 ? 14 : 13);
    for (int i = 0; i < 32; ++i) word(53 + i, i < 13 ? i : -1);
    for (int i = 0; i < 144; ++i) word(85 + i, -1);
    for (int c = 0; c < 4; ++c) word(237 + c, -1);
    word(241, -1);
    word(242, -1);
    for (int i = 0; i < 64; ++i) word(259 + i, -1);
    return b;
}

// 211011: a player's brief.
Bytes Entered(int userId, int chair, const char* name) {
    Bytes b(sizeof(GamePlayerBrief), 0);
    GamePlayerBrief brief{};
    brief.userId = userId;
    brief.table = kTableNo;
    brief.chair = chair;
    std::snprintf(brief.name, sizeof brief.name, "%s", name);
    std::memcpy(b.data(), &brief, sizeof brief);
    return b;
}

// 211010: user id, chair, table at word 7.
Bytes Left(int userId, int chair) { return Words(9, {{0, userId}, {1, chair}, {7, kTableNo}}); }

// The table events as the chat pane words them: the name the application finds for the record's
// user and the record's table.
class ChatView : public replaytest::ReplayView {
public:
    void OnPlayerEntered(const GameUserRecord& r) override {
        lines.push_back(GetGameApp()->GetDisplayName(r.userId) + " entered table " + std::to_string(r.table + 1));
    }
    void OnPlayerLeft(const GameUserRecord& r) override {
        lines.push_back(GetGameApp()->GetDisplayName(r.userId) + " left table " + std::to_string(r.table + 1));
    }
    std::vector<std::string> lines;
};

class TablePlayersReplay : public ::testing::Test, protected replaytest::BoardEngine {
protected:
    void SetUp() override { plat::SetClock(&clock); }
    void TearDown() override {
        Stop();
        plat::SetClock(nullptr);
    }
    void Start(bool replayMode) {
        app = std::make_unique<boardtest::BoardApp>();
        app->view = &view;
        app->LoadGameSettings();
        if (replayMode) {
            app->SetReplayMode(1);
        } else {
            app->Launch().userId = 1000 + kOwnChair;
            app->Launch().chair = kOwnChair;
            std::snprintf(app->Launch().title, sizeof app->Launch().title, "%s", "players");
            app->Room().type = kSeatsDuringGame;
            app->Table().tableNo = kTableNo;
            app->Table().seatCount = 4;
            for (int c = 0; c < 4; ++c) {
                GameUserRecord* seat = app->SeatRecord(c);
                seat->userId = 1000 + c;
                seat->table = kTableNo;
                seat->chair = c;
                std::snprintf(seat->name, sizeof seat->name, "p%d", c);
            }
        }
        ASSERT_TRUE(StartBoard(view));
    }
    void Stop() {
        view.board = nullptr;
        core.reset();
        app.reset();
    }
    void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            clock.Advance(10);
            core->Tick();
        }
    }
    void Live(uint32_t id, const Bytes& b) {
        RecordingNotifyDispatch dispatch(app.get(), app->GetNotifyDispatch());
        dispatch.OnNotify(id, b.data(), static_cast<uint32_t>(b.size()));
        dispatch.RecordLastNotify(id, b.data(), static_cast<uint32_t>(b.size()));
        Run(100);
    }
    std::vector<fs::path> Files() {
        std::vector<fs::path> out;
        const fs::path folder = home.Path() / "hall" / "replays" / "1001" / "players";
        if (fs::is_directory(folder))
            for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path());
        return out;
    }

    testutil::TempHome home{"kwzp-table-players"};
    plat::ManualClock clock{5000};
    ChatView view;
    std::unique_ptr<boardtest::BoardApp> app;
};

TEST_F(TablePlayersReplay, TheReplayTellsWhoCameAndLeftAsTheLiveTableDid) {
    Start(false);
    Live(211040, RoundStart());
    Run(12000);
    // Chair 2's player leaves, another takes the chair and leaves too.
    Live(211010, Left(1002, 2));
    Live(211011, Entered(2002, 2, "newcomer"));
    Live(211010, Left(2002, 2));
    Live(211080, Words(kwzp_record::RESULT_BASE_BYTES / 4));
    ASSERT_EQ(Files().size(), 1u);
    const std::vector<std::string> live = view.lines;
    ASSERT_EQ(live, (std::vector<std::string>{"p2 left table 5", "newcomer entered table 5", "newcomer left table 5"}));
    const std::string name = plat::Utf8ToGbk(Files()[0].filename().string());
    Stop();

    view.lines.clear();
    SetReplayFileToOpen(home.Text() + "hall/replays/1001/players/" + name);
    Start(true);
    Run(50);
    ASSERT_TRUE(replay->Image().IsLoaded());
    Run(12000);
    while (replay->GetRecordIndex() < replay->Image().RecordCount()) {
        replay->OnNextStep();
        Run(300);
    }
    EXPECT_EQ(view.lines, live);
}

}  // namespace table_players
