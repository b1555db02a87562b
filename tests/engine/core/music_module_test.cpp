#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/kernel/game_core.h"
#include "engine/core/music_module.h"
#include "engine/core/object_module.h"
#include "engine/core/sound_fixtures.h"
#include "engine/graphics/resource_module.h"
#include "platform/clock.h"
#include "platform/sync.h"

namespace {

// Stands in for the scene (module 1002): keeps every notify event the music module posts.
class SceneStandIn : public EngineModule {
public:
    // Posted events lie in the queue until this runs, so a test must tick the core at least once
    // after a stop or an end before it looks at events.
    void Update() override { ProcessMessages(); }
    // Answering with the scene's id is what makes messages posted to MODULE_OBJECT arrive here.
    uint32_t GetId() override { return MODULE_OBJECT; }
    const char* GetName() override { return "ObjectModule"; }
    int32_t OnMessage(uint32_t message, intptr_t p1, intptr_t) override {
        if (message == OBJMSG_DELIVER_AND_RELEASE) {
            // The message carries a heap event that belongs to the receiver, so it is copied out
            // and deleted; without the delete each notification would leak.
            auto* e = reinterpret_cast<ObjectEvent*>(p1);
            events.push_back(*e);
            delete e;
        }
        return AURELON_RETURN_OK;
    }
    std::vector<ObjectEvent> events;
};

// Registers a copy of bytes in the resource module under a file name.
void AddSound(ResourceModule* resources, const char* name, const std::vector<uint8_t>& bytes) {
    // The vector is often a temporary of the caller, so the module is given a heap block that
    // outlives it. Nothing here frees that block after AddMemory.
    auto* block = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    resources->AddMemory(name, block, uint32_t(bytes.size()));
}

// The module pointers are plain pointers for the tests to call through; no test deletes them, and
// they are good only while core lives.
class MusicModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock goes in before the core and the modules are made, so none of them can
        // take a first reading from the real clock.
        plat::SetClock(&clock);
        core = std::make_unique<GameCore>();
        resources = new ResourceModule;
        ASSERT_EQ(core->LoadModule(resources, true, false), AURELON_RETURN_OK);
        scene = new SceneStandIn;
        ASSERT_EQ(core->LoadModule(scene, true, false), AURELON_RETURN_OK);
        music = new MusicModule(plat::OpenSilentAudio());
        ASSERT_EQ(core->LoadModule(music, true, false), AURELON_RETURN_OK);
        // The tick lasts 100 ms, which the run times below count on.
        AddSound(resources, "tick.wav", sound::Wav(100));
        AddSound(resources, "song.mid", sound::ShortSong());
        // The name can be found, but the data starts as RIFF and then says JUNK where a WAV file
        // has WAVE, so opening the stream fails rather than the lookup.
        AddSound(resources, "broken.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'J', 'U', 'N', 'K'});
    }
    void TearDown() override {
        // The core goes first, while its modules can still read the manual clock; then the global
        // pointer is cleared before the clock member is destroyed.
        core.reset();
        plat::SetClock(nullptr);
    }
    // Runs the engine's 5 ms ticks for ms milliseconds.
    void Run(uint32_t ms) {
        // Time moves before each tick, and ms is rounded up to whole steps: Run(20) makes 4 ticks,
        // Run(7) would make 2 and pass 10 ms.
        for (uint32_t t = 0; t < ms; t += 5) {
            clock.Advance(5);
            core->Tick();
        }
    }
    // Target 7 and the values 1 and 2 are fixed, so tests tell events apart by code alone.
    static ObjectEvent Notify(uint32_t code) { return MakeObjectEvent(7, code, 1, 2); }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> codes;
        for (const auto& e : scene->events) codes.push_back(e.code);
        return codes;
    }

    plat::ManualClock clock;
    std::unique_ptr<GameCore> core;
    ResourceModule* resources = nullptr;
    SceneStandIn* scene = nullptr;
    MusicModule* music = nullptr;
};

