// The seeded deal of the local game server (--deal FILE): for each of a table's next rounds, the
// dealer, the joker indicator, the hands of chosen chairs and the tiles the head and the tail give
// in turn, all as tile kinds (TileCounts indexes: 1-9, 11-19, 21-29 the suits, 31-34 the winds,
// 35-37 the dragons). The table deals as usual and then exchanges tiles of the same wall until the
// named ones lie where they are dealt and drawn; whatever the file leaves open stays random.
//
// The text, one statement a line, "#" starts a comment:
//   round                 starts the next round (the statements before the first "round" need one)
//   dealer C              chair C deals (0..3)
//   joker K               the joker indicator is a tile of kind K
//   hand C K K ...        chair C is dealt these (at most 14 for the dealer, 13 for the others)
//   head K K ...          the draws from the head, in order (appends)
//   tail K K ...          the replacement draws from the tail, in order (appends)
#pragma once
#include <string>
#include <vector>

#include "rules/tables/kwzp_table.h"

namespace srv {

struct DealRound {
    int dealer = -1;
    int joker = -1;
    bool handGiven[4] = {};
    std::vector<int> hands[4];
    std::vector<int> head, tail;
};

struct DealPlan {
    std::vector<DealRound> rounds;
};

// Parses the text; false with the line and the reason in *error.
bool ParseDeal(const std::string& text, DealPlan* out, std::string* error);
bool LoadDeal(const std::string& path, DealPlan* out, std::string* error);

// This game's table with the per-chair rights word the server sets (bit 4: settles in silver)
// and the seeded deal of its next rounds.
class ServerTable : public CKwzpTable {
public:
    // The records the table builds (status record, results) carry its number.
    ServerTable(int32_t number, uint32_t ruleFlags) : CKwzpTable(Params(number, ruleFlags)) {}
    void SetRights(int chair, int32_t word) { m_rightsWord[chair] = word; }
    // The table's own time-outs of the round in play: the discard wait + 3 s, the claim wait + 2 s.
    uint64_t TurnTimeoutMs() const;
    // Sets or clears bits of a chair's flag word (0x10: on auto-play).
    void SetChairFlags(int chair, int32_t bits, bool on) {
        if (ValidChair(chair)) m_chairFlags[chair] = on ? m_chairFlags[chair] | bits : m_chairFlags[chair] & ~bits;
    }
    uint64_t ClaimTimeoutMs() const;
    // The seconds of the opening ting decision (the round information's word 41).
    int OpeningTingSeconds() const { return m_tianjiaoWait; }
    // The plan's rounds are taken one per round started, from the first.
    void SetDeal(const DealPlan* plan) { m_plan = plan; }
    // The rounds the table counts as played; its next round is the one after them.
    void SetRoundCount(int32_t rounds) { m_roundCounter = rounds; }
    // What the last seeded round could not place (empty when all of it was placed).
    const std::string& DealError() const { return m_dealError; }

    void ChooseDealer() override;
    int GetRandomChair() override;

private:
    static MahjongTableParams Params(int32_t number, uint32_t ruleFlags) {
        MahjongTableParams p = GameParams(-1, number);
        p.ruleFlags = ruleFlags;
        return p;
    }
    const DealRound* NextRound() const;
    bool Place(int position, int kind, std::vector<bool>& fixed);
    void ApplyDeal(const DealRound& d);

    const DealPlan* m_plan = nullptr;
    size_t m_roundsDealt = 0;
    std::string m_dealError;
};

}  // namespace srv
