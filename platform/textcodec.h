// GBK <-> UTF-8 conversion at the edges of the program (file names, window titles, typed text).
// Inside the program every narrow string is GBK (code page 936). Safe to call from any thread.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// True for a byte that starts a two-byte GBK character (0x81..0xFE).
constexpr bool IsGbkLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
// A-Z lowered; every other byte (GBK bytes too) kept.
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Lenient conversions: never fail. A byte sequence that is not valid input becomes U+FFFD
// (GBK -> UTF-8) or '?' (UTF-8 -> GBK, also for characters GBK cannot hold); the text after it
// is still converted.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// Strict conversions: nullopt when any part of the input is invalid or cannot be represented.
std::optional<std::string> GbkToUtf8Strict(std::string_view gbk);
std::optional<std::string> Utf8ToGbkStrict(std::string_view utf8);

// Length in bytes of the longest prefix of `gbk` that fits in `maxBytes` without splitting a
// two-byte character. A lead byte with no byte after it is no character and is left out, so a
// copy of the prefix followed by a NUL never ends in a lone lead byte.
std::size_t GbkFitLength(std::string_view gbk, std::size_t maxBytes);

}  // namespace plat
