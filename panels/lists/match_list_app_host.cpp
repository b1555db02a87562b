#include "panels/lists/match_list_app_host.h"

#include "app/core/game_app.h"
#include "app/notifications/visit_data.h"
#include "app/requests/game_connection.h"
#include "platform/bytes.h"

namespace {

// The seconds-to-start word turns negative once the match runs: minus the seconds elapsed.
constexpr size_t kStateSecondsToStart = 32;

}  // namespace

const GameMatchRanking* AppMatchListHost::GetRanking() { return &m_app->MatchRanking(); }
int AppMatchListHost::GetUserId() { return m_app->GetUserId(); }

bool AppMatchListHost::GetOwnRound(int* round) {
    const GameMatchPlayerRecord* own = m_app->FindMatchPlayer(m_app->GetUserId());
    if (!own) return false;
    // The header names the round in play (an arrangement seats the player for one); after a
    // result the round just played, whose result is read then: a match's last round is followed
    // by none.
    const bool inPlay = m_app->IsGameStarted() != 0;
    *round = inPlay || own->played <= 0 ? own->played : own->played - 1;
    return true;
}

int AppMatchListHost::GetElapsedWord() {
    const auto* state = reinterpret_cast<const uint8_t*>(&m_app->MatchState());
    return static_cast<int32_t>(plat::LoadLe32(state + kStateSecondsToStart));
}

bool AppMatchListHost::IsMatchStarted() { return m_app->IsMatchStarted() != 0; }
std::string AppMatchListHost::GetMatchName() { return m_app->GetMatchName(); }

std::string AppMatchListHost::GetOwnPortrait() {
    const GameUserRecord* seat = m_app->SeatRecord(m_app->GetMyChair());
    return m_users.GetCharacterPicture(seat ? seat->character : 0, 2);
}

int AppMatchListHost::GetUserChair(int userId) { return m_app->GetUserChair(userId); }
bool AppMatchListHost::IsRandomTableRoom() { return m_app->IsRandomTableRoom() != 0; }

void AppMatchListHost::RequestPlayer(int userId) {
    if (CGameConnection* connection = m_app->GetConnection()) connection->RequestPlayerDetail(userId);
}

bool AppMatchListHost::CallPlayer(int userId, int chair) { return m_users.CallPlayer(userId, chair); }
bool AppMatchListHost::CopyText(const std::string& text) { return m_users.CopyText(text); }
