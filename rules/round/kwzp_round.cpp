// KwzpRoundDriver: a round's requests carried to this game's table in the table's order.
#include "rules/round/kwzp_round.h"

#include <algorithm>

#include "rules/tiles/claim_tests.h"
#include "rules/gamedata/kwzp_game_data.h"

using namespace mahjong_record;

namespace {
// Kind word of a gang request. A concealed gang leaves it 0, so MakeGang can tell it from an added
// one, and a hu that robs the gang carries the same value in REQ_ROBBED_KIND.
constexpr int ROBBED_EXPOSED = 1, ROBBED_ADDED = 2;
}  // namespace

// Answers 0 while a round is running, otherwise the table's own answer. The driver's phase and the
// last result are replaced only after ROUND_STARTED, so a refused start leaves the driver in IDLE
// or ENDED and Start can be called again.
int KwzpRoundDriver::Start(const RoundStartValues& values) {
    if (m_phase != RoundPhase::IDLE && m_phase != RoundPhase::ENDED) return 0;
    // The next dealer of the last result takes the seat; the round state starts afresh.
    if (m_played && !m_result.empty()) m_table.SetupSeats(m_result.data(), int(m_result.size()));
    int chair = -1;
    const int answer = m_table.StartRound(&chair, values);
    if (answer != ROUND_STARTED) return answer;
    m_played = true;
    // The round information every chair is sent at the start; building it also settles whether
    // this round plays the one-suit rule (the table's hu tests read that).
    int32_t info[kwzp_record::ROUND_INFO_WORDS];
    // The words in info are not read afterwards; the call is made for what it settles inside the
    // table.
    m_table.BuildRoundInfo(info, kwzp_record::ROUND_INFO_WORDS);
    m_result.clear();
    m_resultChair = -1;
    m_refused = 0;
    // The first turn has no drawn tile on record, so SelfDrawnTile falls back to the chair's first
    // hand tile.
    m_drawn = -1;
    m_windowTile = m_windowChair = -1;
    std::fill(std::begin(m_pending), std::end(m_pending), 0);
    m_phase = RoundPhase::OWN_TURN;
    return answer;
}

// Outside the two windows the answer is 0 whatever m_pending holds. Inside one, a chair's word
// drops to 0 once its answer is accepted, so it cannot answer twice.
int KwzpRoundDriver::PendingOptions(int chair) const {
    if (chair < 0 || chair >= KWZP_CHAIRS) return 0;
    if (m_phase != RoundPhase::CLAIM_WINDOW && m_phase != RoundPhase::ROB_WINDOW) return 0;
    return m_pending[chair];
}

// ---------------------------------------------------------------- own turn

int KwzpRoundDriver::SelfDrawnTile(int chair) {
    // The remembered draw counts only while the wall still shows it in this chair's hand. After a
    // peng, a chi or the deal m_drawn is -1, and the first hand tile stands in so that the hu
    // request still names a tile the chair holds.
    if (m_drawn >= 0 && m_table.WallTileIs(m_drawn, chair, TILE_IN_HAND)) return m_drawn;
    return m_table.GetFirstHandTile(chair);
}

// Builds the same request as DeclareSelfDrawnHu but stops at validation, so asking carries out no
// hu. Source equal to chair marks the tile as the chair's own.
int KwzpRoundDriver::CanDeclareSelfDrawnHu(int chair) {
    if (m_phase != RoundPhase::OWN_TURN || chair != CurrentChair()) return 0;
    int32_t request[REQ_WORDS] = {};
    request[REQ_CHAIR] = chair;
    request[REQ_SOURCE] = chair;
    request[REQ_TILE] = SelfDrawnTile(chair);
    request[REQ_HU_KIND] = int32_t(HU_MODE_SELF_DRAWN);
    return m_table.ValidateHuRequest(request, REQ_WORDS) ? 1 : 0;
}

