// The three code-to-text tables: the codes each knows and what the others do with a code.
#include <gtest/gtest.h>

#include "app/core/result_codes.h"

namespace {

TEST(ResultTexts, EachTableAndItsFallback) {
    struct Case {
        uint32_t code;
        const char* result;   // GetResultText ("<same>": unchanged)
        const char* room;     // GetRoomResultText
        const char* general;  // GetGeneralResultText
    } cases[] = {
        {RC_SUCCESS, "<same>", "操作失败！", "<same>"},
        {RC_OBJECT_NOT_EXIST, "对象不存在。", "操作失败！", "对象不存在。"},
        {RC_INVALID_PARAM, "<same>", "操作失败！", "无效的参数。"},
        {RC_DISCONNECTED, "<same>", "请求失败，请您重新登录大厅进行身份验证。", "与服务器连接已经断开。"},
        {RC_SERVER_BUSY, "<same>", "服务器繁忙！", "服务器繁忙！"},
        {60018, "<same>", "操作失败！", "<same>"},  // between entries of the room table
        {60102, "<same>", "操作失败！", "<same>"},  // above the room table
        {210070, "进入游戏失败，请重新开始。", "操作失败！", "<same>"},
        {RC_ENTER_FAILED_RESTART, "进入游戏失败，请重新开始。", "操作失败！", "<same>"},
        {RC_AUTH_FAILED, "用户认证失败。", "操作失败！", "<same>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::string a = "<same>", b = "<same>", g = "<same>";
        GetResultTextFor(a, c.code);
        GetRoomResultTextFor(b, c.code);
        GetGeneralResultTextFor(g, c.code);
        EXPECT_EQ(a, c.result);
        EXPECT_EQ(b, c.room);
        EXPECT_EQ(g, c.general);
    }
}

}  // namespace
