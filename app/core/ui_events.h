// The game frame's UI event codes (80000001 and up). A number means what its receiver makes of it,
// so the same code appears under several names, each with its receiver. The generic controls'
// codes are theirs (engine/widgets/skin/box_events.h, engine/widgets/labelled_object_holder.h).
#pragma once
#include <cstdint>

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
    ViewMatchBeginFade = 80000046,  // the view's own step: the begin animation has played once
    ViewPlayerHover = 80000047,
    ViewPlayerHoverEnd = 80000048,
    ViewCardEnter = 80000049,
    ViewCardLeave = 80000050,
    ViewCardClose = 80000051,
    ViewSettings = 80000085,
    ViewHelp = 80000086,
    ViewShop = 80000087,
    ViewClose = 80000088,
    ViewLeaveAndClose = 80000089,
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
    // A new table: the board clears the last table's round.
    BoardTableReset = 80000107,
    BoardEvent3 = 80000003,
    BoardAnswerLookon = 80000007,
    EnterTableRecord = 80000011,
    EnterTablePlayers = 80000012,
    EnterTableState = 80000013,
    // The table's comings and goings, to the board and the system bar (p1: the user's record).
    TablePlayerEntered = 80000014,
    TableLookerEntered = 80000015,
    TablePlayerLeft = 80000016,
    TableLookerLeft = 80000017,
    TableArranged = 80000018,  // a random table was assigned
    BarUserlistRefresh = 80000019,
    BarTableChanged = 80000020,
    BarSilverChanged = 80000021,
    // 80000021 to the input bar: SafeBoxEvent::InputKeypadDone (panels/safebox/safe_box_services.h)
    BarMatchList = 80000022,
    BarMatchBegin = 80000025,
    BarMatchClockStop = 80000026,
    BarSignupCount = 80000028,
    BarMatchInfo = 80000030,
    BoardMatchResultClosed = 80000052,
    BoardMatchResultShown = 80000053,  // the board hides its clock
    AdvertRefreshScores = 80000054,
    UserlistRefill = 80000055,
    UserlistClear = 80000056,
    // The notification handlers' events.
    BarChatText = 80000057,  // p1: a const Markup*
    BarChatLine = 80000058,
    BarChatMessage = 80000059,
    BarRankingPage = 80000060,
    BarMemberCharm = 80000061,
    BroadcastValue = 80000062,
    BoardHook = 80000063,
    UserCharacterChanged = 80000064,
    UserMemberChanged = 80000065,
    LotteryStatus = 80000066,  // to the bar and the board
    LotteryUpdate = 80000067,
    LotteryWin = 80000068,
    LotteryBroadcast = 80000069,
    SystemText = 80000070,  // to the bar and the board
    BarNoticeText = 80000071,
    // 80000072, 80000073 from the face page: FacePageEvent (engine/widgets/skin/box_events.h)
    BarSendButton = 80000074,
    BarSendChat = 80000075,
    BarQuickChatButton = 80000076,
    BarQuickPhrase = 80000077,
    InputOpenSafebox = 80000078,
    InputQuicksetDialog = 80000079,
    InputQuicksetPreset = 80000080,
    InputQuicksetAmount = 80000081,
    BarClearChat = 80000082,
    BoardSettingsToggle = 80000083,
    BoardSettingsApplied = 80000084,
    // 80000101 from a list row: ListEvent::RowSelected (engine/widgets/labelled_object_holder.h)
    BoardIdleKick = 80000102,   // the board's own timer: the start wait ran out
    ResultShowSeat = 80000104,  // the result board shows a seat (p1: the chair)
    ChatFacesLostFocus = 80001000,
    BoardResultOk = 80001143,
    InputClickOutside = 80010000,
};

constexpr uint32_t Wire(UiEvent e) { return static_cast<uint32_t>(e); }