int KwzpRoundDriver::Discard(int chair, int tile) {
    if (m_phase != RoundPhase::OWN_TURN || chair != CurrentChair() || !m_table.HoldsTile(chair, tile)) return Refuse();
    // Unused slots must be -1, because 0 is a real tile id.
    int32_t tiles[DISCARD_SLOTS];
    std::fill(tiles, tiles + DISCARD_SLOTS, -1);
    tiles[0] = tile;
    if (!m_table.DiscardTiles(chair, tiles, DISCARD_SLOTS)) return Refuse();
    // With no claim on offer the window resolves inside this call, so on return the phase may
    // already be the next chair's turn or the end of the round.
    OpenClaimWindow(chair, tile);
    return 1;
}

int KwzpRoundDriver::DeclareSelfDrawnHu(int chair) {
    if (m_phase != RoundPhase::OWN_TURN || chair != CurrentChair()) return Refuse();
    int32_t request[REQ_WORDS] = {};
    request[REQ_CHAIR] = chair;
    request[REQ_SOURCE] = chair;
    request[REQ_TILE] = SelfDrawnTile(chair);
    request[REQ_HU_KIND] = int32_t(HU_MODE_SELF_DRAWN);
    // The order matters: Hu runs only on a request that passed validation. The chair is passed as
    // its own loser, which is how a self-drawn win reaches RecordHu and PayHu.
    if (!m_table.ValidateHuRequest(request, REQ_WORDS) || Hu(request, chair) <= 0) return Refuse();
    AfterHu();
    return 1;
}

// Lists one tile for each kind the chair can gang now, in hand order: four of a kind in hand, or a
// tile matching one of its pengs. With four equal tiles the first is listed and the other three
// are skipped through outKinds. Any other chair or phase gets an empty list.
std::vector<int32_t> KwzpRoundDriver::GangTiles(int chair) {
    std::vector<int32_t> out;
    if (m_phase != RoundPhase::OWN_TURN || chair != CurrentChair()) return out;
    const TileCounts* counts = m_table.HandCounts(chair);
    const uint32_t flags = m_table.GetRuleFlags();
    // Kinds as IsSameKind compares them, the pengs' worked out once rather than for every tile.
    int32_t pengKinds[32], outKinds[32];
    int pengs = 0, found = 0;
    const std::vector<TableMeld>& pengMelds = m_table.Melds(chair, MELDS_PENG);
    const bool fewPengs = pengMelds.size() <= 32;  // more only from corrupt state: asked in full
    if (fewPengs)
        for (const TableMeld& m : pengMelds) pengKinds[pengs++] = ::TileToIndex(m.tiles[0], flags);
    // Most turns hold no four of a kind and no peng: no gang, and no walk of the wall.
    if (fewPengs && pengs == 0 && (!counts || std::find(counts->begin(), counts->end(), 4) == counts->end()))
        return out;
    // outKinds is as long as this array and each hand tile adds at most one kind to it, so it
    // cannot overflow.
    int32_t hand[32];
    const int held = m_table.ListHandTiles(chair, hand, 32);
    const auto among = [](const int32_t* kinds, int n, int32_t kind) {
        return std::find(kinds, kinds + n, kind) != kinds + n;
    };
    for (int k = 0; k < held; ++k) {
        const int32_t tile = hand[k];
        if (tile < 0) continue;
        // Without pengs or earlier finds the kind is needed only for a find.
        const bool needKind = pengs || found;
        // The placeholder 0 is harmless: it is used only while both lists are empty, and a search
        // of an empty list finds nothing.
        const int32_t kind = needKind ? ::TileToIndex(tile, flags) : 0;
        if (among(outKinds, found, kind)) continue;
        int32_t own[3];
        // This index addresses the hand counts, while kind above comes from the free function and
        // serves to compare tiles. The two must not be swapped. The cheap count test also spares
        // FindClaimTiles its own walk of the hand for most tiles.
        const int index = m_table.TileToIndex(tile);
        const bool concealed = counts && index > 0 && index < TILE_COUNTS_SIZE && (*counts)[size_t(index)] == 4;
        if ((concealed && FindClaimTiles(chair, CLAIM_GANG, tile, own)) ||
            (fewPengs ? among(pengKinds, pengs, kind) : m_table.HasPengOfTile(chair, tile) != 0)) {
            out.push_back(tile);
            outKinds[found++] = needKind ? kind : ::TileToIndex(tile, flags);
        }
    }
    return out;
}

