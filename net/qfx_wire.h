// Little-endian 32-bit words on the wire, under the network library's names.
#pragma once
#include <cstdint>

#include "platform/bytes.h"

inline uint32_t QfxGetU32(const uint8_t* p) { return plat::LoadLe32(p); }
inline void QfxPutU32(uint8_t* p, uint32_t v) { plat::StoreLe32(p, v); }
