// The seats and players of whole rounds without gtest, for the round tests and the benchmark of
// whole rounds: four seated chairs, a room without limits, a scripted player.
#pragma once
#include <vector>

#include "rules/round/kwzp_round.h"
#include "rules/tables/kwzp_table.h"

namespace round_test {

inline void SeatFour(CKwzpTable& t, int32_t silver = 100000) {
    for (int c = 0; c < 4; ++c) t.AddPlayer(std::make_unique<TableUser>(1000 + c, c, 100, silver));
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

}  // namespace round_test
