/*
 * Runs a program under a virtual X server and checks the picture it leaves behind. Shoot removes
 * the old picture, has RunUnderXvfb build and run a shell command, then decodes the result with
 * LoadPng and compares its size. Failures come back as assertion results that carry the command or
 * the path.
 */
#include "support/screenshot_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace shot {

namespace {

// Makes one shell word of any text. A single quote closes the quoting, adds an escaped quote and
// reopens it, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

}  // namespace

bool HaveXvfbRun() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

int RunUnderXvfb(const std::string& screen, const std::string& program, const std::vector<std::string>& args,
                 std::string* cmd) {
    // The -a option lets xvfb-run pick a free display number, so runs can overlap. The screen text
    // goes inside quotes as it is and must hold no single quote itself.
    std::string line =
        "xvfb-run -a -s '-screen 0 " + screen + "x24' env KWZP_PLATFORM=sdl SDL_VIDEODRIVER=x11 " + Quote(program);
    for (const std::string& a : args) line += " " + Quote(a);
    if (cmd) *cmd = line;
    // On Linux this is a wait status, so exit code 3 arrives as 768; 0 still means success.
    return std::system(line.c_str());
}

::testing::AssertionResult LoadPng(const std::string& path, plat::DecodedImage& img) {
    std::ifstream in(path, std::ios::binary);
    if (!in.good()) return ::testing::AssertionFailure() << "no picture at " << path;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    const plat::ImageStatus st = plat::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                   plat::ImageFormat::Png, img, &error);
    if (st != plat::ImageStatus::Ok) return ::testing::AssertionFailure() << path << " is not a PNG: " << error;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Shoot(const std::string& screen, const std::string& program,
                                 const std::vector<std::string>& args, const std::string& out, uint32_t width,
                                 uint32_t height, plat::DecodedImage* img) {
    std::error_code ec;
    // With the error code overload, a picture that does not exist yet raises no exception.
    std::filesystem::remove(out, ec);
    std::string cmd;
    if (const int rc = RunUnderXvfb(screen, program, args, &cmd); rc != 0)
        return ::testing::AssertionFailure() << "exit status " << rc << " of " << cmd;
    // Holds the pixels when the caller passes no image, since the size check needs a decoded
    // picture either way.
    plat::DecodedImage own;
    plat::DecodedImage& pic = img ? *img : own;
    if (auto r = LoadPng(out, pic); !r) return r;
    if (pic.width != width || pic.height != height)
        return ::testing::AssertionFailure()
               << out << " is " << pic.width << "x" << pic.height << ", not " << width << "x" << height;
    return ::testing::AssertionSuccess();
}

}  // namespace shot
