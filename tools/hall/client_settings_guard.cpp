/*
 * Changes settings in ini files for the length of a run and puts the former values back
 * afterwards, even if the run dies. Set takes the run's lock, notes the old and new values in a
 * state file and only then writes the setting. Restore, RestoreAll and the destructor undo that
 * from m_entries, while RecoverAbandoned does so from the state files of runs whose lock is free.
 * The run's id in m_id names both files, so the lock must be held before any state is saved.
 */
#include "tools/hall/client_settings_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/sysinfo.h"

namespace halltool {
namespace {

constexpr const char* kPrefix = "settings-";
constexpr const char* kStateSuffix = ".ini";
constexpr const char* kLockSuffix = ".lock";

std::string Quoted(const std::string& v) { return "\"" + v + "\""; }

// Reads Setting0, Setting1 and so on, and stops at the first section lacking an ini, section or
// key. It relies on Save numbering the entries without gaps. User and Ours are not tested, as an
// empty value is valid there.
std::vector<ClientSettingsGuard::Entry> LoadEntries(const std::string& path) {
    std::vector<ClientSettingsGuard::Entry> out;
    for (int i = 0;; ++i) {
        const std::string section = "Setting" + std::to_string(i);
        ClientSettingsGuard::Entry e;
        e.ini = plat::ReadProfileString(section, "Ini", "", path);
        e.section = plat::ReadProfileString(section, "Section", "", path);
        e.key = plat::ReadProfileString(section, "Key", "", path);
        if (e.ini.empty() || e.section.empty() || e.key.empty()) break;
        e.user = plat::ReadProfileString(section, "User", "", path);
        e.ours = plat::ReadProfileString(section, "Ours", "", path);
        out.push_back(e);
    }
    return out;
}

// Writes only while the setting still holds the run's own value. If the run wrote "1" and the
// setting now reads "2", someone else changed it since and it stays "2".
void PutBack(const ClientSettingsGuard::Entry& e) {
    if (plat::ReadProfileString(e.section, e.key, "", e.ini) == e.ours)
        plat::WriteProfileString(e.section, e.key, e.user, e.ini);
}

// The run a state file is named after ("settings-<run>.ini"); empty for any other file.
std::string RunOf(const std::string& name) {
    const std::string prefix = kPrefix, suffix = kStateSuffix;
    // At least one character must stand between prefix and suffix. For "settings-12-ab.ini" that
    // is 18 - 9 - 4 = 5 characters, "12-ab". Lock files share the prefix but fail on the suffix.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return "";
    const std::string run = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Only the characters HoldLock puts into an id pass. With no slash or dot allowed, the lock
    // path built from the run stays in the state folder.
    if (run.size() > 40 || run.find_first_not_of("0123456789abcdef-") != std::string::npos) return "";
    return run;
}

void Remove(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(plat::MapPath(path), ec);
}

int OpenLock(const std::string& path, int flags) {
    const std::filesystem::path mapped = plat::MapPath(path);
    // The lock belongs to the open file, so a started program that inherited the descriptor could
    // keep it held after this run ends; O_CLOEXEC prevents that. The mode 0600 matters only when
    // the file is created.
    return mapped.empty() ? -1 : ::open(mapped.c_str(), flags | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Whether fd is still the file the path names (a recovering hall may have removed it).
bool StillNamed(int fd, const std::string& path) {
    struct stat held {
    }, named{};
    // Device and inode are compared because a lock stays on the opened file even after its name is
    // removed or given to a new file.
    return fstat(fd, &held) == 0 && stat(plat::MapPath(path).c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace

ClientSettingsGuard::ClientSettingsGuard(std::string stateDir) : m_dir(std::move(stateDir)) {}

ClientSettingsGuard::~ClientSettingsGuard() {
    // The settings go back while the lock is still held, and the lock file is removed before it is
    // closed, so no other hall takes this run for dead halfway through.
    RestoreAll();
    if (m_lockFd >= 0) {
        Remove(LockPath());
        ::close(m_lockFd);
    }
}

std::string ClientSettingsGuard::StatePath() const { return m_dir + kPrefix + m_id + kStateSuffix; }
std::string ClientSettingsGuard::LockPath() const { return m_dir + kPrefix + m_id + kLockSuffix; }

bool ClientSettingsGuard::HoldLock() {
    if (m_lockFd >= 0) return true;
    if (!plat::MakeDirectories(m_dir)) return false;
    // Any failed open or lost lock leads to another random name, eight times at most.
    for (int attempt = 0; attempt < 8; ++attempt) {
        uint8_t nonce[8];
        if (!plat::RandomBytes(nonce, sizeof nonce)) return false;
        // Eight bytes make 16 digits plus the ending zero. Each snprintf writes two digits and a
        // zero, which the next one overwrites.
        char hex[2 * sizeof nonce + 1];
        for (size_t i = 0; i < sizeof nonce; ++i) std::snprintf(hex + 2 * i, 3, "%02x", nonce[i]);
        m_id = std::to_string(getpid()) + "-" + hex;
        const int fd = OpenLock(LockPath(), O_CREAT | O_EXCL);
        if (fd < 0) continue;
        // Between the making and the lock a recovering hall may have taken the file for a dead
        // run's and removed it: then another name.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, LockPath())) {
            m_lockFd = fd;
            return true;
        }
        ::close(fd);
    }
    m_id.clear();
    return false;
}

void ClientSettingsGuard::RecoverAbandoned() {
    for (const plat::DirEntry& d : plat::ListDirectory(m_dir)) {
        const std::string run = RunOf(d.name);
        if (d.isDirectory || run.empty() || run == m_id) continue;
        const std::string state = m_dir + d.name, lock = m_dir + kPrefix + run + kLockSuffix;
        // No lock file: a run that ended between the listing and now, or an old state file. A lock
        // file that cannot be opened tells nothing: left alone.
        const int fd = OpenLock(lock, 0);
        if (fd < 0 && errno != ENOENT) continue;
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);  // its run holds it: alive
            continue;
        }
        // The values go back before the state file is dropped, so a hall that dies in between
        // leaves the file for the next one. The lock, if there was one, is held throughout and
        // keeps other recovering halls away.
        for (const Entry& e : LoadEntries(state)) PutBack(e);
        Remove(state);
        if (fd >= 0) {
            if (StillNamed(fd, lock)) Remove(lock);
            ::close(fd);
        }
    }
}

bool ClientSettingsGuard::Set(const std::string& ini, const std::string& section, const std::string& key,
                              const std::string& value, const std::string& whenMissing) {
    // Without its lock this run would look dead to the next hall, which would undo it mid-run.
    if (!HoldLock()) return false;
    // Setting the same key twice must not note this run's own value as the user's, so the earlier
    // change is undone first. This also leaves at most one entry for a section and key, whatever
    // the ini.
    Restore(section, key);
    Entry e{ini, section, key, plat::ReadProfileString(section, key, whenMissing, ini), value};
    if (e.user.empty()) e.user = whenMissing;
    // A value another running hall wrote is not the user's: that hall noted the user's.
    for (const plat::DirEntry& d : plat::ListDirectory(m_dir)) {
        const std::string run = RunOf(d.name);
        if (d.isDirectory || run.empty() || run == m_id) continue;
        // For example, the user had "A" and another hall noted it and wrote "B". This run reads
        // "B", finds it as that hall's own value and notes "A" instead.
        for (const Entry& other : LoadEntries(m_dir + d.name))
            if (other.ini == ini && other.section == section && other.key == key && other.ours == e.user)
                e.user = other.user;
    }
    m_entries.push_back(e);
    // The note is saved before the setting is written. A run killed between the two leaves an
    // entry whose own value is not in the ini, which PutBack then leaves alone. If either step
    // fails, the entry is dropped and the state saved again.
    if (!Save() || !plat::WriteProfileString(section, key, value, ini)) {
        m_entries.pop_back();
        Save();
        return false;
    }
    return true;
}

void ClientSettingsGuard::Restore(const std::string& section, const std::string& key) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->section == section && it->key == key) {
            PutBack(*it);
            m_entries.erase(it);
            Save();
            return;
        }
}

void ClientSettingsGuard::RestoreAll() {
    for (const Entry& e : m_entries) PutBack(e);
    m_entries.clear();
    Save();
}

bool ClientSettingsGuard::Holds(const std::string& section, const std::string& key) const {
    for (const Entry& e : m_entries)
        if (e.section == section && e.key == key) return true;
    return false;
}

bool ClientSettingsGuard::Save() {
    // Without the lock there is no id to name a file, so this succeeds only when there is nothing
    // to note, as for a guard that never set anything.
    if (m_lockFd < 0) return m_entries.empty();
    const std::string path = StatePath();
    if (m_entries.empty()) {
        Remove(path);
        return true;
    }
    std::string text;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        // The whole list is rewritten each time, numbered from 0, so erasing an entry leaves no
        // gap at which LoadEntries would stop early.
        text += "[Setting" + std::to_string(i) + "]\r\nIni=" + Quoted(e.ini) + "\r\nSection=" + Quoted(e.section) +
                "\r\nKey=" + Quoted(e.key) + "\r\nUser=" + Quoted(e.user) + "\r\nOurs=" + Quoted(e.ours) + "\r\n";
    }
    return plat::WriteWholeFile(path, text);
}

}  // namespace halltool
