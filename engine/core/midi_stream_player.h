// Plays one Standard MIDI File held in memory through a platform MIDI stream: the tracks' events,
// earliest first, are converted into stream records in two 1024-byte buffers that are refilled as the
// device gives them back. Load, play, pause, resume, stop and Service run on the UI thread; the
// device's notifications run on its thread and share the player's state under the player's lock.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio.h"
#include "platform/msgloop.h"
#include "platform/sync.h"

// Posted to the notify window when the song sets a channel's main volume:
// wParam = the player, lParam = channel | volume percentage << 16.
constexpr uint32_t WM_MIDI_VOLUME = plat::WM_USER + 23;

constexpr uint32_t MIDI_STATE_RUNNING = 0;
constexpr uint32_t MIDI_STATE_STOPPING = 100;  // stop asked, waiting for the buffers
constexpr uint32_t MIDI_STATE_DRAINED = 200;   // the buffers are back (or the wait ran out)
constexpr uint32_t MIDI_STATE_SONG_END = 300;  // the song ended, waiting for the buffers

constexpr uint32_t MIDI_BUFFER_BYTES = 1024;
constexpr uint32_t MIDI_STOP_WAIT_MS = 2000;

// Codes given to MidiStreamPlayer::OnError: the stream call that failed.
constexpr int32_t MIDI_ERROR_OPEN = 1;
constexpr int32_t MIDI_ERROR_TIME_DIVISION = 2;
constexpr int32_t MIDI_ERROR_QUEUE = 3;
constexpr int32_t MIDI_ERROR_RESTART = 4;
constexpr int32_t MIDI_ERROR_STOP = 5;

struct MidiTrack {
    uint32_t flags = 0;     // MIDI_TRACK_ENDED
    uint32_t length = 0;    // bytes of the chunk's data
    uint32_t start = 0;     // offset of the first data byte in the image
    uint32_t position = 0;  // offset of the next byte to read
    uint32_t nextTime = 0;  // absolute ticks of the next event
    uint8_t runningStatus = 0;
};
constexpr uint32_t MIDI_TRACK_ENDED = 0x1;

struct MidiTrackEvent {
    uint32_t time = 0;  // absolute ticks
    uint8_t status = 0;
    uint8_t data1 = 0;  // a meta event's type
    uint8_t data2 = 0;
    uint32_t length = 0;            // bytes of the message, or of the SysEx / meta data
    const uint8_t* data = nullptr;  // SysEx / meta bytes, inside the player's image
};

struct MidiStreamBuffer {
    plat::MidiBuffer header;
    std::vector<uint8_t> bytes;
    uint32_t offset = 0;
    uint32_t capacity = MIDI_BUFFER_BYTES;
    uint32_t bytesUsed = 0;
    uint32_t startTime = 0;  // ticks
    bool spanOver = false;
};

class MidiStreamPlayer : public plat::MidiStreamListener {
public:
    // audio (not owned) opens the streams and must outlive the player.
    explicit MidiStreamPlayer(plat::AudioSystem* audio);
    MidiStreamPlayer(const MidiStreamPlayer&) = delete;
    MidiStreamPlayer& operator=(const MidiStreamPlayer&) = delete;
    // Stops without reopening.
    ~MidiStreamPlayer() override;

    // Parses the file and opens the stream, paused, with two buffers converted from the start.
    // False for a second load, a malformed file (a chunk running past the end included) or a
    // stream failure. notify (0 = none) gets WM_MIDI_VOLUME.
    bool Load(std::vector<uint8_t> image, plat::WindowId notify);
    // Resumes a paused song; a playing one is stopped with reopen and played again.
    bool Play(bool loop);
    void Pause();
    void Resume();
    // With reopen the player is left rewound and ready to play again; without, the stream is closed.
    bool Stop(bool reopen);
    // Carries out the stop that the device asked for at the song's end. The music module calls it
    // on each update; every other UI-thread operation runs it first as well.
    void Service();

    bool IsPlaying();
    bool IsPaused();
    uint32_t GetStopState();
    // Main volume of a channel (0..15) in percent as the song last set it; -1 for another channel.
    int32_t GetChannelVolume(uint32_t channel);
    uint16_t GetFormat() const { return m_format; }
    uint16_t GetTrackCount() const { return m_trackCount; }
    uint16_t GetDivision() const { return m_division; }
    uint32_t GetTempo();
    uint32_t GetSpan();

protected:
    // Hooks; the player's own do nothing.
    virtual void OnError(int32_t code) { (void)code; }
    virtual void OnParseError(int32_t track, const char* text) {
        (void)track;
        (void)text;
    }
    virtual void OnOpen() {}
    virtual void OnClose() {}
    // Device thread (or the stopping thread).
    virtual void OnBufferDone(plat::MidiBuffer* header);
    virtual void OnPositionEvent(plat::MidiBuffer* header, uint32_t offset);

private:
    enum class AddResult { Written, Skipped, Full };
    static constexpr uint32_t kFillEnded = 1;
    static constexpr uint32_t kFillError = 2;
    static constexpr uint32_t kStatusSongEnded = 1;
    static constexpr uint32_t kStatusReadError = 2;
    static constexpr uint32_t kStatusCarried = 4;

    void OnMidiBufferDone(plat::MidiBuffer* buffer) override { OnBufferDone(buffer); }
    void OnMidiPositionEvent(plat::MidiBuffer* buffer, uint32_t offset) override { OnPositionEvent(buffer, offset); }

    bool OpenStream();
    bool ReadByte(MidiTrack& t, uint8_t& b);
    bool ReadVarLen(MidiTrack& t, uint32_t& value);
    bool ReadEvent(uint32_t index, MidiTrackEvent& ev);
    AddResult AddEvent(const MidiTrackEvent& ev, MidiStreamBuffer& buf);
    uint32_t FillBuffer(bool reset, MidiStreamBuffer& buf);
    bool Rewind();
    void ResetBuffer(MidiStreamBuffer& buf);
    void FinishSongEnd();
    std::unique_ptr<plat::MidiStream> TakeStream();
    // A copy of a member the device thread writes, read under the lock.
    template <class T>
    T Locked(const T& member) {
        std::lock_guard<plat::CriticalSection> hold(m_lock);
        return member;
    }

    plat::AudioSystem* const m_audio;
    plat::CriticalSection m_lock;  // everything below that the device thread touches
    std::vector<uint8_t> m_image;
    uint16_t m_format = 0;
    uint16_t m_trackCount = 0;
    uint16_t m_division = 0;
    bool m_playing = false;
    std::unique_ptr<plat::MidiStream> m_stream;
    bool m_loop = false;
    uint32_t m_lastTime = 0;
    uint32_t m_span = 0;
    uint32_t m_tempo = 0;
    uint32_t m_tempoPercent = 100;
    bool m_tempoPending = false;
    bool m_prepared = false;
    uint32_t m_current = 0;
    int32_t m_returned = 0;
    int32_t m_inFlight = 0;  // buffers queued at the stream and not back
    bool m_paused = false;
    uint32_t m_stopState = MIDI_STATE_RUNNING;
    bool m_endPending = false;  // the song ended; Service stops with reopen
    plat::Event m_bufferEvent{false};
    plat::WindowId m_notify = 0;
    std::vector<MidiTrack> m_tracks;
    std::array<int32_t, 16> m_volumes{};
    std::array<MidiStreamBuffer, 2> m_buffers;
    uint32_t m_convStatus = 0;
    MidiTrackEvent m_carried;
};
