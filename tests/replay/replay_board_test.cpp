// The replay board in a headless engine: loading, stepping, timed playback, seeking, and the
// recorder writing a round that the board then plays back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "replay_spies.h"
#include "engine/widgets/button.h"
#include "engine/widgets/progress_bar.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/bytes.h"
#include "replay/game_replay.h"
#include "replay/recording_dispatch.h"
#include "support/replay_shot_file.h"
#include "support/temp_home.h"

namespace {

using replaytest::Bytes;
using replaytest::ReplayView;
using replaytest::Seen;
using replaytest::SpyDispatch;

// Hands the board a spy as its notify dispatcher, so replayed records are kept for comparison
// instead of reaching a game board.
class ReplayApp : public boardtest::BoardApp {
public:
    GameNotifyDispatch* GetNotifyDispatch() override { return &spy; }
    void EnterReplayMode() { SetReplayMode(1); }
    SpyDispatch spy;
};

// One record to write and later to expect: its time in milliseconds from the start, its id and its
// payload. The payloads differ in their fill byte, so a mix-up shows.
struct Rec {
    uint32_t time, id;
    Bytes data;
};

// Round start (with the snapshot after it), two records at once, one earlier than the one before,
// and a gap of 24.1 s.
const std::vector<Rec> kRecords = {
    {0, 211040, Bytes(8, 1)},   {0, 222170, Bytes(4, 2)},     {1500, 229160, Bytes(4, 3)},
    {900, 211200, Bytes(4, 4)}, {26000, 211080, Bytes(4, 5)},
};

// The defaults match the running game. Another appName makes a file that is refused, and minor 0
// one that loads with a warning.
Bytes TableFile(const char* appName = "kwzp", int minor = 1) {
    ReplayWriter w;
    shot::StartTableReplay(w, 2, appName, minor);
    for (const Rec& r : kRecords) w.AppendRecord(r.time, r.id, r.data.data(), static_cast<uint32_t>(r.data.size()));
    // A 12-byte header and 4 bytes of data: the id is at offset 4 and the data length at offset 8.
    // It is appended after the records, but playback delivers it right behind the first one.
    uint8_t snapshot[12 + 4] = {};
    plat::StoreLe32(snapshot + 4, 211160);
    plat::StoreLe32(snapshot + 8, 4);
    w.AppendSnapshot(snapshot, sizeof snapshot);
    return w.Finish(0, 0);
}

class ReplayBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the engine starts, so its timers run on the manual clock from the
        // beginning.
        plat::SetClock(&clock);
        app = std::make_unique<ReplayApp>();
        app->view = &view;
        core = std::make_unique<GameCore>();
        ASSERT_TRUE(boardtest::StartHeadlessEngine(core.get(), &resources, &scene, &paint));
        root = new LayoutObject;
        scene->AddObject(root, nullptr);
        replay = new CGameTableReplay(GetGameApp());
        scene->AddObject(replay, root);
        // Caps the pause between two records at 5 s, which the playback test relies on.
        replay->SetMaxStepWait(5000);
    }
    void TearDown() override {
        // The engine goes first, while the application its objects were created with still exists.
        // The clock is taken away last, before the fixture that holds it is gone.
        core.reset();
        app.reset();
        plat::SetClock(nullptr);
    }
    std::string Put(const std::string& name, const Bytes& bytes) {
        // Built from a range, so zero bytes in the replay do not end the string.
        home.Put(name, std::string(bytes.begin(), bytes.end()));
        return home.Text() + name;
    }
    void Load() {
        ASSERT_TRUE(replay->LoadFile(Put("a.lmrep", TableFile())));
        // Loading already dispatches the first record and the snapshot. They are dropped here, so
        // tests that call this count from the second record on.
        app->spy.seen.clear();
    }
    void Run(uint32_t ms) {
        // Advances in small steps with a tick after each, since one big jump would not show when a
        // timer fired. A time that is not a multiple of 10 is rounded up.
        for (uint32_t t = 0; t < ms; t += 10) {
            clock.Advance(10);
            core->Tick();
        }
    }
    void Send(uint32_t code, intptr_t p1 = 0) {
        // The event carries the board's own id and goes straight to its handler, as a button or
        // the progress bar would report to it.
        const ObjectEvent ev = MakeObjectEvent(replay->GetId(), code, p1, 0);
        replay->HandleEvent(&ev);
    }
    // A button that does not exist counts as disabled.
    bool Enabled(uint32_t code) { return replay->GetButton(code) && replay->GetButton(code)->IsInputEnabled(); }

    testutil::TempHome home{"kwzp-replay"};
    plat::ManualClock clock{5000};
    ReplayView view;
    std::unique_ptr<ReplayApp> app;
    std::unique_ptr<GameCore> core;
    ResourceModule* resources = nullptr;
    ObjectModule* scene = nullptr;
    boardtest::NullPaint* paint = nullptr;
    LayoutObject* root = nullptr;
    CGameTableReplay* replay = nullptr;
};

}  // namespace

