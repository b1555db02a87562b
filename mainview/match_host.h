// What the match display needs of the application beyond the main view's own host: the match
// state block's words, the hall's fee, the own match record, and the few requests only a match
// makes. AppMatchHost binds it to the running application; tests may give a stand-in.
// UI thread only.
#pragma once
#include "platform/markup_text.h"
#include <cstdint>
#include <string>

// The values a match result writes back into the visit.
struct MatchResultValues {
    int userId = 0;
    int rank = 0;
    int rankValue = 0;
    int level = 0;
    int levelScore = 0;
    int nextTarget = 0;
};

class MatchHost {
public:
    virtual ~MatchHost() = default;

    // ---- the match state block ----
    virtual int GetSecondsToStart() = 0;
    virtual void SetSecondsToStart(int seconds) = 0;
    virtual int GetSignedUpCount() = 0;
    // The 段位分 the own next level needs.
    virtual int GetNextLevelTarget() = 0;
    // ---- the hall's match block ----
    // 1 silver (两), 2 通宝.
    virtual int GetFeeKind() = 0;
    virtual int GetFeeAmount() = 0;
    // The match's page address: the base of the award and exchange pages.
    virtual std::string GetMatchPageBase() = 0;
    // ---- the arrangement and the own record ----
    virtual int GetRoundNumber() = 0;
    // The own match record's level and 段位分; false when there is none.
    virtual bool GetOwnLevel(int* level, int* levelScore) = 0;
    virtual int GetOwnCharacter() = 0;
    // The player card's record (160 bytes) built from the user's match record; false without one.
    virtual bool BuildMatchCard(int userId, uint8_t* card) = 0;

    // ---- actions ----
    virtual void MatchRoundDone() = 0;
    virtual void RequestPlayerUpdate(int userId) = 0;
    // The enter-match request again; its answer comes back through the main view.
    virtual void EnterMatchAgain() = 0;
    // A markup line for the chat pane.
    virtual void SendSystemBarText(const Markup& markup) = 0;
    virtual void BringToFront() {}
    // Writes rank and value into the own ranking entry and the level values into the player's
    // match record (when there is one).
    virtual void StoreMatchResult(const MatchResultValues& values) = 0;
    // Sorts the ranking again and has the lists show it.
    virtual void RefreshMatchRanking() = 0;
};
