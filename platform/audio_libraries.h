#pragma once
// SDL2_mixer and FluidSynth, loaded when the sound device opens (on its own thread) instead of
// with the program: the two and the thirty-odd libraries they pull in would otherwise be mapped
// and relocated before main() on every start. Used by the sound device only.
#include <SDL2/SDL_mixer.h>
#include <fluidsynth.h>

namespace plat {

struct SynthLibrary {
    decltype(&new_fluid_settings) newSettings;
    decltype(&delete_fluid_settings) deleteSettings;
    decltype(&fluid_settings_setnum) setNum;
    decltype(&fluid_settings_setint) setInt;
    decltype(&new_fluid_synth) newSynth;
    decltype(&delete_fluid_synth) deleteSynth;
    decltype(&fluid_synth_set_gain) setGain;
    decltype(&fluid_synth_set_interp_method) setInterpMethod;
    decltype(&fluid_synth_sfload) sfload;
    decltype(&fluid_synth_write_s16) writeS16;
    decltype(&fluid_synth_noteon) noteOn;
    decltype(&fluid_synth_noteoff) noteOff;
    decltype(&fluid_synth_key_pressure) keyPressure;
    decltype(&fluid_synth_cc) cc;
    decltype(&fluid_synth_program_change) programChange;
    decltype(&fluid_synth_channel_pressure) channelPressure;
    decltype(&fluid_synth_pitch_bend) pitchBend;
    decltype(&fluid_synth_all_notes_off) allNotesOff;
    decltype(&fluid_synth_all_sounds_off) allSoundsOff;
};

struct MixerLibrary {
    decltype(&Mix_OpenAudio) openAudio;
    decltype(&Mix_CloseAudio) closeAudio;
    decltype(&Mix_QuerySpec) querySpec;
    decltype(&Mix_AllocateChannels) allocateChannels;
    decltype(&Mix_LoadWAV_RW) loadWavRw;
    decltype(&Mix_FreeChunk) freeChunk;
    decltype(&Mix_PlayChannelTimed) playChannelTimed;
    decltype(&Mix_HaltChannel) haltChannel;
    decltype(&Mix_Playing) playing;
    decltype(&Mix_Paused) paused;
    decltype(&Mix_Pause) pause;
    decltype(&Mix_Resume) resume;
    decltype(&Mix_Volume) volume;
    decltype(&Mix_HookMusic) hookMusic;
};

// The mixer's entry points, loaded once per process; null when it or one of them is missing (the
// sound device is then not opened). Any thread may call it.
const MixerLibrary* LoadMixerLibrary();

// The library's entry points, loaded once per process; null when it or one of them is missing
// (MIDI then keeps its time in silence). Any thread may call it.
const SynthLibrary* LoadSynthLibrary();

}  // namespace plat
