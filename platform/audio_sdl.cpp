// The device backend: SDL2_mixer channels for streams, FluidSynth behind the mixer's music hook
// for MIDI. Only SDL's audio subsystem is touched here; the display owns the rest of SDL.
#include <SDL2/SDL.h>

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
#include "platform/audio_libraries.h"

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
    SynthSink(const SynthLibrary* api, fluid_synth_t* synth) : m_api(api), m_synth(synth) {}
    void ShortMessage(uint32_t message) override {
        const int status = message & 0xFF;
        const int chan = status & 0x0F;
        const int d1 = (message >> 8) & 0x7F;
        const int d2 = (message >> 16) & 0x7F;
        switch (status & 0xF0) {
        case 0x80:
            m_api->noteOff(m_synth, chan, d1);
            break;
        case 0x90:
            m_api->noteOn(m_synth, chan, d1, d2);
            break;
        case 0xA0:
            m_api->keyPressure(m_synth, chan, d1, d2);
            break;
        case 0xB0:
            m_api->cc(m_synth, chan, d1, d2);
            break;
        case 0xC0:
            m_api->programChange(m_synth, chan, d1);
            break;
        case 0xD0:
            m_api->channelPressure(m_synth, chan, d1);
            break;
        case 0xE0:
            m_api->pitchBend(m_synth, chan, d1 | d2 << 7);
            break;
        default:
            break;
        }
    }
    void NotesOff() override { m_api->allNotesOff(m_synth, -1); }
    void SoundsOff() override { m_api->allSoundsOff(m_synth, -1); }

private:
    const SynthLibrary* m_api;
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
        m_mix->hookMusic(nullptr, nullptr);
        m_mix->haltChannel(-1);
        for (auto& [h, s] : m_streams) m_mix->freeChunk(s.chunk);
        m_mix->closeAudio();
        if (m_synth) m_fluid->deleteSynth(m_synth);
        if (m_settings) m_fluid->deleteSettings(m_settings);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Open() {
        m_mix = LoadMixerLibrary();
        if (!m_mix || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (m_mix->openAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        m_open = true;
        int rate = 0, channels = 0;
        Uint16 format = 0;
        m_mix->querySpec(&rate, &format, &channels);
        m_channels.assign(size_t(m_mix->allocateChannels(16)), Free);
        OpenSynth(rate, format, channels);
        return true;
    }

    bool IsSilent() const override { return false; }

    AudioHandle CreateStream(const uint8_t* data, size_t size) override {
        if (!data || size == 0 || size > size_t(INT_MAX)) return 0;
        SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
        Mix_Chunk* chunk = rw ? m_mix->loadWavRw(rw, 1) : nullptr;
        if (!chunk) return 0;
        const int ch = TakeChannel(StreamOwned);
        if (ch < 0) {
            m_mix->freeChunk(chunk);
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
        m_mix->haltChannel(it->second.channel);
        m_mix->freeChunk(it->second.chunk);
        m_channels[size_t(it->second.channel)] = Free;
        m_streams.erase(it);
    }

    bool Play(AudioHandle stream, bool restart) override {
        Stream* s = Find(stream);
        if (!s) return false;
        if (!restart && m_mix->playing(s->channel)) {
            if (m_mix->paused(s->channel)) m_mix->resume(s->channel);
            return true;
        }
        m_mix->haltChannel(s->channel);
        return m_mix->playChannelTimed(s->channel, s->chunk, 0, -1) >= 0;
    }

    bool Pause(AudioHandle stream) override {
        Stream* s = Find(stream);
        if (!s) return false;
        if (m_mix->playing(s->channel)) m_mix->pause(s->channel);
        return true;
    }

    bool Stop(AudioHandle stream) override {
        Stream* s = Find(stream);
        if (!s) return false;
        m_mix->haltChannel(s->channel);
        return true;
    }

    int IsActive(AudioHandle stream) override {
        Stream* s = Find(stream);
        if (!s || !m_mix->playing(s->channel)) return kAudioStopped;
        return m_mix->paused(s->channel) ? kAudioPaused : kAudioPlaying;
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
        if (m_synth) m_fluid->setGain(m_synth, kSynthGain * m_master);
    }

    float GetMasterVolume() override { return m_master; }

    bool PlayOneShot(AudioHandle stream) override {
        Stream* s = Find(stream);
        if (!s) return false;
        const int ch = TakeChannel(OneShot);
        if (ch < 0) return false;
        m_mix->volume(ch, ToMixVolume(s->volume));
        return m_mix->playChannelTimed(ch, s->chunk, 0, -1) >= 0;
    }

    void StopAll() override { m_mix->haltChannel(-1); }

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
    void ApplyVolume(const Stream& s) { m_mix->volume(s.channel, ToMixVolume(s.volume)); }

    // A free channel, a finished one-shot channel, or a new one; -1 past the limit.
    int TakeChannel(ChannelUse use) {
        for (size_t i = 0; i < m_channels.size(); ++i) {
            if (m_channels[i] == Free || (m_channels[i] == OneShot && !m_mix->playing(int(i)))) {
                m_channels[i] = use;
                return int(i);
            }
        }
        const size_t have = m_channels.size();
        if (have >= size_t(kMaxChannels)) return -1;
        m_channels.resize(size_t(m_mix->allocateChannels(int(std::min<size_t>(have + 16, kMaxChannels)))), Free);
        if (m_channels.size() <= have) return -1;
        m_channels[have] = use;
        return int(have);
    }

    void OpenSynth(int rate, Uint16 format, int channels) {
        // Without the sound font or in another output format the MIDI streams keep time in silence.
        m_fluid = LoadSynthLibrary();
        if (!m_fluid) return;
        m_settings = m_fluid->newSettings();
        if (!m_settings) return;
        m_fluid->setNum(m_settings, "synth.sample-rate", double(rate));
        // Chorus and reverb cost more than the small sound font gains from them.
        m_fluid->setInt(m_settings, "synth.chorus.active", 0);
        m_fluid->setInt(m_settings, "synth.reverb.active", 0);
        m_synth = m_fluid->newSynth(m_settings);
        if (!m_synth) return;
        m_fluid->setGain(m_synth, kSynthGain * m_master);
        // Linear interpolation keeps the synthesizer's share of a core small.
        m_fluid->setInterpMethod(m_synth, -1, FLUID_INTERP_LINEAR);
        m_sink = std::make_unique<SynthSink>(m_fluid, m_synth);
        if (format == AUDIO_S16SYS && channels == 2 && m_fluid->sfload(m_synth, kSoundFontPath, 1) != FLUID_FAILED)
            m_mix->hookMusic(&DeviceAudio::RenderSynth, this);
    }

    // SDL's audio thread: the synthesizer's samples become the mixer's music.
    static void RenderSynth(void* user, Uint8* out, int bytes) {
        auto* self = static_cast<DeviceAudio*>(user);
        self->m_fluid->writeS16(self->m_synth, bytes / 4, out, 0, 2, out, 1, 2);
    }

    const MixerLibrary* m_mix = nullptr;
    bool m_open = false;
    std::map<AudioHandle, Stream> m_streams;
    std::vector<uint8_t> m_channels;  // ChannelUse per mixer channel
    AudioHandle m_next = 1;
    float m_master = 1.0f;
    const SynthLibrary* m_fluid = nullptr;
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
