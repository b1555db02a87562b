/*
 * Provides timing for MIDI streams and a sound system that works without a device and plays
 * nothing audible. A MIDI stream does its work in Service, which moves song time on by the clock,
 * runs the events now due and hands back used buffers; the silent system calls it for its
 * registered streams from Pump. Stream state is changed under m_lock, and the listener is called
 * after the lock is released. Silent sounds have no timer: a sound's end is noticed when a later
 * call asks for its state.
 */
#include "platform/audio.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "platform/audio_internal.h"
#include "platform/bytes.h"
#include "platform/clock.h"

namespace plat {
namespace audio_detail {

MidiStreamCore::MidiStreamCore(MidiStreamListener* listener, MidiSink* sink) : m_listener(listener), m_sink(sink) {}

// With the top bit set the value is in SMPTE form: the high byte is the negated frame rate and the
// low byte the ticks per frame. 0xE728 means 25 frames of 40 ticks, so 1000 ticks a second. Zero
// values are refused because TicksToUs divides by them.
bool MidiStreamCore::SetTimeDivision(uint16_t division) {
    if (division & 0x8000) {
        const int fps = -int(int8_t(division >> 8));
        if (fps <= 0 || (division & 0xFF) == 0) return false;
    } else if (division == 0) {
        return false;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_division = division;
    return true;
}

// Without the SMPTE bit the division is ticks per quarter note and m_tempo its length in
// microseconds: 240 ticks at division 480 and tempo 500000 last 250000 us. Call it with m_lock
// held, as Service does.
uint64_t MidiStreamCore::TicksToUs(uint64_t ticks) const {
    if (m_division & 0x8000) {
        const uint64_t perSecond = uint64_t(-int(int8_t(m_division >> 8))) * (m_division & 0xFF);
        return ticks * 1000000u / perSecond;
    }
    return ticks * m_tempo / m_division;
}

// Only the pointer is queued, so the buffer and its data must stay valid until OnMidiBufferDone
// returns it.
bool MidiStreamCore::Queue(MidiBuffer* buffer) {
    if (!buffer || !buffer->data) return false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_queue.push_back(buffer);
    }
    Wake();
    return true;
}

bool MidiStreamCore::Restart() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_running) {
            m_running = true;
            // Restarts the clock reading, so the time spent paused is not added to the song. A
            // stream already running keeps its reading and loses no time.
            m_lastNowUs = NowUs();
        }
    }
    Wake();
    return true;
}

bool MidiStreamCore::Pause() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_running) {
        const uint64_t now = NowUs();
        // Counts the time since the last Service before stopping. The queue, the offset and the
        // pending due time are kept, so Restart goes on from the same place.
        m_songUs += now - m_lastNowUs;
        m_running = false;
        if (m_sink) m_sink->NotesOff();
    }
    return true;
}

// Returns every queued buffer as done, without playing the rest, and puts song time and tempo back
// to their starting values. The time division is kept.
bool MidiStreamCore::Stop() {
    std::vector<Notice> notices;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (MidiBuffer* b : m_queue) notices.push_back({b, true, 0});
        m_queue.clear();
        m_offset = 0;
        m_running = false;
        m_songUs = m_lastDueUs = m_nextDueUs = 0;
        m_haveNextDue = false;
        m_tempo = 500000;
        if (m_sink) m_sink->SoundsOff();
    }
    // Delivered after the lock is released, since a listener that calls Queue would otherwise
    // block on m_lock.
    Deliver(notices.data(), notices.size());
    Wake();
    return true;
}

