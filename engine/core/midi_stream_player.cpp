/*
 * Merges the tracks of a MIDI image into timed stream records and keeps two buffers of them
 * circulating through the device. FillBuffer picks the track with the earliest event, ReadEvent
 * decodes it and AddEvent writes the record, first for OpenStream and later for OnBufferDone on
 * the device thread. Closing a stream joins that thread, so at a song's end it sets m_endPending
 * and leaves the closing to Service on the UI thread. m_stopState decides whether a returned
 * buffer is refilled, counted or ignored, and Stop must release m_lock while it waits for the
 * returns.
 */
#include "engine/core/midi_stream_player.h"

#include <algorithm>
#include <mutex>

namespace {

uint32_t ReadBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint16_t ReadBe16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

void WriteLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// One stream record {delta, stream id 0, event word}.
void WriteRecord(uint8_t* p, uint32_t delta, uint32_t word) {
    WriteLe32(p, delta);
    WriteLe32(p + 4, 0);
    WriteLe32(p + 8, word);
}

bool IsMainVolume(uint8_t status, uint8_t data1) { return (status & 0xF0) == 0xB0 && data1 == 7; }

}  // namespace

MidiStreamPlayer::MidiStreamPlayer(plat::AudioSystem* audio) : m_audio(audio) { m_volumes.fill(100); }

MidiStreamPlayer::~MidiStreamPlayer() { Stop(false); }

// A bad chunk empties m_image again, so another Load may follow. Once all chunks are accepted the
// image stays, and a second Load is refused even if OpenStream failed.
bool MidiStreamPlayer::Load(std::vector<uint8_t> image, plat::WindowId notify) {
    std::unique_lock<plat::CriticalSection> hold(m_lock);
    if (!m_image.empty()) return false;
    const size_t size = image.size();
    const uint8_t* p = image.data();
    if (size < 14 || !std::equal(p, p + 4, "MThd") || ReadBe32(p + 4) != 6) return false;
    m_format = ReadBe16(p + 8);
    m_trackCount = ReadBe16(p + 10);
    m_division = ReadBe16(p + 12);

    // The tracks read the image in place, so it is kept before they are made.
    m_image = std::move(image);
    p = m_image.data();
    m_tracks.clear();
    size_t at = 14;
    // The offset never passes size, so size - at cannot wrap, and the 8 header bytes are tested
    // for before they are subtracted. With 30 bytes and at = 14, 16 are left and the chunk may
    // declare at most 8.
    for (uint32_t i = 0; i < m_trackCount; ++i) {
        // A chunk must lie wholly inside the image.
        if (size - at < 8 || !std::equal(p + at, p + at + 4, "MTrk") || ReadBe32(p + at + 4) > size - at - 8) {
            m_image.clear();
            m_tracks.clear();
            return false;
        }
        MidiTrack t;
        t.length = ReadBe32(p + at + 4);
        t.start = t.position = uint32_t(at + 8);
        at += 8 + size_t(t.length);
        if (t.length == 0) {
            t.flags |= MIDI_TRACK_ENDED;
        } else if (!ReadVarLen(t, t.nextTime)) {
            m_image.clear();
            m_tracks.clear();
            return false;
        }
        m_tracks.push_back(t);
    }
    m_notify = notify;
    m_volumes.fill(100);
    return OpenStream();
}

// The limit is the end of the track's chunk, not of the image, so a cut-off event never takes
// bytes from the next chunk.
bool MidiStreamPlayer::ReadByte(MidiTrack& t, uint8_t& b) {
    if (t.position >= t.start + t.length) return false;
    b = m_image[t.position++];
    return true;
}

// Each byte adds seven bits, highest first, and a set top bit says another follows: 0x81 0x48
// gives 1 * 128 + 72 = 200.
bool MidiStreamPlayer::ReadVarLen(MidiTrack& t, uint32_t& value) {
    if (t.flags & MIDI_TRACK_ENDED) return false;
    value = 0;
    uint8_t b = 0;
    do {
        if (!ReadByte(t, b)) return false;
        value = value << 7 | (b & 0x7F);
    } while (b & 0x80);
    return true;
}

