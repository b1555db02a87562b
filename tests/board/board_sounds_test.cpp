// The board's sounds through the engine's music module on the silent backend: the names the board
// asks for, the channels it stops, the volumes it sets, in the order of a round.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/play_fixture.h"
#include "engine/core/music_module.h"
#include "engine/core/sound_fixtures.h"

namespace playtest {
namespace {

// The music module as the board sees it, writing down every play and stop.
class RecordingMusic : public MusicModule {
public:
    RecordingMusic() : MusicModule(plat::OpenSilentAudio()) {}
    uint32_t PlaySound(const char* name, uint32_t repeat, const ObjectEvent* notify) override {
        const uint32_t ch = MusicModule::PlaySound(name, repeat, notify);
        log.push_back("play " + std::string(name ? name : "") + (ch ? " ch" : " none"));
        channels.push_back(ch);
        return ch;
    }
    void ChannelStop(uint32_t channel) override {
        log.push_back("stop " +
                      std::to_string(std::find(channels.begin(), channels.end(), channel) - channels.begin()));
        MusicModule::ChannelStop(channel);
    }
    void UnloadSound(const char* name) override {
        log.push_back("unload " + std::string(name));
        MusicModule::UnloadSound(name);
    }
    std::vector<std::string> log;
    std::vector<uint32_t> channels;  // by play, in order
};

class BoardSoundTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        resources = static_cast<ResourceModule*>(core->FindModule(MODULE_RESOURCE));
        music = new RecordingMusic;
        ASSERT_EQ(core->LoadModule(music, true, false), AURELON_RETURN_OK);
        auto& set = app->Settings();
        set.soundEffect = 1;
        set.keepSilence = 0;
        set.voice = 0;
        set.bkMusic = 1;
        // Chair 0 is a woman; the others men.
        app->SeatRecord(0)->value17 = 1;
        for (const char* name : {"SndThrow.wav", "SndCatch.wav", "SndWin.wav", "SndBKMusic.wav", "male0_peng1.wav",
                                 "female0_peng1.wav", "male0_gang2.wav", "quickspeak9_1.wav", "quickspeak9_0.wav"})
            AddSound(name);
    }
    void AddSound(const std::string& name, uint32_t ms = 400) {
        const std::vector<uint8_t> wav = sound::Wav(ms);
        auto* block = static_cast<uint8_t*>(std::malloc(wav.size()));
        std::memcpy(block, wav.data(), wav.size());
        resources->AddMemory(name.c_str(), block, static_cast<uint32_t>(wav.size()));
    }
    std::string TileVoice(const char* speaker, int tile) {
        return std::string(speaker) + "0_" + std::to_string(board->Tiles().TileToIndex(tile)) + ".wav";
    }
    float Volume(uint32_t ch) { return music->GetAudio()->GetStreamVolume(ch); }

    ResourceModule* resources = nullptr;
    RecordingMusic* music = nullptr;
};

TEST_F(BoardSoundTest, ARoundsVoicesAndEffectsInOrder) {
    StartPlaying({0, 9, 18, 27, 1, 2, 4, 13, 6, 15, 24, 36, 45, 54});
    for (int tile : {54, 30, 31}) AddSound(TileVoice("male", tile));
    AddSound(TileVoice("female", 40));
    board->m_effectVolume = 0.25f;
    music->log.clear();
    music->channels.clear();

    conn->On(222080, 10);
    Click(Wire(BoardEvent::OwnDiscard), OwnTile(54));
    Thrown(0, 40);  // a woman at chair 0
    board->OnPeng(Rec(4).W(3, 3).data(), 16);
    board->OnPeng(Rec(4).W(3, 0).data(), 16);
    Thrown(3, 30);  // cuts the last claim voice short
    Thrown(2, 31);

    const std::vector<std::string> want = {
        "play SndThrow ch",
        "play " + TileVoice("male", 54) + " ch",
        "play SndThrow ch",
        "play " + TileVoice("female", 40) + " ch",
        "play male0_peng1.wav ch",
        "play female0_peng1.wav ch",
        "play SndThrow ch",
        "stop 5",
        "play " + TileVoice("male", 30) + " ch",
        "play SndThrow ch",
        "play " + TileVoice("male", 31) + " ch",
    };
    EXPECT_EQ(music->log, want);
    // Two claim voices in a row overlap: the first one was never stopped.
    EXPECT_EQ(music->IsChannelActive(music->channels[4]), plat::kAudioPlaying);
    EXPECT_EQ(music->IsChannelActive(music->channels[5]), plat::kAudioStopped);
    EXPECT_FLOAT_EQ(Volume(music->channels[1]), 0.25f) << "voices play at the effect volume";
}