// Runs everything due by now and returns the microseconds until the next event, or kNoEventDue
// when the stream is not running or the queue has run empty.
uint64_t MidiStreamCore::Service() {
    std::vector<Notice> notices;
    uint64_t wait = kNoEventDue;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_running) {
            const uint64_t now = NowUs();
            m_songUs += now - m_lastNowUs;
            m_lastNowUs = now;
            while (!m_queue.empty()) {
                MidiBuffer* b = m_queue.front();
                // Takes the smaller of the two lengths, so a recorded count that is too large does
                // not lead past the buffer.
                const uint32_t recorded = std::min(b->bytesRecorded, b->bufferLength);
                // The size is tested first because the unsigned subtraction would wrap for a
                // buffer shorter than one record. An incomplete record at the end is skipped.
                if (recorded < kMidiRecordSize || m_offset > recorded - kMidiRecordSize) {
                    m_queue.pop_front();
                    m_offset = 0;
                    notices.push_back({b, true, 0});
                    continue;
                }
                const uint8_t* rec = b->data + m_offset;
                if (!m_haveNextDue) {
                    // The delta counts from the previous event's due time, not from now, so late
                    // calls do not add up to drift. If an event due at 750000 us runs at 760000,
                    // the next still counts from 750000. This also carries across buffers.
                    m_nextDueUs = m_lastDueUs + TicksToUs(LoadLe32(rec));
                    m_haveNextDue = true;
                }
                if (m_nextDueUs > m_songUs) {
                    wait = m_nextDueUs - m_songUs;
                    break;
                }
                m_lastDueUs = m_nextDueUs;
                m_haveNextDue = false;
                const uint32_t word = LoadLe32(rec + 8);
                // The mask leaves out the top two bits, so a flag there does not change the event
                // type.
                if ((word & 0x3F000000) == kMidiEventTempo) {
                    // A tempo of zero is ignored, as every later tick would then last no time. A
                    // new tempo applies to the deltas after this event.
                    if ((word & 0xFFFFFF) != 0) m_tempo = word & 0xFFFFFF;
                } else if ((word & 0x3F000000) == kMidiEventShort && m_sink) {
                    m_sink->ShortMessage(word & 0xFFFFFF);
                }
                // Recorded before the offset moves on, so the listener gets the position of the
                // event itself.
                if (word & kMidiEventCallback) notices.push_back({b, false, m_offset});
                m_offset += kMidiRecordSize;
            }
        }
    }
    Deliver(notices.data(), notices.size());
    return wait;
}

// Passes notices on in the order they arose. Call it without m_lock held.
void MidiStreamCore::Deliver(const Notice* notices, size_t count) {
    if (!m_listener) return;
    for (size_t i = 0; i < count; ++i) {
        if (notices[i].done)
            m_listener->OnMidiBufferDone(notices[i].buffer);
        else
            m_listener->OnMidiPositionEvent(notices[i].buffer, notices[i].offset);
    }
}

}  // namespace audio_detail

namespace {

using audio_detail::MidiStreamCore;

class SilentAudio;

// Plays on the installed clock, moved along by SilentAudio::Pump.
class SilentMidiStream final : public MidiStreamCore {
public:
    SilentMidiStream(SilentAudio* owner, MidiStreamListener* listener);
    ~SilentMidiStream() override;

protected:
    uint64_t NowUs() override {
        Clock& c = CurrentClock();
        const uint64_t f = c.CounterFrequency();
        const uint64_t n = c.Counter();
        // Whole seconds and the remainder are converted apart, so a large counter does not
        // overflow when multiplied. With a frequency of 10000000, a count of 25000000 gives
        // 2000000 + 500000 us.
        return n / f * 1000000u + n % f * 1000000u / f;
    }

private:
    // Not owned; it must outlive the stream, whose destructor still calls it.
    SilentAudio* m_owner;
};

// Duration of the sound in a WAV image; 0 when it is not one that can be played.
uint32_t WavDurationMs(const uint8_t* data, size_t size) {
    auto le32 = [&](size_t at) { return LoadLe32(data + at); };
    uint32_t byteRate = 0;
    // The first chunk follows the 12-byte RIFF/WAVE header.
    size_t at = 12;
    while (at + 8 <= size) {
        const uint32_t len = le32(at + 4);
        const size_t body = at + 8;
        if (std::equal(data + at, data + at + 4, "fmt ") && len >= 12 && body + 12 <= size) {
            byteRate = le32(body + 8);
        } else if (std::equal(data + at, data + at + 4, "data")) {
            // The byte rate comes from the "fmt " chunk, so a data chunk that precedes it cannot
            // be timed.
            if (byteRate == 0) return 0;
            // A cut-off file counts only the bytes that are there.
            const uint64_t bytes = std::min<uint64_t>(len, size - body);
            // At least 1 ms, because 0 means unplayable to the caller. 88200 bytes at 176400 a
            // second give 500 ms.
            return uint32_t(std::max<uint64_t>(1, bytes * 1000u / byteRate));
        }
        // Chunks are padded to an even length: one of 5 bytes takes up 6.
        at = body + len + (len & 1);
    }
    return 0;
}

// What a stream of these bytes would last; 0 for bytes that are no sound the device backend decodes.
uint32_t SilentDurationMs(const uint8_t* data, size_t size) {
    if (!data || size < 12) return 0;
    if (std::equal(data, data + 4, "RIFF") && std::equal(data + 8, data + 12, "WAVE")) return WavDurationMs(data, size);
    // Compressed formats are not decoded without a device; they count as one second.
    const bool ogg = std::equal(data, data + 4, "OggS");
    // Either an ID3 tag or the eleven set bits that begin an MPEG audio frame.
    const bool mp3 = std::equal(data, data + 3, "ID3") || (data[0] == 0xFF && (data[1] & 0xE0) == 0xE0);
    return ogg || mp3 ? 1000 : 0;
}

class SilentAudio final : public AudioSystem {
public:
    bool IsSilent() const override { return true; }

