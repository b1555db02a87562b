// The stand-in hall's answer to a player query (0x9108), and the records it hands the client: the
// players as the local server holds them, so that the hall's cards and the server's lists agree.
// Names as the server seats its players ("电脑<chair>" for its computer players at a table,
// "电脑选手<n>" for those of a match, the account's name, else "玩家<id>"), the account's silver,
// score and record (a new account's figures while there is none), a character of the skin's four,
// and the level of the server's scale: one level per 100 points of score.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/hall/hall_accounts.h"
#include "tools/hall/hall_records.h"

namespace halltool {

// The local server's first computer-player id; its players are base + table * 4 + chair (chairs
// 0 to 3), named by chair from 1.
constexpr int32_t kServerRobotIdBase = 80000000;
constexpr int32_t kServerRobotChairs = 4;
// The local server's computer players of a match: base + n, named by n.
constexpr int32_t kServerMatchRobotIdBase = 81000000;

// What the local server gives a new account and seats its computer players with.
constexpr int64_t kServerStartSilver = 20000;
constexpr int64_t kServerRobotSilver = 1000000;
// The server's level scale: level n from n * 100 points of score (none below 0).
constexpr int32_t kLevelScoreStep = 100;
constexpr int32_t kLevelCount = 60;  // as many as the level-name block holds; the last is kept above
int32_t LevelOfScore(int32_t score);
// The level-name list the hall hands the client: "1级" for level 0, and so on.
std::vector<std::string> LevelNames();

// False for ids no user can have (0 and below).
bool IsQueryableUserId(int64_t userId);
// The player by the server's naming, with a new account's figures (a computer player's stake).
HallUser StandInPlayer(int32_t userId);
// The player as the server holds him: the account's name and figures when it has one, else
// StandInPlayer's (a computer player's until its first round is settled). *known: an account was found.
HallUser ServerPlayer(int32_t userId, const ServerAccounts& accounts, bool* known = nullptr);
// The player with the account's name (when it has one) and figures.
HallUser PlayerOfAccount(int32_t userId, const ServerAccount& a);
// A user seated at the hall's table, given as "CHAIR:ID" or "CHAIR:ID:NAME" (name in UTF-8; without
// one the stand-in naming above): the hall hands seated users to an onlooker's client, which learns
// them from nowhere else while a round runs. False, leaving *out alone, for a chair outside 0 to 3,
// a bad id or a name too long for the record.
bool ParseSeatedUser(const std::string& text, int32_t table, HallUser* out);

}  // namespace halltool
