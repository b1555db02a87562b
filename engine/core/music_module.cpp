/*
 * Plays sounds by name or key and tracks what is playing as a list of entries, each with a
 * channel, a repeat count and an event to send at its end. Samples become backend streams cached
 * in m_sounds; a MIDI resource instead goes to the single player in m_midi, made anew by each
 * load. Update keeps the list moving: an entry whose channel has gone quiet is restarted or
 * unlinked. m_audio must outlive both the streams and the player, which fixes the order of
 * Shutdown and the destructor.
 */
#include "engine/core/music_module.h"

#include <cstdlib>
#include <new>
#include <string>

#include "engine/kernel/engine_files.h"
#include "engine/core/object_module.h"
#include "engine/graphics/resource_module.h"

MusicModule::MusicModule() : m_entryPool(sizeof(PlayingEntry), 32) {}

MusicModule::MusicModule(plat::AudioMode mode) : m_mode(mode), m_entryPool(sizeof(PlayingEntry), 32) {}

MusicModule::MusicModule(std::unique_ptr<plat::AudioSystem> audio)
    : m_audio(std::move(audio)), m_entryPool(sizeof(PlayingEntry), 32) {}

MusicModule::~MusicModule() {
    // The player's stream comes from the audio system, so it goes first.
    m_midi.reset();
    // The entries were built in m_entryPool's memory, so only their destructors run here; no end
    // events are sent.
    while (m_playing) {
        PlayingEntry* next = m_playing->next;
        m_playing->~PlayingEntry();
        m_playing = next;
    }
    FreeSounds();
    m_audio.reset();
}

bool MusicModule::Init() {
    m_resources = dynamic_cast<ResourceModule*>(FindModule(MODULE_RESOURCE));
    if (!m_resources) return false;
    // No device (or silence asked for) gives the silent backend: the game then runs without sound.
    if (!m_audio) m_audio = plat::OpenAudioInBackground(m_mode);
    m_volume = m_audio->GetMasterVolume();
    SetInterval(100);
    return true;
}

// Each stream goes before the bytes it was created from. LoadSound took those over from the
// resource, so they are freed here.
void MusicModule::FreeSounds() {
    for (auto& [key, sound] : m_sounds) {
        if (m_audio) m_audio->FreeStream(sound.stream);
        std::free(sound.data);
    }
    m_sounds.clear();
}

void MusicModule::Shutdown() {
    if (m_audio) m_audio->StopAll();
    FreeSounds();
    m_midi.reset();
    m_audio.reset();
}

int32_t MusicModule::OnMessage(uint32_t message, intptr_t p1, intptr_t p2) {
    (void)message;
    (void)p1;
    (void)p2;
    return 1;
}

// Gates play and unload by name: sounding streams go on, and PlaySoundByKey ignores the flag.
void MusicModule::SetMuted(bool muted) { m_muted = muted; }

uint32_t MusicModule::PlaySound(const char* name, uint32_t repeat, const ObjectEvent* notify) {
    if (!m_audio || m_muted || !name) return 0;
    const std::string keyText = GetFileTitle(name) + RESOURCE_CATEGORY_SOUND;
    return PlaySoundByKey(MakeNameKey(keyText.c_str()), repeat, notify);
}

// Returns the stream's channel, or 0 when nothing could be loaded and also for a song. A song is
// never in m_sounds, so each play loads it again into a new player.
uint32_t MusicModule::PlaySoundByKey(NameKey key, uint32_t repeat, const ObjectEvent* notify) {
    if (!m_audio) return 0;
    auto it = m_sounds.find(key);
    if (it != m_sounds.end()) return PlayStream(it->second.stream, repeat, notify);
    uint32_t channel = 0;
    if (!LoadSound(key, channel)) return 0;
    if (channel == MIDI_CHANNEL) {
        PlayMidi(repeat, notify);
        return 0;
    }
    return PlayStream(channel, repeat, notify);
}

