#include "rules/tables/settings_reads.h"

#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/files.h"
#include "platform/profile.h"

namespace {

// What stat says of a file; a missing file is a state of its own (its values are defaults).
struct FileState {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeNs = 0, ctimeNs = 0;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::filesystem::path& path) {
    struct stat st {};
    FileState s;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

struct FileValues {
    std::filesystem::path path;  // where the name led when the values were read
    FileState state;             // the file's, or its folder's while the file is missing
    std::map<std::tuple<std::string, std::string, int>, int> values;
};

std::mutex g_mutex;
std::map<std::string, FileValues, std::less<>> g_files;

// Any change to a file (or to a folder's entries) sets its change time to the file system's
// clock, which is coarse: a value read within a tick of the last change might not be told from
// one read after a second change in the same tick, so it is not remembered yet.
bool SettledLongAgo(const FileState& s) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t nowNs = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    constexpr int64_t kSettleNs = 500000000;
    return nowNs - s.ctimeNs > kSettleNs;
}

// The file's state, or, while it is missing, its folder's: a file made there under any
// spelling changes the folder.
FileState Watched(const std::filesystem::path& path) {
    FileState s = StateOf(path);
    if (s.exists || path.empty()) return s;
    struct stat st {};
    if (::stat(path.parent_path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return s;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = -1;  // never a file's
    s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

}  // namespace

namespace {

// The file's remembered values with its state brought up to date; remember: whether values read
// now may be kept; looked: whether the file was just looked for under every spelling.
FileValues& Refreshed(std::string_view file, bool* remember, bool* looked) {
    auto it = g_files.find(file);
    if (it == g_files.end()) it = g_files.emplace(std::string(file), FileValues{}).first;
    FileValues& f = it->second;
    // Mapped again whenever what it led to changed, so that a file put in its place (under any
    // spelling the mapping accepts) is the one read.
    FileState now = f.path.empty() ? FileState{} : Watched(f.path);
    *looked = f.path.empty() || !(now == f.state);
    if (*looked) {
        f.path = plat::MapPath(file);
        now = Watched(f.path);
        f.values.clear();
        f.state = now;
    }
    *remember = (now.exists || now.size == -1) && SettledLongAgo(now);
    return f;
}

int ReadOne(FileValues& f, bool remember, std::string_view section, std::string_view key, int defaultValue,
            std::string_view file) {
    const auto k = std::make_tuple(std::string(section), std::string(key), defaultValue);
    if (remember)
        if (auto v = f.values.find(k); v != f.values.end()) return v->second;
    const int value = plat::ReadProfileInt(section, key, defaultValue, file);
    // Read after the state was taken: a change in between shows at the next call's stat.
    if (remember) f.values.emplace(k, value);
    return value;
}

}  // namespace

int ReadSettingInt(std::string_view section, std::string_view key, int defaultValue, std::string_view file) {
    std::lock_guard<std::mutex> lock(g_mutex);
    bool remember = false, looked = false;
    FileValues& f = Refreshed(file, &remember, &looked);
    return ReadOne(f, remember, section, key, defaultValue, file);
}

void ReadSettingInts(std::span<const SettingRead> reads, std::string_view file) {
    std::lock_guard<std::mutex> lock(g_mutex);
    bool remember = false, looked = false;
    FileValues& f = Refreshed(file, &remember, &looked);
    if (!remember && !f.state.exists) {
        // Each read would look for the file under every spelling and find none: looked for once.
        if (looked || !StateOf(plat::MapPath(file)).exists) {
            for (const SettingRead& r : reads) *r.value = r.defaultValue;
            return;
        }
    }
    for (const SettingRead& r : reads) *r.value = ReadOne(f, remember, r.section, r.key, r.defaultValue, file);
}

void ForgetSettingReads() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_files.clear();
}
