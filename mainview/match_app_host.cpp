/*
 * Answers the match display's questions from the application's match blocks and passes its
 * requests on to the application, its connection or its main frame. Numbers are read and written
 * as little-endian 32-bit words at fixed byte offsets, with a bounds check against the block's
 * size. Nothing is cached here, so a value set through SetSecondsToStart or StoreMatchResult is
 * what the next read of the same word returns. Lookups that find no player or seat give false or
 * 0, and requests needing a connection do nothing without one.
 */
#include "mainview/match_app_host.h"

#include <cstdint>
#include <cstring>

#include "app/core/game_app.h"
#include "app/notifications/visit_data.h"
#include "app/requests/game_connection.h"
#include "platform/bytes.h"

namespace {

// Byte offsets inside the visit's match blocks.
constexpr size_t kStateSecondsToStart = 32;  // word 8
constexpr size_t kStateNextTarget = 36;      // word 9
constexpr size_t kStateSignedUp = 44;        // word 11
constexpr size_t kInfoFeeKind = 1232;
constexpr size_t kInfoFeeAmount = 1236;
constexpr size_t kHeaderRound = 224;
constexpr size_t kPlayerLevel = 96;
constexpr size_t kPlayerLevelScore = 100;
constexpr size_t kPlayerNextTarget = 264;
constexpr size_t kEntryRank = 12;

// Reads the word at a byte offset, or 0 when it would reach past the block. Offset 264, for
// example, needs a block of at least 268 bytes.
template <class T>
int32_t WordOf(const T& block, size_t at) {
    static_assert(sizeof(T) >= 4);
    return at + 4 <= sizeof(T) ? static_cast<int32_t>(plat::LoadLe32(reinterpret_cast<const uint8_t*>(&block) + at))
                               : 0;
}

// The writing counterpart: a word that does not fit inside the block is silently left out.
template <class T>
void SetWordOf(T& block, size_t at, int32_t value) {
    if (at + 4 <= sizeof(T)) plat::StoreLe32(reinterpret_cast<uint8_t*>(&block) + at, static_cast<uint32_t>(value));
}

}  // namespace

int AppMatchHost::GetSecondsToStart() { return WordOf(m_app->MatchState(), kStateSecondsToStart); }
void AppMatchHost::SetSecondsToStart(int seconds) { SetWordOf(m_app->MatchState(), kStateSecondsToStart, seconds); }
int AppMatchHost::GetSignedUpCount() { return WordOf(m_app->MatchState(), kStateSignedUp); }
int AppMatchHost::GetNextLevelTarget() { return WordOf(m_app->MatchState(), kStateNextTarget); }
int AppMatchHost::GetFeeKind() { return WordOf(m_app->Match(), kInfoFeeKind); }
int AppMatchHost::GetFeeAmount() { return WordOf(m_app->Match(), kInfoFeeAmount); }
std::string AppMatchHost::GetMatchPageBase() { return m_app->GetMatchText(); }
int AppMatchHost::GetRoundNumber() { return WordOf(m_app->MatchHeader(), kHeaderRound); }

// When the own player record is not found, both outputs keep the values they had.
bool AppMatchHost::GetOwnLevel(int* level, int* levelScore) {
    const GameMatchPlayerRecord* own = m_app->FindMatchPlayer(m_app->GetUserId());
    if (!own) return false;
    *level = WordOf(*own, kPlayerLevel);
    *levelScore = WordOf(*own, kPlayerLevelScore);
    return true;
}

int AppMatchHost::GetOwnCharacter() {
    const GameUserRecord* seat = m_app->SeatRecord(m_app->GetMyChair());
    return seat ? seat->character : 0;
}

// Packs a player record into a card of 160 bytes, which the caller must provide. An unknown player
// gives false and leaves the card untouched.
bool AppMatchHost::BuildMatchCard(int userId, uint8_t* card) {
    const GameMatchPlayerRecord* player = m_app->FindMatchPlayer(userId);
    if (!player) return false;
    const auto* r = reinterpret_cast<const uint8_t*>(player);
    // The copies below leave bytes 100 to 103 and 136 to 159 alone, so this is what makes them
    // zero.
    std::memset(card, 0, 160);
    std::memcpy(card, r, 20);
    // The two texts as zero-terminated texts of at most 31 and 15 characters.
    CopyFieldText(reinterpret_cast<char*>(card + 20), 32, player->name, sizeof player->name);
    CopyFieldText(reinterpret_cast<char*>(card + 52), 16, player->alias, sizeof player->alias);
    const struct {
        size_t to, from;
    } words[] = {{68, 96},   {72, 100},  {76, 264},  {80, 108},  {84, 112},  {88, 116},  {92, 120},  {96, 124},
                 {104, 184}, {108, 188}, {112, 192}, {116, 196}, {120, 200}, {124, 204}, {128, 208}, {132, 212}};
    // Each pair is destination and source offset. Sources 96, 100 and 264 are the level, level
    // score and next target that StoreMatchResult updates.
    for (const auto& w : words) std::memcpy(card + w.to, r + w.from, 4);
    return true;
}

void AppMatchHost::MatchRoundDone() {
    if (CGameConnection* connection = m_app->GetConnection()) {
        std::string unused;
        connection->MatchRoundDone(unused);
    }
}

void AppMatchHost::RequestPlayerUpdate(int userId) {
    if (CGameConnection* connection = m_app->GetConnection()) connection->RequestPlayerDetail(userId);
}

void AppMatchHost::EnterMatchAgain() { m_app->EnterMatchGame(); }
void AppMatchHost::SendSystemBarText(const Markup& markup) { m_app->SendSystemBarEvent(markup); }

void AppMatchHost::BringToFront() {
    if (GameFrameServices* frame = m_app->GetMainFrame()) frame->BringToFront();
}

void AppMatchHost::StoreMatchResult(const MatchResultValues& v) {
    GameRankingEntry& own = m_app->MatchRanking().entries[0];
    SetWordOf(own, kEntryRank, v.rank);
    SetWordOf(own, kEntryRank + 4, v.rankValue);
    // The ranking entry is written even if the player is unknown. The next target goes into the
    // player's record here, while GetNextLevelTarget reads the match state.
    if (GameMatchPlayerRecord* player = m_app->FindMatchPlayer(v.userId)) {
        SetWordOf(*player, kPlayerLevel, v.level);
        SetWordOf(*player, kPlayerLevelScore, v.levelScore);
        SetWordOf(*player, kPlayerNextTarget, v.nextTarget);
    }
}

void AppMatchHost::RefreshMatchRanking() {
    // An empty list is not sorted by the visit, but the lists still show it.
    if (m_app->MatchRanking().count <= 0)
        m_app->OnRankingSorted();
    else
        m_app->SortMatchRanking();
}
