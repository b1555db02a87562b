/*
 * Reads a 16-byte key from an owner-only ini file and makes a random one where the file or the
 * name is missing. LoadKeySetting checks the file's type, owner and mode before it reads a value,
 * then parses the value or writes a new one under the name. A missing file is composed in memory
 * with its keys and handed over whole to CreatePrivateFile. If another program creates it first,
 * the loop goes round again and reads that program's key. The caller's key is written only when
 * the answer is Loaded or Created.
 */
#include "platform/key_setting.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/sysinfo.h"

namespace plat {

namespace {

int KeyHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseKeyHex(const char* text, Key16* key) {
    // The length is checked first, so the index 2 * i + 1, at most 31, stays inside the text.
    if (std::strlen(text) != 32) return false;
    for (size_t i = 0; i < key->size(); ++i) {
        const int hi = KeyHexDigit(text[2 * i]);
        const int lo = KeyHexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        (*key)[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

// Fills the key and answers its 32 digits, high half first, so that ParseKeyHex reads the same
// bytes back: 0x4F becomes "4F". An empty string means that no random bytes were to be had.
std::string RandomKeyHex(Key16* key) {
    if (!RandomBytes(key->data(), key->size())) return {};
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (uint8_t b : *key) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

}  // namespace

KeySettingStatus LoadKeySetting(const std::string& windowsPath, const char* section, const char* name,
                                std::initializer_list<const char*> namesOfNewFile, Key16* key) {
    const std::filesystem::path mapped = MapPath(windowsPath);
    if (mapped.empty() || !key) return KeySettingStatus::Unavailable;
    int emptyWaits = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat st {};
        if (::stat(mapped.c_str(), &st) == 0) {
            // Any permission bit for group or others refuses the file: mode 0600 passes, 0640 does
            // not.
            if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
                return KeySettingStatus::NotPrivate;
            // Adding our own key to a file still being written would leave two programs with
            // different keys.
            if (st.st_size == 0 && emptyWaits < 200) {
                // Taking one from attempt cancels the loop's own step, so waiting uses up neither
                // of the two attempts. After 200 waits of 10 ms an empty file is treated like one
                // that lacks the name.
                ++emptyWaits;
                --attempt;
                SleepMs(10);
                continue;
            }
            // Larger than 32 digits need, so a value that is somewhat too long is seen as such and
            // answered with Invalid.
            char text[64] = {};
            GetProfileString(section, name, "", text, sizeof text, windowsPath.c_str());
            Key16 parsed{};
            if (text[0] == '\0') {
                const std::string hex = RandomKeyHex(&parsed);
                if (hex.empty() || !WriteProfileString(section, name, hex.c_str(), windowsPath.c_str()))
                    return KeySettingStatus::Unavailable;
                *key = parsed;
                return KeySettingStatus::Created;
            }
            if (!ParseKeyHex(text, &parsed)) return KeySettingStatus::Invalid;
            *key = parsed;
            return KeySettingStatus::Loaded;
        }
        const size_t slash = windowsPath.find_last_of("\\/");
        if (slash != std::string::npos) MakeDirectories(windowsPath.substr(0, slash + 1));
        std::string body = std::string("[") + section + "]\r\n";
        bool named = false;
        Key16 ours{};
        const auto add = [&](const char* each) {
            Key16 made{};
            const std::string hex = RandomKeyHex(&made);
            if (hex.empty()) return false;
            body += std::string(each) + "=" + hex + "\r\n";
            if (std::strcmp(each, name) == 0) {
                ours = made;
                named = true;
            }
            return true;
        };
        for (const char* each : namesOfNewFile)
            if (!add(each)) return KeySettingStatus::Unavailable;
        // A name the caller did not list still gets its key in the file it asked for.
        if (!named && !add(name)) return KeySettingStatus::Unavailable;
        const CreateStatus created = CreatePrivateFile(windowsPath, body);
        // The second attempt exists for this case; losing the race twice ends in Unavailable.
        if (created == CreateStatus::Exists) continue;  // made meanwhile by someone else: read theirs
        if (created != CreateStatus::Created) return KeySettingStatus::Unavailable;
        *key = ours;
        return KeySettingStatus::Created;
    }
    return KeySettingStatus::Unavailable;
}

}  // namespace plat
