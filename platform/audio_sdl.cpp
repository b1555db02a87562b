// The device backend: SDL2_mixer channels for streams, FluidSynth behind the mixer's music hook
// for MIDI. Only SDL's audio subsystem is touched here; the display owns the rest of SDL.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>
#include <fluidsynth.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_internal.h"
#include "platform/clock.h"
#include "platform/sync.h"

namespace plat {
namespace {

using audio_detail::MidiSink;
using audio_detail::MidiStreamCore;

// The General MIDI sound font of the timgm6mb-soundfont package.
constexpr const char* kSoundFontPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr float kSynthGain = 0.5f;
constexpr int kMaxChannels = 256;

// FluidSynth's synth is thread-safe: events come from the stream threads, samples are taken on
// SDL's audio thread.
class SynthSink final : public MidiSink {
public:
    explicit SynthSink(fluid_synth_t* synth) : m_synth(synth) {}
    void ShortMessage(uint32_t message) override {
        const int status = message & 0xFF;
        const int chan = status & 0x0F;
        const int d1 = (message >> 8) & 0x7F;
        const int d2 = (message >> 16) & 0x7F;
        switch (status & 0xF0) {
        case 0x80:
            fluid_synth_noteoff(m_synth, chan, d1);
            break;
        case 0x90:
            fluid_synth_noteon(m_synth, chan, d1, d2);
            break;
        case 0xA0:
            fluid_synth_key_pressure(m_synth, chan, d1, d2);
            break;
        case 0xB0:
            fluid_synth_cc(m_synth, chan, d1, d2);
            break;
        case 0xC0:
            fluid_synth_program_change(m_synth, chan, d1);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(m_synth, chan, d1);
            break;
        case 0xE0:
            fluid_synth_pitch_bend(m_synth, chan, d1 | d2 << 7);
            break;
        default:
            break;
        }
    }
    void NotesOff() override { fluid_synth_all_notes_off(m_synth, -1); }
    void SoundsOff() override { fluid_synth_all_sounds_off(m_synth, -1); }

private:
    fluid_synth_t* m_synth;
};

// A MIDI stream with its own device thread, timed by the monotonic clock.
class DeviceMidiStream final : public MidiStreamCore {
public:
    DeviceMidiStream(MidiStreamListener* listener, MidiSink* sink) : MidiStreamCore(listener, sink) {}
    ~DeviceMidiStream() override {
        m_quit = true;
        m_wake.Set();
        m_thread.Join();
    }

    bool Start() {
        return m_thread.Start([this] {
            while (!m_quit) {
                const uint64_t wait = Service();
                uint32_t ms = 100;
                if (wait != audio_detail::kNoEventDue) ms = uint32_t(std::min<uint64_t>(100, (wait + 999) / 1000));
                if (ms > 0) m_wake.Wait(ms);
            }
        });
    }

protected:
    uint64_t NowUs() override { return m_clock.Counter() / 1000u; }
    void Wake() override { m_wake.Set(); }

private:
    SystemClock m_clock;
    Event m_wake{false};
    std::atomic<bool> m_quit{false};
    Thread m_thread;
};

class DeviceAudio final : public AudioSystem {
public:
    ~DeviceAudio() override {
        if (!m_open) return;
        Mix_HookMusic(nullptr, nullptr);
        Mix_HaltChannel(-1);
        for (auto& [h, s] : m_streams) Mix_FreeChunk(s.chunk);
        Mix_CloseAudio();
        if (m_synth) delete_fluid_synth(m_synth);
        if (m_settings) delete_fluid_settings(m_settings);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        m_open = true;
        int rate = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        m_channels.assign(size_t(Mix_AllocateChannels(16)), Free);
        OpenSynth(rate, format, channels);
        return true;
    }

    bool IsSilent() const override { return false; }

