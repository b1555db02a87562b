/*
 * Holds the mahjong layer's replaceable parts and passes work on to them. Derived boards install
 * their own parts through the setters, while timed events come back through one dispatcher that
 * hands each code to the part concerned. Game data, own chair and the look-on and replay states
 * are read from the application on each call, with a neutral answer when there is none.
 */
#include "board/mahjong_board.h"

#include "app/core/game_app.h"
#include "board/model/seat_map.h"
#include "board/view/card_layer.h"
#include "rules/gamedata/kwzp_game_data.h"

CMahjongBoard::CMahjongBoard(CGameApp* app) : CGameBoard(app), m_requests(std::make_unique<BoardRequests>(*this)) {}

// Passing null keeps the current part. A successful set destroys the old one, so a pointer or
// reference to it must not be kept across the call; the other setters work the same way.
void CMahjongBoard::SetClock(std::unique_ptr<ClockView> clock) {
    if (clock) m_clock = std::move(clock);
}

void CMahjongBoard::SetClaimRow(std::unique_ptr<ClaimRowView> row) {
    if (row) m_claimRow = std::move(row);
}

void CMahjongBoard::SetSound(std::unique_ptr<BoardSound> sound) {
    if (sound) m_sound = std::move(sound);
}

void CMahjongBoard::SetRequests(std::unique_ptr<BoardRequests> requests) {
    if (requests) m_requests = std::move(requests);
}

CGameApp* CMahjongBoard::GetGameApp() { return BoardApp(); }

CKwzpGameData* CMahjongBoard::GetGameData() {
    CGameApp* app = GetGameApp();
    return app ? app->GetGameData() : nullptr;
}

int CMahjongBoard::MyChair() {
    CGameApp* app = GetGameApp();
    // Without an application the answer is 0, which is also a real chair number, so 0 alone does
    // not prove that the user is seated.
    return app ? app->GetMyChair() : 0;
}

bool CMahjongBoard::IsLookOn() {
    CGameApp* app = GetGameApp();
    return app && app->IsLookOn();
}

bool CMahjongBoard::IsReplay() {
    CGameApp* app = GetGameApp();
    return app && app->IsReplayMode();
}

void CMahjongBoard::OnTimedCommand(const ObjectEvent* ev) {
    if (!ev) return;
    switch (ev->code) {
    case Wire(BoardEvent::DealSeat):
        Hand().ShowDealtSeat(static_cast<int>(ev->p1));
        break;
    case Wire(BoardEvent::ClockStep):
        // Only the board's own step list is ever posted.
        Clock().OnClockStepEvent(ev->p1);
        break;
    case Wire(BoardEvent::SkillSlidIn):
        SkillPanel().SwapSkillButtons(0);
        break;
    case Wire(BoardEvent::SkillSlidOut):
        SkillPanel().SwapSkillButtons(1);
        break;
    case 80001160:
        HandSort().OnSortTrailEnded();
        break;
    case 80001161:
        HandSort().OnSortBarArrived();
        break;
    default:
        // Codes not listed above all end up with the dice part, so a new timed event needs its own
        // case to reach another part.
        Dice().OnHudEvent(ev);
        break;
    }
}

// ---- the pool ----

void CMahjongBoard::CreateTileObjects() { m_tilePool.Fill(this); }

CKwzpCardLayer* CMahjongBoard::TakeFreeTile() { return m_tilePool.TakeFree(); }

void CMahjongBoard::ApplyTile(CKwzpCardLayer* t) {
    if (t) t->Apply();
}

void CMahjongBoard::ReturnToPool(CKwzpCardLayer* t) { TilePool::Return(t); }
