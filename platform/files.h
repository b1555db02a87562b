// Files and folders. Paths given as text are Windows-style GBK paths ("skins\skin.ini",
// "temp\", "/tmp/x\y"): backslashes become slashes, the name is converted to UTF-8 and each
// existing component is found without regard to ASCII case. A relative path is taken against
// the program folder and never leaves it: a ".." that would climb above it makes the path
// refused (absolute paths are taken as written). Functions that take an `error` put a short
// English reason there when the path is refused. Safe to call from any thread; nothing here throws.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Two folders, set apart: the program folder holds what is installed with the program (its
// skin) and is only read; the data folder holds what the program writes (settings, logs,
// replays, keys). Both are read anew at each call, so tests may change the variables.

// The folder named by the KWZP_PROGRAM_DIR environment variable when set and not empty, else the
// folder of the running executable. Relative paths are taken against it.
std::filesystem::path ProgramFolder();

// The data folder: KWZP_HOME when set and not empty, else $XDG_DATA_HOME/kwzp, else
// $HOME/.local/share/kwzp, else the program folder. It may not exist yet.
std::filesystem::path DataFolder();
// The data folder as GBK text ending in '/'; the program folder's text when its name cannot be
// written in GBK.
std::string DataFolderText();

// The file name of the running executable (no folder), as GBK text; empty when unknown.
std::string ProgramFileName();

// The program folder as GBK text ending in '/', to put names after. Empty when the folder's
// name cannot be written in GBK: relative names then still resolve against the program folder.
std::string ProgramFolderText();

// The process's current folder as GBK text ending in '/'; empty when it cannot be told (it was
// removed) or its name cannot be written in GBK.
std::string CurrentFolderText();

// The Linux path for a Windows-style GBK path. Components that exist are replaced by their
// on-disk spelling; the first missing one and all after it are kept as written, so the result
// can name a file still to be created. Empty when the text is not valid GBK, is empty, or is a
// relative path whose ".." segments climb above the program folder.
std::filesystem::path MapPath(std::string_view windowsPath, std::string* error = nullptr);

enum class PathKind { Missing, File, Directory };
PathKind GetPathKind(std::string_view windowsPath);

struct DirEntry {
    std::string name;  // GBK
    bool isDirectory = false;
    uint64_t size = 0;  // bytes; 0 for folders
};
// Entries of a folder sorted by name, without "." and "..". Entries whose names cannot be
// written in GBK are left out (the program could not name them). Empty when the folder is missing.
std::vector<DirEntry> ListDirectory(std::string_view windowsPath);

// Creates the folder and every missing parent, each owner-only (0700) whatever the umask; folders
// that exist keep their mode. True when the folder exists afterwards.
bool MakeDirectories(std::string_view windowsPath, std::string* error = nullptr);

// The error texts of a read refused because the file is larger than maxBytes, because there is
// no such file, because the user may not read it, or because it is a folder or another kind of
// entry. Any other failure to open has a text of its own.
inline constexpr const char* kFileTooLarge = "the file is too large";
inline constexpr const char* kFileMissing = "the file does not exist";
inline constexpr const char* kFileNotReadable = "the file may not be read";
inline constexpr const char* kFileNotRegular = "not a regular file";

// The whole file, or nullopt when it is missing, unreadable, not a regular file or larger
// than maxBytes (error: kFileTooLarge).
std::optional<std::string> ReadWholeFile(std::string_view windowsPath, uint64_t maxBytes = 256ull << 20,
                                         std::string* error = nullptr);

// Reads the file in blocks of at most 64 KiB, in order, handing each to onBlock (which may answer
// false to stop early). False, with nothing or part handed over, when the file is missing,
// unreadable, not a regular file or larger than maxBytes; true when it was read to its end or
// onBlock stopped.
bool ReadFileBlocks(std::string_view windowsPath, uint64_t maxBytes,
                    const std::function<bool(std::string_view block)>& onBlock, std::string* error = nullptr);

// Replaces the file's content. The data goes to a temporary file in the same folder that is
// then renamed over the target, so a failed write leaves the old file as it was. A new file is
// owner-only (0600); a replaced one keeps its mode. The folder must exist.
bool WriteWholeFile(std::string_view windowsPath, std::string_view data, std::string* error = nullptr);

// Makes a file that does not exist yet, readable and writable by its owner alone whatever the
// umask, holding data (secrets and settings of one user). An existing file, or one made meanwhile
// by another process, is left untouched: Exists. A write that fails leaves no file: Failed. The
// folder must exist.
enum class CreateStatus { Created, Exists, Failed };
CreateStatus CreatePrivateFile(std::string_view windowsPath, std::string_view data, std::string* error = nullptr);

// Appends to the file, creating it owner-only (0600) when missing. The folder must exist.
bool AppendToFile(std::string_view windowsPath, std::string_view data, std::string* error = nullptr);

}  // namespace plat