    AudioHandle CreateStream(const uint8_t* data, size_t size) override {
        if (!data || size == 0 || size > size_t(INT_MAX)) return 0;
        SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
        Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk) return 0;
        const int ch = TakeChannel(StreamOwned);
        if (ch < 0) {
            Mix_FreeChunk(chunk);
            return 0;
        }
        const AudioHandle h = m_next++;
        m_streams[h] = Stream{chunk, ch, 1.0f};
        ApplyVolume(m_streams[h]);
        return h;
    }

    void FreeStream(AudioHandle stream) override {
        auto it = m_streams.find(stream);
        if (it == m_streams.end()) return;
        Mix_HaltChannel(it->second.channel);
        Mix_FreeChunk(it->second.chunk);
        m_channels[size_t(it->second.channel)] = Free;
        m_streams.erase(it);
    }

    bool Play(AudioHandle stream, bool restart) override {
        Stream* s = Find(stream);
        if (!s) return false;
        if (!restart && Mix_Playing(s->channel)) {
            if (Mix_Paused(s->channel)) Mix_Resume(s->channel);
            return true;
        }
        Mix_HaltChannel(s->channel);
        return Mix_PlayChannel(s->channel, s->chunk, 0) >= 0;
    }

    bool Pause(AudioHandle stream) override {
        Stream* s = Find(stream);
        if (!s) return false;
        if (Mix_Playing(s->channel)) Mix_Pause(s->channel);
        return true;
    }

    bool Stop(AudioHandle stream) override {
        Stream* s = Find(stream);
        if (!s) return false;
        Mix_HaltChannel(s->channel);
        return true;
    }

    int IsActive(AudioHandle stream) override {
        Stream* s = Find(stream);
        if (!s || !Mix_Playing(s->channel)) return kAudioStopped;
        return Mix_Paused(s->channel) ? kAudioPaused : kAudioPlaying;
    }

    bool SetStreamVolume(AudioHandle stream, float volume) override {
        Stream* s = Find(stream);
        if (!s) return false;
        s->volume = std::clamp(volume, 0.0f, 1.0f);
        ApplyVolume(*s);
        return true;
    }

    float GetStreamVolume(AudioHandle stream) override {
        Stream* s = Find(stream);
        return s ? s->volume : -1.0f;
    }

    void SetMasterVolume(float volume) override {
        m_master = std::clamp(volume, 0.0f, 1.0f);
        for (auto& [h, s] : m_streams) ApplyVolume(s);
        if (m_synth) fluid_synth_set_gain(m_synth, kSynthGain * m_master);
    }

    float GetMasterVolume() override { return m_master; }

    bool PlayOneShot(AudioHandle stream) override {
        Stream* s = Find(stream);
        if (!s) return false;
        const int ch = TakeChannel(OneShot);
        if (ch < 0) return false;
        Mix_Volume(ch, ToMixVolume(s->volume));
        return Mix_PlayChannel(ch, s->chunk, 0) >= 0;
    }

    void StopAll() override { Mix_HaltChannel(-1); }

    std::unique_ptr<MidiStream> OpenMidiStream(MidiStreamListener* listener) override {
        auto stream = std::make_unique<DeviceMidiStream>(listener, m_sink.get());
        if (!stream->Start()) return nullptr;
        return stream;
    }

private:
    enum ChannelUse : uint8_t { Free, StreamOwned, OneShot };
    struct Stream {
        Mix_Chunk* chunk = nullptr;
        int channel = -1;
        float volume = 1.0f;
    };

    Stream* Find(AudioHandle h) {
        auto it = m_streams.find(h);
        return it == m_streams.end() ? nullptr : &it->second;
    }

    int ToMixVolume(float v) const { return int(v * m_master * MIX_MAX_VOLUME + 0.5f); }
    void ApplyVolume(const Stream& s) { Mix_Volume(s.channel, ToMixVolume(s.volume)); }