    AudioHandle CreateStream(const uint8_t* data, size_t size) override {
        const uint32_t duration = SilentDurationMs(data, size);
        if (duration == 0) return 0;
        // Handles start at 1, because 0 is the failure result.
        const AudioHandle h = m_next++;
        m_streams[h].durationMs = duration;
        return h;
    }

    void FreeStream(AudioHandle stream) override { m_streams.erase(stream); }

    bool Play(AudioHandle stream, bool restart) override {
        Stream* s = Find(stream);
        if (!s) return false;
        const uint32_t now = TickCount();
        // Refreshed first, so a sound that has run out counts as stopped and starts over.
        const int state = Refresh(*s);
        if (restart || state == kAudioStopped) {
            s->start = now;
        } else if (state == kAudioPaused) {
            // Moves the start back by the position reached: resumed at tick 5000 from 1200 ms, the
            // sound counts as started at 3800.
            s->start = now - s->pausedAt;
        } else {
            return true;
        }
        s->state = kAudioPlaying;
        return true;
    }

    bool Pause(AudioHandle stream) override {
        Stream* s = Find(stream);
        if (!s) return false;
        if (Refresh(*s) == kAudioPlaying) {
            s->pausedAt = TickCount() - s->start;
            s->state = kAudioPaused;
        }
        return true;
    }

    bool Stop(AudioHandle stream) override {
        Stream* s = Find(stream);
        if (!s) return false;
        s->state = kAudioStopped;
        return true;
    }

    int IsActive(AudioHandle stream) override {
        Stream* s = Find(stream);
        return s ? Refresh(*s) : kAudioStopped;
    }

    bool SetStreamVolume(AudioHandle stream, float volume) override {
        Stream* s = Find(stream);
        if (!s) return false;
        s->volume = std::clamp(volume, 0.0f, 1.0f);
        return true;
    }

    float GetStreamVolume(AudioHandle stream) override {
        Stream* s = Find(stream);
        return s ? s->volume : -1.0f;
    }

    void SetMasterVolume(float volume) override { m_master = std::clamp(volume, 0.0f, 1.0f); }
    float GetMasterVolume() override { return m_master; }
    // Reports only whether the handle exists; the stream's state is untouched, so IsActive does
    // not show a one-shot.
    bool PlayOneShot(AudioHandle stream) override { return Find(stream) != nullptr; }

    void StopAll() override {
        for (auto& [h, s] : m_streams) s.state = kAudioStopped;
    }

    std::unique_ptr<MidiStream> OpenMidiStream(MidiStreamListener* listener) override {
        return std::make_unique<SilentMidiStream>(this, listener);
    }

    void Pump() override {
        // A listener may queue buffers but never opens or closes streams from inside.
        const std::vector<SilentMidiStream*> streams(m_midi.begin(), m_midi.end());
        // Goes through a copy of the set. Nothing else here services the streams, so their events
        // run only as often as Pump is called.
        for (SilentMidiStream* s : streams) s->Service();
    }

    void Register(SilentMidiStream* s) { m_midi.insert(s); }
    void Unregister(SilentMidiStream* s) { m_midi.erase(s); }

private:
    struct Stream {
        uint32_t durationMs = 0;
        int state = kAudioStopped;
        uint32_t start = 0;     // tick at which position 0 played
        uint32_t pausedAt = 0;  // position when paused, ms
        float volume = 1.0f;
    };

    Stream* Find(AudioHandle h) {
        auto it = m_streams.find(h);
        return it == m_streams.end() ? nullptr : &it->second;
    }

    static int Refresh(Stream& s) {
        // The unsigned difference holds across a wrap of the tick count: start 4294967000 and now
        // 704 are 1000 ms apart.
        if (s.state == kAudioPlaying && TickCount() - s.start >= s.durationMs) s.state = kAudioStopped;
        return s.state;
    }

    std::map<AudioHandle, Stream> m_streams;
    AudioHandle m_next = 1;
    float m_master = 1.0f;
    std::set<SilentMidiStream*> m_midi;
};

SilentMidiStream::SilentMidiStream(SilentAudio* owner, MidiStreamListener* listener)
    : MidiStreamCore(listener, nullptr), m_owner(owner) {
    m_owner->Register(this);
}

// Leaves the owner's set, so Pump does not reach a destroyed stream.
SilentMidiStream::~SilentMidiStream() { m_owner->Unregister(this); }

}  // namespace

std::unique_ptr<AudioSystem> OpenSilentAudio() { return std::make_unique<SilentAudio>(); }

}  // namespace plat
