/*
 * Splits paths and delimited text, formats hex digits and ids, and passes time, file and random
 * queries on to the platform layer. The path and field walkers both step over a lead byte together
 * with the byte after it, so only whole characters are compared with separators. The id maker
 * draws on the random source and then on the hex formatter. Small integer and copy helpers
 * complete the set.
 */
#include "net/qfx_utils.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sysinfo.h"

#include <cstring>

namespace {
// The cast matters: where char is signed, a byte such as 0x81 is negative and would never pass the
// comparison.
bool IsLead(char c) { return uint8_t(c) >= 0x81; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
}  // namespace

std::string QfxGetPathParts(std::string_view path, unsigned mask) {
    size_t start = 0;
    std::string_view drive;
    if (path.size() >= 2 && uint8_t(path[0]) < 0x80 && path[1] == ':') {
        drive = path.substr(0, 2);
        start = 2;
    }
    // Walk by characters so that a GBK second byte equal to '\' or '.' is not taken for one.
    size_t dirEnd = start;  // one past the last separator
    size_t dot = std::string_view::npos;
    for (size_t i = start; i < path.size(); ++i) {
        const char c = path[i];
        // A lead byte that ends the text has no partner, so it goes through the plain tests and
        // nothing past the end is read.
        if (IsLead(c) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (IsSeparator(c)) {
            dirEnd = i + 1;
            // A dot seen so far belonged to a folder name. For C:\a.b\c the reset leaves c as the
            // name and no extension.
            dot = std::string_view::npos;
        } else if (c == '.') {
            dot = i;
        }
    }
    // The last dot wins: x.tar.gz gives the name x.tar and the extension .gz, while .cfg gives an
    // empty name.
    const size_t nameEnd = dot == std::string_view::npos ? path.size() : dot;
    std::string out;
    if (mask & QFX_PATH_DRIVE) out += drive;
    if (mask & QFX_PATH_DIR) out += path.substr(start, dirEnd - start);
    if (mask & QFX_PATH_NAME) out += path.substr(dirEnd, nameEnd - dirEnd);
    if ((mask & QFX_PATH_EXT) && dot != std::string_view::npos) out += path.substr(dot);
    return out;
}

int QfxGetModuleFolder(std::string& out) {
    out = plat::ProgramFolderText();
    return 1;
}

// False also covers a path that exists as the other kind, so it does not prove that the name is
// free.
bool QfxPathExists(std::string_view path, bool wantDirectory) {
    const plat::PathKind kind = plat::GetPathKind(path);
    if (kind == plat::PathKind::Missing) return false;
    return (kind == plat::PathKind::Directory) == wantDirectory;
}

// With maximum 2, a|b|c gives the fields a and b, and *rest points at c. Empty text still counts
// as one empty field.
int QfxSplitFields(char* text, char** fields, int maximum, char** rest) {
    if (rest) *rest = nullptr;
    if (!text || !fields || maximum <= 0) return 0;
    int count = 0;
    char* p = text;
    fields[count++] = p;
    for (;;) {
        if (*p == '\0') return count;
        // A lead byte right before the NUL is passed singly, otherwise the step of two would jump
        // over the end of the text.
        if (IsLead(*p) && p[1] != '\0') {
            p += 2;
            continue;
        }
        if (*p == '|') {
            *p = '\0';
            if (count >= maximum) {
                if (rest) *rest = p + 1;
                return count;
            }
            fields[count++] = p + 1;
        }
        ++p;
    }
}

void QfxBytesToHex(const uint8_t* bytes, size_t count, std::string& text) {
    static const char digits[] = "0123456789abcdef";
    if (!bytes) return;
    text.reserve(text.size() + 2 * count);
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
}

int QfxRandomBytes(uint8_t* buffer, size_t count) {
    if (count == 0) return 1;
    if (!buffer) return 0;
    return plat::RandomBytes(buffer, count) ? 1 : 0;
}

int QfxMakeUniqueIdIfEmpty(char* text, QfxRandomSource source) {
    if (!text || text[0] != '\0') return 0;
    uint8_t bytes[32];
    if (!source || !source(bytes, sizeof bytes)) {
        // No system randomness: the process generator still gives distinct ids.
        for (size_t i = 0; i < sizeof bytes; i += 4) {
            const uint32_t v = plat::RandomNext();
            std::memcpy(bytes + i, &v, 4);
        }
    }
    std::string hex;
    QfxBytesToHex(bytes, sizeof bytes, hex);
    // The 32 bytes make 64 digits; the 30 kept here come from the first 15 bytes.
    std::memcpy(text, hex.data(), 30);
    text[30] = '\0';
    return 1;
}

int64_t QfxGetCurrentTime() { return plat::CurrentClock().UnixTime(); }

// Counts halvings: 10 goes to 5, 2, 1, which is 3 steps.
int QfxFloorLog2(int64_t n) {
    int steps = 0;
    while (n >= 2) {
        n /= 2;
        ++steps;
    }
    return steps;
}

int64_t QfxPowerOfTwo(int n) {
    if (n < 1) return 1;
    if (n > 62) return 0;
    return int64_t(1) << n;
}

// A length of 0 or below -1 copies nothing. With a positive length strncpy pads a short source
// with NULs, so the destination needs room for the full length.
void QfxCopyText(char* destination, const char* source, int length) {
    if (!destination || !source) return;
    if (length == -1)
        std::strcpy(destination, source);
    else if (length > 0)
        std::strncpy(destination, source, size_t(length));
}