TEST_F(MusicModuleTest, IdentityAndMessages) {
    // The id is written as a number, not as MODULE_MUSIC, so a changed constant fails here.
    EXPECT_EQ(music->GetId(), 1004u);
    EXPECT_STREQ(music->GetName(), "MusicModule");
    EXPECT_EQ(music->GetQueueLimit(), 8096u);
    EXPECT_EQ(music->OnMessage(1234, 0, 0), 1);
    EXPECT_EQ(music->GetInterval(), 100u);
}

TEST_F(MusicModuleTest, RepeatCountsPlayTheSoundThatOftenThenNotifyOnce) {
    struct Case {
        uint32_t repeat;
        uint32_t runs;
    };
    for (const Case c : {Case{1, 1}, Case{3, 3}}) {
        SCOPED_TRACE(c.repeat);
        scene->events.clear();
        const ObjectEvent n = Notify(500 + c.repeat);
        const uint32_t channel = music->PlaySound("sounds\\tick.wav", c.repeat, &n);
        ASSERT_NE(channel, 0u);
        // Stops in the middle of the last run: for 3 repeats that is 250 ms, after two restarts
        // and with 50 ms to go. An event sent after each run, or a missing restart, would show
        // here.
        Run(c.runs * 100 - 50);
        EXPECT_TRUE(scene->events.empty());
        EXPECT_EQ(music->IsChannelActive(channel), plat::kAudioPlaying) << "restarted from the beginning";
        // Takes the time well past the end, so an update has surely seen the stream stop.
        Run(300);
        ASSERT_EQ(scene->events.size(), 1u);
        EXPECT_EQ(scene->events[0].code, n.code);
        EXPECT_EQ(scene->events[0].target, 7u);
        EXPECT_EQ(scene->events[0].p1, 1);
        EXPECT_EQ(music->GetPlayingCount(), 0u);
        // Five more lengths of the sound show that the entry is gone and does not notify again.
        Run(500);
        EXPECT_EQ(scene->events.size(), 1u);
    }
}

TEST_F(MusicModuleTest, PlayingANameTwiceSharesTheStreamAndListsItTwice) {
    const uint32_t a = music->PlaySound("tick", 1, nullptr);
    // The name with and without its extension leads to the same stream, hence one channel and one
    // sound, while each call adds an entry of its own.
    const uint32_t b = music->PlaySound("tick.wav", 1, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(music->GetSoundCount(), 1u);
    EXPECT_EQ(music->GetPlayingCount(), 2u);
    // Both entries watch the same stream, so its one end retires both.
    Run(300);
    EXPECT_EQ(music->GetPlayingCount(), 0u);
}

TEST_F(MusicModuleTest, StopsPostTheirEventsAtOnce) {
    const ObjectEvent n1 = Notify(1), n2 = Notify(2), n3 = Notify(3), none = Notify(0);
    const uint32_t ch = music->PlaySound("tick", 5, &n1);
    music->ChannelStop(ch);
    EXPECT_EQ(music->IsChannelActive(ch), plat::kAudioStopped);
    Run(20);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{1});

    music->PlaySound("tick", 5, &n2);
    music->PlaySound("song", 5, &n3);
    music->PlaySound("tick", 5, &none);
    // Ends stream entries and the song alike, and their events come in the order the entries were
    // played: 2, then 3.
    music->StopAll();
    EXPECT_EQ(music->GetPlayingCount(), 0u);
    EXPECT_FALSE(music->GetMidiPlayer()->IsPlaying());
    Run(20);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{1, 2, 3})) << "a code of 0 posts nothing";
}

