// What the safe box, its dialogs, the keypad and the input bar's silver operations ask of the
// application: the four safe-box requests, the wait text, the own silver, the files and the
// message boxes. AppSafeBoxServices (app_safe_box_services.h) is the running client's; tests give
// their own. UI thread only.
#pragma once
#include "platform/markup_text.h"
#include <cstdint>
#include <string>

#include "engine/core/object_event.h"
#include "app/core/ui_events.h"
#include "app/requests/game_requests.h"

class SceneObject;

// ---- UI events of the safe-box family ----
enum class SafeBoxEvent : uint32_t {
    OpenTake = 80000002,
    OpenDeposit = 80000003,
    Close = 80000004,
    Refresh = 80000005,
    DepositDoneOk = 80000006,
    SaveConfirm = 80000007,
    SaveClose = 80000008,
    SaveDeposit = 80000009,
    TakeConfirm = 80000010,
    TakeClose = 80000011,
    TakeWithProof = 80000012,
    KeypadOk = 80000015,
    KeypadClose = 80000016,
    KeypadDigit = 80000017,
    KeypadBackspace = 80000018,
    SetDepositSave = 80000019,
    SetDepositClose = 80000020,
    InputKeypadDone = 80000021,
};
constexpr uint32_t Wire(SafeBoxEvent e) { return static_cast<uint32_t>(e); }

// Result code of the protection-password query: the user has none.
constexpr uint32_t RC_NO_PROTECT_PASSWORD = 60000;
// Result code of a deposit whose amount the server lowered (the request hands the allowed one back).
constexpr uint32_t RC_DEPOSIT_LOWERED = 60092;

// Depths of the family.
constexpr double kSafeBoxDepth = 89900.0;
constexpr double kTakeDialogDepth = 89960.0;
constexpr double kDepositDialogDepth = 89970.0;
constexpr double kKeyPadDepth = 89980.0;
constexpr double kQuickSetDepth = 89990.0;

constexpr const char* kOutcomeFace = "ovf打牌";
constexpr int kOutcomeSeconds = 10;
constexpr int kOutcomeStyle = 0x30;

// A take refused for the protection password (wrong, or locked after wrong ones), not for the
// silver: its box offers no recharge.
inline bool IsPasswordRefusal(uint32_t result) { return result == RC_INVALID_PARAM || result == RC_PROTECT_PWD_LOCKED; }

class SafeBoxServices {
public:
    virtual ~SafeBoxServices() = default;

    // ---- requests (the connection's answers: 1 success, 0 failure with the text in error) ----
    virtual int OpenSafeBox(std::string& error, uint32_t out[8]) = 0;
    virtual int QueryProtectPassword(std::string& error, uint32_t out[6], uint32_t& result) = 0;
    // result: the server's result code (0 when nothing was sent).
    virtual int TakeSilver(std::string& error, int amount, uint32_t proof, uint32_t& result) = 0;
    virtual int SaveSilver(std::string& error, int& amount, uint32_t& result) = 0;
    virtual void ShowWaitText(const std::string& text, int show) = 0;

    // ---- the visit ----
    // The silver of the own seat's record.
    virtual int GetOwnSilver() = 0;
    virtual bool CanTransferSilver() = 0;
    virtual std::string GetGameTitle() = 0;
    // The per-user file of the presets ([FIXDEPOSIT]).
    virtual std::string GetUserDataFile() = 0;
    // The file of the transfer histories ([DEPOSIT] "Save" and "Take").
    virtual std::string GetDepositHistoryFile() = 0;
    virtual std::string GetPayUrl() = 0;
    virtual void OpenUrlInHall(const std::string& url) = 0;

    // A message box over the table: the system's (gameBox false) or this game's, whose second
    // button recharges. Actions are copied; null for none. The default builds the box under parent.
    virtual void ShowMessageBox(SceneObject* parent, const Markup& text, const ObjectEvent* ok,
                                const ObjectEvent* cancel, int seconds, int style, const char* face, bool gameBox);
};
