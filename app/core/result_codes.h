// Result codes of the game server's replies and of the client's own request path, the request ids
// the application itself sends, and the three fixed code-to-text tables. Texts are GBK.
#pragma once
#include <cstdint>
#include <string>

// Codes the client makes itself, and the server's success and own-text codes.
constexpr uint32_t RC_SUCCESS = 10;
constexpr uint32_t RC_TIMEOUT = 1030;            // no reply within the request's time-out
constexpr uint32_t RC_NOT_CONNECTED = 1031;      // nothing was sent: the socket is not connected
constexpr uint32_t RC_REQUEST_NOT_DONE = 10100;  // the send failed (nothing reached the server)
constexpr uint32_t RC_SERVER_TEXT = 60031;       // the reply bytes are a text to show as they are

// Codes with a text in the tables below.
constexpr uint32_t RC_OBJECT_NOT_EXIST = 1000;
constexpr uint32_t RC_OBJECT_EXISTS = 1001;
constexpr uint32_t RC_REQUEST_FAILED = 1010;
constexpr uint32_t RC_INVALID_PARAM = 1011;
constexpr uint32_t RC_WRONG_PASSWORD = 1020;
constexpr uint32_t RC_UNSUPPORTED = 10000;
constexpr uint32_t RC_FEATURE_UNSUPPORTED = 60017;
constexpr uint32_t RC_MAINTENANCE = 60019;
constexpr uint32_t RC_PASSWORD_TOO_SIMPLE = 60021;
constexpr uint32_t RC_DISCONNECTED = 60023;
constexpr uint32_t RC_REAUTH = 60027;
constexpr uint32_t RC_NO_PERMISSION = 60035;
constexpr uint32_t RC_PASSWORD_LENGTH = 60038;
constexpr uint32_t RC_LOGIN_HALL_FIRST = 60039;
constexpr uint32_t RC_ROOM_CLOSED = 60040;
constexpr uint32_t RC_USERNAME_LENGTH = 60043;
constexpr uint32_t RC_ROOM_TEMP_CLOSED = 60050;
constexpr uint32_t RC_BAD_ID_NUMBER = 60060;
constexpr uint32_t RC_BAD_REAL_NAME = 60061;
constexpr uint32_t RC_ROOM_NOT_OPEN = 60078;
constexpr uint32_t RC_SERVER_BUSY = 60087;
constexpr uint32_t RC_ACCOUNT_DISABLED = 60101;
constexpr uint32_t RC_AUTH_FAILED = 210008;
constexpr uint32_t RC_GAME_NOT_READY = 210010;
constexpr uint32_t RC_NO_LOOKON_SEAT = 210020;
constexpr uint32_t RC_ENTER_FAILED_RESTART = 210535;  // also 210060, 210070, 210078

// Requests whose time-out differs from the default, and the version check.
constexpr uint32_t REQ_ENTER_GAME = 200110;
constexpr uint32_t REQ_CHECK_VERSION = 201001;
constexpr uint32_t REQ_QUERY_GAME_RUNNING = 201130;
constexpr uint32_t REQ_ENTER_MATCH = 201220;
constexpr uint32_t REQ_TAKE_DIBAO = 214000;
constexpr uint32_t REQ_TAKE_DIBAO_EX = 214001;
constexpr uint32_t REQ_GET_DIBAO_CONFIG = 214010;
// Ids above this one are table actions of the mahjong layer and this game.
constexpr uint32_t REQ_TABLE_ACTION_FLOOR = 220000;

// The text of the request path's table: assigns the text for a code of the table and leaves
// *text unchanged for any other code (10 and 60087 among them).
void GetResultTextFor(std::string& text, uint32_t code);
// The safe-box requests' table: every code without an entry gives "操作失败！".
void GetRoomResultTextFor(std::string& text, uint32_t code);
// The silver award's table: codes without an entry leave *text unchanged.
void GetGeneralResultTextFor(std::string& text, uint32_t code);

// Texts of the request path itself.
extern const char* const kTextNotConnected;  // "与服务器连接断开。"
extern const char* const kTextTimeout;       // "请求处理超时。"
extern const char* const kTextSendFailed;    // "请求发送失败。"
