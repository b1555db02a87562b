// What the match list needs of the application: the match ranking, the own match record, the
// match's name and clock word, and the actions behind its row menu. AppMatchListHost binds it to
// the running application; tests give a stand-in. UI thread only.
#pragma once
#include <cstdint>
#include <string>

struct GameMatchRanking;

class MatchListHost {
public:
    virtual ~MatchListHost() = default;

    // The ranking as the visit keeps it (sorted, own entry first); null when there is none.
    virtual const GameMatchRanking* GetRanking() = 0;
    virtual int GetUserId() = 0;
    // The rounds played before the round the header names (the round in play, else the last one
    // played); false without a match record.
    virtual bool GetOwnRound(int* round) = 0;
    // Negative (minus the seconds elapsed) when the match already ran when the client started.
    virtual int GetElapsedWord() = 0;
    virtual bool IsMatchStarted() = 0;
    virtual std::string GetMatchName() = 0;
    // The resource name of the user's own figure (size kind 2), empty when there is none.
    virtual std::string GetOwnPortrait() = 0;
    // The chair of a user, -1 when he has none.
    virtual int GetUserChair(int userId) = 0;
    virtual bool IsRandomTableRoom() = 0;

    // ---- actions ----
    virtual void RequestPlayer(int userId) = 0;
    // Sends the call and writes the call line; false when it was not sent.
    virtual bool CallPlayer(int userId, int chair) = 0;
    virtual bool CopyText(const std::string& text) = 0;
};
