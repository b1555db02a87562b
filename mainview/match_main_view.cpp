// The main view's match operations: the display is built in match mode only, and every operation
// does nothing without it (table mode).
#include <cstdlib>

#include "mainview/game_main_view.h"
#include "mainview/match_display.h"
#include "mainview/match_host.h"
#include "mainview/player_card.h"
#include "app/core/ui_events.h"

// The view owns the display but not the match host, which comes from m_host and is not deleted
// here. In table mode m_match is null and the delete does nothing.
CGameMainView::~CGameMainView() { delete m_match; }

void CGameMainView::CreateMatchDisplay() {
    // A second call keeps the existing display, so the widgets are not built twice.
    if (m_match || !m_host->IsMatchMode()) return;
    // A host that is already set is kept; m_host is asked only when there is none.
    if (!m_matchHost) m_matchHost = m_host->GetMatchHost();
    if (!m_matchHost) return;
    m_match = new MatchDisplay(*this, m_host, m_matchHost);
    m_match->Create();
    // Read after Create(), since the display's queue pointer starts out null.
    m_pMsgQueue = m_match->GetQueue();
}

// True means the event is used up. The hover is taken before the display sees it, with the user id
// in p1; without a display it returns false.
bool CGameMainView::HandleMatchEvent(const ObjectEvent* ev) {
    if (m_match && ev->code == Wire(UiEvent::ViewPlayerHover)) {
        ShowMatchPlayerCard(static_cast<int>(ev->p1));
        return true;
    }
    if (m_match) return m_match->HandleEvent(ev);
    // Reached only without a display. p1 holds a heap record that would leak if the event were
    // just dropped.
    if (ev->code == Wire(UiEvent::ViewShowMatchEnd) || ev->code == Wire(UiEvent::ViewShowMatchResult)) {
        // The record is still the receiver's to free.
        std::free(reinterpret_cast<void*>(ev->p1));
        return true;
    }
    return false;
}

void CGameMainView::OnMatchInfoUpdated() {
    if (m_match) m_match->OnMatchInfoUpdated();
}

void CGameMainView::ShowMatchBoard(MatchBoard board) {
    if (m_match) m_match->ShowBoard(board);
}

void CGameMainView::ShowSignUpSucceeded() {
    if (m_match) m_match->ShowSignUpSucceeded();
}

void CGameMainView::ShowWithdrawn() {
    // Given up on the way out: no board, and the match is not entered again.
    if (m_leaving || m_quittingMatch) return;
    if (m_match) m_match->ShowWithdrawn();
}

void CGameMainView::ShowEliminationRound() {
    if (m_match) m_match->ShowEliminationRound();
}

void CGameMainView::ShowMatchBegin(const uint8_t*, uint32_t) {
    if (m_match) m_match->ShowMatchBegin();
}

void CGameMainView::ShowTablesLeft(const uint8_t* payload, uint32_t length) {
    if (m_match) m_match->ShowTablesLeft(payload, length);
}

void CGameMainView::PostMatchEnd(const uint8_t* payload, uint32_t length) {
    if (m_match) m_match->PostMatchEnd(payload, length);
}

void CGameMainView::PostMatchResult(const uint8_t* payload, uint32_t length) {
    if (m_match) m_match->PostMatchResult(payload, length);
}

void CGameMainView::ShowSystemBoard(const Markup& text, uint32_t colour, int size) {
    if (m_match) m_match->ShowSystemBoard(text, colour, size);
}

void CGameMainView::HideMatchWaitPanel() {
    if (m_match) m_match->HideWaitPanel();
}

void CGameMainView::PlaceMatchWidgets(const EntityRect& board) {
    if (m_match) m_match->Place(board);
}

void CGameMainView::RequestCardUpdate() {
    // ForgetMatchUser sets the card's user id to -1, so a negative id sends no request; 0 still
    // counts as a user.
    const int userId = GetPlayerCardUserId();
    if (userId >= 0 && m_matchHost) m_matchHost->RequestPlayerUpdate(userId);
}

void CGameMainView::ShowMatchPlayerCard(int userId) {
    // In a random-table room a player who is not looking on gets only their own card; hovering
    // anyone else leaves the card untouched.
    if (m_host->IsRandomTableRoom() && !m_host->IsLookOn() && userId != m_host->GetUserId()) return;
    // Not initialised, so it may be read only after BuildMatchCard returns true. ReadMatchCard
    // needs at least 128 bytes, its last word starting at offset 124.
    uint8_t record[kMatchCardBytes];
    MatchCardValues card;
    // The card's place and visibility stay as they are.
    if (m_matchHost && m_matchHost->BuildMatchCard(userId, record) && ReadMatchCard(record, sizeof record, &card))
        GetPlayerCard()->DrawMatch(card);
    else
        GetPlayerCard()->ForgetMatchUser();
}

// Unlike the hover, this also docks and pins the card. A record under 128 bytes changes nothing.
void CGameMainView::RefreshPlayerPanels(const uint8_t* payload, uint32_t length) {
    if (PlayerCard* card = m_host->IsMatchMode() ? GetPlayerCard() : nullptr) card->ShowMatchRecord(payload, length);
}
