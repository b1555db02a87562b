#include "tools/hall/hall_player_query.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/textcodec.h"

namespace halltool {

// The upper bound lets a caller narrow an accepted id to int32_t without loss.
bool IsQueryableUserId(int64_t userId) { return userId > 0 && userId <= INT32_MAX; }

// Held at both ends: a score of -50 gives level 0, 250 gives 2, and 7000 gives 59, not 70.
int32_t LevelOfScore(int32_t score) { return std::min(std::max(score, 0) / kLevelScoreStep, kLevelCount - 1); }

// Entry i must read the same as the levelName SetScore writes for level i; both print level + 1.
std::vector<std::string> LevelNames() {
    std::vector<std::string> names;
    for (int32_t level = 0; level < kLevelCount; ++level) names.push_back(std::to_string(level + 1) + "级");
    return names;
}

namespace {

// Clamps where a plain cast would wrap: 3000000000 becomes 2147483647, and a negative amount
// becomes 0.
int32_t SilverWord(int64_t silver) { return int32_t(std::clamp<int64_t>(silver, 0, INT32_MAX)); }

void SetScore(HallUser* u, int32_t score) {
    u->score = score;
    u->level = LevelOfScore(score);
    u->levelName = std::to_string(u->level + 1) + "级";
}

bool IsComputerPlayer(int32_t userId) { return userId >= kServerRobotIdBase; }

}  // namespace

HallUser StandInPlayer(int32_t userId) {
    HallUser u;
    u.userId = userId;
    // Tested first because the match ids lie inside the wider computer-player range: 81000005 is
    // number 5 of a match, while 80000006 is chair 6 % 4 + 1 = 3 at a table.
    if (userId > kServerMatchRobotIdBase)
        u.name = "电脑选手" + std::to_string(userId - kServerMatchRobotIdBase);
    else if (userId >= kServerRobotIdBase)
        u.name = "电脑" + std::to_string((userId - kServerRobotIdBase) % kServerRobotChairs + 1);
    else
        u.name = "玩家" + std::to_string(userId);
    u.character = userId % 4;
    u.silver = SilverWord(IsComputerPlayer(userId) ? kServerRobotSilver : kServerStartSilver);
    SetScore(&u, 0);
    // The server counts no drops: none is shown.
    u.disconnections = 0;
    u.netSpeed = 50;
    return u;
}

// known may be null; when given, it is written on every path.
HallUser ServerPlayer(int32_t userId, const ServerAccounts& accounts, bool* known) {
    HallUser u = StandInPlayer(userId);
    if (known) *known = false;
    if (userId <= 0) return u;
    // A computer player without a row yet (no round settled): the stake it is seated with.
    ServerAccount a;
    if (!accounts.Find(uint32_t(userId), &a)) return u;
    if (known) *known = true;
    return PlayerOfAccount(userId, a);
}

HallUser PlayerOfAccount(int32_t userId, const ServerAccount& a) {
    HallUser u = StandInPlayer(userId);
    if (!a.name.empty()) u.name = a.name;
    u.silver = SilverWord(a.silver);
    SetScore(&u, a.score);
    u.won = a.won;
    u.lost = a.lost;
    u.drawn = a.drawn;
    u.played = a.played;
    return u;
}

// In "2:1001:Ann" the colons are at 1 and 6, giving chair 2, id 1001 and the name from 7 on. Later
// colons belong to the name. *out is written only once everything has passed.
bool ParseSeatedUser(const std::string& text, int32_t table, HallUser* out) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const size_t nameAt = text.find(':', colon + 1);
    // Digits only, so signs and blanks are refused, and at most ten of them, so the value fits
    // int64_t. 9999999999 passes here and is then refused as an id.
    auto number = [](const std::string& digits, int64_t* v) {
        if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        *v = std::strtoll(digits.c_str(), nullptr, 10);
        return true;
    };
    int64_t chair = -1, id = 0;
    if (!number(text.substr(0, colon), &chair) || chair >= kServerRobotChairs) return false;
    if (!number(text.substr(colon + 1, nameAt == std::string::npos ? std::string::npos : nameAt - colon - 1), &id) ||
        !IsQueryableUserId(id))
        return false;
    HallUser u = StandInPlayer(int32_t(id));
    if (nameAt != std::string::npos) {
        const std::string name = plat::Utf8ToGbk(text.substr(nameAt + 1));
        if (name.empty() || name.size() > 31) return false;  // the record keeps 31 bytes
        u.name = name;
    }
    u.table = table;
    u.chair = int32_t(chair);
    u.lookOn = 0;
    *out = u;
    return true;
}

}  // namespace halltool
