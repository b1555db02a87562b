// The first two layers of the game data: CGameDataBase (the data accessors every layer offers)
// and CSeatGeometry, which maps chair numbers to the four places on screen and back.
// Screen positions: 3 = the user's own chair (bottom), 0 = own + 1, 1 = opposite, 2 = own - 1.
// A three-chair table leaves position 1 empty. The own chair comes from the application
// services; without services it is chair 0. Chair numbers passed in are 0 or more.
#pragma once
#include <cstdint>

#include "rules/gamedata/game_app_services.h"

class CGameDataBase {
public:
    CGameDataBase() = default;
    virtual ~CGameDataBase() = default;
    CGameDataBase(const CGameDataBase&) = delete;
    CGameDataBase& operator=(const CGameDataBase&) = delete;

    virtual int TestStatusBit1() = 0;
    virtual int GetAllHave4000() = 0;
    virtual int IsChairMarked(int chair) = 0;
    virtual int GetTableStatus() = 0;
    virtual void SetTableStatus(int value) = 0;
    virtual int GetRoundNumber() = 0;
    virtual int GetBaseSilver() = 0;
    virtual int GetBaseScore() = 0;
    virtual int GetCurrentChair() = 0;
    virtual int GetDealerChair() = 0;
    virtual int ClearTableSnapshot() = 0;
    virtual void SetCurrentChair(int chair) = 0;
    // Takes the bytes of a notification; answers the chair marked or -1.
    virtual int MarkChair(const uint8_t* record, size_t length) = 0;
    virtual void ResetBase();

    // Forced-exit requests the user sent in this game, and the tick (ms) of the last exit request
    // (0: none).
    int32_t GetExitRequestCount() const { return m_baseWords[0]; }
    uint32_t GetExitRequestTick() const { return static_cast<uint32_t>(m_baseWords[1]); }
    void CountExitRequest(uint32_t tick) {
        ++m_baseWords[0];
        m_baseWords[1] = static_cast<int32_t>(tick);
    }
    void ClearExitRequestTick() { m_baseWords[1] = 0; }

protected:
    int32_t m_baseWords[2] = {0, 0};
};

class CSeatGeometry : public CGameDataBase {
public:
    // services may be null (own chair 0, no sound); it is not owned.
    explicit CSeatGeometry(GameAppServices* services = nullptr) : m_services(services) {}

    // Outputs are left alone for a position outside 0..3.
    virtual void GetSidePositions(int position, int* a, int* b);
    virtual void GetOtherPositions(int position, int* a, int* b);
    // -1 for a position outside 0..3.
    virtual int ChairAtPosition(int position);
    virtual int PrevPosition(int position);
    virtual int NextPosition(int position);
    // (chair + 2) mod 4 whatever the chair count.
    virtual int OppositeChair(int chair);
    // -1 for a chair at none of the four places.
    virtual int PositionOfChair(int chair);
    // -1 when the chair count is below 1.
    virtual int DecrementChair(int chair);
    virtual int IncrementChair(int chair);
    virtual int PlaySound(const char* soundName, uint32_t flags);

    int GetChairCount() const { return m_chairCount; }
    void SetChairCount(int count) { m_chairCount = count; }
    int GetSecondCount() const { return m_secondCount; }
    void SetSecondCount(int count) { m_secondCount = count; }
    int GetGeometryMode() const { return m_geometryMode; }
    void SetGeometryMode(int mode) { m_geometryMode = mode; }
    GameAppServices* Services() const { return m_services; }
    void SetServices(GameAppServices* services) { m_services = services; }

protected:
    int OwnChair() const;

    int32_t m_chairCount = 4;
    int32_t m_secondCount = 4;
    int32_t m_geometryMode = 1;  // 2 doubles layout value E on a small screen
    GameAppServices* m_services = nullptr;
};