TEST_F(BoardSoundTest, SettingsSilenceVoicesAndEffects) {
    struct Case {
        int soundEffect, keepSilence;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {1, 0, {"play SndThrow ch", "play male0_peng1.wav ch", "play quickspeak9_1 ch"}},
        // Voices off: effects and quick phrases still play.
        {0, 0, {"play SndThrow ch", "play quickspeak9_1 ch"}},
        // Silent play: no effect and no voice; the phrase is asked for but the module is muted.
        {1, 1, {"play quickspeak9_1 none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soundEffect * 10 + c.keepSilence);
        app->Settings().soundEffect = c.soundEffect;
        app->Settings().keepSilence = c.keepSilence;
        board->Sound().ApplyMusicSetting();
        music->log.clear();
        board->Sound().PlayBoardSound("SndThrow");
        board->PlayVoice(3, board->Sound().GetVoiceKey(1));
        board->PlayQuickSpeakSound(0, 2);
        EXPECT_EQ(music->log, c.want);
        EXPECT_EQ(music->IsMuted(), c.keepSilence == 1);
    }
}

TEST_F(BoardSoundTest, VoiceNamesByVariantSexAndKind) {
    // The voice kinds' keys, and an unknown kind that asks for the bare prefix.
    const char* keys[] = {"peng0", "peng1", "gang0", "gang1", "gang0", "gang2", "gang0",
                          "gang2", "chi0",  "chi1",  "hu0",   "hu1",   "hua0",  "hua1"};
    for (int k = 0; k < 14; ++k) EXPECT_STREQ(board->Sound().GetVoiceKey(k), keys[k]) << k;
    EXPECT_STREQ(board->Sound().GetVoiceKey(14), "");
    EXPECT_STREQ(board->Sound().GetVoiceKey(-1), "");

    app->Settings().voice = 1;
    board->Voices().ResetVoiceDialect();
    music->log.clear();
    board->PlayVoice(2, board->Sound().GetVoiceKey(5));  // seat 2 = chair 0, a woman
    board->PlayVoice(3, board->Sound().GetVoiceKey(14));
    board->PlayQuickSpeakSound(1, 3);
    EXPECT_EQ(music->log, (std::vector<std::string>{"play female1_gang2.wav none", "play male1_.wav none",
                                                    "play quickspeak13_0 none"}));

    // Any other Voice value picks one variant per table, kept for all its voices.
    app->Settings().voice = 7;
    for (int table = 0; table < 4; ++table) {
        board->Voices().ResetVoiceDialect();
        music->log.clear();
        board->PlayVoice(3, "hu0");
        board->PlayVoice(3, "hu1");
        ASSERT_EQ(music->log.size(), 2u);
        const std::string variant = music->log[0].substr(std::strlen("play male"), 1);
        EXPECT_TRUE(variant == "0" || variant == "1");
        EXPECT_EQ(music->log[1].substr(std::strlen("play male"), 1), variant);
    }
}

TEST_F(BoardSoundTest, BackgroundMusicFollowsTheSettings) {
    board->m_musicVolume = 0.4f;
    board->Sound().ApplyMusicSetting();
    ASSERT_NE(board->m_musicChannel, 0);
    const uint32_t ch = static_cast<uint32_t>(board->m_musicChannel);
    EXPECT_EQ(music->IsChannelActive(ch), plat::kAudioPlaying);
    EXPECT_FLOAT_EQ(Volume(ch), 0.4f);
    // Saved settings again: the music goes on, it is not started a second time.
    board->Sound().ApplyMusicSetting();
    EXPECT_EQ(std::count(music->log.begin(), music->log.end(), "play SndBKMusic ch"), 1);

    // Silent play mutes the module but the music still starts.
    app->Settings().keepSilence = 1;
    board->Sound().ApplyMusicSetting();
    EXPECT_TRUE(music->IsMuted());
    EXPECT_EQ(music->IsChannelActive(ch), plat::kAudioPlaying);

    // Music off: stopped by name, even while muted.
    app->Settings().bkMusic = 0;
    board->Sound().ApplyMusicSetting();
    EXPECT_EQ(board->m_musicChannel, 0);
    EXPECT_EQ(music->IsChannelActive(ch), plat::kAudioStopped);
    EXPECT_EQ(music->log.back(), "unload SndBKMusic");
    EXPECT_TRUE(music->IsMuted());
}

// A board whose volume sliders answer a position the test sets.
class SliderBoard : public PlayBoard {
public:
    SliderBoard() { SetSound(std::make_unique<SliderSound>(*this)); }
    int musicPos = -1, effectPos = -1;

private:
    class SliderSound : public BoardSound {
    public:
        explicit SliderSound(SliderBoard& board) : BoardSound(board), m_slider(board) {}
        int GetVolumeSliderPos(SceneEntity* slider) override {
            return slider == m_slider.m_musicSlider    ? m_slider.musicPos
                   : slider == m_slider.m_effectSlider ? m_slider.effectPos
                                                       : -1;
        }

    private:
        SliderBoard& m_slider;
    };
};

TEST_F(BoardSoundTest, SwitchesAndSliders) {
    // The board of the fixture has no sliders: moving one changes nothing.
    board->m_effectVolume = 0.5f;
    board->Sound().OnEffectSlider();
    EXPECT_FLOAT_EQ(board->m_effectVolume, 0.5f);

    auto* b = new SliderBoard;
    b->SetName("MainGame2");
    EntityRect rect{0, 0, 1024, 768};
    b->SetLayoutRect(&rect);
    scene->AddObject(b, root);
    b->m_musicSlider = b->CreateEntity();
    b->m_effectSlider = b->CreateEntity();
    b->m_btnMusicSwitch = b->m_btnEffectSwitch = board->m_btnPeng;  // any button shows the switch

    b->Sound().ApplyMusicSetting();
    const uint32_t ch = static_cast<uint32_t>(b->m_musicChannel);
    ASSERT_NE(ch, 0u);
    b->Sound().ToggleMusic();
    EXPECT_EQ(b->m_musicOn, 0);
    EXPECT_FLOAT_EQ(Volume(ch), 0.0f);
    // Moving the music slider switches the music on at the slider's volume and keeps the setting.
    b->musicPos = 70;
    b->Sound().OnMusicSlider();
    EXPECT_EQ(b->m_musicOn, 1);
    EXPECT_FLOAT_EQ(Volume(ch), 0.7f);
    EXPECT_EQ(app->Settings().bkVolume, 70);

    b->Sound().ToggleEffects();
    EXPECT_EQ(b->m_effectsOn, 0);
    EXPECT_FLOAT_EQ(b->m_effectVolume, 0.0f);
    b->effectPos = 30;
    b->Sound().OnEffectSlider();
    EXPECT_EQ(b->m_effectsOn, 1);
    EXPECT_FLOAT_EQ(b->m_effectVolume, 0.3f);
    EXPECT_EQ(app->Settings().soundVolume, 30);
}

TEST_F(BoardSoundTest, WinEffectPlaysItsSoundWithoutPictures) {
    music->log.clear();
    board->ShowWinEffect(1);
    board->ShowWinEffect(7);
    EXPECT_EQ(music->log, std::vector<std::string>{"play SndWin ch"});
}

}  // namespace
}  // namespace playtest
