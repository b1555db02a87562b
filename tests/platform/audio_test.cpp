/*
 * Drives the audio system through its public interface and checks stream timing, volumes, MIDI
 * playback, deferred opening and device output. The fixtures install a manual clock, so the silent
 * backend moves on only when a test calls Advance, and a state can be checked to the millisecond.
 * Stream states follow the clock directly, while MIDI records are reported to the Listener when
 * Pump runs after the clock has moved. The deferred tests also hold the backend's opening behind a
 * gate, which must be set before a call that waits for the backend. The device test runs in real
 * time and so relies on wide margins.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/sync.h"

namespace {

// Builds an 8-bit mono PCM file in memory: a 44-byte header, then the samples. One byte is one
// sample, so the sample rate and the byte rate are equal, and 250 ms at the default 8000 bytes per
// second gives 2000 data bytes. The product is 32-bit, so ms times bytesPerSecond must stay below
// 2^32.
std::vector<uint8_t> Wav(uint32_t ms, uint32_t bytesPerSecond = 8000) {
    auto le = [](std::vector<uint8_t>& v, uint32_t x, int n) {
        for (int i = 0; i < n; ++i) v.push_back(uint8_t(x >> (8 * i)));
    };
    const uint32_t bytes = ms * bytesPerSecond / 1000;
    std::vector<uint8_t> w{'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36, plus the samples.
    le(w, 36 + bytes, 4);
    for (char c : std::string("WAVEfmt ")) w.push_back(uint8_t(c));
    le(w, 16, 4);
    le(w, 1, 2);
    le(w, 1, 2);
    le(w, bytesPerSecond, 4);
    le(w, bytesPerSecond, 4);
    le(w, 1, 2);
    le(w, 8, 2);
    for (char c : std::string("data")) w.push_back(uint8_t(c));
    le(w, bytes, 4);
    // Unsigned 8-bit samples rest at 0x80, so the sound is silence.
    w.resize(w.size() + bytes, 0x80);
    return w;
}

class SilentAudioTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetClock(&clock); }
    // The platform layer holds a bare pointer to the clock, so it is taken back before the member
    // is destroyed.
    void TearDown() override { plat::SetClock(nullptr); }
    plat::ManualClock clock;
    std::unique_ptr<plat::AudioSystem> audio = plat::OpenSilentAudio();
};

TEST_F(SilentAudioTest, StreamsLastAsLongAsTheirSound) {
    const auto wav = Wav(250);
    const plat::AudioHandle h = audio->CreateStream(wav.data(), wav.size());
    ASSERT_NE(h, 0u);
    EXPECT_EQ(audio->IsActive(h), plat::kAudioStopped);
    ASSERT_TRUE(audio->Play(h, false));
    // One millisecond short of the 250 ms sound, so this step and the next pin the exact end.
    clock.Advance(249);
    EXPECT_EQ(audio->IsActive(h), plat::kAudioPlaying);
    clock.Advance(1);
    EXPECT_EQ(audio->IsActive(h), plat::kAudioStopped);
    ASSERT_TRUE(audio->Play(h, false)) << "a finished stream starts again";
    clock.Advance(200);
    EXPECT_EQ(audio->IsActive(h), plat::kAudioPlaying);
}

TEST_F(SilentAudioTest, PauseHoldsThePositionAndRestartRewinds) {
    const auto wav = Wav(100);
    const plat::AudioHandle h = audio->CreateStream(wav.data(), wav.size());
    audio->Play(h, false);
    clock.Advance(60);
    audio->Pause(h);
    // Time spent paused must not count: 60 ms are played and 40 ms remain, however long the pause
    // is.
    clock.Advance(1000);
    EXPECT_EQ(audio->IsActive(h), plat::kAudioPaused);
    audio->Play(h, false);
    // 60 + 39 = 99 of 100 ms. The Play below must neither rewind nor add time, so one more
    // millisecond ends the sound.
    clock.Advance(39);
    EXPECT_EQ(audio->IsActive(h), plat::kAudioPlaying);
    audio->Play(h, false);  // already playing: goes on
    clock.Advance(1);
    EXPECT_EQ(audio->IsActive(h), plat::kAudioStopped);

    audio->Play(h, false);
    clock.Advance(90);
    // The true argument rewinds. Without it the stream would stand at 90 + 90 = 180 ms and be
    // over; with it, 90 of 100 ms are played.
    audio->Play(h, true);
    clock.Advance(90);
    EXPECT_EQ(audio->IsActive(h), plat::kAudioPlaying) << "restarted from the beginning";
    audio->Stop(h);
    EXPECT_EQ(audio->IsActive(h), plat::kAudioStopped);
}

TEST_F(SilentAudioTest, OnlySoundDataMakesAStream) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    auto noRate = Wav(100, 8000);
    // Offset 28 holds the little-endian byte rate. 8000 is 0x1F40 and fits in the two low bytes,
    // so clearing these makes the whole field zero, which leaves no way to turn a size into a
    // duration.
    noRate[28] = noRate[29] = 0;  // bytes per second 0
    // The Ogg and MP3 entries hold little more than their signature and are still accepted, so the
    // silent backend does not need decodable content. A WAV is held to more: its chunks must be
    // there and its rate must not be zero.
    const std::vector<Case> cases = {
        {"wav", Wav(10), true},
        {"ogg", {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0}, true},
        {"mp3 with tag", {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        {"text", std::vector<uint8_t>(40, 'a'), false},
        {"riff cut", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false},
        {"wav without rate", noRate, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(audio->CreateStream(c.bytes.data(), c.bytes.size()) != 0, c.accepted);
    }
    // A handle that was never given out reads as stopped and cannot be played.
    EXPECT_EQ(audio->IsActive(12345), plat::kAudioStopped);
    EXPECT_FALSE(audio->Play(12345, false));
}

TEST_F(SilentAudioTest, VolumesAreClamped) {
    const auto wav = Wav(10);
    const plat::AudioHandle h = audio->CreateStream(wav.data(), wav.size());
    EXPECT_FLOAT_EQ(audio->GetStreamVolume(h), 1.0f);
    audio->SetStreamVolume(h, -2.0f);
    EXPECT_FLOAT_EQ(audio->GetStreamVolume(h), 0.0f);
    audio->SetMasterVolume(0.3f);
    EXPECT_FLOAT_EQ(audio->GetMasterVolume(), 0.3f);
    // -1 lies outside the clamped range, so an unknown handle can't be mistaken for a muted
    // stream.
    EXPECT_FLOAT_EQ(audio->GetStreamVolume(999), -1.0f);
    audio->FreeStream(h);
    EXPECT_FALSE(audio->SetStreamVolume(h, 1.0f));
}

// Buffers of MIDI records and what the stream reported about them.
struct Listener : plat::MidiStreamListener {
    void OnMidiBufferDone(plat::MidiBuffer* b) override { done.push_back(b); }
    void OnMidiPositionEvent(plat::MidiBuffer*, uint32_t offset) override {
        // Reads the same clock that the test advances, so the recorded tick is the time of the
        // Pump that delivered the event.
        positions.push_back({offset, plat::TickCount()});
    }
    std::vector<plat::MidiBuffer*> done;
    std::vector<std::pair<uint32_t, uint32_t>> positions;  // offset, tick
};

// Owns the bytes of one MIDI buffer and the header that points to them. It must stay alive and in
// place until the stream hands the header back.
struct Records {
    std::vector<uint8_t> bytes;
    plat::MidiBuffer header;
    // Appends one 12-byte record of three little-endian words: delta time, a zero, and the event
    // word. Records therefore start at offsets 0, 12, 24 and so on.
    Records& Add(uint32_t delta, uint32_t word) {
        for (uint32_t v : {delta, 0u, word})
            for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    // Call this after the last Add: a later one may reallocate the vector and leave the header
    // with a stale pointer and length.
    plat::MidiBuffer* Header() {
        header = plat::MidiBuffer{bytes.data(), uint32_t(bytes.size()), uint32_t(bytes.size()), 0};
        return &header;
    }
};

TEST_F(SilentAudioTest, MidiRecordsPlayOnTheClockWithTempoChanges) {
    Listener listener;
    auto stream = audio->OpenMidiStream(&listener);
    ASSERT_TRUE(stream);
    EXPECT_FALSE(stream->SetTimeDivision(0));
    ASSERT_TRUE(stream->SetTimeDivision(480));
    // Only records carrying this flag are reported as positions. The tempo record below goes
    // without it, so five records in two buffers give four reports.
    const uint32_t cb = plat::kMidiEventCallback;
    Records r;
    // At 480 ticks per quarter and the starting tempo of 500 ms per quarter, the second record is
    // due after 500 ms. The tempo record follows at once and halves the time, so the next 480
    // ticks take 250 ms.
    r.Add(0, cb | 0x90).Add(480, cb | 0x80).Add(0, plat::kMidiEventTempo | 250000).Add(480, cb | 0x90);
    Records second;
    second.Add(240, cb | 0x80);
    stream->Queue(r.Header());
    stream->Queue(second.Header());
    const uint32_t start = clock.TickCount();

    clock.Advance(1000);
    audio->Pump();
    EXPECT_TRUE(listener.positions.empty()) << "opened paused";
    stream->Restart();
    audio->Pump();
    ASSERT_EQ(listener.positions.size(), 1u);
    clock.Advance(499);
    audio->Pump();
    EXPECT_EQ(listener.positions.size(), 1u);
    clock.Advance(1);
    audio->Pump();
    ASSERT_EQ(listener.positions.size(), 2u);
    EXPECT_EQ(listener.positions[1].first, 12u);
    // 480 ticks at the new tempo of 250 ms per quarter.
    clock.Advance(200);
    // 200 of the 250 ms are used up here. The pause must keep the other 50, which run after
    // Restart.
    stream->Pause();
    clock.Advance(5000);
    audio->Pump();
    EXPECT_EQ(listener.positions.size(), 2u) << "paused";
    stream->Restart();
    clock.Advance(50);
    audio->Pump();
    ASSERT_EQ(listener.positions.size(), 3u);
    EXPECT_EQ(listener.positions[2].second - start, 1000u + 500 + 200 + 5000 + 50);
    // The first buffer comes back once its last record has played, while the second is still
    // waiting.
    EXPECT_EQ(listener.done, std::vector<plat::MidiBuffer*>{&r.header});
    // The new tempo carries over into the second buffer: 240 ticks are half a quarter, so 125 ms,
    // approached as 124 + 1.
    clock.Advance(124);
    audio->Pump();
    EXPECT_EQ(listener.positions.size(), 3u);
    clock.Advance(1);
    audio->Pump();
    EXPECT_EQ(listener.positions.size(), 4u);
    EXPECT_EQ(listener.done.size(), 2u);
}

TEST_F(SilentAudioTest, MidiStopGivesTheQueuedBuffersBackAtOnce) {
    Listener listener;
    auto stream = audio->OpenMidiStream(&listener);
    Records a, b;
    a.Add(96, 0x90);
    b.Add(96, 0x80);
    stream->Queue(a.Header());
    stream->Queue(b.Header());
    stream->Restart();
    audio->Pump();
    EXPECT_TRUE(listener.done.empty());
    // Neither record is due yet, so both buffers are still queued. Stop returns them in queue
    // order without a Pump, and the later Pump must not return them again.
    stream->Stop();
    EXPECT_EQ(listener.done, (std::vector<plat::MidiBuffer*>{&a.header, &b.header}));
    clock.Advance(10000);
    audio->Pump();
    EXPECT_EQ(listener.done.size(), 2u);
    EXPECT_FALSE(stream->Queue(nullptr));
}

// A backend whose opening is slow: the system answers at once and the first calls wait for it.
class DeferredAudioTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetClock(&clock); }
    void TearDown() override { plat::SetClock(nullptr); }
    std::unique_ptr<plat::AudioSystem> OpenGated(bool answerNull = false) {
        // Runs on the opening thread and uses the fixture's members, so the audio system must be
        // gone before the fixture is.
        return plat::OpenAudioDeferred([this, answerNull]() -> std::unique_ptr<plat::AudioSystem> {
            opener = std::this_thread::get_id();
            gate.Wait(plat::kInfinite);
            if (answerNull) return nullptr;
            return plat::OpenSilentAudio();
        });
    }
    plat::ManualClock clock;
    plat::Event gate{true};
    std::thread::id opener;
};

TEST_F(DeferredAudioTest, AnswersBeforeTheBackendOpensAndTheFirstSoundPlays) {
    auto audio = OpenGated();
    // The gate is still shut: had the opening run here, it would never have answered.
    audio->SetMasterVolume(1.5f);
    EXPECT_FLOAT_EQ(audio->GetMasterVolume(), 1.0f) << "clamped before the backend is there";
    audio->SetMasterVolume(0.25f);
    // The gate opens further down on this same thread, so if StopAll or Pump waited for the
    // backend, the test would hang.
    audio->StopAll();
    audio->Pump();
    gate.Set();
    const auto wav = Wav(100);
    const plat::AudioHandle h = audio->CreateStream(wav.data(), wav.size());
    ASSERT_NE(h, 0u);
    // Reading opener is sound only here, after CreateStream has waited for the opening that writes
    // it.
    EXPECT_NE(opener, std::this_thread::get_id()) << "opened on a thread of its own";
    EXPECT_TRUE(audio->IsSilent());
    EXPECT_FLOAT_EQ(audio->GetMasterVolume(), 0.25f) << "the volume set early reaches the backend";
    ASSERT_TRUE(audio->Play(h, false));
    EXPECT_EQ(audio->IsActive(h), plat::kAudioPlaying);
    clock.Advance(100);
    EXPECT_EQ(audio->IsActive(h), plat::kAudioStopped);
    EXPECT_TRUE(audio->SetStreamVolume(h, 0.5f));
    EXPECT_FLOAT_EQ(audio->GetStreamVolume(h), 0.5f);
    EXPECT_TRUE(audio->PlayOneShot(h));
    audio->FreeStream(h);
    EXPECT_FALSE(audio->Play(h, false));

    // MIDI streams come from the backend and are serviced by its pump.
    Listener listener;
    auto stream = audio->OpenMidiStream(&listener);
    ASSERT_TRUE(stream);
    Records r;
    r.Add(96, plat::kMidiEventCallback | 0x90);
    stream->Queue(r.Header());
    stream->Restart();
    // At the stream's default division and tempo, 96 ticks are due within these 500 ms.
    clock.Advance(500);
    audio->Pump();
    EXPECT_EQ(listener.positions.size(), 1u);
    EXPECT_EQ(listener.done, std::vector<plat::MidiBuffer*>{&r.header});
}

TEST_F(DeferredAudioTest, ANullBackendIsSilenceAndAnUnusedOneIsClosedCleanly) {
    {
        auto audio = OpenGated(true);
        gate.Set();
        EXPECT_TRUE(audio->IsSilent());
        const auto wav = Wav(50);
        EXPECT_NE(audio->CreateStream(wav.data(), wav.size()), 0u);
    }
    // Shuts the gate left open above, so the second opening is held until Set. That Set must
    // precede reset, which would otherwise wait forever.
    gate.Reset();
    auto unused = OpenGated();
    gate.Set();
    unused.reset();  // waits for the opening and closes what it made
}

// The device backend under SDL's dummy driver.
TEST(DeviceAudio, StreamsPlayToTheirEnd) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto audio = plat::OpenAudio(plat::AudioMode::Device);
    ASSERT_FALSE(audio->IsSilent());
    const auto wav = Wav(100);
    const plat::AudioHandle h = audio->CreateStream(wav.data(), wav.size());
    ASSERT_NE(h, 0u);
    const std::vector<uint8_t> junk(64, 'x');
    EXPECT_EQ(audio->CreateStream(junk.data(), junk.size()), 0u);
    EXPECT_TRUE(audio->SetStreamVolume(h, 0.5f));
    // The states are read on a stream that surely still plays, however late this thread runs.
    const auto longWav = Wav(10000);
    const plat::AudioHandle held = audio->CreateStream(longWav.data(), longWav.size());
    ASSERT_NE(held, 0u);
    ASSERT_TRUE(audio->Play(held, false));
    EXPECT_EQ(audio->IsActive(held), plat::kAudioPlaying);
    audio->Pause(held);
    EXPECT_EQ(audio->IsActive(held), plat::kAudioPaused);
    EXPECT_TRUE(audio->Play(held, false));
    EXPECT_EQ(audio->IsActive(held), plat::kAudioPlaying);
    audio->FreeStream(held);
    // The short one, paused and resumed the same way, plays to its end.
    ASSERT_TRUE(audio->Play(h, false));
    audio->Pause(h);
    audio->Play(h, false);
    EXPECT_TRUE(audio->PlayOneShot(h));
    // The sound lasts 100 ms. The 20-second limit only keeps a stuck stream from hanging the run.
    const plat::Deadline limit(20000);
    while (audio->IsActive(h) != plat::kAudioStopped && !limit.Passed()) plat::SleepMs(5);
    EXPECT_EQ(audio->IsActive(h), plat::kAudioStopped);
    audio->FreeStream(h);
}

}  // namespace