// The added gang is tried first, so a tile matching one of the chair's pengs does not reach the
// concealed branch. An answer of 1 means the request was accepted, not that the gang is laid: it
// may still be waiting in the robbing window.
int KwzpRoundDriver::DeclareGang(int chair, int tile) {
    if (m_phase != RoundPhase::OWN_TURN || chair != CurrentChair()) return Refuse();
    int32_t request[REQ_WORDS] = {};
    request[REQ_CHAIR] = chair;
    request[REQ_SOURCE] = chair;
    request[REQ_TILE] = tile;
    if (m_table.HasPengOfTile(chair, tile)) {
        // An added gang: the peng's three tiles.
        const auto& pengs = m_table.Melds(chair, MELDS_PENG);
        const auto it = std::find_if(pengs.begin(), pengs.end(),
                                     [&](const TableMeld& m) { return m_table.IsSameKind(m.tiles[0], tile); });
        if (it == pengs.end()) return Refuse();
        // For an added gang the hand-tile words carry the three tiles already laid in the peng;
        // the fourth is REQ_TILE.
        std::copy(it->tiles, it->tiles + 3, request + REQ_HAND_TILES);
        request[REQ_GANG_KIND] = ROBBED_ADDED;
        if (!m_table.ValidateAddedGangRequest(request, REQ_WORDS)) return Refuse();
        if (m_table.GetRuleFlags() & RULE_FLAG_ROB_ADDED_GANG) {
            m_table.RecordPendingGang(request, REQ_WORDS);
            int32_t robbers[REQ_WORDS] = {};
            // Both tests are needed. The robbing window is closed from TryAnswer, so opening it
            // with no chair left to answer would stall the round. Words 4 to 7 of robbers hold the
            // claim bits of chairs 0 to 3.
            if (m_table.FindRobbers(request, REQ_WORDS, robbers, REQ_WORDS) > 0 && AnyRobber(robbers)) {
                std::copy(request, request + REQ_WORDS, m_gangRequest);
                m_windowTile = tile;
                m_windowChair = chair;
                for (int c = 0; c < KWZP_CHAIRS; ++c) {
                    m_pending[c] = (robbers[4 + c] & CLAIM_HU) && m_table.m_outKind[c] == OUT_PLAYING ? CLAIM_HU : 0;
                    m_answers[c] = ClaimAnswer{};
                }
                // The gang now waits in m_gangRequest until ResolveRobbing either gives the tile
                // to a robber or passes the request to MakeGang.
                m_phase = RoundPhase::ROB_WINDOW;
                return 1;
            }
        }
        MakeGang(request);
        return 1;
    }
    // A concealed gang: three more tiles of the kind in hand.
    int32_t own[3];
    if (!FindClaimTiles(chair, CLAIM_GANG, tile, own)) return Refuse();
    std::copy(own, own + 3, request + REQ_HAND_TILES);
    if (!m_table.ValidateConcealedGangRequest(request, REQ_WORDS)) return Refuse();
    MakeGang(request);
    return 1;
}

// The gang on the table, then the replacement draw from the tail.
void KwzpRoundDriver::MakeGang(const int32_t* request) {
    // The source is tested first: a source other than the maker means a claimed discard, hence an
    // exposed gang. Added and concealed gangs both name the maker as source and differ only in the
    // kind word.
    const int chair = request[REQ_CHAIR];
    if (request[REQ_SOURCE] != chair)
        m_table.ExecuteExposedGang(request, REQ_WORDS);
    else if (request[REQ_GANG_KIND] == ROBBED_ADDED)
        m_table.ExecuteAddedGang(request, REQ_WORDS);
    else
        m_table.ExecuteConcealedGang(request, REQ_WORDS);
    ReplacementDraw(chair);
}

