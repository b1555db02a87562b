// Fuzz entry for the picture decoders, all formats. Built as a libFuzzer target with clang
// (KWZP_FUZZ=ON) and run over tests/data/platform/images by the unit tests in every build.
#include "tests/platform/fuzz/image_fuzz.h"

#include <cstdlib>

namespace {

constexpr plat::ImageFormat kFormats[] = {
    plat::ImageFormat::Bmp, plat::ImageFormat::Gif,  plat::ImageFormat::Jpeg, plat::ImageFormat::Png,
    plat::ImageFormat::Ico, plat::ImageFormat::Tiff, plat::ImageFormat::Tga,  plat::ImageFormat::Mng,
    plat::ImageFormat::Pcx, plat::ImageFormat::Wbmp, plat::ImageFormat::Wmf,
};

// What every decoded picture must keep to: its buffers match its size, indices stay inside
// the palette, and there is a delay for each frame of an animation.
bool Sound(const plat::DecodedImage& img) {
    const size_t bpp = img.indexed ? 1 : 4;
    if (img.width == 0 || img.height == 0 || img.frameCount == 0) return false;
    if (img.pixels.size() != size_t{img.width} * img.height * img.frameCount * bpp) return false;
    if (img.indexed) {
        if (img.palette.empty() || img.palette.size() % 3 != 0 || img.PaletteCount() > 256) return false;
        for (uint8_t v : img.pixels)
            if (v >= img.PaletteCount()) return false;
        if (img.hasAlpha != !img.alpha.empty() || (img.hasAlpha && img.alpha.size() != img.pixels.size())) return false;
    }
    return img.delaysMs.empty() || img.delaysMs.size() == img.frameCount;
}

}  // namespace

plat::ImageFormat FuzzImageFormat(uint8_t selector) { return kFormats[selector % std::size(kFormats)]; }

plat::ImageStatus FuzzDecodeImage(const uint8_t* data, size_t size, plat::DecodedImage& out) {
    if (size < 1) return plat::ImageStatus::Corrupt;
    const plat::ImageStatus status = plat::DecodeImage(data + 1, size - 1, FuzzImageFormat(data[0]), out);
    if (status == plat::ImageStatus::Ok && !Sound(out)) std::abort();
    if (status != plat::ImageStatus::Ok && !out.pixels.empty())
        std::abort();  // a refused picture is never handed out half decoded
    return status;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::DecodedImage img;
    FuzzDecodeImage(data, size, img);
    return 0;
}