    // A free channel, a finished one-shot channel, or a new one; -1 past the limit.
    int TakeChannel(ChannelUse use) {
        for (size_t i = 0; i < m_channels.size(); ++i) {
            if (m_channels[i] == Free || (m_channels[i] == OneShot && !Mix_Playing(int(i)))) {
                m_channels[i] = use;
                return int(i);
            }
        }
        const size_t have = m_channels.size();
        if (have >= size_t(kMaxChannels)) return -1;
        m_channels.resize(size_t(Mix_AllocateChannels(int(std::min<size_t>(have + 16, kMaxChannels)))), Free);
        if (m_channels.size() <= have) return -1;
        m_channels[have] = use;
        return int(have);
    }

    void OpenSynth(int rate, Uint16 format, int channels) {
        // Without the sound font or in another output format the MIDI streams keep time in silence.
        m_settings = new_fluid_settings();
        if (!m_settings) return;
        fluid_settings_setnum(m_settings, "synth.sample-rate", double(rate));
        // Chorus and reverb cost more than the small sound font gains from them.
        fluid_settings_setint(m_settings, "synth.chorus.active", 0);
        fluid_settings_setint(m_settings, "synth.reverb.active", 0);
        // Released notes of the sound font ring on for seconds: a song of four voices kept about 80
        // sounding, nearly all of them inaudible tails, and the synthesizer's cost grows with each.
        // With 32 (General MIDI asks for 24) the quietest released ones give way first.
        fluid_settings_setint(m_settings, "synth.polyphony", 32);
        m_synth = new_fluid_synth(m_settings);
        if (!m_synth) return;
        fluid_synth_set_gain(m_synth, kSynthGain * m_master);
        // Linear interpolation keeps the synthesizer's share of a core small.
        fluid_synth_set_interp_method(m_synth, -1, FLUID_INTERP_LINEAR);
        m_sink = std::make_unique<SynthSink>(m_synth);
        UseOneOpenMpThreadHere();
        if (format == AUDIO_S16SYS && channels == 2 && fluid_synth_sfload(m_synth, kSoundFontPath, 1) != FLUID_FAILED)
            Mix_HookMusic(&DeviceAudio::RenderSynth, m_synth);
    }

    // FluidSynth reads the sound font's samples in an OpenMP team of one thread a core, whose
    // threads then spin-wait for more work: about 0.1 s of CPU right after the start. The font is
    // small: one thread (this one's OpenMP setting) reads it.
    static void UseOneOpenMpThreadHere() {
        using SetThreads = void (*)(int);
        if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) set(1);
    }

    // SDL's audio thread: the synthesizer's samples become the mixer's music.
    static void RenderSynth(void* user, Uint8* out, int bytes) {
        auto* synth = static_cast<fluid_synth_t*>(user);
        fluid_synth_write_s16(synth, bytes / 4, out, 0, 2, out, 1, 2);
    }

    bool m_open = false;
    std::map<AudioHandle, Stream> m_streams;
    std::vector<uint8_t> m_channels;  // ChannelUse per mixer channel
    AudioHandle m_next = 1;
    float m_master = 1.0f;
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    std::unique_ptr<SynthSink> m_sink;
};

bool EnvIs(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}

bool WantsDevice(AudioMode mode) {
    if (mode == AudioMode::Silent) return false;
    return mode != AudioMode::Automatic || !(EnvIs("KWZP_PLATFORM", "headless") || EnvIs("KWZP_AUDIO", "off"));
}

std::unique_ptr<AudioSystem> OpenDevice() {
    auto device = std::make_unique<DeviceAudio>();
    if (device->Open()) return device;
    return OpenSilentAudio();
}

}  // namespace

std::unique_ptr<AudioSystem> OpenAudio(AudioMode mode) { return WantsDevice(mode) ? OpenDevice() : OpenSilentAudio(); }

std::unique_ptr<AudioSystem> OpenAudioInBackground(AudioMode mode) {
    if (!WantsDevice(mode)) return OpenSilentAudio();
    return OpenAudioDeferred([] {
        std::unique_ptr<AudioSystem> audio = OpenDevice();
        // SDL keeps per-thread data (its error text) for threads it did not start; this one ends here.
        SDL_TLSCleanup();
        return audio;
    });
}

}  // namespace plat
