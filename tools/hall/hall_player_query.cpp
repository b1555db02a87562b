#include "tools/hall/hall_player_query.h"

#include <string>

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

}  // namespace halltool
