// ClockView: the turn pointer in the middle of the table (a hand of eight directions; 2 x seat
// points at a seat, 6 at the own one) and the countdown of the current player, ticking once a
// second while shown. The operations are virtual so that a test can put a recording clock in the
// board's place. UI thread only.
#pragma once
#include <array>
#include <cstdint>

class CMahjongBoard;
class NumberText;
class PictureEntity;

class ClockView {
public:
    explicit ClockView(CMahjongBoard& board) : m_board(board) {}
    virtual ~ClockView() = default;
    ClockView(const ClockView&) = delete;
    ClockView& operator=(const ClockView&) = delete;

    virtual int GetClockSeconds();
    virtual void SetClockSeconds(int seconds);
    virtual void TickClock();
    // Where the hand points / is turning to.
    virtual int GetClockTarget();
    virtual void SetClockDirection(int direction);
    // Turns the hand in steps of 100 ms (through the board's step events).
    virtual void TurnClockHand(int from, int to);
    virtual void StepClockHand(int32_t* steps);
    virtual void LayoutClock();
    virtual void ShowClock();
    virtual void HideClock();

    // The hand and the digits, made with the board's controls (null until then).
    PictureEntity* ClockHand() const { return m_clockHand; }
    NumberText* ClockDigits() const { return m_clockDigits; }
    void SetClockHand(PictureEntity* hand) { m_clockHand = hand; }
    void SetClockDigits(NumberText* digits) { m_clockDigits = digits; }
    // A step event of the hand's turn: only this clock's own step list is ever posted, so an event
    // that carries another address steps nothing.
    void OnClockStepEvent(intptr_t list);
    // The countdown's tick stops (the digits stay as they are).
    void CancelTick();

protected:
    CMahjongBoard& m_board;

private:
    PictureEntity* m_clockHand = nullptr;
    NumberText* m_clockDigits = nullptr;
    uint64_t m_clockAction = 0;
    // The hand's steps (the step events carry the list's address).
    std::array<int32_t, 10> m_clockSteps{};
};
