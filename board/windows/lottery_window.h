// LotteryWindow: the table's lottery, a part the board owns: the corner button with its
// animation, the window with the player's credit against the cost of a draw, the draw and its
// result, and the server's lottery notices. Its pictures and buttons are the board's children
// (the engine owns them; referenced here, null: not made) and their clicks reach the board's
// dispatch, which hands them here. UI thread only.
#pragma once
#include <cstdint>
#include <string>

class Button;
class CKwzpBoard;
class CKwzpInputBoxBkg;
class NumberText;
class PictureEntity;
class SceneEntity;
class SurfaceEntity;

class LotteryWindow {
public:
    explicit LotteryWindow(CKwzpBoard& board) : m_board(board) {}
    LotteryWindow(const LotteryWindow&) = delete;
    LotteryWindow& operator=(const LotteryWindow&) = delete;

    // Makes the button and the window (hidden) with the board's other controls.
    void CreateLotteryPanel();
    // The button at the board's bottom-left corner, the window at the board's centre.
    void LayoutLottery();
    void ShowLotteryWindow();
    void HideLotteryWindow();
    bool IsLotteryWindowShown();
    // The button without (show false: hidden) or with its animation while a draw is possible.
    void ShowLotteryButton(bool show = false);
    // The button shown (not while a game runs), animated while `affordable` draws are left.
    void UpdateLotteryButton(int affordable);
    void HideLotteryButton();
    // The server's notices: the lottery open or closed, its figures (two layouts) and a draw's
    // result. Short records change nothing.
    void OnLotteryState(const uint8_t* payload, uint32_t length);
    void OnLotteryInfo(const uint8_t* payload, uint32_t length);
    void OnLotteryInfoEx(const uint8_t* payload, uint32_t length);
    void OnLotteryResult(const uint8_t* payload, uint32_t length);
    void ApplyLotteryFigures(int32_t allowed, int32_t cost, int32_t credit, int32_t used);
    // The player's buttons: the draw, the draw's result settled (possible: another draw is), the
    // phone number typed and sent.
    void OnLotteryDraw();
    void OnLotteryDrawSettled(intptr_t possible);
    void OnLotteryPhoneChanged(const std::string& text);
    void OnLotteryPhoneOk();
    // The counters, in wide arithmetic (the figures come from the server).
    int32_t LotteryDrawsLeft() const;
    int32_t LotteryAvailable() const;
    bool LotteryDrawPossible() const;
    int32_t LotteryAffordableDraws() const;

    int32_t m_lotteryOpen = 0;
    int32_t m_lotteryUsed = 0;
    int32_t m_lotteryCredit = 0;
    int32_t m_lotteryCost = 0;
    int32_t m_lotteryMaxDraws = 0;
    int32_t m_lotteryResultDelay = 3;
    SceneEntity* m_lotteryWindow = nullptr;
    Button* m_lotteryButton = nullptr;
    PictureEntity* m_lotteryButtonAnim = nullptr;
    PictureEntity* m_lotterySilverPanel = nullptr;
    NumberText* m_lotterySilverPrize = nullptr;
    PictureEntity* m_lotteryPhonePanel = nullptr;
    CKwzpInputBoxBkg* m_lotteryPhoneBox = nullptr;
    NumberText* m_lotteryPhonePrize = nullptr;
    Button* m_lotteryPhoneOk = nullptr;
    Button* m_lotteryDrawButton = nullptr;
    PictureEntity* m_lotteryBoxAnim = nullptr;
    NumberText* m_lotteryCreditDigits = nullptr;
    PictureEntity* m_lotterySlash = nullptr;
    NumberText* m_lotteryCostDigits = nullptr;
    NumberText* m_lotteryDrawsLeftDigits = nullptr;
    PictureEntity* m_lotteryPrompt = nullptr;
    PictureEntity* m_lotteryTitle = nullptr;
    Button* m_lotteryCloseButton = nullptr;
    SurfaceEntity* m_lotteryWaitText = nullptr;

private:
    NumberText* MakeLotteryNumber(const char* font);
    SceneEntity* MakeLotteryWindow(int* fullHeight);
    double PhonePanelY(double y, double B);

    CKwzpBoard& m_board;
};
