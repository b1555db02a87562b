/*
 * Finds the 16-byte connection key in a small INI file, or makes that file with a random key.
 * LoadConnectionKey drives the work in a loop: it checks the file's type, owner and mode, reads
 * the text, turns the hex into bytes, and creates the file if stat finds none. Another process may
 * be creating the same file, so losing that race leads back to reading, and an incomplete file is
 * waited for. The functions share no state beyond the file system.
 */
#include "tools/server/server_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/sysinfo.h"

namespace srv {

namespace {

// How long a key file the client has just made is waited for. The client (app/connection_key.cpp)
// waits 200 naps of 10 ms (2 s) for ours; the server waits as long for the client's.
constexpr int kKeyFileNapMs = 10;
constexpr int kEmptyKeyFileWaits = 200;
// 20 naps of 10 ms, so 200 ms. It has its own counter, so time spent on an empty file does not
// shorten it.
constexpr int kPartialKeyFileWaits = 20;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
    return s.substr(a, b - a);
}

bool SameNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    return i == a.size() && !b[i];
}

// [Connection] Key, with the profile rules: case-insensitive names, trimmed value.
std::string ReadKeyText(const std::string& file) {
    // A file that cannot be opened yields no lines and so the empty result, which ParseKey rejects
    // by its length.
    std::ifstream in(file, std::ios::binary);
    std::string line, section;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // The length is close - 1 because the text starts after '['. For "[Connection]" close
            // is 11, giving 10 characters. Without a ']' the rest of the line is the name.
            section = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || !SameNoCase(section, "Connection")) continue;
        if (SameNoCase(Trim(line.substr(0, eq)), "Key")) return Trim(line.substr(eq + 1));
    }
    return "";
}

// Bytes before a bad digit are already stored when this returns false, so callers pass a scratch
// key. "A7" gives 10 << 4 | 7 = 167.
bool ParseKey(const std::string& text, ConnectionKey* key) {
    if (text.size() != 32) return false;
    for (size_t i = 0; i < 16; ++i) {
        const int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        (*key)[i] = uint8_t(hi << 4 | lo);
    }
    return true;
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        // A signal before any byte was written is retried. A short write advances done and the
        // loop sends the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

std::string WithSlash(std::string s) {
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

}  // namespace

// A variable set to an empty string counts as unset. With none of the three usable, the current
// folder is the home.
std::string HomeFolder() {
    if (const char* home = std::getenv("KWZP_HOME"); home && *home) return WithSlash(home);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return WithSlash(std::string(xdg) + "/kwzp");
    if (const char* user = std::getenv("HOME"); user && *user)
        return WithSlash(std::string(user) + "/.local/share/kwzp");
    return "./";
}

bool MakePrivateFolders(const std::string& folder) {
    std::error_code ec;
    std::filesystem::path made;
    // "/a/b/" is walked as "/", "a", "b" and an empty last part, which is skipped.
    for (const std::filesystem::path& part : std::filesystem::path(folder)) {
        made /= part;
        if (part.empty() || std::filesystem::is_directory(made, ec)) continue;
        if (::mkdir(made.c_str(), 0700) == 0)
            ::chmod(made.c_str(), 0700);  // the umask may have taken the owner's own bits
        else if (errno != EEXIST)
            break;
    }
    // The result comes from the folder itself, so one made meanwhile by another process counts as
    // success, while a plain file in its place does not.
    return std::filesystem::is_directory(folder, ec);
}

KeyStatus LoadConnectionKey(const std::string& file, ConnectionKey* key) {
    if (!key || file.empty()) return KeyStatus::Unavailable;
    int emptyWaits = 0, partialWaits = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0) {
            // Checked before the content is read. Mode 0600 & 077 is 0 and passes; 0640 & 077 is
            // 040 and is refused.
            if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
                return KeyStatus::NotPrivate;
            ConnectionKey parsed{};
            if (ParseKey(ReadKeyText(file), &parsed)) {
                *key = parsed;
                return KeyStatus::Loaded;
            }
            // The client may have created the file and not written it yet: an empty file gets as
            // long as the client gives ours (2 s); a half-written one a short while.
            if (st.st_size == 0 ? emptyWaits++ < kEmptyKeyFileWaits : partialWaits++ < kPartialKeyFileWaits) {
                // Cancels the loop's increment, so naps do not use up the 20 attempts. The two
                // wait counters still bound the loop.
                --attempt;
                plat::SleepMs(kKeyFileNapMs);
                continue;
            }
            // An existing file with an unusable key is left as it is, never replaced.
            return KeyStatus::Invalid;
        }
        const std::filesystem::path folder = std::filesystem::path(file).parent_path();
        if (!folder.empty()) MakePrivateFolders(folder.string());
        // O_EXCL makes the check and the creation one step, so only one process can create the
        // file and write its key.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // made meanwhile by the client: read theirs
            return KeyStatus::Unavailable;
        }
        ConnectionKey made{};
        // The umask can clear bits of the mode given to open; fchmod sets exactly 0600.
        bool ok = ::fchmod(fd, 0600) == 0 && plat::RandomBytes(made.data(), made.size());
        static const char digits[] = "0123456789ABCDEF";
        std::string hex;
        for (uint8_t b : made) {
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        ok = ok && WriteAll(fd, "[Connection]\r\nKey=" + hex + "\r\n");
        // close comes first in the expression so that it runs even after a failure, and its own
        // error also counts.
        ok = ::close(fd) == 0 && ok;
        // A leftover partial file would make later loads wait and then report Invalid, so it is
        // removed.
        if (!ok) {
            ::unlink(file.c_str());
            return KeyStatus::Unavailable;
        }
        *key = made;
        return KeyStatus::Created;
    }
    // Reached when stat keeps failing while open keeps reporting EEXIST, as with a dangling
    // symbolic link.
    return KeyStatus::Unavailable;
}

const char* DescribeKeyStatus(KeyStatus status) {
    switch (status) {
    case KeyStatus::Loaded:
        return "connection key read";
    case KeyStatus::Created:
        return "connection key file created";
    case KeyStatus::NotPrivate:
        return "connection key file is not private to its owner; not used";
    case KeyStatus::Invalid:
        return "connection key setting is not 32 hex digits";
    case KeyStatus::Unavailable:
        return "connection key file cannot be read or created";
    }
    return "";
}

}  // namespace srv
