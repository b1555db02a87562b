// The game settings board against the stored options: the boxes it starts with, the coupling of
// sound, music and quiet, OK writing the ini file, and cancel putting every control back.
#include "engine/widgets/widget_fixture.h"

#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "board/windows/settings_board.h"

namespace {

using SB = CKwzpSettingsBoard;

class FakeSettingsHost : public SettingsBoardHost {
public:
    FakeSettingsHost(GameSettings* settings, std::string ini, int* resets)
        : m_settings(settings), m_ini(std::move(ini)), m_resets(resets) {}
    GameSettings& Options() override { return *m_settings; }
    bool SaveOptions() override { return SaveGameSettingsTo(*m_settings, m_ini); }
    void ResetVoiceDialect() override { ++*m_resets; }

private:
    GameSettings* m_settings;
    std::string m_ini;
    int* m_resets;
};

class SettingsBoardTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        AddPicture("bit_gamesetboard", 420, 240, 1);
        AddPicture("复选框", 16, 16, 2);
        AddPicture("单选框", 16, 16, 2);
        AddPicture("bkyuyan", 220, 64, 1);
        AddPicture("系统信息框_确定", 70, 26, 4);
        AddPicture("系统信息框_取消", 70, 26, 4);
        AddPicture("系统信息框_关闭", 20, 20, 4);
        mainGame = new Recorder(&boardEvents);
        root->AddChild(mainGame);
        mainGame->SetName("MainGame");
        ini = Home().string() + "/kwzp.ini";
    }
    SB* Open(const GameSettings& start) {
        stored = start;
        board = new SB(std::make_unique<FakeSettingsHost>(&stored, ini, &resets));
        root->AddChild(board);
        board->MoveTo(400, 300);
        Show(board);
        return board;
    }
    void Send(uint32_t code) {
        const ObjectEvent ev = MakeObjectEvent(board->GetId(), code, 0, 0);
        board->HandleEvent(&ev);
    }
    bool On(int box) { return board->GetBox(box) && board->GetBox(box)->IsChecked() != 0; }
    // The boxes in the order fast draw, music, sound, quiet, refuse, dialect, Mandarin.
    std::string Boxes() {
        std::string s;
        for (int b = 0; b < SB::BOX_COUNT; ++b) s += On(b) ? '1' : '0';
        return s;
    }

    GameSettings stored;
    std::string ini;
    int resets = 0;
    std::vector<EventRecord> boardEvents;
    Recorder* mainGame = nullptr;
    SB* board = nullptr;
};

GameSettings Make(int quick, int music, int sound, int quiet, int refuse, int voice) {
    GameSettings s;
    s.quickCatch = quick;
    s.bkMusic = music;
    s.soundEffect = sound;
    s.keepSilence = quiet;
    s.rejectKanPaiAsk = refuse;
    s.voice = voice;
    s.bkVolume = 40;
    s.soundVolume = 70;
    return s;
}

