/*
 * Turns GBK Windows-style names into Linux paths and does file and folder work on them with POSIX
 * calls and std::filesystem. Every function that is handed such a name passes it through MapPath
 * first and gives up when the path comes back empty, so refusals are decided in one place.
 * Relative names start at ProgramFolder, which is worked out from the environment or the
 * executable on each call. Reads go through OpenRegularFile and ReadFileBlocks, and the three
 * writers share WriteAll. No state is kept between calls; failures come back as return values,
 * often with a text in the caller's error string.
 */
#include "platform/files.h"

#include "platform/textcodec.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace plat {
namespace {

// UTF-8 bytes of non-ASCII characters are all >= 0x80, so folding ASCII letters is safe.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    // Equal sizes are what make indexing b with a's positions valid in the loop below.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// The on-disk name in `folder` that matches `name` without regard to case; the smallest one
// when several do, so the answer does not depend on the directory's order.
std::optional<std::string> FindIgnoringCase(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::optional<std::string> best;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::string candidate = it->path().filename().string();
        // Candidates are compared byte by byte, so for "readme" with both "README" and "Readme" on
        // disk the answer is "README" ('E' sorts before 'e').
        if (EqualsIgnoreAsciiCase(candidate, name) && (!best || candidate < *best)) best = std::move(candidate);
    }
    return best;
}

// Sets the error to what failed, the path and the system's reason (errno); answers false.
bool SystemError(std::string* error, const char* what, std::string_view windowsPath) {
    // errno is saved first because building the strings may allocate and change it. Callers must
    // likewise call this right after the failing call, before any close or unlink.
    const int code = errno;
    if (error) *error = std::string(what) + " " + std::string(windowsPath) + ": " + std::strerror(code);
    return false;
}

// write may take only part of the data, so the loop advances by what was taken and repeats a call
// broken by a signal. On false, errno still holds the reason for SystemError. Empty data succeeds
// without a write.
bool WriteAll(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

namespace {

// An absolute folder without a trailing separator.
fs::path FolderOf(const std::string& named) {
    std::error_code ec;
    fs::path p = fs::absolute(named, ec);
    if (ec) p = named;
    p = p.lexically_normal();
    // A normalized "/opt/app/" has an empty last component, and its parent_path is "/opt/app". The
    // root "/" is left alone.
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p;
}

std::string FolderText(const fs::path& folder) {
    const std::optional<std::string> gbk = Utf8ToGbkStrict(folder.string());
    if (!gbk || gbk->empty()) return {};
    // The root folder's text already ends in '/', so nothing is added to it. A GBK trail byte is
    // never 0x2F, so testing the last byte is enough.
    return gbk->back() == '/' ? *gbk : *gbk + '/';
}

}  // namespace

fs::path ProgramFolder() {
    if (const char* dir = std::getenv("KWZP_PROGRAM_DIR"); dir && *dir) return FolderOf(dir);
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When the executable's link cannot be read, the current folder stands in; if that fails as
    // well, the result is an empty path.
    if (!ec) return exe.parent_path();
    return fs::current_path(ec);
}

fs::path DataFolder() {
    if (const char* home = std::getenv("KWZP_HOME"); home && *home) return FolderOf(home);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return FolderOf(std::string(xdg) + "/kwzp");
    if (const char* user = std::getenv("HOME"); user && *user)
        return FolderOf(std::string(user) + "/.local/share/kwzp");
    return ProgramFolder();
}

std::string DataFolderText() {
    std::string text = FolderText(DataFolder());
    return text.empty() ? ProgramFolderText() : text;
}

std::string ProgramFileName() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return Utf8ToGbkStrict(exe.filename().string()).value_or(std::string());
}

std::string ProgramFolderText() { return FolderText(ProgramFolder()); }

std::string CurrentFolderText() {
    std::error_code ec;
    const fs::path folder = fs::current_path(ec);
    return ec ? std::string() : FolderText(folder);
}

