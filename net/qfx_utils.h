// Small services of the network library: paths, text splitting, hexadecimal text, random bytes
// and unique ids, time and two integer functions. Texts are GBK; nothing here keeps state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Path part bits for QfxGetPathParts.
constexpr unsigned QFX_PATH_DRIVE = 1;
constexpr unsigned QFX_PATH_DIR = 2;
constexpr unsigned QFX_PATH_NAME = 4;
constexpr unsigned QFX_PATH_EXT = 8;

// The selected parts of a Windows-style path, joined in the order drive, folder (with its
// trailing separator), name, extension (with its dot). '\' and '/' both separate folders.
std::string QfxGetPathParts(std::string_view path, unsigned mask);
// The program folder with its trailing separator. Answers 1.
int QfxGetModuleFolder(std::string& out);
// True when the path exists and is a folder (wantDirectory) or is not one (!wantDirectory).
bool QfxPathExists(std::string_view path, bool wantDirectory);

// Splits text in place at '|' (each separator taken becomes a NUL) into at most maximum fields
// whose starts go to fields[] (room for maximum entries). *rest = what follows the last
// separator taken when the maximum was reached, else null. Answers the count; 0 for no text.
// The second byte of a GBK character is never taken for a separator.
int QfxSplitFields(char* text, char** fields, int maximum, char** rest);

// Appends each byte as two lower-case hex digits.
void QfxBytesToHex(const uint8_t* bytes, size_t count, std::string& text);

// Random bytes from the system's source. 1/0; count 0 answers 1.
int QfxRandomBytes(uint8_t* buffer, size_t count);

using QfxRandomSource = int (*)(uint8_t* buffer, size_t count);
// When text (at least 31 bytes) is empty: writes 30 hex digits made from 32 random bytes and
// answers 1. When the random source fails the bytes come from the process's pseudo-random
// generator instead, so the id is still filled and still differs between calls. A text that is
// not empty is left alone (0).
int QfxMakeUniqueIdIfEmpty(char* text, QfxRandomSource source = QfxRandomBytes);

// Seconds since 1970 (UTC), from the current clock.
int64_t QfxGetCurrentTime();

// 0 for n < 2, else floor(log2(n)).
int QfxFloorLog2(int64_t n);
// 1 for n < 1, else 2 to the power n; 0 when n > 62 (it would not fit).
int64_t QfxPowerOfTwo(int n);
// Nothing when either is null; length -1 copies the whole text with its NUL; otherwise copies
// at most length characters as strncpy does (no NUL added when the source is longer).
void QfxCopyText(char* destination, const char* source, int length);
