// The client settings the stand-in hall changes for a run ([Web] ShopHost, [Test] IsMatch of the
// client's ini), and the user's values it owes back. Before a setting is changed, the user's
// value and the hall's own go into a small state file of this run in the hall's folder, so a
// hall that was killed is made good by the next one; a value some hall wrote is never taken for
// the user's. A run is alive while it holds the lock on its lock file beside the state file
// (released by the system however the run ends), never judged by its process id, which a later
// run may get again.
#pragma once
#include <string>
#include <vector>

namespace halltool {

class ClientSettingsGuard {
public:
    // stateDir: the folder of the state files (GBK, ending in '/'; made when missing).
    explicit ClientSettingsGuard(std::string stateDir);
    ~ClientSettingsGuard();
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
    // This run's state file and the lock file held for the run's life (both named once the first
    // setting is noted).
    std::string StatePath() const;
    std::string LockPath() const;

    struct Entry {
        std::string ini, section, key;
        std::string user;  // the user's value
        std::string ours;  // the value written for the run
    };

private:
    bool Save();
    // Takes this run's lock file under a name of its own; false when none could be made.
    bool HoldLock();

    std::string m_dir;
    std::string m_id;   // "<pid>-<random hex>": this run's state and lock files
    int m_lockFd = -1;  // the open lock file, locked for the run's life
    std::vector<Entry> m_entries;
};

}  // namespace halltool
