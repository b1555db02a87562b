// The board's discard choice: the working tables filled from the tile objects on the table, then
// every standing own tile scored with the evaluator.
#include "app/core/game_app.h"
#include "rules/analysis/discard_evaluator.h"
#include "board/kwzp_board.h"

namespace {

// The kind index of a tile, 0 when it is outside the count tables.
int KindOf(CMahjongBoard& board, int tile) {
    // Index 0 doubles as the bucket for tiles without a usable kind, so callers can count without
    // a bounds check.
    if (!board.Tiles().ValidTile(tile)) return 0;
    const int k = board.Tiles().TileToIndex(tile);
    return k > 0 && k < discard_eval::kKinds ? k : 0;
}

}  // namespace

void CKwzpBoard::ReadAIWeights() {
    CGameApp* app = GetGameApp();
    m_aiWeights = app ? discard_eval::ReadWeights(app->GetAppIniPath()) : discard_eval::Weights{};
}

// Builds three tables (own candidates, unseen tiles per kind, own laid tiles per group of ten
// kinds), scores each candidate against them and returns the hand position that IndexOfMax picks.
int CKwzpBoard::ChooseDiscard() {
    using namespace discard_eval;
    constexpr int kOwnSeat = 3;
    int32_t candidates[kPositions];
    for (int32_t& c : candidates) c = -1;
    // Jokers and empty positions stay -1 and are never scored, so a joker is not weighed as a
    // discard.
    for (int p = 0; p < kStandingPositions; ++p) {
        const CKwzpCardLayer* t = m_handSlots[kOwnSeat][p];
        if (PresentStanding(t) && Tiles().ValidTile(t->m_tile) && !Tiles().IsJoker(t->m_tile))
            candidates[p] = t->m_tile;
    }

    const int handSlots = GetHandSlotCount() < kHandSlots ? GetHandSlotCount() : kHandSlots;
    int32_t visible[kKinds] = {};
    for (int chair = 0; chair < kSeats; ++chair) {
        const int seat = Seats().ChairToSeat(chair);
        if (!ValidSeat(seat)) continue;
        for (int k = 0; k < kDiscardSlots; ++k)
            if (const CKwzpCardLayer* t = Discards().DiscardSlotTile(seat, k); t && t->m_present && t->m_faceShown)
                ++visible[KindOf(*this, t->m_tile)];
        // Tiles no longer standing are counted for every valid seat, the own one included.
        for (int p = 0; p < handSlots; ++p) {
            const CKwzpCardLayer* t = m_handSlots[seat][p];
            if (t && t->m_present && !t->m_standing) ++visible[KindOf(*this, t->m_tile)];
        }
    }
    int32_t meldShapes[kShapes] = {};
    // The own laid tiles are already in visible from the loop above; here only the standing ones
    // are added, or they would count twice.
    for (int p = 0; p < handSlots; ++p) {
        const CKwzpCardLayer* t = m_handSlots[kOwnSeat][p];
        if (!t || !t->m_present) continue;
        const int k = KindOf(*this, t->m_tile);
        if (t->m_standing)
            ++visible[k];
        else if (k != 0)
            ++meldShapes[k / 10];
    }
    int32_t unseen[kKinds];
    // Four copies of each kind: with one discarded and two standing in the own hand, one is
    // unseen. Entry 0 is no real count, since it gathers the tiles without a kind.
    for (int k = 0; k < kKinds; ++k) unseen[k] = 4 - visible[k];

    int32_t scores[kPositions] = {};
    for (int p = 0; p < kStandingPositions; ++p)
        if (candidates[p] != -1) scores[p] = EvaluateDiscard(candidates, unseen, meldShapes, p);
    return IndexOfMax(scores, 0, kPositions);
}

int CKwzpBoard::EvaluateDiscard(const int32_t* candidates, const int32_t* unseen, const int32_t* meldShapes,
                                int position) {
    using namespace discard_eval;
    if (!candidates || !unseen || !meldShapes) return 0;
    int32_t kinds[kPositions];
    // An empty position keeps -1, distinct from the 0 that KindOf gives a tile without a kind.
    for (int p = 0; p < kPositions; ++p) kinds[p] = candidates[p] == -1 ? -1 : KindOf(*this, candidates[p]);
    return Score(m_aiWeights, kinds, unseen, meldShapes, position);
}
