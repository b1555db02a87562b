// Shared pieces of the whole-round tests: a seated table, scripted players and the checks that
// hold at every step of a round (every tile in one place) and at its end (zero-sum settlement,
// records that decode back to the table's state).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rules/game_table_records.h"
#include "rules/kwzp_game_data.h"
#include "rules/kwzp_round.h"
#include "rules/kwzp_table.h"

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

inline void SeatFour(CKwzpTable& t, int32_t silver = 100000) {
    for (int c = 0; c < 4; ++c) t.AddPlayer(new TableUser(1000 + c, c, 100, silver));
}

inline RoundStartValues PlainRoom() {
    RoundStartValues v;
    v.silverMultiplier = 1;
    v.roomType = 5;
    v.maxScore = 1 << 30;
    v.minScore = -(1 << 30);
    v.maxRoundsPerPlayer = 1 << 30;
    v.maxRounds = 1 << 30;
    return v;
}

// Discards its first tile, claims whatever it may (hu before gang before peng before chi),
// declares hu and makes every gang it can.
class ScriptedPlayer : public KwzpSeatPlayer {
public:
    TurnChoice OnOwnTurn(KwzpRoundDriver& round, int chair) override {
        if (round.CanDeclareSelfDrawnHu(chair)) return {TurnChoice::HU, -1};
        const std::vector<int32_t> gangs = round.GangTiles(chair);
        if (!gangs.empty()) return {TurnChoice::GANG, gangs[0]};
        return {TurnChoice::DISCARD, round.Table().GetFirstHandTile(chair)};
    }
    ClaimAnswer OnClaim(KwzpRoundDriver& round, int chair, int options) override {
        ClaimAnswer a;
        for (int kind : {CLAIM_HU, CLAIM_GANG, CLAIM_PENG, CLAIM_CHI}) {
            if (!(options & kind)) continue;
            if (kind == CLAIM_HU || round.FindClaimTiles(chair, kind, round.WindowTile(), a.tiles)) {
                a.kind = kind;
                return a;
            }
        }
        return a;
    }
};

// Where every tile of the wall is; empty when each of the 136 is in exactly one place.
std::string CheckTilePlaces(CKwzpTable& t);
// Settlement and record checks at the end of a round; empty when they hold.
std::string CheckRoundEnd(KwzpRoundDriver& round);
// The snapshot and compact snapshot as each chair sees them, decoded by the game data.
std::string CheckRecordsDecode(CKwzpTable& t);

}  // namespace round_test
