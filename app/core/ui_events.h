// The game frame's UI event codes (80000001 and up). A number means what its receiver makes of it,
// so the same code appears under several names, each with its receiver. Names the application
// already declares for the same codes come from its headers.
#pragma once
#include <cstdint>

#include "app/core/app_notices.h"
#include "app/notifications/game_notify.h"
#include "engine/widgets/skin/box_events.h"

// ---- to the main view ("GameFrame") ----
constexpr uint32_t UIE_VIEW_MATCH_BEGIN_DONE = 80000006;
constexpr uint32_t UIE_VIEW_FORCE_QUIT_SEND = 80000008;  // p1: reason text (heap, freed by the view)
constexpr uint32_t UIE_VIEW_FORCE_QUIT_CANCEL = 80000009;
constexpr uint32_t UIE_VIEW_ANSWER_EXIT = 80000010;  // p1: requester id, p2: 1 agree / 0 refuse
constexpr uint32_t UIE_VIEW_MATCH_ROUND_DONE = 80000024;
constexpr uint32_t UIE_VIEW_SHOW_MATCH_END = 80000027;     // p1: record (heap, freed)
constexpr uint32_t UIE_VIEW_SHOW_MATCH_RESULT = 80000029;  // p1: record (heap, freed)
constexpr uint32_t UIE_VIEW_MATCH_SIGNUP = 80000039;
constexpr uint32_t UIE_VIEW_MATCH_GIVEUP = 80000040;
constexpr uint32_t UIE_VIEW_BUY_CHARACTER = 80000041;
constexpr uint32_t UIE_VIEW_CARD_COMMAND = 80000042;
constexpr uint32_t UIE_VIEW_CLEAR_ZERO = 80000043;
constexpr uint32_t UIE_VIEW_RECHARGE = 80000044;
constexpr uint32_t UIE_VIEW_COUNTDOWN_TICK = 80000045;
constexpr uint32_t UIE_VIEW_PLAYER_HOVER = 80000047;
constexpr uint32_t UIE_VIEW_PLAYER_HOVER_END = 80000048;
constexpr uint32_t UIE_VIEW_CARD_ENTER = 80000049;
constexpr uint32_t UIE_VIEW_CARD_LEAVE = 80000050;
constexpr uint32_t UIE_VIEW_CARD_CLOSE = 80000051;
constexpr uint32_t UIE_VIEW_SETTINGS = 80000085;
constexpr uint32_t UIE_VIEW_HELP = 80000086;
constexpr uint32_t UIE_VIEW_SHOP = 80000087;
constexpr uint32_t UIE_VIEW_CLOSE = 80000088;
// UIE_VIEW_LEAVE_AND_CLOSE = 80000089 (app_notices.h)
constexpr uint32_t UIE_VIEW_CLOSE_WINDOW = 80000090;
constexpr uint32_t UIE_VIEW_FIT_TOGGLE = 80000093;
constexpr uint32_t UIE_VIEW_MINIMIZE = 80000094;
constexpr uint32_t UIE_VIEW_DRAG_MOVE = 80000095;
constexpr uint32_t UIE_VIEW_DRAG_BEGIN = 80000096;  // p2: input state (pointer x, y first)
constexpr uint32_t UIE_VIEW_DRAG_END = 80000097;
constexpr uint32_t UIE_VIEW_AWARD = 80000098;
constexpr uint32_t UIE_VIEW_EXCHANGE = 80000099;

