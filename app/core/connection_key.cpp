#include "app/core/connection_key.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "app/core/app_settings.h"
#include "net/qfx_utils.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/sync.h"
#include "platform/sysinfo.h"

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseKey(const std::string& text, ConnectionKey* key) {
    if (text.size() != 32) return false;
    for (size_t i = 0; i < 16; ++i) {
        const int hi = HexValue(text[2 * i]);
        const int lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        (*key)[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

}  // namespace

std::string GetConnectionKeyPath() { return GetHomeFolder() + kConnectionKeyFile; }

namespace {

std::string RandomKeyHex(ConnectionKey* key) {
    if (!plat::RandomBytes(key->data(), key->size())) return {};
    std::string hex;
    QfxBytesToHex(key->data(), key->size(), hex);
    return hex;
}

// Reads the named 16-byte key of the owner-only settings file. A missing file is made exclusively
// with random keys for every name; a missing name in an existing private file gets a random key.
ConnectionKeyStatus LoadKeySetting(const std::string& path, const char* name, ConnectionKey* key) {
    const auto mapped = plat::MapPath(path);
    if (mapped.empty() || !key) return ConnectionKeyStatus::Unavailable;
    int emptyWaits = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat st {};
        if (::stat(mapped.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
                return ConnectionKeyStatus::NotPrivate;
            // An empty file was just made by the other side (the local server), whose keys are being
            // written: adding our own now would leave the two sides with different keys.
            if (st.st_size == 0 && emptyWaits < 200) {
                ++emptyWaits;
                --attempt;
                plat::Event nap(true);
                nap.Wait(10);
                continue;
            }
            char text[64] = {};
            plat::GetProfileString(kConnectionKeySection, name, "", text, sizeof text, path.c_str());
            ConnectionKey parsed{};
            if (text[0] == '\0') {
                const std::string hex = RandomKeyHex(&parsed);
                if (hex.empty() || !plat::WriteProfileString(kConnectionKeySection, name, hex.c_str(), path.c_str()))
                    return ConnectionKeyStatus::Unavailable;
                *key = parsed;
                return ConnectionKeyStatus::Created;
            }
            if (!ParseKey(text, &parsed)) return ConnectionKeyStatus::Invalid;
            *key = parsed;
            return ConnectionKeyStatus::Loaded;
        }
        const std::string folder = QfxGetPathParts(path, QFX_PATH_DRIVE | QFX_PATH_DIR);
        if (!folder.empty()) plat::MakeDirectories(folder);
        ConnectionKey connection{}, hall{};
        const std::string connectionHex = RandomKeyHex(&connection);
        const std::string hallHex = RandomKeyHex(&hall);
        if (connectionHex.empty() || hallHex.empty()) return ConnectionKeyStatus::Unavailable;
        const plat::CreateStatus made =
            plat::CreatePrivateFile(path, std::string("[") + kConnectionKeySection + "]\r\n" + kConnectionKeyName +
                                              "=" + connectionHex + "\r\n" + kHallKeyName + "=" + hallHex + "\r\n");
        if (made == plat::CreateStatus::Exists) continue;  // made meanwhile by someone else: read theirs
        if (made != plat::CreateStatus::Created) return ConnectionKeyStatus::Unavailable;
        *key = std::strcmp(name, kHallKeyName) == 0 ? hall : connection;
        return ConnectionKeyStatus::Created;
    }
    return ConnectionKeyStatus::Unavailable;
}

}  // namespace

ConnectionKeyStatus LoadConnectionKey(const std::string& path, ConnectionKey* key) {
    return LoadKeySetting(path, kConnectionKeyName, key);
}

ConnectionKeyStatus LoadHallKey(const std::string& path, ConnectionKey* key) {
    return LoadKeySetting(path, kHallKeyName, key);
}

ConnectionKeyStatus LoadAdvertKey(const std::string& path, ConnectionKey* key) {
    return LoadKeySetting(path, kAdvertKeyName, key);
}

const char* DescribeConnectionKeyStatus(ConnectionKeyStatus status) {
    switch (status) {
    case ConnectionKeyStatus::Loaded:
        return "connection key read";
    case ConnectionKeyStatus::Created:
        return "connection key file created";
    case ConnectionKeyStatus::NotPrivate:
        return "connection key file is not private to its owner; not used";
    case ConnectionKeyStatus::Invalid:
        return "connection key setting is not 32 hex digits";
    case ConnectionKeyStatus::Unavailable:
        return "connection key file cannot be read or created";
    }
    return "";
}
