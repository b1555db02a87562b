// The background music: a Standard MIDI File (format 1) composed here, in a pentatonic mode,
// 48 bars at 96 beats a minute (two minutes), ending where it began so it loops cleanly.
#pragma once
#include <cstdint>
#include <vector>

namespace skin {

constexpr int kMusicBars = 48;
constexpr int kMusicTempoBpm = 96;
constexpr int kMusicDivision = 480;  // ticks a quarter note

std::vector<uint8_t> ComposeMusic();

}  // namespace skin