TEST_F(MusicModuleTest, StoppingAChannelEndsEveryEntryItHas) {
    // The same name played twice shares one channel; a stop must not leave the second entry,
    // whose runs to go would start the channel again at the next update.
    const ObjectEvent n1 = Notify(11), n2 = Notify(12), other = Notify(13);
    const uint32_t ch = music->PlaySound("tick", 5, &n1);
    ASSERT_EQ(music->PlaySound("tick", 5, &n2), ch);
    const uint32_t song = music->PlaySound("song", 1, &other);
    // A song has no stream handle, so PlaySound answers 0 for it even when it starts, the same as
    // for a failure. Whether it plays has to be asked through MIDI_CHANNEL or the player.
    EXPECT_EQ(song, 0u);
    music->ChannelStop(ch);
    EXPECT_EQ(music->GetPlayingCount(), 1u) << "the song's entry stays";
    Run(400);
    EXPECT_EQ(music->IsChannelActive(ch), plat::kAudioStopped) << "nothing restarted the stopped channel";
    // Only the first two codes are compared, since they belong to the stopped entries; the song
    // may add its own later.
    const std::vector<uint32_t> codes = Codes();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[0], 11u);
    EXPECT_EQ(codes[1], 12u);
}

TEST_F(MusicModuleTest, PauseKeepsTheEntryAndResumeGoesOnWhereItWas) {
    const ObjectEvent n = Notify(9);
    const uint32_t ch = music->PlaySound("tick", 1, &n);
    // Leaves 40 ms of the sound. After the pause and 20 ms more it has played 80 ms, so it must
    // still be playing although over a second has passed on the clock.
    Run(60);
    music->ChannelPause(ch);
    EXPECT_EQ(music->IsChannelActive(ch), plat::kAudioPaused);
    // A paused stream is not an ended one: if the update took it for finished, the entry would go
    // and the event would come here.
    Run(1000);
    EXPECT_TRUE(scene->events.empty());
    EXPECT_EQ(music->GetPlayingCount(), 1u);
    music->ChannelPlay(ch, false);
    Run(20);
    EXPECT_EQ(music->IsChannelActive(ch), plat::kAudioPlaying);
    Run(200);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{9});
}

TEST_F(MusicModuleTest, VolumesAndChannelAttributes) {
    EXPECT_FLOAT_EQ(music->GetVolume(), 1.0f);
    music->SetVolume(0.25f);
    EXPECT_FLOAT_EQ(music->GetVolume(), 0.25f);
    // The module's volume is handed on to the backend as its master volume; a channel's volume
    // below is set apart from it.
    EXPECT_FLOAT_EQ(music->GetAudio()->GetMasterVolume(), 0.25f);

    const uint32_t ch = music->PlaySound("tick", 1, nullptr);
    EXPECT_TRUE(MusicModule::SetChannelAttribute(music, ch, CHANNEL_ATTRIB_VOLUME, 0.5f));
    EXPECT_FLOAT_EQ(music->GetAudio()->GetStreamVolume(ch), 0.5f);
    EXPECT_TRUE(MusicModule::SetChannelAttribute(music, ch, CHANNEL_ATTRIB_VOLUME, 3.0f));
    EXPECT_FLOAT_EQ(music->GetAudio()->GetStreamVolume(ch), 1.0f) << "clamped";
    // Each refusal changes one thing in a call that works: no channel, no module, an attribute
    // other than volume, and a handle that was never given out.
    EXPECT_FALSE(MusicModule::SetChannelAttribute(music, 0, CHANNEL_ATTRIB_VOLUME, 0.5f));
    EXPECT_FALSE(MusicModule::SetChannelAttribute(nullptr, ch, CHANNEL_ATTRIB_VOLUME, 0.5f));
    EXPECT_FALSE(MusicModule::SetChannelAttribute(music, ch, 1, 0.5f));
    EXPECT_FALSE(MusicModule::SetChannelAttribute(music, 999, CHANNEL_ATTRIB_VOLUME, 0.5f));
}

