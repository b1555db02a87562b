// A private home folder for one test: KWZP_HOME points at a new temporary folder (mode 0700)
// while the object lives; the folder is removed afterwards.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/msgloop.h"

namespace apptest {

// Dispatches this thread's messages until cond holds or ms pass.
inline bool PumpUntil(const std::function<bool()>& cond, uint32_t ms)
{
    const uint32_t start = plat::TickCount();
    for (;;) {
        plat::Message m;
        while (plat::PeekNextMessage(&m)) plat::DispatchMessage(m);
        if (cond()) return true;
        if (plat::TickCount() - start > ms) return false;
        plat::SleepMs(2);
    }
}

class TempHome {
public:
    TempHome()
    {
        const char* old = std::getenv("KWZP_HOME");
        m_had = old != nullptr;
        if (old) m_old = old;
        for (int i = 0; i < 100; ++i) {
            m_path = std::filesystem::temp_directory_path() /
                     ("kwzp-app-" + std::to_string(plat::RandomNext()) + std::to_string(i));
            std::error_code ec;
            if (std::filesystem::create_directory(m_path, ec)) break;
        }
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all);
        ::setenv("KWZP_HOME", m_path.c_str(), 1);
    }
    ~TempHome()
    {
        if (m_had)
            ::setenv("KWZP_HOME", m_old.c_str(), 1);
        else
            ::unsetenv("KWZP_HOME");
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The folder as the program names it (ASCII temp paths are valid GBK), ending in '/'.
    std::string Text() const { return m_path.string() + "/"; }

private:
    std::filesystem::path m_path;
    std::string m_old;
    bool m_had = false;
};

// A private folder for the ipc sockets of one test: KWZP_IPC_DIR points at it while the object
// lives; the folder is removed afterwards. Path() is empty when it could not be made.
class TempIpcDir {
public:
    explicit TempIpcDir(const char* prefix = "kwzp-ipc")
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) return;
        m_path = tmpl;
        ::setenv("KWZP_IPC_DIR", m_path.c_str(), 1);
    }
    ~TempIpcDir()
    {
        if (m_path.empty()) return;
        ::unsetenv("KWZP_IPC_DIR");
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempIpcDir(const TempIpcDir&) = delete;
    TempIpcDir& operator=(const TempIpcDir&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace apptest
