// CloseCountdown: the idle table's automatic close, a part the board owns. In rooms that close
// idle tables a player whose game has not started is warned after 50 and 55 seconds (chat lines)
// and leaves the game after 60; the start click, the round and leaving the table cancel it. Its
// steps are timers of the board whose events the board's dispatch hands here. UI thread only.
#pragma once
#include "platform/markup_text.h"
#include <array>
#include <cstdint>

class CKwzpBoard;

class CloseCountdown {
public:
    explicit CloseCountdown(CKwzpBoard& board) : m_board(board) {}
    CloseCountdown(const CloseCountdown&) = delete;
    CloseCountdown& operator=(const CloseCountdown&) = delete;

    // Starts it over (the room must close idle tables; otherwise a pending step is cancelled).
    void StartCloseCountdown();
    void OnCloseWarning10();
    void OnCloseWarning5();
    // Leaves the game (not once a game started or for a looker) and closes the window.
    void OnCloseTimeout();
    void CancelCountdownAction();
    // One step: the pending step cancelled, then (for a player whose game has not started) the
    // chat line, when given, and the next step after delayMs.
    bool ScheduleCloseStep(uint32_t delayMs, uint32_t next, MarkupFormat line);

    // The pending step's action id in two words ({-1, -1}: none).
    std::array<int32_t, 2> m_closeActions{-1, -1};

private:
    CKwzpBoard& m_board;
};