// Expects the event's delta time to be in nextTime already and keeps it that way by reading the
// following delta too. A track whose bytes run out without an End of Track event therefore fails.
bool MidiStreamPlayer::ReadEvent(uint32_t index, MidiTrackEvent& ev) {
    MidiTrack& t = m_tracks[index];
    ev = MidiTrackEvent{};
    uint8_t b = 0;
    if ((t.flags & MIDI_TRACK_ENDED) || !ReadByte(t, b)) return false;
    const int32_t track = int32_t(index);
    auto readBlock = [&](const char* lengthText, const char* dataText) {
        if (!ReadVarLen(t, ev.length)) {
            OnParseError(track, lengthText);
            return false;
        }
        if (ev.length > t.start + t.length - t.position) {
            OnParseError(track, dataText);
            return false;
        }
        ev.data = ev.length ? m_image.data() + t.position : nullptr;
        t.position += ev.length;
        return true;
    };

    // Running status: a byte below 0x80 is already the first data byte, and the track's last
    // channel status applies. After 0x90 0x3C 0x64, the bytes 0x3E 0x64 are a second 0x90 event.
    // 0xCn and 0xDn messages have one data byte, the others two.
    if (b < 0x80) {
        if (t.runningStatus == 0) {
            OnParseError(track, "Reference to missing running status.");
            return false;
        }
        ev.status = t.runningStatus;
        ev.data1 = b;
        ev.length = 2;
        if ((ev.status & 0xF0) != 0xC0 && (ev.status & 0xF0) != 0xD0) {
            if (!ReadByte(t, ev.data2)) return false;
            ev.length = 3;
        }
    } else if (b == 0xF0 || b == 0xF7) {
        ev.status = b;
        if (!readBlock("SysEx event truncated (length)", "SysEx event truncated")) return false;
    } else if (b == 0xFF) {
        ev.status = b;
        if (!ReadByte(t, ev.data1)) return false;
        if (!readBlock("Meta event truncated (length)", "Meta event truncated")) return false;
        if (ev.data1 == 0x2F) t.flags |= MIDI_TRACK_ENDED;
    } else if (b > 0xF0) {
        return false;
    } else {
        t.runningStatus = b;
        ev.status = b;
        if (!ReadByte(t, ev.data1)) return false;
        ev.length = 2;
        if ((b & 0xF0) != 0xC0 && (b & 0xF0) != 0xD0) {
            if (!ReadByte(t, ev.data2)) return false;
            ev.length = 3;
        }
    }

    ev.time = t.nextTime;
    if (!(t.flags & MIDI_TRACK_ENDED)) {
        uint32_t delta = 0;
        if (!ReadVarLen(t, delta)) return false;
        t.nextTime += delta;
    }
    return true;
}

// Full means the event was not written and must be offered again with the next buffer. For SysEx,
// Written only means dealt with: no record is made.
MidiStreamPlayer::AddResult MidiStreamPlayer::AddEvent(const MidiTrackEvent& ev, MidiStreamBuffer& buf) {
    if (buf.bytesUsed == 0) buf.startTime = m_lastTime;
    // A buffer is closed by time as well as by size. The first event that finds the span exceeded
    // may still go in and sets spanOver; the next one gives Full. The buffer is not empty then,
    // because an empty one has just taken m_lastTime as its start.
    if (m_lastTime - buf.startTime > m_span) {
        if (!buf.spanOver) {
            buf.spanOver = true;
        } else {
            buf.spanOver = false;
            return AddResult::Full;
        }
    }
    auto room = [&] { return buf.capacity - buf.offset - buf.bytesUsed >= plat::kMidiRecordSize; };
    auto out = [&] { return buf.bytes.data() + buf.offset + buf.bytesUsed; };
    // Dropped events do not move m_lastTime, so their time passes into the next delta: records at
    // 96 and 144 with a text event at 120 between them give a delta of 48.
    const uint32_t delta = ev.time - m_lastTime;

    if (m_tempoPending && m_tempo != 0) {
        if (!room()) return AddResult::Full;
        WriteRecord(out(), 0, plat::kMidiEventTempo | (m_tempo * 100 / m_tempoPercent));
        buf.bytesUsed += plat::kMidiRecordSize;
    }
    m_tempoPending = false;

    if (ev.status < 0xF0) {
        if (!room()) return AddResult::Full;
        uint32_t word = plat::kMidiEventShort | ev.status | uint32_t(ev.data1) << 8 | uint32_t(ev.data2) << 16;
        // The callback flag makes the device report this record when playback reaches it, which
        // leads to OnPositionEvent.
        if (IsMainVolume(ev.status, ev.data1)) word |= plat::kMidiEventCallback;
        WriteRecord(out(), delta, word);
        buf.bytesUsed += plat::kMidiRecordSize;
        m_lastTime = ev.time;
        return AddResult::Written;
    }
    if (ev.status == 0xF0 || ev.status == 0xF7) return AddResult::Written;
    if (ev.data1 != 0x51) return AddResult::Skipped;

    // A tempo needs its three bytes and must not be 0 (it divides the span).
    const uint32_t tempo = ev.length >= 3 ? uint32_t(ev.data[0]) << 16 | uint32_t(ev.data[1]) << 8 | ev.data[2] : 0;
    if (tempo == 0) return AddResult::Skipped;
    if (!room()) return AddResult::Full;
    WriteRecord(out(), delta, plat::kMidiEventTempo | (tempo * 100 / m_tempoPercent));
    buf.bytesUsed += plat::kMidiRecordSize;
    m_tempo = tempo;
    // The span is the number of ticks in 60 ms. The bytes 07 A1 20 are 500000 microseconds per
    // quarter note, so a division of 480 gives 480 * 60000 / 500000 = 57.
    m_span = uint32_t(uint64_t(m_division) * 60000u / tempo);
    m_lastTime = ev.time;
    return AddResult::Written;
}

