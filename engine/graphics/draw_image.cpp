/*
 * Turns one draw request into a single kernel call. DrawImage cuts the source rectangle to the
 * picture, checks it against the stored byte count, scales it into a temporary buffer when the
 * placement asks for another size, and fills a BlendJob whose clip lies inside the destination.
 * From the scaling step on, src, bufW, bufH, sx, sy, w and h describe the buffer actually drawn,
 * which may no longer be the picture's own. The placement is shared state: its radius is computed
 * once, stored back, and then used as the origin of rotated and inverted sweeps, so it has to be
 * set before they start.
 */
#include "engine/graphics/draw_image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/graphics/blend_kernels.h"
#include "engine/graphics/pixel_ops.h"

using namespace pixel_ops;

namespace {

// The resize routines return memory from std::calloc, so it must go back through std::free and not
// delete.
struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using TempBuffer = std::unique_ptr<uint8_t, FreeDeleter>;

// Saturates instead of wrapping: centre 2147483600 plus radius 100 gives 2147483647, so a far-off
// box stays on its own side of the destination.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Half the diagonal, rounded down: 30 x 40 gives 25, and 10 x 10 gives 7 (from 7.07).
int32_t PlacementRadius(int64_t w, int64_t h) {
    if (w <= 0 || h <= 0) return 0;
    return Clamp32(int64_t(std::sqrt((w / 2.0) * (w / 2.0) + (h / 2.0) * (h / 2.0))));
}

// The zero fill matters: the resize routines hand the buffer back untouched when the source
// rectangle is unusable.
uint8_t* AllocZeroed(int64_t count, int64_t size) {
    if (count <= 0 || size <= 0) return nullptr;
    return static_cast<uint8_t*>(std::calloc(size_t(count), size_t(size)));
}

// The 64-bit parameters keep x + w from wrapping when callers pass 32-bit values near the limit.
// Empty rectangles count as not inside.
bool RectInside(int64_t bufferWidth, int64_t bufferHeight, int64_t x, int64_t y, int64_t w, int64_t h) {
    return x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= bufferWidth && y + h <= bufferHeight;
}

// Steps of the scaling walks: ((src - 1) << shift) / (dst - 1), 0 below two pixels.
int64_t ScaleStep(int64_t src, int64_t dst, int shift) {
    // The step spans the gaps between pixels, not the pixels, so that the first and last of both
    // sides line up. Scaling 3 to 5 with shift 16 gives (2 << 16) / 4 = 32768, half a source
    // pixel, and x = 4 lands on source pixel 2. The test for two pixels also keeps dst - 1 from
    // being zero.
    return (src >= 2 && dst >= 2) ? ((src - 1) << shift) / (dst - 1) : 0;
}

// Bilinear scaling of a 32-bit rectangle (DRAW_FLAG_SMOOTH_SCALE); the rectangle is inside.
uint8_t* ScaleBilinear32(const uint8_t* pixels, int32_t bufferWidth, int32_t bufferHeight, int64_t srcX, int64_t srcY,
                         int64_t srcW, int64_t srcH, int64_t newW, int64_t newH) {
    uint8_t* out = AllocZeroed(newW * newH, 4);
    if (!out) return nullptr;
    const int64_t stepX = ScaleStep(srcW, newW, 16);
    const int64_t stepY = ScaleStep(srcH, newH, 16);
    for (int64_t y = 0; y < newH; ++y) {
        const int64_t fy = y * stepY;
        const int64_t iy = std::clamp<int64_t>(fy >> 16, 0, srcH - 1);
        uint8_t* d = out + size_t(y) * size_t(newW) * 4;
        for (int64_t x = 0; x < newW; ++x) {
            const int64_t fx = x * stepX;
            const int64_t ix = std::clamp<int64_t>(fx >> 16, 0, srcW - 1);
            uint32_t px;
            // Mixing reads the right and lower neighbours too, so it is limited to pixels that
            // have them within the rectangle; border rows and columns copy one pixel. With srcX =
            // 10 and fx = 0x18000, ix is 1 and the sample lies halfway between columns 11 and 12.
            if (ix != 0 && ix != srcW - 1 && iy != 0 && iy != srcH - 1)
                px = SampleBilinear(pixels, bufferWidth, ((srcX + ix) << 16) | (fx & 0xffff),
                                    ((srcY + iy) << 16) | (fy & 0xffff));
            else
                px = SampleClamped(pixels, bufferWidth, bufferHeight, (srcX + ix) << 16, (srcY + iy) << 16);
            Store32(d + x * 4, px);
        }
    }
    return out;
}

// Whole-row copy for opaque, unkeyed, unrotated 32-bit pictures at full opacity.
void OpaqueCopy(const BlendJob& j) {
    int64_t x0 = j.x0, y0 = j.y0, w = j.w, h = j.h, sx = j.srcX, sy = j.srcY;
    // What is cut from the left must also be skipped in the source: x0 = -3 against a clip at 0
    // turns w = 10 into 7 and moves sx on by 3.
    if (x0 < j.clip.left) {
        w -= j.clip.left - x0;
        sx += j.clip.left - x0;
        x0 = j.clip.left;
    }
    if (x0 + w > j.clip.right) w = j.clip.right - x0;
    if (y0 < j.clip.top) {
        h -= j.clip.top - y0;
        sy += j.clip.top - y0;
        y0 = j.clip.top;
    }
    if (y0 + h > j.clip.bottom) h = j.clip.bottom - y0;
    // A box wholly outside the clip ends up with a negative size here, which must not reach the
    // size_t conversions below.
    if (w <= 0 || h <= 0) return;
    const size_t rowBytes = size_t(w) * 4;
    const size_t dstStride = size_t(j.dstWidth) * 4;
    const size_t srcStride = size_t(j.srcWidth) * 4;
    uint8_t* d = j.dst + size_t(y0) * dstStride + size_t(x0) * 4;
    const uint8_t* s = j.src + size_t(sy) * srcStride + size_t(sx) * 4;
    // Rows follow each other without gaps only when the copied width fills the full row of both
    // buffers; then one copy does them all.
    if (rowBytes == dstStride && rowBytes == srcStride) {
        std::memcpy(d, s, rowBytes * size_t(h));
        return;
    }
    for (int64_t y = 0; y < h; ++y, d += dstStride, s += srcStride) std::memcpy(d, s, rowBytes);
}

}  // namespace