TEST_F(MusicModuleTest, MutedPlaysNothingByNameButStillByKey) {
    music->SetMuted(true);
    EXPECT_EQ(music->PlaySound("tick", 1, nullptr), 0u);
    EXPECT_EQ(music->GetPlayingCount(), 0u);
    // Muting is applied to playing by name only. The key is made from another extension than the
    // file was added with and still finds it, so the extension does not count in the match.
    const uint32_t ch = music->PlaySoundByKey(MakeNameKey("tick.sound"), 1, nullptr);
    EXPECT_NE(ch, 0u);
    EXPECT_EQ(music->IsChannelActive(ch), plat::kAudioPlaying);
    music->UnloadSound("tick");
    EXPECT_EQ(music->GetSoundCount(), 1u) << "no unload while muted";
    music->SetMuted(false);
    music->UnloadSound("tick");
    EXPECT_EQ(music->GetSoundCount(), 0u);
}

// An unloaded sound plays no more: its entries go with it (their events posted), also those
// that would repeat for ever.
TEST_F(MusicModuleTest, UnloadingASoundEndsItsEntries) {
    const ObjectEvent tick = Notify(11), song = Notify(12), other = Notify(13);
    // A count of 0 repeats without end, so these entries can only be ended by the unload, never by
    // running out.
    music->PlaySound("tick", 0, &tick);
    music->PlaySound("song", 0, &song);
    AddSound(resources, "beep.wav", sound::Wav(100));
    const uint32_t kept = music->PlaySound("beep", 0, &other);
    ASSERT_EQ(music->GetPlayingCount(), 3u);
    music->UnloadSound("tick");
    music->UnloadSound("song.mid");
    EXPECT_EQ(music->GetPlayingCount(), 1u);
    // Ten lengths of the tick: an entry left behind would have restarted its sound, and beep must
    // have restarted itself many times to be playing still.
    Run(1000);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{11, 12}));
    EXPECT_EQ(music->IsChannelActive(kept), plat::kAudioPlaying) << "other sounds play on";
}

TEST_F(MusicModuleTest, UnknownAndRefusedSoundsAnswer0AndLeaveTheSongAlone) {
    EXPECT_EQ(music->PlaySound("song", 1, nullptr), 0u);
    // Kept to compare with later: the same pointer shows that failed plays and unloads of other
    // names did not replace the player. It is not used after the song's unload.
    MidiStreamPlayer* player = music->GetMidiPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->IsPlaying());

    EXPECT_EQ(music->PlaySound("missing", 1, nullptr), 0u);
    EXPECT_EQ(music->PlaySound("broken", 1, nullptr), 0u);
    // The second try must fail like the first; a broken stream left in the list would be found by
    // name and given out.
    EXPECT_EQ(music->PlaySound("broken", 1, nullptr), 0u) << "a refused stream is not kept";
    EXPECT_EQ(music->GetSoundCount(), 0u);
    EXPECT_EQ(music->GetPlayingCount(), 1u) << "only the song's entry";

    music->UnloadSound("missing");
    music->UnloadSound("broken");
    EXPECT_EQ(music->GetMidiPlayer(), player) << "other names leave the song";
    EXPECT_TRUE(player->IsPlaying());
    music->UnloadSound("song.mid");
    EXPECT_EQ(music->GetMidiPlayer(), nullptr);
}

TEST_F(MusicModuleTest, MidiSongPlaysOnTheSilentBackendUntilItsEnd) {
    const ObjectEvent n = Notify(44);
    // At 3500 ms the second run is 1500 ms in and nothing may have been sent; 1000 ms more passes
    // the end at 4000.
    EXPECT_EQ(music->PlaySound("song", 2, &n), 0u);
    EXPECT_EQ(music->IsChannelActive(MIDI_CHANNEL), 1);
    // Two seconds per run, two runs.
    Run(3500);
    EXPECT_TRUE(scene->events.empty());
    EXPECT_EQ(music->IsChannelActive(MIDI_CHANNEL), 1) << "second run";
    EXPECT_EQ(music->GetMidiPlayer()->GetChannelVolume(0), 50) << "the song's main volume was played";
    Run(1000);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{44});
    EXPECT_EQ(music->IsChannelActive(MIDI_CHANNEL), 0);
    EXPECT_EQ(music->GetMidiPlayer()->GetStopState(), MIDI_STATE_RUNNING) << "stopped and ready again";
}