TEST_F(ReplayBoardTest, LoadingSetsTheTableUpAndDispatchesTheFirstRecordWithItsSnapshot) {
    // Before a file is loaded only opening one is possible.
    EXPECT_FALSE(Enabled(UIE_REPLAY_PLAY));
    EXPECT_TRUE(Enabled(UIE_REPLAY_OPEN));
    ASSERT_TRUE(replay->LoadFile(Put("a.lmrep", TableFile())));
    EXPECT_EQ(app->IsReplayMode(), 1);
    EXPECT_EQ(app->IsOffline(), 1);
    EXPECT_EQ(app->GetUserId(), 1001);
    EXPECT_EQ(app->GetMyChair(), 2);
    EXPECT_EQ(app->Table().seatCount, 4);
    EXPECT_EQ(app->SeatRecord(3)->userId, 1003);
    EXPECT_STREQ(app->SeatRecord(3)->name, "player3");
    // The second id comes from the snapshot's header, not from a record.
    EXPECT_EQ(app->spy.Ids(), (std::vector<uint32_t>{211040, 211160}));
    // The index counts dispatched records and so names the next one. The snapshot is not counted:
    // two dispatches, index 1.
    EXPECT_EQ(replay->GetRecordIndex(), 1u);
    EXPECT_FALSE(replay->IsPlaying());
    EXPECT_TRUE(Enabled(UIE_REPLAY_PLAY));
    EXPECT_TRUE(Enabled(UIE_REPLAY_PREV));
    EXPECT_TRUE(Enabled(UIE_REPLAY_NEXT));
}

// A match round's file opened outside the match (kwzp --replay): the match players of its blocks
// become the seats, so the board knows the names and the user's own chair.
TEST_F(ReplayBoardTest, AMatchFileSeatsItsPlayersOutsideTheMatch) {
    ReplayWriter w;
    ReplayHeaderFields f;
    f.appName = "kwzp";
    f.major = 3;
    f.minor = 1;
    // User 1002 on chair 1 agrees with the second player block below, whose id is 1001 + 1.
    f.userId = 1002;
    f.chair = 1;
    f.matchName = "M";
    f.matchId = 7;
    w.Start(ReplayKind::Match, f);
    uint8_t table[252] = {};
    plat::StoreLe32(table + 4, 7);  // the match
    plat::StoreLe32(table + 8, 3);  // its table
    plat::StoreLe32(table + 12, 4);
    w.AppendTableBlock(table, sizeof table);
    for (int c = 0; c < 4; ++c) {
        // The id is at offset 0 and the name in a 32-byte field at offset 20; snprintf keeps
        // within it and ends it with a zero.
        uint8_t player[180] = {};
        plat::StoreLe32(player, static_cast<uint32_t>(1001 + c));
        std::snprintf(reinterpret_cast<char*>(player + 20), 32, "match%d", c);
        w.AppendPlayerBlock(player, sizeof player);
    }
    for (const Rec& r : kRecords) w.AppendRecord(r.time, r.id, r.data.data(), static_cast<uint32_t>(r.data.size()));
    auto* match = new CGameMatchReplay(GetGameApp());
    scene->AddObject(match, root);
    ASSERT_TRUE(match->LoadFile(Put("m.lmrep", w.Finish(0, 0))));
    // Playing a match file does not switch the application to match mode, so the seats checked
    // below have to come from the file's blocks.
    EXPECT_EQ(app->IsMatchMode(), 0);
    EXPECT_EQ(app->GetUserId(), 1002);
    EXPECT_EQ(app->GetMyChair(), 1);
    EXPECT_EQ(app->Table().seatCount, 4);
    for (int c = 0; c < 4; ++c) {
        ASSERT_NE(app->SeatRecord(c), nullptr);
        EXPECT_EQ(app->SeatRecord(c)->userId, 1001 + c);
        EXPECT_EQ(std::string(app->SeatRecord(c)->name), "match" + std::to_string(c));
    }
    EXPECT_EQ(app->spy.Ids().front(), 211040u);
}

