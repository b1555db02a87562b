// The client settings the stand-in hall changes for a run ([Web] ShopHost, [Test] IsMatch of the
// client's ini), and the user's values it owes back. Before a setting is changed, the user's
// value and the hall's own go into a small state file of this process in the hall's folder, so a
// hall that was killed is made good by the next one; a value some hall wrote is never taken for
// the user's.
#pragma once
#include <string>
#include <vector>

namespace halltool {

class ClientSettingsGuard {
public:
    // stateDir: the folder of the state files (GBK, ending in '/'; made when missing).
    explicit ClientSettingsGuard(std::string stateDir);
    ~ClientSettingsGuard() { RestoreAll(); }
    ClientSettingsGuard(const ClientSettingsGuard&) = delete;
    ClientSettingsGuard& operator=(const ClientSettingsGuard&) = delete;

    // Puts back what halls that are gone left changed (their state files), then drops those files.
    void RecoverAbandoned();
    // Notes the user's value of section/key in ini (whenMissing when the setting is empty or
    // missing), then writes value there. False when either could not be written (the setting is
    // then left as it was).
    bool Set(const std::string& ini, const std::string& section, const std::string& key, const std::string& value,
             const std::string& whenMissing = "");
    // Puts the user's value back when the setting still holds the value written here (another
    // hall may have written its own since); harmless when not set.
    void Restore(const std::string& section, const std::string& key);
    void RestoreAll();
    bool Holds(const std::string& section, const std::string& key) const;
    // This process's state file.
    std::string StatePath() const;

    struct Entry {
        std::string ini, section, key;
        std::string user;  // the user's value
        std::string ours;  // the value written for the run
    };

private:
    bool Save() const;

    std::string m_dir;
    std::vector<Entry> m_entries;
};

}  // namespace halltool
