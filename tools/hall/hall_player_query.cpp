#include "tools/hall/hall_player_query.h"

#include <cstdlib>
#include <string>

#include "platform/textcodec.h"

namespace halltool {

bool IsQueryableUserId(int64_t userId) { return userId > 0 && userId <= INT32_MAX; }

HallUser StandInPlayer(int32_t userId) {
    HallUser u;
    u.userId = userId;
    if (userId > kServerMatchRobotIdBase)
        u.name = "电脑选手" + std::to_string(userId - kServerMatchRobotIdBase);
    else if (userId >= kServerRobotIdBase)
        u.name = "电脑" + std::to_string((userId - kServerRobotIdBase) % kServerRobotChairs + 1);
    else
        u.name = "玩家" + std::to_string(userId);
    u.character = userId % 4;
    u.level = userId % 10;
    u.levelName = "雀士";
    u.silver = 5000 + userId % 1000;
    u.won = userId % 7;
    u.lost = userId % 5;
    u.drawn = userId % 3;
    u.played = u.won + u.lost + u.drawn;
    u.disconnections = u.played > 0 ? 1 : 0;
    u.netSpeed = 50;
    return u;
}

bool ParseSeatedUser(const std::string& text, int32_t table, HallUser* out) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const size_t nameAt = text.find(':', colon + 1);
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
