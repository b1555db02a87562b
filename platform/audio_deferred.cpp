// An audio system whose backend is opened on a thread of its own. Opening the device can take most of
// a second (a sound server that does not answer, ALSA probing every card), and nothing is heard before
// the window is up anyway; the first call that needs the backend waits for the opening to end.
#include <functional>
#include <thread>

#include "platform/audio.h"

namespace plat {
namespace {

class DeferredAudio final : public AudioSystem {
public:
    explicit DeferredAudio(std::function<std::unique_ptr<AudioSystem>()> open)
        : m_opener([this, open = std::move(open)] { m_opened = open(); }) {}

    ~DeferredAudio() override { Ready(); }

    bool IsSilent() const override { return Ready()->IsSilent(); }
    AudioHandle CreateStream(const uint8_t* data, size_t size) override { return Ready()->CreateStream(data, size); }
    void FreeStream(AudioHandle stream) override { Ready()->FreeStream(stream); }
    bool Play(AudioHandle stream, bool restart) override { return Ready()->Play(stream, restart); }
    bool Pause(AudioHandle stream) override { return Ready()->Pause(stream); }
    bool Stop(AudioHandle stream) override { return Ready()->Stop(stream); }
    int IsActive(AudioHandle stream) override { return Ready()->IsActive(stream); }
    bool SetStreamVolume(AudioHandle stream, float volume) override { return Ready()->SetStreamVolume(stream, volume); }
    float GetStreamVolume(AudioHandle stream) override { return Ready()->GetStreamVolume(stream); }
    bool PlayOneShot(AudioHandle stream) override { return Ready()->PlayOneShot(stream); }
    void StopAll() override {
        // Nothing plays before the backend is there, so there is nothing to wait for.
        if (m_backend) m_backend->StopAll();
    }
    std::unique_ptr<MidiStream> OpenMidiStream(MidiStreamListener* listener) override {
        return Ready()->OpenMidiStream(listener);
    }
    void Pump() override {
        if (m_backend) m_backend->Pump();
    }

    // The master volume is kept here until the backend is there, so the caller's start-up does not
    // wait for the device.
    void SetMasterVolume(float volume) override {
        if (m_backend) {
            m_backend->SetMasterVolume(volume);
        } else {
            m_master = volume < 0.0f ? 0.0f : volume > 1.0f ? 1.0f : volume;
            m_masterSet = true;
        }
    }
    float GetMasterVolume() override { return m_backend ? m_backend->GetMasterVolume() : m_master; }

private:
    // The opened backend (never null: the opener falls back to silence); waits for the opening once.
    AudioSystem* Ready() const {
        if (!m_backend) {
            m_opener.join();
            m_backend = m_opened ? std::move(m_opened) : OpenSilentAudio();
            if (m_masterSet) m_backend->SetMasterVolume(m_master);
        }
        return m_backend.get();
    }

    // Written only by the opener thread, read after it is joined.
    mutable std::unique_ptr<AudioSystem> m_opened;
    mutable std::thread m_opener;
    mutable std::unique_ptr<AudioSystem> m_backend;
    float m_master = 1.0f;
    bool m_masterSet = false;
};

}  // namespace

std::unique_ptr<AudioSystem> OpenAudioDeferred(std::function<std::unique_ptr<AudioSystem>()> open) {
    return std::make_unique<DeferredAudio>(std::move(open));
}

}  // namespace plat
