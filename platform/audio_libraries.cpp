/*
 * Opens the SDL2_mixer and FluidSynth shared libraries at run time and looks up their functions by
 * name into one static table per library. The two public functions each run their loader on the
 * first call and hand out the same pointer afterwards. A table is given out only when every lookup
 * succeeded, so callers test one pointer instead of each field.
 */
#include "platform/audio_libraries.h"

#include <dlfcn.h>

namespace plat {

namespace {

// Fn is deduced from the table field, so the pointer gets the type declared in the library's
// header. Nothing checks that name and field belong together: a mismatched pair compiles and calls
// the wrong function.
template <typename Fn>
bool Find(void* lib, const char* name, Fn* out) {
    *out = reinterpret_cast<Fn>(dlsym(lib, name));
    return *out != nullptr;
}

const MixerLibrary* LoadMixer() {
    // RTLD_NOW resolves the library's undefined functions here, so an unresolved one fails the
    // load instead of a later call.
    void* lib = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static MixerLibrary api;
    // The chain stops at the first missing name and leaves the later fields null.
    const bool ok =
        Find(lib, "Mix_OpenAudio", &api.openAudio) && Find(lib, "Mix_CloseAudio", &api.closeAudio) &&
        Find(lib, "Mix_QuerySpec", &api.querySpec) && Find(lib, "Mix_AllocateChannels", &api.allocateChannels) &&
        Find(lib, "Mix_LoadWAV_RW", &api.loadWavRw) && Find(lib, "Mix_FreeChunk", &api.freeChunk) &&
        Find(lib, "Mix_PlayChannelTimed", &api.playChannelTimed) && Find(lib, "Mix_HaltChannel", &api.haltChannel) &&
        Find(lib, "Mix_Playing", &api.playing) && Find(lib, "Mix_Paused", &api.paused) &&
        Find(lib, "Mix_Pause", &api.pause) && Find(lib, "Mix_Resume", &api.resume) &&
        Find(lib, "Mix_Volume", &api.volume) && Find(lib, "Mix_HookMusic", &api.hookMusic);
    return ok ? &api : nullptr;
}

const SynthLibrary* Load() {
    void* lib = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static SynthLibrary api;
    const bool ok =
        Find(lib, "new_fluid_settings", &api.newSettings) && Find(lib, "delete_fluid_settings", &api.deleteSettings) &&
        Find(lib, "fluid_settings_setnum", &api.setNum) && Find(lib, "fluid_settings_setint", &api.setInt) &&
        Find(lib, "new_fluid_synth", &api.newSynth) && Find(lib, "delete_fluid_synth", &api.deleteSynth) &&
        Find(lib, "fluid_synth_set_gain", &api.setGain) &&
        Find(lib, "fluid_synth_set_interp_method", &api.setInterpMethod) &&
        Find(lib, "fluid_synth_sfload", &api.sfload) && Find(lib, "fluid_synth_write_s16", &api.writeS16) &&
        Find(lib, "fluid_synth_noteon", &api.noteOn) && Find(lib, "fluid_synth_noteoff", &api.noteOff) &&
        Find(lib, "fluid_synth_key_pressure", &api.keyPressure) && Find(lib, "fluid_synth_cc", &api.cc) &&
        Find(lib, "fluid_synth_program_change", &api.programChange) &&
        Find(lib, "fluid_synth_channel_pressure", &api.channelPressure) &&
        Find(lib, "fluid_synth_pitch_bend", &api.pitchBend) &&
        Find(lib, "fluid_synth_all_notes_off", &api.allNotesOff) &&
        Find(lib, "fluid_synth_all_sounds_off", &api.allSoundsOff);
    // The library stays loaded for the process: synthesizers may live until static destruction.
    return ok ? &api : nullptr;
}

}  // namespace

const MixerLibrary* LoadMixerLibrary() {
    // Concurrent first callers wait for this one initialization. A null result is kept too, so a
    // failed load is not tried again.
    static const MixerLibrary* const api = LoadMixer();
    return api;
}

const SynthLibrary* LoadSynthLibrary() {
    static const SynthLibrary* const api = Load();
    return api;
}

}  // namespace plat