fs::path MapPath(std::string_view windowsPath, std::string* error) {
    // Sets the reason and returns the empty path that callers test for.
    auto refuse = [error](const char* why) {
        if (error) *error = why;
        return fs::path();
    };
    if (windowsPath.empty()) return refuse("empty path");
    // Convert first: a GBK trail byte may be 0x5C, which is not a separator.
    std::optional<std::string> utf8 = GbkToUtf8Strict(windowsPath);
    // A NUL inside the name would cut it short in the system calls, which take a C string.
    if (!utf8 || utf8->find('\0') != std::string::npos) return refuse("path is not valid GBK text");
    std::string& text = *utf8;
    std::replace(text.begin(), text.end(), '\\', '/');

    const bool absolute = text[0] == '/';
    fs::path result = absolute ? fs::path("/") : ProgramFolder();
    // For "a/../b" the depth goes 1, 0, 1 and the path is accepted; for "a/../../b" the second
    // ".." finds depth 0 and is refused.
    size_t depth = 0;  // components added below the program folder
    // True while result is a place where the next component may be looked up on disk. Once a
    // component is missing, those after it are appended without searching.
    bool lookingUp = true;
    size_t pos = 0;
    // A trailing slash leaves one empty part at pos == size, which is skipped, so "temp\" and
    // "temp" map to the same path.
    while (pos <= text.size()) {
        size_t end = text.find('/', pos);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." && !absolute) {
            // A relative name stays inside the folder it is relative to.
            if (depth == 0) return refuse("relative path climbs above the program folder");
            result = result.parent_path();
            --depth;
            std::error_code ec;
            // Stepping back out of a missing folder can reach an existing one: in
            // "missing/../Skins" the lookup is switched on again for "Skins".
            lookingUp = fs::is_directory(result, ec);
            continue;
        }
        ++depth;
        if (lookingUp) {
            std::error_code ec;
            // The exact spelling is tried first, so it wins over other names differing only in
            // case and spares a directory scan.
            if (fs::exists(result / part, ec)) {
                result /= part;
                continue;
            }
            if (std::optional<std::string> found = FindIgnoringCase(result, part)) {
                result /= *found;
                continue;
            }
            lookingUp = false;
        }
        result /= part;
    }
    return result;
}

PathKind GetPathKind(std::string_view windowsPath) {
    const fs::path p = MapPath(windowsPath);
    if (p.empty()) return PathKind::Missing;
    std::error_code ec;
    // status follows symbolic links, so a link to a folder counts as a Directory. Whatever else
    // exists, devices and pipes included, is reported as File.
    const fs::file_status st = fs::status(p, ec);
    if (ec || !fs::exists(st)) return PathKind::Missing;
    return fs::is_directory(st) ? PathKind::Directory : PathKind::File;
}

std::vector<DirEntry> ListDirectory(std::string_view windowsPath) {
    std::vector<DirEntry> entries;
    const fs::path folder = MapPath(windowsPath);
    if (folder.empty()) return entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return entries;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::optional<std::string> name = Utf8ToGbkStrict(it->path().filename().string());
        if (!name) continue;
        DirEntry e;
        e.name = std::move(*name);
        // A separate code for each entry's queries, so that one entry that cannot be examined does
        // not end the walk, which ec controls.
        std::error_code sec;
        e.isDirectory = it->is_directory(sec);
        if (!e.isDirectory && it->is_regular_file(sec)) {
            const uintmax_t size = it->file_size(sec);
            e.size = sec ? 0 : size;
        }
        entries.push_back(std::move(e));
    }
    // The order is by GBK bytes, not by language: "B" comes before "a".
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

bool MakeDirectories(std::string_view windowsPath, std::string* error) {
    const fs::path p = MapPath(windowsPath, error);
    if (p.empty()) return false;
    std::error_code ec;
    // Made from the top down, each owner-only: a umask could take the owner's own bits away.
    fs::path made;
    for (const fs::path& part : p) {
        made /= part;
        if (fs::is_directory(made, ec)) continue;
        // EEXIST is not a failure yet: another process may have just made the folder. If something
        // other than a folder holds the name, the final is_directory check gives false.
        if (::mkdir(made.c_str(), 0700) == 0)
            ::chmod(made.c_str(), 0700);
        else if (errno != EEXIST)
            break;
    }
    if (fs::is_directory(p, ec)) return true;
    if (error) *error = "the folder cannot be made";
    return false;
}

