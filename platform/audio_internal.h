// Pieces shared by the audio backends. Not for use outside platform/.
#pragma once
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/audio.h"

namespace plat::audio_detail {

// Where played MIDI events go (the synthesizer); called with the stream's lock held.
class MidiSink {
public:
    virtual ~MidiSink() = default;
    virtual void ShortMessage(uint32_t message) = 0;  // status | data1 << 8 | data2 << 16
    virtual void NotesOff() = 0;
    virtual void SoundsOff() = 0;
};

constexpr uint64_t kNoEventDue = UINT64_MAX;

// The timing of a MIDI stream, shared by both backends: a queue of lent buffers played against a
// microsecond clock given by the subclass. Every member may be called from any thread.
class MidiStreamCore : public MidiStream {
public:
    MidiStreamCore(MidiStreamListener* listener, MidiSink* sink);

    bool SetTimeDivision(uint16_t division) override;
    bool Queue(MidiBuffer* buffer) override;
    bool Restart() override;
    bool Pause() override;
    bool Stop() override;

    // Plays every record due by now and reports them to the listener (outside the lock). Answers the
    // microseconds until the next record is due, kNoEventDue when nothing waits or it is paused.
    uint64_t Service();

protected:
    virtual uint64_t NowUs() = 0;
    // A state change that may bring the next record closer.
    virtual void Wake() {}

private:
    struct Notice {
        MidiBuffer* buffer;
        bool done;
        uint32_t offset;
    };
    uint64_t TicksToUs(uint64_t ticks) const;
    void Deliver(const Notice* notices, size_t count);

    MidiStreamListener* const m_listener;
    MidiSink* const m_sink;
    std::mutex m_lock;
    std::deque<MidiBuffer*> m_queue;
    uint32_t m_offset = 0;  // into the front buffer
    uint16_t m_division = 96;
    uint32_t m_tempo = 500000;  // microseconds per quarter note
    bool m_running = false;
    uint64_t m_songUs = 0;  // played time of the stream
    uint64_t m_lastNowUs = 0;
    uint64_t m_lastDueUs = 0;  // song time of the last record played
    uint64_t m_nextDueUs = 0;
    bool m_haveNextDue = false;
};

}  // namespace plat::audio_detail
