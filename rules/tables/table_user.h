// One user at a game table, and the level-title map a table's owner hands in.
// A table owns the TableUser records handed to AddPlayer and deletes them when the user leaves.
#pragma once
#include <cstdint>
#include <map>

#include "rules/tables/frame_utils.h"

class TableUser {
public:
    TableUser() = default;
    TableUser(int32_t id, int32_t chairNo, int32_t scoreValue = 0, int32_t silverValue = 0)
        : userId(id), chair(chairNo), score(scoreValue), silver(silverValue) {}
    virtual ~TableUser() = default;

    // Whether the user counts as active (CGameTable::CountActiveUsers). Called with the
    // table's second lock held, so it must not call back into the table.
    virtual bool IsActive() const { return true; }

    int32_t userId = 0;
    int32_t flags = 0;  // 0x1: eligible for loss protection
    int32_t chair = -1;
    int32_t lookOn = 0;  // non-zero: looks on instead of playing
    int32_t idle = 0;    // 1 while the user sits out the current round
    int32_t score = 0;
    int32_t silver = 0;
    int32_t level = 0;    // 0..19
    int32_t minutes = 0;  // total minutes played
    int32_t roundsPlayed = 0;
    int32_t reserved = 0;
    int32_t profileSeedA = 0;  // seeds the anonymous profile of the user's chair
    int32_t profileSeedB = 0;  // also answered by CGameTable::GetUserWord13
};

// Level (0..19) to its title text (GBK). A missing level leaves the title where it goes unchanged.
using LevelTitleMap = std::map<uint32_t, MapText>;
