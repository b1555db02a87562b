// zlib streams for engine buffers (replay bodies, Pps frames).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Largest inflated size UncompressBuffer accepts (a stated size from a file is not trusted).
constexpr uint32_t kMaxUncompressedSize = 256u * 1024u * 1024u;

// The zlib stream of the source; empty only when zlib fails.
std::vector<uint8_t> CompressBuffer(const void* source, size_t n);

// Inflates a zlib stream whose inflated size the caller knows. False, with out emptied, for a
// damaged or truncated stream, an inflated size other than `size`, or a size above the cap.
bool UncompressBuffer(uint32_t size, const void* source, size_t n, std::vector<uint8_t>& out);
