// Replays are files players pass around: any word of the table block or of a player block, at the
// edges of its range, either gives a table the live client could have (numbers it accepts from the
// hall and the server) or refuses the file as damaged with the message; a file that opens plays to
// its end. The suite runs under the sanitisers, which stop at any overflow on the way.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "platform/bytes.h"
#include "replay/game_replay.h"
#include "replay_live_table.h"
#include "support/replay_shot_file.h"

namespace {

using replaytest::Bytes;

constexpr int32_t kEdges[] = {-1, 0, INT32_MAX, INT32_MIN};
constexpr int kFileUser = 1001, kFileChair = 1, kFileTable = 2, kFilePlayers = 4;

// A short round: its start, a chat line, its result.
void AppendRound(ReplayWriter& w) {
    const Bytes start = replaytest::RoundStart(1, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48});
    w.AppendRecord(0, 211040, start.data(), static_cast<uint32_t>(start.size()));
    const Bytes line(64, 0);
    w.AppendRecord(1000, 211200, line.data(), static_cast<uint32_t>(line.size()));
    const Bytes result(kwzp_record::RESULT_BASE_BYTES, 0);
    w.AppendRecord(2000, 211080, result.data(), static_cast<uint32_t>(result.size()));
}

// A four-player file of the layout, its blocks as the recorder writes them but for one word:
// `word` of the table block (player < 0) or of that player's block set to value.
Bytes EdgeFile(ReplayKind kind, int player, size_t word, int32_t value) {
    const ReplayLayout& L = LayoutOf(kind);
    ReplayHeaderFields f;
    f.appName = "kwzp";
    f.major = 3;
    f.minor = 1;
    f.userId = kFileUser;
    f.chair = kFileChair;
    f.matchName = "M";
    f.matchId = 7;
    ReplayWriter w;
    w.Start(kind, f);
    Bytes table(L.tableBlockBytes, 0);
    if (kind == ReplayKind::Table) {
        plat::StoreLe32(table.data() + 4, kFileTable);
        plat::StoreLe32(table.data() + 8, kFilePlayers);
    } else {
        plat::StoreLe32(table.data() + 4, 7);
        plat::StoreLe32(table.data() + 8, kFileTable);
        plat::StoreLe32(table.data() + 12, kFilePlayers);
    }
    if (player < 0) plat::StoreLe32(table.data() + 4 * word, static_cast<uint32_t>(value));
    w.AppendTableBlock(table.data(), table.size());
    for (int c = 0; c < kFilePlayers; ++c) {
        Bytes block(L.playerBlockBytes, 0);
        plat::StoreLe32(block.data(), static_cast<uint32_t>(1000 + c));
        if (kind == ReplayKind::Table) plat::StoreLe32(block.data() + kReplayPlayerChairAt, static_cast<uint32_t>(c));
        std::snprintf(reinterpret_cast<char*>(block.data() + (kind == ReplayKind::Table ? 28 : 20)), 32, "p%d", c);
        if (player == c) plat::StoreLe32(block.data() + 4 * word, static_cast<uint32_t>(value));
        w.AppendPlayerBlock(block.data(), block.size());
    }
    AppendRound(w);
    return w.Finish(0, 0);
}

class ReplayEdgeWords : public ::testing::Test, protected replaytest::BoardEngine {
protected:
    using BoardEngine::Run;  // not the test's own Run
    void SetUp() override { plat::SetClock(&clock); }
    void TearDown() override {
        view.board = nullptr;
        core.reset();
        app.reset();
        plat::SetClock(nullptr);
    }
    // A client in replay mode (match mode for a match file) with the board and its replay part.
    void Start(ReplayKind kind) {
        app = std::make_unique<boardtest::BoardApp>();
        app->view = &view;
        app->LoadGameSettings();
        app->SetMatchMode(kind == ReplayKind::Match ? 1 : 0);
        app->SetReplayMode(1);
        ASSERT_TRUE(StartBoard(view));
        ASSERT_NE(replay, nullptr);
    }
    // Opens the file; true when it plays, after stepping it to its end.
    bool OpenAndStep(const Bytes& file) {
        home.Put("edge.lmrep", std::string(file.begin(), file.end()));
        view.boxes.clear();
        if (!replay->LoadFile(home.Text() + "edge.lmrep")) return false;
        Run(50);
        while (replay->GetRecordIndex() < replay->Image().RecordCount()) {
            replay->OnNextStep();
            Run(300);
        }
        return true;
    }
    // Every case of the layout: each word of the table block and of player 2's block at each edge.
    void CheckEveryWord(ReplayKind kind) {
        Start(kind);
        if (HasFatalFailure()) return;
        const ReplayLayout& L = LayoutOf(kind);
        const std::string damaged = "录像文件已损坏，无法播放!";  // GBK, as the program writes it
        for (const int player : {-1, 2})
            for (size_t word = 0; word < (player < 0 ? L.tableBlockBytes : L.playerBlockBytes) / 4; ++word)
                for (const int32_t value : kEdges) {
                    SCOPED_TRACE((player < 0 ? "table block word " : "player block word ") + std::to_string(word) +
                                 " = " + std::to_string(value));
                    // A table number below 0 is no table: no round was recorded there.
                    const bool tableNo = player < 0 && 4 * word == L.tableNoAt;
                    const bool opened = OpenAndStep(EdgeFile(kind, player, word, value));
                    if (tableNo) {
                        EXPECT_EQ(opened, value >= 0);
                    }
                    if (!opened) {
                        ASSERT_FALSE(view.boxes.empty());
                        EXPECT_EQ(view.boxes.back().substr(0, damaged.size()), damaged);
                        continue;
                    }
                    EXPECT_EQ(replay->GetRecordIndex(), replay->Image().RecordCount());
                    EXPECT_EQ(app->GetUserId(), kFileUser);
                    EXPECT_EQ(app->GetMyChair(), kFileChair);
                    // The number the side bar then prints, counted from 1 in a wide type.
                    if (tableNo) {
                        EXPECT_EQ(app->GetTableNo(), value);
                    }
                    EXPECT_GE(app->Table().seatCount, 0);
                    EXPECT_LE(app->Table().seatCount, kSeatCount);
                    EXPECT_GE(app->GetChairCount(), 0);
                    for (int c = 0; c < kSeatCount; ++c) {
                        const GameUserRecord* seat = app->SeatRecord(c);
                        ASSERT_NE(seat, nullptr);
                        if (seat->userId == 0) continue;
                        EXPECT_GE(seat->chair, -1);
                        EXPECT_LT(seat->chair, kSeatCount);
                    }
                }
    }

    testutil::TempHome home{"kwzp-replay-edges"};
    replaytest::ReplayView view;
    std::unique_ptr<boardtest::BoardApp> app;
};

}  // namespace

TEST_F(ReplayEdgeWords, EveryWordOfATableFilesBlocksAtItsEdges) { CheckEveryWord(ReplayKind::Table); }

TEST_F(ReplayEdgeWords, EveryWordOfAMatchFilesBlocksAtItsEdges) { CheckEveryWord(ReplayKind::Match); }
