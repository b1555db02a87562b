// A fresh temporary folder that KWZP_HOME points at for the length of a test; removed after.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace testutil {

class TempHome : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kwzp-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_home = tmpl;
        if (const char* old = std::getenv("KWZP_HOME")) m_oldHome = old;
        setenv("KWZP_HOME", m_home.c_str(), 1);
    }
    void TearDown() override {
        if (m_oldHome) setenv("KWZP_HOME", m_oldHome->c_str(), 1);
        else unsetenv("KWZP_HOME");
        std::error_code ec;
        std::filesystem::remove_all(m_home, ec);
    }

    const std::filesystem::path& Home() const { return m_home; }

    // Writes raw bytes to a file under the home folder (relative path with '/').
    void Put(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path p = m_home / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string Get(const std::string& relative) const {
        std::ifstream in(m_home / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path m_home;
    std::optional<std::string> m_oldHome;
};

} // namespace testutil
