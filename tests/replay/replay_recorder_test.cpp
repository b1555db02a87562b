// The recorder: a round's live notifications become a file in the replay folder, which the
// replay board of a client in replay mode plays back through the same dispatcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "replay_live_table.h"
#include "platform/bytes.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "replay/game_replay.h"
#include "board/hud/mahjong_player_board.h"
#include "engine/core/picture_entity.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace {

namespace fs = std::filesystem;
// The launch title "看牌 /../x" as a file name, and the name of a round saved at the clock's time.
const std::string kTitle = "看牌_____x";
const std::string kFileName = kTitle + "_2026年1月1日12时0分0秒.lmrep";
using replaytest::Bytes;
using replaytest::ReadFile;
using replaytest::RecordWords;
using replaytest::Seen;
using replaytest::SpyDispatch;

class RecApp : public boardtest::BoardApp {
public:
    RecApp() { spy.inner = &Notify(); }
    GameNotifyDispatch* GetNotifyDispatch() override { return &spy; }
    SpyDispatch spy;
};

class RecorderTest : public replaytest::LiveTable<RecApp> {
protected:
    // A client at table 8, own user 1001 at chair 1 (the seats with silver), its notifications
    // handed on at once.
    RecorderTest() : LiveTable({"kwzp-recorder", "看牌 /../x", kTitle, 8}) { settleMs = 0; }
    void SetUp() override {
        LiveTable::SetUp();
        Start(false);
    }
    void SetUpLiveTable() override {
        for (int c = 0; c < 4; ++c) app->SeatRecord(c)->silver = 500 + c;
    }

    // A round: its block, a chat line 1.2 s later, its result 1.8 s after that.
    const std::vector<Seen> kRound = {
        {211040, RecordWords(2340 / 4, {{1, 1}})},
        {211200, RecordWords(64 / 4, {{0, 1002}})},
        {211080, RecordWords(2276 / 4, {{0, 2}})},
    };
    void PlayRound() {
        Live(kRound[0].id, kRound[0].data);
        clock.Advance(1200);
        Live(kRound[1].id, kRound[1].data);
        clock.Advance(1800);
        Live(kRound[2].id, kRound[2].data);
    }
};

}  // namespace

TEST_F(RecorderTest, ARoundIsWrittenIntoTheUsersReplayFolder) {
    ASSERT_NE(replay, nullptr);
    EXPECT_FALSE(replay->IsActive());  // recording only: the bar stays hidden
    Live(211200, kRound[1].data);      // before the round: not recorded
    EXPECT_FALSE(replay->IsRecording());
    PlayRound();
    EXPECT_FALSE(replay->IsRecording());
    const std::vector<fs::path> files = Files();
    ASSERT_EQ(files.size(), 1u);
    // The title's unsafe characters are gone; the time is the clock's local time.
    EXPECT_EQ(files[0], plat::MapPath(FolderText() + kFileName));
    EXPECT_EQ(ReadFile(home.Path() / "hall" / "replays" / "1001" / "user.text"), Bytes({'p', '1'}));

    const Bytes file = ReadFile(files[0]);
    ReplayImage image;
    std::string error, warning;
    ASSERT_EQ(image.Load(ReplayKind::Table, file.data(), file.size(), "kwzp", 3, 1, &error, &warning),
              ReplayRefusal::None);
    EXPECT_EQ(image.UserId(), 1001);
    EXPECT_EQ(image.Chair(), 1);
    EXPECT_EQ(image.Duration(), 3000u);
    EXPECT_EQ(image.PlayerCount(), 4u);
    EXPECT_EQ(plat::LoadLe32(image.TableBlock() + 4), 8u);
    EXPECT_STREQ(reinterpret_cast<const char*>(image.PlayerBlock(2) + 28), "p2");
    EXPECT_EQ(plat::LoadLe32(image.PlayerBlock(3) + 76), 503u);
    ASSERT_EQ(image.RecordCount(), 3u);
    const uint32_t times[] = {0, 1200, 3000};
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ReplayRecordView r = image.Record(i);
        EXPECT_EQ(r.timeMs, times[i]);
        EXPECT_EQ((Seen{r.id, Bytes(r.data, r.data + r.length)}), kRound[i]);
    }
}

