// The match list bar "MatchListBar": the side panel's upper part in match mode. It shows the
// match's name, the user's figure, his rank and the number of players still in, one status line
// (the number signed up before the start, then the match clock and the user's round) and the
// ranking list. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/visual_object.h"

class CMatchList;
class MatchListHost;
class NumberText;
class PictureEntity;
class SurfaceEntity;

// The bar's clock tick, to itself.
constexpr uint32_t UIE_MATCHLIST_TICK = 80000001;

// The clock line after `seconds` of match (with the round when the user has a match record).
std::string MatchClockLine(unsigned seconds, bool hasRound, int round);
std::string MatchSignUpLine(int count);

class CMatchListBar : public VisualObject {
public:
    explicit CMatchListBar(MatchListHost* host) : m_host(host) {}

    void OnCreate() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override { return OnMessage(ev); }
    virtual uint32_t OnMessage(const ObjectEvent* ev);

    // The side panel moves the bar, then sizes it: the pieces follow the new size.
    void SetSize(double w, double h) override;
    virtual void Layout();
    virtual void RebuildList();
    virtual void PlaceRankDigits();
    virtual void DrawMatchName();
    virtual void DrawOwnPortrait();
    virtual void StartClock();
    virtual void StopClock();
    virtual void ResumeClock();
    virtual void OnClockTick();
    virtual void ShowSignUpCount(int count);

    CMatchList* GetList() const { return m_pList; }
    NumberText* GetRankDigits() const { return m_pRankDigits; }
    NumberText* GetRestDigits() const { return m_pRestDigits; }
    PictureEntity* GetDivision() const { return m_pDivision; }
    SurfaceEntity* GetPortrait() const { return m_pPortrait; }
    SurfaceEntity* GetTitle() const { return m_pTitle; }
    SurfaceEntity* GetStatus() const { return m_pStatus; }
    uint64_t GetClockAction() const { return m_clockAction; }
    unsigned GetSeconds() const { return m_nSeconds; }
    const std::string& GetStatusLine() const { return m_statusLine; }
    int GetTitleFontSize() const { return m_titleFontSize; }

private:
    void DrawStatus(const std::string& line);
    void Show(SceneEntity* e, bool on);
    void CountDigits(NumberText* digits, int target);

    MatchListHost* m_host;
    CMatchList* m_pList = nullptr;
    NumberText* m_pRankDigits = nullptr;
    NumberText* m_pRestDigits = nullptr;
    PictureEntity* m_pDivision = nullptr;
    SurfaceEntity* m_pPortrait = nullptr;
    SurfaceEntity* m_pTitle = nullptr;
    SurfaceEntity* m_pStatus = nullptr;
    uint64_t m_clockAction = 0;
    unsigned m_nSeconds = 0;
    std::string m_statusLine;
    int m_titleFontSize = 0;
    bool m_built = false;
};
