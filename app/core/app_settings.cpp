/*
 * Turns ini files, skin packs, folder paths and the machine's network adapters into the values the
 * application starts from, and writes the player's choices back. Every path grows from the home or
 * program folder, which are asked for at each call, so nothing is cached and no state is shared
 * between calls. Writes go through one helper that first makes sure the file exists with
 * owner-only access, then lets the profile writer change it. The skin functions form a chain: the
 * path found for the skin ini feeds both the colour loader and the file check, and an empty path
 * means default colours to the first but failure to the second.
 */
#include "app/core/app_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/ovr_pack.h"
#include "net/qfx_utils.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/textcodec.h"

namespace {

// A trailing backslash counts as a separator too, since the hall path may be written in Windows
// style. Empty text stays empty, because adding a slash would turn "no folder" into the root.
std::string WithSlash(std::string s) {
    if (!s.empty() && s.back() != '/' && s.back() != '\\') s += '/';
    return s;
}

}  // namespace

std::string GetHomeFolder() { return plat::DataFolderText(); }

std::string GetSystemFolder() { return GetHomeFolder() + "system/"; }
std::string GetHallPointerFile() { return GetSystemFolder() + "rvtq.ini"; }

std::string GetHallExePath() {
    char path[260] = {};
    plat::GetProfileString("SYSTEM", "ExePath", "", path, sizeof path, GetHallPointerFile().c_str());
    return path;
}

std::string GetHallDir() {
    const std::string exe = GetHallExePath();
    if (exe.empty()) return GetHomeFolder() + "hall/";
    // Only the drive and directory parts are kept. An ExePath that is a bare file name has
    // neither, so it falls back to the same folder as an unset one.
    const std::string dir = QfxGetPathParts(exe, QFX_PATH_DRIVE | QFX_PATH_DIR);
    return dir.empty() ? GetHomeFolder() + "hall/" : WithSlash(dir);
}

std::string GetHallDataDir() { return GetHomeFolder() + "hall/"; }

std::string GetExeDir() { return plat::ProgramFolderText(); }

bool EnsureOwnerOnlyFile(const std::string& path) {
    const auto mapped = plat::MapPath(path);
    if (mapped.empty()) return false;
    if (plat::GetPathKind(path) == plat::PathKind::File) return true;
    const std::string folder = QfxGetPathParts(path, QFX_PATH_DRIVE | QFX_PATH_DIR);
    // The outcome is not checked here: if the folder could not be made, creating the file below
    // fails and reports it.
    if (!folder.empty()) plat::MakeDirectories(folder);
    if (plat::CreatePrivateFile(path, {}) == plat::CreateStatus::Created) return true;
    // Creation also fails when another process made the file after the check above. Looking again
    // turns that case into success, while a directory or a missing file still answers false.
    return plat::GetPathKind(path) == plat::PathKind::File;
}

bool WriteOwnerOnlyProfileString(const char* section, const char* key, const char* value, const std::string& file) {
    // The file must exist before the profile write, otherwise the writer would create it itself,
    // without the owner-only mode being asked for.
    if (!EnsureOwnerOnlyFile(file)) return false;
    return plat::WriteProfileString(section, key, value, file.c_str());
}

void CopyGbkTruncated(const char* source, char* destination, size_t size) {
    if (!source || !destination || size == 0) return;
    const size_t n = std::strlen(source);
    // Strictly less, because the terminating NUL needs a byte too: a text of exactly size bytes is
    // already cut.
    if (n < size) {
        std::memcpy(destination, source, n + 1);
        return;
    }
    if (size <= 4) {  // no room for the dots: the longest whole-character prefix
        const size_t p = plat::GbkFitLength(std::string_view(source, n), size - 1);
        std::memcpy(destination, source, p);
        destination[p] = '\0';
        return;
    }
    // Steps over whole characters until at least size - 4 is reached, so p ends at size - 4 or one
    // past it. With size 8, p is 4 or 5. Each branch below then puts its NUL at index size - 1 (7
    // here), and since the source has at least size bytes, reading source[p + 1] stays inside it.
    size_t p = 0;
    while (p < size - 4) p += plat::IsGbkLeadByte(static_cast<unsigned char>(source[p])) ? 2 : 1;
    std::memcpy(destination, source, p);
    if (p == size - 4) {
        if (plat::IsGbkLeadByte(static_cast<unsigned char>(source[p]))) {
            destination[p] = source[p];
            destination[p + 1] = source[p + 1];
            destination[p + 2] = '.';
            destination[p + 3] = '\0';
        } else {
            destination[p] = source[p];
            destination[p + 1] = '.';
            destination[p + 2] = '.';
            destination[p + 3] = '\0';
        }
    } else {  // a two-byte character reached over size - 4
        destination[p] = '.';
        destination[p + 1] = '.';
        destination[p + 2] = '\0';
    }
}

