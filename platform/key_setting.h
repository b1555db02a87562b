// A 16-byte key kept as 32 hex digits in an ini file readable by its owner only: the client's
// connection, hall and advert keys, read by the client and the stand-in hall alike.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace plat {

using Key16 = std::array<uint8_t, 16>;

enum class KeySettingStatus {
    Loaded,       // read from the file
    Created,      // made: the file or the name was missing, now holds a random key
    NotPrivate,   // the file is readable or writable by others, or not the user's: not used
    Invalid,      // the value is not 32 hex digits
    Unavailable,  // the file cannot be read or created
};

// Reads [section] name of the owner-only file at windowsPath into *key (set for Loaded and
// Created only). A missing file is made exclusively with a random key for each of namesOfNewFile
// and for name (when it is not among them); a missing name in an existing private file gets a
// random key. An
// empty file is waited for up to 2 s: another program has made it and is writing its keys.
KeySettingStatus LoadKeySetting(const std::string& windowsPath, const char* section, const char* name,
                                std::initializer_list<const char*> namesOfNewFile, Key16* key);

}  // namespace plat