TEST_F(RecorderTest, ARoundWithoutItsResultIsKeptWhenTheNextOneStarts) {
    Live(kRound[0].id, kRound[0].data);
    Live(kRound[1].id, kRound[1].data);
    clock.SetNow(plat::LocalTime{2026, 1, 1, 12, 5, 0, 0, 4});
    Live(kRound[0].id, kRound[0].data);  // the first is saved now
    clock.SetNow(plat::LocalTime{2026, 1, 1, 12, 10, 0, 0, 4});
    Live(kRound[2].id, kRound[2].data);
    std::vector<fs::path> files = Files();
    ASSERT_EQ(files.size(), 2u);
    std::sort(files.begin(), files.end());
    const Bytes first = ReadFile(files[0]);
    ReplayImage image;
    std::string error, warning;
    ASSERT_EQ(image.Load(ReplayKind::Table, first.data(), first.size(), "kwzp", 3, 1, &error, &warning),
              ReplayRefusal::None);
    EXPECT_EQ(image.RecordCount(), 2u);
}

TEST_F(RecorderTest, NothingIsRecordedInReplayModeOrWithTheSettingOff) {
    app->SetReplayMode(1);
    PlayRound();
    EXPECT_TRUE(Files().empty());
    Stop();
    // Off in the settings: no replay board outside replay mode.
    {
        std::ofstream ini(home.Path() / "kwzp.ini");
        ini << "[GAMESET]\nRecordReplays=0\n";
    }
    Start(false);
    EXPECT_EQ(app->Settings().recordReplays, 0);
    EXPECT_EQ(board->GetReplayBoard(), nullptr);
    PlayRound();
    EXPECT_TRUE(Files().empty());
}

TEST_F(RecorderTest, ASaveThatCannotWriteSaysSo) {
    replay->StartRecording();
    replay->WriteTableBlock();
    replay->AppendRecord(211040, kRound[0].data.data(), 2340);
    // Without the write flag: the path, and no file.
    std::string path;
    EXPECT_TRUE(replay->Save(false, &path));
    EXPECT_FALSE(path.empty());
    EXPECT_TRUE(Files().empty());

    // A folder where the file should go.
    replay->StartRecording();
    replay->WriteTableBlock();
    fs::create_directories(plat::MapPath(FolderText() + kFileName));
    EXPECT_FALSE(replay->Save(true, &path));
    EXPECT_FALSE(replay->IsRecording());

    // A file where the user's folder should be.
    fs::remove_all(home.Path() / "hall" / "replays");
    fs::create_directories(home.Path() / "hall" / "replays");
    std::ofstream(home.Path() / "hall" / "replays" / "1001") << "x";
    replay->StartRecording();
    EXPECT_FALSE(replay->Save(true, &path));
    EXPECT_TRUE(path.empty());
}

TEST_F(RecorderTest, TheRecordedRoundPlaysBackInReplayMode) {
    PlayRound();
    ASSERT_EQ(Files().size(), 1u);
    const std::string path = FolderText() + kFileName;
    Stop();

    // kwzp --replay FILE: the board opens it once the table exists.
    SetReplayFileToOpen(path);
    Start(true);
    ASSERT_NE(replay, nullptr);
    EXPECT_TRUE(replay->IsActive());
    Run(50);
    ASSERT_TRUE(replay->Image().IsLoaded());
    EXPECT_EQ(app->GetUserId(), 1001);
    EXPECT_EQ(app->GetMyChair(), 1);
    EXPECT_STREQ(app->SeatRecord(2)->name, "p2");
    EXPECT_EQ(app->IsGameStarted(), 1);  // the round block was dispatched
    for (int i = 0; i < 5; ++i) replay->OnNextStep();
    EXPECT_EQ(app->spy.seen, kRound);
    EXPECT_EQ(app->IsGameStarted(), 0);  // and its result
    EXPECT_TRUE(TakeReplayFileToOpen().empty());
    // Playing back records nothing.
    EXPECT_FALSE(replay->IsRecording());
}

