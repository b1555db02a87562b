/*
 * Maps result codes to fixed texts through three separate tables, each searched from the top by
 * the same template. One code can read differently by table: RC_DISCONNECTED asks for a new login
 * in the room table and reports the broken connection in the general one. The lookups also differ
 * on a miss, where only the room lookup writes a text.
 */
#include "app/core/result_codes.h"

#include <cstddef>

// The header's extern declarations give these const pointers external linkage; without them they
// would be local to this file.
const char* const kTextNotConnected = "与服务器连接断开。";
const char* const kTextTimeout = "请求处理超时。";
const char* const kTextSendFailed = "请求发送失败。";

namespace {

struct CodeText {
    uint32_t code;
    const char* text;
};

const CodeText kResultTexts[] = {
    {RC_OBJECT_NOT_EXIST, "对象不存在。"},
    {RC_OBJECT_EXISTS, "对象已存在。"},
    {RC_REQUEST_FAILED, "请求处理失败。"},
    {RC_UNSUPPORTED, "不支持的请求。"},
    {RC_AUTH_FAILED, "用户认证失败。"},
    {RC_GAME_NOT_READY, "游戏还没有准备好,请稍候再旁观。"},
    {RC_NO_LOOKON_SEAT, "没有空余的旁观位置。"},
    {210060, "进入游戏失败，请重新开始。"},
    {210070, "进入游戏失败，请重新开始。"},
    {210078, "进入游戏失败，请重新开始。"},
    {RC_ENTER_FAILED_RESTART, "进入游戏失败，请重新开始。"},
};

const CodeText kRoomTexts[] = {
    {RC_FEATURE_UNSUPPORTED, "该功能暂不支持。"},
    {RC_MAINTENANCE, "非常抱歉，系统正在维护中，请稍候再操作。"},
    {RC_DISCONNECTED, "请求失败，请您重新登录大厅进行身份验证。"},
    {RC_REAUTH, "请求失败，请您重新登录大厅进行身份验证。"},
    {RC_PASSWORD_LENGTH, "密码位数不正确。"},
    {RC_LOGIN_HALL_FIRST, "请先登录游戏大厅。"},
    {RC_ROOM_CLOSED, "对不起，此房间已关闭，请到别的房间。"},
    {RC_ROOM_TEMP_CLOSED, "该房间暂时关闭，请换一个房间。"},
    {RC_ROOM_NOT_OPEN, "房间未开放。"},
    {RC_SERVER_BUSY, "服务器繁忙！"},
    {RC_ACCOUNT_DISABLED, "帐户已被禁用，请与管理员联系。"},
};

const CodeText kGeneralTexts[] = {
    {RC_OBJECT_NOT_EXIST, "对象不存在。"},
    {RC_OBJECT_EXISTS, "对象已存在。"},
    {RC_REQUEST_FAILED, "请求处理失败。"},
    {RC_INVALID_PARAM, "无效的参数。"},
    {RC_WRONG_PASSWORD, "密码错误。"},
    {RC_UNSUPPORTED, "不支持的请求。"},
    {RC_FEATURE_UNSUPPORTED, "该功能暂不支持。"},
    {RC_MAINTENANCE, "非常抱歉，系统正在维护中，请稍候再操作。"},
    {RC_PASSWORD_TOO_SIMPLE, "密码太简单，容易被盗号，请换一个密码。"},
    {RC_DISCONNECTED, "与服务器连接已经断开。"},
    {RC_REAUTH, "请求失败，请您重新登录大厅进行身份验证。"},
    {RC_NO_PERMISSION, "没有许可！"},
    {RC_PASSWORD_LENGTH, "密码位数不正确。"},
    {RC_LOGIN_HALL_FIRST, "请先登录游戏大厅。"},
    {RC_ROOM_CLOSED, "对不起，此房间已关闭，请到别的房间。"},
    {RC_USERNAME_LENGTH, "用户名位数不正确。"},
    {RC_ROOM_TEMP_CLOSED, "该房间暂时关闭，请换一个房间。"},
    {RC_BAD_ID_NUMBER, "身份证号码无效，请准确输入您本人的身份证号码。"},
    {RC_BAD_REAL_NAME, "真实姓名无效，请准确输入您本人的真实姓名。"},
    {RC_ROOM_NOT_OPEN, "房间未开放。"},
    {RC_SERVER_BUSY, "服务器繁忙！"},
    {RC_ACCOUNT_DISABLED, "帐户已被禁用，请与管理员联系。"},
};

// N is deduced from the array, so a table can grow without a count to update. Null means no entry.
template <size_t N>
const char* Find(const CodeText (&table)[N], uint32_t code) {
    for (const CodeText& e : table)
        if (e.code == code) return e.text;
    return nullptr;
}

}  // namespace

// The caller sets a default text first, since an unknown code leaves whatever was there.
void GetResultTextFor(std::string& text, uint32_t code) {
    if (const char* t = Find(kResultTexts, code)) text = t;
}

void GetRoomResultTextFor(std::string& text, uint32_t code) {
    const char* t = Find(kRoomTexts, code);
    // Even RC_SUCCESS gets the failure text here, so this is for failed requests only.
    text = t ? t : "操作失败！";
}

void GetGeneralResultTextFor(std::string& text, uint32_t code) {
    if (const char* t = Find(kGeneralTexts, code)) text = t;
}
