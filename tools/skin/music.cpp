#include "tools/skin/music.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace skin {

namespace {

struct Event {
    uint32_t tick;
    int order;  // note-offs before note-ons at the same tick
    std::vector<uint8_t> bytes;
};

class Track {
public:
    void Add(uint32_t tick, std::vector<uint8_t> bytes, int order = 1) {
        m_events.push_back({tick, order, std::move(bytes)});
    }
    void Note(uint32_t tick, uint32_t length, int channel, int key, int velocity) {
        Add(tick, {uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity)});
        Add(tick + length, {uint8_t(0x80 | channel), uint8_t(key), 0}, 0);
    }
    std::vector<uint8_t> Chunk(uint32_t endTick) {
        std::stable_sort(m_events.begin(), m_events.end(), [](const Event& a, const Event& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
        });
        std::vector<uint8_t> body;
        uint32_t now = 0;
        auto delta = [&](uint32_t tick) {
            uint32_t d = tick - now;
            now = tick;
            uint8_t buf[5];
            int n = 0;
            buf[n++] = d & 0x7F;
            while (d >>= 7) buf[n++] = uint8_t(0x80 | (d & 0x7F));
            while (n) body.push_back(buf[--n]);
        };
        for (const Event& e : m_events) {
            delta(e.tick);
            body.insert(body.end(), e.bytes.begin(), e.bytes.end());
        }
        delta(std::max(endTick, now));
        body.insert(body.end(), {0xFF, 0x2F, 0x00});
        std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
        const auto size = static_cast<uint32_t>(body.size());
        for (int i = 3; i >= 0; --i) chunk.push_back(uint8_t(size >> (8 * i)));
        chunk.insert(chunk.end(), body.begin(), body.end());
        return chunk;
    }

private:
    std::vector<Event> m_events;
};

// Chords by their root in semitones above C; each 4-bar phrase has four.
const int kPhraseA[4] = {0, 9, 5, 7};   // C  Am F  G
const int kPhraseA2[4] = {0, 4, 5, 0};  // C  Em F  C
const int kPhraseB[4] = {9, 5, 0, 7};   // Am F  C  G
const int kPhraseB2[4] = {9, 2, 7, 0};  // Am Dm G  C
const int kPentatonic[5] = {0, 2, 4, 7, 9};

bool IsMinor(int root) { return root == 9 || root == 4 || root == 2; }

// Rhythms of one bar, in eighths (sums to 8).
const std::vector<std::vector<int>> kRhythms = {
    {2, 2, 2, 2}, {3, 1, 2, 2}, {2, 1, 1, 4}, {1, 1, 2, 1, 1, 2}, {4, 2, 2}, {2, 2, 4}, {3, 1, 4}, {6, 2},
};

}  // namespace

std::vector<uint8_t> ComposeMusic() {
    const uint32_t bar = 4 * kMusicDivision, eighth = kMusicDivision / 2;
    Track tempo, melody, harp, pad, drums;
    const uint32_t micro = 60000000u / kMusicTempoBpm;
    tempo.Add(0, {0xFF, 0x51, 0x03, uint8_t(micro >> 16), uint8_t(micro >> 8), uint8_t(micro)});
    tempo.Add(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});
    melody.Add(0, {0xC0, 73});  // flute
    melody.Add(0, {0xB0, 7, 100});
    harp.Add(0, {0xC1, 107});  // koto
    harp.Add(0, {0xB1, 7, 80});
    pad.Add(0, {0xC2, 48});  // strings
    pad.Add(0, {0xB2, 7, 60});
    drums.Add(0, {0xB9, 7, 55});

    uint32_t seed = 2024;
    auto rnd = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(n));
    };
    int degree = 7;  // index into the pentatonic over two octaves (0..14)
    for (int b = 0; b < kMusicBars; ++b) {
        const int section = (b / 8) % 2;  // A then B, three times
        const int inPhrase = b % 4;
        const bool second = (b / 4) % 2 == 1;
        const int* phrase = section == 0 ? (second ? kPhraseA2 : kPhraseA) : (second ? kPhraseB2 : kPhraseB);
        const int root = phrase[inPhrase];
        const uint32_t start = static_cast<uint32_t>(b) * bar;
        // Pad: the chord held for the bar.
        const int third = IsMinor(root) ? 3 : 4;
        for (int interval : {0, third, 7}) pad.Note(start, bar - 10, 2, 48 + root + interval, 52);
        // Harp: broken chord in eighths.
        const int arp[8] = {0, 7, 12, third + 12, 7, 12, third, 7};
        for (int k = 0; k < 8; ++k) harp.Note(start + k * eighth, eighth * 2, 1, 48 + root + arp[k], k == 0 ? 78 : 60);
        // Drums: a soft woodblock pulse and a low drum on the first beat.
        drums.Note(start, eighth, 9, 45, 70);
        for (int k = 0; k < 4; ++k) drums.Note(start + k * kMusicDivision, eighth / 2, 9, 76, k == 0 ? 60 : 40);
        // Melody: a walk over the pentatonic that leans on the chord's tones; the last bar of
        // every phrase lands on the chord root so the piece loops back onto its first chord.
        const std::vector<int>& rhythm = kRhythms[size_t((b * 3 + section) % int(kRhythms.size()))];
        uint32_t t = start;
        for (size_t k = 0; k < rhythm.size(); ++k) {
            degree = std::clamp(degree + rnd(5) - 2, 3, 13);
            int key = 60 + (degree / 5) * 12 + kPentatonic[degree % 5] - 12;
            if (k == 0) {
                // Snap the bar's first note to a chord tone.
                int best = key, bestDistance = 99;
                for (int octave = 48; octave <= 84; octave += 12)
                    for (int interval : {0, third, 7}) {
                        const int candidate = octave + root + interval;
                        if (std::abs(candidate - key) < bestDistance) {
                            best = candidate;
                            bestDistance = std::abs(candidate - key);
                        }
                    }
                key = best;
            }
            if (inPhrase == 3 && k + 1 == rhythm.size()) key = 72 + root - (root > 6 ? 12 : 0);
            const uint32_t length = static_cast<uint32_t>(rhythm[k]) * eighth;
            melody.Note(t, length - 20, 0, key, 84 + rnd(20));
            t += length;
        }
    }
    const uint32_t end = kMusicBars * bar;
    std::vector<uint8_t> file = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 5, uint8_t(kMusicDivision >> 8), uint8_t(kMusicDivision & 0xFF)};
    for (Track* track : {&tempo, &melody, &harp, &pad, &drums}) {
        const std::vector<uint8_t> chunk = track->Chunk(end);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

}  // namespace skin
