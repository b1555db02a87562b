// Shared pieces of the whole-round tests: a seated table, scripted players and the checks that
// hold at every step of a round (every tile in one place) and at its end (zero-sum settlement,
// records that decode back to the table's state).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "rules/tables/game_table_records.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "rules/round/kwzp_round.h"
#include "rules/tables/kwzp_table.h"
#include "rules/round_players.h"
#include "support/temp_home.h"

namespace round_test {

// A round test: a manual clock and an empty program folder of the test's own.
class RoundFixture : public ::testing::Test {
protected:
    void SetUp() override { plat::SetClock(&m_clock); }
    void TearDown() override { plat::SetClock(nullptr); }
    plat::ManualClock m_clock{50000};
    testutil::TempHome m_folder{"kwzp-round"};
};

// Where every tile of the wall is; empty when each of the 136 is in exactly one place.
std::string CheckTilePlaces(CKwzpTable& t);
// Settlement and record checks at the end of a round; empty when they hold.
std::string CheckRoundEnd(KwzpRoundDriver& round);
// The snapshot and compact snapshot as each chair sees them, decoded by the game data.
std::string CheckRecordsDecode(CKwzpTable& t);

}  // namespace round_test
