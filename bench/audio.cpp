// CPU cost of the device audio backend while a MIDI song and four overlapping sound effects play,
// in percent of one core (process CPU time over wall time). Uses the sound device, or SDL's dummy
// driver when none opens (the dummy driver mixes at the real rate, so the cost is the same).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/midi_stream_player.h"
#include "platform/audio.h"
#include "platform/clock.h"

namespace {

// Appends the low n bytes of x, lowest first, as WAV fields need; Be puts the highest first for
// the MIDI headers.
void Le(std::vector<uint8_t>& v, uint32_t x, int n) {
    for (int i = 0; i < n; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void Be(std::vector<uint8_t>& v, uint32_t x, int n) {
    for (int i = n - 1; i >= 0; --i) v.push_back(uint8_t(x >> (8 * i)));
}
// Writes at most two bytes, so x must stay below 16384. 90 gives the single byte 0x5A; 200 would
// give 0x81 0x48.
void VarLen(std::vector<uint8_t>& v, uint32_t x) {
    if (x >= 0x80) v.push_back(uint8_t(0x80 | (x >> 7)));
    v.push_back(uint8_t(x & 0x7F));
}

// 44.1 kHz 16-bit stereo sweep of `ms` milliseconds.
std::vector<uint8_t> Effect(uint32_t ms, uint32_t pitch) {
    // 600 ms gives 26460 frames. The product is 32-bit, so ms must stay below about 97000.
    const uint32_t frames = 44100 * ms / 1000;
    std::vector<uint8_t> w{'R', 'I', 'F', 'F'};
    // 36 counts what follows this field before the samples: 4 bytes of "WAVE", 24 of the format
    // chunk and 8 of the data chunk's header.
    Le(w, 36 + frames * 4, 4);
    for (char c : std::string("WAVEfmt ")) w.push_back(uint8_t(c));
    Le(w, 16, 4);
    Le(w, 1, 2);
    Le(w, 2, 2);
    Le(w, 44100, 4);
    Le(w, 44100 * 4, 4);
    Le(w, 4, 2);
    Le(w, 16, 2);
    for (char c : std::string("data")) w.push_back(uint8_t(c));
    Le(w, frames * 4, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        // A square wave: the sign flips when the quotient goes up by one, at first about every 50
        // / pitch frames. The i / 400 term raises the pitch as the sound goes on.
        const int16_t s = int16_t(((i * (pitch + i / 400)) / 50) % 2 ? 3000 : -3000);
        Le(w, uint16_t(s), 2);
        Le(w, uint16_t(s), 2);
    }
    return w;
}

// Eight bars of a four-voice piece with drums: chords, a melody and a beat, 120 per minute.
std::vector<uint8_t> Song() {
    // The track is built apart, because its byte count must stand in the header before it.
    std::vector<uint8_t> t;
    auto ev = [&](uint32_t delta, std::initializer_list<uint8_t> bytes) {
        VarLen(t, delta);
        t.insert(t.end(), bytes);
    };
    // 0x07A120 is 500000 microseconds a beat, hence 120 per minute.
    ev(0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20});
    ev(0, {0xC0, 0});
    ev(0, {0xC1, 48});
    ev(0, {0xB0, 7, 100});
    const uint8_t roots[4] = {48, 53, 55, 52};
    for (int bar = 0; bar < 8; ++bar) {
        const uint8_t r = roots[bar % 4];
        for (int beat = 0; beat < 4; ++beat) {
            ev(0, {0x91, r, 70});
            ev(0, {0x91, uint8_t(r + 4), 70});
            ev(0, {0x91, uint8_t(r + 7), 70});
            ev(0, {0x90, uint8_t(r + 24 + beat * 2), 100});
            ev(0, {0x99, uint8_t(beat % 2 ? 38 : 36), 100});
            ev(0, {0x99, 42, 80});
            // 90 ticks here and 6 more at the drum's release make 96, the ticks per beat set in
            // the header below. The 32 beats last 16 s, longer than the 5 s run.
            ev(90, {0x80, uint8_t(r + 24 + beat * 2), 0});
            ev(0, {0x81, r, 0});
            ev(0, {0x81, uint8_t(r + 4), 0});
            ev(0, {0x81, uint8_t(r + 7), 0});
            ev(6, {0x89, uint8_t(beat % 2 ? 38 : 36), 0});
        }
    }
    ev(0, {0xFF, 0x2F, 0});
    std::vector<uint8_t> m{'M', 'T', 'h', 'd'};
    Be(m, 6, 4);
    Be(m, 0, 2);
    Be(m, 1, 2);
    Be(m, 96, 2);
    for (char c : std::string("MTrk")) m.push_back(uint8_t(c));
    Be(m, uint32_t(t.size()), 4);
    m.insert(m.end(), t.begin(), t.end());
    return m;
}

// Covers all threads of the process, so mixing done on an audio thread counts too.
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void BM_AudioCpuWhilePlaying(benchmark::State& state) {
    auto audio = plat::OpenAudio(plat::AudioMode::Device);
    if (audio->IsSilent()) {
        audio.reset();
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio = plat::OpenAudio(plat::AudioMode::Device);
    }
    if (audio->IsSilent()) {
        state.SkipWithError("no audio backend opens");
        return;
    }
    std::vector<plat::AudioHandle> effects;
    for (uint32_t i = 0; i < 4; ++i) {
        const auto wav = Effect(600 + 150 * i, 3 + i);
        effects.push_back(audio->CreateStream(wav.data(), wav.size()));
    }
    const uint32_t seconds = uint32_t(state.range(0));
    for (auto _ : state) {
        MidiStreamPlayer player(audio.get());
        if (!player.Load(Song(), 0) || !player.Play(true)) {
            state.SkipWithError("the song does not play");
            return;
        }
        const double cpu0 = CpuSeconds();
        const uint64_t wall0 = plat::SteadyMs();
        // The music module's pace: every 100 ms the effects that ended start again, overlapping.
        for (uint32_t step = 0; step < seconds * 10; ++step) {
            // Each effect restarts every 8 steps (800 ms), shifted by 2 steps from its neighbour:
            // effect 1 at steps 6, 14 and so on. The 600 and 750 ms ones can end sooner, and the
            // second test then restarts them.
            for (size_t i = 0; i < effects.size(); ++i)
                if ((step + i * 2) % 8 == 0 || audio->IsActive(effects[i]) == plat::kAudioStopped)
                    audio->Play(effects[i], true);
            player.Service();
            plat::SleepMs(100);
        }
        const double cpu = CpuSeconds() - cpu0;
        // Wall time is measured, not taken from the requested seconds, because servicing and late
        // wake-ups can stretch a step beyond 100 ms.
        const double wall = double(plat::SteadyMs() - wall0) / 1000.0;
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
        player.Stop(false);
    }
    state.SetLabel(std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "default device");
}

BENCHMARK(BM_AudioCpuWhilePlaying)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