TEST_F(MusicModuleTest, MidiChannelOperations) {
    music->PlaySound("song", 1, nullptr);
    MidiStreamPlayer* player = music->GetMidiPlayer();
    music->ChannelPause(MIDI_CHANNEL);
    EXPECT_TRUE(player->IsPaused());
    // Longer than the whole song, so a pause that did not hold would have ended it and dropped the
    // entry.
    Run(5000);
    EXPECT_EQ(music->GetPlayingCount(), 1u) << "paused counts as playing";
    music->ChannelPlay(MIDI_CHANNEL, true);
    EXPECT_FALSE(player->IsPaused());
    // For the song this stops only the player; unlike a stream's channel, its entry stays listed
    // until a later update finds the player idle.
    music->ChannelStop(MIDI_CHANNEL);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(music->GetPlayingCount(), 1u) << "the update retires it";
    Run(200);
    EXPECT_EQ(music->GetPlayingCount(), 0u);
}

TEST_F(MusicModuleTest, ShutdownStopsAndFreesEverything) {
    // Both are still playing when the module is unloaded, so its shutdown has to end a live stream
    // and a live song.
    music->PlaySound("tick", 1, nullptr);
    music->PlaySound("song", 1, nullptr);
    ASSERT_EQ(core->UnloadModule(MODULE_MUSIC), AURELON_RETURN_OK);
}

TEST(MusicModuleStart, FailsWithoutResourcesAndRunsSilentlyHeadless) {
    GameCore core;
    // The music module needs the resource module at its start, so the order of loading matters:
    // the same load succeeds once resources are there.
    EXPECT_NE(core.LoadModule(new MusicModule, true, false), AURELON_RETURN_OK);
    ASSERT_EQ(core.LoadModule(new ResourceModule, true, true), AURELON_RETURN_OK);
    auto* music = new MusicModule;
    ASSERT_EQ(core.LoadModule(music, true, false), AURELON_RETURN_OK);
    // CTest runs headless, and so does this default module.
    EXPECT_TRUE(music->GetAudio()->IsSilent());
    EXPECT_EQ(music->PlaySound("nothing", 1, nullptr), 0u);
    core.Tick();
}

// The backend opens on a thread of its own while the engine starts: the module loads without
// waiting for it, and the first sound and the first song still play to their ends and notify.
TEST(MusicModuleStart, TheFirstSoundPlaysWhenTheBackendOpensLate) {
    plat::ManualClock clock;
    plat::SetClock(&clock);
    // Clock and gate stand outside the inner block because the core must be gone before them: the
    // opening function holds the gate by reference and runs on another thread.
    plat::Event gate(true);
    {
        GameCore core;
        auto* resources = new ResourceModule;
        ASSERT_EQ(core.LoadModule(resources, true, false), AURELON_RETURN_OK);
        auto* scene = new SceneStandIn;
        ASSERT_EQ(core.LoadModule(scene, true, false), AURELON_RETURN_OK);
        auto* music = new MusicModule(plat::OpenAudioDeferred([&gate] {
            gate.Wait(plat::kInfinite);
            return plat::OpenSilentAudio();
        }));
        // Loading with the gate shut proves the module does not wait for the device.
        ASSERT_EQ(core.LoadModule(music, true, false), AURELON_RETURN_OK);
        // Set while no backend exists yet; the value must still be there once it has opened.
        music->SetVolume(0.5f);
        for (int i = 0; i < 4; ++i) {
            clock.Advance(5);
            core.Tick();
        }
        AddSound(resources, "tick.wav", sound::Wav(100));
        AddSound(resources, "song.mid", sound::ShortSong());
        // The gate opens only just before the first sound, so the backend may still be opening
        // when PlaySound is called, and the call must give a real channel all the same.
        gate.Set();
        const ObjectEvent tickDone = MakeObjectEvent(7, 301, 0, 0), songDone = MakeObjectEvent(7, 302, 0, 0);
        const uint32_t channel = music->PlaySound("tick", 1, &tickDone);
        ASSERT_NE(channel, 0u);
        EXPECT_EQ(music->IsChannelActive(channel), plat::kAudioPlaying);
        EXPECT_FLOAT_EQ(music->GetVolume(), 0.5f);
        EXPECT_EQ(music->PlaySound("song", 1, &songDone), 0u);
        EXPECT_EQ(music->IsChannelActive(MIDI_CHANNEL), 1);
        // Ends after 20000 ms of manual time at the latest, so a lost event fails the check below
        // and does not hang the test. The 100 ms tick ends before the two-second song, which fixes
        // the order.
        for (int t = 0; t < 20000 && scene->events.size() < 2; t += 5) {
            clock.Advance(5);
            core.Tick();
        }
        ASSERT_EQ(scene->events.size(), 2u);
        EXPECT_EQ(scene->events[0].code, 301u);
        EXPECT_EQ(scene->events[1].code, 302u);
    }
    plat::SetClock(nullptr);
}