namespace {

// The table as a client that joins a running round finds it: round 3, chair 2 to play, the own
// chair 1 holding 13 tiles, one flower of chair 0 on the table.
Bytes MidRoundSnapshot() {
    using namespace kwzp_record;
    Bytes s(SNAPSHOT_BYTES, 0);
    auto word = [&](size_t byte, int32_t v) { plat::StoreLe32(s.data() + byte, static_cast<uint32_t>(v)); };
    word(4 * RI_ROUND, 3);
    word(4 * RI_DEALER, 2);
    word(4 * RI_CURRENT, 2);
    word(4 * RI_DISCARD_WAIT, 15);
    word(4 * RI_CLAIM_WAIT, 8);
    word(4 * RI_TIANJIAO_WAIT, 40);
    word(4 * RI_DEAL_START, 20);
    word(4 * RI_HEAD_POSITION, 80);
    for (int i = 0; i < 4; ++i) word(4 * (RI_DICE + i), i + 2);
    for (int w : {RI_JOKER1, RI_JOKER2, RI_JOKER_INDICATOR}) word(4 * static_cast<size_t>(w), -1);
    word(SN_TAIL_POSITION, -1);
    for (int c = 0; c < 4; ++c) {
        word(SN_WIN_TILES + 4 * c, -1);
        word(SN_HAND_COUNTS + 4 * c, 13);
        word(SN_FIRST_READY + 4 * c, c == 3);
        word(SN_CHAIR_MARKS + 4 * c, c == 3);
    }
    const int32_t hand[13] = {0, 9, 18, 4, 13, 22, 36, 45, 54, 72, 81, 108, 112};
    for (int i = 0; i < 32; ++i) word(SN_OWN_HAND + 4 * i, i < 13 ? hand[i] : -1);
    for (int i = 0; i < 36; ++i) word(SN_FLOWERS + 4 * (36 * 0 + i), i == 0 ? 136 : -1);
    word(SN_FLOWER_COUNTS, 1);
    for (int i = 0; i < 64; ++i) word(SN_KEEP_LIST + 4 * i, -1);
    return s;
}

int PresentTiles(CKwzpBoard* board, int seat) {
    int n = 0;
    for (int k = 0; k < 14; ++k)
        if (CKwzpCardLayer* t = board->Hand().HandTile(seat, k); t && t->m_present) ++n;
    return n;
}

}  // namespace

// How a client joining a running round gets its table: with the reply that seats it (stored
// before any notification), or as a notification after the arrangement that seats it (a match
// player back mid-round), the table before it empty.
enum class TableComes { WithTheReply, AsANotification };

class JoinedMidwayTest : public RecorderTest, public ::testing::WithParamInterface<TableComes> {};

INSTANTIATE_TEST_SUITE_P(Both, JoinedMidwayTest,
                         ::testing::Values(TableComes::WithTheReply, TableComes::AsANotification));

