// Players coming to and leaving the table during a recorded round: the replay tells them as the
// live table did (who came, to which table; who left), from the same notifications.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "platform/bytes.h"
#include "platform/textcodec.h"
#include "replay/game_replay.h"
#include "replay_live_table.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace table_players {

using replaytest::Bytes;

constexpr int kTableNo = 4;
// Rooms whose seats may change while a round is played.
constexpr int32_t kSeatsDuringGame = 0x1000;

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
Bytes Left(int userId, int chair) { return replaytest::RecordWords(9, {{0, userId}, {1, chair}, {7, kTableNo}}); }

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

class TablePlayersReplay : public replaytest::LiveTable<boardtest::BoardApp, ChatView> {
protected:
    TablePlayersReplay() : LiveTable({"kwzp-table-players", "players", "players", kTableNo}) {}
    void SetUpLiveTable() override {
        app->Room().type = kSeatsDuringGame;
        for (int c = 0; c < 4; ++c) app->SeatRecord(c)->table = kTableNo;
    }
};

TEST_F(TablePlayersReplay, TheReplayTellsWhoCameAndLeftAsTheLiveTableDid) {
    Start(false);
    Live(211040, replaytest::RoundStart(1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    Run(12000);
    // Chair 2's player leaves, another takes the chair and leaves too.
    Live(211010, Left(1002, 2));
    Live(211011, Entered(2002, 2, "newcomer"));
    Live(211010, Left(2002, 2));
    Live(211080, replaytest::RecordWords(kwzp_record::RESULT_BASE_BYTES / 4));
    ASSERT_EQ(Files().size(), 1u);
    const std::vector<std::string> live = view.lines;
    ASSERT_EQ(live, (std::vector<std::string>{"p2 left table 5", "newcomer entered table 5", "newcomer left table 5"}));
    const std::string name = plat::Utf8ToGbk(Files()[0].filename().string());
    Stop();

    view.lines.clear();
    OpenReplay(FolderText() + name);
    ASSERT_TRUE(replay->Image().IsLoaded());
    Run(12000);
    StepToEnd();
    EXPECT_EQ(view.lines, live);
}

}  // namespace table_players