namespace {

// A descriptor of the regular file at p when it is at most maxBytes long, else -1.
int OpenRegularFile(const fs::path& p, uint64_t maxBytes, std::string* error) {
    // O_NONBLOCK: opening a named pipe must not hang; it is refused below as not a regular file.
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (error)
            *error = errno == ENOENT || errno == ENOTDIR ? kFileMissing
                     : errno == EACCES || errno == EPERM ? kFileNotReadable
                                                         : "the file cannot be opened";
        return -1;
    }
    struct stat st {};
    // The open descriptor is examined rather than the path, so the file checked is the very one
    // that will be read. A folder can be opened read-only and is turned away here.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular || static_cast<uint64_t>(st.st_size) > maxBytes) {
        if (error) *error = regular ? kFileTooLarge : kFileNotRegular;
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool ReadFileBlocks(std::string_view windowsPath, uint64_t maxBytes,
                    const std::function<bool(std::string_view block)>& onBlock, std::string* error) {
    const fs::path p = MapPath(windowsPath, error);
    if (p.empty()) return false;
    const int fd = OpenRegularFile(p, maxBytes, error);
    if (fd < 0) return false;
    // The buffer is reused for each read, so a block's view is valid only during the onBlock call;
    // a callback that needs the bytes later must copy them.
    char buf[65536];
    uint64_t total = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        total += static_cast<uint64_t>(n);
        // The size check at opening does not cover later growth. With maxBytes 100000, a second
        // full block brings total to 131072 and is not handed over, though the first already was.
        if (total > maxBytes) {  // grew while being read
            if (error) *error = kFileTooLarge;
            ok = false;
            break;
        }
        if (!onBlock(std::string_view(buf, static_cast<size_t>(n)))) break;
    }
    ::close(fd);
    return ok;
}

std::optional<std::string> ReadWholeFile(std::string_view windowsPath, uint64_t maxBytes, std::string* error) {
    std::string data;
    // Blocks gathered before a failure are dropped with data, so a caller never gets part of a
    // file.
    if (!ReadFileBlocks(
            windowsPath, maxBytes,
            [&data](std::string_view block) {
                data.append(block);
                return true;
            },
            error))
        return std::nullopt;
    return data;
}

bool WriteWholeFile(std::string_view windowsPath, std::string_view data, std::string* error) {
    const fs::path p = MapPath(windowsPath, error);
    if (p.empty()) return false;
    if (!p.has_filename()) {
        if (error) *error = "no file name in " + std::string(windowsPath);
        return false;
    }
    std::string tempName = ".";
    tempName += p.filename().string();
    tempName += ".XXXXXX";
    // The temporary file must share the target's folder because rename cannot cross file systems.
    // For "a.txt" the template is ".a.txt.XXXXXX"; mkostemp fills in the last six characters in
    // place, so temp then holds the real name.
    std::string temp = (p.parent_path() / tempName).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return SystemError(error, "cannot create a temporary file for", windowsPath);
    struct stat st {};
    // The mask keeps the permission bits and drops the file type. fchmod then applies them
    // regardless of the umask, before any data is written.
    const mode_t mode = ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0600;
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data);
    if (!ok) SystemError(error, "cannot write", windowsPath);
    // close can report a delayed write error, so it must succeed before the rename. It runs even
    // after a failed write, whose error text is then kept.
    if (::close(fd) != 0 && ok) ok = SystemError(error, "cannot write", windowsPath);
    if (ok && ::rename(temp.c_str(), p.c_str()) != 0) ok = SystemError(error, "cannot replace", windowsPath);
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

CreateStatus CreatePrivateFile(std::string_view windowsPath, std::string_view data, std::string* error) {
    const fs::path p = MapPath(windowsPath, error);
    if (p.empty()) return CreateStatus::Failed;
    // O_EXCL makes the existence test and the creation one step, so two processes cannot both
    // create the file. The Exists answer leaves error unset.
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return CreateStatus::Exists;
        if (error) *error = "the file cannot be created";
        return CreateStatus::Failed;
    }
    bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, data);
    // close stands on the left so that it runs even when ok is already false; the other way round
    // would leak the descriptor.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(p.c_str());
        if (error) *error = "the file cannot be written";
        return CreateStatus::Failed;
    }
    return CreateStatus::Created;
}

bool AppendToFile(std::string_view windowsPath, std::string_view data, std::string* error) {
    const fs::path p = MapPath(windowsPath, error);
    if (p.empty()) return false;
    // O_APPEND puts each write at the file's current end, even when others are appending. The mode
    // counts only when the file is created.
    const int fd = ::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return SystemError(error, "cannot open", windowsPath);
    bool ok = WriteAll(fd, data);
    if (!ok) SystemError(error, "cannot write", windowsPath);
    if (::close(fd) != 0 && ok) ok = SystemError(error, "cannot write", windowsPath);
    return ok;
}

}  // namespace plat
