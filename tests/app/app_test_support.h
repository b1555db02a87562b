// A private home folder for one test: KWZP_HOME points at a new temporary folder (mode 0700)
// while the object lives; the folder is removed afterwards.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/clock.h"

namespace apptest {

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

} // namespace apptest
