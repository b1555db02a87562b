// The board's frame layer (start-wait timer, replay board), the creation of its controls, its
// event dispatch, and the start of play and the table reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/notifications/visit_data.h"
#include "board/hud/kwzp_info_panel.h"
#include "board/recording_board.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/button.h"
#include "replay/replay_format.h"
#include "app/requests/game_connection.h"

namespace boardtest {
namespace {

// ---- the start-wait timer ----

class StartWaitTest : public RecordingBoardTest {
protected:
    // Byte 56 of the table record holds the limit in seconds. The cast keeps a negative value's
    // bits, so -5 is read back as -5.
    void SetLimit(int32_t roomType, int32_t seconds) {
        app->Room().type = roomType;
        plat::StoreLe32(app->GetTableRecord() + 56, static_cast<uint32_t>(seconds));
    }
};

// 0xC0 is both room bits: 0x40 or 0x80 alone leaves the constructor's -1 in place, and a further
// bit, as in 0xC2, changes nothing. The limit is loaded whatever its sign, but only one above 0
// starts a timer, so 0 and -5 are kept without an event pending.
TEST_F(StartWaitTest, LimitAndTimerNeedBothRoomBits) {
    struct Case {
        int32_t type, seconds;
        int32_t loaded;  // the member after loading
        bool timer;      // a timed event is pending after the start
    };
    const Case cases[] = {
        {0xC0, 30, 30, true}, {0x40, 30, -1, false}, {0x80, 30, -1, false}, {0x00, 30, -1, false},
        {0xC2, 1, 1, true},   {0xC0, 0, 0, false},   {0xC0, -5, -5, false},
    };
    for (const Case& c : cases) {
        SetLimit(c.type, c.seconds);
        rec->StopStartWaitTimer();
        rec->LoadStartWaitLimit();
        EXPECT_EQ(rec->GetStartWaitSeconds(), c.loaded) << std::hex << c.type << std::dec << " " << c.seconds;
        rec->StartStartWaitTimer();
        EXPECT_EQ(rec->GetStartWaitAction() != 0, c.timer) << std::hex << c.type << std::dec << " " << c.seconds;
        // Back to the constructor's state for the next case.
        rec->StopStartWaitTimer();
        // The -1 has to be loaded with both bits set, because without them LoadStartWaitLimit
        // leaves the old limit standing and it would leak into the next case.
        SetLimit(0xC0, -1);
        rec->LoadStartWaitLimit();
    }
}

// The action id tells the timers apart: a second start must give a new one. With the limit at 0 no
// new timer follows, so an id of 0 shows that the cancelling does not depend on the limit.
TEST_F(StartWaitTest, StartReplacesThePendingTimerAndStopClearsIt) {
    SetLimit(0xC0, 20);
    rec->LoadStartWaitLimit();
    rec->StartStartWaitTimer();
    const uint64_t first = rec->GetStartWaitAction();
    ASSERT_NE(first, 0u);
    rec->StartStartWaitTimer();
    EXPECT_NE(rec->GetStartWaitAction(), 0u);
    EXPECT_NE(rec->GetStartWaitAction(), first);
    // A limit of 0 still cancels the pending timer first.
    SetLimit(0xC0, 0);
    rec->LoadStartWaitLimit();
    rec->StartStartWaitTimer();
    EXPECT_EQ(rec->GetStartWaitAction(), 0u);
    rec->StopStartWaitTimer();  // nothing pending: nothing happens
    EXPECT_EQ(rec->GetStartWaitAction(), 0u);
}

TEST_F(StartWaitTest, LoadOutsideTheRoomKeepsTheMember) {
    SetLimit(0xC0, 12);
    rec->LoadStartWaitLimit();
    SetLimit(0x40, 99);
    rec->LoadStartWaitLimit();
    EXPECT_EQ(rec->GetStartWaitSeconds(), 12);
}

// ---- the request wrappers ----

class FakeConnection : public CGameConnection {
public:
    // Only words 0 and 30 are filled. 0x01020304 has four different bytes, so a wrong byte order
    // on the way to the application would give another number than 16909060.
    int GetDibaoConfig(std::string& error, int value, uint32_t out[kDibaoConfigWords]) override {
        error = "cfg";
        asked = value;
        out[0] = 0x01020304;
        out[30] = 77;
        return 10;
    }
    // Packs both arguments into one number: value 5 and kind 1 give 51, while swapped they would
    // give 15.
    int TakeDibao(std::string& error, int value, int kind, int& output) override {
        error = "take";
        asked = value * 10 + kind;
        output = 900;
        return 10;
    }
    int TakeSilverAward(std::string& error, int amount) override {
        asked = amount;
        error = "no award";
        return 0;
    }
    int asked = -1;
};

class WrapperApp : public BoardApp {
public:
    CGameConnection* GetConnection() override { return &fake; }
    // Each argument goes into one string, so a single comparison covers them all and their order.
    // The config arrives as bytes here, which puts word 30 at byte 120.
    void OnSubsidyConfig(int result, const std::string& error, int value, const uint8_t* config) override {
        outcome = std::to_string(result) + " " + error + " " + std::to_string(value) + " " +
                  std::to_string(plat::LoadLe32(config)) + " " + std::to_string(plat::LoadLe32(config + 120));
    }
    void OnSubsidyResult(int result, const std::string& error, int value, int destination, int amount) override {
        outcome = std::to_string(result) + " " + error + " " + std::to_string(value) + " " +
                  std::to_string(destination) + " " + std::to_string(amount);
    }
    FakeConnection fake;
    std::string outcome;
};

// The board asks the connection and hands the reply, together with the value it asked about, to
// the application. For the award the outcome string is not compared; the test only checks that the
// amount reached the connection.
TEST(BoardWrappers, OutcomesReachTheApplicationWithTheReply) {
    WrapperApp app;
    CKwzpBoard board(&app);  // not in a scene: the wrappers need only the application
    board.GetDibaoConfig(31);
    EXPECT_EQ(app.fake.asked, 31);
    EXPECT_EQ(app.outcome, "10 cfg 31 16909060 77");
    board.TakeDibao(5, 1);
    EXPECT_EQ(app.fake.asked, 51);
    EXPECT_EQ(app.outcome, "10 take 5 1 900");
    // A failed award shows the server's text in a box (no main view here: nothing to see).
    board.TakeSilverAward(12);
    EXPECT_EQ(app.fake.asked, 12);
}

// ---- the replay board ----

struct ReplayCase {
    int replay, match;
    int record;  // the RecordReplays setting
    int made;    // -1: no replay board
};

// The parameters are applied in PrepareBoard because the settings decide what the board creates;
// set after creation they would come too late.
class ReplayBoardTest : public RecordingBoardTest, public ::testing::WithParamInterface<ReplayCase> {
protected:
    void PrepareBoard(RecordingBoard* b) override {
        b->replayBoard = true;
        app->SetReplayMode(GetParam().replay);
        app->SetMatchMode(GetParam().match);
        app->Settings().recordReplays = GetParam().record;
    }
};

// A replay board is made when a replay runs or rounds are recorded, and the match flag picks kind
// 0 or 1. So {0, 0, 1} makes kind 0 and keeps it hidden, while {0, 1, 0} makes none: a match alone
// is no reason.
TEST_P(ReplayBoardTest, KindFollowsTheMatchMode) {
    EXPECT_EQ(rec->replayMade, GetParam().made);
    SceneEntity* replay = rec->GetReplayBoard();
    EXPECT_EQ(replay != nullptr, GetParam().made >= 0);
    if (replay) {
        EXPECT_EQ(replay->GetZ(), 10000.0);
        // Shown in replay mode only; while rounds are recorded it stays hidden.
        EXPECT_EQ(replay->IsActive() != 0, GetParam().replay != 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplayBoardTest,
                         ::testing::Values(ReplayCase{1, 0, 0, 0}, ReplayCase{1, 1, 0, 1}, ReplayCase{0, 0, 0, -1},
                                           ReplayCase{0, 1, 0, -1}, ReplayCase{0, 0, 1, 0}, ReplayCase{0, 1, 1, 1}),
                         [](const auto& info) {
                             // Google Test needs a different name for each case, built from
                             // letters and digits; {0, 1, 1, 1} becomes LiveMatchRecorded.
                             return std::string(info.param.replay ? "Replay" : "Live") +
                                    (info.param.match ? "Match" : "Table") + (info.param.record ? "Recorded" : "");
                         });

// ---- creation of the controls ----

using ControlsTest = RecordingBoardTest;

// A click reaches the board because the command names the board as its target, and the code then
// picks the operation in HandleEvent. The listed buttons are all made hidden; showing them is left
// to later steps.
TEST_F(ControlsTest, ButtonsCarryTheirEventsAndDepth) {
    struct Case {
        Button* button;
        uint32_t event;
    };
    const Case cases[] = {
        {rec->m_btnStartGame, 80001127},   {rec->m_btnAskCardView, 80001128},  {rec->m_btnGuo, 80001133},
        {rec->m_btnHu, 80001132},          {rec->m_btnGang, 80001131},         {rec->m_btnPeng, 80001130},
        {rec->m_btnChi, 80001129},         {rec->m_btnAutoPlay, 80001139},     {rec->m_btnVolume, 80001134},
        {rec->m_btnMusicSwitch, 80001135}, {rec->m_btnEffectSwitch, 80001136}, {rec->m_btnSort, 80001138},
        {rec->m_btnHideSkill, 80001140},   {rec->m_btnShowSkill, 80001141},    {rec->m_btnSubsidy, 80001187},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.button, nullptr) << c.event;
        EXPECT_EQ(c.button->GetCommand().code, c.event);
        EXPECT_EQ(c.button->GetCommand().target, rec->GetId());
        // The volume panel's switches lie on the panel, above the table's buttons.
        const bool onVolumePanel = c.button == rec->m_btnMusicSwitch || c.button == rec->m_btnEffectSwitch;
        EXPECT_EQ(c.button->SceneObject::GetZ(), onVolumePanel ? 10102.0 : 10000.0) << c.event;
        EXPECT_EQ(c.button->GetHandCursor(), 1);
        EXPECT_EQ(c.button->GetSound(1), "SndTouchButton");
        EXPECT_EQ(c.button->GetSound(2), "SndHitButton");
        EXPECT_FALSE(c.button->IsActive()) << c.event;
    }
}

TEST_F(ControlsTest, PanelsHoldTheirButtonsAndAreMadeOnce) {
    ASSERT_NE(rec->m_skillPanel, nullptr);
    ASSERT_NE(rec->m_volumePanel, nullptr);
    // One below the buttons' 10000, so that the panel lies behind the buttons it carries.
    EXPECT_EQ(rec->m_skillPanel->GetZ(), 9999.0);
    // The volume panel opens over the table's buttons (z 10000) in its corner, its sliders on it.
    EXPECT_EQ(rec->m_volumePanel->GetZ(), 10100.0);
    ASSERT_NE(rec->m_musicSlider, nullptr);
    EXPECT_GT(rec->m_musicSlider->GetZ(), rec->m_volumePanel->GetZ());
    EXPECT_EQ(rec->m_skillPanel->GetComponentFlags(rec->m_btnAutoPlay->GetId()), CF_FOLLOW_ALL);
    EXPECT_EQ(rec->m_skillPanel->GetComponentFlags(rec->m_btnHideSkill->GetId()), 0x3C0EBu);
    EXPECT_EQ(rec->m_volumePanel->GetComponentFlags(rec->m_btnMusicSwitch->GetId()), CF_FOLLOW_ALL);
    // Losing the focus is turned into an ordinary code, 80001149, which lies in the range that
    // goes to OnButtonCommand.
    ASSERT_NE(rec->m_volumePanel->FindEventBinding(EVT_FOCUS_LOST), nullptr);
    EXPECT_EQ(rec->m_volumePanel->FindEventBinding(EVT_FOCUS_LOST)->code, 80001149u);
    // The pointers are kept before CreateControlPanel runs again: the second call must leave both
    // panels alone, or the buttons already attached would sit on a panel that the board no longer
    // refers to.
    SurfaceEntity* skill = rec->m_skillPanel;
    SurfaceEntity* volume = rec->m_volumePanel;
    rec->SkillPanel().CreateControlPanel();
    EXPECT_EQ(rec->m_skillPanel, skill);
    EXPECT_EQ(rec->m_volumePanel, volume);
}

class NoVolumeButtonTest : public RecordingBoardTest {
protected:
    void PrepareBoard(RecordingBoard* b) override { b->noVolumeButton = true; }
};

// The volume panel and its slider hang on the volume button; the skill panel is made all the same.
TEST_F(NoVolumeButtonTest, NoVolumePanelWithoutTheVolumeButton) {
    EXPECT_EQ(rec->m_btnVolume, nullptr);
    EXPECT_EQ(rec->m_volumePanel, nullptr);
    EXPECT_EQ(rec->m_musicSlider, nullptr);
    EXPECT_NE(rec->m_skillPanel, nullptr);
}

class OwnChairTwoTest : public RecordingBoardTest {
protected:
    void PrepareBoard(RecordingBoard*) override { app->Launch().chair = 2; }
};

// The own chair lies at seat 3 and the others follow in turn: seat = (chair - own + 3) % 4, so
// with own chair 2, chair 3 gives 4 % 4 = 0. m_madeFor shows that the name board stored under a
// seat was also created for it.
TEST_F(OwnChairTwoTest, NameBoardsLandAtTheMappedSeats) {
    // Chair 2 at seat 3, chair 3 at seat 0, chair 1 at seat 2, chair 0 at seat 1.
    for (int seat = 0; seat < 4; ++seat) {
        FakePlate* plate = rec->Plate(seat);
        ASSERT_NE(plate, nullptr) << seat;
        EXPECT_EQ(plate->m_madeFor, seat);
        EXPECT_EQ(plate->log.front(), "Create(" + std::to_string(seat) + ")");
    }
}

class BadOwnChairTest : public RecordingBoardTest {
protected:
    void PrepareBoard(RecordingBoard*) override { app->Launch().chair = 7; }
};

// Seat 3 would belong to the own chair itself, and 7 is no chair of a table of four, so that seat
// stays empty and code reading it has to expect null.
TEST_F(BadOwnChairTest, AChairWithoutSeatGetsNoNameBoard) {
    // Own chair 7: only (7+1)%4 = 0 -> seat 0, 6%4 = 2 -> seat 2 and (7+2)%4 = 1 -> seat 1 map.
    int made = 0;
    for (int seat = 0; seat < 4; ++seat) made += rec->Plate(seat) != nullptr;
    EXPECT_EQ(made, 3);
    EXPECT_EQ(rec->Plate(3), nullptr);
}

TEST_F(ControlsTest, InfoPanelsAndSideControls) {
    // The cast is right only while the board makes a KwzpInfoPanel, since it is not checked at run
    // time.
    const auto& info = static_cast<KwzpInfoPanel&>(rec->InfoPanel());
    for (int seat = 0; seat < 4; ++seat) {
        ASSERT_NE(info.m_infoBacks[seat], nullptr);
        EXPECT_EQ(info.m_infoBacks[seat]->GetZ(), 10500.0);
        EXPECT_NE(info.m_infoNumbers[seat], nullptr);
        EXPECT_NE(rec->m_dice[seat], nullptr);
        EXPECT_EQ(rec->m_dice[seat]->GetZ(), 5000.0);
    }
    ASSERT_NE(rec->m_qr.background, nullptr);
    EXPECT_FALSE(rec->m_qr.background->IsActive()) << "the QR controls are made with the background hidden";
    EXPECT_EQ(rec->m_qr.background->GetZ(), 52001.0);
    ASSERT_NE(rec->m_joker.m_jokerInfoBack, nullptr);
    EXPECT_TRUE(rec->m_joker.m_jokerInfoBack->IsActive());
    ASSERT_NE(rec->m_joker.m_jokerInfoTile, nullptr);
    EXPECT_EQ(rec->m_joker.m_jokerInfoTile->GetSurfaceWidth(), 26);
    EXPECT_EQ(rec->m_joker.m_jokerInfoTile->GetSurfaceHeight(), 38);
    EXPECT_TRUE(rec->m_joker.m_jokerInfoBack->HasComponent(rec->m_joker.m_jokerInfoTile->GetId()));
    ASSERT_NE(rec->m_handTypePicture, nullptr);
    ASSERT_NE(rec->m_handTypePicture->FindEventBinding(EVT_CLICK), nullptr);
    EXPECT_EQ(rec->m_handTypePicture->FindEventBinding(EVT_CLICK)->code, 80001184u);
    ASSERT_NE(rec->Clock().ClockDigits(), nullptr);
    EXPECT_EQ(rec->Clock().ClockDigits()->SceneObject::GetZ(), 10500.0);
    EXPECT_NE(rec->Clock().ClockHand(), nullptr);
    EXPECT_NE(rec->m_sloganSurface, nullptr);
    EXPECT_NE(rec->HandSort().m_sortHandPicture, nullptr);
    EXPECT_EQ(rec->m_sloganSurface->GetSurfaceWidth(), 300);
    // The pool is whole.
    for (int i = 0; i < kTilePoolSize; ++i) EXPECT_NE(rec->Pool().At(i), nullptr);
}

// ---- event dispatch ----

struct DispatchCase {
    uint32_t code;
    intptr_t p1, p2;
    std::vector<std::string> log;
};

using DispatchTest = RecordingBoardTest;

// The seated, leaving and onlooker events carry the user's record, as the main view sends them.
GameUserRecord UserAt(int chair) {
    // The user id differs from the chair, so a log entry shows which of the two was used: 1003 is
    // a looker's id, 2 a seated player's chair.
    GameUserRecord r{};
    r.userId = 1000 + chair;
    r.chair = chair;
    return r;
}

// Codes 80001104 to 80001164 fall into four ranges without gaps, each with its handler; the
// neighbours 80001103 and 80001165 reach none. 80001143 is in the button range but gets a step of
// its own first, which is why its log has two entries.
TEST_F(DispatchTest, CodesReachTheirOperations) {
    // The events carry only the addresses of these records, so the records have to outlive the
    // loop.
    const GameUserRecord seated = UserAt(2), leaving = UserAt(1), looker = UserAt(3);
    const DispatchCase cases[] = {
        // The four ranges, at both ends.
        {80001104, 0, 0, {"OnPlayCommand(80001104)"}},
        {80001113, 0, 0, {"OnPlayCommand(80001113)"}},
        {80001114, 0, 0, {"OnHandTileEvent(80001114)"}},
        {80001126, 0, 0, {"OnHandTileEvent(80001126)"}},
        {80001127, 0, 0, {"OnButtonCommand(80001127)"}},
        {80001152, 0, 0, {"OnButtonCommand(80001152)"}},
        {80001153, 0, 0, {"OnTimedCommand(80001153)"}},
        {80001164, 0, 0, {"OnTimedCommand(80001164)"}},
        // Table events.
        {80000002, 0, 0, {"OnEliminationRound"}},
        {80000007, 41, 1, {"AnswerLookOn(41,1)"}},
        {80000011, 0, 0, {"OnTableEntered"}},
        {80000014, reinterpret_cast<intptr_t>(&seated), 0, {"OnPlayerSeated(2)"}},
        {80000015, reinterpret_cast<intptr_t>(&looker), 0, {"OnLookerEntered(1003)"}},
        {80000016, reinterpret_cast<intptr_t>(&leaving), 0, {"OnPlayerLeftTable(1)"}},
        {80000017, reinterpret_cast<intptr_t>(&looker), 0, {"OnLookerLeft(1003)"}},
        {80000017, 0, 0, {"OnLookerLeft(0)"}},
        {80000018, 0, 0, {"OnTableArranged"}},
        {80000053, 0, 0, {"HideClock"}},
        {80000083, 0, 0, {"ToggleSettingsBoard"}},
        {80000084, 0, 0, {"ApplyMusicSetting"}},
        {80000105, 0, 0, {"OnClockTick"}},
        {80000107, 0, 0, {"ResetForNewTable"}},
        // This game's codes, then the mahjong layer's handler (which knows none of them, except
        // the result window's OK, a button code).
        {80000066, 7, 0, {"OnLotteryInfo(7)"}},
        {80000067, 8, 0, {"OnLotteryInfoEx(8)"}},
        {80000068, 9, 0, {"OnLotteryResult(9)"}},
        {80001143, 0, 0, {"PrepareNextRound", "OnButtonCommand(80001143)"}},
        {80001169, 0, 0, {"OnChangeTableClicked"}},
        {80001176, 0, 0, {}},
        {80001178, 0, 0, {"ClearRevealedMarks"}},
        {80001179, 0, 0, {"DiscardTile(-1)"}},
        {80001180, 0, 0, {"DiscardTile(-1)"}},
        {80001181, 0, 0, {"ClearRevealedMarks", "DiscardTile(-1)"}},
        {80001185, 0, 0, {}},
        // The drawn-tile check with an empty drawn slot: nothing, not even the mahjong layer.
        {80001158, 0, 0, {}},
        // Unknown codes and the frame layer's codes change nothing.
        {80000001, 0, 0, {}},
        {80000063, 0, 0, {}},
        {80000102, 0, 0, {}},
        {80001103, 0, 0, {}},
        {80001165, 0, 0, {}},
        {80001196, 0, 0, {}},
        {19840330, 0, 0, {}},
        {0, 0, 0, {}},
    };
    for (const DispatchCase& c : cases) {
        rec->log.clear();
        const auto before = Scene();
        const ObjectEvent ev = MakeObjectEvent(rec->GetId(), c.code, c.p1, c.p2);
        EXPECT_EQ(rec->HandleEvent(&ev), 1u);
        EXPECT_EQ(rec->log, c.log) << c.code;
        // A code with an empty log must also leave the scene as it was, which catches a change
        // made without any recorded call. HandleEvent answers 1 even for a code it does not know.
        if (c.log.empty()) {
            EXPECT_EQ(Scene(), before) << c.code;
        }
    }
}

// The name boards are updated first; the one 19840325 message comes from the table's restore.
TEST_F(DispatchTest, PlayersEventSeatsTheBoardsAndRestores) {
    ASSERT_EQ(Store(SampleTable()), 1);
    rec->log.clear();
    const ObjectEvent ev = MakeObjectEvent(rec->GetId(), 80000012, 0, 0);
    rec->HandleEvent(&ev);
    EXPECT_EQ(rec->log.front(), "UpdatePlayerBoards");
    EXPECT_EQ(rec->gameMessages, std::vector<uint32_t>{19840325});
}

TEST_F(DispatchTest, PointerPressEndsAutoPlayOnlyWhenOn) {
    const ObjectEvent ev = MakeObjectEvent(rec->GetId(), 80000108, 0, 0);
    rec->log.clear();
    rec->m_autoPlay = 0;
    rec->HandleEvent(&ev);
    EXPECT_TRUE(rec->log.empty());
    // No input module: the pointer stands at (0, 0), over nothing, inside the board.
    rec->m_autoPlay = 1;
    rec->HandleEvent(&ev);
    EXPECT_EQ(rec->log, std::vector<std::string>{"ToggleAutoPlay"});
    // Outside the board's rectangle nothing happens.
    rec->log.clear();
    // The pointer at (0, 0) lies left of 10 and above 30. The log is cleared once more below, so
    // that anything the new rectangle itself leaves there does not count.
    EntityRect away{10, 30, 900, 700};
    rec->SetLayoutRect(&away);
    rec->log.clear();
    rec->HandleEvent(&ev);
    EXPECT_TRUE(rec->log.empty());
}

// All four marks are set for each chair first, so a 1 at the end was left alone and a 0 was
// cleared. SN_CHAIR_MARKS has to survive, as it belongs to the table and not to the round.
TEST_F(DispatchTest, ResultOkClearsTheRoundsDeclarationsButNotTheTablesTing) {
    Snapshot s = SampleTable();
    for (int c = 0; c < 4; ++c) {
        s.At(kwzp_record::SN_AUTO_DISCARD + 4 * c, 1);
        s.At(kwzp_record::SN_FIRST_READY + 4 * c, 1);
        s.At(kwzp_record::SN_SECOND_READY + 4 * c, 1);
        s.At(kwzp_record::SN_CHAIR_MARKS + 4 * c, 1);
    }
    ASSERT_EQ(Store(s), 1);
    const ObjectEvent ev = MakeObjectEvent(rec->GetId(), 80001143, 0, 0);
    rec->HandleEvent(&ev);
    const uint8_t* snap = app->GetGameData()->GetTableSnapshot();
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(plat::LoadLe32(snap + kwzp_record::SN_AUTO_DISCARD + 4 * c), 0u);
        EXPECT_EQ(plat::LoadLe32(snap + kwzp_record::SN_FIRST_READY + 4 * c), 0u);
        EXPECT_EQ(plat::LoadLe32(snap + kwzp_record::SN_SECOND_READY + 4 * c), 0u);
        EXPECT_EQ(plat::LoadLe32(snap + kwzp_record::SN_CHAIR_MARKS + 4 * c), 1u);
        EXPECT_TRUE(rec->Plate(c)->Has("HideTingMark")) << c;
    }
}

// The joker is tile 6, so tile 6 in the drawn slot plays the animation and tile 7 does not.
// RI_JOKER1 counts words and goes through Word; the SN_ offsets count bytes and go through At.
TEST_F(DispatchTest, DrawnJokerPlaysTheJokerAnimation) {
    Snapshot s = SampleTable();
    s.Word(kwzp_record::RI_JOKER1, 6);
    ASSERT_EQ(Store(s), 1);
    CKwzpCardLayer* t = rec->Hand().OwnHandSlot(0);
    ASSERT_NE(t, nullptr);
    const ObjectEvent ev = MakeObjectEvent(rec->GetId(), 80001158, 0, 0);
    struct Case {
        int tile;
        std::vector<std::string> log;
    };
    for (const Case& c : {Case{6, {"PlayJokerAnimation"}}, Case{7, {}}}) {
        t->m_tile = c.tile;
        rec->log.clear();
        rec->HandleEvent(&ev);
        EXPECT_EQ(rec->log, c.log) << c.tile;
    }
}

// The first code flips the background each time it comes; the second is sent while the background
// is shown and must hide it.
TEST_F(DispatchTest, QrBoardToggleAndClose) {
    ASSERT_NE(rec->m_qr.background, nullptr);
    // The QR controls are made with the background hidden.
    ASSERT_FALSE(rec->m_qr.background->IsActive());
    const ObjectEvent toggle = MakeObjectEvent(rec->GetId(), 80001166, 0, 0);
    rec->HandleEvent(&toggle);
    ASSERT_TRUE(rec->m_qr.background->IsActive());
    rec->HandleEvent(&toggle);
    EXPECT_FALSE(rec->m_qr.background->IsActive());
    rec->HandleEvent(&toggle);
    EXPECT_TRUE(rec->m_qr.background->IsActive());
    const ObjectEvent close = MakeObjectEvent(rec->GetId(), 80001167, 0, 0);
    rec->HandleEvent(&close);
    EXPECT_FALSE(rec->m_qr.background->IsActive());
}

// OnBoardEvent takes a code and one parameter without an ObjectEvent, and must end in the same
// operations as HandleEvent.
TEST_F(DispatchTest, ApplicationEventsTakeTheSameRoad) {
    rec->OnBoardEvent(80001169, 0);
    const GameUserRecord user = UserAt(3);
    rec->OnBoardEvent(80000014, reinterpret_cast<intptr_t>(&user));
    EXPECT_EQ(rec->log, (std::vector<std::string>{"OnChangeTableClicked", "OnPlayerSeated(3)"}));
}

TEST_F(DispatchTest, SubsidyButtonDuringARoundShowsTheBoxAndSendsNothing) {
    FakeView view;
    // The view lives on the stack, so the application has to forget it before the test ends; the
    // last line does that.
    app->view = &view;
    app->SetGameStarted();
    const ObjectEvent ev = MakeObjectEvent(rec->GetId(), 80001187, 0, 0);
    EXPECT_EQ(rec->HandleEvent(&ev), 1u);
    EXPECT_TRUE(rec->log.empty());
    EXPECT_EQ(view.boxes, std::vector<std::string>{"游戏正在进行中，不能领取补助金|5|52|ovf财神"});
    app->view = nullptr;
}

TEST_F(DispatchTest, SubsidyOfferNamesTheLimitTheAmountAndTheTimes) {
    FakeView view;
    app->view = &view;
    rec->Subsidy().m_subsidyLimit = 2000;
    rec->Subsidy().m_subsidyTimes = 3;
    // The amount comes with the event as its first parameter, 500; the 3 in the text comes from
    // m_subsidyTimes.
    const ObjectEvent ev = MakeObjectEvent(rec->GetId(), 80001193, 500, 0);
    rec->HandleEvent(&ev);
    EXPECT_EQ(view.boxes, std::vector<std::string>{"你的银两少于1000两，系统送你500两，每天限送3次。|10|52|ovf财神"});
    app->view = nullptr;
}

// With fit at 0 the view reports that there is no room. The QR background still opens, but the
// button is hidden although it was active before.
TEST_F(DispatchTest, QrToggleKeepsTheButtonHiddenWhenTheWindowIsSmall) {
    FakeView view;
    view.fit = 0;
    app->view = &view;
    rec->m_qr.background->Deactivate();
    auto* button = rec->CreateButton("btn_Guo_big", 80001166, nullptr, 1, 0, 0);
    rec->m_qr.toggle = button;
    button->Activate();
    const ObjectEvent toggle = MakeObjectEvent(rec->GetId(), 80001166, 0, 0);
    rec->HandleEvent(&toggle);
    EXPECT_TRUE(rec->m_qr.background->IsActive());
    EXPECT_FALSE(button->IsActive());
    app->view = nullptr;
}

// ---- start of play and table reset ----

using StartTest = RecordingBoardTest;

// Flags lie one word per chair, so chair 2 is at byte 8. 0x08 gives SetOffline and 0x10 gives
// SetAutoPlay on the plate of the chair's seat; a first ready shows the outer ting mark, a second
// ready the dance badge.
TEST_F(StartTest, PlayerRestoreSendsTheRebuildMessageAndShowsTheSubsidyButton) {
    Snapshot s = SampleTable();
    // Chair 0 offline, chair 2 on auto-play, the own chair (1) offline: its own mark is not shown.
    s.At(kwzp_record::SN_CHAIR_FLAGS + 0, 0x08);
    s.At(kwzp_record::SN_CHAIR_FLAGS + 8, 0x10);
    s.At(kwzp_record::SN_CHAIR_FLAGS + 4, 0x20);
    s.At(kwzp_record::SN_FIRST_READY + 4 * 0, 1);
    s.At(kwzp_record::SN_SECOND_READY + 4 * 2, 1);
    // Chair 3's second ready is cleared so that only the first ready from the sample is left to
    // show.
    s.At(kwzp_record::SN_SECOND_READY + 4 * 3, 0);
    ASSERT_EQ(Store(s), 1);
    rec->RestoreTable();
    EXPECT_EQ(rec->gameMessages, std::vector<uint32_t>{19840325});
    ASSERT_NE(rec->m_btnSubsidy, nullptr);
    EXPECT_TRUE(rec->m_btnSubsidy->IsActive());
    // Own chair 1: chair 0 at seat 2, chair 2 at seat 0, chair 3 at seat 1.
    EXPECT_TRUE(rec->Plate(2)->Has("SetOffline(1)"));
    EXPECT_TRUE(rec->Plate(2)->Has("ShowOuterTingMark"));
    EXPECT_TRUE(rec->Plate(0)->Has("SetAutoPlay(1)"));
    EXPECT_TRUE(rec->Plate(0)->Has("ShowDanceBadge"));
    EXPECT_FALSE(rec->Plate(3)->Has("SetOffline(1)"));
    // Chair 3's first ting (the sample) shows as the outer ting mark.
    EXPECT_TRUE(rec->Plate(1)->Has("ShowOuterTingMark"));
    EXPECT_EQ(app->GetRoundCount(), 2);
    EXPECT_EQ(CheckPool(), rec->Pool().CountInUse());
}

TEST_F(StartTest, WatchingUserGetsNoMessageNoSubsidyAndNoAutomaticDiscard) {
    Snapshot s = SampleTable();
    s.At(kwzp_record::SN_CHAIR_FLAGS + 4, 0x08);  // the watched chair (1) is offline
    ASSERT_EQ(Store(s), 1);
    app->Launch().lookOn = 1;
    // Clock target 6 and a drawn tile are what makes a player's restore discard by itself, so they
    // are set here to show that looking on stops it. The watched chair's offline flag does reach
    // seat 3, unlike a player's own.
    rec->clockTarget = 6;
    rec->drawnPresent = 1;
    rec->RestoreTable();
    EXPECT_TRUE(rec->gameMessages.empty());
    EXPECT_FALSE(rec->m_btnSubsidy->IsActive());
    EXPECT_TRUE(
        std::none_of(rec->log.begin(), rec->log.end(), [](auto& e) { return e.rfind("DiscardTileAt", 0) == 0; }));
    EXPECT_TRUE(rec->Plate(3)->Has("SetOffline(1)"));
}

TEST_F(StartTest, OwnTurnWithDrawnTileDiscardsTheFirstFreeTile) {
    ASSERT_EQ(Store(SampleTable()), 1);
    rec->clockTarget = 6;
    rec->drawnPresent = 1;
    rec->RestoreTable();
    int first = -1;
    // Finds the tile the board should pick by three conditions: standing, present and not
    // disabled. The expected slot thus follows the sample and is not fixed in the test.
    for (int k = 0; k < 19 && first < 0; ++k) {
        CKwzpCardLayer* t = rec->Hand().HandTile(3, k);
        if (t && t->m_standing && t->m_present && !t->m_disabled) first = k;
    }
    ASSERT_GE(first, 0);
    EXPECT_EQ(rec->log.back(), "DiscardTileAt(" + std::to_string(first) + ")");
    // Every own tile disabled: slot 0.
    rec->log.clear();
    // With the own tiles disabled during the restore no slot passes the three conditions, and the
    // choice falls back to 0.
    rec->disableOwnTilesOnMarks = true;
    rec->RestoreTable();
    EXPECT_EQ(rec->log.back(), "DiscardTileAt(0)");
    // The turn elsewhere: no discard.
    rec->log.clear();
    rec->clockTarget = 2;
    rec->RestoreTable();
    EXPECT_TRUE(
        std::none_of(rec->log.begin(), rec->log.end(), [](auto& e) { return e.rfind("DiscardTileAt", 0) == 0; }));
}

// The dialect 1, the gang tile 12 and the seat effect stand for what a round leaves behind; each
// must be back at -1 or null. The spare tile is moved to an unlikely place, so a sweep that also
// moved free sprites would show in its position.
TEST_F(StartTest, ClearTableResetsTheSeatsAndLeavesFreeSpritesAlone) {
    ASSERT_EQ(Store(SampleTable()), 1);
    rec->RestoreTable();
    CKwzpCardLayer* spare = rec->TakeFreeTile();
    ASSERT_NE(spare, nullptr);
    spare->MoveTo(-77, -88);
    rec->Voices().m_voiceDialect = 1;
    rec->m_gangTile = 12;
    auto* effect = rec->CreateEntity();
    rec->m_seatEffects[2] = effect;
    for (int s = 0; s < 4; ++s) rec->Plate(s)->log.clear();
    rec->log.clear();
    rec->ClearTable();
    EXPECT_EQ(spare->GetX(), -77);
    EXPECT_EQ(spare->GetY(), -88);
    EXPECT_EQ(rec->Voices().m_voiceDialect, -1);
    EXPECT_EQ(rec->m_gangTile, -1);
    // The pointer is dropped and the entity is switched off; doing only the first would leave an
    // effect on the table that the board no longer refers to.
    EXPECT_EQ(rec->m_seatEffects[2], nullptr);
    EXPECT_FALSE(effect->IsActive());
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(rec->Plate(s)->log,
                  (std::vector<std::string>{"HideAnimation", "SetAutoPlay(0)", "HideBankerDice", "ClearRound"}))
            << s;
    EXPECT_EQ(rec->log, std::vector<std::string>{"ShowClaimButtonRow(0)"});
    EXPECT_EQ(CheckPool(), 136);
}

// A user id of 0 is an empty chair. Only chairs 0 and 3 get another one, so even the own chair 1
// is passed over. One restore message follows in all, not one per chair.
TEST_F(StartTest, UpdatePlayerBoardsSkipsEmptyChairsAndRestores) {
    ASSERT_EQ(Store(SampleTable()), 1);
    app->SeatRecord(0)->userId = 500;
    app->SeatRecord(3)->userId = 503;
    for (int s = 0; s < 4; ++s) rec->Plate(s)->log.clear();
    rec->UpdatePlayerBoards();
    // Own chair 1: chair 0 at seat 2, chair 3 at seat 1.
    EXPECT_TRUE(rec->Plate(2)->Has("SetChair(0)"));
    EXPECT_TRUE(rec->Plate(1)->Has("SetChair(3)"));
    EXPECT_FALSE(rec->Plate(3)->Has("SetChair(1)"));
    EXPECT_FALSE(rec->Plate(0)->Has("SetChair(2)"));
    EXPECT_EQ(rec->gameMessages.size(), 1u);
}

// Offline, no server announces the players, so the init has to fill all four seats itself and
// offer the start button; online it seats the own chair alone.
TEST_F(StartTest, OfflineInitSeatsEveryChairAndShowsTheStartButton) {
    app->SetOffline(1);
    rec->OnInitDone();
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(rec->Plate(rec->Seats().ChairToSeat(c))->Has("SetChair(" + std::to_string(c) + ")")) << c;
    EXPECT_TRUE(rec->m_btnStartGame->IsActive());
    EXPECT_TRUE(rec->m_sloganSurface->IsActive());
}

TEST_F(StartTest, OnlineInitSeatsOnlyTheOwnChair) {
    rec->OnInitDone();
    EXPECT_EQ(rec->Plate(3)->log.back(), "SetChair(1)");
    EXPECT_FALSE(rec->Plate(0)->Has("SetChair(2)"));
    EXPECT_FALSE(rec->m_btnStartGame->IsActive());
}

// The replay's own user and chair, read where each layout keeps them (the match file's header
// holds its match name where the table file keeps them).
class ReplayInitTest : public RecordingBoardTest, public ::testing::WithParamInterface<ReplayKind> {
protected:
    // Builds a minimal replay file in memory before the board's init reads it. The layout gives
    // the offsets, so both kinds run through the same lines, and the header stays zero except for
    // the fields written here.
    void PrepareBoard(RecordingBoard* b) override {
        b->replayBoard = true;
        app->SetReplayMode(1);
        const ReplayLayout& layout = LayoutOf(GetParam());
        b->replayFile.assign(layout.headerBytes, 0);
        std::memcpy(b->replayFile.data(), kReplayMagic, 5);
        const std::string name = app->GetAppName();
        // At most one byte less than the field is copied, so the zero fill keeps the name
        // terminated.
        std::memcpy(b->replayFile.data() + layout.nameAt, name.data(), std::min(name.size(), layout.nameBytes - 1));
        if (GetParam() == ReplayKind::Table) plat::StoreLe32(b->replayFile.data() + kReplayGameIdAt, 33);
        // Read with the table layout, these bytes would give 0xB1B1B1B1 instead of the user and
        // chair, so mixing up the layouts cannot pass unseen.
        if (GetParam() == ReplayKind::Match) std::memset(b->replayFile.data() + kReplayMatchNameAt, 0xB1, 16);
        plat::StoreLe32(b->replayFile.data() + layout.userIdAt, 4242);
        plat::StoreLe32(b->replayFile.data() + layout.chairAt, 2);
        b->replayBlock.assign(64, 0);
        // Each word of the block has its own value, so the snapshot shows which one it came from:
        // 107 is word 7, 115 is word 15.
        for (int w = 0; w < 16; ++w) plat::StoreLe32(b->replayBlock.data() + 4 * w, 100 + w);
    }
};

TEST_P(ReplayInitTest, TheReplaysOwnChairSeatsTheBoards) {
    // A match file brings no game id here, so the application must keep the one it had; a table
    // file sets 33.
    const int32_t gameBefore = app->GetGameId();
    rec->OnInitDone();
    EXPECT_EQ(app->GetMyChair(), 2);
    EXPECT_EQ(app->GetUserId(), 4242);
    EXPECT_EQ(app->GetGameId(), GetParam() == ReplayKind::Table ? 33 : gameBefore);
    EXPECT_STREQ(app->GetServerAddress(), "127.0.0.1");
    // With own chair 2: chair 3 at seat 0, chair 0 at seat 1, chair 1 at seat 2.
    EXPECT_TRUE(rec->Plate(0)->Has("SetChair(3)"));
    EXPECT_TRUE(rec->Plate(1)->Has("SetChair(0)"));
    EXPECT_TRUE(rec->Plate(2)->Has("SetChair(1)"));
    EXPECT_TRUE(rec->Plate(3)->Has("SetChair(2)"));
    EXPECT_TRUE(rec->Plate(1)->Has("SetSeatIndex(1)"));
    const uint8_t* snap = app->GetGameData()->GetTableSnapshot();
    // The block does not go over in order: its words 7, 8, 14 and 15 land in snapshot words 8, 11,
    // 10 and 9.
    EXPECT_EQ(plat::LoadLe32(snap + 4 * 8), 107u);
    EXPECT_EQ(plat::LoadLe32(snap + 4 * 11), 108u);
    EXPECT_EQ(plat::LoadLe32(snap + 4 * 10), 114u);
    EXPECT_EQ(plat::LoadLe32(snap + 4 * 9), 115u);
    // Created at 10000, the replay board is at 20000 once the init is done.
    EXPECT_EQ(rec->GetReplayBoard()->GetZ(), 20000.0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ReplayInitTest, ::testing::Values(ReplayKind::Table, ReplayKind::Match),
                         [](const auto& info) { return info.param == ReplayKind::Table ? "Table" : "Match"; });

TEST_F(StartTest, LostConnectionHidesTheTableControls) {
    rec->m_btnStartGame->Activate();
    rec->m_skillPanel->Activate();
    // The whole log is compared below, so the claim row has to go first and the clock after it,
    // with no other recorded call.
    rec->HideTableControls();
    EXPECT_FALSE(rec->m_btnStartGame->IsActive());
    EXPECT_FALSE(rec->m_skillPanel->IsActive());
    EXPECT_FALSE(rec->m_btnAutoPlay->IsActive());
    // The declaration buttons are hidden one by one: their group's own hide would bring the row back.
    EXPECT_EQ(rec->log, (std::vector<std::string>{"ShowClaimButtonRow(0)", "HideClock"}));
}

}  // namespace
}  // namespace boardtest
