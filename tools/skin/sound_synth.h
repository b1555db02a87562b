// Effects made from sine waves and noise: clicks, knocks, chimes, dice, fanfares.
#pragma once
#include <cstdint>
#include <vector>

namespace skin {

constexpr int kSoundRate = 22050;

// `ms` milliseconds of the effect (EffectSound) at kSoundRate, 16-bit mono.
std::vector<int16_t> SynthesiseEffect(int sound, int ms);

}  // namespace skin
