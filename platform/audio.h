// Sound output: streams decoded from memory, a one-shot channel, and MIDI streams of timed events.
// The device backend mixes through SDL2_mixer and plays MIDI through FluidSynth; the silent backend
// opens no device and keeps time on plat::CurrentClock(), so everything above it behaves the same.
// An AudioSystem and its streams belong to the thread that opened them (the UI thread); only the
// MIDI listener is called from elsewhere (see MidiStream). Every MidiStream is destroyed before
// the AudioSystem that opened it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace plat {

// A decoded stream; 0 = none.
using AudioHandle = uint32_t;

// Activity of a stream, as IsActive answers it.
constexpr int kAudioStopped = 0;
constexpr int kAudioPlaying = 1;
constexpr int kAudioPaused = 3;

// MIDI stream records: 12 bytes each, little-endian {delta ticks, stream id 0, event word}.
constexpr uint32_t kMidiRecordSize = 12;
constexpr uint32_t kMidiEventShort = 0x00000000;     // low 24 bits: status | data1 << 8 | data2 << 16
constexpr uint32_t kMidiEventTempo = 0x01000000;     // low 24 bits: microseconds per quarter note
constexpr uint32_t kMidiEventCallback = 0x40000000;  // report the record when it plays

// A buffer of MIDI records lent to a stream from Queue until it comes back through OnMidiBufferDone.
struct MidiBuffer {
    uint8_t* data = nullptr;
    uint32_t bufferLength = 0;   // bytes of data
    uint32_t bytesRecorded = 0;  // bytes holding records; a partial record at the end is ignored
    uintptr_t user = 0;          // the owner's
};

// Called on the stream's device thread (silent backend: inside AudioSystem::Pump), and on the caller's
// thread for the buffers that MidiStream::Stop returns. Never called with a stream lock held, so a
// listener may queue a buffer from inside; it must not close its own stream there.
class MidiStreamListener {
public:
    virtual ~MidiStreamListener() = default;
    virtual void OnMidiBufferDone(MidiBuffer* buffer) = 0;
    // A record with kMidiEventCallback has just played; offset is its byte offset in buffer->data.
    virtual void OnMidiPositionEvent(MidiBuffer* buffer, uint32_t offset) = 0;
};

// A MIDI output stream: queued buffers play one after another, each record delta ticks after the
// previous one. Opened paused. Destroying it stops it and waits for its device thread.
class MidiStream {
public:
    virtual ~MidiStream() = default;
    // Ticks per quarter note, or an SMPTE division (high byte negative frames per second, low byte
    // ticks per frame); false for a division that gives no tick length.
    virtual bool SetTimeDivision(uint16_t division) = 0;
    // False for a null buffer or one without data.
    virtual bool Queue(MidiBuffer* buffer) = 0;
    // Starts or resumes playing.
    virtual bool Restart() = 0;
    // Holds the position; sounding notes are released.
    virtual bool Pause() = 0;
    // Silences the output, rewinds to position 0, pauses, and gives every queued buffer back
    // (OnMidiBufferDone on the calling thread, before the answer).
    virtual bool Stop() = 0;
};

enum class AudioMode {
    Automatic,  // the device, unless KWZP_PLATFORM=headless or KWZP_AUDIO=off; silent when none opens
    Device,     // the device; silent when none opens
    Silent,     // never a device
};

class AudioSystem {
public:
    virtual ~AudioSystem() = default;
    // True for the silent backend.
    virtual bool IsSilent() const = 0;

    // Decodes WAV, OGG or MP3 bytes (the bytes are not kept); 0 when they cannot be decoded.
    virtual AudioHandle CreateStream(const uint8_t* data, size_t size) = 0;
    // Stops and frees the stream; unknown handles are ignored.
    virtual void FreeStream(AudioHandle stream) = 0;
    // A stopped or finished stream starts from the beginning, a paused one continues, a playing one
    // goes on; restart = true always starts from the beginning. False for an unknown handle.
    virtual bool Play(AudioHandle stream, bool restart) = 0;
    virtual bool Pause(AudioHandle stream) = 0;
    // Stops and rewinds.
    virtual bool Stop(AudioHandle stream) = 0;
    // kAudioStopped (also for unknown handles and finished streams), kAudioPlaying or kAudioPaused.
    virtual int IsActive(AudioHandle stream) = 0;
    // Volumes are 0..1 (clamped); a stream sounds at its volume times the master volume.
    virtual bool SetStreamVolume(AudioHandle stream, float volume) = 0;
    // -1 for an unknown handle.
    virtual float GetStreamVolume(AudioHandle stream) = 0;
    virtual void SetMasterVolume(float volume) = 0;
    virtual float GetMasterVolume() = 0;
    // Plays the stream's sound once more on a channel of its own, beside whatever the stream does;
    // the channel is let go when it ends. False for an unknown handle or no free channel.
    virtual bool PlayOneShot(AudioHandle stream) = 0;
    // Stops every stream and one-shot channel.
    virtual void StopAll() = 0;

    // A new MIDI stream reporting to listener (not owned; must outlive the stream); null on failure.
    virtual std::unique_ptr<MidiStream> OpenMidiStream(MidiStreamListener* listener) = 0;
    // Brings the silent backend's MIDI streams up to the clock's time, calling their listeners here.
    // Nothing for the device backend, whose streams run on their own threads.
    virtual void Pump() {}
};

// The silent backend.
std::unique_ptr<AudioSystem> OpenSilentAudio();
// The backend the mode asks for; never null.
std::unique_ptr<AudioSystem> OpenAudio(AudioMode mode = AudioMode::Automatic);
// The same, answering at once: a device is opened on a thread of its own, and the first call that
// needs the backend waits for it (the master volume does not). Never null.
std::unique_ptr<AudioSystem> OpenAudioInBackground(AudioMode mode = AudioMode::Automatic);
// An audio system over the backend that open makes, run on a thread of its own (silent when it
// answers null); calls wait for open as above. The system belongs to the thread that made it.
std::unique_ptr<AudioSystem> OpenAudioDeferred(std::function<std::unique_ptr<AudioSystem>()> open);

}  // namespace plat
