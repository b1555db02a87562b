// The connection key the server enciphers with: [Connection] Key (32 hex digits) of
// "connection.ini" in the home folder, the file the client reads. The server reads it itself.
// When the file does not exist, whichever of client and server starts first creates it:
// exclusively (O_EXCL), owner-only (0600), with a random key. The key is never logged.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace srv {

using ConnectionKey = std::array<uint8_t, 16>;

enum class KeyStatus { Loaded, Created, NotPrivate, Invalid, Unavailable };

// The home folder as the client finds it: KWZP_HOME, else $XDG_DATA_HOME/kwzp, else
// $HOME/.local/share/kwzp; with a trailing slash (UTF-8 file-system path).
std::string HomeFolder();
// Makes the folder and its missing parents, each owner-only (0700) whatever the umask; folders
// that exist keep their mode. True when the folder exists afterwards.
bool MakePrivateFolders(const std::string& folder);
// Loads the key from file (made when missing); *key is set for Loaded and Created only.
KeyStatus LoadConnectionKey(const std::string& file, ConnectionKey* key);
const char* DescribeKeyStatus(KeyStatus status);

}  // namespace srv
