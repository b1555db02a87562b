// The engine module (id 1004) that plays the game's sounds and music: sound resources are found by
// name in the resource module, MIDI songs play through the MIDI stream player, everything else as
// platform audio streams. Without a sound device (or with KWZP_AUDIO=off, or headless) the silent
// backend runs: nothing is heard, but channels, repeats and notify events behave the same.
// UI thread only.
#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "engine/kernel/engine_module.h"
#include "engine/kernel/memory_pool.h"
#include "engine/core/midi_stream_player.h"
#include "engine/kernel/name_key.h"
#include "engine/core/object_event.h"
#include "platform/audio.h"

class ResourceModule;

// Channel 0 stands for the MIDI player in the channel operations.
constexpr uint32_t MIDI_CHANNEL = 0;
// SetChannelAttribute's attribute: the channel's volume, 0..1.
constexpr uint32_t CHANNEL_ATTRIB_VOLUME = 2;

struct PlayingEntry {
    uint32_t channel = 0;  // 0: the MIDI player
    uint32_t repeat = 0;   // runs left, this one included
    ObjectEvent notify;    // code 0: none
    PlayingEntry* next = nullptr;
};

struct SoundEntry {
    plat::AudioHandle stream = 0;
    uint8_t* data = nullptr;  // the resource bytes (std::malloc), owned by the module
};

class MusicModule : public EngineModule {
public:
    // The backend is chosen by Init (plat::AudioMode::Automatic).
    MusicModule();
    // A backend of the caller's choice, opened by Init.
    explicit MusicModule(plat::AudioMode mode);
    // A backend made by the caller (tests); the module owns it from now on.
    explicit MusicModule(std::unique_ptr<plat::AudioSystem> audio);
    ~MusicModule() override;

    // Fails only without a loaded ResourceModule (1001).
    bool Init() override;
    // Stops the sound and frees every stream and the MIDI song; the playing list stays.
    void Shutdown() override;
    // Restarts channels with runs left and retires finished ones, posting their notify events.
    void Update() override;
    uint32_t GetId() override { return MODULE_MUSIC; }
    const char* GetName() override { return "MusicModule"; }
    // Takes no message; answers 1.
    int32_t OnMessage(uint32_t message, intptr_t p1, intptr_t p2) override;
    uint32_t GetQueueLimit() override { return 8096; }

    // While muted PlaySound answers 0 and UnloadSound does nothing; what plays goes on.
    virtual void SetMuted(bool muted);
    // Plays the sound resource of the key `repeat` times in all (0: 4294967295 times) and posts
    // notify (when its code is not 0) to the scene after the last run. Answers the channel; 0 for
    // a MIDI song and for a sound that cannot be loaded or decoded.
    virtual uint32_t PlaySoundByKey(NameKey key, uint32_t repeat, const ObjectEvent* notify);
    // The same by name: the file title with ".sound" appended. 0 while muted.
    virtual uint32_t PlaySound(const char* name, uint32_t repeat, const ObjectEvent* notify);
    virtual void SetVolume(float volume);
    virtual float GetVolume();
    // Frees the stream of the name, or the MIDI song when the name is the song's; their list
    // entries go (their events are posted). Nothing for another name.
    virtual void UnloadSound(const char* name);
    virtual void ChannelPause(uint32_t channel);
    // Every list entry of the channel goes (their events are posted); channel 0 stops the song
    // with reopen.
    virtual void ChannelStop(uint32_t channel);
    // Channel 0 plays the song without loop whatever restart says.
    virtual void ChannelPlay(uint32_t channel, bool restart);
    // Stops every listed channel and empties the list, posting every notify event.
    virtual void StopAll();
    // plat::kAudioStopped / kAudioPlaying / kAudioPaused, or for channel 0 whether the song plays.
    virtual int32_t IsChannelActive(uint32_t channel);
    // False when there is no such resource or its stream cannot be made. True with channel 0 for a
    // MIDI song (now the player's, even when the player refused it).
    virtual bool LoadSound(NameKey key, uint32_t& channel);
    virtual uint32_t PlayStream(uint32_t channel, uint32_t repeat, const ObjectEvent* notify);
    // False without a MIDI player.
    virtual bool PlayMidi(uint32_t repeat, const ObjectEvent* notify);
    // Posts a copy of the event to the scene when its code is not 0.
    virtual void SendNotify(const ObjectEvent& event);

    // Sets a channel's attribute (CHANNEL_ATTRIB_VOLUME only). False, and nothing done, for a null
    // module, channel 0, an unknown channel or another attribute.
    static bool SetChannelAttribute(MusicModule* module, uint32_t channel, uint32_t attribute, float value);

    bool IsMuted() const { return m_muted; }
    plat::AudioSystem* GetAudio() const { return m_audio.get(); }
    MidiStreamPlayer* GetMidiPlayer() const { return m_midi.get(); }
    size_t GetPlayingCount() const;
    size_t GetSoundCount() const { return m_sounds.size(); }

private:
    // Appends an entry at the end of the playing list.
    void AddPlaying(uint32_t channel, uint32_t repeat, const ObjectEvent* notify);
    PlayingEntry* Unlink(PlayingEntry* entry, PlayingEntry* previous);
    // Every entry of the channel goes.
    void UnlinkChannel(uint32_t channel);
    void FreeSounds();

    bool m_muted = false;
    float m_volume = 1.0f;
    plat::AudioMode m_mode = plat::AudioMode::Automatic;
    std::unique_ptr<plat::AudioSystem> m_audio;
    PlayingEntry* m_playing = nullptr;
    MemoryPool m_entryPool;
    ResourceModule* m_resources = nullptr;
    std::map<NameKey, SoundEntry, NameKeyCompare> m_sounds;
    std::unique_ptr<MidiStreamPlayer> m_midi;
    NameKey m_midiKey;  // of the song the player holds
};
