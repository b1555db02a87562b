// The engine's own picture file (".pps", magic "pps"): one ImageDescriptor with all its frames,
// each frame packed on its own (raw, empty, run-length, zlib or the smaller of the two) and
// optionally as the XOR difference to the previous frame. Numbers are little-endian.
// No state; any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "engine/graphics/image_descriptor.h"

constexpr uint8_t PPS_METHOD_RAW = 1;
constexpr uint8_t PPS_METHOD_EMPTY = 2;
constexpr uint8_t PPS_METHOD_RLE = 3;
constexpr uint8_t PPS_METHOD_RLE_ZLIB = 4;
constexpr uint8_t PPS_METHOD_ZLIB = 5;
constexpr uint8_t PPS_METHOD_BEST = 6;

constexpr uint32_t PPS_FRAME_INDEX = 0x1;
constexpr uint32_t PPS_FRAME_ALPHA = 0x4;
constexpr uint32_t PPS_FRAME_RLE = 0x10;
constexpr uint32_t PPS_FRAME_ZLIB = 0x20;
constexpr uint32_t PPS_FRAME_DELTA = 0x40;

// Byte layout of the file.
namespace pps {
constexpr size_t kHeaderSize = 32;
constexpr size_t kMagic = 0;          // "pps"
constexpr size_t kMethod = 3;         // u8
constexpr size_t kFlags = 4;          // u32, the picture's flags
constexpr size_t kFrameCount = 8;     // u16
constexpr size_t kWidth = 10;         // u16
constexpr size_t kHeight = 12;        // u16
constexpr size_t kColorKey = 16;      // u32
constexpr size_t kDecodedSize = 20;   // u32, all frames
constexpr size_t kFileSize = 24;      // u32, everything included
constexpr size_t kPaletteCount = 28;  // u16

constexpr size_t kFrameRecordSize = 20;
constexpr size_t kFrameFlags = 0;     // u32
constexpr size_t kFrameDelay = 4;     // u32, ms
constexpr size_t kPackedSize = 8;     // u32
constexpr size_t kAlphaSize = 12;     // u32
constexpr size_t kFrameDecoded = 16;  // u32

// Largest decoded picture a file may announce.
constexpr uint32_t kMaxDecodedSize = 256u * 1024u * 1024u;
}  // namespace pps

// The whole file image of the picture packed with `method` (1..6); `block` is the 32 bytes
// stored under IMAGE_FLAG_PALETTE_BLOCK (null: zeros). Empty when the method is unknown or the
// descriptor's pixel buffer is smaller than its frames need. Reads the descriptor only.
std::vector<uint8_t> EncodePps(const ImageDescriptor& picture, const uint8_t* block, uint8_t method);

// Fills `picture` (which must hold no buffers) from a file image of `size` bytes and answers
// the decoded size; 0 when the data is not a sound Pps file (wrong magic, a size, count or
// offset that does not fit, damaged packed data), in which case `picture` is left as it was.
// The new buffers come from std::malloc; under IMAGE_FLAG_PALETTE_BLOCK (without
// IMAGE_FLAG_PALETTE) the palette slot holds a 32-byte block that FreeImageDescriptor does not
// free: the caller frees it with std::free.
uint32_t DecodePps(const uint8_t* data, size_t size, ImageDescriptor& picture);

// Writes the file image to `path` (engine path rules). False when the buffer does not start
// with "pps", is shorter than the file size its header states, or the write fails.
bool WritePpsFile(const uint8_t* buffer, size_t size, const char* path);

// Layer packers (new buffers; an empty layer gives an empty stream).
std::vector<uint8_t> PackBytesRle(const uint8_t* data, size_t length);
std::vector<uint8_t> PackPixelsRle(const uint8_t* data, size_t pixelCount);  // 3-byte units
// zlib's one-call compression at the default level; empty only when zlib fails.
std::vector<uint8_t> ZlibPack(const uint8_t* data, size_t length);
// Unpackers: true only when the stream decodes to exactly `expected` bytes.
bool UnpackBytesRle(const uint8_t* data, size_t size, uint8_t* out, size_t expected);
bool UnpackPixelsRle(const uint8_t* data, size_t size, uint8_t* out, size_t expected);
bool ZlibUnpack(const uint8_t* data, size_t size, uint8_t* out, size_t expected);