bool MusicModule::LoadSound(NameKey key, uint32_t& channel) {
    channel = 0;
    if (!m_audio || !m_resources || !m_resources->HasResource(key)) return false;
    ResourceEntry* record = m_resources->GetData(key);
    if (!record || !record->data) return false;

    if (record->type == HashNameRs(".mid") || record->type == HashNameRs(".midi")) {
        // The old player closes its stream before the new one asks the audio system for another.
        m_midi.reset();
        m_midi = std::make_unique<MidiStreamPlayer>(m_audio.get());
        // The player keeps a copy; the resource keeps its bytes, so the song can be loaded again
        // from resources that cannot be read a second time (packs in memory).
        std::vector<uint8_t> image(record->data, record->data + record->size);
        m_midiKey = key;
        m_midi->Load(std::move(image), 0);
        return true;
    }

    // A stream the backend refuses is not kept: each later play of the name tries again and
    // answers 0, never reaching the MIDI player.
    const plat::AudioHandle stream = m_audio->CreateStream(record->data, record->size);
    if (stream == 0) return false;
    m_sounds[key] = SoundEntry{stream, record->data};
    // The bytes now belong to m_sounds; clearing the pointer keeps the resource record from
    // holding them as well.
    record->data = nullptr;
    channel = stream;
    return true;
}

// A channel may stand in several entries, each with its own count and event, appended so that the
// oldest comes first.
void MusicModule::AddPlaying(uint32_t channel, uint32_t repeat, const ObjectEvent* notify) {
    auto* entry = new (m_entryPool.Alloc(sizeof(PlayingEntry))) PlayingEntry;
    entry->channel = channel;
    entry->repeat = repeat;
    if (notify) entry->notify = *notify;
    PlayingEntry** tail = &m_playing;
    while (*tail) tail = &(*tail)->next;
    *tail = entry;
}

uint32_t MusicModule::PlayStream(uint32_t channel, uint32_t repeat, const ObjectEvent* notify) {
    if (m_audio) m_audio->Play(channel, false);
    AddPlaying(channel, repeat, notify);
    return channel;
}

bool MusicModule::PlayMidi(uint32_t repeat, const ObjectEvent* notify) {
    if (!m_midi) return false;
    // The player is not told to loop: a looping song would not end, and Update could not count the
    // entry's runs.
    m_midi->Play(false);
    AddPlaying(MIDI_CHANNEL, repeat, notify);
    return true;
}

// Code 0 means no event was asked for. The copy is on the heap because the entry is already gone
// by now, and nothing here deletes it.
void MusicModule::SendNotify(const ObjectEvent& event) {
    if (event.code == 0) return;
    PostMessage(MODULE_OBJECT, OBJMSG_DELIVER_AND_RELEASE, reinterpret_cast<intptr_t>(new ObjectEvent(event)), 0);
}

// The event is copied out before the entry is destroyed and sent only once the list is whole
// again. Returning the successor lets callers remove entries while walking.
PlayingEntry* MusicModule::Unlink(PlayingEntry* entry, PlayingEntry* previous) {
    PlayingEntry* next = entry->next;
    if (previous)
        previous->next = next;
    else
        m_playing = next;
    const ObjectEvent notify = entry->notify;
    entry->~PlayingEntry();
    m_entryPool.Free(entry);
    SendNotify(notify);
    return next;
}

void MusicModule::Update() {
    if (m_audio) m_audio->Pump();
    // Service comes before the entries are examined, so a song that has ended is reopened before
    // its entry restarts it.
    if (m_midi) m_midi->Service();
    PlayingEntry* previous = nullptr;
    PlayingEntry* entry = m_playing;
    while (entry) {
        if (IsChannelActive(entry->channel) != 0) {
            previous = entry;
            entry = entry->next;
            continue;
        }
        // The count is the total number of runs: 3 goes to 2 and 1 with a restart each, then to 0
        // with an unlink. A count that starts at 0 steps past 0 instead, so it keeps restarting.
        if (--entry->repeat == 0) {
            entry = Unlink(entry, previous);
            continue;
        }
        ChannelPlay(entry->channel, true);
        previous = entry;
        entry = entry->next;
    }
}