// Returns 0 when buf is to be queued, kFillEnded when nothing is left and kFillError when a track
// cannot be read, which repeats until the status is cleared. A reset clears the conversion state
// but leaves the track positions alone.
uint32_t MidiStreamPlayer::FillBuffer(bool reset, MidiStreamBuffer& buf) {
    buf.bytesUsed = 0;
    if (reset) {
        m_convStatus = 0;
        m_carried = MidiTrackEvent{};
    }
    if (m_convStatus & kStatusSongEnded) {
        if (!m_loop) return kFillEnded;
        if (!Rewind()) {
            m_convStatus = kStatusReadError;
            return kFillError;
        }
        m_convStatus = 0;
    }
    if (m_convStatus & kStatusReadError) return kFillError;
    // The event that did not fit last time goes first, as its track has already moved past it. Its
    // data pointer still holds because m_image is not changed during play.
    if (m_convStatus & kStatusCarried) {
        m_convStatus &= ~kStatusCarried;
        const bool endOfTrack = m_carried.status == 0xFF && m_carried.data1 == 0x2F;
        if (!endOfTrack && AddEvent(m_carried, buf) == AddResult::Full) {
            m_convStatus |= kStatusCarried;
            return 0;
        }
    }
    for (;;) {
        int32_t chosen = -1;
        for (size_t i = 0; i < m_tracks.size(); ++i) {
            if (m_tracks[i].flags & MIDI_TRACK_ENDED) continue;
            // Strictly less, so events of the same tick go in track order: with next times 120, 96
            // and 96, track 1 is taken before track 2.
            if (chosen < 0 || m_tracks[i].nextTime < m_tracks[size_t(chosen)].nextTime) chosen = int32_t(i);
        }
        if (chosen < 0) {
            // Still answers 0, so that the last records get queued; the next call reports the end
            // or begins the loop.
            m_convStatus |= kStatusSongEnded;
            return 0;
        }
        MidiTrackEvent ev;
        if (!ReadEvent(uint32_t(chosen), ev)) {
            m_convStatus |= kStatusReadError;
            return kFillError;
        }
        if (ev.status == 0xFF && ev.data1 == 0x2F) continue;
        if (AddEvent(ev, buf) == AddResult::Full) {
            m_carried = ev;
            m_convStatus |= kStatusCarried;
            return 0;
        }
    }
}

bool MidiStreamPlayer::Rewind() {
    for (MidiTrack& t : m_tracks) {
        t.position = t.start;
        t.runningStatus = 0;
        t.nextTime = 0;
        t.flags = 0;
        if (t.length == 0)
            t.flags |= MIDI_TRACK_ENDED;
        else if (!ReadVarLen(t, t.nextTime))
            return false;
    }
    m_lastTime = 0;
    return true;
}

void MidiStreamPlayer::ResetBuffer(MidiStreamBuffer& buf) {
    buf.offset = 0;
    buf.capacity = MIDI_BUFFER_BYTES;
    buf.startTime = 0;
    buf.bytesUsed = 0;
    buf.spanOver = false;
}

