#include "tools/hall/client_settings_guard.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/profile.h"

namespace halltool {
namespace {

constexpr const char* kPrefix = "settings-";
constexpr const char* kSuffix = ".ini";

std::string Quoted(const std::string& v) { return "\"" + v + "\""; }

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

void PutBack(const ClientSettingsGuard::Entry& e) {
    if (plat::ReadProfileString(e.section, e.key, "", e.ini) == e.ours)
        plat::WriteProfileString(e.section, e.key, e.user, e.ini);
}

// The process id a state file is named after; 0 for any other file.
pid_t OwnerOf(const std::string& name) {
    const std::string prefix = kPrefix, suffix = kSuffix;
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return pid_t(std::atol(digits.c_str()));
}

bool Alive(pid_t pid) { return pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH; }

void Remove(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(plat::MapPath(path), ec);
}

}  // namespace

ClientSettingsGuard::ClientSettingsGuard(std::string stateDir) : m_dir(std::move(stateDir)) {}

std::string ClientSettingsGuard::StatePath() const { return m_dir + kPrefix + std::to_string(getpid()) + kSuffix; }

void ClientSettingsGuard::RecoverAbandoned() {
    for (const plat::DirEntry& d : plat::ListDirectory(m_dir)) {
        const pid_t owner = OwnerOf(d.name);
        if (d.isDirectory || owner <= 0 || Alive(owner)) continue;
        const std::string path = m_dir + d.name;
        for (const Entry& e : LoadEntries(path)) PutBack(e);
        Remove(path);
    }
}

bool ClientSettingsGuard::Set(const std::string& ini, const std::string& section, const std::string& key,
                              const std::string& value, const std::string& whenMissing) {
    Restore(section, key);
    Entry e{ini, section, key, plat::ReadProfileString(section, key, whenMissing, ini), value};
    if (e.user.empty()) e.user = whenMissing;
    // A value another running hall wrote is not the user's: that hall noted the user's.
    for (const plat::DirEntry& d : plat::ListDirectory(m_dir)) {
        const pid_t owner = OwnerOf(d.name);
        if (d.isDirectory || owner <= 0 || owner == getpid()) continue;
        for (const Entry& other : LoadEntries(m_dir + d.name))
            if (other.ini == ini && other.section == section && other.key == key && other.ours == e.user)
                e.user = other.user;
    }
    m_entries.push_back(e);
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

bool ClientSettingsGuard::Save() const {
    const std::string path = StatePath();
    if (m_entries.empty()) {
        Remove(path);
        return true;
    }
    std::string text;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        text += "[Setting" + std::to_string(i) + "]\r\nIni=" + Quoted(e.ini) + "\r\nSection=" + Quoted(e.section) +
                "\r\nKey=" + Quoted(e.key) + "\r\nUser=" + Quoted(e.user) + "\r\nOurs=" + Quoted(e.ours) + "\r\n";
    }
    return plat::MakeDirectories(m_dir) && plat::WriteWholeFile(path, text);
}

}  // namespace halltool
