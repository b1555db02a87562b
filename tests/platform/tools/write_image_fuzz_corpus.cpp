// Writes the picture fuzz entry's stored corpus from the decoder tests' fixtures, one file per
// input: [format selector byte][file]. Inputs found by fuzzing are kept beside them.
// Run after changing a fixture:  write_image_fuzz_corpus [folder]   (default tests/data/platform/images)
#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/images.h"
#include "tests/platform/image_fixtures.h"

using namespace image_fixtures;
using plat::ImageFormat;

// Builds all inputs in memory first and then writes them, so a fixture that fails to build leaves
// the folder untouched. Returns 1 at the first file that cannot be written; those written before
// it stay.
int main(int argc, char** argv) {
    // The selector is the enum's numeric value, so renumbering ImageFormat changes the meaning of
    // files already stored.
    auto selector = [](ImageFormat f) { return static_cast<uint8_t>(f); };
    struct Stored {
        std::string name;
        ImageFormat format;
        Bytes data;
    };
    std::vector<Stored> inputs;
    Bytes rgba(8 * 4 * 4);
    // The step 37 is odd, so the 128 bytes all differ (5, 42, 79 and so on) and a swapped pixel or
    // channel would show.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 37 + 5);
    inputs.push_back({"good-png-rgba", ImageFormat::Png, MakePng(8, 4, PNG_COLOR_TYPE_RGBA, rgba)});
    // Three palette colours but only two alpha values; PNG takes entries beyond the alpha list as
    // opaque.
    inputs.push_back(
        {"good-png-palette", ImageFormat::Png,
         MakePng(3, 2, PNG_COLOR_TYPE_PALETTE, {0, 1, 2, 2, 1, 0}, {255, 0, 0, 0, 255, 0, 0, 0, 255}, {255, 0})});
    // The later frames are smaller than the first and use other disposal modes, so drawing them
    // depends on what the earlier frames left behind.
    inputs.push_back({"good-gif-animation", ImageFormat::Gif,
                      MakeGif(4, 2, kGifColours,
                              {{0, 0, 4, 2, Bytes(8, 1), 0, -1, DISPOSAL_UNSPECIFIED, {}},
                               {1, 0, 2, 1, {2, 3}, 5, 3, DISPOSE_DO_NOT, {}},
                               {0, 1, 1, 1, {2}, 12, 3, DISPOSE_BACKGROUND, {}}})});
    inputs.push_back({"good-jpeg-baseline", ImageFormat::Jpeg, MakeJpeg(24, 16, false)});
    inputs.push_back({"good-jpeg-progressive", ImageFormat::Jpeg, MakeJpeg(24, 16, true)});
    Bytes palette(256 * 4, 0);
    // BMP palette entries are blue, green, red and a spare byte, so this makes entry 1 red.
    palette[4 * 1 + 2] = 255;
    inputs.push_back({"good-bmp-8bit", ImageFormat::Bmp, MakeBmp(3, 2, 8, palette, {{0, 1, 2}, {2, 1, 0}})});
    inputs.push_back(
        {"good-bmp-24bit", ImageFormat::Bmp, MakeBmp(2, 2, 24, {}, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}})});
    inputs.push_back({"good-ico", ImageFormat::Ico, MakeIco()});
    inputs.push_back({"good-tga-rle", ImageFormat::Tga, MakeTgaRle()});
    inputs.push_back({"good-pcx", ImageFormat::Pcx, MakePcx8()});
    inputs.push_back({"good-wbmp", ImageFormat::Wbmp, MakeWbmp()});
    for (NamedInput& h : HostileHeaders()) {
        std::string name = std::string("bad-") + h.name;
        // The names contain spaces and become file names here.
        std::replace(name.begin(), name.end(), ' ', '-');
        inputs.push_back({name, h.format, std::move(h.data)});
    }
    const Bytes jpeg = MakeJpeg(64, 48, false), progressive = MakeJpeg(64, 48, true);
    // The cut inputs are made from good files, so a decoder gets past the header before the data
    // runs out.
    inputs.push_back({"bad-jpeg-cut-in-half", ImageFormat::Jpeg, Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)});
    inputs.push_back(
        {"bad-jpeg-progressive-cut", ImageFormat::Jpeg, Bytes(progressive.begin(), progressive.end() - 40)});
    const Bytes png = MakePng(8, 4, PNG_COLOR_TYPE_RGBA, rgba);
    // The closing IEND chunk is 12 bytes: length, type and checksum of 4 each, with no data.
    inputs.push_back({"bad-png-without-end", ImageFormat::Png, Bytes(png.begin(), png.end() - 12)});
    const Bytes gif =
        MakeGif(2, 1, kGifColours, {{0, 0, 2, 1, {1, 1}, 10, -1, 0, {}}, {0, 0, 2, 1, {2, 2}, 10, -1, 0, {}}});
    inputs.push_back({"bad-gif-cut", ImageFormat::Gif, Bytes(gif.begin(), gif.end() - 8)});
    // A little-endian TIFF header whose first directory is said to start at offset 8, which is
    // exactly where the data ends.
    inputs.push_back({"unsupported-tiff", ImageFormat::Tiff, Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}});

    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::path(KWZP_TEST_DATA_DIR) / "platform/images";
    std::error_code ec;
    // The error code is not looked at: without the folder the files below fail to open, and the
    // program ends with 1.
    std::filesystem::create_directories(folder, ec);
    for (const Stored& in : inputs) {
        // The selector comes first and the picture follows unchanged.
        Bytes file = {selector(in.format)};
        file.insert(file.end(), in.data.begin(), in.data.end());
        std::ofstream out(folder / in.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (folder / in.name).string().c_str());
            return 1;
        }
    }
    std::printf("%zu inputs written to %s\n", inputs.size(), folder.string().c_str());
    return 0;
}
