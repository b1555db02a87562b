// Ini ("profile") files with the Windows profile semantics. File names are Windows-style GBK
// paths mapped by files.h (relative names are taken against the program folder). Texts are GBK
// bytes. Section and key names compare without regard to ASCII case; values are trimmed of
// blanks and a value wholly in double quotes loses the quotes. The first of duplicate sections
// or keys wins. Every read has a default: a missing file, section or key gives it.
// Lines end in CRLF, LF or a lone CR; a UTF-8 byte-order mark at the start is skipped (and kept
// on writes). Each call reads the file afresh in one pass (no cache), so a changed file takes
// effect at the next read; blank lines and comments cost no memory.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

// Arguments come in the order of the Windows calls: section, key, default or value, file.
std::string ReadProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                              std::string_view file);

// The value's leading decimal number (blanks, an optional sign, digits; 0 when there are no
// digits; clamped to the int range). The default when the key is missing or its value empty.
int ReadProfileInt(std::string_view section, std::string_view key, int defaultValue, std::string_view file);

// The keys of a section and their values, in file order (first of duplicate keys only).
std::vector<std::pair<std::string, std::string>> ReadProfileSection(std::string_view section, std::string_view file);

// Sets key = value, creating the file and the section when missing. The rest of the file keeps
// its bytes; new lines end in CRLF. False (and the file untouched) when the file cannot be read
// or written, or a name or the value would break the line structure (a line break or NUL, a key
// with '=' or starting with '[' or ';', a section with ']', an empty section or key).
// Writes within this process are serialised; other processes writing the file are not.
bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value, std::string_view file);

// Buffer forms for code that fills fixed buffers.
// GetProfileString copies the value (or the default, without its trailing blanks; null means
// empty) into out, cut to size - 1 bytes and NUL-terminated, and answers the bytes copied
// without the NUL. The cut never splits a two-byte GBK character, so a value may come back one
// byte shorter than size - 1. Null out or size 0 answers 0 and writes nothing; a null section
// or key gives the default.
uint32_t GetProfileString(const char* section, const char* key, const char* defaultValue, char* out, uint32_t size,
                          const char* file);
int GetProfileInt(const char* section, const char* key, int defaultValue, const char* file);
// Null arguments answer false and change nothing.
bool WriteProfileString(const char* section, const char* key, const char* value, const char* file);

}  // namespace plat
