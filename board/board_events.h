// The board's own event codes: what its tiles, buttons, timers and windows send to it (what the
// application sends it: BoardCommand and UiEvent of app/core). The wire numbers are the values;
// `Wire` gives the number the engine's events carry.
#pragma once
#include <cstdint>

enum class BoardEvent : uint32_t {
    // The dice's pauses (p1: pairs thrown; p2: the throw's serial).
    DiceFirstPair = 80001105,
    DiceDone = 80001106,
    DealSeat = 80001107,
    DealDone = 80001108,
    TingPhase = 80001110,
    // The replacement draw after an own gang or flower.
    GangReplacement = 80001111,
    FlowerReplacement = 80001112,
    // Own tile clicks.
    OwnPengPick = 80001119,
    OwnGangPick = 80001120,
    OwnChiPick = 80001121,
    OwnDiscard = 80001122,
    OwnIdle = 80001126,
    // The control panel's buttons and sliders.
    ButtonStart = 80001127,
    ButtonCardView = 80001128,
    ButtonChi = 80001129,
    ButtonPeng = 80001130,
    ButtonGang = 80001131,
    ButtonHu = 80001132,
    ButtonGuo = 80001133,
    ButtonVolume = 80001134,
    ButtonMusicSwitch = 80001135,
    ButtonEffectSwitch = 80001136,
    ButtonSort = 80001138,
    ButtonAutoplay = 80001139,
    ButtonHideSkill = 80001140,
    ButtonShowSkill = 80001141,
    ButtonClose = 80001142,
    // 80001143, the result window's OK: UiEvent::BoardResultOk (app/core/ui_events.h).
    NextRound = 80001144,
    VolumePanelBlur = 80001149,
    MusicSlider = 80001150,
    EffectSlider = 80001151,
    // The clock's step, the control panel slid in / out (tucked away), the joker animation's end.
    ClockStep = 80001154,
    SkillSlidIn = 80001156,
    SkillSlidOut = 80001157,
    JokerShown = 80001163,
    // A press on the board outside its objects.
    PointerPress = 80000108,
    // The clock's one-second tick (a UI event code).
    ClockTick = 80000105,
    // This game's own commands.
    DrawnTileCheck = 80001158,  // the own drawn tile glided into place
    QrToggle = 80001166,
    QrClose = 80001167,
    QrSite = 80001168,
    ChangeTable = 80001169,
    CloseWarning10 = 80001170,
    CloseWarning5 = 80001171,
    CloseTimeout = 80001172,
    OpeningTingYes = 80001173,
    OpeningTingNo = 80001174,
    OpeningTingTimeOver = 80001175,
    DeclareTing = 80001177,
    DeclareCancel = 80001178,
    DeclareDiscardA = 80001179,
    DeclareDiscardB = 80001180,
    DeclareDance = 80001181,
    Koudajiang = 80001182,
    TuckPanel = 80001183,
    HandTypeClick = 80001184,
    SubsidyButton = 80001187,
    LotteryToggle = 80001188,
    LotteryPhoneOk = 80001189,
    LotteryDraw = 80001190,
    LotterySettled = 80001191,
    LotteryClose = 80001192,
    DeclareEffectEnd = 80001195,
};

constexpr uint32_t Wire(BoardEvent e) { return static_cast<uint32_t>(e); }
