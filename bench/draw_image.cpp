// DrawImage throughput into a full-HD back buffer, beside memcpy of the same bytes.
// Counters: "pixels" is destination pixels of the placement per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/graphics/draw_image.h"

namespace {

constexpr int kScreenW = 1920;
constexpr int kScreenH = 1080;

struct Picture {
    ImageDescriptor d;
    // The pixels are left unset: the caller fills them, by Set or memset, before drawing. At four
    // bytes a pixel, 64 x 64 takes 16384 bytes.
    Picture(int w, int h, uint32_t flags) {
        d.width = uint16_t(w);
        d.height = uint16_t(h);
        d.frameCount = 1;
        d.framesPerRow = 1;
        d.flags = flags;
        d.dataSize = uint32_t(w * h * 4);
        d.pixels = static_cast<uint8_t*>(std::malloc(d.dataSize));
    }
    ~Picture() { FreeImageDescriptor(&d); }
    void Set(int x, int y, uint32_t px) { std::memcpy(d.pixels + (size_t(y) * d.width + x) * 4, &px, 4); }
};

// A round sprite: opaque inside, a soft edge, transparent corners.
Picture& Sprite() {
    // Built once, on the first call, which the benchmarks make before their timed loop.
    static Picture p = [] {
        Picture s(64, 64, IMAGE_FLAG_ALPHA);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const double r = std::hypot(x - 31.5, y - 31.5);
                // Alpha falls from 255 at radius 26 to 0 at 32: radius 29 gives 127. The colours
                // are not scaled by it, and x * 4 reaches 252 at most, so each stays in its own
                // byte.
                const double a = r < 26 ? 255.0 : r > 32 ? 0.0 : 255.0 * (32 - r) / 6;
                s.Set(x, y, uint32_t(a) << 24 | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0x80);
            }
        return s;
    }();
    return p;
}

struct Screen {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kScreenW) * kScreenH * 4, 0);
    Screen() {
        for (size_t i = 0; i < pixels.size(); i += 4) {
            // The shift leaves 24 bits, so the varied pattern fills the colour bytes and alpha
            // stays 0xff.
            const uint32_t px = 0xff000000u | uint32_t(i * 2654435761u) >> 8;
            std::memcpy(&pixels[i], &px, 4);
        }
    }
    // The target points into pixels, so the Screen must outlive it.
    DrawTarget Target() {
        DrawTarget t;
        t.pixels = pixels.data();
        t.width = kScreenW;
        t.height = kScreenH;
        return t;
    }
};

void DrawSprite(benchmark::State& state, double scale, double angle, double opacity) {
    Screen screen;
    const DrawTarget target = screen.Target();
    const Picture& pic = Sprite();
    const int size = int(64 * scale);
    int spot = 0;
    for (auto _ : state) {
        DrawPlacement p;
        p.angle = angle;
        p.width = size;
        p.height = size;
        // Centres run from 100 to 1750 across and from 100 to 870 down. The largest sprite is 96
        // wide, and a 64 one reaches about 45 from its centre at any angle, so none is clipped or
        // touches a neighbour 110 away.
        p.centreX = 100 + (spot % 16) * 110;
        p.centreY = 100 + (spot / 16 % 8) * 110;
        p.worldX = p.centreX;
        p.worldY = p.centreY;
        DrawImage(target, p, pic.d, 0, 0, 64, 64, opacity, NO_BLEND_COLOR);
        ++spot;
        // Makes the compiler treat the written pixels as read, so it cannot drop the draws.
        benchmark::ClobberMemory();
    }
    // Counts the whole square, transparent corners included, and for a turned sprite its unturned
    // size: 4096 a draw at 1x, 9216 at 1.5x.
    state.counters["pixels"] =
        benchmark::Counter(double(state.iterations()) * size * size, benchmark::Counter::kIsRate);
}

// Each opaque and blended pair differs only in opacity, 1.0 against 0.5, so comparing the two
// shows what opacity costs.
void BM_AlphaOpaque1x(benchmark::State& s) { DrawSprite(s, 1.0, 0.0, 1.0); }
void BM_AlphaBlended1x(benchmark::State& s) { DrawSprite(s, 1.0, 0.0, 0.5); }
void BM_AlphaOpaque1_5x(benchmark::State& s) { DrawSprite(s, 1.5, 0.0, 1.0); }
void BM_AlphaBlended1_5x(benchmark::State& s) { DrawSprite(s, 1.5, 0.0, 0.5); }
void BM_AlphaOpaqueRotated30(benchmark::State& s) { DrawSprite(s, 1.0, 30.0, 1.0); }
void BM_AlphaBlendedRotated30(benchmark::State& s) { DrawSprite(s, 1.0, 30.0, 0.5); }

// The sprite's rows copied with memcpy at the same spots: the floor for a 64 x 64 draw.
void BM_Memcpy64Rows(benchmark::State& state) {
    Screen screen;
    const Picture& pic = Sprite();
    int spot = 0;
    for (auto _ : state) {
        // 68 is the first centre, 100, less half the sprite, so the copies land where the unscaled
        // draws do. A row is 64 * 4 = 256 bytes.
        const int left = 68 + (spot % 16) * 110, top = 68 + (spot / 16 % 8) * 110;
        for (int y = 0; y < 64; ++y)
            std::memcpy(&screen.pixels[(size_t(top + y) * kScreenW + left) * 4], pic.d.pixels + size_t(y) * 256, 256);
        ++spot;
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = benchmark::Counter(double(state.iterations()) * 64 * 64, benchmark::Counter::kIsRate);
}

void BM_FullScreenOpaqueCopy(benchmark::State& state) {
    Screen screen;
    Picture back(kScreenW, kScreenH, 0);
    std::memset(back.d.pixels, 0x7f, back.d.dataSize);
    const DrawTarget target = screen.Target();
    for (auto _ : state) {
        DrawPlacement p;
        p.width = kScreenW;
        p.height = kScreenH;
        // The centre 960, 540 makes the placement cover the screen exactly, one source pixel to
        // each destination pixel.
        p.centreX = p.worldX = kScreenW / 2;
        p.centreY = p.worldY = kScreenH / 2;
        DrawImage(target, p, back.d, 0, 0, kScreenW, kScreenH, 1.0, NO_BLEND_COLOR);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] =
        benchmark::Counter(double(state.iterations()) * kScreenW * kScreenH, benchmark::Counter::kIsRate);
}

void BM_FullScreenMemcpy(benchmark::State& state) {
    Screen screen;
    // Sized from the screen: 8294400 bytes, as many as the picture in BM_FullScreenOpaqueCopy, so
    // the two rates compare directly.
    std::vector<uint8_t> back(screen.pixels.size(), 0x7f);
    for (auto _ : state) {
        std::memcpy(screen.pixels.data(), back.data(), back.size());
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] =
        benchmark::Counter(double(state.iterations()) * kScreenW * kScreenH, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_AlphaOpaque1x);
BENCHMARK(BM_AlphaBlended1x);
BENCHMARK(BM_AlphaOpaque1_5x);
BENCHMARK(BM_AlphaBlended1_5x);
BENCHMARK(BM_AlphaOpaqueRotated30);
BENCHMARK(BM_AlphaBlendedRotated30);
BENCHMARK(BM_Memcpy64Rows);
BENCHMARK(BM_FullScreenOpaqueCopy);
BENCHMARK(BM_FullScreenMemcpy);
