/*
 * Serves three keys from one settings file through one shared helper, so the public loaders differ
 * only in the setting name they pass, while the platform layer does the reading and creating.
 */
#include "app/core/connection_key.h"

#include "app/core/app_settings.h"
#include "platform/key_setting.h"

// Joined with no separator, so GetHomeFolder must return a path that ends in a slash.
std::string GetConnectionKeyPath() { return GetHomeFolder() + kConnectionKeyFile; }

namespace {

// The returned status decides whether *key may be used: only Loaded and Created fill it.
ConnectionKeyStatus LoadKeySetting(const std::string& path, const char* name, ConnectionKey* key) {
    // Whichever key is asked first makes the file with all of them.
    return plat::LoadKeySetting(path, kConnectionKeySection, name, {kConnectionKeyName, kHallKeyName, kAdvertKeyName},
                                key);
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
    // Reached only by a value outside the five enumerators; callers then get an empty string, not
    // null.
    return "";
}