void MusicModule::SetVolume(float volume) {
    m_volume = volume;
    if (m_audio) m_audio->SetMasterVolume(volume);
}

float MusicModule::GetVolume() { return m_audio ? m_audio->GetMasterVolume() : m_volume; }

void MusicModule::UnloadSound(const char* name) {
    if (!m_audio || m_muted || !name) return;
    const std::string keyText = GetFileTitle(name) + RESOURCE_CATEGORY_SOUND;
    const NameKey key = MakeNameKey(keyText.c_str());
    auto it = m_sounds.find(key);
    if (it != m_sounds.end()) {
        // Its entries go first: a freed stream never plays again, so they would never end.
        UnlinkChannel(it->second.stream);
        m_audio->FreeStream(it->second.stream);
        std::free(it->second.data);
        m_sounds.erase(it);
    } else if (m_midi && key == m_midiKey) {
        UnlinkChannel(MIDI_CHANNEL);
        m_midi.reset();
    }
}

void MusicModule::UnlinkChannel(uint32_t channel) {
    PlayingEntry* previous = nullptr;
    for (PlayingEntry* e = m_playing; e;) {
        if (e->channel == channel) {
            e = Unlink(e, previous);
        } else {
            previous = e;
            e = e->next;
        }
    }
}

void MusicModule::ChannelPause(uint32_t channel) {
    if (channel == MIDI_CHANNEL) {
        if (m_midi) m_midi->Pause();
    } else if (m_audio) {
        m_audio->Pause(channel);
    }
}

void MusicModule::ChannelStop(uint32_t channel) {
    if (channel == MIDI_CHANNEL) {
        if (m_midi) m_midi->Stop(true);
        return;
    }
    // Every entry of the channel goes: one left behind with runs to go would restart it.
    UnlinkChannel(channel);
    if (m_audio) m_audio->Stop(channel);
}

// The restart flag matters to streams only; the song resumes if paused and is otherwise played
// anew.
void MusicModule::ChannelPlay(uint32_t channel, bool restart) {
    if (channel == MIDI_CHANNEL) {
        if (m_midi) m_midi->Play(false);
    } else if (m_audio) {
        m_audio->Play(channel, restart);
    }
}

// Each turn stops and removes the head, so the loop ends even where a channel has several entries,
// and their end events are still sent.
void MusicModule::StopAll() {
    while (m_playing) {
        const uint32_t channel = m_playing->channel;
        if (channel == MIDI_CHANNEL) {
            if (m_midi) m_midi->Stop(true);
        } else if (m_audio) {
            m_audio->Stop(channel);
        }
        Unlink(m_playing, nullptr);
    }
}

// A paused song still counts as active, so its entry waits instead of being counted down.
int32_t MusicModule::IsChannelActive(uint32_t channel) {
    if (channel == MIDI_CHANNEL) return m_midi && m_midi->IsPlaying() ? 1 : 0;
    return m_audio ? m_audio->IsActive(channel) : 0;
}

bool MusicModule::SetChannelAttribute(MusicModule* module, uint32_t channel, uint32_t attribute, float value) {
    if (!module || !module->m_audio || channel == MIDI_CHANNEL || attribute != CHANNEL_ATTRIB_VOLUME) return false;
    return module->m_audio->SetStreamVolume(channel, value);
}

// Counts entries, not channels: a sound started twice counts 2 while both entries remain.
size_t MusicModule::GetPlayingCount() const {
    size_t n = 0;
    for (const PlayingEntry* e = m_playing; e; e = e->next) ++n;
    return n;
}
