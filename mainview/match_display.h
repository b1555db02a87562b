// The match display of the main view: the waiting picture with its animations and state boards,
// the sign-up and give-up buttons with the fee line, the countdown to the start, the knock-out
// round and tables-left lines, the match-begin and match-end animations, the system board, and
// the queue that hands the match end and the match result to the view one at a time. Built by
// the main view in match mode only; its entities are the view's children. UI thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/core/board_services.h"
#include "engine/kernel/entity_geometry.h"

class BitmapFontText;
class Button;
class CGameMainView;
class DeferredMessageQueue;
class MainViewHost;
class MatchHost;
class MatchResultDialog;
class PictureEntity;
class SceneEntity;
class SurfaceEntity;
struct ObjectEvent;

// The countdown line for s seconds (s < 0 counts as 0).
std::string MatchCountdownText(int seconds);
// The sign-up fee line: empty for an unknown kind.
std::string MatchFeeLine(int kind, int amount);
// The tables-left line; empty when no table is playing.
std::string MatchTablesLeftLine(int tables, int advancing);

// A skinned button of the match screens on the main view: the picture's frames, the command sent
// to the view, the touch and hit sounds; null when the view cannot take it.
Button* NewMatchButton(CGameMainView& view, const char* picture, uint32_t command);

class MatchDisplay {
public:
    MatchDisplay(CGameMainView& view, MainViewHost* host, MatchHost* match);
    ~MatchDisplay();
    MatchDisplay(const MatchDisplay&) = delete;
    MatchDisplay& operator=(const MatchDisplay&) = delete;

    // The widgets, in the order the view's creation ends with.
    void Create();
    // The widgets' places on the board's rectangle, at every layout of the view.
    void Place(const EntityRect& board);
    // The match events of the view's handler; false for any other event.
    bool HandleEvent(const ObjectEvent* ev);

    // ---- state boards and the enter-match answers ----
    void ShowBoard(MatchBoard board);
    void OnMatchInfoUpdated();
    void ShowSignUpSucceeded();
    void ShowWithdrawn();
    void SignUp();
    void GiveUp();
    void ShowWaitAnimation(int kind);
    void HideWaitPanel();
    void HideSignUpWidgets();

    // ---- phases ----
    void StartCountdown();
    void CountdownTick();
    void StopCountdown();
    void ShowWelcome();
    void ShowSystemBoard(const std::string& text, uint32_t colour, int size);
    void ShowEliminationRound();
    void ReportRoundDone();
    void ShowMatchBegin();
    void ShowTablesLeft(const uint8_t* record, uint32_t length);
    void PostMatchEnd(const uint8_t* payload, uint32_t length);
    void PostMatchResult(const uint8_t* payload, uint32_t length);
    void ShowMatchEndAnimation();

    // ---- for the view, its layers and tests ----
    PictureEntity* GetWaitAnimation() const { return m_waitAnim; }
    const std::string& GetWaitPicture() const { return m_waitPicture; }
    Button* GetSignUpButton() const { return m_signUp; }
    Button* GetGiveUpButton() const { return m_giveUp; }
    BitmapFontText* GetFeeText() const { return m_feeText; }
    BitmapFontText* GetCountdownText() const { return m_countdownText; }
    BitmapFontText* GetRoundText() const { return m_roundText; }
    BitmapFontText* GetTablesLeftText() const { return m_tablesLeftText; }
    const std::string& GetFeeLine() const { return m_feeLine; }
    const std::string& GetCountdownLine() const { return m_countdownLine; }
    const std::string& GetRoundLine() const { return m_roundLine; }
    const std::string& GetTablesLeftLine() const { return m_tablesLeftLine; }
    SurfaceEntity* GetSystemBoard() const { return m_systemBoard; }
    const std::string& GetSystemBoardText() const { return m_systemBoardText; }
    DeferredMessageQueue* GetQueue() const { return m_queue; }
    MatchResultDialog* GetResultDialog() const { return m_result.get(); }
    uint64_t GetCountdownAction() const { return m_countdownAction; }
    bool IsBeginRunning() const { return m_beginRunning; }
    int GetBoardCloseSeconds() const { return m_boardCloseSeconds; }

private:
    BitmapFontText* NewWordText(const char* word, const char* characters);
    void SetText(BitmapFontText* text, std::string* kept, const std::string& line);
    // The countdown above the waiting picture, or fitted onto the system board while that shows.
    void PlaceCountdown();
    // The match-end stamp off the system board's notice: just above the board, or below it where
    // the table has no room above.
    void KeepStampOffSystemBoard();
    // The system board's notice over the match result dialog and its dimming, above the dialog
    // where the table has room there.
    void KeepSystemBoardOverResult();
    void ShowPicture(const char* picture);
    void Hide(SceneEntity* e);
    void ShowSignUpBoard(const char* picture, int feeGap);
    // How far left of the centre the sign-up button stands so that it and its fee line beside it
    // are centred together (0 without a fee line).
    double SignUpShift() const;
    void LockButton(Button* button);
    Button* NewButton(const char* picture, uint32_t command);
    void BeginFade();
    void FinishBegin();

    CGameMainView& m_view;
    MainViewHost* m_host;
    MatchHost* m_match;
    PictureEntity* m_waitAnim = nullptr;
    std::string m_waitPicture;
    Button* m_signUp = nullptr;
    Button* m_giveUp = nullptr;
    BitmapFontText* m_feeText = nullptr;
    BitmapFontText* m_countdownText = nullptr;
    BitmapFontText* m_roundText = nullptr;
    BitmapFontText* m_tablesLeftText = nullptr;
    std::string m_feeLine, m_countdownLine, m_roundLine, m_tablesLeftLine;
    DeferredMessageQueue* m_queue = nullptr;
    SurfaceEntity* m_systemBoard = nullptr;
    std::string m_systemBoardText;
    int m_boardCloseSeconds = 15;
    int m_feeGap = 0;
    uint64_t m_countdownAction = 0;
    bool m_beginRunning = false;
    std::unique_ptr<MatchResultDialog> m_result;
};