EntityRect GetPlacementBounds(DrawPlacement& p) {
    if (p.angle != 0.0) {
        // A radius of 1 or more is taken as it is, so a caller that changes the size of a reused
        // placement has to reset the radius to get a new one.
        if (p.radius < 1) p.radius = PlacementRadius(p.width, p.height);
        const int64_t r = p.radius;
        return {Clamp32(p.centreX - r), Clamp32(p.centreY - r), Clamp32(p.centreX + r), Clamp32(p.centreY + r)};
    }
    // An odd size puts its extra pixel left of and above the centre: width 5 at centre 10 covers 7
    // to 11, width 4 covers 8 to 11.
    const int64_t left = int64_t(p.centreX) - (int64_t(p.width) + 1) / 2;
    const int64_t top = int64_t(p.centreY) - (int64_t(p.height) + 1) / 2;
    return {Clamp32(left), Clamp32(top), Clamp32(left + p.width), Clamp32(top + p.height)};
}

EntityRect GetDrawClip(const DrawTarget& t, const DrawPlacement& p) {
    // With worldX = 100 and centreX = 90 the clip moves 10 to the right, so a clip.left of -5
    // becomes 5.
    const int64_t dx = int64_t(p.worldX) - p.centreX;
    const int64_t dy = int64_t(p.worldY) - p.centreY;
    const int64_t left = std::max<int64_t>(p.clip.left + dx, 0);
    const int64_t top = std::max<int64_t>(p.clip.top + dy, 0);
    const int64_t right = std::min<int64_t>(p.clip.right + dx, t.width);
    const int64_t bottom = std::min<int64_t>(p.clip.bottom + dy, t.height);
    if (left >= right || top >= bottom) return {};
    return {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
}

uint32_t SampleBilinear(const uint8_t* pixels, int32_t bufferWidth, int64_t fx, int64_t fy) {
    const size_t stride = size_t(bufferWidth) * 4;
    // The upper bits select the pixel and the top 8 fraction bits become the weight: fx = 0x2c000
    // means column 2 with weight 192.
    const uint8_t* p = pixels + size_t(fy >> 16) * stride + size_t(fx >> 16) * 4;
    return Bilinear(Load32(p), Load32(p + 4), Load32(p + stride), Load32(p + stride + 4), uint32_t((fx >> 8) & 255),
                    uint32_t((fy >> 8) & 255));
}

uint32_t SampleClamped(const uint8_t* pixels, int32_t bufferWidth, int32_t bufferHeight, int64_t fx, int64_t fy) {
    if (bufferWidth <= 0 || bufferHeight <= 0) return 0;
    int64_t x = fx >> 16, y = fy >> 16;
    const bool clamped = x < 0 || y < 0 || x >= bufferWidth || y >= bufferHeight;
    x = std::clamp<int64_t>(x, 0, bufferWidth - 1);
    y = std::clamp<int64_t>(y, 0, bufferHeight - 1);
    const uint32_t px = Load32(pixels + (size_t(y) * size_t(bufferWidth) + size_t(x)) * 4);
    return clamped ? (px & 0xffffffu) : px;
}

uint8_t* ResizeImage32(const uint8_t* pixels, int32_t bufferWidth, int32_t bufferHeight, int32_t srcX, int32_t srcY,
                       int32_t srcW, int32_t srcH, int32_t newWidth, int32_t newHeight) {
    uint8_t* out = AllocZeroed(int64_t(newWidth) * newHeight, 4);
    if (!out) return nullptr;
    // An unusable source still yields a zeroed buffer, so null is left to mean that there was
    // nothing to allocate or no memory.
    if (!pixels || !RectInside(bufferWidth, bufferHeight, srcX, srcY, srcW, srcH)) return out;
    const size_t srcStride = size_t(bufferWidth) * 4;
    const size_t dstStride = size_t(newWidth) * 4;
    if (srcW == newWidth && srcH == newHeight) {
        for (int64_t y = 0; y < newHeight; ++y)
            std::memcpy(out + size_t(y) * dstStride, pixels + size_t(srcY + y) * srcStride + size_t(srcX) * 4,
                        dstStride);
        return out;
    }
    const int64_t stepX = ScaleStep(srcW, newWidth, 10);
    const int64_t stepY = ScaleStep(srcH, newHeight, 10);
    for (int64_t y = 0; y < newHeight; ++y) {
        // Adding 512, half of 1024, rounds to the nearest source row. Scaling 2 to 4 has step 341
        // and picks 0, 0, 1, 1; without the rounding the last row would give 1023 >> 10 = 0.
        const int64_t sy = std::min<int64_t>((y * stepY + 512) >> 10, srcH - 1);
        const uint8_t* row = pixels + size_t(srcY + sy) * srcStride + size_t(srcX) * 4;
        uint8_t* d = out + size_t(y) * dstStride;
        for (int64_t x = 0; x < newWidth; ++x) {
            const int64_t sx = std::min<int64_t>((x * stepX + 512) >> 10, srcW - 1);
            std::memcpy(d + x * 4, row + sx * 4, 4);
        }
    }
    return out;
}

uint8_t* ResizeIndexImage(const uint8_t* pixels, int32_t bufferWidth, int32_t bufferHeight, int32_t srcX, int32_t srcY,
                          int32_t srcW, int32_t srcH, int32_t newWidth, int32_t newHeight, uint32_t imageFlags) {
    // Two bytes a pixel are reserved for both formats, but rows are packed at newWidth * bpp, so
    // one-byte sources leave the second half zero.
    uint8_t* out = AllocZeroed(int64_t(newWidth) * newHeight, 2);
    if (!out) return nullptr;
    if (!pixels || !RectInside(bufferWidth, bufferHeight, srcX, srcY, srcW, srcH)) return out;
    const size_t bpp = (imageFlags & IMAGE_FLAG_ALPHA) ? 2 : 1;
    // The ratio is of whole sizes, unlike ScaleStep: 2 to 4 gives step 512 and picks 0, 0, 1, 1. A
    // zero newWidth or newHeight has already returned, as its allocation is null.
    const int64_t stepX = (int64_t(srcW) << 10) / newWidth;
    const int64_t stepY = (int64_t(srcH) << 10) / newHeight;
    for (int64_t y = 0; y < newHeight; ++y) {
        const int64_t sy = std::min<int64_t>((y * stepY) >> 10, srcH - 1);
        const uint8_t* row = pixels + (size_t(srcY + sy) * size_t(bufferWidth) + size_t(srcX)) * bpp;
        uint8_t* d = out + size_t(y) * size_t(newWidth) * bpp;
        for (int64_t x = 0; x < newWidth; ++x) {
            const int64_t sx = std::min<int64_t>((x * stepX) >> 10, srcW - 1);
            std::memcpy(d + x * bpp, row + sx * bpp, bpp);
        }
    }
    return out;
}

void DrawImage(const DrawTarget& t, DrawPlacement& p, const ImageDescriptor& img, int32_t srcX, int32_t srcY,
               int32_t srcW, int32_t srcH, double opacity, uint32_t blendColor) {
    // An angle that is not a number has no rotation to draw; its sine and cosine would reach
    // an undefined conversion to fixed point.
    if (!std::isfinite(p.angle)) return;
    // 1. Source clipping. The strip of all frames is measured in 32 bits: a 16-bit product
    //    would wrap for tall animations and cut frames off.
    const int64_t W = img.width;
    const int64_t H = img.frameCount > 1 ? int64_t(img.height) * img.frameCount : int64_t(img.height);
    // Kept from before the cut, because step 4 compares the placement with what was asked for. A
    // rectangle shortened by the picture's edge is therefore not scaled merely for being shorter.
    const int32_t requestedW = srcW, requestedH = srcH;
    int64_t w = srcW, h = srcH;
    if (h > H - srcY) h = H - srcY;
    if (w > W - srcX) w = W - srcX;
    // Negative means the rectangle starts past the picture's end.
    if (w < 0 || h < 0) return;
    // A rectangle that starts before the picture would read outside its pixels.
    if (srcX < 0 || srcY < 0) return;

    // 2. Pixel format.
    const bool palette = IsPaletteImage(img.flags);
    if (palette && !img.palette) {
        if (t.log) t.log("256color pic without rgbquad!");
        return;
    }
    if (!t.pixels || t.width <= 0 || t.height <= 0 || !img.pixels) return;
    const int64_t bpp = ImagePixelBytes(img.flags);
    // Counts whole rows down to the last one used: srcY = 10, h = 20 and W = 100 at 4 bytes need
    // 12000 bytes.
    if ((int64_t(srcY) + h) * W * bpp > int64_t(img.dataSize)) return;

    // 3. Destination box.
    const EntityRect box = GetPlacementBounds(p);

    // 4. Scaling into a temporary buffer when the placement's size differs from the request.
    const uint8_t* src = img.pixels;
    int64_t bufW = W, bufH = H, sx = srcX, sy = srcY;
    // Declared at this level because src points into it until the kernel has returned; the early
    // returns free it as well.
    TempBuffer temp;
    if (p.width != requestedW || p.height != requestedH) {
        if (p.width <= 0 || p.height <= 0 || w == 0 || h == 0) return;
        if (palette)
            temp.reset(ResizeIndexImage(img.pixels, int32_t(W), int32_t(H), srcX, srcY, int32_t(w), int32_t(h), p.width,
                                        p.height, img.flags));
        else if (p.flags & DRAW_FLAG_SMOOTH_SCALE)
            temp.reset(ScaleBilinear32(img.pixels, int32_t(W), int32_t(H), srcX, srcY, w, h, p.width, p.height));
        else
            temp.reset(ResizeImage32(img.pixels, int32_t(W), int32_t(H), srcX, srcY, int32_t(w), int32_t(h), p.width,
                                     p.height));
        if (!temp) return;
        src = temp.get();
        bufW = p.width;
        bufH = p.height;
        // The temporary buffer holds just the scaled rectangle, so the source origin restarts at
        // zero.
        sx = sy = 0;
        w = p.width;
        h = p.height;
    }
    if (w == 0 || h == 0) return;

    // 5. Destination clip.
    const EntityRect clip = (p.flags & DRAW_FLAG_CLIP) ? GetDrawClip(t, p) : EntityRect{0, 0, t.width, t.height};
    if (clip.left >= clip.right || clip.top >= clip.bottom) return;

    // 6. Kernel.
    uint32_t lut[256];
    BlendJob j;
    j.dst = t.pixels;
    j.dstWidth = t.width;
    j.clip = clip;
    j.src = src;
    j.srcWidth = int32_t(bufW);
    j.srcHeight = int32_t(bufH);
    j.srcX = int32_t(sx);
    j.srcY = int32_t(sy);
    j.w = int32_t(w);
    j.h = int32_t(h);
    j.opacity = opacity;
    j.blendColor = blendColor;
    j.angle = p.angle;
    j.colorKey = img.colorKey;
    j.srcHasAlpha = (img.flags & IMAGE_FLAG_ALPHA) != 0;
    if (palette) {
        MakePaletteTable(img, lut);
        j.palette = lut;
    }
    const bool smoothRotate = (p.flags & DRAW_FLAG_SMOOTH_ROTATE) != 0;
    const auto sweepFromCentre = [&] {
        j.x0 = Clamp32(int64_t(p.centreX) - p.radius);
        j.y0 = Clamp32(int64_t(p.centreY) - p.radius);
    };

    // Tested ahead of the alpha and rotation branches, so it takes precedence over both. Without a
    // colour key the invert flag has no effect and the picture is drawn normally.
    if ((p.flags & DRAW_FLAG_INVERT) && (img.flags & IMAGE_FLAG_COLORKEY)) {
        // An unrotated placement does not compute its radius; the sweep needs it.
        if (p.radius < 1) p.radius = PlacementRadius(p.width, p.height);
        sweepFromCentre();
        palette ? InvertUnder8(j) : InvertUnder32(j);
        return;
    }
    if (!(img.flags & IMAGE_FLAG_ALPHA)) {
        if (std::trunc(p.angle) == 0) {
            j.x0 = box.left;
            j.y0 = box.top;
            // A plain copy replaces all four destination bytes, so it is reserved for pictures
            // with no index to look up, no key to skip and no opacity to mix in.
            if (!palette && !(img.flags & IMAGE_FLAG_COLORKEY) && opacity >= 1)
                OpaqueCopy(j);
            else
                palette ? BlendStraight8(j) : BlendStraight32(j);
        } else {
            sweepFromCentre();
            if (smoothRotate)
                palette ? BlendSmoothRotated8(j) : BlendSmoothRotated32(j);
            else
                palette ? BlendStraightRotated8(j) : BlendStraightRotated32(j);
        }
        return;
    }
    if (p.angle != 0.0) {
        sweepFromCentre();
        if (smoothRotate)
            palette ? BlendAlphaSmoothRotated8(j) : BlendSmoothRotated32(j);
        else
            palette ? BlendAlphaRotated8(j) : BlendAlphaRotated32(j);
        return;
    }
    // An alpha picture whose rectangle was cut by the picture's edge and not scaled is skipped.
    if (p.width != w || p.height != h) return;
    // The angle is exactly 0 here, so box is the drawn rectangle itself and not the swept square,
    // which is the origin the unrotated kernels expect.
    j.x0 = box.left;
    j.y0 = box.top;
    if (p.flags & DRAW_FLAG_INSIDE)
        palette ? BlendAlphaInside8(j) : BlendAlphaInside32(j);
    else
        palette ? BlendAlpha8(j) : BlendAlpha32(j);
}
