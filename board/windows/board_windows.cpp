// The board's floating windows and small controls: the round result window, the game settings
// board, the turn clock's digits, the volume sliders and the window's attention request.
#include <cstring>
#include <memory>

#include "app/core/kwzp_app.h"
#include "board/kwzp_board.h"
#include "board/windows/result_board.h"
#include "board/windows/settings_board.h"
#include "engine/widgets/skin/clock_digits.h"
#include "engine/widgets/skin/slider.h"
#include "platform/heap.h"
#include "platform/window.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace {

// The round number in the match's table arrangement header.
constexpr size_t kMatchHeaderRoundAt = 224;

// The result window reads the players and the dealer through the board's application.
class BoardResultHost : public ResultBoardHost {
public:
    explicit BoardResultHost(CKwzpBoard* board) : m_board(board) {}
    int OwnChair() override {
        CGameApp* app = m_board->GetGameApp();
        return app ? app->GetMyChair() : 0;
    }
    int DealerChair() override {
        CKwzpGameData* gd = m_board->GetGameData();
        return gd ? gd->GetDealerChair() : -1;
    }
    std::string UserName(int chair) override {
        CGameApp* app = m_board->GetGameApp();
        return app ? app->GetUserNameAtChair(chair) : std::string();
    }
    std::string CharacterPicture(int chair) override {
        CGameApp* app = m_board->GetGameApp();
        GameUserRecord* user = app ? app->SeatRecord(chair) : nullptr;
        MainViewServices* view = app ? app->GetMainView() : nullptr;
        return user && view ? view->GetCharacterPicture(user->character, 2) : std::string();
    }

private:
    CKwzpBoard* m_board;
};

// The settings board stores into the application's GAMESET words; without the application (a board
// on its own) it keeps them here.
class BoardSettingsHost : public SettingsBoardHost {
public:
    explicit BoardSettingsHost(CKwzpBoard* board) : m_board(board) {}
    GameSettings& Options() override {
        CKwzpApp* app = App();
        return app ? app->Settings() : m_own;
    }
    bool SaveOptions() override {
        CKwzpApp* app = App();
        return app && app->SaveGameSettings();
    }
    void ResetVoiceDialect() override { m_board->Voices().ResetVoiceDialect(); }

private:
    CKwzpApp* App() { return dynamic_cast<CKwzpApp*>(m_board->GetGameApp()); }

    CKwzpBoard* m_board;
    GameSettings m_own;
};

template <class T>
T* AddWindow(CKwzpBoard* board, T* window) {
    board->AddChild(window);
    if (!window->IsAttached()) {
        delete window;
        return nullptr;
    }
    // Hidden until the board shows it.
    window->Deactivate();
    window->Refresh();
    return window;
}

}  // namespace

SceneEntity* CKwzpBoard::MakeResultBoard() {
    return AddWindow(this, new CKwzpResultBoard(std::make_unique<BoardResultHost>(this)));
}

SceneEntity* CKwzpBoard::MakeSettingsBoard() {
    return AddWindow(this, new CKwzpSettingsBoard(std::make_unique<BoardSettingsHost>(this)));
}

SceneEntity* CKwzpBoard::ResultWindow() {
    if (!m_resultBoard && GetObjectModule()) {
        m_resultBoard = MakeResultBoard();
        PlaceAtBoardCentre(m_resultBoard);
    }
    return m_resultBoard;
}

SceneEntity* CKwzpBoard::SettingsWindow() {
    if (!m_settingsBoard && GetObjectModule()) {
        m_settingsBoard = MakeSettingsBoard();
        PlaceAtBoardCentre(m_settingsBoard);
    }
    return m_settingsBoard;
}

void CKwzpBoard::ShowResult() {
    auto* window = dynamic_cast<CKwzpResultBoard*>(ResultWindow());
    CKwzpGameData* gd = GetGameData();
    if (!window || !gd) return;
    window->SetResult(gd->GetResultRecord(), kwzp_record::RESULT_BYTES);
    window->Activate();
    window->Refresh();
    // A win or ting board that the window covers would stick out of its edges; the window
    // names the winners itself.
    const double wl = window->GetX() - window->GetWidth() / 2, wt = window->GetY() - window->GetHeight() / 2;
    const double wr = wl + window->GetWidth(), wb = wt + window->GetHeight();
    for (SceneEntity* effect : m_seatEffects) {
        if (!effect || !effect->IsActive()) continue;
        const double el = effect->GetX() - effect->GetWidth() / 2, et = effect->GetY() - effect->GetHeight() / 2;
        if (el < wr && el + effect->GetWidth() > wl && et < wb && et + effect->GetHeight() > wt) {
            effect->Deactivate();
            effect->Refresh();
        }
    }
    // The round's tiles, animations and records were freed in many sizes; without this the C
    // library keeps their pages and the client grows a little every round.
    plat::ReleaseFreeHeapPages();
}

void CKwzpBoard::CreateClock() {
    if (!GetObjectModule()) return;
    Clock().SetClockHand(MakePicture("clock_hand_big"));
    auto* digits = new CMahjongNumberDisplay;
    AddChild(digits);
    if (!digits->IsAttached()) {
        delete digits;
        return;
    }
    digits->CreateDigits("digit_Clock_big", 2);
    // Five seconds show as 05.
    digits->SetZeroPad(1);
    digits->SetZ(10500.0);
    digits->Refresh();
    Clock().SetClockDigits(digits);
}

void CKwzpBoard::RefreshMatchRankingPage() {
    CGameApp* app = GetGameApp();
    if (!app || app->GetMatchName().empty()) return;
    if (SystemBarServices* bar = app->GetSystemBar()) bar->RefreshRankingPage();
}

int CKwzpBoard::KnockOutRound() {
    CGameApp* app = GetGameApp();
    if (!app) return 0;
    int32_t round = 0;
    std::memcpy(&round, reinterpret_cast<const uint8_t*>(&app->MatchHeader()) + kMatchHeaderRoundAt, sizeof round);
    return round;
}