TEST_P(JoinedMidwayTest, ARoundJoinedMidwayPlaysBackFromTheTableAsItWas) {
    const Bytes snapshot = MidRoundSnapshot();
    app->SetGameStarted();  // as the reply or the arrangement that seats the client leaves it
    if (GetParam() == TableComes::WithTheReply)
        ASSERT_EQ(app->GetGameData()->StoreTableSnapshot(snapshot.data(), snapshot.size()), 1);
    else
        Live(211160, snapshot);
    const Seen caught{229160, RecordWords(6, {{0, 2}, {1, 50}, {2, 60}, {5, -1}})};
    Live(caught.id, caught.data);
    EXPECT_TRUE(replay->IsRecording());
    clock.Advance(700);
    Live(kRound[2].id, kRound[2].data);
    ASSERT_EQ(Files().size(), 1u);

    const Bytes file = ReadFile(Files()[0]);
    ReplayImage image;
    std::string error, warning;
    ASSERT_EQ(image.Load(ReplayKind::Table, file.data(), file.size(), "kwzp", 3, 1, &error, &warning),
              ReplayRefusal::None);
    ASSERT_EQ(image.RecordCount(), 3u);
    const ReplayRecordView start = image.Record(0);
    EXPECT_EQ(start.id, 211040u);
    EXPECT_EQ(start.timeMs, 0u);
    ASSERT_EQ(start.length, kwzp_record::COMPACT_BYTES);
    EXPECT_EQ((Seen{image.Record(1).id, Bytes(image.Record(1).data, image.Record(1).data + image.Record(1).length)}),
              caught);
    EXPECT_EQ(image.Record(2).id, 211080u);
    EXPECT_EQ(image.Duration(), 700u);
    // The table as it was when the client joined, after the last record.
    ASSERT_TRUE(image.HasSnapshot());
    const ReplayRecordView snap = image.Snapshot();
    EXPECT_EQ(snap.id, 211160u);
    EXPECT_EQ(Bytes(snap.data, snap.data + snap.length), snapshot);
    EXPECT_GE(snap.data, image.Record(2).data + image.Record(2).length);
    // The rebuilt round information, taken as the client takes a round's, changes nothing of it.
    CKwzpGameData check;
    ASSERT_EQ(check.StoreTableSnapshot(snapshot.data(), snapshot.size()), 1);
    ASSERT_EQ(check.StoreRoundInfo(start.data, start.length), 1);
    EXPECT_EQ(Bytes(check.GetTableSnapshot(), check.GetTableSnapshot() + snapshot.size()), snapshot);

    // Played back: the round's start, then the table at once; the dice of the start deal nothing.
    EXPECT_EQ(Files()[0], plat::MapPath(FolderText() + kFileName));
    Stop();
    OpenReplay(FolderText() + kFileName);
    ASSERT_TRUE(replay->Image().IsLoaded());
    ASSERT_GE(app->spy.seen.size(), 2u);
    EXPECT_EQ(app->spy.seen[0].id, 211040u);
    EXPECT_EQ(app->spy.seen[1], (Seen{211160, snapshot}));
    // The hands stand as the table had them, with chair 0's flower on its name board and the turn's
    // clock running.
    for (int seat = 0; seat < 4; ++seat) EXPECT_EQ(PresentTiles(board, seat), 13) << seat;
    auto* flowerPlate = dynamic_cast<CMahjongPlayerBoard*>(board->GetPlayerBoard(board->Seats().ChairToSeat(0)));
    ASSERT_NE(flowerPlate, nullptr);
    EXPECT_EQ(flowerPlate->GetFlowerCount(), 1);
    const int seconds = board->Clock().GetClockSeconds();
    EXPECT_GT(seconds, 0);
    EXPECT_LT(seconds, 40);
    Run(5000);
    // No deal after the dice of the round's start: no opening ting time (40 s) on the clock.
    EXPECT_LE(board->Clock().GetClockSeconds(), seconds);
    for (PictureEntity* die : board->m_dice) EXPECT_FALSE(die && die->IsActive());
    replay->OnNextStep();
    replay->OnNextStep();
    EXPECT_EQ(app->spy.seen.back().id, 211080u);
    EXPECT_EQ(app->IsGameStarted(), 0);
}

TEST_F(RecorderTest, ATitleWithPairsThePathRefusesIsStillRecorded) {
    // Lead and trail bytes that name no character, in the game's title.
    for (const char* title : {"看\xA2\xA0牌", "看\xA1\x40牌"}) {
        SCOPED_TRACE(title);
        fs::remove_all(home.Path() / "hall" / "replays");
        std::snprintf(app->Launch().title, sizeof app->Launch().title, "%s", title);
        PlayRound();
        size_t files = 0;
        for (const auto& e : fs::recursive_directory_iterator(home.Path() / "hall" / "replays" / "1001"))
            if (e.is_regular_file() && e.path().extension() == ".lmrep") ++files;
        EXPECT_EQ(files, 1u);
    }
}

TEST_F(RecorderTest, TheOpenButtonOfAReplayStartedOnAFileListsTheDataFoldersReplays) {
    PlayRound();
    clock.SetNow(plat::LocalTime{2026, 1, 1, 12, 5, 0, 0, 4});
    PlayRound();
    ASSERT_EQ(Files().size(), 2u);
    // The same round outside the data folder.
    fs::copy_file(Folder() / plat::MapPath(FolderText() + kFileName).filename(), home.Path() / "elsewhere.lmrep");
    Stop();
    for (const std::string& file : {FolderText() + kFileName, home.Text() + "elsewhere.lmrep"}) {
        SCOPED_TRACE(file);
        OpenReplay(file);
        ASSERT_TRUE(replay->Image().IsLoaded());
        plat::TakeAskedFileFolders();
        plat::ScriptFileChoices({""});
        replay->OpenFileDialog();
        EXPECT_EQ(plat::TakeAskedFileFolders(), (std::vector<std::string>{FolderText()}));
        Stop();
    }
}