void KwzpRoundDriver::ReplacementDraw(int chair) {
    m_windowTile = m_windowChair = -1;
    // DrawFromTail answers the tile itself, unlike DrawFromHead in NextDraw, which answers a wall
    // position. A negative answer leaves no replacement tile and ends the round.
    const int tile = m_table.DrawFromTail(chair);
    if (tile < 0) {
        EndRound();
        return;
    }
    m_drawn = tile;
    m_phase = RoundPhase::OWN_TURN;
}

void KwzpRoundDriver::NextDraw() {
    m_windowTile = m_windowChair = -1;
    // This method passes no turn; it draws for whichever chair the table names as current. After a
    // discard that is already the next chair, because OpenClaimWindow moved the turn.
    const int chair = CurrentChair();
    const int position = m_table.IsWallExhausted(chair) ? -1 : m_table.DrawFromHead(chair);
    if (position < 0) {
        EndRound();
        return;
    }
    m_table.EnterOwnTurn();
    // The head draw gave a position, so the tile id is looked up before SelfDrawnTile can use it.
    m_drawn = m_table.GetWallTile(position);
    m_phase = RoundPhase::OWN_TURN;
}

// ---------------------------------------------------------------- claim and robbing windows

// The turn passes to the next chair while the window is open: it draws when nobody claims, and
// a chi is its claim.
void KwzpRoundDriver::OpenClaimWindow(int discarder, int tile) {
    m_table.EnterClaimWindow();
    m_table.PassTurnToNext();
    m_drawn = -1;
    m_windowTile = tile;
    m_windowChair = discarder;
    bool any = false;
    for (int c = 0; c < KWZP_CHAIRS; ++c) {
        m_answers[c] = ClaimAnswer{};
        // The discarder gets no options, and neither does a chair the table already marks as
        // answered.
        m_pending[c] = c != discarder && !m_table.m_answered[c] ? m_table.ClaimOptionsOf(c) : 0;
        any = any || m_pending[c] != 0;
    }
    // The phase must be set before ResolveClaims, which moves it on to the next state; setting it
    // afterwards would reopen a window already settled.
    m_phase = RoundPhase::CLAIM_WINDOW;
    if (!any) ResolveClaims();
}

// Picks the hand tiles that complete a claim on tile: three for a gang, two for a peng or chi. Any
// other kind, hu included, answers 0. On failure out holds three times -1, and a partial set is
// not handed out.
int KwzpRoundDriver::FindClaimTiles(int chair, int kind, int tile, int32_t out[3]) {
    std::fill(out, out + 3, -1);
    const int need = kind == CLAIM_GANG ? 3 : (kind == CLAIM_PENG || kind == CLAIM_CHI) ? 2 : 0;
    if (need == 0 || !m_table.HandCounts(chair)) return 0;
    int32_t hand[32];
    m_table.ListHandTiles(chair, hand, 32);
    // The tile itself is none of the chair's own (a concealed gang's fourth is in the hand).
    std::replace(hand, hand + 32, int32_t(tile), int32_t(-1));
    const int j1 = m_table.JokerTile1(), j2 = m_table.JokerTile2();
    const uint32_t flags = m_table.GetRuleFlags();
    int32_t found[32];
    const int allowed = kind == CLAIM_PENG   ? CanPeng(hand, 32, tile, j1, j2, flags, found)
                        : kind == CLAIM_GANG ? CanExposedGang(hand, 32, tile, j1, j2, flags, found)
                                             : CanChi(hand, 32, tile, j1, j2, flags, found, 2);
    // The test's yes is not enough by itself: each needed slot must also hold a real tile. For a
    // peng, found {12, -1} is refused.
    if (!allowed || std::any_of(found, found + need, [](int32_t t) { return t < 0; })) return 0;
    std::copy(found, found + need, out);
    return 1;
}

// A robber that already won does not rob again (the table refuses its hu).
bool KwzpRoundDriver::AnyRobber(const int32_t* robbers) const {
    for (int c = 0; c < KWZP_CHAIRS; ++c)
        if ((robbers[4 + c] & CLAIM_HU) && m_table.m_outKind[c] == OUT_PLAYING) return true;
    return false;
}