TEST_F(SettingsBoardTest, BoxesStartFromTheStoredOptions) {
    struct Case {
        GameSettings s;
        const char* boxes;
    };
    const Case cases[] = {
        {Make(0, 0, 0, 0, 0, 0), "0000010"},
        {Make(1, 1, 1, 0, 1, 1), "1110101"},
        {Make(0, 0, 0, 1, 0, 0), "0001010"},
        // Any non-zero word checks its box; a voice other than 0 or 1 checks no radio.
        {Make(5, -1, 0, 0, 2, 7), "1100100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxes);
        Open(c.s);
        EXPECT_EQ(Boxes(), c.boxes);
        root->RemoveObject(board, false);
    }
}

TEST_F(SettingsBoardTest, TheVoiceSectionHoldsItsCaptionAndRadiosBesideTheRows) {
    Open(Make(0, 1, 1, 0, 0, 0));
    SurfaceEntity* voice = board->GetVoicePicture();
    SurfaceEntity* caption = board->GetVoiceCaption();
    ASSERT_NE(voice, nullptr);
    ASSERT_NE(caption, nullptr);
    auto inside = [voice](SceneEntity* e) {
        return e->GetLeft() >= voice->GetLeft() - 10 && e->GetRight() <= voice->GetRight() + 10 &&
               e->GetTop() >= voice->GetTop() - 1 && e->GetBottom() <= voice->GetBottom() + 1;
    };
    auto apart = [](SceneEntity* a, SceneEntity* b) {
        return a->GetRight() <= b->GetLeft() || b->GetRight() <= a->GetLeft() || a->GetBottom() <= b->GetTop() ||
               b->GetBottom() <= a->GetTop();
    };
    // "语音" stands 85 left of and 23 above the picture's centre: its caption, inside it.
    EXPECT_DOUBLE_EQ(caption->GetX(), voice->GetX() - 85);
    EXPECT_DOUBLE_EQ(caption->GetY(), voice->GetY() - 23);
    EXPECT_TRUE(inside(caption));
    // The radios follow left to right, inside the section.
    CheckBox* dialect = board->GetBox(SB::BOX_DIALECT);
    CheckBox* mandarin = board->GetBox(SB::BOX_MANDARIN);
    ASSERT_NE(dialect, nullptr);
    ASSERT_NE(mandarin, nullptr);
    EXPECT_TRUE(inside(dialect));
    EXPECT_TRUE(inside(mandarin));
    EXPECT_LT(caption->GetX(), dialect->GetX());
    EXPECT_LT(dialect->GetX(), mandarin->GetX());
    EXPECT_TRUE(apart(board->GetLabel(SB::BOX_DIALECT), mandarin));
    // Beside the rows: clear of every row's box and of the short rows' labels; the fast-draw
    // line runs across the board above the section.
    for (int row = SB::BOX_FAST_DRAW; row <= SB::BOX_REFUSE; ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(apart(voice, board->GetBox(row)));
        if (row != SB::BOX_FAST_DRAW) {
            EXPECT_TRUE(apart(voice, board->GetLabel(row)));
        }
    }
    EXPECT_GE(voice->GetTop(), board->GetBox(SB::BOX_FAST_DRAW)->GetBottom());
}

TEST_F(SettingsBoardTest, LabelsCoupleSoundMusicAndQuiet) {
    struct Case {
        const char* what;
        GameSettings start;
        std::vector<uint32_t> presses;
        const char* boxes;
    };
    const Case cases[] = {
        {"sound off with music off checks quiet", Make(0, 0, 1, 0, 0, 0), {SB::UIE_SET_SOUND}, "0001010"},
        {"sound off with music on leaves quiet", Make(0, 1, 1, 0, 0, 0), {SB::UIE_SET_SOUND}, "0100010"},
        {"music on clears quiet", Make(0, 0, 0, 1, 0, 0), {SB::UIE_SET_MUSIC}, "0100010"},
        {"music off with sound off checks quiet", Make(0, 1, 0, 0, 0, 0), {SB::UIE_SET_MUSIC}, "0001010"},
        {"sound on clears quiet", Make(0, 0, 0, 1, 0, 0), {SB::UIE_SET_SOUND}, "0010010"},
        {"quiet on clears sound and music", Make(0, 1, 1, 0, 0, 0), {SB::UIE_SET_QUIET}, "0001010"},
        {"quiet off checks both", Make(0, 0, 0, 1, 0, 0), {SB::UIE_SET_QUIET}, "0110010"},
        {"fast draw and refuse flip alone",
         Make(0, 1, 0, 0, 0, 0),
         {SB::UIE_SET_FAST_DRAW, SB::UIE_SET_REFUSE_CARD_VIEW},
         "1100110"},
        {"Mandarin then dialect",
         Make(0, 0, 0, 0, 0, 0),
         {SB::UIE_SET_MANDARIN_VOICE, SB::UIE_SET_DIALECT_VOICE},
         "0000010"},
        {"Mandarin twice stays checked",
         Make(0, 0, 0, 0, 0, 1),
         {SB::UIE_SET_MANDARIN_VOICE, SB::UIE_SET_MANDARIN_VOICE},
         "0000001"},
        {"the spare event changes nothing", Make(1, 1, 1, 0, 0, 0), {SB::UIE_SET_NOTHING}, "1110010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.start);
        for (uint32_t code : c.presses) Send(code);
        EXPECT_EQ(Boxes(), c.boxes);
        root->RemoveObject(board, false);
    }
}

TEST_F(SettingsBoardTest, PressOnABoxItselfTogglesOnlyThatBox) {
    Open(Make(0, 0, 1, 0, 0, 1));
    const ObjectEvent press = MakeObjectEvent(board->GetBox(SB::BOX_SOUND)->GetId(), EVT_LBUTTON_DOWN, 0, 0);
    board->GetBox(SB::BOX_SOUND)->HandleEvent(&press);
    EXPECT_EQ(Boxes(), "0000001");  // quiet not coupled
    // A press on the checked radio leaves it checked.
    const ObjectEvent radio = MakeObjectEvent(board->GetBox(SB::BOX_MANDARIN)->GetId(), EVT_LBUTTON_DOWN, 0, 0);
    board->GetBox(SB::BOX_MANDARIN)->HandleEvent(&radio);
    EXPECT_TRUE(On(SB::BOX_MANDARIN));
}

// The voice radios as a player clicks them: on the circle or on its label, the chosen one alone
// stays checked and OK saves it.
TEST_F(SettingsBoardTest, ClickingAVoiceCircleOrLabelChoosesThatVoiceAlone) {
    struct Case {
        const char* what;
        int startVoice;
        int box;
        bool onLabel;
        const char* boxes;
    };
    const Case cases[] = {
        {"Mandarin circle", 0, SB::BOX_MANDARIN, false, "0000001"},
        {"dialect circle", 1, SB::BOX_DIALECT, false, "0000010"},
        {"Mandarin label", 0, SB::BOX_MANDARIN, true, "0000001"},
        {"dialect label", 1, SB::BOX_DIALECT, true, "0000010"},
        {"the checked circle", 1, SB::BOX_MANDARIN, false, "0000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(Make(0, 0, 0, 0, 0, c.startVoice));
        Settle();
        SceneEntity* target = c.onLabel ? static_cast<SceneEntity*>(board->GetLabel(c.box)) : board->GetBox(c.box);
        ASSERT_NE(target, nullptr);
        // The label's text lies right of the circle: press there, clear of the circle.
        const double x = c.onLabel ? target->GetRight() - 20 : target->GetX();
        Click(static_cast<int32_t>(x), static_cast<int32_t>(target->GetY()));
        EXPECT_EQ(Boxes(), c.boxes);
        Send(SB::SETBOARD_CMD_OK);
        EXPECT_EQ(LoadGameSettingsFrom(ini).voice, c.box == SB::BOX_MANDARIN ? 1 : 0);
        EXPECT_EQ(stored.voice, c.box == SB::BOX_MANDARIN ? 1 : 0);
        root->RemoveObject(board, false);
        Settle();
    }
}

TEST_F(SettingsBoardTest, OkStoresWritesTheIniAndTellsTheBoard) {
    Open(Make(1, 1, 1, 0, 1, 1));
    Send(SB::UIE_SET_FAST_DRAW);
    Send(SB::UIE_SET_QUIET);  // clears sound and music
    Send(SB::UIE_SET_QUIET);  // checks them again
    Send(SB::UIE_SET_SOUND);
    Send(SB::UIE_SET_MUSIC);  // both off: quiet checked
    Send(SB::UIE_SET_QUIET);  // quiet off: both on
    Send(SB::UIE_SET_QUIET);  // quiet on: both off
    Send(SB::UIE_SET_REFUSE_CARD_VIEW);
    Send(SB::UIE_SET_DIALECT_VOICE);
    Send(SB::SETBOARD_CMD_OK);

    EXPECT_FALSE(board->IsActive());
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(boardEvents.size(), 1u);
    EXPECT_EQ(boardEvents[0].code, Wire(UiEvent::BoardSettingsApplied));
    const GameSettings saved = LoadGameSettingsFrom(ini);
    for (const GameSettings* s : {static_cast<const GameSettings*>(&stored), &saved}) {
        EXPECT_EQ(s->quickCatch, 0);
        EXPECT_EQ(s->bkMusic, 0);
        EXPECT_EQ(s->soundEffect, 0);
        EXPECT_EQ(s->keepSilence, 1);
        EXPECT_EQ(s->rejectKanPaiAsk, 0);
        EXPECT_EQ(s->voice, 0);
        // The volumes are not on this board.
        EXPECT_EQ(s->bkVolume, 40);
        EXPECT_EQ(s->soundVolume, 70);
    }
}

TEST_F(SettingsBoardTest, AllClearedWithDialectWritesZeros) {
    Open(Make(1, 1, 1, 0, 1, 1));
    Send(SB::UIE_SET_FAST_DRAW);
    Send(SB::UIE_SET_REFUSE_CARD_VIEW);
    Send(SB::UIE_SET_DIALECT_VOICE);
    Send(SB::UIE_SET_QUIET);
    Send(SB::UIE_SET_QUIET);  // quiet back off: sound and music on again
    // Clear sound and music through their boxes so that quiet stays off.
    for (int box : {SB::BOX_SOUND, SB::BOX_MUSIC}) {
        const ObjectEvent press = MakeObjectEvent(board->GetBox(box)->GetId(), EVT_LBUTTON_DOWN, 0, 0);
        board->GetBox(box)->HandleEvent(&press);
    }
    EXPECT_EQ(Boxes(), "0000010");
    Send(SB::SETBOARD_CMD_OK);
    const GameSettings saved = LoadGameSettingsFrom(ini);
    EXPECT_EQ(saved.quickCatch, 0);
    EXPECT_EQ(saved.soundEffect, 0);
    EXPECT_EQ(saved.bkMusic, 0);
    EXPECT_EQ(saved.rejectKanPaiAsk, 0);
    EXPECT_EQ(saved.keepSilence, 0);
    EXPECT_EQ(saved.voice, 0);
    EXPECT_EQ(saved.bkVolume, 40);
    EXPECT_EQ(saved.soundVolume, 70);
}

TEST_F(SettingsBoardTest, CancelAndClosePutEveryControlBack) {
    const GameSettings start = Make(0, 1, 0, 0, 1, 1);
    Open(start);
    // The close button sends the cancel command too.
    ASSERT_NE(board->GetCloseButton(), nullptr);
    EXPECT_EQ(board->GetCloseButton()->GetCommand().code, SB::SETBOARD_CMD_CANCEL);
    EXPECT_EQ(board->GetCancelButton()->GetCommand().code, SB::SETBOARD_CMD_CANCEL);
    EXPECT_EQ(board->GetOkButton()->GetCommand().code, SB::SETBOARD_CMD_OK);

    for (uint32_t change : {SB::UIE_SET_FAST_DRAW, SB::UIE_SET_SOUND, SB::UIE_SET_MUSIC, SB::UIE_SET_QUIET,
                            SB::UIE_SET_REFUSE_CARD_VIEW, SB::UIE_SET_DIALECT_VOICE}) {
        SCOPED_TRACE(change);
        board->Activate();
        Send(change);
        EXPECT_NE(Boxes(), "0100101");
        Send(SB::SETBOARD_CMD_CANCEL);
        EXPECT_FALSE(board->IsActive());
        EXPECT_EQ(Boxes(), "0100101");
    }
    // Nothing was stored or written, and a later OK saves the stored choices (fast draw too).
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(boardEvents.empty());
    Send(SB::SETBOARD_CMD_OK);
    const GameSettings saved = LoadGameSettingsFrom(ini);
    EXPECT_EQ(saved.quickCatch, 0);
    EXPECT_EQ(saved.bkMusic, 1);
    EXPECT_EQ(saved.rejectKanPaiAsk, 1);
    EXPECT_EQ(saved.voice, 1);
}

TEST_F(SettingsBoardTest, UnknownVoiceIsStoredAsDialect) {
    Open(Make(0, 0, 0, 0, 0, 5));
    EXPECT_FALSE(On(SB::BOX_DIALECT));
    EXPECT_FALSE(On(SB::BOX_MANDARIN));
    // Cancel leaves the radios as they are for such a value.
    Send(SB::UIE_SET_MANDARIN_VOICE);
    Send(SB::SETBOARD_CMD_CANCEL);
    EXPECT_TRUE(On(SB::BOX_MANDARIN));
    Send(SB::UIE_SET_DIALECT_VOICE);
    Send(SB::SETBOARD_CMD_OK);
    EXPECT_EQ(LoadGameSettingsFrom(ini).voice, 0);
    // Without a board to tell, the options are still stored and saved.
    mainGame->SetName("Elsewhere");
    Send(SB::UIE_SET_MANDARIN_VOICE);
    Send(SB::SETBOARD_CMD_OK);
    EXPECT_EQ(LoadGameSettingsFrom(ini).voice, 1);
}

}  // namespace
