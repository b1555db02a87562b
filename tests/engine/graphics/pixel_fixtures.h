// Small pictures and guarded destination buffers for the drawing tests.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/graphics/draw_image.h"
#include "engine/graphics/image_descriptor.h"

// Pixels are written as words 0xAARRGGBB (blue in the low byte, as in memory).
inline uint32_t ReadPixel(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void WritePixel(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// A descriptor that owns its buffers (std::malloc, as the engine's descriptors do).
struct TestImage {
    ImageDescriptor d;

    // 32-bit picture of `frames` frames one below the other, all pixels zero.
    static TestImage Make32(int w, int h, uint32_t flags = 0, int frames = 1) {
        TestImage t;
        t.d.width = uint16_t(w);
        t.d.height = uint16_t(h);
        t.d.frameCount = uint16_t(frames);
        t.d.flags = flags;
        t.d.framesPerRow = 1;
        t.d.dataSize = uint32_t(w * h * frames * 4);
        t.d.pixels = static_cast<uint8_t*>(std::calloc(t.d.dataSize ? t.d.dataSize : 1, 1));
        return t;
    }

    // Palette picture (IMAGE_FLAG_PALETTE; index-alpha pairs with IMAGE_FLAG_ALPHA in flags).
    static TestImage MakePalette(int w, int h, std::vector<uint32_t> rgbEntries, uint32_t flags = 0,
                                 uint32_t key = IMAGE_NO_COLOR_KEY_INDEX) {
        TestImage t;
        t.d.width = uint16_t(w);
        t.d.height = uint16_t(h);
        t.d.frameCount = 1;
        t.d.flags = flags | IMAGE_FLAG_PALETTE;
        t.d.colorKey = key;
        t.d.framesPerRow = 1;
        const uint32_t bpp = ImagePixelBytes(t.d.flags);
        t.d.dataSize = uint32_t(w * h) * bpp;
        t.d.pixels = static_cast<uint8_t*>(std::calloc(t.d.dataSize ? t.d.dataSize : 1, 1));
        t.d.paletteCount = uint16_t(rgbEntries.size());
        t.d.palette = static_cast<uint8_t*>(std::malloc(rgbEntries.size() * 3 + 1));
        for (size_t i = 0; i < rgbEntries.size(); ++i) {
            t.d.palette[i * 3 + 0] = uint8_t(rgbEntries[i] >> 16);  // red
            t.d.palette[i * 3 + 1] = uint8_t(rgbEntries[i] >> 8);   // green
            t.d.palette[i * 3 + 2] = uint8_t(rgbEntries[i]);        // blue
        }
        return t;
    }

    TestImage() = default;
    TestImage(TestImage&& o) noexcept : d(o.d) { o.d = ImageDescriptor{}; }
    TestImage& operator=(TestImage&& o) noexcept {
        if (this != &o) {
            FreeImageDescriptor(&d);
            d = o.d;
            o.d = ImageDescriptor{};
        }
        return *this;
    }
    ~TestImage() { FreeImageDescriptor(&d); }

    int Stride() const { return d.framesPerRow > 1 ? d.width * d.framesPerRow : d.width; }
    // (x, y) in the whole buffer.
    void Set(int x, int y, uint32_t px) { WritePixel(d.pixels + (size_t(y) * Stride() + x) * 4, px); }
    uint32_t Get(int x, int y) const { return ReadPixel(d.pixels + (size_t(y) * Stride() + x) * 4); }
    void SetIndex(int x, int y, uint8_t index, uint8_t alpha = 255) {
        const uint32_t bpp = ImagePixelBytes(d.flags);
        uint8_t* p = d.pixels + (size_t(y) * d.width + x) * bpp;
        p[0] = index;
        if (bpp == 2) p[1] = alpha;
    }
    void Fill(uint32_t px) {
        for (size_t i = 0; i + 4 <= d.dataSize; i += 4) WritePixel(d.pixels + i, px);
    }
};

// A 32-bit destination with guard bytes on both sides.
struct Canvas {
    static constexpr size_t kGuard = 256;
    static constexpr uint8_t kGuardByte = 0xA5;
    int w, h;
    std::vector<uint8_t> mem;

    Canvas(int width, int height, uint32_t fill = 0)
        : w(width), h(height), mem(kGuard * 2 + size_t(width) * height * 4, kGuardByte) {
        for (int i = 0; i < w * h; ++i) WritePixel(Pixels() + size_t(i) * 4, fill);
    }
    uint8_t* Pixels() { return mem.data() + kGuard; }
    DrawTarget Target() {
        DrawTarget t;
        t.pixels = Pixels();
        t.width = w;
        t.height = h;
        return t;
    }
    uint32_t At(int x, int y) { return ReadPixel(Pixels() + (size_t(y) * w + x) * 4); }
    void Set(int x, int y, uint32_t px) { WritePixel(Pixels() + (size_t(y) * w + x) * 4, px); }
    bool GuardsIntact() const {
        for (size_t i = 0; i < kGuard; ++i)
            if (mem[i] != kGuardByte || mem[mem.size() - 1 - i] != kGuardByte) return false;
        return true;
    }
};

// A placement whose unrotated box has its top-left at (left, top).
inline DrawPlacement PlaceAt(int left, int top, int w, int h, double angle = 0.0, uint32_t flags = 0) {
    DrawPlacement p;
    p.angle = angle;
    p.width = w;
    p.height = h;
    p.centreX = left + (w + 1) / 2;
    p.centreY = top + (h + 1) / 2;
    p.worldX = p.centreX;
    p.worldY = p.centreY;
    p.flags = flags;
    return p;
}