// Answer sends a failed attempt through Refuse(), while PlayForChair calls TryAnswer directly, so
// its trial hu does not take that path.
int KwzpRoundDriver::Answer(int chair, const ClaimAnswer& answer) { return TryAnswer(chair, answer) ? 1 : Refuse(); }

// A refused answer leaves m_pending and m_answers as they were, so the chair may answer again. An
// accepted one may settle the whole window before the call returns.
int KwzpRoundDriver::TryAnswer(int chair, const ClaimAnswer& answer) {
    if ((m_phase != RoundPhase::CLAIM_WINDOW && m_phase != RoundPhase::ROB_WINDOW) || chair < 0 ||
        chair >= KWZP_CHAIRS || m_pending[chair] == 0)
        return 0;
    const int kind = answer.kind;
    // The kind must equal exactly one claim constant. A mask joining two of them matches none of
    // the four comparisons and is refused, even if the chair was offered both.
    if (kind != CLAIM_PASS) {
        // One kind the chair was offered, and a request the table accepts.
        if ((kind != CLAIM_PENG && kind != CLAIM_GANG && kind != CLAIM_CHI && kind != CLAIM_HU) ||
            !(m_pending[chair] & kind))
            return 0;
        int32_t request[REQ_WORDS] = {};
        request[REQ_CHAIR] = chair;
        request[REQ_SOURCE] = m_windowChair;
        request[REQ_TILE] = m_windowTile;
        bool valid = false;
        if (kind == CLAIM_HU) {
            // In the robbing window the hu is on a tile of the pending gang, so both the mode and
            // the robbed kind differ from a hu on a plain discard.
            request[REQ_HU_KIND] = int32_t(m_phase == RoundPhase::ROB_WINDOW ? HU_MODE_OTHERS_TILE : HU_MODE_1);
            request[REQ_ROBBED_KIND] = m_phase == RoundPhase::ROB_WINDOW ? m_gangRequest[REQ_GANG_KIND] : 0;
            valid = m_table.ValidateHuRequest(request, REQ_WORDS) != 0;
        } else {
            std::copy(answer.tiles, answer.tiles + 3, request + REQ_HAND_TILES);
            if (kind == CLAIM_PENG) valid = m_table.ValidatePengRequest(request, REQ_WORDS);
            if (kind == CLAIM_CHI) valid = m_table.ValidateChiRequest(request, REQ_WORDS);
            if (kind == CLAIM_GANG) {
                request[REQ_GANG_KIND] = ROBBED_EXPOSED;
                valid = m_table.ValidateExposedGangRequest(request, REQ_WORDS);
            }
        }
        if (!valid) return 0;
        m_answers[chair] = answer;
        m_table.m_answered[chair] = 1;
    } else if (m_phase == RoundPhase::CLAIM_WINDOW) {
        // A pass is reported to the table only for a discard; in the robbing window it just clears
        // the chair's pending options.
        m_table.PassClaim(chair, 0);
    }
    m_pending[chair] = 0;
    // The window waits for each chair with options, even when the strongest claim is already in.
    // The resolve step may fill m_pending again for a robbing window, so nothing after it may rely
    // on the old values.
    if (std::all_of(std::begin(m_pending), std::end(m_pending), [](int p) { return p == 0; })) {
        if (m_phase == RoundPhase::CLAIM_WINDOW)
            ResolveClaims();
        else
            ResolveRobbing();
    }
    return 1;
}

