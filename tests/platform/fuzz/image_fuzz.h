// The picture fuzz entry, for the corpus test. Input: byte 0 picks the format (its value modulo
// the number of formats, in the order of plat::ImageFormat); the rest is the file.
#pragma once
#include "platform/images.h"

#include <cstddef>
#include <cstdint>

plat::ImageFormat FuzzImageFormat(uint8_t selector);
// Decodes as the fuzz entry does; aborts when a decoded picture breaks its own layout.
plat::ImageStatus FuzzDecodeImage(const uint8_t* data, size_t size, plat::DecodedImage& out);
