// The game frame's UI event codes (80000001 and up). A number means what its receiver makes of it,
// so the same code appears under several names, each with its receiver. Names the application
// already declares for the same codes come from its headers.
#pragma once
#include <cstdint>

#include "app/core/app_notices.h"
#include "app/notifications/game_notify.h"
#include "engine/widgets/skin/box_events.h"

enum class UiEvent : uint32_t {
    // ---- to the main view ("GameFrame") ----
    ViewMatchBeginDone = 80000006,
    ViewForceQuitSend = 80000008,  // p1: reason text (heap, freed by the view)
    ViewForceQuitCancel = 80000009,
    ViewAnswerExit = 80000010,  // p1: requester id, p2: 1 agree / 0 refuse
    ViewMatchRoundDone = 80000024,
    ViewShowMatchEnd = 80000027,     // p1: record (heap, freed)
    ViewShowMatchResult = 80000029,  // p1: record (heap, freed)
    ViewMatchSignup = 80000039,
    ViewMatchGiveup = 80000040,
    ViewBuyCharacter = 80000041,
    ViewCardCommand = 80000042,
    ViewClearZero = 80000043,
    ViewRecharge = 80000044,
    ViewCountdownTick = 80000045,
    ViewPlayerHover = 80000047,
    ViewPlayerHoverEnd = 80000048,
    ViewCardEnter = 80000049,
    ViewCardLeave = 80000050,
    ViewCardClose = 80000051,
    ViewSettings = 80000085,
    ViewHelp = 80000086,
    ViewShop = 80000087,
    ViewClose = 80000088,
    // UIE_VIEW_LEAVE_AND_CLOSE = 80000089 (app_notices.h)
    ViewCloseWindow = 80000090,
    ViewFitToggle = 80000093,
    ViewMinimize = 80000094,
    ViewDragMove = 80000095,
    ViewDragBegin = 80000096,  // p2: input state (pointer x, y first)
    ViewDragEnd = 80000097,
    ViewAward = 80000098,
    ViewExchange = 80000099,

    // ---- "MainGame" and "SubSystem" ----
    BoardEliminationRound = 80000002,
    // A new table: the board clears the last table's round (its own name: UIE_BOARD_NEW_TABLE).
    BoardTableReset = 80000107,
    BoardEvent3 = 80000003,
    BoardAnswerLookon = 80000007,
    EnterTableRecord = 80000011,
    EnterTablePlayers = 80000012,
    EnterTableState = 80000013,
    BarPlayerEntered = 80000014,
    BarLookerEntered = 80000015,
    BarPlayerLeft = 80000016,
    BarLookerLeft = 80000017,
    BarRandomTable = 80000018,
    BarUserlistRefresh = 80000019,
    BarTableChanged = 80000020,
    BarSilverChanged = 80000021,
    // UIE_INPUT_KEYPAD_DONE = 80000021 (panels/safebox/safe_box_services.h)
    BarMatchList = 80000022,
    BarMatchBegin = 80000025,
    // UIE_BAR_MATCH_CLOCK_STOP = 80000026, UIE_BAR_SIGNUP_COUNT = 80000028 (game_notify.h)
    BarMatchInfo = 80000030,
    BoardMatchResultClosed = 80000052,
    BoardMatchResultShown = 80000053,
    AdvertRefreshScores = 80000054,
    UserlistRefill = 80000055,
    UserlistClear = 80000056,
    // UIE_BAR_CHAT_TEXT = 80000057 (game_notify.h)
    // UIE_BAR_CHAT_LINE = 80000058 (game_notify.h)
    // UIE_BAR_CHAT_MESSAGE = 80000059, UIE_BAR_RANKING_PAGE = 80000060 (game_notify.h)
    // UIE_BAR_MEMBER_CHARM = 80000061 (game_notify.h)
    BroadcastValue = 80000062,
    // UIE_BOARD_HOOK = 80000063, UIE_USER_CHARACTER_CHANGED = 80000064, UIE_USER_MEMBER_CHANGED = 80000065 (game_notify.h)
    // UIE_BAR_LOTTERY_STATUS = 80000066 (game_notify.h)
    // UIE_LOTTERY_UPDATE = 80000067, UIE_LOTTERY_WIN = 80000068, UIE_LOTTERY_BROADCAST = 80000069 (game_notify.h)
    // UIE_BAR_SYSTEM_TEXT = 80000070 (game_notify.h)
    BarNoticeText = 80000071,
    // UIE_BAR_FACE_CLICK = 80000072, UIE_BAR_FACE_RIGHT_CLICK = 80000073 (box_events.h)
    BarSendButton = 80000074,
    BarSendChat = 80000075,
    BarQuickChatButton = 80000076,
    BarQuickPhrase = 80000077,
    InputOpenSafebox = 80000078,
    InputQuicksetDialog = 80000079,
    InputQuicksetPreset = 80000080,
    // UIE_INPUT_QUICKSET_AMOUNT = 80000081 (app_notices.h)
    BarClearChat = 80000082,
    BoardSettingsToggle = 80000083,
    BoardSettingsApplied = 80000084,
    // UIE_LIST_ROW_SELECTED = 80000101 (engine/widgets/labelled_object_holder.h)
    BoardIdleKick = 80000102,
    ResultShowSeat = 80000104,  // the result board shows a seat (p1: the chair)
    ChatFacesLostFocus = 80001000,
    BoardResultOk = 80001143,
    InputClickOutside = 80010000,
};

constexpr uint32_t Wire(UiEvent e) { return static_cast<uint32_t>(e); }