// ---- "MainGame" and "SubSystem" ----
constexpr uint32_t UIE_BOARD_ELIMINATION_ROUND = 80000002;
// A new table: the board clears the last table's round (its own name: UIE_BOARD_NEW_TABLE).
constexpr uint32_t UIE_BOARD_TABLE_RESET = 80000107;
constexpr uint32_t UIE_BOARD_EVENT_3 = 80000003;
constexpr uint32_t UIE_BOARD_ANSWER_LOOKON = 80000007;
constexpr uint32_t UIE_ENTER_TABLE_RECORD = 80000011;
constexpr uint32_t UIE_ENTER_TABLE_PLAYERS = 80000012;
constexpr uint32_t UIE_ENTER_TABLE_STATE = 80000013;
constexpr uint32_t UIE_BAR_PLAYER_ENTERED = 80000014;
constexpr uint32_t UIE_BAR_LOOKER_ENTERED = 80000015;
constexpr uint32_t UIE_BAR_PLAYER_LEFT = 80000016;
constexpr uint32_t UIE_BAR_LOOKER_LEFT = 80000017;
constexpr uint32_t UIE_BAR_RANDOM_TABLE = 80000018;
constexpr uint32_t UIE_BAR_USERLIST_REFRESH = 80000019;
constexpr uint32_t UIE_BAR_TABLE_CHANGED = 80000020;
constexpr uint32_t UIE_BAR_SILVER_CHANGED = 80000021;
// UIE_INPUT_KEYPAD_DONE = 80000021 (panels/safebox/safe_box_services.h)
constexpr uint32_t UIE_BAR_MATCH_LIST = 80000022;
constexpr uint32_t UIE_BAR_MATCH_BEGIN = 80000025;
// UIE_BAR_MATCH_CLOCK_STOP = 80000026, UIE_BAR_SIGNUP_COUNT = 80000028 (game_notify.h)
constexpr uint32_t UIE_BAR_MATCH_INFO = 80000030;
constexpr uint32_t UIE_BOARD_MATCH_RESULT_CLOSED = 80000052;
constexpr uint32_t UIE_BOARD_MATCH_RESULT_SHOWN = 80000053;
constexpr uint32_t UIE_ADVERT_REFRESH_SCORES = 80000054;
constexpr uint32_t UIE_USERLIST_REFILL = 80000055;
constexpr uint32_t UIE_USERLIST_CLEAR = 80000056;
// UIE_BAR_CHAT_TEXT = 80000057 (game_notify.h)
// UIE_BAR_CHAT_LINE = 80000058 (game_notify.h)
// UIE_BAR_CHAT_MESSAGE = 80000059, UIE_BAR_RANKING_PAGE = 80000060 (game_notify.h)
// UIE_BAR_MEMBER_CHARM = 80000061 (game_notify.h)
constexpr uint32_t UIE_BROADCAST_VALUE = 80000062;
// UIE_BOARD_HOOK = 80000063, UIE_USER_CHARACTER_CHANGED = 80000064, UIE_USER_MEMBER_CHANGED = 80000065 (game_notify.h)
// UIE_BAR_LOTTERY_STATUS = 80000066 (game_notify.h)
// UIE_LOTTERY_UPDATE = 80000067, UIE_LOTTERY_WIN = 80000068, UIE_LOTTERY_BROADCAST = 80000069 (game_notify.h)
// UIE_BAR_SYSTEM_TEXT = 80000070 (game_notify.h)
constexpr uint32_t UIE_BAR_NOTICE_TEXT = 80000071;
// UIE_BAR_FACE_CLICK = 80000072, UIE_BAR_FACE_RIGHT_CLICK = 80000073 (box_events.h)
constexpr uint32_t UIE_BAR_SEND_BUTTON = 80000074;
constexpr uint32_t UIE_BAR_SEND_CHAT = 80000075;
constexpr uint32_t UIE_BAR_QUICK_CHAT_BUTTON = 80000076;
constexpr uint32_t UIE_BAR_QUICK_PHRASE = 80000077;
constexpr uint32_t UIE_INPUT_OPEN_SAFEBOX = 80000078;
constexpr uint32_t UIE_INPUT_QUICKSET_DIALOG = 80000079;
constexpr uint32_t UIE_INPUT_QUICKSET_PRESET = 80000080;
// UIE_INPUT_QUICKSET_AMOUNT = 80000081 (app_notices.h)
constexpr uint32_t UIE_BAR_CLEAR_CHAT = 80000082;
constexpr uint32_t UIE_BOARD_SETTINGS_TOGGLE = 80000083;
constexpr uint32_t UIE_BOARD_SETTINGS_APPLIED = 80000084;
// UIE_LIST_ROW_SELECTED = 80000101 (engine/widgets/labelled_object_holder.h)
constexpr uint32_t UIE_BOARD_IDLE_KICK = 80000102;
constexpr uint32_t UIE_RESULT_SHOW_SEAT = 80000104;
constexpr uint32_t UIE_CHAT_FACES_LOST_FOCUS = 80001000;
constexpr uint32_t UIE_BOARD_RESULT_OK = 80001143;
constexpr uint32_t UIE_INPUT_CLICK_OUTSIDE = 80010000;
