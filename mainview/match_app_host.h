// The match display's host in the running client: the visit's match blocks and the requests
// through the application.
#pragma once
#include "mainview/match_host.h"

class CGameApp;

class AppMatchHost : public MatchHost {
public:
    // The application is held as a plain pointer, not owned. It must not be null and must outlive
    // this host, since the methods go through it on each call.
    explicit AppMatchHost(CGameApp* app) : m_app(app) {}

    int GetSecondsToStart() override;
    void SetSecondsToStart(int seconds) override;
    int GetSignedUpCount() override;
    int GetNextLevelTarget() override;
    int GetFeeKind() override;
    int GetFeeAmount() override;
    std::string GetMatchPageBase() override;
    int GetRoundNumber() override;
    bool GetOwnLevel(int* level, int* levelScore) override;
    int GetOwnCharacter() override;
    // The card must have room for 160 bytes. It is filled only when the user's match record is
    // found; otherwise the result is false.
    bool BuildMatchCard(int userId, uint8_t* card) override;
    void MatchRoundDone() override;
    void RequestPlayerUpdate(int userId) override;
    void EnterMatchAgain() override;
    void SendSystemBarText(const Markup& markup) override;
    void BringToFront() override;
    void StoreMatchResult(const MatchResultValues& values) override;
    void RefreshMatchRanking() override;

private:
    CGameApp* m_app;
};