bool MidiStreamPlayer::OpenStream() {
    if (!m_stream) {
        m_stream = m_audio ? m_audio->OpenMidiStream(this) : nullptr;
        if (!m_stream) {
            OnError(MIDI_ERROR_OPEN);
            return false;
        }
        OnOpen();
    }
    if (!m_stream->SetTimeDivision(m_division)) {
        OnError(MIDI_ERROR_TIME_DIVISION);
        return false;
    }
    m_returned = 0;
    m_inFlight = 0;
    for (uint32_t i = 0; i < 2; ++i) {
        MidiStreamBuffer& buf = m_buffers[i];
        buf.bytes.assign(MIDI_BUFFER_BYTES, 0);
        ResetBuffer(buf);
        const uint32_t r = FillBuffer(i == 0, buf);
        // A song that fits the first buffer gives kFillEnded for the second, which is queued with
        // 0 bytes recorded, so two returns are still expected.
        if (r != 0 && r != kFillEnded) return false;
        // The header points into buf.bytes, which must not be resized until the stream is closed.
        buf.header = plat::MidiBuffer{buf.bytes.data(), MIDI_BUFFER_BYTES, buf.bytesUsed, i};
        if (!m_stream->Queue(&buf.header)) {
            OnError(MIDI_ERROR_QUEUE);
            break;
        }
        ++m_inFlight;
        if (r == kFillEnded) break;
    }
    m_prepared = true;
    m_current = 0;
    return true;
}

std::unique_ptr<plat::MidiStream> MidiStreamPlayer::TakeStream() {
    std::lock_guard<plat::CriticalSection> hold(m_lock);
    return std::move(m_stream);
}

// A paused song is only resumed, and loop is then ignored. The lock is released before Stop, which
// cannot get its buffers back while it is held.
bool MidiStreamPlayer::Play(bool loop) {
    Service();
    std::unique_lock<plat::CriticalSection> hold(m_lock);
    if (m_paused) {
        hold.unlock();
        Resume();
        return true;
    }
    if (m_playing) {
        hold.unlock();
        if (!Stop(true)) return false;
        hold.lock();
    }
    if (!m_stream) return false;
    m_stopState = MIDI_STATE_RUNNING;
    if (!m_loop) m_tempoPending = true;
    // The lock covers Restart and m_playing together: a buffer returned in between would find
    // m_playing false and not be refilled.
    if (!m_stream->Restart()) {
        OnError(MIDI_ERROR_RESTART);
        return false;
    }
    m_playing = true;
    m_loop = loop;
    return true;
}

// m_playing stays set while paused, so IsPlaying still answers true and the music module does not
// take the song for ended.
void MidiStreamPlayer::Pause() {
    Service();
    std::lock_guard<plat::CriticalSection> hold(m_lock);
    if (!m_paused && m_playing && !m_image.empty() && m_stream) {
        m_stream->Pause();
        m_paused = true;
    }
}

void MidiStreamPlayer::Resume() {
    Service();
    std::lock_guard<plat::CriticalSection> hold(m_lock);
    if (m_paused && m_playing && !m_image.empty() && m_stream) {
        m_stream->Restart();
        m_paused = false;
    }
}

// Also stops a stream that was opened but not played, since its buffers are queued. After a song's
// own end the state is DRAINED and the wait is skipped.
bool MidiStreamPlayer::Stop(bool reopen) {
    std::unique_lock<plat::CriticalSection> hold(m_lock);
    m_endPending = false;
    if (m_playing || m_stopState != MIDI_STATE_DRAINED) {
        m_paused = false;
        m_playing = false;
        if (m_stopState != MIDI_STATE_DRAINED) m_stopState = MIDI_STATE_STOPPING;
        // With nothing queued no return will come, and the wait would run its full 2000 ms.
        if (m_inFlight == 0) m_stopState = MIDI_STATE_DRAINED;
        // Takes a signal left by an earlier song end, which would cut the wait below short.
        m_bufferEvent.TryAcquire();
        plat::MidiStream* stream = m_stream.get();
        // The device gives the buffers back through OnBufferDone, which takes the lock.
        hold.unlock();
        if (stream && !stream->Stop()) {
            OnError(MIDI_ERROR_STOP);
            return false;
        }
        hold.lock();
        if (m_stopState != MIDI_STATE_DRAINED) {
            hold.unlock();
            const bool back = m_bufferEvent.Wait(MIDI_STOP_WAIT_MS);
            hold.lock();
            (void)back;
            m_stopState = MIDI_STATE_DRAINED;
        }
    }
    m_stopState = MIDI_STATE_RUNNING;
    m_prepared = false;
    hold.unlock();
    // Closing joins the device thread, which may be waiting for the lock.
    if (std::unique_ptr<plat::MidiStream> stream = TakeStream()) {
        stream.reset();
        OnClose();
    }
    hold.lock();
    // Storage goes only after the stream is closed, as the device may use queued headers and bytes
    // until then.
    for (MidiStreamBuffer& buf : m_buffers) {
        buf.bytes.clear();
        buf.bytes.shrink_to_fit();
        buf.header = plat::MidiBuffer{};
    }
    m_inFlight = 0;
    if (reopen && !m_image.empty()) {
        // Rewound first, so the reopened stream's buffers hold the song's beginning.
        if (!m_loop) {
            if (!Rewind()) return false;
            m_convStatus = 0;
        }
        if (!OpenStream()) return false;
    }
    return true;
}