// The claims in priority order: the best one is carried out; hu claims all win when the rules
// allow several winners.
void KwzpRoundDriver::ResolveClaims() {
    const int from = m_windowChair, tile = m_windowTile;
    int best = -1, bestPriority = 0;
    for (int c = 0; c < KWZP_CHAIRS; ++c) {
        if (m_answers[c].kind == CLAIM_PASS) continue;
        const int p = m_table.GetClaimPriority(c, from, m_answers[c].kind);
        // Only a strictly higher priority replaces the best, so a tie stays with the lower chair
        // number and a priority of 0 is not chosen.
        if (p > bestPriority) best = c, bestPriority = p;
    }
    if (best < 0) {
        NextDraw();
        return;
    }
    const ClaimAnswer& a = m_answers[best];
    int32_t request[REQ_WORDS] = {};
    request[REQ_CHAIR] = best;
    request[REQ_SOURCE] = from;
    request[REQ_TILE] = tile;
    if (a.kind == CLAIM_HU) {
        request[REQ_HU_KIND] = int32_t(HU_MODE_1);
        int winners[KWZP_CHAIRS], won = 0;
        // The best claimant's hu goes first, then the others in seat order with only the chair
        // word changed. Recording waits until all are carried out, because the first RecordHu
        // gives every winner on the tile its order.
        if (ExecuteHu(request) > 0) winners[won++] = best;
        if (m_table.GetRuleFlags() & RULE_FLAG_MULTIPLE_WINNERS)
            for (int c = 0; c < KWZP_CHAIRS; ++c) {
                if (c == best || m_answers[c].kind != CLAIM_HU) continue;
                request[REQ_CHAIR] = c;
                if (ExecuteHu(request) > 0) winners[won++] = c;
            }
        for (int k = 0; k < won; ++k) RecordWinner(from, winners[k], tile);
        if (won > 0) {
            AfterHu();
            return;
        }
        // Reached when the table carried out none of the hu claims. Play goes on as if nobody had
        // claimed; a peng, gang or chi answered in the same window is not tried.
        NextDraw();
        return;
    }
    // The tiles are copied before a robbing window can clear m_answers, which a refers to.
    std::copy(a.tiles, a.tiles + 3, request + REQ_HAND_TILES);
    request[REQ_PASSED_UNTIL] = best;
    if (a.kind == CLAIM_PENG) {
        m_table.ExecutePeng(request, REQ_WORDS);
    } else if (a.kind == CLAIM_CHI) {
        m_table.ExecuteChi(request, REQ_WORDS);
    } else {
        request[REQ_GANG_KIND] = ROBBED_EXPOSED;
        if (m_table.GetRuleFlags() & RULE_FLAG_ROB_EXPOSED_GANG) {
            m_table.RecordPendingGang(request, REQ_WORDS);
            int32_t robbers[REQ_WORDS] = {};
            if (m_table.FindRobbers(request, REQ_WORDS, robbers, REQ_WORDS) > 0 && AnyRobber(robbers)) {
                // The window stays on the discard: the robbed tile is still the discarder's.
                std::copy(request, request + REQ_WORDS, m_gangRequest);
                for (int c = 0; c < KWZP_CHAIRS; ++c) {
                    m_pending[c] = (robbers[4 + c] & CLAIM_HU) && m_table.m_outKind[c] == OUT_PLAYING ? CLAIM_HU : 0;
                    m_answers[c] = ClaimAnswer{};
                }
                m_phase = RoundPhase::ROB_WINDOW;
                return;
            }
        }
        MakeGang(request);
        return;
    }
    // The claimer must now discard without drawing, so no drawn tile is kept. No turn is set here:
    // the table must already name the claimer as current after ExecutePeng or ExecuteChi.
    m_drawn = -1;
    m_windowTile = m_windowChair = -1;
    m_phase = RoundPhase::OWN_TURN;
}

