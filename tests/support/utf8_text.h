// A u8"" literal as the UTF-8 bytes in a std::string (the narrow execution charset is GBK).
#pragma once
#include <string>

inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