// The device backend under SDL's dummy driver: a WAV and a MIDI song play to their ends.
TEST(MusicModuleDevice, PlaysAWavAndAMidiSongToTheEnd) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    GameCore core;
    auto* resources = new ResourceModule;
    ASSERT_EQ(core.LoadModule(resources, true, true), AURELON_RETURN_OK);
    auto* scene = new SceneStandIn;
    ASSERT_EQ(core.LoadModule(scene, true, false), AURELON_RETURN_OK);
    auto* music = new MusicModule(plat::AudioMode::Device);
    ASSERT_EQ(core.LoadModule(music, true, false), AURELON_RETURN_OK);
    ASSERT_FALSE(music->GetAudio()->IsSilent()) << "the dummy driver opens";

    AddSound(resources, "beep.wav", sound::Wav(150));
    sound::TrackBuilder t;
    // A quarter note is 1000000 microseconds and 96 ticks, so the 48 ticks between a note's start
    // and end are 0.5 s; three notes one after another make 1.5 s against the WAV's 150 ms.
    t.Tempo(0, 1000000).Event(0, {0xC0, 0});
    for (int i = 0; i < 3; ++i) t.Event(0, {0x90, uint8_t(64 + i), 100}).Event(48, {0x80, uint8_t(64 + i), 0});
    // 1.5 s: the order of the two ends holds even when the audio thread runs late.
    AddSound(resources, "tune.mid", sound::Midi(96, {t.End().bytes}));

    const ObjectEvent wavDone = MakeObjectEvent(1, 100, 0, 0), midiDone = MakeObjectEvent(1, 200, 0, 0);
    const uint32_t ch = music->PlaySound("beep", 1, &wavDone);
    ASSERT_NE(ch, 0u);
    EXPECT_EQ(music->PlaySound("tune", 1, &midiDone), 0u);
    EXPECT_EQ(music->IsChannelActive(MIDI_CHANNEL), 1);

    // No manual clock is set here, so the loop sleeps for real and gives up after ten seconds.
    const plat::Deadline limit(10000);
    while (scene->events.size() < 2 && !limit.Passed()) {
        core.Tick();
        plat::SleepMs(5);
    }
    ASSERT_EQ(scene->events.size(), 2u);
    EXPECT_EQ(scene->events[0].code, 100u) << "the shorter sound ends first";
    EXPECT_EQ(scene->events[1].code, 200u);
    EXPECT_EQ(music->IsChannelActive(ch), plat::kAudioStopped);
    EXPECT_EQ(music->IsChannelActive(MIDI_CHANNEL), 0);
}

}  // namespace
