// BoardSubsidy: the table's subsidy, a part the board owns: the configuration and claim requests,
// the silver check against the activity's limit, the subsidy button's visibility and the
// automatic check that the worker hands to the UI thread once a round's result has marked it
// pending. The board forwards the application's subsidy calls here. UI thread only.
#pragma once
#include <cstdint>
#include <memory>

#include "board/windows/subsidy_worker.h"

class CKwzpBoard;

class BoardSubsidy {
public:
    explicit BoardSubsidy(CKwzpBoard& board) : m_board(board) {}
    BoardSubsidy(const BoardSubsidy&) = delete;
    BoardSubsidy& operator=(const BoardSubsidy&) = delete;

    bool IsAutoSubsidyCheck();
    // -1 the activity is closed or the reply failed, -2 the player's silver (with the safe box)
    // is enough, 0 a claim may go.
    int CheckDibao(const uint8_t* config);
    void GetDibaoConfig(int activityId);
    void TakeDibao(int activityId, int destination);
    void AutoClaimDibao();
    // The worker's call on the UI thread: the automatic check unless a game is in progress.
    void OnSubsidyCheckDue();
    // Starts the worker (not for a looking-on user); 0 when it could not start.
    int StartDibaoThread();
    // A round's result marks the automatic check pending (not for a looking-on user).
    void MarkSubsidyCheckDue();
    // The table record's subsidy activity id (-1: the table has none).
    int SubsidyActivityId();
    // Shows (when the user plays) or hides the subsidy button.
    void ShowSubsidyButton(int show);

    // The configuration's limit and daily times, for the offer's text.
    int32_t m_subsidyLimit = 0;
    int32_t m_subsidyTimes = 0;
    std::unique_ptr<SubsidyWorker> m_subsidyWorker;

private:
    CKwzpBoard& m_board;
};
