#include "board/mahjong_board.h"

#include "app/core/game_app.h"
#include "board/tiles/card_layer.h"
#include "rules/gamedata/kwzp_game_data.h"

CMahjongBoard::CMahjongBoard() = default;

CGameApp* CMahjongBoard::GetGameApp() { return ::GetGameApp(); }

CKwzpGameData* CMahjongBoard::GetGameData() {
    CGameApp* app = GetGameApp();
    return app ? app->GetGameData() : nullptr;
}

int CMahjongBoard::MyChair() {
    CGameApp* app = GetGameApp();
    return app ? app->GetMyChair() : 0;
}

bool CMahjongBoard::IsLookOn() {
    CGameApp* app = GetGameApp();
    return app && app->IsLookOn();
}

int CMahjongBoard::JokerTile1() {
    CKwzpGameData* gd = GetGameData();
    return gd ? gd->GetJokerTile1() : -1;
}

int CMahjongBoard::JokerTile2() {
    CKwzpGameData* gd = GetGameData();
    return gd ? gd->GetJokerTile2() : -1;
}

CKwzpCardLayer* CMahjongBoard::HandTile(int seat, int slot) {
    return ValidSeat(seat) && slot >= 0 && slot < kHandSlots ? m_handSlots[seat][slot] : nullptr;
}

CKwzpCardLayer* CMahjongBoard::DiscardSlotTile(int seat, int slot) {
    return ValidSeat(seat) && slot >= 0 && slot < kDiscardSlots ? m_discards[seat][slot] : nullptr;
}

// ---- seats and chairs ----

void CMahjongBoard::GetNeighbourSeats(int seat, int* a, int* b) {
    static const int four[4][2] = {{1, 3}, {0, 2}, {1, 3}, {0, 2}};
    static const int three[4][2] = {{2, 3}, {0, 2}, {0, 3}, {0, 2}};
    *a = *b = -1;
    if (!ValidSeat(seat)) return;
    if (m_chairCount == 4) {
        *a = four[seat][0];
        *b = four[seat][1];
    } else if (m_chairCount == 3) {
        *a = three[seat][0];
        *b = three[seat][1];
    }
}

void CMahjongBoard::GetOtherOpponentSeats(int seat, int* a, int* b) {
    switch (seat) {
    case 0:
        *a = 2;
        *b = 1;
        break;
    case 1:
        *a = 0;
        *b = 2;
        break;
    case 2:
        *a = 0;
        *b = 1;
        break;
    default:
        return;
    }
    if (m_chairCount == 3 && *a == 1) {
        const int t = *a;
        *a = *b;
        *b = t;
    }
}

int CMahjongBoard::NextChair(int chair) { return m_chairCount > 0 ? (chair + 1) % m_chairCount : -1; }
int CMahjongBoard::PrevChair(int chair) { return m_chairCount > 0 ? (chair + m_chairCount - 1) % m_chairCount : -1; }
int CMahjongBoard::OppositeChair(int chair) { return (chair + 2) % 4; }

int CMahjongBoard::ChairToSeat(int chair) {
    const int my = MyChair();
    if (chair == my) return 3;
    if (chair == NextChair(my)) return 0;
    if (chair == PrevChair(my)) return 2;
    if (chair == OppositeChair(my)) return 1;
    return -1;
}

int CMahjongBoard::SeatToChair(int seat) {
    const int my = MyChair();
    switch (seat) {
    case 3:
        return my;
    case 0:
        return NextChair(my);
    case 1:
        return OppositeChair(my);
    case 2:
        return PrevChair(my);
    default:
        return -1;
    }
}

int CMahjongBoard::NextSeat(int seat) {
    if (m_chairCount == 3 && seat == 0) return 2;
    return (seat + 1) % 4;
}

int CMahjongBoard::PrevSeat(int seat) {
    if (m_chairCount == 3 && seat == 2) return 0;
    return (seat + 3) % 4;
}

int CMahjongBoard::OppositeSeat(int seat) { return (seat + 2) % 4; }

void CMahjongBoard::SetMetrics(int, int) {
    const EntityRect r = GetBoardRect();
    m_tier = TierForView(GetViewWidth(), r.right - r.left, r.bottom - r.top);
    const int32_t* m = TierMetrics(m_tier);
    for (int i = 0; i < kMetricCount; ++i) m_metrics[i] = m[i];
}

void CMahjongBoard::OnTimedCommand(const ObjectEvent* ev) {
    if (!ev) return;
    switch (ev->code) {
    case EVT_DEAL_SEAT:
        ShowDealtSeat(static_cast<int>(ev->p1));
        break;
    case EVT_CLOCK_STEP:
        // Only the board's own step list is ever posted.
        if (reinterpret_cast<int32_t*>(ev->p1) == m_clockSteps.data()) StepClockHand(m_clockSteps.data());
        break;
    case EVT_SKILL_SLID_IN:
        SwapSkillButtons(0);
        break;
    case EVT_SKILL_SLID_OUT:
        SwapSkillButtons(1);
        break;
    case 80001160:
        OnSortTrailEnded();
        break;
    case 80001161:
        OnSortBarArrived();
        break;
    default:
        OnHudEvent(ev);
        break;
    }
}

// ---- the pool ----

void CMahjongBoard::CreateTileObjects() {
    for (int i = 0; i < kTilePoolSize; ++i) {
        if (m_tilePool[i]) continue;
        if (!GetObjectModule()) return;  // not in a scene: the engine would own none of them
        auto* t = new CKwzpCardLayer(this);
        AddChild(t);
        if (!t->GetObjectModule()) {
            // Not in a scene: the board cannot hand it to the engine, so it keeps none.
            delete t;
            return;
        }
        m_tilePool[i] = t;
        t->Reset();
        t->Deactivate();
        t->Refresh();
    }
}

CKwzpCardLayer* CMahjongBoard::TakeFreeTile() {
    for (CKwzpCardLayer* t : m_tilePool)
        if (t && t->m_place == PLACE_FREE) return t;
    return nullptr;
}

int CMahjongBoard::CountTilesInUse() {
    int n = 0;
    for (CKwzpCardLayer* t : m_tilePool)
        if (t && t->m_place != PLACE_FREE) ++n;
    return n;
}

void CMahjongBoard::ApplyTile(CKwzpCardLayer* t) {
    if (t) t->Apply();
}

void CMahjongBoard::ReturnToPool(CKwzpCardLayer* t) {
    if (!t) return;
    t->Reset();
    t->Apply();
}