void KwzpRoundDriver::ResolveRobbing() {
    // Priority and payment are reckoned from the gang's maker, while the hu request names the
    // tile's source. If chair 0 discards, chair 2 gangs and chair 3 robs, the source is 0 but the
    // loser passed to RecordWinner is 2.
    const int maker = m_gangRequest[REQ_CHAIR];
    int best = -1, bestPriority = 0;
    for (int c = 0; c < KWZP_CHAIRS; ++c) {
        if (m_answers[c].kind != CLAIM_HU) continue;
        const int p = m_table.GetClaimPriority(c, maker, CLAIM_HU);
        if (p > bestPriority) best = c, bestPriority = p;
    }
    int winners[KWZP_CHAIRS], won = 0;
    for (int c = 0; c < KWZP_CHAIRS && best >= 0; ++c) {
        if (m_answers[c].kind != CLAIM_HU) continue;
        // Without the multiple-winners rule only the best robber's hu is carried out; with it, all
        // hu answers are tried in seat order.
        if (c != best && !(m_table.GetRuleFlags() & RULE_FLAG_MULTIPLE_WINNERS)) continue;
        int32_t request[REQ_WORDS] = {};
        request[REQ_CHAIR] = c;
        request[REQ_SOURCE] = m_gangRequest[REQ_SOURCE];  // the discarder, or the maker of an added gang
        request[REQ_TILE] = m_gangRequest[REQ_TILE];
        request[REQ_HU_KIND] = int32_t(HU_MODE_OTHERS_TILE);
        request[REQ_ROBBED_KIND] = m_gangRequest[REQ_GANG_KIND];
        if (ExecuteHu(request) > 0) winners[won++] = c;
    }
    for (int k = 0; k < won; ++k) RecordWinner(maker, winners[k], m_gangRequest[REQ_TILE]);
    if (won > 0) {
        AfterHu();
        return;
    }
    // Everybody passed, or the table accepted no hu, so the gang that was held back is laid now
    // and its maker draws the replacement.
    MakeGang(m_gangRequest);
}

// One hu carried out, recorded and paid; answers the table's answer.
int KwzpRoundDriver::Hu(int32_t* request, int loser) {
    const int answer = ExecuteHu(request);
    if (answer > 0) RecordWinner(loser, request[REQ_CHAIR], request[REQ_TILE]);
    return answer;
}

int KwzpRoundDriver::ExecuteHu(int32_t* request) {
    // Kept apart from RecordWinner so that several hus on one tile can be carried out before any
    // is recorded. The tile is taken only after a positive answer, and that answer is passed on.
    const int answer = m_table.ExecuteHu(request, REQ_WORDS);
    if (answer > 0) m_table.TakeClaimedDiscard(request, REQ_WORDS, answer);
    return answer;
}

// Every winner on the tile gets its hu order in the walk from the loser (the first call), then
// the winner is paid.
void KwzpRoundDriver::RecordWinner(int loser, int winner, int tile) {
    m_table.RecordHu(loser, winner, tile);
    m_table.PayHu(winner, loser, 0);
}

void KwzpRoundDriver::AfterHu() {
    // Play goes on while at least two chairs are still in. With four chairs, one going out leaves
    // three and NextDraw follows; when one is left the round ends.
    int playing = 0;
    for (int c = 0; c < m_table.GetChairCount() && c < KWZP_CHAIRS; ++c) playing += m_table.m_outKind[c] == OUT_PLAYING;
    if (playing <= 1) {
        EndRound();
        return;
    }
    NextDraw();
}

// ---------------------------------------------------------------- round end

void KwzpRoundDriver::EndRound() {
    CKwzpTable& t = m_table;
    // Comes here when a draw fails or too few chairs are left playing. OUT_TING_AT_DRAW does not
    // count as a win, so a round with only such chairs out is settled as a draw with the dealer as
    // result chair.
    const int dealer = t.GetDealer();
    bool won = false;
    for (int c = 0; c < KWZP_CHAIRS; ++c)
        won = won || (t.m_outKind[c] != OUT_PLAYING && t.m_outKind[c] != OUT_TING_AT_DRAW);
    int chair = dealer;
    if (won) {
        // The round is decided by the dealer when it won, else by the first winner.
        const bool dealerWon = dealer >= 0 && dealer < KWZP_CHAIRS && t.m_huOrder[dealer] != 0;
        if (!dealerWon)
            for (int c = 0; c < KWZP_CHAIRS; ++c)
                if (t.m_huOrder[c] == 1) chair = c;
        // With dealer 0 and hu orders {0, 2, 1, 0} the dealer has not won, so chair 2, the first
        // winner, is passed. Had the dealer any order, even a late one, it would stay the deciding
        // chair.
        t.ComputeResultFlags(chair);
    } else {
        t.SetResultDraw(0);
    }
    // The size comes in bytes and the record is held in words: 2276 bytes make 569. The record is
    // kept after the round because the next Start seats the players from it.
    m_result.assign(size_t(t.GetResultRecordSize() / 4), 0);
    t.BuildResult(m_result.data(), 0, chair);
    // The result window shows the next round's base silver from the record.
    t.FillNextBaseSilver(m_result.data());
    m_resultChair = chair;
    t.RemoveStatus(TABLE_STATUS_OWN_TURN | TABLE_STATUS_CLAIM_WINDOW | TABLE_STATUS_PLAYING);
    std::fill(std::begin(m_pending), std::end(m_pending), 0);
    m_windowTile = m_windowChair = -1;
    m_drawn = -1;
    m_phase = RoundPhase::ENDED;
}

