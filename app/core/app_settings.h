// The application's settings, folders and small text utilities: the GAMESET keys of kwzp.ini, the
// skin colours, the folders of the program, the system settings folder and the hall, the machine
// id every request carries, colour parsing, wealth titles and GBK-safe cutting.
// Paths are GBK texts that platform/files maps (folders end in '/'). Files the client creates are
// owner-only. UI thread only, unless a line says otherwise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sysinfo.h"

using COLORREF = uint32_t;  // 0x00BBGGRR

// ---- folders and files --------------------------------------------------------------------------

// The data folder (plat::DataFolder: KWZP_HOME when set and not empty, else $XDG_DATA_HOME/kwzp,
// else ~/.local/share/kwzp): whatever the client writes, and what the Windows system folder held.
// GBK text ending in '/'; read anew at each call.
std::string GetHomeFolder();
// <home>system/: the settings folder that stands for the Windows system folder.
std::string GetSystemFolder();
// <system folder>rvtq.ini: [SYSTEM] ExePath names the hall program, [SYSTEM] UniqueID the stored id.
std::string GetHallPointerFile();
// [SYSTEM] ExePath of the hall pointer file (at most 259 bytes), empty when unset.
std::string GetHallExePath();
// The folder of the hall program; <home>hall/ when no hall program is named. Only read: what the
// hall installs (its ini file, portraits, characters).
std::string GetHallDir();
// <home>hall/: the hall's files written at run time (the per-user files, the advert whitelist,
// the replays), which an installed hall's own folder cannot take.
std::string GetHallDataDir();

// The program folder (plat::ProgramFolder: the executable's folder, or KWZP_PROGRAM_DIR), ending
// in '/'. Only read: the skin.
std::string GetExeDir();

// Creates the file owner-only (0600) when it does not exist yet, with its folder; true when the
// file exists afterwards. An existing file is left as it is.
bool EnsureOwnerOnlyFile(const std::string& path);
// WriteProfileString into an owner-only file (created so when missing).
bool WriteOwnerOnlyProfileString(const char* section, const char* key, const char* value, const std::string& file);

// ---- text utilities ---------------------------------------------------------------------------

// Copies source into destination of size bytes, always NUL-terminated when size > 0. A source of
// size bytes or more is cut on a GBK character boundary: for size > 4 it ends in ".." (or one '.'
// after a two-byte character) within the field; for size 4 or less the longest whole-character
// prefix is kept. A byte of 0x81 or more starts a two-byte character.
void CopyGbkTruncated(const char* source, char* destination, size_t size);

// Removes leading and trailing blanks in place.
void TrimSpaces(std::string& text);
std::string IntToString(int value);
// printf into a text; a result longer than 1023 bytes is cut (GBK texts of the notices and boxes).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "r g b" (decimal, blank-separated; a missing part repeats the one before) as 0x00BBGGRR; the
// default for an empty text. Each part is taken modulo 256.
COLORREF ParseColor(const std::string& text, COLORREF defaultColor);

// The wealth title of a silver amount (GBK).
std::string GetWealthTitle(int64_t silver);

// ---- machine id -----------------------------------------------------------------------------------

// The machine id (at most 31 characters): the hardware addresses of the Ethernet adapters in
// order, as lower-case hex, cut to 31 characters; without adapters the id stored in the pointer
// file; when that is empty too a random id, stored there (an id that cannot be stored is still
// answered).
std::string GetMachineUniqueId(const std::vector<plat::HardwareAddress>& adapters, const std::string& pointerFile);
// The same over the machine's adapters and the hall pointer file.
std::string GetMachineUniqueId();

// ---- settings -------------------------------------------------------------------------------------

// The eight GAMESET words, in the order the application keeps them.
struct GameSettings {
    int32_t quickCatch = 0;
    int32_t bkMusic = 0;
    int32_t soundEffect = 0;
    int32_t bkVolume = 0;
    int32_t soundVolume = 0;
    int32_t keepSilence = 0;
    int32_t rejectKanPaiAsk = 0;
    int32_t voice = 0;
    // GAMESET RecordReplays: every round played is written into the replay folder (read only;
    // the player turns it off in the ini file).
    int32_t recordReplays = 1;
};
GameSettings LoadGameSettingsFrom(const std::string& iniFile);
// Writes all eight keys, each as "%d", also when unchanged. False when a write failed.
bool SaveGameSettingsTo(const GameSettings& settings, const std::string& iniFile);

// The skin's [CommColors] colours.
struct CommColors {
    COLORREF advHeader = 0x355808;
    COLORREF advText = 0;
    COLORREF advBk = 0xE5F1E1;
    COLORREF advGrid = 0xD9E6D8;
    COLORREF playerViewHeader = 0;
    COLORREF playerViewText = 0;
    COLORREF titleText = 0;
};
// Empty skin path: the defaults.
CommColors LoadCommColors(const std::string& skinIni);

// [SKIN] Path of the application ini when that file exists, else <exe dir>skins/skin.ini when it
// exists, else empty.
std::string FindSkinIniPath(const std::string& appIni, const std::string& exeDir);

// Whether the skin is in place: the skin ini file was found (skinIni not empty) and every pack
// (GBK paths relative to the program folder) opens with an intact header and directory whose
// entries lie inside the pack. False with a one-line English reason (GBK: it names the folder and
// the pack) naming the first fault.
bool CheckSkinFiles(const std::string& skinIni, const std::vector<std::string>& packs, std::string* why);
