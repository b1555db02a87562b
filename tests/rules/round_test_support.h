// Shared pieces of the whole-round tests: a seated table, scripted players and the checks that
// hold at every step of a round (every tile in one place) and at its end (zero-sum settlement,
// records that decode back to the table's state).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "rules/tables/game_table_records.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "rules/round/kwzp_round.h"
#include "rules/tables/kwzp_table.h"
#include "round_players.h"

namespace round_test {

// Points the program folder at an empty temporary folder, so no settings file is found.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& name) {
        m_home = std::filesystem::temp_directory_path() / ("kwzp_round_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::create_directories(m_home);
        const char* old = std::getenv("KWZP_HOME");
        m_hadHome = old != nullptr;
        m_oldHome = old ? old : "";
        ::setenv("KWZP_HOME", m_home.c_str(), 1);
    }
    ~ProgramFolder() {
        if (m_hadHome) ::setenv("KWZP_HOME", m_oldHome.c_str(), 1);
        else ::unsetenv("KWZP_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }
    const std::filesystem::path& Path() const { return m_home; }
    void Write(const std::string& file, const std::string& text) const {
        FILE* f = std::fopen((m_home / file).c_str(), "wb");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }

private:
    std::filesystem::path m_home;
    std::string m_oldHome;
    bool m_hadHome = false;
};

// A round test: a manual clock and an empty program folder of the test's own.
class RoundFixture : public ::testing::Test {
protected:
    void SetUp() override { plat::SetClock(&m_clock); }
    void TearDown() override { plat::SetClock(nullptr); }
    plat::ManualClock m_clock{50000};
    ProgramFolder m_folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// Where every tile of the wall is; empty when each of the 136 is in exactly one place.
std::string CheckTilePlaces(CKwzpTable& t);
// Settlement and record checks at the end of a round; empty when they hold.
std::string CheckRoundEnd(KwzpRoundDriver& round);
// The snapshot and compact snapshot as each chair sees them, decoded by the game data.
std::string CheckRecordsDecode(CKwzpTable& t);

}  // namespace round_test
