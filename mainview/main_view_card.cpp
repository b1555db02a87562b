// The main view's part of the player card: its operations and UI events.
#include "app/notifications/visit_data.h"
#include "engine/core/surface_entity.h"
#include "mainview/game_main_view.h"
#include "mainview/player_card.h"
#include "app/core/ui_events.h"

PlayerCard* CGameMainView::GetPlayerCard() {
    // The first caller creates the card, so even a query such as IsSmallBoardShowing builds it.
    // m_card keeps ownership; callers only borrow the pointer.
    if (!m_card) m_card = std::make_shared<PlayerCard>(this, m_host);
    return m_card.get();
}

void CGameMainView::ShowPlayerInfo(int userId, int hideFlag) { GetPlayerCard()->ShowInfo(userId, hideFlag); }

void CGameMainView::ShowPlayerCard(const GameUserRecord& record) { GetPlayerCard()->Draw(record); }

void CGameMainView::ShowSmallPlayerBoard(int userId, int x, int y) { GetPlayerCard()->ShowAt(userId, x, y); }

bool CGameMainView::IsSmallBoardShowing(int userId) { return GetPlayerCard()->IsShowing(userId); }

void CGameMainView::RefreshPlayerCard() { GetPlayerCard()->Refresh(); }

void CGameMainView::OnRoundTableLaid() {
    // Tests m_card itself instead of calling GetPlayerCard, so laying the table does not create a
    // card.
    if (m_card) m_card->Redock();
}

int CGameMainView::GetPlayerCardUserId() {
    PlayerCard* card = GetPlayerCard();
    // The result is -1 while the card has no surface or its surface is inactive, even if an
    // earlier user id is still stored.
    return card->GetSurface() && card->GetSurface()->IsActive() ? card->GetUserId() : -1;
}

bool CGameMainView::HandleCardEvent(const ObjectEvent* ev) {
    if (!ev) return false;
    PlayerCard* card = GetPlayerCard();
    switch (ev->code) {
    case Wire(UiEvent::ViewPlayerHover):
        card->ShowInfoAt(static_cast<int>(ev->p1));
        return true;
    case Wire(UiEvent::ViewPlayerHoverEnd): {
        // The pointer moved from the name board onto the card: the card stays.
        const auto* s = reinterpret_cast<const InputState*>(ev->p2);
        // With no input state in p2 this test fails and the card fades out, unlike the leave case
        // below, where a null state keeps the card.
        if (s && card->GetSurface() && s->pointerObject == card->GetSurface()->GetId()) return true;
        card->FadeOut(static_cast<int>(ev->p1));
        return true;
    }
    case Wire(UiEvent::ViewCardEnter):
        card->FadeIn();
        return true;
    case Wire(UiEvent::ViewCardLeave): {
        // A pinned card ignores the leave, but the event still counts as handled.
        if (card->IsPinned()) return true;
        const auto* s = reinterpret_cast<const InputState*>(ev->p2);
        // The position is tested again because a leave event alone does not prove that the pointer
        // is outside the card; it fades only when the hit test fails.
        if (s && card->GetSurface() && !card->GetSurface()->HitTest(s->x, s->y)) card->FadeOut(card->GetUserId());
        return true;
    }
    case Wire(UiEvent::ViewCardClose):
        card->Close();
        return true;
    case Wire(UiEvent::ViewBuyCharacter):
        // No check is needed here: OpenClothesShop returns at once for a negative id.
        OpenClothesShop(card->GetClothesId());
        return true;
    default:
        return false;
    }
}
