/*
 * Turns the hall's launch text into GameLaunchParams and back, and takes a replay file's path from
 * the program's arguments. Parsing splits a scratch copy into fields, then converts each by its
 * position: numbers through a clamping reader, texts through a bounded copy. Building writes the
 * same positions in the same order, so both functions must change together when a field moves.
 */
#include "app/core/launch_params.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/textcodec.h"
#include "net/qfx_utils.h"

namespace {

// The leading decimal number of a text, clamped to lowest..highest.
long long LeadingNumber(const char* text, long long lowest, long long highest) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // The cap is the width of the range, which is at least as large as either end, so a capped
        // value still clamps correctly after the sign is applied. For the int32 range it is
        // 4294967295: "-99999999999" stops there, becomes -4294967295 and is returned as
        // -2147483648.
        if (v > highest - lowest) v = highest - lowest;  // beyond either end: no overflow
    }
    if (negative) v = -v;
    return v > highest ? highest : v < lowest ? lowest : v;
}

// Cut to the field on a character boundary (an address must not gain dots).
void CopyField(const char* text, char* field, size_t size) {
    const size_t n = plat::GbkFitLength(text, size - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

}  // namespace

int32_t LaunchFieldNumber(const char* text) { return static_cast<int32_t>(LeadingNumber(text, INT32_MIN, INT32_MAX)); }

uint32_t LaunchFieldWindow(const char* text) {
    // The cast folds both spellings of an id together: "4294967286" and "-10" both give
    // 0xFFFFFFF6.
    return static_cast<uint32_t>(LeadingNumber(text, INT32_MIN, UINT32_MAX));
}

int ParseLaunchLine(const std::string& text, GameLaunchParams& params, int defaultPort) {
    std::string line = text;
    // A quoted line loses its first and last characters, whatever the last one is.
    if (!line.empty() && line[0] == '"') line = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
    // The splitter takes a writable, NUL-terminated text. The buffer stays alive until the last
    // field has been converted.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    char* fields[kLaunchMaxFields] = {};
    char* rest = nullptr;
    const int count = QfxSplitFields(buffer.data(), fields, kLaunchMaxFields, &rest);
    if (count < kLaunchMinFields) return count;

    params.gameId = LaunchFieldNumber(fields[0]);
    CopyField(fields[1], params.serverAddress, sizeof params.serverAddress);
    params.hallValue2 = LaunchFieldNumber(fields[2]);
    params.hallWindow = LaunchFieldWindow(fields[3]);
    params.hallValue4 = LaunchFieldNumber(fields[4]);
    params.userId = LaunchFieldNumber(fields[5]);
    params.table = LaunchFieldNumber(fields[6]);
    params.chair = LaunchFieldNumber(fields[7]);
    params.lookOn = LaunchFieldNumber(fields[8]);
    // Field n exists only when count is above n. A line of 10 fields sets relaunched and leaves
    // title and everything after it as the caller had them.
    if (count > 9) params.relaunched = LaunchFieldNumber(fields[9]);
    if (count > 10) CopyField(fields[10], params.title, sizeof params.title);
    if (count > 11) params.serverPort = LaunchFieldNumber(fields[11]);
    if (count > 12) params.roomOptions = LaunchFieldNumber(fields[12]);
    if (count > 13) params.roomType = LaunchFieldNumber(fields[13]);
    if (count > 14) params.roomFeatures = LaunchFieldNumber(fields[14]);
    // Covers an absent port field too, when params came in with port 0.
    if (params.serverPort == 0) params.serverPort = defaultPort;
    return count;
}

std::string BuildLaunchLine(const GameLaunchParams& p) {
    // The longest number, "-2147483648", takes 12 bytes with its NUL.
    char numbers[16][16];
    // The index is the field number. The zeros at 1 and 10 only hold the places of the two texts,
    // and the list needs kLaunchRelaunchFields entries because the loop runs that far.
    const int32_t values[] = {p.gameId,
                              0,
                              p.hallValue2,
                              static_cast<int32_t>(p.hallWindow),
                              p.hallValue4,
                              p.userId,
                              p.table,
                              p.chair,
                              p.lookOn,
                              p.relaunched,
                              0,
                              p.serverPort,
                              p.roomOptions,
                              p.roomType,
                              p.roomFeatures};
    std::string line = "\"";
    for (int i = 0; i < kLaunchRelaunchFields; ++i) {
        if (i > 0) line += '|';
        if (i == 1) {
            line.append(p.serverAddress, strnlen(p.serverAddress, sizeof p.serverAddress));
        } else if (i == 10) {
            line.append(p.title, strnlen(p.title, sizeof p.title));
        } else {
            std::snprintf(numbers[i], sizeof numbers[i], "%d", values[i]);
            line += numbers[i];
        }
    }
    line += '"';
    return line;
}

bool ParseReplayOption(const std::vector<std::string>& args, std::string* path) {
    if (args.size() != 2 || args[0] != "--replay" || args[1].empty()) return false;
    // A relative name is the shell's, of the folder the program was started in (the path layer
    // takes relative names against the program's folder). Left relative when that folder cannot
    // be named: opening it then fails with its reason.
    const std::string& named = args[1];
    // Reading named[0] relies on the empty check above. The join below adds no separator of its
    // own.
    const bool absolute = named[0] == '/' || named[0] == '\\';
    *path = absolute ? named : plat::CurrentFolderText() + named;
    return true;
}
