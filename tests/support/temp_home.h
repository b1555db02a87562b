// A private home folder for one test: the data folder (KWZP_HOME) and the program folder
// (KWZP_PROGRAM_DIR) both point at a new temporary folder (mode 0700)
// while the object lives; the folder is removed afterwards and both are put back.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace testutil {

class TempHome {
public:
    // Throws when no folder can be made, so a test never runs against the real home folder.
    explicit TempHome(const std::string& prefix = "kwzp-test");
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The folder as the program names it (ASCII temp paths are valid GBK), ending in '/'.
    std::string Text() const { return m_path.string() + "/"; }

    // Writes raw bytes to a file under the folder (relative path with '/'), making its folders.
    void Put(const std::string& relative, const std::string& bytes) const;
    // A file's bytes; empty when it cannot be read.
    std::string Get(const std::string& relative) const;

private:
    std::filesystem::path m_path;
    std::optional<std::string> m_oldHome;
};

// A test whose every case runs in a fresh home folder (made in SetUp, removed in TearDown).
class TempHomeTest : public ::testing::Test {
protected:
    void SetUp() override { m_home.emplace(); }
    void TearDown() override { m_home.reset(); }

    const std::filesystem::path& Home() const { return m_home->Path(); }
    void Put(const std::string& relative, const std::string& bytes) const { m_home->Put(relative, bytes); }
    std::string Get(const std::string& relative) const { return m_home->Get(relative); }

private:
    std::optional<TempHome> m_home;
};

}  // namespace testutil
