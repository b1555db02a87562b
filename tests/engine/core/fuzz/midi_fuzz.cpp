// Fuzz entry for the MIDI file reader: a Standard MIDI File is loaded and converted to its end
// through a stream that gives every buffer back at once. Built as a libFuzzer target with clang
// (KWZP_FUZZ=ON) and run over tests/data/engine/midi by the unit tests in every build.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/core/midi_stream_player.h"
#include "../midi_test_audio.h"

namespace {

class ImmediateStream final : public plat::MidiStream {
public:
    explicit ImmediateStream(plat::MidiStreamListener* l) : m_listener(l) {}
    bool SetTimeDivision(uint16_t d) override { return d != 0; }
    bool Queue(plat::MidiBuffer* b) override {
        // Every record must lie inside the buffer the player lent.
        if (b->bytesRecorded > b->bufferLength || b->bytesRecorded % plat::kMidiRecordSize) __builtin_trap();
        m_queued.push_back(b);
        return true;
    }
    bool Restart() override { return true; }
    bool Pause() override { return true; }
    bool Stop() override {
        while (ReturnOne()) {}
        return true;
    }
    bool ReturnOne() {
        if (m_queued.empty()) return false;
        plat::MidiBuffer* b = m_queued.front();
        m_queued.pop_front();
        for (uint32_t at = 0; at + plat::kMidiRecordSize <= b->bytesRecorded; at += plat::kMidiRecordSize)
            if (b->data[at + 11] & 0x40) m_listener->OnMidiPositionEvent(b, at);
        m_listener->OnMidiBufferDone(b);
        return true;
    }

private:
    plat::MidiStreamListener* m_listener;
    std::deque<plat::MidiBuffer*> m_queued;
};

using ImmediateAudio = MidiTestAudio<ImmediateStream>;

}  // namespace

// Answers 0 always; KwzpFuzzMidiPlayedOut tells whether the song was converted to its end.
int KwzpFuzzMidi(const uint8_t* data, size_t size, bool* playedOut) {
    ImmediateAudio audio;
    MidiStreamPlayer player(&audio);
    *playedOut = false;
    if (!player.Load(std::vector<uint8_t>(data, data + size), 0)) return 0;
    player.Play(false);
    for (int i = 0; i < 100000 && player.IsPlaying() && audio.last->ReturnOne(); ++i) {}
    *playedOut = !player.IsPlaying();
    player.Service();
    player.Play(true);
    for (int i = 0; i < 8 && audio.last->ReturnOne(); ++i) {}
    player.Stop(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool playedOut = false;
    return KwzpFuzzMidi(data, size, &playedOut);
}
