// Sound files built by the tests: PCM WAV images of a given length and Standard MIDI Files.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace sound {

inline void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

inline void PutBe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// 8 kHz mono 8-bit PCM of `ms` milliseconds (a quiet square wave).
inline std::vector<uint8_t> Wav(uint32_t ms) {
    const uint32_t samples = ms * 8;
    std::vector<uint8_t> w{'R', 'I', 'F', 'F'};
    PutLe(w, 36 + samples, 4);
    for (char c : std::string("WAVEfmt ")) w.push_back(uint8_t(c));
    PutLe(w, 16, 4);
    PutLe(w, 1, 2);  // PCM
    PutLe(w, 1, 2);  // mono
    PutLe(w, 8000, 4);
    PutLe(w, 8000, 4);  // bytes per second
    PutLe(w, 1, 2);
    PutLe(w, 8, 2);
    for (char c : std::string("data")) w.push_back(uint8_t(c));
    PutLe(w, samples, 4);
    for (uint32_t i = 0; i < samples; ++i) w.push_back((i / 20) % 2 ? 0x90 : 0x70);
    return w;
}

inline void PutVarLen(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t parts[5];
    int n = 0;
    do {
        parts[n++] = uint8_t(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1) out.push_back(uint8_t(parts[--n] | 0x80));
    out.push_back(parts[0]);
}

// The events of one track: each call appends a delta time and the event's bytes.
struct TrackBuilder {
    std::vector<uint8_t> bytes;
    TrackBuilder& Event(uint32_t delta, std::initializer_list<uint8_t> data) {
        PutVarLen(bytes, delta);
        bytes.insert(bytes.end(), data);
        return *this;
    }
    TrackBuilder& Tempo(uint32_t delta, uint32_t usPerQuarter) {
        return Event(
            delta, {0xFF, 0x51, 0x03, uint8_t(usPerQuarter >> 16), uint8_t(usPerQuarter >> 8), uint8_t(usPerQuarter)});
    }
    TrackBuilder& End(uint32_t delta = 0) { return Event(delta, {0xFF, 0x2F, 0x00}); }
};

inline std::vector<uint8_t> Midi(uint16_t division, std::initializer_list<std::vector<uint8_t>> tracks,
                                 uint16_t format = 1) {
    std::vector<uint8_t> m{'M', 'T', 'h', 'd'};
    PutBe(m, 6, 4);
    PutBe(m, format, 2);
    PutBe(m, uint32_t(tracks.size()), 2);
    PutBe(m, division, 2);
    for (const auto& t : tracks) {
        for (char c : std::string("MTrk")) m.push_back(uint8_t(c));
        PutBe(m, uint32_t(t.size()), 4);
        m.insert(m.end(), t.begin(), t.end());
    }
    return m;
}

// A short song: tempo 500000, division 96, four quarter notes (2 s), a main volume of 64 first.
inline std::vector<uint8_t> ShortSong() {
    TrackBuilder t;
    t.Tempo(0, 500000).Event(0, {0xB0, 7, 64}).Event(0, {0xC0, 0});
    for (int i = 0; i < 4; ++i) t.Event(0, {0x90, uint8_t(60 + i), 100}).Event(96, {0x80, uint8_t(60 + i), 0});
    t.End();
    return Midi(96, {t.bytes});
}

}  // namespace sound