TEST_F(ReplayBoardTest, NextStepDispatchesOneRecordAndStopsAtTheEnd) {
    Load();
    // Starts at 1 because loading dispatched record 0. The clock never advances: stepping ignores
    // the recorded times, even the long gap.
    for (uint32_t i = 1; i < kRecords.size(); ++i) {
        Send(UIE_REPLAY_NEXT);
        ASSERT_EQ(app->spy.seen.size(), i);
        EXPECT_EQ(app->spy.seen.back(), (Seen{kRecords[i].id, kRecords[i].data}));
    }
    EXPECT_FALSE(Enabled(UIE_REPLAY_NEXT));
    EXPECT_DOUBLE_EQ(replay->GetProgressBar()->GetValue(), 1.0);
    // At the end a further step dispatches nothing, and Step answers -1.
    replay->OnNextStep();
    EXPECT_EQ(app->spy.seen.size(), kRecords.size() - 1);
    EXPECT_EQ(replay->Step(), -1);
}

TEST_F(ReplayBoardTest, PlaybackKeepsTheRecordedTimingUpToTheLongestWait) {
    Load();
    replay->PlayStop();  // the second record has the first one's time: at once
    EXPECT_TRUE(replay->IsPlaying());
    EXPECT_EQ(app->spy.Ids(), (std::vector<uint32_t>{222170}));
    // A tick is now pending for the record at 1500 ms; 0 would mean that none is.
    EXPECT_NE(replay->GetPendingTick(), 0u);
    // The engine's timers run in steps of 20 ms.
    Run(1480);
    // 1480 ms have passed, 20 short of the third record.
    EXPECT_EQ(app->spy.seen.size(), 1u);
    // At 1500 ms the third; the fourth is earlier than it and follows in the same tick.
    Run(60);
    EXPECT_EQ(app->spy.Ids(), (std::vector<uint32_t>{222170, 229160, 211200}));
    // The 24.1 s gap is played as the board's longest wait, 5 s.
    Run(4960);
    // 1480 + 60 + 4960 = 6500 ms have passed. The last record is due 5 s after the tick at about
    // 1500 ms and is not out yet; the next 60 ms leave room for the timer's steps.
    EXPECT_EQ(app->spy.seen.size(), 3u);
    Run(60);
    EXPECT_EQ(app->spy.seen.size(), 4u);
    EXPECT_EQ(replay->GetPendingTick(), 0u);
    EXPECT_TRUE(replay->IsPlaying());  // ended: the next press only stops
    EXPECT_FALSE(Enabled(UIE_REPLAY_NEXT));
    replay->PlayStop();
    EXPECT_FALSE(replay->IsPlaying());
    EXPECT_EQ(app->spy.seen.size(), 4u);
}

TEST_F(ReplayBoardTest, StopCancelsThePendingTick) {
    Load();
    replay->PlayStop();
    replay->PlayStop();
    EXPECT_EQ(replay->GetPendingTick(), 0u);
    // Longer than the whole recording of 26 s, so a tick that survived the stop would have
    // dispatched more. The one record seen is the one the first press played at once.
    Run(30000);
    EXPECT_EQ(app->spy.seen.size(), 1u);
}