void MidiStreamPlayer::Service() {
    bool pending = false;
    {
        std::lock_guard<plat::CriticalSection> hold(m_lock);
        pending = m_endPending;
    }
    if (pending) Stop(true);
}

void MidiStreamPlayer::FinishSongEnd() {
    m_stopState = MIDI_STATE_DRAINED;
    m_playing = false;
    m_paused = false;
    m_endPending = true;
    m_bufferEvent.Set();
}

// Relies on buffers coming back in the order queued, so m_current alternates 0, 1, 0 and the
// header is not looked at. m_returned counts the refills owed, m_inFlight what the device still
// holds.
void MidiStreamPlayer::OnBufferDone(plat::MidiBuffer* header) {
    (void)header;
    std::lock_guard<plat::CriticalSection> hold(m_lock);
    if (m_stopState == MIDI_STATE_DRAINED) return;
    ++m_returned;
    if (m_inFlight > 0) --m_inFlight;
    if (m_stopState == MIDI_STATE_SONG_END) {
        if (m_inFlight == 0) FinishSongEnd();
        return;
    }
    if (m_stopState == MIDI_STATE_STOPPING) {
        if (m_inFlight == 0) {
            m_stopState = MIDI_STATE_DRAINED;
            m_bufferEvent.Set();
        }
        return;
    }
    while (m_playing && m_returned > 0 && m_stream) {
        MidiStreamBuffer& buf = m_buffers[m_current];
        ResetBuffer(buf);
        // The end shows one buffer late: the last records were queued with result 0, so one buffer
        // may still be playing when kFillEnded comes. Its return takes m_inFlight from 1 to 0 and
        // finishes the song.
        if (FillBuffer(false, buf) != 0) {
            // Ended, or the conversion failed: the song runs out with the buffers still queued.
            m_stopState = MIDI_STATE_SONG_END;
            if (m_inFlight == 0) FinishSongEnd();
            return;
        }
        buf.header.bytesRecorded = buf.bytesUsed;
        if (!m_stream->Queue(&buf.header)) {
            OnError(MIDI_ERROR_QUEUE);
            return;
        }
        ++m_inFlight;
        m_current ^= 1;
        --m_returned;
    }
}

void MidiStreamPlayer::OnPositionEvent(plat::MidiBuffer* header, uint32_t offset) {
    if (!header || !header->data || offset > header->bufferLength ||
        header->bufferLength - offset < plat::kMidiRecordSize)
        return;
    // Delta and stream id take 8 bytes; the event word after them is stored low byte first, so
    // rec[0] is the status.
    const uint8_t* rec = header->data + offset + 8;
    const uint8_t status = rec[0], data1 = rec[1], data2 = rec[2];
    if (!IsMainVolume(status, data1)) return;
    const uint32_t channel = status & 0x0F;
    // Scaled from 0..127 to 0..100 and rounded down: 127 gives 100, 100 gives 78, 64 gives 50. For
    // channel 3 at 78 the posted lParam is 0x4E0003.
    const int32_t volume = data2 * 100 / 127;
    plat::WindowId notify = 0;
    {
        std::lock_guard<plat::CriticalSection> hold(m_lock);
        m_volumes[channel] = volume;
        notify = m_notify;
    }
    if (notify && plat::IsWindow(notify))
        plat::PostToWindow(notify, WM_MIDI_VOLUME, reinterpret_cast<plat::WParam>(this),
                           plat::LParam(channel | uint32_t(volume) << 16));
}

bool MidiStreamPlayer::IsPlaying() { return Locked(m_playing); }

bool MidiStreamPlayer::IsPaused() { return Locked(m_paused); }

uint32_t MidiStreamPlayer::GetStopState() { return Locked(m_stopState); }

int32_t MidiStreamPlayer::GetChannelVolume(uint32_t channel) { return channel < 16 ? Locked(m_volumes[channel]) : -1; }

// The tempo last converted, in microseconds per quarter note; the device may still be playing an
// earlier one. 0 until the song sets one.
uint32_t MidiStreamPlayer::GetTempo() { return Locked(m_tempo); }

uint32_t MidiStreamPlayer::GetSpan() { return Locked(m_span); }
