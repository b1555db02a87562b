// Screen captures written as JPEG through libjpeg. The screen comes as a device-independent bitmap
// (rows bottom-up, 16 or 32 bits per pixel); the file is written top-down. Nothing here shows
// anything: failures come back as text for the caller to show.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ScreenImage {
    int width = 0;
    int height = 0;
    int depth = 0;              // bits per pixel
    int stride = 0;             // bytes per row
    std::vector<uint8_t> bits;  // height rows of stride bytes, the bottom row first
};

struct ScreenshotResult {
    bool written = false;
    std::string error;  // why nothing was written
};

// What a screen capture reads the screen with; false when there is no screen to read.
using ScreenSource = std::function<bool(ScreenImage* out)>;

// The bitmap as 24-bit RGB rows (width * 3 bytes each) in the bitmap's own row order. 32 bits:
// bytes 2, 1, 0 of each pixel; 16 bits: 5-5-5 levels l -> 0, 8l + 8 or 255. Any other depth, or
// bits too short for the size, is refused with a reason.
bool ConvertScreenToRgb(const ScreenImage& image, std::vector<uint8_t>* rgb, std::string* error);

// Writes height rows of width * 3 bytes (the bottom row first) as a baseline JPEG of the given
// quality, top row first. 1 when written; 0 when the buffer is missing or the file cannot be
// created (error says why). path is a GBK path.
int WriteRgbJpeg(const std::string& path, const uint8_t* rgb, int width, int height, int quality,
                 std::string* error = nullptr);

// Reads the screen with source and writes it to path.
ScreenshotResult CaptureScreenToJpeg(const std::string& path, int quality, const ScreenSource& source);