TEST_F(ReplayBoardTest, SeekingGoesBackOnlyWhenTheTargetIsNotAhead) {
    Load();
    struct Case {
        const char* name;
        uint32_t from;  // records dispatched before the seek
        uint32_t ms;
        uint32_t index;
        std::vector<uint32_t> ids;
    };
    // A seek dispatches records until it meets one whose time is not below the target. Target 1000
    // stops before the record at 1500, although the one behind it has 900: index 2. Target 1500
    // stops at the same place, as an equal time is not passed. Going back starts over from the
    // first record, so the snapshot is dispatched again too.
    const Case cases[] = {
        {"forward", 1, 13000, 4, {222170, 229160, 211200}},
        {"back to the start", 4, 1000, 2, {211040, 211160, 222170}},
        {"to the same time", 2, 1500, 2, {211040, 211160, 222170}},
        // After the last record the current time stands for the next one: back to the start.
        {"after the end, earlier", 5, 20000, 4, {211040, 211160, 222170, 229160, 211200}},
        {"after the end, later", 5, 30000, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the starting point. The spy is cleared afterwards, so the ids compared are those of
        // the timed seek alone.
        replay->SeekToRecord(c.from);
        ASSERT_EQ(replay->GetRecordIndex(), c.from);
        app->spy.seen.clear();
        replay->SeekToTime(c.ms);
        EXPECT_EQ(replay->GetRecordIndex(), c.index);
        EXPECT_EQ(app->spy.Ids(), c.ids);
    }
}

TEST_F(ReplayBoardTest, ReleasingTheBarSeeksToItsShareOfTheDuration) {
    Load();
    double half = 0.5;
    // The event carries a pointer to the bar's share, so the variable has to live through the
    // call. Half of the 26000 ms duration is 13000.
    Send(EVT_REPLAY_BAR_RELEASE, reinterpret_cast<intptr_t>(&half));
    // 13 s: every record before it, none at or after it.
    EXPECT_EQ(replay->GetRecordIndex(), 4u);
    // The time is that of the record dispatched last, 900, although the one before it had 1500.
    EXPECT_EQ(replay->GetCurrentTime(), 900u);
}

TEST_F(ReplayBoardTest, PreviousStepReplaysTheRecordsBeforeIt) {
    Load();
    replay->SeekToRecord(5);
    app->spy.seen.clear();
    // Records cannot be undone, so one step back from 5 starts over and dispatches the first four
    // records, with the snapshot after the first.
    replay->OnPreviousStep();
    EXPECT_EQ(replay->GetRecordIndex(), 4u);
    EXPECT_EQ(app->spy.Ids(), (std::vector<uint32_t>{211040, 211160, 222170, 229160, 211200}));
    replay->SetPreviousStepEnabled(false);
    // Refreshing the buttons must not switch this one back on, although a replay is loaded and
    // there are records to go back to.
    replay->UpdateButtons();
    EXPECT_FALSE(Enabled(UIE_REPLAY_PREV));
    replay->SetPreviousStepEnabled(true);
    EXPECT_TRUE(Enabled(UIE_REPLAY_PREV));
    // Reset stops and starts over at the first record.
    replay->PlayStop();
    replay->Reset();
    EXPECT_FALSE(replay->IsPlaying());
    EXPECT_EQ(replay->GetPendingTick(), 0u);
    EXPECT_EQ(replay->GetRecordIndex(), 1u);
}

TEST_F(ReplayBoardTest, RefusedFilesSayWhyAndKeepThePlayingReplay) {
    EXPECT_FALSE(replay->LoadFile(home.Text() + "missing.lmrep"));
    // A failed first load must not leave the application in replay mode.
    EXPECT_EQ(app->IsReplayMode(), 0);
    ASSERT_EQ(view.boxes.size(), 1u);  // its text: replay_open_test.cpp
    view.boxes.clear();

    Bytes damaged = TableFile();
    // Cuts three bytes off the end, so the file no longer holds all that was written.
    damaged.resize(damaged.size() - 3);
    EXPECT_FALSE(replay->LoadFile(Put("bad.lmrep", damaged)));
    EXPECT_EQ(app->IsReplayMode(), 0);
    EXPECT_FALSE(replay->Image().IsLoaded());
    EXPECT_FALSE(Enabled(UIE_REPLAY_PLAY));
    ASSERT_EQ(view.boxes.size(), 1u);
    // The spy joins the box's text and its other arguments with '|'; only the text is compared
    // here.
    EXPECT_EQ(view.boxes[0].substr(0, view.boxes[0].find('|')), "录像文件已损坏，无法播放!");

    Load();
    // Moves away from the position a fresh load would give, so index 3 after the refusal proves
    // that the old replay was kept and not reloaded.
    replay->SeekToRecord(3);
    view.boxes.clear();
    EXPECT_FALSE(replay->LoadFile(Put("other.lmrep", TableFile("zzmj"))));
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0], "游戏类型不符，请选择本游戏的Replay|10|0|");
    EXPECT_TRUE(replay->Image().IsLoaded());
    EXPECT_EQ(replay->GetRecordIndex(), 3u);

    // Another version warns and plays.
    view.boxes.clear();
    // The warning box does not stop the load: the call succeeds and the new replay stands at its
    // first record.
    EXPECT_TRUE(replay->LoadFile(Put("old.lmrep", TableFile("kwzp", 0))));
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0], "当前游戏版本:3,1，录像版本:3,0,可能出现无法预料的观看错误!|10|0|");
    EXPECT_EQ(replay->GetRecordIndex(), 1u);
}

