// An audio system for MIDI tests: no sounds, and MIDI streams of the test's own kind (made from
// the player's listener), the last one kept for the test to drive.
#pragma once
#include <memory>

#include "platform/audio.h"

template <class Stream>
class MidiTestAudio final : public plat::AudioSystem {
public:
    bool IsSilent() const override { return true; }
    plat::AudioHandle CreateStream(const uint8_t*, size_t) override { return 0; }
    void FreeStream(plat::AudioHandle) override {}
    bool Play(plat::AudioHandle, bool) override { return false; }
    bool Pause(plat::AudioHandle) override { return false; }
    bool Stop(plat::AudioHandle) override { return false; }
    int IsActive(plat::AudioHandle) override { return 0; }
    bool SetStreamVolume(plat::AudioHandle, float) override { return false; }
    float GetStreamVolume(plat::AudioHandle) override { return -1; }
    void SetMasterVolume(float) override {}
    float GetMasterVolume() override { return 1; }
    bool PlayOneShot(plat::AudioHandle) override { return false; }
    void StopAll() override {}
    std::unique_ptr<plat::MidiStream> OpenMidiStream(plat::MidiStreamListener* l) override {
        ++opens;
        auto s = std::make_unique<Stream>(l);
        last = s.get();
        return s;
    }

    int opens = 0;
    Stream* last = nullptr;
};