// ---------------------------------------------------------------- playing for a chair

int KwzpRoundDriver::PlayForChair(int chair) {
    // Stands in for a missing player or one whose choice was refused. It takes a hu when it can,
    // otherwise discards or passes; it does not claim or declare gangs. 0 means it could not act.
    if (m_phase == RoundPhase::OWN_TURN && chair == CurrentChair()) {
        // Asking first keeps an ordinary turn without a hu from going through Refuse().
        if (CanDeclareSelfDrawnHu(chair) && DeclareSelfDrawnHu(chair)) return 1;
        int32_t request[DISCARD_WORDS] = {};
        request[REQ_CHAIR] = chair;
        if (!m_table.MakeAutoDiscard(request, DISCARD_WORDS)) return 0;
        return Discard(chair, request[DISCARD_TILES]);
    }
    if (PendingOptions(chair) == 0) return 0;
    ClaimAnswer hu;
    hu.kind = CLAIM_HU;
    // If the hu is refused the chair's options are still pending, so the pass below can still be
    // given.
    if ((m_pending[chair] & CLAIM_HU) && TryAnswer(chair, hu)) return 1;
    return TryAnswer(chair, ClaimAnswer{});
}

// Runs the round one turn or one claim answer per step. It answers m_refused once the round is
// over or was not started, and -1 when the step limit runs out first or an empty seat cannot be
// played. A null entry in players is played by PlayForChair.
int KwzpRoundDriver::Play(KwzpSeatPlayer* const players[4], int stepLimit) {
    for (int step = 0; step < stepLimit; ++step) {
        if (m_phase == RoundPhase::ENDED || m_phase == RoundPhase::IDLE) return m_refused;
        if (m_phase == RoundPhase::OWN_TURN) {
            const int chair = CurrentChair();
            KwzpSeatPlayer* p = chair >= 0 && chair < KWZP_CHAIRS ? players[chair] : nullptr;
            if (!p) {
                if (!PlayForChair(chair)) return -1;
                continue;
            }
            const TurnChoice choice = p->OnOwnTurn(*this, chair);
            int done = 0;
            if (choice.kind == TurnChoice::HU)
                done = DeclareSelfDrawnHu(chair);
            else if (choice.kind == TurnChoice::GANG)
                done = DeclareGang(chair, choice.tile);
            else
                done = Discard(chair, choice.tile);
            // A refused choice must not stall the round, so the turn is played for the chair. The
            // result is not checked; stepLimit bounds the repeats.
            if (!done) PlayForChair(chair);
            continue;
        }
        // A window: every chair that still has options answers, in seat order.
        for (int c = 0; c < KWZP_CHAIRS; ++c) {
            if (PendingOptions(c) == 0) continue;
            if (!players[c]) {
                PlayForChair(c);
            } else if (!Answer(c, players[c]->OnClaim(*this, c, m_pending[c]))) {
                // A refused claim becomes a pass, otherwise the window would keep waiting for this
                // chair.
                Answer(c, ClaimAnswer{});
            }
            // One answer per step: it may have closed the window or opened a robbing one, so phase
            // and options are read afresh before the next chair is asked.
            break;
        }
    }
    // The last permitted step may itself have ended the round, so the phase is checked once more.
    return m_phase == RoundPhase::ENDED ? m_refused : -1;
}