TEST_F(ReplayBoardTest, TheOpenButtonChoosesAFileFromTheReplayFolder) {
    const std::string folder = GetHallDir() + "replays/";
    const Bytes file = TableFile();
    home.Put("hall/replays/a.lmrep", std::string(file.begin(), file.end()));
    // Stands in for the user's choice in the dialog. The folder the dialog was asked to show is
    // recorded and compared below.
    plat::ScriptFileChoices({"a.lmrep"});
    Send(UIE_REPLAY_OPEN);
    EXPECT_EQ(plat::TakeAskedFileFolders(), (std::vector<std::string>{folder}));
    EXPECT_TRUE(replay->Image().IsLoaded());
    EXPECT_EQ(app->IsReplayMode(), 1);
    // Cancelled: nothing changes.
    plat::ScriptFileChoices({""});
    replay->OpenFileDialog();
    EXPECT_TRUE(replay->Image().IsLoaded());
}

TEST(ReplayNames, OnlyTheSafeCharactersAreKept) {
    struct Case {
        std::string title;
        std::string name;
    };
    // Each refused byte becomes one underscore, so "../../" gives six. The result is limited to 48
    // bytes: after 47 letters a character of several bytes no longer fits and is dropped whole. An
    // empty title gets a fixed name, since the file needs one.
    const Case cases[] = {
        {"kwzp-3_1", "kwzp-3_1"},
        {"../../etc", "______etc"},
        {"a/b\\c:d*e", "a_b_c_d_e"},
        {"", "replay"},
        {"看牌", "看牌"},
        {"\xBF", "_"},      // a lead byte without its trail
        {"\x81/x", "__x"},  // a lead byte before a separator
        {std::string(60, 'a'), std::string(48, 'a')},
        {std::string(47, 'a') + "看", std::string(47, 'a')},  // never half a character
        // Pairs of lead and trail bytes that name no character: the path layer refuses them.
        {"看\xA2\xA0", "看__"},
        {"x\xA1\x40", "x__"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(SafeReplayName(c.title), c.name);
        // Whatever is kept, the path layer takes as a file name.
        EXPECT_FALSE(plat::MapPath("replays/" + SafeReplayName(c.title) + ".lmrep").empty());
    }
}

TEST(ReplayOption, TheCommandLineNamesOneFile) {
    // A marker value: refused arguments must leave the caller's path untouched.
    std::string path = "kept";
    EXPECT_TRUE(ParseReplayOption({"--replay", "/tmp/a.lmrep"}, &path));
    EXPECT_EQ(path, "/tmp/a.lmrep");
    path = "kept";
    // Only the option followed by one non-empty value is accepted. Refused are no arguments, a
    // missing value, an empty one, an extra argument, and two words that do not start with the
    // option.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"--replay"}, {"--replay", ""}, {"--replay", "a", "b"}, {"1|2|3", "x"}}) {
        EXPECT_FALSE(ParseReplayOption(args, &path));
        EXPECT_EQ(path, "kept");
    }
}
