/*
 * Mixes an effect as a sum of decaying sine tones and filtered noise bursts in a buffer of
 * doubles, then turns that buffer into 16-bit samples. Parts are added on top of one another, so
 * their order matters only where bursts share the noise generator. The generator starts from the
 * same fixed state on each call, so the same effect and length give the same samples.
 */
#include "tools/skin/sound_synth.h"

#include <algorithm>
#include <cmath>
#include "tools/skin/skin_manifest.h"

namespace skin {

namespace {

struct Noise {
    uint32_t state = 22222;
    double Next() {
        state = state * 1664525u + 1013904223u;
        // Takes 16 bits of the state and maps them to -1 up to just under 1: 0 gives -1, 32768
        // gives 0 and 65535 gives about 0.99997.
        return ((state >> 9) & 0xFFFF) / 32768.0 - 1.0;
    }
};

// Adds a decaying tone starting at `at` seconds.
void Tone(std::vector<double>& out, double at, double freq, double decay, double gain, double length = 10) {
    const auto start = static_cast<size_t>(at * kSoundRate);
    for (size_t i = start; i < out.size() && (i - start) < length * kSoundRate; ++i) {
        const double t = double(i - start) / kSoundRate;
        // The gain rises from 0 to full over 2.5 ms (400 * 0.0025 = 1), as a sudden start would be
        // heard as a click.
        const double attack = std::min(1.0, t * 400);
        out[i] += gain * attack * std::exp(-t * decay) *
                  (std::sin(2 * M_PI * freq * t) + 0.3 * std::sin(4 * M_PI * freq * t));
    }
}

void Burst(std::vector<double>& out, double at, double decay, double gain, Noise& noise, double colour = 0.5) {
    const auto start = static_cast<size_t>(at * kSoundRate);
    double low = 0;
    for (size_t i = start; i < out.size(); ++i) {
        const double t = double(i - start) / kSoundRate;
        const double env = std::exp(-t * decay);
        if (env < 0.001) break;
        // A one-pole low-pass: the higher the colour, the more of the last value is kept and the
        // duller the noise.
        low = low * colour + noise.Next() * (1 - colour);
        out[i] += gain * env * low;
    }
}

}  // namespace

std::vector<int16_t> SynthesiseEffect(int sound, int ms) {
    std::vector<double> out(static_cast<size_t>(ms) * kSoundRate / 1000, 0.0);
    const double len = ms / 1000.0;
    Noise noise;
    switch (sound) {
    case kSndClick:
        Tone(out, 0, 2200, 90, 0.35);
        Burst(out, 0, 200, 0.3, noise);
        break;
    case kSndPress:
        Tone(out, 0, 1400, 50, 0.4);
        Tone(out, 0.01, 900, 60, 0.3);
        break;
    case kSndKnock:
        Tone(out, 0, 320, 28, 0.6);
        Burst(out, 0, 60, 0.5, noise, 0.7);
        Tone(out, 0.005, 760, 45, 0.25);
        break;
    case kSndSoftKnock:
        Tone(out, 0, 420, 35, 0.45);
        Burst(out, 0, 80, 0.3, noise, 0.8);
        break;
    case kSndChime:
        Tone(out, 0, 880, 5, 0.35);
        Tone(out, 0.12, 1318.5, 5, 0.3);
        break;
    case kSndBell:
        Tone(out, 0, 1046.5, 8, 0.4);
        Tone(out, 0, 2093, 12, 0.15);
        break;
    case kSndWin: {
        const double notes[] = {523.25, 659.25, 783.99, 1046.5, 783.99, 1046.5};
        for (int k = 0; k < 6; ++k) Tone(out, k * len / 8, notes[k], 4, 0.28);
        break;
    }
    case kSndDice:
        // Nine rattles that draw closer and grow weaker: the gaps shrink from 0.096 to 0.04 of the
        // length, and the gain falls from 0.55 to 0.23.
        for (int k = 0; k < 9; ++k) Burst(out, k * len / 10 * (1 - k * 0.04), 70 + k * 5, 0.55 - k * 0.04, noise, 0.3);
        break;
    case kSndTick:
        Tone(out, 0, 3000, 150, 0.25);
        break;
    case kSndSweep:
        for (int k = 0; k < 8; ++k) Burst(out, k * len / 9, 50, 0.3, noise, 0.6);
        Tone(out, 0, 660, 6, 0.15);
        break;
    case kSndFanfare: {
        const double notes[] = {392, 523.25, 659.25, 783.99};
        for (int k = 0; k < 4; ++k) Tone(out, k * 0.15, notes[k], k == 3 ? 2.5 : 6, 0.3);
        break;
    }
    case kSndGong:
        Tone(out, 0, 110, 3, 0.5);
        Tone(out, 0, 167, 3.5, 0.3);
        Tone(out, 0, 251, 4, 0.2);
        break;
    case kSndBlip:
        Tone(out, 0, 990, 14, 0.35);
        Tone(out, 0.07, 1320, 14, 0.3);
        break;
    case kSndCall:
        Tone(out, 0, 660, 6, 0.3);
        Tone(out, 0.18, 880, 6, 0.3);
        Tone(out, 0.36, 660, 6, 0.3);
        break;
    // An unknown sound adds nothing and so gives silence of the requested length.
    default:
        break;
    }
    std::vector<int16_t> pcm(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        // A short fade at the end so no effect stops with a click.
        const double tail = std::min(1.0, double(out.size() - i) / (kSoundRate * 0.005));
        // Overlapping parts can add up past 1, so the sum is clamped first; 30000 keeps the peak
        // inside the 16-bit range.
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(out[i] * tail, -1.0, 1.0) * 30000));
    }
    return pcm;
}

}  // namespace skin
