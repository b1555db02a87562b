// The launch line the hall starts the client with: one text, optionally in double quotes, of at
// least 9 and at most 30 '|'-separated fields (GBK; numbers in decimal). Fields 0 to 14 mean
// something; the rest are ignored. The same form is written back when the client starts itself
// again.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kDefaultServerPort = 21519;
constexpr int kLaunchMinFields = 9;
constexpr int kLaunchMaxFields = 30;
constexpr int kLaunchRelaunchFields = 15;

struct GameLaunchParams {
    int32_t gameId = 0;           // field 0
    char serverAddress[32] = {};  // field 1, at most 31 bytes
    int32_t hallValue2 = 0;       // field 2, the hall's; handed back to it
    uint32_t hallWindow = 0;      // field 3, the hall's window (a cross-process window id)
    int32_t hallValue4 = 0;       // field 4, the hall's; written back when relaunching
    int32_t userId = 0;           // field 5
    int32_t table = -1;           // field 6
    int32_t chair = -1;           // field 7
    int32_t lookOn = 0;           // field 8
    int32_t relaunched = 0;       // field 9
    char title[128] = {};         // field 10, at most 127 bytes
    int32_t serverPort = 0;       // field 11; 0 means the default port
    int32_t roomOptions = 0;      // field 12
    int32_t roomType = 0;         // field 13
    int32_t roomFeatures = 0;     // field 14
};

// The leading decimal number of a text (blanks, a sign, digits), 0 when there is none; values
// beyond the 32-bit range are clamped.
int32_t LaunchFieldNumber(const char* text);
// A window id field: the hall writes it unsigned (ids of processes past 2^21 exceed INT32_MAX);
// the relaunch line's signed form of the same 32 bits is read too.
uint32_t LaunchFieldWindow(const char* text);

// Parses the launch text into params (fields present overwrite, absent optional ones keep their
// value; a port of 0 becomes defaultPort). Answers the number of fields found; below
// kLaunchMinFields nothing is stored and the client must not start.
int ParseLaunchLine(const std::string& text, GameLaunchParams& params, int defaultPort = kDefaultServerPort);

// The relaunch text: fields 0 to 14 from params, joined by '|', in double quotes. The texts are
// taken up to their NUL within their fields.
std::string BuildLaunchLine(const GameLaunchParams& params);

// "--replay FILE" as the program's arguments: the replay file to play without hall or server, a
// relative FILE taken from the current folder (called at the start, before anything changes it).
// False (path untouched) for any other arguments.
bool ParseReplayOption(const std::vector<std::string>& args, std::string* path);
