// The 16-byte key the client and the game server encipher with. It is a setting, never compiled
// in and never logged: [Connection] Key (32 hex digits) of kConnectionKeyFile in the home folder
// (KWZP_HOME, see GetHomeFolder). A game server on this machine reads the same file. The file must
// be readable by its owner only; when it does not exist the client creates it, owner-only and
// exclusively, with a random key.
#pragma once
#include <string>

#include "platform/key_setting.h"

constexpr const char* kConnectionKeyFile = "connection.ini";
constexpr const char* kConnectionKeySection = "Connection";
constexpr const char* kConnectionKeyName = "Key";
// The key the client and the hall encipher their records with, in the same file.
constexpr const char* kHallKeyName = "HallKey";

using ConnectionKey = plat::Key16;

// Loaded, Created, NotPrivate, Invalid, Unavailable: see platform/key_setting.h.
using ConnectionKeyStatus = plat::KeySettingStatus;

// <home folder>connection.ini
std::string GetConnectionKeyPath();
// Loads (or creates) the key at path; *key is set for Loaded and Created only.
ConnectionKeyStatus LoadConnectionKey(const std::string& path, ConnectionKey* key);
// The hall key ([Connection] HallKey) of the same file; a file without it gets a random one.
ConnectionKeyStatus LoadHallKey(const std::string& path, ConnectionKey* key);
// The key of the advert bar's host whitelist file ([Connection] AdvertKey), the same way: the
// client deciphers the file with it and the hall that writes the file enciphers with it.
constexpr const char* kAdvertKeyName = "AdvertKey";
ConnectionKeyStatus LoadAdvertKey(const std::string& path, ConnectionKey* key);
// A short reason for the log (never the key).
const char* DescribeConnectionKeyStatus(ConnectionKeyStatus status);