// Only the space character is removed; tabs and line ends stay.
void TrimSpaces(std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    const size_t last = text.find_last_not_of(' ');
    text = text.substr(first, last - first + 1);
}

std::string FormatText(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string IntToString(int value) {
    // The longest value, -2147483648, takes 11 characters and the NUL, so 16 bytes always suffice.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return buffer;
}

COLORREF ParseColor(const std::string& text, COLORREF defaultColor) {
    if (text.empty()) return defaultColor;
    std::string rest = text;
    const int r = std::atoi(rest.c_str());
    // Green starts as red and blue as green, which gives the repetition: "10 20" yields 10, 20, 20
    // and "7" yields 7, 7, 7.
    int g = r;
    if (const size_t blank = rest.find(' '); blank != std::string::npos) {
        rest = rest.substr(blank + 1);
        // Trimming drops extra blanks between two numbers; otherwise the next search would find
        // one of those instead of the blank before the third number.
        TrimSpaces(rest);
        g = std::atoi(rest.c_str());
    }
    int b = g;
    if (const size_t blank = rest.find(' '); blank != std::string::npos) {
        rest = rest.substr(blank + 1);
        TrimSpaces(rest);
        b = std::atoi(rest.c_str());
    }
    // Red sits in the lowest byte: "255 128 0" becomes 0x000080FF. The masks keep an out-of-range
    // part from spilling into its neighbours.
    return (static_cast<uint32_t>(r) & 0xFF) | (static_cast<uint32_t>(g) & 0xFF) << 8 |
           (static_cast<uint32_t>(b) & 0xFF) << 16;
}

std::string GetWealthTitle(int64_t silver) {
    static const char* const kTitles[] = {
        "临时工", "合同工", "正式工",   "副主管", "主管", "副经理", "经理",     "副总经理",   "总经理",  "副总裁",
        "总裁",   "董事",   "副董事长", "董事长", "富豪", "大富豪", "超级富豪", "超级大富豪", "世界首富"};
    if (silver < 0) return "负债";
    if (silver < 100) return "待业";
    // Each title needs twice the silver of the one before: index 0 covers 100 to 199, index 1
    // covers 200 to 399. For 1000 the loop passes 200, 400 and 800 and stops before 1600, giving
    // index 3. The bound of 18 is the last index of the table, so it must change together with the
    // number of titles.
    int k = 0;
    while (k < 18 && silver >= (int64_t{100} << (k + 1))) ++k;
    return kTitles[k];
}

std::string GetMachineUniqueId(const std::vector<plat::HardwareAddress>& adapters, const std::string& pointerFile) {
    std::string id;
    if (!adapters.empty()) {
        uint8_t buffer[128] = {};
        size_t used = 0;
        for (const auto& a : adapters) {
            // An address that does not fit whole ends the collection; none is stored in part.
            if (used + a.size() > sizeof buffer) break;
            std::memcpy(buffer + used, a.data(), a.size());
            used += a.size();
        }
        // The whole buffer is converted, including the zero bytes after the last address, so even
        // a single short address gives enough digits for the cut to 31. Shortening the input to
        // the used bytes would change the ids of machines with few adapters.
        QfxBytesToHex(buffer, sizeof buffer, id);
        id.resize(31);
    } else {
        char stored[32] = {};
        plat::GetProfileString("SYSTEM", "UniqueID", "", stored, sizeof stored, pointerFile.c_str());
        id = stored;
    }
    TrimSpaces(id);
    // Reached only without adapters, as hex digits are never blank. The new id is stored so that
    // the next start finds it and keeps the same identity.
    if (id.empty()) {
        char made[32] = {};
        QfxMakeUniqueIdIfEmpty(made);
        id = made;
        WriteOwnerOnlyProfileString("SYSTEM", "UniqueID", id.c_str(), pointerFile);
    }
    return id;
}

std::string GetMachineUniqueId() { return GetMachineUniqueId(plat::AdapterAddresses(), GetHallPointerFile()); }

// A missing key or file reads as 0 for everything except RecordReplays, which is on unless the ini
// says otherwise.
GameSettings LoadGameSettingsFrom(const std::string& iniFile) {
    const char* f = iniFile.c_str();
    GameSettings s;
    s.quickCatch = plat::GetProfileInt("GAMESET", "QuickCatch", 0, f);
    s.soundEffect = plat::GetProfileInt("GAMESET", "SoundEffect", 0, f);
    s.bkMusic = plat::GetProfileInt("GAMESET", "BKMusic", 0, f);
    s.soundVolume = plat::GetProfileInt("GAMESET", "SoundVolume", 0, f);
    s.bkVolume = plat::GetProfileInt("GAMESET", "BKVolume", 0, f);
    s.keepSilence = plat::GetProfileInt("GAMESET", "KeepSilence", 0, f);
    s.rejectKanPaiAsk = plat::GetProfileInt("GAMESET", "RejectKanPaiAsk", 0, f);
    s.voice = plat::GetProfileInt("GAMESET", "Voice", 0, f);
    s.recordReplays = plat::GetProfileInt("GAMESET", "RecordReplays", 1, f);
    return s;
}

bool SaveGameSettingsTo(const GameSettings& s, const std::string& iniFile) {
    // RecordReplays is left out, so saving never touches what the player set for it by hand.
    const std::pair<const char*, int32_t> keys[] = {{"QuickCatch", s.quickCatch},
                                                    {"SoundEffect", s.soundEffect},
                                                    {"BKMusic", s.bkMusic},
                                                    {"SoundVolume", s.soundVolume},
                                                    {"BKVolume", s.bkVolume},
                                                    {"KeepSilence", s.keepSilence},
                                                    {"RejectKanPaiAsk", s.rejectKanPaiAsk},
                                                    {"Voice", s.voice}};
    bool ok = true;
    for (const auto& [key, value] : keys)
        ok = WriteOwnerOnlyProfileString("GAMESET", key, IntToString(value).c_str(), iniFile) && ok;
    return ok;
}

CommColors LoadCommColors(const std::string& skinIni) {
    CommColors c;
    if (skinIni.empty()) return c;
    // Each colour is passed in as its own default, so an absent or empty key keeps the value from
    // the struct, while "0" is a real setting and gives black.
    auto read = [&](const char* key, COLORREF def) {
        char text[258] = {};
        plat::GetProfileString("CommColors", key, "", text, sizeof text, skinIni.c_str());
        return ParseColor(text, def);
    };
    c.advHeader = read("AdvHeader", c.advHeader);
    c.advText = read("AdvText", c.advText);
    c.advBk = read("AdvBk", c.advBk);
    c.advGrid = read("AdvGrid", c.advGrid);
    c.playerViewHeader = read("PlayerViewHeader", c.playerViewHeader);
    c.playerViewText = read("PlayerViewText", c.playerViewText);
    c.titleText = read("TitleText", c.titleText);
    return c;
}

bool CheckSkinFiles(const std::string& skinIni, const std::vector<std::string>& packs, std::string* why) {
    const std::string folder = GetExeDir();
    auto fail = [why](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    if (skinIni.empty()) return fail("the skin is missing: no skins/skin.ini in " + folder);
    for (const std::string& pack : packs) {
        const std::string& name = pack;
        if (plat::GetPathKind(pack) != plat::PathKind::File)
            return fail("the skin is missing: no " + name + " in " + folder);
        PackFileReader reader(pack.c_str());
        bool intact = reader.IsOpen();
        // A pack that opens but holds no records passes, and the walk is skipped because there is
        // no current record to look at.
        if (intact && reader.GetRecordCount() > 0) {
            reader.Rewind();  // the first record is current
            // The check runs before moving on, so the first record is tested too, and the walk
            // stops at the first entry that does not fit.
            do intact = reader.EntryFits(reader.Current());
            while (intact && reader.Next(0));
        }
        if (!intact) return fail("the skin is damaged: " + name + " in " + folder + " cannot be read");
    }
    return true;
}

std::string FindSkinIniPath(const std::string& appIni, const std::string& exeDir) {
    char path[260] = {};
    plat::GetProfileString("SKIN", "Path", "", path, sizeof path, appIni.c_str());
    // A configured path that no longer leads to a file is passed over silently in favour of the
    // default skin.
    if (path[0] && plat::GetPathKind(path) == plat::PathKind::File) return path;
    const std::string fallback = exeDir + "skins/skin.ini";
    if (plat::GetPathKind(fallback) == plat::PathKind::File) return fallback;
    return {};
}
