// The stand-in hall's answer to a player query (0x9108) for a user it was not given: the local
// server's naming ("电脑<chair>" for its computer players at a table, "电脑选手<n>" for those of a
// match, "玩家<id>" for others), a character of the skin's four, a level and a record, so that every
// seated user's card can be drawn.
#pragma once
#include <cstdint>
#include <string>

#include "tools/hall/hall_records.h"

namespace halltool {

// The local server's first computer-player id; its players are base + table * 4 + chair (chairs
// 0 to 3), named by chair from 1.
constexpr int32_t kServerRobotIdBase = 80000000;
constexpr int32_t kServerRobotChairs = 4;
// The local server's computer players of a match: base + n, named by n.
constexpr int32_t kServerMatchRobotIdBase = 81000000;

// False for ids no user can have (0 and below).
bool IsQueryableUserId(int64_t userId);
HallUser StandInPlayer(int32_t userId);
// A user seated at the hall's table, given as "CHAIR:ID" or "CHAIR:ID:NAME" (name in UTF-8; without
// one the stand-in naming above): the hall hands seated users to an onlooker's client, which learns
// them from nowhere else while a round runs. False, leaving *out alone, for a chair outside 0 to 3,
// a bad id or a name too long for the record.
bool ParseSeatedUser(const std::string& text, int32_t table, HallUser* out);

}  // namespace halltool
